/*
 * Renders pooled voices as sines shaped by an envelope. Build requests the polyphony and runs a
 * block, NoteStart sets the pitch, and Process adds the voices up, scales the sum and frees those
 * whose release has ended. ProcessBlock applies a changed polyphony before it renders.
 */
#include "pool_test_card.h"

#include <cmath>
#include <numbers>

#include "plugins/param_info.h"

namespace synth_test {

PoolTestVoice::PoolTestVoice()
{
    Envelope1.SetAttack(2.0f);
    Envelope1.SetDecay(40.0f);
    Envelope1.SetSustain(0.7f);
    Envelope1.SetRelease(20.0f);
}

void PoolTestVoice::NoteStart()
{
    TDSPEnvVoice::NoteStart();
    const double hz = 440.0 * std::exp2((double(SoundingKey) - 69.0) / 12.0);
    Increment = 2.0 * std::numbers::pi * hz / double(Info->SampleRate);
}

void PoolTestVoice::Render(float* Out, int32_t N)
{
    for (int32_t i = 0; i < N; ++i) {
        // The envelope steps before it is read, so a note's first frame already has one step
        // behind it.
        Envelope1.StepSample();
        const float v = float(std::sin(Phase)) * Envelope1.OutputValue;
        Out[2 * i] += v;
        Out[2 * i + 1] += v;
        Phase += Increment;
    }
    if (Phase > 2.0 * std::numbers::pi) Phase = std::fmod(Phase, 2.0 * std::numbers::pi);
}

PoolTestCard::PoolTestCard()
{
    EffectName = "Pool Test Instrument";
    Kind = cards::kKindInstrument;
    SetUniqueId('t', 'P', 'o', 'l');
    SetParameterCount(cards::kFirstOwnParameter + 1);
    VoicesParameter = kPoolVoicesParameter;
}

void PoolTestCard::DeclareParameters()
{
    TDSPPLuginX::DeclareParameters();
    if (!ParamInfos->Declared)
        InitParamInfo(10, ParamInfos->Items[kPoolVoicesParameter], "Voices", 0, 8, 1, 32, "Polyphony");
}

void PoolTestCard::ParameterChanged(int32_t Index)
{
    TRizududivSynth::ParameterChanged(Index);
    // Skips the request when the value matches the polyphony already asked for, and passes the
    // extra voices setting on unchanged.
    if (Index == kPoolVoicesParameter && GetVoiceCount() != RequestedPolyphony)
        RequestPolyphony(GetVoiceCount(), ExtraVoices);
}

std::unique_ptr<TVORNVoice> PoolTestCard::CreateVoice(int16_t) { return std::make_unique<PoolTestVoice>(); }

void PoolTestCard::Process()
{
    float* out = OutputBlock(0);
    const int32_t n = Frames();
    std::fill(out, out + 2 * n, 0.0f);
    // With nothing sounding, the cleared block goes straight to the signal check.
    if (SoundingCount > 0) {
        for (int32_t i = 0; i < HighestUsedVoice; ++i) {
            PoolTestVoice* v = TestVoice(i);
            if (!v || v->State == kVoiceFree) continue;
            v->Render(out, n);
            v->Age += n;
            // A released voice keeps its slot until its envelope has finished; freeing it sooner
            // would cut the tail off.
            if (v->State == kVoiceReleased && v->Envelope1.Finished) {
                v->State = kVoiceFree;
                if (SoundingCount > 0) --SoundingCount;
            }
        }
        // The gain scales the finished sum, so it runs once and outside the voice loop.
        for (int32_t i = 0; i < 2 * n; ++i)
            out[i] *= Gain;
    }
    DetectSignal(out);
}

bool PoolTestCard::ProcessBlock()
{
    ApplyPolyphony();
    Resume();
    bool r = false;
    if (Active) {
        Process();
        r = OutputSounding;
        // A silent block has nothing to scale.
        if (r) ApplyOutputGain();
    }
    ProducedSignal = r;
    Suspend();
    return r;
}

void PoolTestCard::Build(int32_t Count, bool Extra)
{
    RequestPolyphony(Count, Extra);
    SetParameter(kPoolVoicesParameter, float(Count));
    ProcessBlock();
}

} // namespace synth_test
