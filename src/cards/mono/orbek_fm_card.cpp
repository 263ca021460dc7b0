// Orbek Super FM ("FMSynth"): four voices of one phase each; three modulation terms read from
// that phase bend the phase the carrier reads, in five routings. The voices live in the card,
// outside the voice pool: no stealing, bend, glide or card tuning reach them.

#include <algorithm>
#include <array>
#include <atomic>
#include <iterator>

#include "cards/mono/light_mono.h"
#include "cards/mono/mono_family.h"
#include "dsp/lfo_shapes.h"
#include "foundation/conversions.h"
#include "plugins/param_kind.h"

namespace mono {

namespace {

using namespace light;

// The values are the card's parameter indices, counted on from 10 to Finetune at 29. The order
// matters: DeclareParameters walks a range of them, and ParameterChanged subtracts the first of a
// group to find an array slot, so the three depths and the three envelope amounts must each stay
// consecutive.
enum class Param : int32_t {
    OscAttack = 10,
    OscDecay,
    OscSustainLevel,
    OscSustainLength,
    OscRelease,
    OscWave,
    ModulatorWave,
    ModAttack,
    ModDecay,
    ModSustainLevel,
    ModSustainLength,
    ModRelease,
    Mod1Depth,
    Mod2Depth,
    Mod3Depth,
    Mod1EnvAmt,
    Mod2EnvAmt,
    Mod3EnvAmt,
    FMRout,
    Finetune,
};

// Name, hint, kind, range, default; the last four rows' randomize flag is set in DeclareParameters.
// clang-format off
const Row kOrbekRows[] = {
    {{.Index = IndexOf(Param::OscAttack), .Name = "Osc Attack", .Kind = ParamKind::Milliseconds, .Min = 0, .Max = 8096, .Default = 3, .Randomizable = 0, .Hint = "Attack Length in milliseconds"}, {.Label = ""}},
    {{.Index = IndexOf(Param::OscDecay), .Name = "Osc Decay", .Kind = ParamKind::Milliseconds, .Min = 0, .Max = 8096, .Default = 101, .Randomizable = 0, .Hint = "Decay Length in milliseconds"}, {.Label = ""}},
    {{.Index = IndexOf(Param::OscSustainLevel), .Name = "Osc Sustain Level", .Kind = ParamKind::RangePercent, .Min = 0, .Max = 127, .Default = 76, .Randomizable = 0, .Hint = "Sustain Level"}, {.Label = ""}},
    {{.Index = IndexOf(Param::OscSustainLength), .Name = "Osc Sustain Length", .Kind = ParamKind::Milliseconds, .Min = 0, .Max = 8096, .Default = 101, .Randomizable = 0, .Hint = "Sustain Length in milliseconds"}, {.Label = ""}},
    {{.Index = IndexOf(Param::OscRelease), .Name = "Osc Release", .Kind = ParamKind::Milliseconds, .Min = 0, .Max = 8096, .Default = 100, .Randomizable = 0, .Hint = "Osc Release Length"}, {.Label = ""}},
    {{.Index = IndexOf(Param::OscWave), .Name = "Osc Wave", .Kind = ParamKind::Waveform, .Min = 0, .Max = 127, .Default = 6, .Randomizable = 0, .Hint = "Osc Waveform - The wave of the carrier"}, {.Label = ""}},
    {{.Index = IndexOf(Param::ModulatorWave), .Name = "Modulator Wave", .Kind = ParamKind::Waveform, .Min = 0, .Max = 127, .Default = 6, .Randomizable = 0, .Hint = "Modulator Waveform - The wave of the modulator"}, {.Label = ""}},
    {{.Index = IndexOf(Param::ModAttack), .Name = "Mod Attack", .Kind = ParamKind::Milliseconds, .Min = 0, .Max = 8096, .Default = 3, .Randomizable = 0, .Hint = "Attack Length of the modulator envelope in milliseconds"}, {.Label = ""}},
    {{.Index = IndexOf(Param::ModDecay), .Name = "Mod Decay", .Kind = ParamKind::Milliseconds, .Min = 0, .Max = 8096, .Default = 101, .Randomizable = 0, .Hint = "Decay Length of the modulator envelope in milliseconds"}, {.Label = ""}},
    {{.Index = IndexOf(Param::ModSustainLevel), .Name = "Mod Sustain Level", .Kind = ParamKind::RangePercent, .Min = 0, .Max = 127, .Default = 76, .Randomizable = 0, .Hint = "Sustain Level of the modulator envelope"}, {.Label = ""}},
    {{.Index = IndexOf(Param::ModSustainLength), .Name = "Mod Sustain Length", .Kind = ParamKind::Milliseconds, .Min = 0, .Max = 8096, .Default = 101, .Randomizable = 0, .Hint = "Sustain Length of the modulator envelope in milliseconds"}, {.Label = ""}},
    {{.Index = IndexOf(Param::ModRelease), .Name = "Mod Release", .Kind = ParamKind::Milliseconds, .Min = 0, .Max = 8096, .Default = 100, .Randomizable = 0, .Hint = "Mod Release Length in milliseconds"}, {.Label = ""}},
    {{.Index = IndexOf(Param::Mod1Depth), .Name = "Mod1 Depth", .Kind = ParamKind::RangePercent, .Min = 0, .Max = 127, .Default = 64, .Randomizable = 0, .Hint = "Base value for Mod1"}, {.Label = ""}},
    {{.Index = IndexOf(Param::Mod2Depth), .Name = "Mod2 Depth", .Kind = ParamKind::RangePercent, .Min = 0, .Max = 127, .Default = 64, .Randomizable = 0, .Hint = "Base value for Mod2"}, {.Label = ""}},
    {{.Index = IndexOf(Param::Mod3Depth), .Name = "Mod3 Depth", .Kind = ParamKind::RangePercent, .Min = 0, .Max = 127, .Default = 64, .Randomizable = 0, .Hint = "Base value for Mod3"}, {.Label = ""}},
    {{.Index = IndexOf(Param::Mod1EnvAmt), .Name = "Mod1 Env Amt", .Kind = ParamKind::RangePercent, .Min = -127, .Max = 127, .Default = 0, .Randomizable = 0, .Hint = "Amount base value for Mod1 is scaled by Modulator envelope level"}, {.Label = ""}},
    {{.Index = IndexOf(Param::Mod2EnvAmt), .Name = "Mod2 Env Amt", .Kind = ParamKind::RangePercent, .Min = -127, .Max = 127, .Default = 0, .Randomizable = 0, .Hint = "Amount base value for Mod2 is scaled by Modulator envelope level"}, {.Label = ""}},
    {{.Index = IndexOf(Param::Mod3EnvAmt), .Name = "Mod3 Env Amt", .Kind = ParamKind::RangePercent, .Min = -127, .Max = 127, .Default = 0, .Randomizable = 0, .Hint = "Amount base value for Mod3 is scaled by Modulator envelope level"}, {.Label = ""}},
    {{.Index = IndexOf(Param::FMRout), .Name = "FM Rout", .Kind = ParamKind::FMAlgorithm, .Min = 0, .Max = 4, .Default = 0, .Randomizable = 0, .Hint = "States the order in which the modulators are applied"}, {.Label = ""}},
    {{.Index = IndexOf(Param::Finetune), .Name = "Finetune", .Kind = ParamKind::Cents, .Min = -100, .Max = 100, .Default = 0, .Randomizable = 0, .Hint = "Finetune in cents . ( A cent is 1 hundredth of a semi-tone )"}, {.Label = ""}},
};
// clang-format on

enum : uint8_t { kHeld = 0, kReleased = 1, kFree = 2 };

// One note's state. A voice goes from free to held at NoteOn and to released at NoteOff, and
// becomes free again when Render finds its carrier envelope idle.
struct TSuperFMVoice {
    uint8_t State = kFree;
    // The note number that NoteOff looks for; it means something only while the voice is held.
    int32_t Key = 0;
    float Velocity = 0.0f;
    float Frequency = 0.0f;
    // Cycles per sample, fixed at NoteOn. A later change of finetune or sample rate does not reach
    // a note already sounding.
    float PhaseStep = 0.0f;
    // Position in the cycle, kept from 0 up to but not including 1. NoteOn does not reset it, so a
    // voice used again goes on from where its last note stopped.
    float Phase = 0.0f;
    // Scales the modulation depths only; the voice's end depends on CarrierEnv alone.
    TEnvelope ModEnv;
    TEnvelope CarrierEnv;
};

// Parameter changes go to the envelopes of all four voices or into atomics that Render reads; note
// events change the voices' states; Process clears the block and has Render add the voices between
// events.
class TRizudUdivInstrument : public Card {
public:
    TRizudUdivInstrument()
    {
        SetIdentity(*this, {"FMSynth", "Orbek Super FM - Frequency Modulation Synthesis ...", "FMOB", 1262, 30, 0, 0,
                            false, "Orbek / Koravy"});
        PoolSize = 1;
        // Process renders through RenderAtEvents in stretches From to To, so that voices can
        // change state between two stretches of one block.
        SplitsAtEvents = true;
        AllVoicesOff();
    }

    bool ProcessBlock() override { return ProcessInstrumentBlock(); }

    void DeclareParameters() override
    {
        Card::DeclareParameters();
        light::DeclareRows(*this, kOrbekRows, std::size(kOrbekRows), false);
        // Runs after DeclareRows because the table gives these rows a 0. The range is indices 22
        // to 29: depths, envelope amounts, routing and finetune.
        for (int32_t i = IndexOf(Param::Mod1Depth); i <= IndexOf(Param::Finetune); ++i)
            ParamInfo(i).Randomizable = 1;
    }

    void ParameterChanged(int32_t Index) override
    {
        Card::ParameterChanged(Index);
        const int32_t v = GetParameterInt(Index);
        // Lengths in samples at the rate of this change; a later rate change keeps them.
        const int32_t samples = v * Info->SamplesPerMs;
        // The envelope settings go to every voice, free ones too, since a voice does not fetch
        // them again at NoteOn.
        const auto each = [&](auto Set) {
            for (TSuperFMVoice& voice : FMVoices)
                Set(voice);
        };
        switch (Param(Index)) {
        case Param::OscAttack: each([&](TSuperFMVoice& x) { x.CarrierEnv.SetAttackTicks(samples); }); break;
        case Param::OscDecay: each([&](TSuperFMVoice& x) { x.CarrierEnv.SetDecayTicks(samples); }); break;
        case Param::OscSustainLevel:
            // Maps 0 to 127 onto 0 to 1; the default 76 gives about 0.6.
            each([&](TSuperFMVoice& x) { x.CarrierEnv.SetSustainLevel(float(v) / 127.0f); });
            break;
        case Param::OscSustainLength: each([&](TSuperFMVoice& x) { x.CarrierEnv.SetSustainTicks(samples); }); break;
        case Param::OscRelease: each([&](TSuperFMVoice& x) { x.CarrierEnv.SetReleaseTicks(samples); }); break;
        // Render loads this once per stretch, so a new wave also reaches notes that already sound.
        // Relaxed order is enough because no other data depends on seeing this value first.
        case Param::OscWave: CarrierWave.store(int8_t(v), std::memory_order_relaxed); break;
        case Param::ModulatorWave: ModulatorWave.store(int8_t(v), std::memory_order_relaxed); break;
        case Param::ModAttack: each([&](TSuperFMVoice& x) { x.ModEnv.SetAttackTicks(samples); }); break;
        case Param::ModDecay: each([&](TSuperFMVoice& x) { x.ModEnv.SetDecayTicks(samples); }); break;
        case Param::ModSustainLevel:
            each([&](TSuperFMVoice& x) { x.ModEnv.SetSustainLevel(float(v) / 127.0f); });
            break;
        case Param::ModSustainLength: each([&](TSuperFMVoice& x) { x.ModEnv.SetSustainTicks(samples); }); break;
        case Param::ModRelease: each([&](TSuperFMVoice& x) { x.ModEnv.SetReleaseTicks(samples); }); break;
        case Param::Mod1Depth:
        case Param::Mod2Depth:
        case Param::Mod3Depth:
            // The distance from the group's first index is the slot: Mod2Depth is 23 - 22 = 1. A
            // value of 64 is stored as about 0.504.
            Depth[size_t(Index - IndexOf(Param::Mod1Depth))].store(float(v) / 127.0f, std::memory_order_relaxed);
            break;
        case Param::Mod1EnvAmt:
        case Param::Mod2EnvAmt:
        case Param::Mod3EnvAmt:
            // Signed, from -1 to 1: a negative amount lowers the depth as the modulator envelope
            // rises.
            EnvAmount[size_t(Index - IndexOf(Param::Mod1EnvAmt))].store(float(v) / 127.0f, std::memory_order_relaxed);
            break;
        case Param::FMRout: Routing.store(int8_t(v), std::memory_order_relaxed); break;
        // Cents become semitones, the unit NoteOn adds to the note number: 25 is stored as 0.25.
        case Param::Finetune: FineTune.store(float(v) / 100.0f, std::memory_order_relaxed); break;
        default: break;
        }
    }

    // Takes the first free voice in array order. A key that already sounds is not restarted but
    // gets a second voice. Released voices still count as busy until their carrier envelope has
    // run out.
    void NoteOn(const TCardMidiEvent& Event) override
    {
        for (TSuperFMVoice& v : FMVoices) {
            if (v.State != kFree) continue;
            v.Key = Event.Number;
            // The clamp keeps the velocity within 0 to 1 whatever the event carries; 64 gives
            // about 0.504.
            v.Velocity = float(std::clamp<int32_t>(Event.Value, 0, 127)) / 127.0f;
            v.Frequency = FastNoteToHz(float(Event.Number) + FineTune.load(std::memory_order_relaxed));
            // For example, 440 Hz at a rate of 44100 gives about 0.00998 of a cycle per sample.
            v.PhaseStep = v.Frequency * (1.0f / float(Info->SampleRate));
            v.ModEnv.Trigger();
            v.CarrierEnv.Trigger();
            v.State = kHeld;
            return;
        }
        // All four sound: the note is dropped.
    }

    // Releases one voice per event. If key 60 is held twice, the first note-off releases the voice
    // earlier in the array; that one is no longer held, so the second note-off finds the other. A
    // note that was dropped, or whose voice has already run out, matches nothing.
    void NoteOff(const TCardMidiEvent& Event) override
    {
        for (TSuperFMVoice& v : FMVoices) {
            if (v.State != kHeld || v.Key != Event.Number) continue;
            v.State = kReleased;
            v.ModEnv.Release();
            v.CarrierEnv.Release();
            return;
        }
    }

    // Cuts the voices without a release stage. The envelopes stay as they are, which does no harm
    // because Render skips free voices and NoteOn triggers both envelopes again.
    void AllVoicesOff() override
    {
        for (TSuperFMVoice& v : FMVoices)
            v.State = kFree;
    }

    void Process() override
    {
        // Cleared once per block; any stretch that meets a voice in use sets it again, so it tells
        // whether something sounded in the block.
        OutputSounding = false;
        float* out = OutputBlock(0);
        // Render adds to the buffer, so it has to start from silence. The two channels are
        // interleaved, hence 2 * Frames() values.
        std::fill(out, out + 2 * Frames(), 0.0f);
        RenderAtEvents([this](int32_t From, int32_t To) { Render(From, To); });
    }

    // Adds all voices in use to frames From up to but not including To. The settings are loaded
    // once at the top, so a change made meanwhile does not split the stretch.
    void Render(int32_t From, int32_t To)
    {
        float* out = OutputBlock(0);
        const int8_t carrier = CarrierWave.load(std::memory_order_relaxed);
        const int8_t modulator = ModulatorWave.load(std::memory_order_relaxed);
        const int8_t routing = Routing.load(std::memory_order_relaxed);
        std::array<float, 3> d0{}, a{};
        for (size_t k = 0; k < 3; ++k) {
            d0[k] = Depth[k].load(std::memory_order_relaxed);
            a[k] = EnvAmount[k].load(std::memory_order_relaxed);
        }
        for (TSuperFMVoice& v : FMVoices) {
            if (v.State == kFree) continue;
            OutputSounding = true;
            for (int32_t i = From; i < To; ++i) {
                const float m = v.ModEnv.Next();
                // Depth is the base value plus the envelope's share. With base 0.5, amount -1 and
                // envelope level 0.5 it comes to 0, and CarrierPhase then leaves the term out.
                const float d1 = m * a[0] + d0[0], d2 = m * a[1] + d0[1], d3 = m * a[2] + d0[2];
                const float h = CarrierPhase(routing, modulator, v.Phase, d1, d2, d3);
                float x = 0.0f;
                // Checked before Next, so the frame that finds the envelope idle is silent and
                // frees the voice. The loop still runs to the end of the stretch, adding zeros.
                // This frees a held voice too, once its carrier envelope has ended by itself.
                if (v.CarrierEnv.State == TEnvelope::kIdle)
                    v.State = kFree;
                else
                    x = WaveShapeValue(carrier, h, Random) * v.CarrierEnv.Next() * v.Velocity;
                // Both channels get the same sample: the card is mono in a stereo buffer.
                out[2 * i] += x;
                out[2 * i + 1] += x;
                v.Phase += v.PhaseStep;
                // A loop and not a single subtraction, so that the phase ends below 1 even if a
                // step is longer than a whole cycle.
                while (v.Phase >= 1.0f)
                    v.Phase -= 1.0f;
            }
        }
    }

    // The phase the carrier reads; a term whose depth is 0 or below is left out.
    float CarrierPhase(int8_t Routing, int8_t Wave, float P, float D1, float D2, float D3)
    {
        // Skipping a term also skips its wave lookup, so a modulator at depth 0 costs nothing and
        // takes nothing from Random.
        const auto term = [&](float D, float X) { return D > 0.0f ? D * WaveShapeValue(Wave, X, Random) : 0.0f; };
        switch (Routing) {
        // A chain: term 3 bends what term 2 reads, term 2 bends what term 1 reads, and term 1
        // bends the carrier. With P at 0.2 and term 3 giving 0.1, term 2 reads at 0.3. Each link
        // starts from P again, so only the last term is added to the result directly.
        case 0: {
            const float t = P + term(D3, P);
            const float u = P + term(D2, t);
            return P + term(D1, u);
        }
        // Terms 3 and 2 both read the plain phase, and their sum bends term 1: P 0.2 with terms of
        // 0.1 and 0.05 makes term 1 read at 0.35.
        case 1: {
            const float t = P + term(D3, P) + term(D2, P);
            return P + term(D1, t);
        }
        // All three read the plain phase and add up; none bends another. The sum is not wrapped
        // here and can pass 1 or fall below 0.
        case 2: return P + term(D3, P) + term(D2, P) + term(D1, P);
        // Two branches: term 3 bends term 2, while term 1 reads the plain phase, and both results
        // bend the carrier.
        case 3: {
            const float t = P + term(D3, P);
            return P + term(D2, t) + term(D1, P);
        }
        // Routing 4, the top of the parameter's range, ends here: the carrier plays without
        // modulation and the depths have no effect.
        default: return P;
        }
    }

    // The array size is the polyphony; NoteOn drops a note when all of these are in use.
    std::array<TSuperFMVoice, 4> FMVoices;
    // Written by ParameterChanged and read by Render. The starting values equal the defaults in
    // the parameter table.
    std::atomic<int8_t> CarrierWave{6}, ModulatorWave{6}, Routing{0};
    // Indexed by modulator number less one. Both hold zeros, which means no modulation, until
    // ParameterChanged stores values.
    std::array<std::atomic<float>, 3> Depth{}, EnvAmount{};
    std::atomic<float> FineTune{0.0f};
    // One source for the carrier and modulator waves of all voices, so the order in which voices
    // render decides which draws each one gets.
    dsp::CardRandom Random;
};

} // namespace

// Each call makes a separate card on the heap, so two instances share no voices or settings.
TDSPPLuginX** FMSynthRizudUdivMain() { return (new TRizudUdivInstrument)->GetHandle(); }

} // namespace mono
