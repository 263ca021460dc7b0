/*
 * Builds, places and wires the Universal card's editor pages in passes that share TPAMEditorUi.
 * CreateUniversalPanels fills Ui.Panels, the map from slot and oscillator to an index in
 * Card.Panels; LayoutUniversalPanels gives those panels their bounds; UpdateUniversalPanels then
 * adds buttons, popups and data editors at positions worked out from these bounds. The passes have
 * to run in this order. The data editors get their data through callbacks that look up the current
 * program when called, and RebindUniversalEditors refreshes them so that they can follow a change
 * of data.
 */
#include "cards/pam/pam_editor.h"

#include <algorithm>
#include <functional>
#include <tuple>
#include <string>

#include "cards/pam/pam_param_table.h"
#include "cards/pam/pam_presets.h"
#include "cards/pam/pam_state.h"
#include "cards/pam/pam_synth.h"
#include "cards/zrp/zrp_panels.h"
#include "plugins/menu_items.h"
#include "themes/button_controls.h"
#include "themes/envelope_editor.h"
#include "themes/value_array_editor.h"

namespace pam {

using zrp::PanelRect;

// A card picture as its editor sees it.
class TPAMImageView : public themes::EditorImage {
public:
    // Takes a borrowed pointer and doesn't test it; UniversalPicture checks that the image exists
    // before it builds a view.
    explicit TPAMImageView(TVORNImage* Image) : image_(Image) {}
    bool HasPicture() const override { return image_->HasGraphic(); }
    // Points at the image's own bitmap rather than a copy, and is null while there is no graphic.
    const TBitmap* Picture() const override { return image_->HasGraphic() ? &image_->Bitmap : nullptr; }
    bool StoreInFile() const override { return image_->Embedded; }
    void SetStoreInFile(bool Store) override { image_->SetEmbedded(Store); }
    // Result code 1 alone counts as success; any other code is reported as false.
    bool LoadWithDialog() override { return image_->OpenWithDialog() == 1; }
    bool SaveWithDialog() override { return image_->SaveWithDialog() == 1; }
    void Clear() override { image_->Clear(); }

private:
    // Not owned: the image belongs to Card.Images and has to outlive this view.
    TVORNImage* image_;
};

// Defined below TPAMImageView, so that the code destroying the views in ImageViews is compiled
// with the complete class in sight.
TPAMEditorUi::TPAMEditorUi() = default;
TPAMEditorUi::~TPAMEditorUi() = default;

namespace {

// Distances in pixels from one button's left edge to the next in the various rows.
constexpr int32_t kTopButtonStep = 58, kSubButtonStep = 62, kStripButtonStep = 64, kImageButtonStep = 65;
constexpr int32_t kColumnStep = 20;
// The gap is used twice, between master panel and page and between page and strip. The second one
// also holds the row of strip buttons, so a smaller gap would push the strip up into them.
constexpr int32_t kPageHeight = 240, kStripHeight = 150, kPageGap = 21;

// The engine panel oscillator 1 adopts for a slot, or -1.
int32_t EnginePanelFor(const TPAMSynth& Card, int32_t Slot)
{
    // The results are indexes that the card may not have filled, so the caller has to check them
    // with ValidPanel, which also rejects the -1.
    switch (Slot) {
    case kOscMiscPanel:
        return Card.Ui.Osc1;
    case kOscAModPanel:
        return Card.Ui.AMod;
    case kOscPModPanel:
        return Card.Ui.PMod;
    case kOscPitchAttackPanel:
        return Card.Ui.PitchAttack;
    case kOscPitchReleasePanel:
        return Card.Ui.PitchRelease;
    default:
        return -1;
    }
}

// Checks the range alone; the entry at a valid index is not looked at.
bool ValidPanel(const TPAMSynth& Card, int32_t Index) { return Index >= 0 && size_t(Index) < Card.Panels.size(); }

// Turns a missing index into null, so that optional panels can be handled with one pointer test.
TSPThemeGUIPanel* PanelAt(const TPAMSynth& Card, int32_t Index)
{
    return ValidPanel(Card, Index) ? Card.Panels[size_t(Index)] : nullptr;
}

// In editor coordinates, the same ones the layout works in, not relative to the parent.
PanelRect RectOf(const TSPThemeGUIControl& C) { return {C.AbsLeft, C.AbsTop, C.Width, C.Height}; }

// Describes one set of buttons and the pages they switch, for any oscillator. Position k in Pages
// is the page number of both the button and the panel, so reordering the list moves them together.
struct Group {
    int32_t K;      // OscGroup(n, K)
    int16_t Holder; // the panel that holds buttons and pages
    bool Column;    // buttons in a column at ColumnLeft, else a row
    int32_t ColumnLeft;
    std::vector<std::pair<const char*, int16_t>> Pages;
};

// Built once on the first call and shared by all oscillators, as it holds slots and not panel
// indexes. Group 0 switches the main pages of an oscillator; the holders of groups 1 to 7 are
// themselves pages of group 0.
const std::vector<Group>& OscGroups()
{
    static const std::vector<Group> g = {
        {0,
         kOscPage,
         true,
         2,
         {{"Wave", kOscWavePage},
          {"String", kOscStringPage},
          {"Pipe", kOscPipePage},
          {"Formant", kOscFormantPage},
          {"Env", kOscEnvPage},
          {"Filters", kOscFiltersPage},
          {"Distortion", kOscDistortionPage},
          {"RM/AM", kOscRMPanel},
          {"PShift", kOscPitchShiftPanel},
          {"Misc", kOscMiscPanel}}},
        {1,
         kOscWavePage,
         true,
         122,
         {{"PAM", kOscPAMPanel},
          {"Shape", kOscShapePanel},
          {"Image", kOscImagePanel},
          {"Sampler", kOscSamplerPanel},
          {"Harmonic", kOscHarmonicsPanel},
          {"Harm+", kOscHarmonicsSettingsPanel},
          {"Dynamic", kOscDynamicPanel},
          {"AudioIn", kOscAudioInPanel}}},
        {2,
         kOscEnvPage,
         false,
         0,
         {{"Amp", kOscAmpEnvPanel},
          {"Pitch", kOscPitchEnvPanel},
          {"Pan", kOscPanEnvPanel},
          {"Mod-In", kOscModInEnvPanel},
          {"PAM", kOscPAMEnvPanel},
          {"FXSend", kOscFXSendEnvPanel},
          {"DrySend", kOscDrySendEnvPanel}}},
        {3,
         kOscFormantPage,
         false,
         0,
         {{"Formant", kOscFormantPanel},
          {"BaseEnv", kOscFormantBaseEnvPanel},
          {"Frq1Env", kOscFormantFrq1EnvPanel},
          {"Frq2Env", kOscFormantFrq2EnvPanel},
          {"Wave1", kOscFormantWave1Panel},
          {"Wave2", kOscFormantWave2Panel}}},
        {4, kOscPipePage, false, 0, {{"Pipe", kOscPipePanel}, {"In-Env", kOscPipeInEnvPanel}}},
        {5,
         kOscStringPage,
         false,
         0,
         {{"String", kOscStringPanel}, {"In-Env", kOscStringInEnvPanel}, {"Pluck", kOscPluckEnvPanel}}},
        {6,
         kOscFiltersPage,
         false,
         0,
         {{"Filters", kOscFiltersPanel},
          {"FFT", kOscFFTPanel},
          {"SrcFlt", kOscSrcFltPage},
          {"Flt1-E", kOscFlt1EnvPanel},
          {"Flt2-E", kOscFlt2EnvPanel},
          {"Flt3-E", kOscFlt3EnvPanel},
          {"Flt4-E", kOscFlt4EnvPanel},
          {"FFTFlt-E", kOscFFTEnvPanel},
          {"SrcFlt-E", kOscSrcFltEnvPanel}}},
        {7, kOscDistortionPage, false, 0, {{"Distort", kOscDistortionPanel}, {"GainE", kOscDistGainEnvPanel}}},
    };
    return g;
}

// The card wants the four edges, while PanelRect keeps a position and a size.
void FrameAround(TPAMSynth& Card, int32_t Key, const PanelRect& R)
{
    Card.Body->SetGroupFrame(Key, R.Left, R.Top, R.Right(), R.Bottom());
}

} // namespace

// Creates the panels and records their indexes in Ui.Panels. A parent is looked up in the map that
// is being filled, so in the definition tables a parent has to come before its children, and the
// oscillator panels are made before the card-wide ones.
void CreateUniversalPanels(TPAMSynth& Card, TPAMEditorUi& Ui)
{
    if (!Card.HasEditor() || !Card.Body || !ValidPanel(Card, Card.Ui.Container)) return;
    // The new panel goes to the card at once, and from then on is known by the index that AddPanel
    // gives. An empty caption also switches the caption off.
    auto add = [&Card](TSPThemeGUIControl* Under, std::string_view Caption) {
        auto* p = new TSPThemeGUIPanel(Under, std::string(Caption));
        p->ShowCaption = !Caption.empty();
        return Card.AddPanel(p);
    };
    TSPThemeGUIPanel* container = Card.Panels[size_t(Card.Ui.Container)];
    // kPageContainer is a marker for the engine's container and not a slot, so it must not reach
    // the map.
    auto parentOf = [&](int16_t Parent, int32_t Osc) -> TSPThemeGUIControl* {
        return Parent == kPageContainer ? container : PanelAt(Card, Ui.Panels.Of(Parent, Osc));
    };
    for (int32_t n = 1; n <= kPanelCopies; ++n)
        for (const TPanelDef& d : OscPanelDefs()) {
            // The engine has one set of these panels, so oscillator 1 takes them over and the
            // others get new ones. If the engine's panel is missing, oscillator 1 gets a new one
            // too.
            const int32_t adopted = n == 1 ? EnginePanelFor(Card, d.Slot) : -1;
            if (ValidPanel(Card, adopted)) {
                // Only the "Misc" panel is moved to this card's page and given the caption of the
                // table; the other adopted panels keep the parent they have.
                if (d.Slot == kOscMiscPanel) {
                    TSPThemeGUIPanel* misc = Card.Panels[size_t(adopted)];
                    misc->SetParent(parentOf(d.Parent, n));
                    misc->Caption = std::string(d.Caption);
                    misc->ShowCaption = true;
                }
                // Stored like an index of a new panel, so later code needn't know which panels
                // were adopted.
                Ui.Panels.At(d.Slot, n) = adopted;
                continue;
            }
            Ui.Panels.At(d.Slot, n) = add(parentOf(d.Parent, n), d.Caption);
        }
    for (const TPanelDef& d : CardPanelDefs()) {
        // The pictures take kImagePanels slots in a row, kImagePanel + i, made from a single table
        // entry. The slots after kImagePanel therefore have to stay free for them.
        const int32_t copies = d.Slot == kImagePanel ? kImagePanels : 1;
        for (int32_t i = 0; i < copies; ++i)
            Ui.Panels.At(d.Slot + i) = add(parentOf(d.Parent, 1), d.Caption);
    }
    // Can't be done earlier, because the LFO page gets its index in the loop above.
    TSPThemeGUIPanel* lfo = PanelAt(Card, Ui.Panels.Of(kGlobalLFOPanel));
    for (int32_t l : Card.Ui.Lfo)
        if (TSPThemeGUIPanel* p = PanelAt(Card, l)) p->SetParent(lfo);
    // The engine's extra envelopes are a page of "Main".
    if (TSPThemeGUIPanel* oe = PanelAt(Card, Card.Ui.OE)) oe->SetParent(PanelAt(Card, Ui.Panels.Of(kMainPage)));
}

// Works out every rectangle in editor coordinates from the master panel, so that one has to be in
// place first. Without a master panel or before the panels exist it does nothing. Pages that
// replace each other get the same rectangle; which one shows is settled later by the page numbers.
void LayoutUniversalPanels(TPAMSynth& Card, TPAMEditorUi& Ui)
{
    const TSPThemeGUIPanel* master = PanelAt(Card, Card.Ui.Master);
    if (!Card.HasEditor() || !master || Ui.Panels.Of(kOscPage) < 0) return;
    auto put = [&](int32_t Slot, int32_t Osc, const PanelRect& R) {
        Card.SetPanelBounds(Ui.Panels.Of(Slot, Osc), int16_t(R.Left), int16_t(R.Top), int16_t(R.Width),
                            int16_t(R.Height));
    };
    auto putIndex = [&](int32_t Index, const PanelRect& R) {
        Card.SetPanelBounds(Index, int16_t(R.Left), int16_t(R.Top), int16_t(R.Width), int16_t(R.Height));
    };
    // The pages and the strip are "as wide as the card body" from the master panel's left,
    // which would run a pixel past the editor: they end at its edge.
    const int32_t width = Card.EditorWidth - master->AbsLeft;
    // With a master panel at top 0 and 100 high, the page starts at 0 + 100 + 21 = 121. The row of
    // top buttons later goes into the gap above it.
    const PanelRect page{master->AbsLeft, master->AbsTop + master->Height + kPageGap, width, kPageHeight};
    // The 62 pixels left free hold the page's button column, which UpdateUniversalPanels puts at
    // left 2.
    const PanelRect misc{page.Left + 62, page.Top + 1, page.Width - 62, page.Height - 4};
    for (int32_t n = 1; n <= kPanelCopies; ++n) {
        put(kOscPage, n, page);
        put(kOscMiscPanel, n, misc);
        // These four stand side by side, each starting from the right edge of the one before, so a
        // new width moves all panels to its right.
        const PanelRect amod{misc.Left + 184, misc.Top + 1, 154, 76};
        const PanelRect pmod{amod.Right() + 1, amod.Top, amod.Width, amod.Height};
        const PanelRect attack{pmod.Right() + 1, amod.Top, 90, amod.Height};
        const PanelRect release{attack.Right() + 1, amod.Top, 90, amod.Height};
        put(kOscAModPanel, n, amod);
        put(kOscPModPanel, n, pmod);
        put(kOscPitchAttackPanel, n, attack);
        put(kOscPitchReleasePanel, n, release);
        for (int16_t s : {kOscWavePage, kOscEnvPage, kOscStringPage, kOscPipePage, kOscFormantPage, kOscFiltersPage,
                          kOscDistortionPage, kOscRMPanel, kOscPitchShiftPanel})
            put(s, n, misc);
        // Starts 187 pixels in, which leaves room for the second button column that OscGroups sets
        // at 122 on the wave page.
        const PanelRect source{misc.Left + 187, misc.Top + 1, 525, 231};
        for (int16_t s : {kOscPAMPanel, kOscShapePanel, kOscImagePanel, kOscSamplerPanel, kOscHarmonicsPanel,
                          kOscHarmonicsSettingsPanel, kOscDynamicPanel, kOscAudioInPanel})
            put(s, n, source);
        // This one and the next lie inside the source rectangle, lowered by 39 and 60 pixels to
        // keep its upper part free.
        put(kOscHarmonicsModsPanel, n, {source.Left + 2, source.Top + 39, source.Width - 4, source.Height - 40});
        put(kOscVWSPanel, n, {source.Left + 2, source.Top + 60, source.Width - 4, source.Height - 64});
        // The 22 pixels above these panels hold the row of sub-page buttons at top 2.
        const int32_t left = misc.Left + 2, top = misc.Top + 22;
        for (int16_t s : {kOscAmpEnvPanel, kOscPitchEnvPanel, kOscPanEnvPanel, kOscModInEnvPanel, kOscPAMEnvPanel,
                          kOscFXSendEnvPanel, kOscDrySendEnvPanel})
            put(s, n, {left, top, 712, 211});
        for (int16_t s : {kOscStringPanel, kOscStringInEnvPanel, kOscPluckEnvPanel, kOscPipePanel, kOscPipeInEnvPanel,
                          kOscFormantPanel, kOscFormantBaseEnvPanel, kOscFormantFrq1EnvPanel, kOscFormantFrq2EnvPanel,
                          kOscFormantWave1Panel, kOscFormantWave2Panel})
            put(s, n, {left, top, 710, 204});
        for (int16_t s :
             {kOscFiltersPanel, kOscFFTPanel, kOscSrcFltPage, kOscFlt1EnvPanel, kOscFlt2EnvPanel, kOscFlt3EnvPanel,
              kOscFlt4EnvPanel, kOscFFTEnvPanel, kOscSrcFltEnvPanel, kOscDistortionPanel, kOscDistGainEnvPanel})
            put(s, n, {left, top, 710, 212});
        // Repeats the rectangle of the string and pipe panels above, as the base for the filter
        // panels inside them. If one is changed, the other has to follow.
        const PanelRect in{left, top, 710, 204};
        const PanelRect pipeFlt1{in.Left + 210, in.Top + 111, 247, 90};
        put(kOscPipeFlt1Panel, n, pipeFlt1);
        put(kOscPipeFlt2Panel, n, {pipeFlt1.Right() + 1, pipeFlt1.Top, pipeFlt1.Width, pipeFlt1.Height});
        // Narrower than the pipe filter, 247 - 12 = 235, so that the 187 wide tracking panel fits
        // to its right: 281 + 235 + 1 + 187 = 704 of 710.
        const PanelRect inFlt{in.Left + 281, in.Top + 20, pipeFlt1.Width - 12, pipeFlt1.Height};
        put(kOscPipeInFltPanel, n, inFlt);
        put(kOscPipeTrackPanel, n, {inFlt.Right() + 1, inFlt.Top, 187, inFlt.Height});
        const PanelRect strFlt1{in.Left + 152, in.Top + 104, 275, 94};
        put(kOscStringFlt1Panel, n, strFlt1);
        put(kOscStringFlt2Panel, n, {strFlt1.Right() + 1, strFlt1.Top, strFlt1.Width, strFlt1.Height});
        // A grid of two by two, filled by columns: 1 above 2 at the left, 3 above 4 at the right.
        // Across, 2 + 350 + 2 + 350 = 704 fits the 710 of the page; down, 2 + 98 + 2 + 98 = 200
        // fits its 212.
        const PanelRect flt1{left + 2, top + 2, 350, 98};
        const PanelRect flt3{flt1.Right() + 2, flt1.Top, flt1.Width, flt1.Height};
        put(kOscFlt1Panel, n, flt1);
        put(kOscFlt2Panel, n, {flt1.Left, flt1.Bottom() + 2, flt1.Width, flt1.Height});
        put(kOscFlt3Panel, n, flt3);
        put(kOscFlt4Panel, n, {flt3.Left, flt3.Bottom() + 2, flt3.Width, flt3.Height});
        put(kOscSourceFilterPanel, n, flt1);
        put(kOscVocodePanel, n, {misc.Left + 2, misc.Top + 80, misc.Width - 2, misc.Height - 80});
        put(kOscConvolvePanel, n, {misc.Left + 340, misc.Top + 2, 350, 78});
    }
    // Card-wide pages.
    put(kMainPage, 1, page);
    put(kXSynPage, 1, page);
    for (int16_t s : {kFMMatrixPanel, kRMMatrixPanel, kSynchMatrixPanel, kOscMixPanel, kGlobalLFOPanel, kImagesPage,
                      kVoiceFltPage, kVoicePitchShiftPage, kVoiceFFTPage, kVoiceDistortionPanel, kGlobalMiscPanel})
        put(s, 1, misc);
    const PanelRect tracking{misc.Left + 2, misc.Top + 20, 200, 145};
    put(kTrackingPanel, 1, tracking);
    put(kMIDIPanel, 1, {tracking.Right() + 2, tracking.Top, 250, 145});
    // Two equal columns. With a misc width of 700 each is 700 / 2 - 10 = 340 wide, and both end at
    // 2 + 340 + 2 + 340 = 684, leaving 16 pixels at the right.
    const PanelRect half{misc.Left + 2, misc.Top + 22, misc.Width / 2 - 10, misc.Height - 25};
    const PanelRect right{half.Right() + 2, half.Top, half.Width, half.Height};
    for (auto [l, r] : {std::pair<int16_t, int16_t>{kVoiceFFTLeftPanel, kVoiceFFTRightPanel},
                        {kVoiceFltLeftPanel, kVoiceFltRightPanel},
                        {kVoicePitchShiftLeftPanel, kVoicePitchShiftRightPanel}}) {
        put(l, 1, half);
        put(r, 1, right);
    }
    for (auto [side, f3, f4] : {std::tuple<PanelRect, int16_t, int16_t>{half, kVoiceFlt3LPanel, kVoiceFlt4LPanel},
                                {right, kVoiceFlt3RPanel, kVoiceFlt4RPanel}}) {
        // Two filters one above the other: 22 + 92 + 2 + 92 = 208, which just fits the column's
        // height of 240 - 4 - 25 = 211.
        const PanelRect a{side.Left + 10, side.Top + 22, 322, 92};
        put(f3, 1, a);
        put(f4, 1, {a.Left, a.Bottom() + 2, a.Width, a.Height});
    }
    putIndex(Card.Ui.OE, misc);
    // The engine's extra envelopes are the card's "Env" page of "Main".
    Card.LayoutVoiceEnvPanel(Ui.Panels.Of(kMainPage), misc.Left, misc.Top, misc.Width, misc.Height);
    // Gets the whole page instead of misc, because it has a button of its own in the top row and
    // isn't a page of "Main".
    Card.LayoutModXPages(page.Left, page.Top, page.Width, page.Height);
    for (int32_t i = 0; i < kImagePanels; ++i)
        put(kImagePanel + i, 1, {misc.Left + 2, misc.Top + 22, misc.Width - 2, misc.Height - 24});
    // Stacks the LFO panels by the height the engine gave them. With three panels 50 high, the
    // tops are 32, 84 and 140 below misc.Top. A missing panel is skipped and leaves no hole.
    int32_t lfoTop = misc.Top + 32;
    for (int32_t l = 0; l < 3; ++l) {
        const TSPThemeGUIPanel* p = PanelAt(Card, Card.Ui.Lfo[size_t(l)]);
        if (!p) continue;
        putIndex(Card.Ui.Lfo[size_t(l)], {misc.Left + 22, lfoTop, p->Width, p->Height});
        lfoTop += p->Height + (l == 0 ? 2 : 6);
    }
    // The engine's strip below the pages, and the FX pages over the same place.
    const PanelRect strip{page.Left, page.Bottom() + kPageGap, width, kStripHeight};
    // These share one place and replace each other through the strip's buttons; indexes without a
    // panel are passed over.
    for (int32_t p : {Card.Ui.Filters, Card.Ui.VMod, Card.Seq1Panel, Card.Seq2Panel})
        if (TSPThemeGUIPanel* panel = PanelAt(Card, p)) {
            putIndex(p, strip);
            panel->StyleIndex = 4;
        }
    // The 64 pixels at the left stay free for the modulation page buttons, which PlaceStripButtons
    // sets in a column there.
    for (int32_t m : {Card.Ui.Matrix1, Card.Ui.Matrix2, Card.Ui.Matrix2Plus})
        putIndex(m, {strip.Left + 64, strip.Top + 2, 710, strip.Height - 4});
    if (TSPThemeGUIPanel* host = PanelAt(Card, Card.FXHostPanel)) {
        putIndex(Card.FXHostPanel, strip);
        host->StyleIndex = 5;
    }
    Card.LayoutFXPages(int16_t(strip.Left), int16_t(strip.Top), int16_t(strip.Width), int16_t(strip.Height));
}

// Gives the view of a picture, or null if the index is out of range or the card has no such image.
// The view is made on first use and kept in Ui, so the pointer stays the same between calls. It
// holds the address of the image object, which therefore must not be exchanged for another while
// the view exists.
themes::EditorImage* UniversalPicture(TPAMSynth& Card, TPAMEditorUi& Ui, int32_t Index)
{
    if (Index < 0 || Index >= kImagePanels || size_t(Index) >= Card.Images.size() || !Card.Images[size_t(Index)])
        return nullptr;
    auto& view = Ui.ImageViews[size_t(Index)];
    if (!view) view = std::make_unique<TPAMImageView>(Card.Images[size_t(Index)].get());
    return view.get();
}

void DeclareUniversalControls(const TPAMEditorUi& Ui, std::vector<TParamInfo>& Items)
{
    // The controls are declared from the slot map alone, so the map has to be filled by then.
    DeclareControls(Ui.Panels, Items);
}

namespace {

// The PAM page's commands of oscillator n: its popups and the peak buttons.
void AddPAMCommands(TPAMSynth& Card, TPAMEditorUi& Ui, int32_t N)
{
    // Panel copies count from 1, while the arrays in Ui and the menu functions count from 0.
    const int32_t osc = N - 1;
    const int32_t pam = Ui.Panels.Of(kOscPAMPanel, N);
    // The menu is filled when the callback runs, not here, so it can reflect the card's state at
    // that time. The callbacks hold references to Card and Ui, so both have to outlive the
    // buttons. MenuOscillator is set first to record which oscillator the menu belongs to.
    Ui.ComposePopups[size_t(osc)] = Card.AddPopupButton(
        "Compose", pam, 6, 200, osc, [&Card, &Ui, osc](TSPThemeGUIControl*, TMenuItemModel& Items, bool) {
            Ui.MenuOscillator = osc;
            FillComposeMenu(Card, Items, osc);
        });
    Ui.ResetPopups[size_t(osc)] = Card.AddPopupButton(
        "Reset", pam, 64, 200, osc, [&Card, &Ui, osc](TSPThemeGUIControl*, TMenuItemModel& Items, bool) {
            Ui.MenuOscillator = osc;
            FillPeakResetMenu(Card, Items, osc);
        });
    Ui.WavePopups[size_t(osc)] = Card.AddPopupButton(
        "Wave", pam, 122, 200, osc, [&Card, &Ui, osc](TSPThemeGUIControl*, TMenuItemModel& Items, bool) {
            Ui.MenuOscillator = osc;
            const int32_t param = OscParamIndex(osc, OscOffset::PAM1Wave);
            // Adds 93 entries, 0 to 92. Each text comes from the parameter display with w as the
            // value, so the menu and the parameter itself show the same names.
            for (int32_t w = 0; w <= 92; ++w) {
                std::string text;
                Card.GetParameterDisplay(2, param, text, float(w));
                cards::AddItem(
                    Items, text, [&Card, osc, w] { SetPeakWaves(Card, osc, w); }, false, w);
            }
        });
    static const std::pair<const char*, int32_t> peakButtons[] = {
        {"Frq", 7}, {"Amp", 5}, {"Phase", 3}, {"DC", 20}, {"Len", 13}};
    // The buttons continue the popups' row at the same step: the popups stand at 6, 64 and 122,
    // and these at 180, 238, 296, 354 and 412. The second number of a pair is the command for
    // RandomizePeaks and has no bearing on the position.
    for (size_t k = 0; k < 5; ++k) {
        const int32_t command = peakButtons[k].second;
        Ui.PeakButtons[size_t(osc)][k] = Card.AddButton(pam, peakButtons[k].first, 0, 200, 180 + 58 * int32_t(k),
                                                        [&Card, &Ui, osc, command](TSPThemeGUIControl*) {
                                                            Ui.MenuOscillator = osc;
                                                            RandomizePeaks(Card, osc, command);
                                                        });
    }
}

// Places the engine strip's buttons in one row below the oscillator page and its modulation
// pages' in a column; gives the strip's top.
int32_t PlaceStripButtons(TPAMSynth& Card, const TSPThemeGUIPanel& OscPage)
{
    std::vector<TSPThemeGUINoteBookButton*> strip;
    std::vector<TSPThemeGUINoteBookButton*> mods;
    // A std::function and not a plain lambda, because it has to call itself by name. Collecting
    // the buttons first allows the strip to be sorted before any position is given out.
    std::function<void(TSPThemeGUIControl*)> collect = [&](TSPThemeGUIControl* C) {
        if (auto* b = dynamic_cast<TSPThemeGUINoteBookButton*>(C)) {
            if (b->GroupKey == kStripGroup) strip.push_back(b);
            if (b->GroupKey == kVoiceModGroup) mods.push_back(b);
        }
        // AsPanel gives null for a control that isn't a panel, which ends the descent there.
        if (TSPThemeGUIPanel* p = C->AsPanel())
            for (int32_t i = 0; i < p->Children.Count(); ++i)
                collect(p->Children[i]);
    };
    collect(Card.Body.get());
    // Sorts by page number because the walk meets the buttons in the order of the control tree;
    // buttons with equal numbers keep that order.
    std::stable_sort(strip.begin(), strip.end(), [](auto* a, auto* b) { return a->PageIndex < b->PageIndex; });
    const int32_t stripTop = OscPage.AbsTop + OscPage.Height + 2;
    // The place follows the position in the sorted list, so gaps in the page numbers leave no
    // holes: pages 0, 2 and 5 stand at 0, 64 and 128 from the page's left.
    for (size_t k = 0; k < strip.size(); ++k) {
        TSPThemeGUINoteBookButton* b = strip[k];
        const TSPThemeGUIControl* parent = b->Parent;
        // Takes off the parent's position, since a button is placed relative to its parent and the
        // strip's buttons needn't share one.
        Card.PlaceNoteBookButton(b, kStripGroup, OscPage.AbsLeft + kStripButtonStep * int32_t(k) - parent->AbsLeft,
                                 stripTop - parent->AbsTop, b->PageIndex);
    }
    // Here the page number itself sets the place: page 0 at top 22, page 2 at 22 + 2 * 20 = 62.
    for (TSPThemeGUINoteBookButton* b : mods)
        Card.PlaceNoteBookButton(b, kVoiceModGroup, 2, 22 + kColumnStep * b->PageIndex, b->PageIndex);
    return stripTop;
}

} // namespace

// Adds everything that can be clicked or edited and ties each panel to its button. It reads the
// bounds of the laid out panels, so the layout has to come first. Buttons and pages find each
// other by group key and page number, and each step has to use the same pair for both.
void UpdateUniversalPanels(TPAMSynth& Card, TPAMState& State, TPAMEditorUi& Ui)
{
    TSPThemeGUIPanel* container = PanelAt(Card, Card.Ui.Container);
    // Ui.Updated makes this run once; a second run would add all buttons and editors again.
    if (!Card.HasEditor() || !Card.Body || !container || Ui.Panels.Of(kOscPage) < 0 || Ui.Updated) return;
    Ui.Updated = true;
    auto panel = [&](int32_t Slot, int32_t Osc = 1) { return PanelAt(Card, Ui.Panels.Of(Slot, Osc)); };
    // Remembers a button only if the card really made one, so Ui.Buttons has no null entries from
    // here.
    auto button = [&](const std::string& Caption, int32_t Key, TSPThemeGUIControl* Parent, int32_t Left, int32_t Top,
                      int32_t Page) {
        if (auto* b = Card.AddNoteBookButton(Caption, Key, Parent, Left, Top, Page)) Ui.Buttons.push_back(b);
    };
    // Gives a panel the same key and page number as its button.
    auto page = [&](int32_t Index, int32_t Key, int32_t Page) {
        Card.SetPanelPage(Index, int16_t(Key), int16_t(Page), 0);
    };
    // The engine's "Osc" and "OE" buttons give way to this card's top row.
    for (TSPThemeGUINoteBookButton*& b : Card.UiButtons)
        if (b && b->GroupKey == kTopGroup) {
            // The button is taken out of its parent before it is deleted, so the parent keeps no
            // pointer to it. As b is a reference, the null lands in Card.UiButtons itself, and the
            // search for "VModX" below can skip the entry.
            b->SetParent(nullptr);
            delete b;
            b = nullptr;
        }
    const TSPThemeGUIPanel* oscPage = panel(kOscPage);
    // One button height of 20 above the page, then made relative to the container, the buttons'
    // parent. A page at 121 in a container at 0 gives 101.
    const int32_t rowTop = oscPage->AbsTop - kColumnStep - container->AbsTop;
    const int32_t rowLeft = oscPage->AbsLeft - container->AbsLeft;

    // 1. "Main" and its column.
    button("Main", kTopGroup, container, rowLeft, rowTop, 0);
    page(Ui.Panels.Of(kMainPage), kTopGroup, 0);
    static const char* mainPages[] = {"Mix", "Env", "LFO", "Images", "Flt", "FFT", "Dist", "PShift", "Misc"};
    for (int32_t k = 0; k < 9; ++k)
        button(mainPages[k], kMainGroup, panel(kMainPage), 2, 2 + kColumnStep * k, k);
    // In the same order as mainPages: entry k is the panel that button k shows, so a change to one
    // list needs the same change in the other.
    const int32_t mainPanels[] = {Ui.Panels.Of(kOscMixPanel),          Card.Ui.VoiceEnvArea,
                                  Ui.Panels.Of(kGlobalLFOPanel),       Ui.Panels.Of(kImagesPage),
                                  Ui.Panels.Of(kVoiceFltPage),         Ui.Panels.Of(kVoiceFFTPage),
                                  Ui.Panels.Of(kVoiceDistortionPanel), Ui.Panels.Of(kVoicePitchShiftPage),
                                  Ui.Panels.Of(kGlobalMiscPanel)};
    for (int32_t k = 0; k < 9; ++k)
        page(mainPanels[k], kMainGroup, k);
    Card.CreatePresetButtons();

    // 2. Pictures.
    for (int32_t i = 0; i < kImagePanels; ++i) {
        // Captions count from 1 and page numbers from 0; the buttons stand at 1, 66, 131 and so
        // on.
        button("Img" + std::to_string(i + 1), kImagesGroup, panel(kImagesPage), 1 + kImageButtonStep * i, 1, i);
        page(Ui.Panels.Of(kImagePanel + i), kImagesGroup, i);
        // The editor asks for its picture through the second callback, which gives null if the
        // card has no image i. The loop variable is captured by value, as the callback runs long
        // after the loop.
        Ui.Pictures[size_t(i)] = Card.AddOscImageEditor(
            Ui.Panels.Of(kImagePanel + i), 0, "", 2, 2, 200, 200,
            [&Card](TSPThemeGUIControl* Sender) {
                Card.MarkModified();
                Sender->Invalidate(false);
            },
            [&Card, &Ui, i](TSPThemeGUIControl*, void*& Data, int32_t) { Data = UniversalPicture(Card, Ui, i); });
    }
    FrameAround(Card, kImagesGroup, RectOf(*panel(kImagesPage)));

    // 3. Oscillators.
    for (int32_t n = 1; n <= kPanelCopies; ++n) {
        const int32_t osc = n - 1;
        // a. Harmonics levels.
        static const std::tuple<const char*, int32_t, int32_t, int32_t> arrays[] = {
            {"Amp", 18, 68, 0}, {"Phase", 91, 40, 3}, {"DC+", 135, 40, 1}, {"Fine", 179, 40, 2}};
        // The last number of a row is the map's slot in the state and differs from the order on
        // screen: "Phase" is the second editor but slot 3. Each top leaves a few pixels below the
        // editor before: 18 + 68 = 86, then 91.
        for (size_t k = 0; k < 4; ++k) {
            auto [caption, top, height, slot] = arrays[k];
            // The slot is captured as slot = slot because a structured binding can't be captured
            // by its plain name in C++17.
            Ui.ValueArrays[size_t(osc)][k] = Card.AddValueArrayEditor(
                Ui.Panels.Of(kOscHarmonicsPanel, n), 0, caption, top, 40, 434, height,
                [&Card, &State, osc, slot = slot](TSPThemeGUIControl*) {
                    State.AttachValueMap(osc, slot);
                    Card.MarkModified();
                },
                [&Card, &State, osc, slot = slot](TSPThemeGUIControl*, void*& Data, int32_t Flag) {
                    // The program is read at each call and not when the editor is made, so the
                    // same editor serves whichever program is current.
                    Data = State.GetValueMap(Card.CurrentProgram, osc, slot, Flag != 0);
                });
        }
        // Makes an envelope editor for slot Slot of this oscillator. The user wave goes through it
        // too, with a slot of its own, so both follow the same path of attaching on an edit and
        // looking up by program.
        auto envelope = [&](int32_t PanelSlot, int32_t Slot, int32_t Top, int32_t Left, int32_t W, int32_t H,
                            int32_t Grid) {
            return Card.AddEnvelopeEditor(
                Ui.Panels.Of(PanelSlot, n), 0, "", Top, Left, W, H,
                [&Card, &State, osc, Slot](TSPThemeGUIControl*) {
                    State.AttachEnvelope(osc, Slot);
                    Card.MarkModified();
                },
                [&Card, &State, osc, Slot](TSPThemeGUIControl*, void*& Data, int32_t Flag) {
                    Data = State.GetEnvelope(Card.CurrentProgram, osc, Slot, Flag != 0);
                },
                Grid);
        };
        // b. The user wave.
        Ui.UserWave[size_t(osc)] = envelope(kOscShapePanel, kUserWaveSlot, 32, 16, 430, 158, 27);
        // c. The top button and the page.
        button("Osc" + std::to_string(n), kTopGroup, container, rowLeft + kTopButtonStep * n, rowTop, n);
        // "Main" is page 0 of the top row, so oscillator n can use n as page number and as its
        // place in the row.
        page(Ui.Panels.Of(kOscPage, n), kTopGroup, n);
        // d., e., g. The oscillator's groups.
        for (const Group& g : OscGroups()) {
            TSPThemeGUIPanel* holder = panel(g.Holder, n);
            // The key differs per oscillator, so that choosing a sub-page of one oscillator leaves
            // the others as they are.
            const int32_t key = OscGroup(n, g.K);
            for (int32_t k = 0; k < int32_t(g.Pages.size()); ++k) {
                // In a row, the buttons stand at left 2, 64, 126 with top 2; in a column, at top
                // 2, 22, 42 with a fixed left. "Env", with k = 4 in group 0, gets top 2 + 20 * 4 =
                // 82.
                const int32_t left = g.Column ? g.ColumnLeft : 2 + kSubButtonStep * k;
                const int32_t top = g.Column ? 2 + kColumnStep * k : 2;
                button(g.Pages[size_t(k)].first, key, holder, left, top, k);
                page(Ui.Panels.Of(g.Pages[size_t(k)].second, n), key, k);
            }
            FrameAround(Card, key, RectOf(*holder));
        }
        Ui.CmdPopups[size_t(osc)] =
            Card.AddPopupButton("Cmd", Ui.Panels.Of(kOscPage, n), 2, 212, osc,
                                [&State, &Ui, osc](TSPThemeGUIControl*, TMenuItemModel& Items, bool) {
                                    Ui.MenuOscillator = osc;
                                    FillOscPresetMenu(State, Items, osc);
                                });
        // f. Envelopes.
        for (size_t e = 0; e < kEnvelopeEditors.size(); ++e)
            Ui.Envelopes[size_t(osc)][e] =
                envelope(kEnvelopeEditors[e].Panel, kEnvelopeEditors[e].Slot, 19, 2, 578, 172, 36);
        // h. PAM commands.
        AddPAMCommands(Card, Ui, n);
    }

    // 4. The engine's extended modulation page, then "XSyn".
    int32_t next = kPanelCopies + 1;
    // The engine's button is known by its caption and is moved instead of made anew. The counter
    // moves on only if it is found, so without it "XSyn" takes its place and the row has no hole.
    // The page numbers are constants and don't depend on the place.
    for (TSPThemeGUINoteBookButton* b : Card.UiButtons)
        if (b && b->Caption == "VModX") {
            // Has to move to the container first, since the position that follows is relative to
            // it.
            b->SetParent(container);
            Card.PlaceNoteBookButton(b, kTopGroup, rowLeft + kTopButtonStep * next++, rowTop, kExtendedModPage);
            page(Card.Ui.ModX, kTopGroup, kExtendedModPage);
        }
    button("XSyn", kTopGroup, container, rowLeft + kTopButtonStep * next, rowTop, kXSynPageIndex);
    page(Ui.Panels.Of(kXSynPage), kTopGroup, kXSynPageIndex);
    static const char* xsyn[] = {"FM", "RM/AM", "Synch"};
    const int16_t matrices[] = {kFMMatrixPanel, kRMMatrixPanel, kSynchMatrixPanel};
    // Caption, matrix panel and popup share the index k, so xsyn and matrices have to keep the
    // same order.
    for (int32_t k = 0; k < 3; ++k) {
        button(xsyn[k], kXSynGroup, panel(kXSynPage), 2, 22 + kColumnStep * k, k);
        page(Ui.Panels.Of(matrices[k]), kXSynGroup, k);
        Ui.MatrixPopups[size_t(k)] =
            Card.AddPopupButton("Cmd", Ui.Panels.Of(matrices[k]), 10, 180, k,
                                [&Card, &Ui, k](TSPThemeGUIControl*, TMenuItemModel& Items, bool) {
                                    // For these menus the field holds the matrix number k, 0 to 2,
                                    // and not an oscillator.
                                    Ui.MenuOscillator = k;
                                    FillMatrixMenu(Card, Items, k);
                                });
    }
    FrameAround(Card, kXSynGroup, RectOf(*panel(kXSynPage)));
    FrameAround(Card, kMainGroup, RectOf(*panel(kMainPage)));

    // 5. The engine strip's buttons in one row below the pages, its modulation pages' in a column.
    const int32_t stripTop = PlaceStripButtons(Card, *oscPage);

    // The engine's "Cmd" of its envelope panel stands at the panel's right end, which here is
    // narrower than the engine's own.
    if (TSPThemeGUIPopupButton* cmd = Card.OEMenuButton)
        if (const TSPThemeGUIPanel* oe = PanelAt(Card, Card.Ui.OE)) {
            // Moves the button left if needed but never right. On a panel 713 wide the limit is
            // 713 - 56 - 2 = 655: a button at 700 goes to 655, one at 600 stays.
            constexpr int32_t kButtonWidth = 56, kMargin = 2;
            cmd->Left = std::min(cmd->Left, oe->Width - kButtonWidth - kMargin);
            cmd->Changed();
        }

    // 6. The program's text.
    Ui.ProgramText = Card.AddTextEditor(
        Ui.Panels.Of(kOscMixPanel), 0, "", 110, 470, 232, 112, [&Card](TSPThemeGUIControl*) { Card.MarkModified(); },
        [&Card](TSPThemeGUIControl*, void*& Data, int32_t) {
            // A program number outside the range is taken as the nearest valid one, -1 as 0, so
            // the index always fits. The editor receives the address of the card's own string, not
            // a copy.
            const int32_t p = std::clamp<int32_t>(Card.CurrentProgram, 0, kProgramCount - 1);
            Data = &Card.ProgramTexts[size_t(p)];
        });

    // 7. Frames.
    if (const TSPThemeGUIPanel* vmod = PanelAt(Card, Card.Ui.VMod)) FrameAround(Card, kVoiceModGroup, RectOf(*vmod));
    // Begins at the buttons, 2 pixels below the page, and takes in the strip panels: 150 + 21 - 2
    // = 169 high, so it ends where those panels end.
    const PanelRect stripRect{oscPage->AbsLeft, stripTop, oscPage->Width, kStripHeight + kPageGap - 2};
    FrameAround(Card, kStripGroup, stripRect);
    // Raised and lengthened by 20, so that the frame also takes in the row of top buttons.
    FrameAround(Card, kTopGroup,
                {oscPage->AbsLeft, oscPage->AbsTop - kColumnStep, oscPage->Width, oscPage->Height + kColumnStep});
}

// Refreshes the data editors without building them anew, for use after the data they show has
// changed. Buttons and popups are left out, as the popups fill their menus when asked.
void RebindUniversalEditors(TPAMEditorUi& Ui)
{
    // Skips null entries, so a missing editor is no error. The view is refreshed before the
    // control is marked for redrawing.
    auto refresh = [](TSPThemeGUIControl* C) {
        if (!C) return;
        C->RefreshView();
        C->Invalidate(false);
    };
    for (auto& osc : Ui.Envelopes)
        for (auto* e : osc)
            refresh(e);
    for (auto* e : Ui.UserWave)
        refresh(e);
    for (auto& osc : Ui.ValueArrays)
        for (auto* e : osc)
            refresh(e);
    for (auto* e : Ui.Pictures)
        refresh(e);
    refresh(Ui.ProgramText);
}

} // namespace pam
