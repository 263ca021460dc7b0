// MonoNoise2: four detuned sample-and-hold noise clocks three octaves up, or white noise,
// through the light filter, plus a feedback delay line filled during the first part of each note.

#include <algorithm>
#include <atomic>
#include <cmath>
#include <vector>

#include "cards/mono/light_mono.h"
#include "cards/mono/mono_bases.h"
#include "cards/mono/mono_family.h"
#include "foundation/conversions.h"
#include "plugins/param_kind.h"

namespace mono {

namespace {

using namespace light;

constexpr int32_t kLongestDelay = 2500; // tenths of a millisecond

// The card's own parameters after the noise rows.
enum class Param : int32_t {
    DeTune2 = 27,
    DeTune3 = 28,
    DeTune4 = 29,
    Refeed = 30,
    Delay = 31,
    Fbk = 32,
    NoiseOut = 33,
    White = 34,
};
constexpr int32_t P(Param X) { return IndexOf(X); }

std::vector<Row> Rows()
{
    std::vector<Row> rows = NoiseRows();
    auto at = [&](LightParam Index) -> Row& { return rows[size_t(P(Index) - P(LightParam::Gain))]; };
    // The clipped noise and its echoes reach full scale at full gain: a new card's Gain starts
    // 3 dB down (a stored song keeps the gain it was saved with).
    at(LightParam::Gain).Default = 948;
    at(LightParam::Glide).Default = -7657;
    at(LightParam::Attack).Default = -9173;
    at(LightParam::Sustain).Default = 10;
    at(LightParam::Release).Default = -5369;
    at(LightParam::Flt).Default = 1;
    at(LightParam::Cutoff).Kind = ParamKind::RangePercent;
    at(LightParam::Cutoff).Default = 2048;
    at(LightParam::Q).Kind = ParamKind::RangePercent;
    at(LightParam::Q).Default = 25;
    at(LightParam::EnvAmt).Kind = ParamKind::HalfRangePercent;
    at(LightParam::Distortion).Kind = ParamKind::RangePercent;
    at(LightParam::ModAmt).Kind = ParamKind::SignedPercent;
    at(LightParam::ModSpd).Kind = ParamKind::RangePercent;
    // clang-format off
    const Row more[] = {
        {{.Index = P(Param::DeTune2), .Name = "DeTune2", .Kind = ParamKind::Decimal, .Min = -36, .Max = 36, .Default = 12, .Randomizable = 0, .Hint = ""}, {.Label = "Tune2", .Top = 168, .Left = 8}},
        {{.Index = P(Param::DeTune3), .Name = "DeTune3", .Kind = ParamKind::Decimal, .Min = -36, .Max = 36, .Default = 19, .Randomizable = 0, .Hint = ""}, {.Label = "Tune3", .Top = 168, .Left = 46}},
        {{.Index = P(Param::DeTune4), .Name = "DeTune4", .Kind = ParamKind::Decimal, .Min = -36, .Max = 36, .Default = 24, .Randomizable = 0, .Hint = ""}, {.Label = "Tune4", .Top = 168, .Left = 84}},
        {{.Index = P(Param::Refeed), .Name = "Refeed", .Kind = ParamKind::TenthsOfMs, .Min = 0, .Max = 2500, .Default = 40, .Randomizable = 0, .Hint = ""}, {.Label = "Re+", .Top = 168, .Left = 160}},
        {{.Index = P(Param::Delay), .Name = "Delay", .Kind = ParamKind::TenthsOfMs, .Min = 1, .Max = 2500, .Default = 90, .Randomizable = 0, .Hint = ""}, {.Label = "Dly", .Top = 168, .Left = 214}},
        {{.Index = P(Param::Fbk), .Name = "Fbk", .Kind = ParamKind::SignedPercent, .Min = -127, .Max = 127, .Default = 64, .Randomizable = 0, .Hint = ""}, {.Label = "Fbk", .Top = 168, .Left = 122}},
        {{.Index = P(Param::NoiseOut), .Name = "NoiseOut", .Kind = ParamKind::SignedPercent, .Min = -1000, .Max = 1000, .Default = 1000, .Randomizable = 0, .Hint = ""}, {.Label = "Out", .Top = 168, .Left = 255}},
        {{.Index = P(Param::White), .Name = "White", .Kind = ParamKind::OffOn, .Min = 0, .Max = 1, .Default = 0, .Randomizable = 0, .Hint = ""}, {.Label = "White", .Top = 168, .Left = 290}},
    };
    // clang-format on
    rows.insert(rows.end(), std::begin(more), std::end(more));
    return rows;
}

// A note on a sounding voice takes the envelope over where it stands at the note's frame.
class TNoise2Voice : public TTickFillVoice {
public:
    void Trigger(VoiceTriggerRecord& Record) override
    {
        // A free voice's envelope starts anew.
        if (Record.PrevState != kVoiceFree) ToFillFrame();
        TTickFillVoice::Trigger(Record);
    }
};

class TMonoSynth1 : public PanelCard<260>, public LightFrameHolder {
public:
    TMonoSynth1()
    {
        SetIdentity(*this, {"MonoNoise2", "Monophonic noise synthesizer using either white or pitched noise . ", "mnoN",
                            1327, 35, 467, 286, true});
        for (size_t s = 1; s < Frame.Noise.size(); ++s)
            Frame.Noise[s].Half = 0;
        RequestPolyphony(1, false);
        SplitsAtEvents = true;
    }

    bool ProcessBlock() override { return ProcessInstrumentBlock(); }

    // The line is sized here, off the audio thread, for the longest delay at the new rate;
    // a block only picks the length in use.
    void SetInfo(TDSPRateInfo& Record) override
    {
        Card::SetInfo(Record);
        Frame.ControlCounter = -1;
        const size_t longest = size_t(std::max(1, FastRound(float(kLongestDelay) * 0.1f * float(Info->SamplesPerMs))));
        cards::PluginLock lock(*this);
        if (DelayLine.size() < longest) DelayLine.assign(longest, 0.0f);
        ParameterChanged(P(Param::Refeed));
        ParameterChanged(P(Param::Delay));
    }

    void DeclareParameters() override
    {
        Card::DeclareParameters();
        const std::vector<Row> rows = Rows();
        light::DeclareRows(*this, rows.data(), rows.size(), true, CardPanel);
    }

    std::unique_ptr<TVORNVoice> CreateVoice(int16_t) override
    {
        Frame.ControlCounter = -1;
        return MakeVoice<TNoise2Voice>();
    }

    void StartVoice(int16_t Index) override
    {
        Card::StartVoice(Index);
        StartFrameVoice(Frame);
    }

    void ParameterChanged(int32_t Index) override
    {
        Card::ParameterChanged(Index);
        ApplyNoiseParameter(*this, Frame, Index, false);
        const float v = float(GetParameterInt(Index));
        const float spms = float(Info->SamplesPerMs);
        switch (Index) {
        case P(Param::DeTune2):
        case P(Param::DeTune3):
        case P(Param::DeTune4):
            NoiseDetune[size_t(Index - P(Param::DeTune2))] = v;
            break;
        case P(Param::Refeed):
            RefeedSamples = v * 0.1f * spms;
            break;
        case P(Param::Delay):
            // A delay that rounds to no sample keeps one.
            DelayLengthWanted = std::max(1, FastRound(v * 0.1f * spms));
            DelayResizePending = true;
            break;
        case P(Param::Fbk):
            Feedback = v / 127.0f;
            break;
        case P(Param::NoiseOut):
            DryLevel = 0.001f * v;
            break;
        case P(Param::White):
            WhiteNoise = v == 1.0f;
            break;
        default:
            break;
        }
    }

    void Process() override
    {
        BeginSplitBlock(*this);
        if (DelayResizePending.exchange(false)) {
            DelayLength = std::clamp<int32_t>(DelayLengthWanted, 1, int32_t(DelayLine.size()));
            std::fill(DelayLine.begin(), DelayLine.begin() + DelayLength, 0.0f);
            DelayPosition = 0;
        }
        RenderAtEvents([this](int32_t From, int32_t To) { Render(From, To); },
                       [this] {
                           if (SoundingVoice(*this)) SetSteps(TickKey + TotalTune + 36.0f + PitchBendSemitones);
                       });
    }

    std::vector<float> DelayLine;
    std::array<float, 4> Steps{};
    std::array<float, 3> NoiseDetune{12.0f, 19.0f, 24.0f};
    float Feedback = 0.0f, RefeedSamples = 0.0f, DryLevel = 1.0f;
    int32_t DelayLengthWanted = 1, DelayLength = 0, DelayPosition = 0;
    std::atomic<bool> DelayResizePending{false};
    bool WhiteNoise = false;

private:
    // Its ticks count from the note's frame, a tick before the sample it falls at (after the
    // events there), so a note that starts inside a block sounds as one at a block's start.
    void Render(int32_t From, int32_t To)
    {
        auto* v = static_cast<TNoise2Voice*>(SoundingVoice(*this));
        if (!v || DelayLength < 1) return;
        OutputSounding = true;
        LightFrame& f = Frame;
        const int32_t period = Info->SamplesPerMs;
        float* out = OutputBlock(0);
        std::array<float, 4> ph = {v->OscPhase, v->MorePhases[0], v->MorePhases[1], v->MorePhases[2]};
        int32_t n = v->Age;
        const float t = f.ClipThreshold;
        const float* env = v->Envelope1.OutputBlock;
        float* line = DelayLine.data();
        int32_t i = From;
        for (; i < To; ++i) {
            if (f.ControlCounter == -1 || f.ControlCounter >= period) {
                // The voice ends with the millisecond its envelope ended in.
                if (f.ControlCounter != -1 && v->Envelope1.Finished) break;
                for (float& p : ph)
                    p = WrapPhase(p);
                v->Age = n;
                ControlTick(*v);
            }
            float s;
            if (WhiteNoise) {
                s = 2.0f * f.Random.NextFloat() - 1.0f;
            } else {
                float sum = 0.0f;
                for (size_t k = 0; k < 4; ++k) {
                    sum += f.Noise[k].Next(ph[k], 0, f.Random);
                    ph[k] += Steps[k];
                }
                s = 0.5f * sum;
            }
            if (std::fabs(s) > t) s = 2.0f * SignOf(s);
            const float y = f.Filter.Run(s) * v->LevelTarget * env[f.ControlCounter++];
            const float d = y + line[DelayPosition];
            if (float(n) < RefeedSamples) line[DelayPosition] = d;
            ++n;
            line[DelayPosition] *= Feedback;
            if (++DelayPosition >= DelayLength) DelayPosition = 0;
            out[2 * i] = out[2 * i + 1] = y * DryLevel + line[DelayPosition];
        }
        v->OscPhase = ph[0];
        for (size_t k = 1; k < 4; ++k)
            v->MorePhases[k - 1] = ph[k];
        v->Age = n;
        v->FillFrame = f.ControlCounter;
        if ((i < To || f.ControlCounter >= period) && EndVoiceIfFinished(*this, *v)) v->FillFrame = -1;
    }

    void ControlTick(TNoise2Voice& V)
    {
        V.MarkFill();
        const float p = NoiseTick(*this, Frame, V, PitchBendSemitones);
        TickKey = GlidedKey(*this, V);
        SetSteps(p);
        Frame.ControlCounter = 0;
    }

    // The noise clocks at pitch P: at a tick, or at a controller inside it.
    void SetSteps(float P)
    {
        const float rate = float(Info->SampleRate);
        Steps[0] = PitchStep(P, rate);
        for (size_t k = 1; k < 4; ++k)
            Steps[k] = PitchStep(P + NoiseDetune[k - 1], rate);
        Frame.OscStep = Steps[0];
    }

    // The glided key of the last tick.
    float TickKey = 0.0f;
};

} // namespace

TDSPPLuginX** MonoNoise2RizudUdivMain() { return (new TMonoSynth1)->GetHandle(); }

} // namespace mono
