// SoundIn: the rack's audio input as a card signal. A source, so it reports the instrument
// kind and pulls no inputs; the rack fills its block from the chosen input port.

#include <algorithm>

#include "cards/effects/effect_family.h"
#include "cards/effects/effect_frame.h"
#include "foundation/conversions.h"
#include "plugins/card_identity.h"
#include "plugins/param_kind.h"
#include "themes/gui_control.h"

namespace {

using cards::CaptionLook;
using cards::ControlKind;

// The two indices follow each other from 10, and the 12 given to SetIdentity counts up to and
// including kPort; a further parameter needs a new index and a larger count.
enum : int32_t { kGain = 10, kPort = 11 };

// clang-format off
constexpr efx::ParamRow Rows[] = {
    {.Index = kGain, .Name = "Gain", .Kind = ParamKind::Level, .Min = 0, .Max = 1502, .Default = 1000, .Randomizable = 3, .Hint = "Master Gain"},
    {.Index = kPort, .Name = "Port", .Kind = ParamKind::Number, .Min = 0, .Max = 64, .Default = 0, .Randomizable = 0, .Hint = "Source Port"},
};
// clang-format on
// clang-format off
constexpr efx::ControlRow Controls[] = {
    {.Index = kPort, .Kind = ControlKind::ChoiceBox, .Look = CaptionLook::Left, .Label = "Input Port", .Top = 30, .Left = 66, .Flag = 1},
    {.Index = kGain, .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Gain", .Top = 26, .Left = 144, .Flag = 1},
};
// clang-format on

class TSoundInCard : public TDSPPLuginX {
public:
    TSoundInCard()
    {
        Kind = cards::kKindInstrument;
        HasEditorFlag = true;
        EditorWidth = 467;
        EditorHeight = 116;
        cards::SetIdentity(*this,
                           {"SoundIn",
                            "Sound in from soundcard/s. Plug this into the master, then turn audio input on. The "
                            "input from the soundcard(ie line in), will play through the synth. Try playing a "
                            "guitar or mic through it.",
                            "SniD", 1296, 12});
        AutoMapNRPN = true;
    }
    // A source: nothing connects to its input.
    void Initialize() override
    {
        TDSPPLuginX::Initialize();
        if (!AudioInputs.empty()) AudioInputs[0].PortEnabled = false;
    }
    void ParameterChanged(int32_t Index) override
    {
        TDSPPLuginX::ParameterChanged(Index);
        // The stored integer is in thousandths, so the default 1000 reaches LevelToLin as 1.0. The
        // result is cached because Process multiplies each sample by it; the port is not cached
        // but read anew for each block.
        if (Index == kGain) gain_ = LevelToLin(float(GetParameterInt(kGain)) / 1000.0f);
    }
    void CreatePanels() override
    {
        TDSPPLuginX::CreatePanels();
        // Without an editor or a body no panel is made and panel_ keeps its -1, which LayoutPanels
        // takes as nothing to place.
        if (!HasEditor() || !Body) return;
        auto* panel = new TSPThemeGUIPanel(Body.get(), "Sound-In");
        panel->ShowCaption = true;
        panel_ = AddPanel(panel);
    }
    void LayoutPanels() override
    {
        TDSPPLuginX::LayoutPanels();
        if (panel_ < 0) return;
        const TSPThemeGUIPanel* title = Panels[size_t(TitlePanelIndex)];
        // The panel hangs directly below the title and takes its left edge and width: a title at
        // top 0 with height 30 puts it at 30.
        SetPanelBounds(panel_, int16_t(title->AbsLeft), int16_t(title->AbsTop + title->Height), int16_t(title->Width),
                       80);
    }
    void UpdatePanels() override
    {
        TDSPPLuginX::UpdatePanels();
        const TSPThemeGUIPanel* title =
            Panels.size() > size_t(TitlePanelIndex) ? Panels[size_t(TitlePanelIndex)] : nullptr;
        // Keeps the name label in the rightmost 120 pixels of the title; a title 400 wide puts it
        // at 280.
        if (title) PlaceNameLabel(int16_t(title->Width - 120), 120);
    }
    void PrepareEditor() override {}
    void DeclareParameters() override
    {
        TDSPPLuginX::DeclareParameters();
        efx::DeclareRows(*this, Rows);
        efx::PlaceControls(*this, panel_, Controls);
    }
    bool GetParameterDisplay(uint8_t KindCode, int32_t Number, std::string& Text, float X) override
    {
        if (Number != kPort) return TDSPPLuginX::GetParameterDisplay(KindCode, Number, Text, X);
        const int32_t port = RoundF(X);
        // Without a rack the number still shows, so port 3 reads as 3 followed by the fixed text.
        Text = Rack ? Rack->AudioInputPortName(port) : std::to_string(port) + ":  No Audio Port";
        return true;
    }
    // No song time and no input pull: only the pending MIDI, the block and the output gain.
    bool ProcessBlock() override
    {
        // Pending MIDI is flushed even when the card is inactive, while Process and the gain are
        // skipped and the false set below is what gets reported.
        FlushMidiQueue();
        StartLoadTiming();
        OutputSounding = false;
        if (Active) {
            Process();
            if (OutputSounding) ApplyOutputGain();
        }
        ProducedSignal = OutputSounding;
        StopLoadTiming();
        return OutputSounding;
    }
    // The card reports output whenever it runs, silent input included.
    void Process() override
    {
        const int32_t floats = 2 * Frames();
        float* out = OutputBlock(0);
        // The block is cleared before the read, so a card without a rack gives silence and not the
        // samples of an earlier block.
        std::fill_n(out, floats, 0.0f);
        if (Rack) Rack->ReadAudioInput(out, floats, GetParameterInt(kPort));
        for (int32_t i = 0; i < floats; ++i)
            out[i] *= gain_;
        OutputSounding = true;
    }

private:
    int32_t panel_ = -1;
    float gain_ = 1.0f;
};

} // namespace

namespace efx {
// The card is created with new and leaves here as its handle alone, so whoever takes the handle
// holds its lifetime.
TDSPPLuginX** SoundInRizudUdivMain() { return (new TSoundInCard)->GetHandle(); }
} // namespace efx
