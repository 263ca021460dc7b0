// The master card's editor: its "Master" panel with the basic EQ and the groove, and the
// instrument layer's FX pages below it on notebook pages 0..7.
#include <initializer_list>
#include <string>

#include "plugins/control_rows.h"
#include "plugins/param_info.h"
#include "synthengine/master_card.h"
#include "themes/button_controls.h"

using namespace synth;
using cards::ControlKind;

namespace {

// Both inner panels fit in this height: the basic EQ ends at 22 + 120 = 142, and the groove, set 2
// below the master's top, at 2 + 147 = 149.
constexpr int32_t kMasterHeight = 152;
constexpr int32_t kEQLeft = 2, kEQTop = 22, kEQWidth = 330, kEQHeight = 120;
// The gap leaves a strip for the Quantize and Noise knobs: they start at 348 and the groove panel
// at 2 + 330 + 65 = 397.
constexpr int32_t kGrooveGap = 65, kGrooveWidth = 224, kGrooveHeight = 147;
// The page buttons stand 2 below the master panel, so this gap leaves them 20 before the FX pages
// begin.
constexpr int32_t kPagesGap = 22, kPagesHeight = 150;
constexpr int32_t kPageButtonStep = 64;

// Names a panel in the constexpr table, where the real panel numbers can't stand because they are
// members set at run time; PlaceMasterControls maps one to the other.
enum class Panel { Master, EQ, Groove };

// Top comes before Left here, while SetParamControl takes Left first: a row written in the call's
// order would swap the two.
struct Placement {
    int32_t Index;
    Panel On;
    cards::ControlKind Kind;
    int32_t Style, Top, Left;
    const char* Label;
};

// Quantize and noise stand 16 right of the EQ panel.
constexpr int32_t kBasicLeft = kEQLeft + kEQWidth + 16;

constexpr Placement kPlacements[] = {
    {kMasterFXOn, Panel::Master, ControlKind::ChoiceBox, 0, 2, 188, "BasicFX+EQ"},
    {kMasterMono, Panel::Master, ControlKind::ChoiceBox, 0, 2, 312, "Mono"},
    {kMasterQuantize, Panel::Master, ControlKind::Knob, 0, 36, kBasicLeft, "Quantize"},
    {kMasterNoise, Panel::Master, ControlKind::Knob, 0, 96, kBasicLeft, "Noise"},
    {kMasterEQOn, Panel::EQ, ControlKind::ChoiceBox, 0, 4, 110, "Enabled"},
    {kMasterLow, Panel::EQ, ControlKind::Knob, 2, 46, 16, "Low"},
    {kMasterMid, Panel::EQ, ControlKind::Knob, 2, 46, 80, "Mid"},
    {kMasterHigh, Panel::EQ, ControlKind::Knob, 2, 46, 144, "High"},
    {kMasterFrequency, Panel::EQ, ControlKind::Knob, 2, 46, 208, "Frq"},
    {kMasterPower, Panel::EQ, ControlKind::Knob, 2, 46, 272, "Power"},
    {kMasterGrvMode, Panel::Groove, ControlKind::ChoiceBox, 0, 2, 60, ""},
    {kMasterGrvAmp, Panel::Groove, ControlKind::Knob, 0, 36, 8, "Amp"},
};

// The groove's two columns of small controls, top to bottom.
constexpr std::pair<int32_t, const char*> kGrooveFirstColumn[] = {
    {kMasterGrvBeat, "Beat*1"}, {kMasterGrvHalfBar, "Beat*2"}, {kMasterGrvBar, "Beat*4"},
    {kMasterGrvRand, "Rand"},   {kMasterGrvOffs, "Q-Offs"},    {kMasterGrvBeat1, "Beat1"},
    {kMasterGrvBeat2, "Beat2"}, {kMasterGrvBeat3, "Beat3"},    {kMasterGrvBeat4, "Beat4"},
};

} // namespace

// The panel numbers are read at the moment of the call, so controls placed before CreatePanels has
// stored them would get the initial -1.
void TRizudUdivMaster::PlaceMasterControls()
{
    auto& p = ParamInfos->Items;
    auto panelOf = [this](Panel On) {
        return On == Panel::Master ? MasterPanel : On == Panel::EQ ? EQPanel : GroovePanel;
    };
    for (const Placement& c : kPlacements)
        SetParamControl(p[size_t(c.Index)], int32_t(c.Kind), panelOf(c.On), c.Left, c.Top, c.Style, c.Label, 0);
    int32_t top = 22;
    for (const auto& [index, label] : kGrooveFirstColumn) {
        SetParamControl(p[size_t(index)], int32_t(ControlKind::ValueBox), GroovePanel, 90, top, 0, label, 0);
        top += 13;
    }
    top = 2;
    for (int32_t i = kMasterGrvQLen; i <= kMasterLastGrooveValue; ++i, top += 13) {
        // 349 gives "QLen", 350 and 351 give "QS1" and "QS2", and from 352 the count restarts with
        // a star, "QS1*" up to "QS8*" for 359.
        std::string label = i == kMasterGrvQLen  ? "QLen"
                            : i <= kMasterGrvQS2 ? "QS" + std::to_string(i - kMasterGrvQLen)
                                                 : "QS" + std::to_string(i - kMasterGrvQS2) + "*";
        SetParamControl(p[size_t(i)], int32_t(ControlKind::ValueBox), GroovePanel, 170, top, 0, label, 0);
    }
}

void TRizudUdivMaster::CreatePanels()
{
    TRizududivGFXSynth::CreatePanels();
    // Without an editor the three panel numbers are left unset, which is why LayoutPanels and
    // UpdatePanels test MasterPanel for a negative value.
    if (!HasEditor() || !Body) return;
    auto add = [this](TSPThemeGUIControl* Under, const char* Caption) {
        auto* panel = new TSPThemeGUIPanel(Under, Caption);
        panel->ShowCaption = true;
        return AddPanel(panel);
    };
    MasterPanel = add(Body.get(), "Master");
    EQPanel = add(Panels[size_t(MasterPanel)], "Basic-EQ");
    GroovePanel = add(Panels[size_t(MasterPanel)], "Groove");
}

// Works from the top down: the master is placed from the title panel's bounds, the EQ from the
// master's, the groove from the EQ's. Another order would place a panel from bounds not yet
// updated.
void TRizudUdivMaster::LayoutPanels()
{
    TRizududivGFXSynth::LayoutPanels();
    if (!HasEditor() || MasterPanel < 0) return;
    const TSPThemeGUIPanel* first = Panels[size_t(TitlePanelIndex)];
    SetPanelBounds(MasterPanel, int16_t(first->AbsLeft), int16_t(first->AbsTop + first->Height + 4),
                   int16_t(first->Width), kMasterHeight);
    const TSPThemeGUIPanel* master = Panels[size_t(MasterPanel)];
    SetPanelBounds(EQPanel, int16_t(master->AbsLeft + kEQLeft), int16_t(master->AbsTop + kEQTop), kEQWidth, kEQHeight);
    const TSPThemeGUIPanel* eq = Panels[size_t(EQPanel)];
    SetPanelBounds(GroovePanel, int16_t(eq->AbsLeft + eq->Width + kGrooveGap), int16_t(master->AbsTop + 2),
                   kGrooveWidth, kGrooveHeight);
    if (FXPanelsWanted)
        LayoutFXPages(int16_t(master->AbsLeft), int16_t(master->AbsTop + master->Height + kPagesGap),
                      int16_t(first->Width), kPagesHeight);
}

void TRizudUdivMaster::UpdatePanels()
{
    TRizududivGFXSynth::UpdatePanels();
    if (!HasEditor() || !Body || MasterPanel < 0 || ReverbPanel < 0 || !FXNoteBookButtons[0]) return;
    const TSPThemeGUIPanel* master = Panels[size_t(MasterPanel)];
    // The FX layer's own EQ page; EQPanel here is the master's basic EQ.
    const int32_t pages[] = {
        ReverbPanel, ChorusPanel, DistPanel, XFilterPanel, DelayPanel, PhaserPanel, TRizududivGFXSynth::EQPanel,
        FXPagePanel};
    // k is the button's place, its page number and the index into pages, so the order of pages has
    // to match that of FXNoteBookButtons. The last button starts 64 * 7 = 448 from the master's
    // left edge.
    for (int32_t k = 0; k < 8; ++k) {
        PlaceNoteBookButton(FXNoteBookButtons[size_t(k)], kMasterPagesGroup, master->AbsLeft + kPageButtonStep * k,
                            master->AbsTop + master->Height + 2, k);
        SetPanelPage(pages[k], kMasterPagesGroup, int16_t(k), 0);
    }
    // One page's bounds serve as the frame of the whole group, which holds as long as the eight
    // pages share one area.
    const TSPThemeGUIPanel* area = Panels[size_t(FXPagePanel)];
    Body->SetGroupFrame(kMasterPagesGroup, area->AbsLeft, area->AbsTop, area->AbsLeft + area->Width,
                        area->AbsTop + area->Height);
}
