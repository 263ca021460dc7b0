/*
 * Plays a sine per voice and scales it by the gain the sequencer layers compute. The constructor
 * lays the layers' roles on consecutive parameters, NoteStart sets a voice's pitch, and Process
 * steps a voice's sequencers before it reads the gain. Build requests the polyphony and runs one
 * block; Render then collects the left channel.
 */
#include "layer_test_card.h"

#include <cmath>
#include <numbers>
#include <string>

#include "plugins/param_info.h"

namespace synth_test {

void LayerTestVoice::NoteStart()
{
    TDSPSynthVoice::NoteStart();
    // Equal temperament from key 69 at 440 Hz: key 81 gives 880 Hz.
    const double hz = 440.0 * std::exp2((double(SoundingKey) - 69.0) / 12.0);
    Increment = 2.0 * std::numbers::pi * hz / double(Info->SampleRate);
}

LayerTestCard::LayerTestCard(bool Enabled, int32_t Sequencers, bool Players)
{
    EffectName =
        "Layer Test Instrument " + std::to_string(Sequencers) + (Enabled ? "" : " Off") + (Players ? " R" : "");
    Kind = cards::kKindInstrument;
    // The id varies with the configuration, so differently built cards do not share one; two
    // sequencers give 'C'.
    SetUniqueId('t', char('A' + Sequencers), Players ? 'R' : 'r', Enabled ? 'p' : 'o');
    SetParameterCount(kLayerParameterCount);
    VoicesParameter = kArpVoicesParameter;
    if (Enabled) {
        ArpLayerEnabled = true;
        for (int32_t r = 0; r < synth::kArpRoleCount; ++r)
            ArpRoleIndex[size_t(r)] = int16_t(P(r));
        BuildArpParamMap();
    }
    SequencerCount = Sequencers;
    // -1 leaves the arpeggiator block unplaced. The sequencer blocks start at the same index
    // either way, so P64 holds for both.
    AssignSeq64ParamIndexes(Players ? kFirstPlayerParameter : -1, kFirstPlayerParameter + synth::kPlayerRoleCount);
    BuildSeq64ParamMap();
}

void LayerTestCard::DeclareParameters()
{
    TRizudUdivSeq64Synth::DeclareParameters();
    if (!ParamInfos->Declared)
        InitParamInfo(10, ParamInfos->Items[kArpVoicesParameter], "Voices", 0, 4, 1, 32, "Polyphony");
}

void LayerTestCard::ParameterChanged(int32_t Index)
{
    TRizudUdivSeq64Synth::ParameterChanged(Index);
    // A value equal to the polyphony already asked for needs no new request.
    if (Index == kArpVoicesParameter && GetVoiceCount() != RequestedPolyphony)
        RequestPolyphony(GetVoiceCount(), ExtraVoices);
}

std::unique_ptr<TVORNVoice> LayerTestCard::CreateVoice(int16_t) { return std::make_unique<LayerTestVoice>(); }

void LayerTestCard::Process()
{
    float* out = OutputBlock(0);
    const int32_t n = Frames();
    std::fill(out, out + 2 * n, 0.0f);
    for (int32_t i = 0; i < HighestUsedVoice; ++i) {
        LayerTestVoice* v = TestVoice(i);
        if (!v || v->State == kVoiceFree) continue;
        v->GateSeq1.Process();
        v->GateSeq2.Process();
        for (int32_t s = 0; s < SequencerCount; ++s)
            v->Seq64[size_t(s)].Process();
        // A card without the layer renders at the plain level.
        const bool layer = VoiceGainRoutine != &GainEmpty;
        // The sequencers have moved for this block by now. The gains are then read frame by frame
        // from the first gate sequencer's OutputBlock.
        RunVoiceGain(*v, 1.0f, 0.0f, n);
        const float* gain = v->GateSeq1.OutputBlock;
        for (int32_t k = 0; k < n; ++k) {
            const float s = float(std::sin(v->Phase)) * 0.2f * (layer ? gain[k] : 1.0f);
            out[2 * k] += s;
            out[2 * k + 1] += s;
            v->Phase += v->Increment;
        }
        // Wrapping once a block keeps the phase small, and so precise, on long renders.
        if (v->Phase > 2.0 * std::numbers::pi) v->Phase = std::fmod(v->Phase, 2.0 * std::numbers::pi);
        // There is no release tail: a released voice sounds through this block and is then free.
        if (v->State == kVoiceReleased) {
            v->State = kVoiceFree;
            if (SoundingCount > 0) --SoundingCount;
        }
    }
    DetectSignal(out);
}

bool LayerTestCard::ProcessBlock()
{
    RunSequencePlayers();
    Resume();
    bool r = false;
    // An inactive card skips Process, reports no signal and leaves its output block as it was.
    if (Active) {
        Process();
        r = OutputSounding;
    }
    ProducedSignal = r;
    Suspend();
    return r;
}

void LayerTestCard::Build(int32_t Count)
{
    RequestPolyphony(Count, false);
    SetParameter(kArpVoicesParameter, float(Count));
    ProcessBlock();
}

std::vector<float> LayerTestCard::Render(int32_t Blocks)
{
    std::vector<float> left;
    for (int32_t b = 0; b < Blocks; ++b) {
        ProcessBlock();
        const float* out = OutputBlock(0);
        for (int32_t i = 0; i < Frames(); ++i)
            left.push_back(out[2 * i]);
    }
    return left;
}

} // namespace synth_test
