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

// The top edge shared by the whole row of faders, so one change moves them together.
constexpr int16_t kTop = 36;

// The numbers tie three places together: the rows below, the switch in ParameterChanged and the
// loop over 14..17 in DeclareParameters, which relies on the four filter parameters staying
// consecutive. The highest index is 17 and the identity gives 18 as the parameter count, so a new
// parameter has to change both.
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
    {{.Index = P(Param::Attack), .Name = "Attack", .Kind = ParamKind::Timecents, .Min = 0, .Max = 512, .Default = MsToTimecentsInt(0), .Randomizable = 0, .Hint = "Attack Length in milliseconds"}, {.Label = "Atk", .Top = kTop, .Left = 8, .RealMin = kTimecentMin, .RealMax = kTimecentMax, .DisplayMode = 1}},
    {{.Index = P(Param::Decay), .Name = "Decay", .Kind = ParamKind::Timecents, .Min = 0, .Max = 512, .Default = MsToTimecentsInt(75), .Randomizable = 0, .Hint = "Decay Length of the envelope in millisconds"}, {.Label = "Dcy", .Top = kTop, .Left = 54, .RealMin = kTimecentMin, .RealMax = kTimecentMax, .DisplayMode = 1}},
    {{.Index = P(Param::Amplify), .Name = "Amplify", .Kind = ParamKind::Level, .Min = 100, .Max = 4096, .Default = 1000, .Randomizable = 0, .Hint = "Amplification factor"}, {.Label = "Amp", .Top = kTop, .Left = 100, .RealMax = kLevelMax, .DisplayMode = 3}},
    {{.Index = P(Param::Pan), .Name = "Pan", .Kind = ParamKind::Pan7, .Min = 0, .Max = 127, .Default = 64, .Randomizable = 0, .Hint = "Pan"}, {.Label = "Pan", .Top = kTop, .Left = 146}},
    {{.Index = P(Param::PreBandwidth), .Name = "Pre-Bandwidth", .Kind = ParamKind::Ratio, .Min = 1, .Max = 1000, .Default = 500, .Randomizable = 0, .Hint = "Bandwidth of the pre-envelope filter"}, {.Label = "PreB", .Top = kTop, .Left = 238}},
    {{.Index = P(Param::PreCutoff), .Name = "Pre-Cutoff", .Kind = ParamKind::KiloHertz, .Min = 10, .Max = 16384, .Default = 8192, .Randomizable = 0, .Hint = "Cutoff Frequency of the pre-envelope filter"}, {.Label = "PreC", .Top = kTop, .Left = 192}},
    {{.Index = P(Param::PostBandwidth), .Name = "Post-Bandwidth", .Kind = ParamKind::Ratio, .Min = 1, .Max = 1000, .Default = 500, .Randomizable = 0, .Hint = "Bandwidth of the pre-envelope filter"}, {.Label = "PostB", .Top = kTop, .Left = 330}},
    {{.Index = P(Param::PostCutoff), .Name = "Post-Cutoff", .Kind = ParamKind::KiloHertz, .Min = 10, .Max = 16384, .Default = 7042, .Randomizable = 0, .Hint = "Cutoff Frequency of the pre-envelope filter"}, {.Label = "PostC", .Top = kTop, .Left = 284}},
};
// clang-format on

enum : uint8_t { kPlaying = 0, kReleasing = 1, kOff = 2 };

// The note handlers only set State, counters and levels; the sound is made in Render, which walks
// the envelope with EnvCounter. A hit goes from kPlaying to kOff when its decay runs out, or
// through kReleasing when a note-off comes first, and RingLeft then lets the second filter fade
// out.
class TRizudUdivInstrument : public PanelCard<80> {
public:
    TRizudUdivInstrument()
    {
        SetIdentity(*this, {"Hi-Hat",
                            "Hi-Hat - Bandpass filtered noise... Synthesis by "
                            "(RANDOM->AMP->FILTER->ENV->FILTER->OUT)",
                            "HiHt", 1325, 18, 467, 116, true});
        PoolSize = 1;
        SplitsAtEvents = true;
        for (TButterworthFilter2BP* f : {&PreFilter, &PostFilter}) {
            f->SetInfo(*Info);
            f->SetResonance(0.0f);
        }
        // Called from the constructor, this runs the class's own version, so the card starts in
        // kOff with nothing left to ring.
        AllVoicesOff();
    }

    bool ProcessBlock() override { return ProcessInstrumentBlock(); }

    // Both filters keep their own rate information, so a new record has to reach them as well as
    // the base class.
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
            // Attack and Decay share one case, so EnvelopeLength is always the sum of two fresh
            // lengths. The times are whole milliseconds turned into samples: 75 ms at 48 samples
            // per millisecond gives 3600.
            AttackLength = TimecentsToMsInt(float(GetParameterInt(P(Param::Attack)))) * spms;
            DecayLength = TimecentsToMsInt(float(GetParameterInt(P(Param::Decay)))) * spms;
            EnvelopeLength = AttackLength + DecayLength;
            break;
        case P(Param::Amplify):
            AmpGain = LevelToLin(v * 0.001f);
            break;
        case P(Param::Pan):
            // The default of 64 gives 0.504, a touch right of the exact middle, because 127 steps
            // have no centre value.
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

    // The note number plays no part; only the value is used, clamped and scaled, so 100 gives
    // 0.787. A new hit replaces the running one and starts its attack from zero, while the filters
    // keep their history.
    void NoteOn(const TCardMidiEvent& Event) override
    {
        Ended = false;
        EnvCounter = 0;
        Velocity = float(std::clamp<int32_t>(Event.Value, 0, 127)) / 127.0f;
        State.store(kPlaying, std::memory_order_relaxed);
    }

    // The event is not looked at, so any note-off releases the hit. The release is fixed at six
    // milliseconds, 288 samples at 48 per millisecond, and fades from the level EnvPercent last
    // held.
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
        // With no ring left the next run returns at once, so the sound is cut rather than faded.
        RingLeft = 0;
    }

    void Process() override
    {
        // Must be cleared before the runs start: Render uses it to tell the first sounding run of
        // the block from later ones.
        OutputSounding = false;
        RenderAtEvents([this](int32_t From, int32_t To) { Render(From, To); });
    }

    void Render(int32_t From, int32_t To)
    {
        // The run works on a local copy of the state and keeps the value it began with, so that it
        // can tell at the end whether the shared one has moved meanwhile.
        const uint8_t begin = State.load(std::memory_order_relaxed);
        uint8_t state = begin;
        // Once the block sounds, its later runs ring on through the filter as one run would.
        if (state == kOff && RingLeft <= 0 && !OutputSounding) return;
        float* out = OutputBlock(0);
        // A hit may start in the middle of a block. Nothing has been written before From in that
        // case, so the frames ahead of it are zeroed here.
        if (!OutputSounding) std::fill(out, out + 2 * From, 0.0f);
        OutputSounding = true;
        const float gain = AmpGain * Velocity;
        for (int32_t i = From; i < To; ++i) {
            const float w = PreFilter.Biquad.Step((2.0f * Random.NextFloat() - 1.0f) * gain);
            const int32_t c = EnvCounter;
            float y = 0.0f;
            if (state == kPlaying) {
                // The comparison also guards the division: with an attack length of 0 this branch
                // is never entered and the hit starts straight in its decay.
                if (c < AttackLength) {
                    const float l = 100.0f * float(c) / float(AttackLength);
                    y = l * 0.01f * w;
                    EnvPercent = l;
                } else if (c < EnvelopeLength) {
                    // With a decay of 3600 samples, 900 samples in give l = 25, a gain of 0.75 and
                    // an EnvPercent of 75.
                    const float l = 100.0f * float(c - AttackLength) / float(DecayLength);
                    y = (1.0f - l * 0.01f) * w;
                    EnvPercent = 100.0f - l;
                } else {
                    EndHit(state, c);
                }
            } else if (state == kReleasing) {
                if (c < ReleaseLength && !Ended) {
                    const float l = 100.0f * float(c) / float(ReleaseLength);
                    // EnvPercent stays put during the release and l does the fading: from 75 and
                    // halfway through, 50 x 75 x 0.0001 gives 0.375.
                    y = (100.0f - l) * EnvPercent * 0.0001f * w;
                } else {
                    EndHit(state, c);
                }
            } else if (RingLeft-- <= 0) {
                std::fill(out + 2 * i, out + 2 * To, 0.0f);
                break;
            }
            const float z = PostFilter.Biquad.Step(y);
            // The two gains add up to 1, so a centred hit has about half its amplitude on each
            // side.
            out[2 * i] = (1.0f - PanPosition) * z;
            out[2 * i + 1] = PanPosition * z;
            ++EnvCounter;
        }
        // A note that came in while the block ran wins over the end reached here.
        uint8_t expected = begin;
        if (state != begin) State.compare_exchange_strong(expected, state);
    }

    // The filters ring on to the end of the millisecond of the hit's own grid that it ended in,
    // wherever its blocks fall.
    void EndHit(uint8_t& Now, int32_t Counter)
    {
        EnvPercent = 0.0f;
        Ended = true;
        Now = kOff;
        // With 48 frames and a counter of 3605, 3605 % 48 is 5 and 42 samples remain, which ends
        // the ring at counter 3647, the last of that millisecond.
        RingLeft = Frames() - 1 - Counter % Frames();
    }

    // Set when a hit ends and cleared by the next NoteOn, so a note-off that comes after the decay
    // has run out goes straight to EndHit.
    bool Ended = false;
    int32_t RingLeft = 0;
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
