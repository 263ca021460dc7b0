// Hi-Hat: white noise through a band-pass, a linear attack-decay envelope and a second
// band-pass, panned linearly. One hit at a time, kept in the card; no voice pool, FX rack or
// output stage.

#include <algorithm>
#include <atomic>
#include <iterator>

#include "cards/mono/light_mono.h"
#include "cards/mono/mono_family.h"
#include "dsp/filter_butterworth.h"
#include "foundation/conversions.h"
#include "plugins/control_rows.h"
#include "plugins/param_kind.h"

namespace mono {

namespace {

using namespace light;

constexpr int16_t kTop = 36;

enum class Param : int32_t {
    Attack = 10,
    Decay = 11,
    Amplify = 12,
    Pan = 13,
    PreBandwidth = 14,
    PreCutoff = 15,
    PostBandwidth = 16,
    PostCutoff = 17,
};
constexpr int32_t P(Param X) { return cards::IndexOf(X); }

// The card's own rows; faders 46 pixels apart in the order Atk, Dcy, Amp, Pan, PreC, PreB,
// PostC, PostB.
// clang-format off
const Row kHiHatRows[] = {
    {{P(Param::Attack), "Attack", ParamKind::Timecents, 0, 512, MsToTimecentsInt(0), 0, "Attack Length in milliseconds"}, "Atk", kTop, 8, kTimecentMin, kTimecentMax, 1},
    {{P(Param::Decay), "Decay", ParamKind::Timecents, 0, 512, MsToTimecentsInt(75), 0, "Decay Length of the envelope in millisconds"}, "Dcy", kTop, 54, kTimecentMin, kTimecentMax, 1},
    {{P(Param::Amplify), "Amplify", ParamKind::Level, 100, 4096, 1000, 0, "Amplification factor"}, "Amp", kTop, 100, 0, kLevelMax, 3},
    {{P(Param::Pan), "Pan", ParamKind::Pan7, 0, 127, 64, 0, "Pan"}, "Pan", kTop, 146},
    {{P(Param::PreBandwidth), "Pre-Bandwidth", ParamKind::Ratio, 1, 1000, 500, 0, "Bandwidth of the pre-envelope filter"}, "PreB", kTop, 238},
    {{P(Param::PreCutoff), "Pre-Cutoff", ParamKind::KiloHertz, 10, 16384, 8192, 0, "Cutoff Frequency of the pre-envelope filter"}, "PreC", kTop, 192},
    {{P(Param::PostBandwidth), "Post-Bandwidth", ParamKind::Ratio, 1, 1000, 500, 0, "Bandwidth of the pre-envelope filter"}, "PostB", kTop, 330},
    {{P(Param::PostCutoff), "Post-Cutoff", ParamKind::KiloHertz, 10, 16384, 7042, 0, "Cutoff Frequency of the pre-envelope filter"}, "PostC", kTop, 284},
};
// clang-format on

enum : uint8_t { kPlaying = 0, kReleasing = 1, kOff = 2 };

class TRizudUdivInstrument : public PanelCard<80> {
public:
    TRizudUdivInstrument()
    {
        SetIdentity(*this, {"Hi-Hat",
                            "Hi-Hat - Bandpass filtered noise... Synthesis by "
                            "(RANDOM->AMP->FILTER->ENV->FILTER->OUT)",
                            "HiHt", 1325, 18, 467, 116, true});
        PoolSize = 1;
        for (TButterworthFilter2BP* f : {&PreFilter, &PostFilter}) {
            f->SetInfo(*Info);
            f->SetResonance(0.0f);
        }
        AllVoicesOff();
    }

    bool ProcessBlock() override { return ProcessInstrumentBlock(); }

    void SetInfo(TDSPRateInfo& Record) override
    {
        Card::SetInfo(Record);
        PreFilter.SetInfo(Record);
        PostFilter.SetInfo(Record);
    }

    void DeclareParameters() override
    {
        Card::DeclareParameters();
        light::DeclareRows(*this, kHiHatRows, std::size(kHiHatRows), true, CardPanel);
        // Only the filters take part in the card window's Random button.
        for (int32_t i = 14; i <= 17; ++i)
            ParamInfo(i).Randomizable = 1;
    }

    void ParameterChanged(int32_t Index) override
    {
        Card::ParameterChanged(Index);
        const float v = float(GetParameterInt(Index));
        const int32_t spms = Info->SamplesPerMs;
        switch (Index) {
        case P(Param::Attack):
        case P(Param::Decay):
            AttackLength = TimecentsToMsInt(float(GetParameterInt(P(Param::Attack)))) * spms;
            DecayLength = TimecentsToMsInt(float(GetParameterInt(P(Param::Decay)))) * spms;
            EnvelopeLength = AttackLength + DecayLength;
            break;
        case P(Param::Amplify):
            AmpGain = LevelToLin(v * 0.001f);
            break;
        case P(Param::Pan):
            PanPosition = v / 127.0f;
            break;
        case P(Param::PreBandwidth):
            PreFilter.SetBandwidth(v * 0.001f);
            break;
        case P(Param::PreCutoff):
            PreFilter.SetCutoff(v);
            break;
        case P(Param::PostBandwidth):
            PostFilter.SetBandwidth(v * 0.001f);
            break;
        case P(Param::PostCutoff):
            PostFilter.SetCutoff(v);
            break;
        default:
            break;
        }
    }

    void NoteOn(const TCardMidiEvent& Event) override
    {
        Ended = false;
        EnvCounter = 0;
        Velocity = float(std::clamp<int32_t>(Event.Value, 0, 127)) / 127.0f;
        State.store(kPlaying, std::memory_order_relaxed);
    }

    void NoteOff(const TCardMidiEvent&) override
    {
        ReleaseLength = 3 * (2 * Info->SamplesPerMs);
        EnvCounter = 0;
        State.store(kReleasing, std::memory_order_relaxed);
    }

    void AllVoicesOff() override
    {
        State.store(kOff, std::memory_order_relaxed);
        EnvCounter = 0;
    }

    void Process() override
    {
        OutputSounding = false;
        const uint8_t begin = State.load(std::memory_order_relaxed);
        uint8_t state = begin;
        if (state == kOff) return;
        OutputSounding = true;
        float* out = OutputBlock(0);
        const int32_t n = Frames();
        const float gain = AmpGain * Velocity;
        for (int32_t i = 0; i < n; ++i) {
            const float w = PreFilter.Biquad.Step((2.0f * Random.NextFloat() - 1.0f) * gain);
            const int32_t c = EnvCounter;
            float y = 0.0f;
            if (state == kPlaying) {
                if (c < AttackLength) {
                    const float l = 100.0f * float(c) / float(AttackLength);
                    y = l * 0.01f * w;
                    EnvPercent = l;
                } else if (c < EnvelopeLength) {
                    const float l = 100.0f * float(c - AttackLength) / float(DecayLength);
                    y = (1.0f - l * 0.01f) * w;
                    EnvPercent = 100.0f - l;
                } else {
                    EnvPercent = 0.0f;
                    Ended = true;
                    state = kOff;
                }
            } else if (state == kReleasing) {
                if (c < ReleaseLength && !Ended) {
                    const float l = 100.0f * float(c) / float(ReleaseLength);
                    y = (100.0f - l) * EnvPercent * 0.0001f * w;
                } else {
                    EnvPercent = 0.0f;
                    Ended = true;
                    state = kOff;
                }
            }
            const float z = PostFilter.Biquad.Step(y);
            out[2 * i] = (1.0f - PanPosition) * z;
            out[2 * i + 1] = PanPosition * z;
            ++EnvCounter;
        }
        // A note that came in while the block ran wins over the end reached here.
        uint8_t expected = begin;
        if (state != begin) State.compare_exchange_strong(expected, state);
    }

    bool Ended = false;
    int32_t ReleaseLength = 0, AttackLength = 0, DecayLength = 0, EnvelopeLength = 0;
    float AmpGain = 0.0f, PanPosition = 0.0f, EnvPercent = 0.0f;
    std::atomic<uint8_t> State{kOff};
    int32_t EnvCounter = 0;
    float Velocity = 0.0f;
    TButterworthFilter2BP PreFilter, PostFilter;
    dsp::CardRandom Random;
};

} // namespace

TDSPPLuginX** HiHatRizudUdivMain() { return (new TRizudUdivInstrument)->GetHandle(); }

} // namespace mono
