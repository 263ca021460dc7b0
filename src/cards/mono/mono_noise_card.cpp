// MonoNoise: sample-and-hold noise clocked five octaves above the key, through the light
// cards' low-pass or high-pass filter.

#include <cmath>

#include "cards/mono/light_mono.h"
#include "cards/mono/mono_bases.h"
#include "cards/mono/mono_family.h"
#include "foundation/conversions.h"

namespace mono {

namespace {

using namespace light;

// Its tick fills the envelope of the millisecond it starts, after that millisecond's last sample.
class TNoiseVoice : public TTickFillVoice {
public:
    void Trigger(VoiceTriggerRecord& Record) override
    {
        // A note on a sounding voice takes the envelope over where the fill leaves it plus the
        // note's place in the tick, as songs have always sounded; a free voice's starts anew.
        if (Record.PrevState != kVoiceFree && FillFrame > 0) Envelope1.ProcessSpan(0, FillFrame);
        TTickFillVoice::Trigger(Record);
    }
};

class TMonoSynth1 : public PanelCard<182>, public LightFrameHolder {
public:
    TMonoSynth1()
    {
        SetIdentity(*this, {"MonoNoise", "Monophonic noise synthesizer", "MnoP", 1326, 27, 467, 186, true});
        RequestPolyphony(1, false);
        SplitsAtEvents = true;
    }

    bool ProcessBlock() override { return ProcessInstrumentBlock(); }

    void SetInfo(TDSPRateInfo& Record) override
    {
        Card::SetInfo(Record);
        Frame.ControlCounter = -1;
        RequestPolyphony(1, false);
    }

    void DeclareParameters() override
    {
        Card::DeclareParameters();
        const std::vector<Row> rows = NoiseRows();
        light::DeclareRows(*this, rows.data(), rows.size(), true, CardPanel);
    }

    std::unique_ptr<TVORNVoice> CreateVoice(int16_t) override
    {
        Frame.ControlCounter = -1;
        return MakeVoice<TNoiseVoice>();
    }

    void StartVoice(int16_t Index) override
    {
        Card::StartVoice(Index);
        StartFrameVoice(Frame);
    }

    void ParameterChanged(int32_t Index) override
    {
        Card::ParameterChanged(Index);
        ApplyNoiseParameter(*this, Frame, Index, true);
    }

    void Process() override
    {
        BeginSplitBlock(*this);
        TakeBend();
        RenderAtEvents([this](int32_t From, int32_t To) { Render(From, To); }, [this] { TakeBend(); });
    }

private:
    // Its ticks count from the note's frame, and each sample reads the envelope at its place in
    // the tick, so a note that starts inside a block sounds as one at a block's start.
    void Render(int32_t From, int32_t To)
    {
        auto* v = static_cast<TNoiseVoice*>(StartSplitRun(*this));
        if (!v) return;
        LightFrame& f = Frame;
        const int32_t period = Info->SamplesPerMs;
        if (f.ControlCounter == -1) ControlTick(*v);
        float* out = OutputBlock(0);
        float ph = v->OscPhase;
        const float t = f.ClipThreshold;
        for (int32_t i = From; i < To; ++i) {
            float x = f.Noise[0].Next(ph, 0, f.Random);
            ph += f.OscStep;
            if (std::fabs(x) > t) x = 2.0f * SignOf(x);
            const float y = f.Filter.Run(x);
            // The envelope of this tick, read before a tick after the sample fills the next.
            out[2 * i] = out[2 * i + 1] = y * v->LevelTarget * v->Envelope1.OutputBlock[f.ControlCounter];
            if (++f.ControlCounter < period) continue;
            ph = WrapPhase(ph);
            ControlTick(*v);
            v->Age += period;
            // A tick that ends the envelope ends the voice there.
            if (v->Envelope1.Finished) break;
        }
        v->OscPhase = ph;
        v->FillFrame = f.ControlCounter;
        if (EndVoiceIfFinished(*this, *v)) v->FillFrame = -1;
    }

    void ControlTick(TNoiseVoice& V)
    {
        V.MarkFill();
        const float p = NoiseTick(*this, Frame, V, PitchBendSemitones);
        TickKey = GlidedKey(*this, V);
        // Five octaves above the note.
        Frame.OscStep = PitchStep(p + 24.0f, float(Info->SampleRate));
        Frame.ControlCounter = 0;
    }

    // A bend acts from its frame: the noise clock of the running tick takes it there, a tick
    // still to come reads it itself.
    void TakeBend()
    {
        if (PitchBendSemitones == SeenBend) return;
        SeenBend = PitchBendSemitones;
        if (Frame.ControlCounter < 0 || !SoundingVoice(*this)) return;
        Frame.OscStep = PitchStep(TickKey + TotalTune + 36.0f + PitchBendSemitones + 24.0f, float(Info->SampleRate));
    }

    float SeenBend = 0.0f;
    // The glided key of the last tick.
    float TickKey = 0.0f;
};

} // namespace

TDSPPLuginX** MonoNoiseRizudUdivMain() { return (new TMonoSynth1)->GetHandle(); }

} // namespace mono
