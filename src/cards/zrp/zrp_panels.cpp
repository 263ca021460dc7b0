/*
 * Works out the rectangles of the editor's panels and the captions, groups and positions of its
 * page buttons, and returns them as plain data. LayoutPanels comes first, since EditorNotebooks
 * reads its bounds. Most panels are placed from the edges of earlier ones, so moving one shifts
 * those that follow from it. The extended-modulation and voice-envelope layouts depend only on the
 * area they are given.
 */
#include "cards/zrp/zrp_panels.h"

namespace zrp {

void LayoutOscSubPanels(const PanelRect& Osc, int32_t X, PanelRect& AMod, PanelRect& PMod, PanelRect& PitchRelease,
                        PanelRect& PitchAttack)
{
    AMod = {Osc.Left + X + 192, Osc.Top + 22, 153, 56};
    PMod = {AMod.Right() + 1, AMod.Top, AMod.Width, AMod.Height};
    PitchRelease = {PMod.Right() + 1, PMod.Top, 87, PMod.Height};
    // Taken from Osc.Top and not from its neighbour: it starts 21 pixels higher and is taller than
    // the other three.
    PitchAttack = {PitchRelease.Right() + 1, Osc.Top + 1, 82, 76};
}

PanelBounds LayoutPanels(int32_t W)
{
    PanelBounds p;
    p.Title = {1, 1, W - 4, 32};
    const PanelRect& t = p.Title;
    p.Master = {t.Left, t.Bottom() + 1, 388, 73};
    p.Env1 = {p.Master.Right() + 1, p.Master.Top, 174, p.Master.Height};
    // Left is stored first because the width on the next line is worked out from it. At the
    // default width it is 565, which leaves a width of 780 - 565 = 215.
    p.Env2.Left = p.Env1.Right() + 1;
    p.Env2 = {p.Env2.Left, p.Master.Top, t.Width - p.Env2.Left, p.Master.Height};
    p.Container = {p.Master.Left, p.Master.Bottom() + 1, t.Width, 500};
    p.Lfo1 = {p.Master.Left, p.Master.Bottom() + 1, t.Width / 3, 62};
    p.Lfo2 = {p.Lfo1.Right() + 1, p.Lfo1.Top, p.Lfo1.Width, p.Lfo1.Height};
    // The third LFO takes what the division by 3 and the gaps leave: 260, 260 and then 781 - 523 =
    // 258 pixels.
    p.Lfo3.Left = p.Lfo2.Right() + 1;
    p.Lfo3 = {p.Lfo3.Left, p.Lfo1.Top, t.Right() - p.Lfo3.Left, p.Lfo1.Height};
    // The 21 pixels above this panel, and above Filters further down, leave room for a row of page
    // buttons.
    p.Osc1 = {p.Master.Left, p.Lfo1.Bottom() + 21, t.Width, 80};
    p.OE = {p.Osc1.Left, p.Osc1.Top, p.Osc1.Width, 2 * p.Osc1.Height};
    LayoutOscSubPanels(p.Osc1, 0, p.AMod, p.PMod, p.PitchRelease, p.PitchAttack);
    p.Filters = {p.OE.Left, p.OE.Bottom() + 21, t.Width, 150};
    p.VMod = p.Filters;
    p.Matrix = {p.VMod.Left + 64, p.VMod.Top + 2, 710, 200};
    p.StepPage = {1, p.Container.Top + 20, t.Width - 1, 500};
    p.RozuArp = {424, 145, 352, 19};
    p.RozuStrum = {p.RozuArp.Left, p.RozuArp.Bottom(), p.RozuArp.Width, p.RozuArp.Height};
    return p;
}

Notebooks EditorNotebooks(const PanelBounds& P, const EditorFeatures& F)
{
    Notebooks n;
    const PanelRect& c = P.Container;
    // Button positions count from the container's corner, so its origin is subtracted; at the
    // default width the row starts at top 64, left 0.
    const int32_t oscTop = P.Lfo1.Bottom() - c.Top + 2, oscLeft = P.Lfo1.Left - c.Left;
    n.Buttons.push_back({"Osc", 11, 0, oscTop, oscLeft});
    if (F.OscEnvelopes) n.Buttons.push_back({"OE", 11, 1, oscTop, oscLeft + 64});
    n.Buttons.push_back({"Mod1", 20063, 0, P.VMod.Top + 22, P.VMod.Left + 1});
    if (F.Matrix2) {
        n.Buttons.push_back({"Mod2", 20063, 1, P.VMod.Top + 42, P.VMod.Left + 1});
        n.Buttons.push_back({"Mod2+", 20063, 2, P.VMod.Top + 62, P.VMod.Left + 1});
    }
    const int32_t rowTop = P.OE.Bottom() - c.Top + 2, rowLeft = P.OE.Left - c.Left;
    n.Buttons.push_back({"VFX", 10, 0, rowTop, rowLeft});
    // "Seq1" and "Seq2" come from the arpeggiator layer at 64 and 128; "VMod" follows them.
    if (F.GateSequencers) {
        // Slots are 64 pixels wide: this button takes the one at 192, and the FX row goes on
        // beside it at 256.
        n.Buttons.push_back({"VMod", 10, 3, rowTop, rowLeft + 3 * 64});
        n.FXRowLeft = rowLeft + 4 * 64;
        n.FXRowTop = rowTop;
    } else {
        n.FXRowLeft = P.Title.Left;
        n.FXRowTop = P.Title.Top + 200;
    }
    // In the title panel, after its preset buttons: the card places them.
    if (F.SequencerPage) {
        n.Buttons.push_back({"Instr", kCardPagesGroup, 0, 0, 0});
        n.Buttons.push_back({"Seq64", kCardPagesGroup, 1, 0, 64});
    }
    if (F.ExtendedMod) n.Buttons.push_back({"VModX", 10, 0, P.OE.Bottom() + 2, P.OE.Left});
    n.FrameGroups.push_back(kLowerGroup);
    // Group 11 gets a frame only when "OE" joins "Osc"; a lone page has none.
    if (F.OscEnvelopes) n.FrameGroups.push_back(11);
    if (F.SequencerPage) {
        n.FrameGroups.push_back(kCardPagesGroup);
        n.FrameGroups.push_back(kTitleFrame);
    }
    n.OECommandButton = F.OscEnvelopes;
    return n;
}

namespace {

// An entry's editor panel, under the row of buttons of the panel at (Left, Top).
PanelRect EntryPanel(int32_t Left, int32_t Top, int32_t Height) { return {Left + 2, Top + 20, 706, Height - 28}; }

} // namespace

ModXLayout LayoutModXPages(int32_t Left, int32_t Top, int32_t Width, int32_t Height)
{
    static const char* const kPageCaptions[kModXPageCount] = {"Env..10", "Env..20", "Env..30",
                                                              "Maps1",   "Maps2",   "Dual.."};
    static const char* const kPadCaptions[] = {"ModXY1", "ModXY2", "ModXY3", "ModAD1", "ModAD2", "ModAD3"};
    ModXLayout l;
    l.Area = {Left, Top, Width, Height};
    for (int32_t k = 0; k < kModXPageCount; ++k) {
        PageEntries p;
        p.Page = {Left + 64, Top + 2, 713, Height - 5};
        p.Button = {kPageCaptions[k], kModXPageGroup, k, 32 + 20 * k, 2};
        const bool pads = k == kModXPadPage;
        const int32_t count = pads ? 6 : 10;
        // Page 1, entry 4 gives 10 * 1 + 4 + 1, "MEnv15"; page 4, entry 0 gives 10 * (4 - 3) + 1,
        // "Map11". The pad page takes its captions from the table instead.
        for (int32_t j = 0; j < count; ++j) {
            // Envelopes and maps keep their own numbers across the pages.
            const int32_t number = 10 * (k < kModXEnvPages ? k : k - kModXEnvPages) + j + 1;
            const std::string caption =
                pads ? kPadCaptions[j] : (k < kModXEnvPages ? "MEnv" : "Map") + std::to_string(number);
            // Button j opens panel j, so the two lists must grow together. The panels of a page
            // share one rectangle and lie on top of each other.
            p.Buttons.push_back({caption, kModXEntryGroup + k, j, 2, 4 + 62 * j});
            p.Panels.push_back(EntryPanel(p.Page.Left, p.Page.Top, Height));
        }
        l.Pages.push_back(std::move(p));
    }
    return l;
}

VoiceEnvLayout LayoutVoiceEnvPanel(int32_t Left, int32_t Top, int32_t Width, int32_t Height, int32_t Count)
{
    VoiceEnvLayout l;
    l.Area = {Left, Top, Width, Height};
    for (int32_t i = 0; i < Count; ++i) {
        // Numbering starts at "Env0" here, while the modulation envelopes start at 1. A Count of 0
        // or less gives the area with empty lists.
        l.Buttons.push_back({"Env" + std::to_string(i), kVoiceEnvGroup, i, 2, 2 + 59 * i});
        l.Panels.push_back(EntryPanel(Left, Top, Height));
    }
    return l;
}

} // namespace zrp
