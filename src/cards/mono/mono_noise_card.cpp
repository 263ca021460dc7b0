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

class TMonoSynth1 : public PanelCard<182>, public LightFrameHolder {
public:
    TMonoSynth1()
    {
        SetIdentity(*this, {"MonoNoise", "Monophonic noise synthesizer", "MnoP", 1326, 27, 467, 186, true});
        RequestPolyphony(1, false);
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
        return MakeVoice();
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
        TLightVoice* v = BeginBlock(*this);
        if (!v) return;
        LightFrame& f = Frame;
        const int32_t period = Info->SamplesPerMs;
        if (f.ControlCounter == -1) ControlTick(*v);
        float* out = OutputBlock(0);
        float ph = v->OscPhase;
        const float t = f.ClipThreshold;
        const int32_t n = Frames();
        for (int32_t i = 0; i < n; ++i) {
            float x = f.Noise[0].Next(ph, 0, f.Random);
            ph += f.OscStep;
            if (std::fabs(x) > t) x = 2.0f * SignOf(x);
            const float y = f.Filter.Run(x);
            // The envelope block of this tick, read before a tick after the sample renders the next.
            out[2 * i] = out[2 * i + 1] = y * v->LevelTarget * v->Envelope1.OutputBlock[i];
            if (++f.ControlCounter >= period) ControlTick(*v);
        }
        v->OscPhase = WrapPhase(ph);
        v->Age += n;
        EndVoiceIfFinished(*this, *v);
    }

private:
    void ControlTick(TLightVoice& V)
    {
        const float p = NoiseTick(*this, Frame, V);
        // Five octaves above the note.
        Frame.OscStep = PitchStep(p + 24.0f, float(Info->SampleRate));
        Frame.ControlCounter = 0;
    }
};

} // namespace

TDSPPLuginX** MonoNoiseRizudUdivMain() { return (new TMonoSynth1)->GetHandle(); }

} // namespace mono
