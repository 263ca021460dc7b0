// UniversalFX: the instrument cards' FX rack as a stereo effect, fed from the card's input.
// How long it sounds on after the input stops is the rack's tail, not the frame's timeout.

#include <algorithm>
#include <cmath>

#include "cards/effects/effect_family.h"
#include "cards/effects/fx_rack_card.h"
#include "plugins/card_identity.h"
#include "themes/gui_control.h"

namespace {

// Copies the interleaved stereo input into the mix pair, then runs the rack and the output stage.
// PullInputs keeps the idle count at 0 while there is input and otherwise leaves it to run on. The
// editor adds one main panel under the title and lays the rack's pages out below it.
constexpr int16_t kMainHeight = 106;

class TUniversalFX : public efx::FXRackCard {
public:
    TUniversalFX() : FXRackCard({10, 325, 326})
    {
        Kind = cards::kKindEffect;
        HasEditorFlag = true;
        EditorWidth = 772;
        EditorHeight = 314;
        cards::SetIdentity(*this, {.Name = "UniversalFX",
                                   .Description = "Multi effect unit with reverb, delay, chorus, flange, filter and "
                                                  "more. Made by Brenmoor; its effect engines share the credits of "
                                                  "the instrument cards' FX rack.",
                                   .Id = "UVXF",
                                   .Help = 4102,
                                   .ParameterCount = 327,
                                   .Product = "Universal FX"});
        Timeout = synth::kMinTailBlocks;
    }

    bool ProcessBlock() override { return ProcessBlockUntilIdle(); }
    // Input keeps the card awake; silence leaves the count to the rack's tail.
    bool PullInputs() override
    {
        // Saved first so that silence leaves the count as it was before the base call, whatever
        // that call did to it. A signal resets it to 0.
        const int32_t idle = IdleBlocks;
        TRizududivGFXSynth::PullInputs();
        IdleBlocks = ProducedSignal ? 0 : idle;
        return ProducedSignal;
    }
    void Process() override
    {
        const int32_t n = Frames();
        const float* in = InputBlock(0);
        float* l = MixL.Data();
        float* r = MixR.Data();
        bool sound = false;
        for (int32_t i = 0; i < n; ++i) {
            l[i] = in[2 * i];
            r[i] = in[2 * i + 1];
            sound = sound || std::fabs(l[i]) > synth::kSoundLevel || std::fabs(r[i]) > synth::kSoundLevel;
        }
        // Set before the rack runs, so it is measured on the dry input and not on the effects'
        // output.
        OutputSounding = sound;
        ProcessFXRack();
        ProcessOutputStage();
    }

    void CreatePanels() override
    {
        FXRackCard::CreatePanels();
        // Without an editor or a body no panel is made; main_ stays -1, which LayoutPanels takes
        // as nothing to lay out.
        if (!HasEditor() || !Body) return;
        auto* panel = new TSPThemeGUIPanel(Body.get(), "Universal FX");
        panel->ShowCaption = true;
        main_ = AddPanel(panel);
    }
    void LayoutPanels() override
    {
        FXRackCard::LayoutPanels();
        if (main_ < 0) return;
        const TSPThemeGUIPanel* title = Panels[size_t(TitlePanelIndex)];
        // Placed straight under the title panel and just as wide, so the title's bounds have to be
        // settled before this line.
        SetPanelBounds(main_, int16_t(title->AbsLeft), int16_t(title->AbsTop + title->Height), int16_t(title->Width),
                       kMainHeight);
        LayoutPagesBelow(main_, 20);
    }
    void DeclareParameters() override
    {
        FXRackCard::DeclareParameters();
        PlaceMainControls(main_);
    }

private:
    int32_t main_ = -1;
};

} // namespace

namespace efx {
TDSPPLuginX** UniversalFXRizudUdivMain() { return (new TUniversalFX)->GetHandle(); }
} // namespace efx
