/*
 * Carries a step card's parameters to its voices and lays out its editor, both driven by tables.
 * DeclareStepRows announces the parameters; InitVoice then gives a new voice all the table values,
 * while ApplyParameter passes a single change to the existing voices, both through ApplyToVoice.
 * Settings that belong to the whole card are stored in its own fields instead. The panel methods
 * build on each other's bounds, so the main panel has to be placed before the composer's panels.
 */
#include "cards/midi/step_card_rows.h"

#include <string>

#include "plugins/card_identity.h"
#include "plugins/param_info.h"
#include "plugins/param_kind.h"
#include "themes/gui_control.h"
#include "themes/value_controls.h"

namespace mcard {

// Zero timecents is one second and each 1200 doubles it: -1200 gives 500 ms, while -12000 gives
// about 0.98 ms and so returns 0.
float TimecentsToMs(float Timecents)
{
    const float ms = 1000.0f * std::exp2(Timecents / 1200.0f);
    return ms < 1.0f ? 0.0f : ms;
}

std::array<EnvRow, 4> EnvelopeRows(int32_t Attack)
{
    // The lambdas capture nothing, as they must to convert to plain EnvSetter pointers. EnvRow has
    // no scale, so each converts its own unit; sustain goes from 0..127 to 0..1.
    return {{
        {Attack, [](TDSPEnvelope& e, float v) { e.SetAttack(TimecentsToMs(v)); }},
        {Attack + 1, [](TDSPEnvelope& e, float v) { e.SetDecay(TimecentsToMs(v)); }},
        {Attack + 2, [](TDSPEnvelope& e, float v) { e.SetSustain(v / 127.0f); }},
        {Attack + 3, [](TDSPEnvelope& e, float v) { e.SetRelease(TimecentsToMs(v)); }},
    }};
}

} // namespace mcard

// rows_ copies only the spans, not the rows, so the tables behind them must outlive the card.
TStepCardRows::TStepCardRows(const mcard::StepCardIdentity& Id, const mcard::StepCardRows& Rows) : rows_(Rows)
{
    cards::SetIdentity(*this, {Id.Name, Id.Text, Id.Id, Id.Help, Id.Count});
    ProductString = Id.Product;
    DefaultTheme = 1;
    HasEditorFlag = true;
    EditorHeight = Id.EditorHeight;
    EditorWidth = Id.EditorWidth;
    VoicesParameter = Id.Voices;
    InternalPitchBend = Id.InternalBend;
    AutoMapNRPN = false;
}

void TStepCardRows::DeclareStepRows(std::span<const mcard::ParamRow> Rows, int32_t LengthIndex,
                                    std::span<const int32_t> Independent)
{
    mcard::DeclareRows(*this, Rows);
    for (const mcard::StepRow& r : rows_.Steps)
        for (int32_t n = 1; n <= r.Count; ++n) {
            // Names count from 1 but indexes from 0: with a row at index 40, step 3 is parameter
            // 42 and its name ends in 3.
            const std::string number = std::to_string(n);
            InitParamInfo(r.Kind, ParamInfo(r.Index + n - 1), r.Name + number, 0, r.Default, r.Min, r.Max,
                          r.Hint + number);
        }
    // SharedRows declares this parameter as well, without the 0.1 step, so this declaration must
    // come after the rows.
    InitParamInfoStep(ParamKind::Number, ParamInfo(LengthIndex), "Seq1Len", 0, 30, 0, 1024, 0.1f,
                      "Length of step in ticks. 30 = sixteenth, 90 = 3 sixteenths");
    for (int32_t i : Independent)
        ParamInfo(i).ProgramIndependent = 1;
}

void TStepCardRows::DeclareStepRows(const mcard::SharedIndexes& Shared, std::span<const mcard::ParamRow> Rows,
                                    std::span<const int32_t> Independent)
{
    if (ParamInfos->Declared) return;
    mcard::DeclareRows(*this, mcard::SharedRows(Shared));
    DeclareStepRows(Rows, Shared.Length, Independent);
}

void TStepCardRows::PlaceControls(std::span<const cards::ControlRow> Rows, std::span<const int32_t> PanelIndexes)
{
    for (const cards::ControlRow& r : Rows) {
        // A slot outside PanelIndexes yields panel -1 instead of reading past the span.
        const int32_t panel =
            r.Panel >= 0 && size_t(r.Panel) < PanelIndexes.size() ? PanelIndexes[size_t(r.Panel)] : -1;
        SetParamControl(ParamInfo(r.Index), int32_t(r.Kind), panel, r.Left, r.Top, r.Flag, r.Label, int32_t(r.Look));
    }
}

// A negative Main, as AddCardPanel returns without an editor, leaves nothing to place. With a
// title at 0 that is 20 high and an editor height of 400, the panel starts at 21 and is 378 high,
// which leaves one pixel free at the bottom.
void TStepCardRows::PlaceMainPanel(int32_t Main, int32_t Height)
{
    if (Main < 0) return;
    const TSPThemeGUIPanel* title = Panels[size_t(TitlePanelIndex)];
    const int32_t top = title->AbsTop + title->Height + 1;
    SetPanelBounds(Main, int16_t(title->AbsLeft), int16_t(top), int16_t(title->Width),
                   int16_t(Height >= 0 ? Height : EditorHeight - top - 1));
}

void TStepCardRows::PlaceComposerPanels(int32_t Main, int32_t Compose, int32_t Env, int32_t Left, int32_t Width)
{
    constexpr int16_t kComposeHeight = 172, kEnvHeight = 18;
    if (Main < 0) return;
    const TSPThemeGUIPanel* main = Panels[size_t(Main)];
    SetPanelBounds(Compose, int16_t(main->AbsLeft + Left), int16_t(main->AbsTop + 2), int16_t(Width), kComposeHeight);
    // The envelope panel hangs from the composer panel's bottom edge, so its bounds can be worked
    // out only after those have been set.
    const TSPThemeGUIPanel* compose = Panels[size_t(Compose)];
    SetPanelBounds(Env, int16_t(compose->AbsLeft), int16_t(compose->GetBottom() + 2), int16_t(Width), kEnvHeight);
}

void TStepCardRows::FinishComposerEditor(int32_t Compose, mcard::TStepComposer& Composer,
                                         const mcard::ComposerMenus& Menus, const char* Name)
{
    constexpr int32_t kNameWidth = 98;
    if (Compose < 0) return;
    // PresetButton doubles as the mark that the composer's buttons exist, so this test has to
    // precede CreatePresetButtons.
    if (!PresetButton) mcard::AddComposerButtons(*this, Compose, Composer, Menus);
    CreatePresetButtons();
    CreateKeyboardChannelButton();
    if (NameLabel) NameLabel->Caption = Name;
    PlaceNameLabel(-1, kNameWidth);
}

int32_t TStepCardRows::AddCardPanel(const char* Caption)
{
    if (!HasEditorFlag || !Body) return -1;
    auto* panel = new TSPThemeGUIPanel(Body.get(), Caption);
    panel->ShowCaption = false;
    return AddPanel(panel);
}

void TStepCardRows::PlaceStepGrid(std::span<const mcard::GridRow> Rows, int32_t Steps, int32_t Panel,
                                  int16_t SecondBank, int32_t Left, int32_t Step)
{
    constexpr int32_t kAcross = 16, kValueBox = 23, kCaptionLeftMiddle = 34;
    for (const mcard::GridRow& g : Rows)
        for (int32_t n = 1; n <= Steps; ++n) {
            const bool numbered = !g.Label;
            const bool labelled = numbered || n == 1 || n == kAcross + 1;
            const std::string label = !labelled ? std::string() : numbered ? std::to_string(n) : std::string(g.Label);
            // With the default spacing, step 18 lands in the second column at 33 + 47 = 80,
            // SecondBank pixels below step 2.
            SetParamControl(ParamInfo(g.First + n - 1), kValueBox, Panel, Left + Step * ((n - 1) % kAcross),
                            g.Top + (n > kAcross ? SecondBank : 0), 0, label, numbered ? 0 : kCaptionLeftMiddle);
        }
}

// Searches the sequencer, step and envelope tables in that order and stops at the first match, so
// an index listed twice takes effect only once. A step row covers a range: with Index 40 and Count
// 32, parameter 44 sets step 4, counted from 0. Returns false when no table has the index.
bool TStepCardRows::ApplyToVoice(TStepCardVoice& Voice, int32_t Index) const
{
    for (const mcard::SeqRow& r : rows_.Seq)
        if (r.Index == Index) {
            r.Set(Voice.Sequencer, GetParameter(Index) * r.Scale);
            return true;
        }
    for (const mcard::StepRow& r : rows_.Steps)
        if (Index >= r.Index && Index < r.Index + r.Count) {
            r.Set(Voice.Sequencer, Index - r.Index, GetParameter(Index) * r.Scale);
            return true;
        }
    for (const mcard::EnvRow& r : rows_.Env)
        if (r.Index == Index) {
            r.Set(Voice.Envelope1, GetParameter(Index));
            return true;
        }
    return false;
}

// ApplyParameter reaches only voices that already exist, so a new one has to fetch every current
// value here. The setters run in table order, which makes the order of the rows matter.
void TStepCardRows::InitVoice(TVORNVoice& Voice)
{
    auto& v = static_cast<TStepCardVoice&>(Voice);
    v.Sequencer.SetPower(SequencerOn);
    for (const mcard::SeqRow& r : rows_.Seq)
        ApplyToVoice(v, r.Index);
    for (const mcard::StepRow& r : rows_.Steps)
        for (int32_t i = r.Index; i < r.Index + r.Count; ++i)
            ApplyToVoice(v, i);
    for (const mcard::EnvRow& r : rows_.Env)
        ApplyToVoice(v, r.Index);
}

// The common indexes are tested first, so a table row with one of them would not be reached by a
// change.
void TStepCardRows::ApplyParameter(int32_t Index)
{
    const mcard::CommonIndexes& c = rows_.Common;
    if (Index == c.Tune) {
        Transpose = int16_t(GetParameterInt(Index));
    } else if (Index == c.Voices) {
        RequestPolyphony(GetVoiceCount(), false);
    } else if (Index == c.Legato) {
        Legato = GetParameter(Index) > 0;
    } else if (Index == c.CtrlPrecision) {
        // Process counts this down once per block, so it must stay positive for the countdown to
        // recover after a send.
        ControllerInterval = GetParameterInt(Index);
    } else if (Index == c.EnvMix) {
        // A parameter value of 1000 is a mix of 1.
        EnvelopeMix = GetParameter(Index) * 0.001f;
    } else {
        ForEachVoice([&](TVORNVoice& v) { ApplyToVoice(static_cast<TStepCardVoice&>(v), Index); });
    }
}

void TStepCardRows::ResetProgramRange(int32_t Program, int32_t First, int32_t Last)
{
    // Last is included, and a First above Last resets nothing.
    for (int32_t i = First; i <= Last; ++i)
        ResetParameterInProgram(Program, i);
}
