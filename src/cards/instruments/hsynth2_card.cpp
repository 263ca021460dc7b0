/*
 * Turns MIDI events and parameter changes into voice state, and renders that state one block at a
 * time. Note-on and note-off mark the voice records, keeping the frame of an event that falls
 * inside the block. Process then runs each active voice's three oscillators through a shared
 * envelope, adds them into the stereo output, shapes every sample with Compress and passes it
 * through the filters. Parameter changes are turned beforehand into gains, pans, step lengths and
 * oscillator settings, while pitch and shaping values are read during rendering. SoundingCount has
 * to follow each change of a voice's State to or from free, since voice choice and the
 * silent-block shortcut rest on it.
 */
#include "cards/instruments/hsynth2_card.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <tuple>
#include <vector>

#include "cards/instruments/fixed_voices.h"
#include "cards/instruments/instruments_family.h"
#include "dsp/dsp_oscillator_node.h"
#include "dsp/multi_filter.h"
#include "foundation/conversions.h"
#include "plugins/card_identity.h"
#include "plugins/param_info.h"
#include "plugins/param_kind.h"
#include "synthengine/voice_pool.h"

namespace inst::hsynth2 {

// Defaulted here and not in the header, because destroying the unique_ptr members needs the full
// TDSPOscillator type, which the header merely declares.
THSynthVoice::THSynthVoice() = default;
THSynthVoice::~THSynthVoice() = default;

// Each pass computes f(X) * Multiply * (|X| / Multiply)^e, with e falling from nearly 1 at a small
// Amount to 0 at 127. With X 0.5, Amount 127, sine, Multiply 1 and threshold 1, the power is 1 and
// one pass gives sin(0.5), about 0.479.
float Compress(float X, int32_t Amount, int32_t Repeat, int32_t Function, float Multiply, float Threshold)
{
    if (Amount <= 0 || Repeat <= 0) return X;
    const float e = 1.0f - float(Amount) / 127.0f;
    for (int32_t i = 0; i < Repeat; ++i) {
        float g;
        switch (Function) {
        case 0:
            g = std::sin(X);
            break;
        case 1:
            g = std::sinh(X);
            break;
        case 2:
            g = std::tan(X);
            break;
        default:
            g = std::atan(X);
            break;
        }
        const float a = std::fabs(X) / Multiply;
        // The two ends are settled without pow: an exponent of zero gives 1, and a zero sample
        // gives 0.
        const float p = e == 0.0f ? 1.0f : a == 0.0f ? 0.0f : std::pow(a, e);
        const float y = g * Multiply * p;
        // A result at or beyond the threshold is dropped and X stays as it was. The remaining
        // passes then compute the same result and drop it too, so the loop ends on the last
        // accepted value. A NaN fails both comparisons and is dropped likewise.
        if (-Threshold < y && y < Threshold) X = y;
    }
    return X;
}

namespace {

constexpr int32_t kHelpTopic = 1236;

// Indices into the parameter table. kAmount, kPan and kWaveform are the first of three consecutive
// entries, one per oscillator. The indices between the names are reached by arithmetic in Declare,
// UpdateOscillator, SetPitches and RunOscillator, so moving one means changing all of these
// together.
enum Param : int32_t {
    kGain = 10,
    kTune = 11,
    kFine = 12,
    kBendRange = 14,
    kAttack = 15,
    kDecay = 16,
    kSustain = 17,
    kRelease = 18,
    kAmount = 19,
    kPan = 22,
    kWaveform = 31,
    kFilter1On = 58,
    kFilter1Type = 59,
    kFilter2On = 63,
    kFilter2Type = 64,
    kCompression = 68,
    kRepeat = 69,
    kMultiply = 70,
    kFunction = 71,
    kThreshold = 72,
    kEnvCurve = 73,
};

const char* const kTuneHint = "Number of semi-tones by which to adjust the pitch .";
const char* const kFineHint = "Finetune in cents . ( A cent is 1 hundredth of a semi-tone )";

void Declare(std::vector<TParamInfo>& P)
{
    // Takes its arguments in the order range, default, hint, while InitParamInfo wants Random and
    // the default before the range.
    auto decl = [&](int32_t I, ParamKind Kind, const std::string& Name, int32_t Min, int32_t Max, int32_t Default,
                    const std::string& Hint,
                    uint8_t Random = 0) { InitParamInfo(Kind, P[size_t(I)], Name, Random, Default, Min, Max, Hint); };
    decl(kGain, ParamKind::Number, "Gain", 0, 1000, 36, "Master Gain");
    decl(kTune, ParamKind::Decimal, "Tune", -36, 36, 0, kTuneHint);
    decl(kFine, ParamKind::Cents, "Fine", -100, 100, 0, kFineHint);
    decl(kVoicesParameter, ParamKind::Number, "Voices", 1, 14, 3, "Number of voices");
    decl(kBendRange, ParamKind::BendRange, "Pitchbend range", 1, 36, 2,
         "Pitchbend range in semi-tones . Half up, half down");
    decl(kAttack, ParamKind::Number, "ENV1 Attack", 0, 8096, 1, "Envelope attack time");
    decl(kDecay, ParamKind::Number, "ENV1 Decay", 0, 8096, 256, "Envelope decay time");
    decl(kSustain, ParamKind::Number, "ENV1 Sustain", 0, 127, 110,
         "ENVELOPE SUSTAIN LEVEL - Scales to between 0 and 1.");
    decl(kRelease, ParamKind::Number, "ENV1 Release", 0, 8096, 512, "Envelope release time");
    const int32_t modFrq[] = {-2, -25, -10};
    const char* const modAmt[] = {"OSC1 ModAmt", "Osc2 ModAmt", "Osc3 ModAmt"};
    for (int32_t k = 0; k < 3; ++k) {
        const std::string osc = "OSC" + std::to_string(k + 1);
        decl(kAmount + k, ParamKind::HalfRangePercent, osc + " Amount", 100, 200, 100,
             "Amount of amplitude to mix oscillator output by");
        decl(kPan + k, ParamKind::Pan7, osc + " Pan", 0, 127, 64, "Oscillator Panning");
        // The third amount's hint names the second oscillator in stored banks.
        decl(25 + 2 * k, ParamKind::RangePercent, modAmt[k], 0, 127, 0,
             (k == 0 ? "OSC1" : "OSC2") + std::string(" Modulation Amount"));
        decl(26 + 2 * k, ParamKind::NoteFrequency, osc + " ModFrq", -128, 60, modFrq[k], "Modulation Frequency");
        decl(kWaveform + k, ParamKind::Waveform, osc + " Waveform", 0, 127, 6, "Selects which waveform to generate.",
             1);
        decl(34 + k, ParamKind::Decimal, osc + " Tune", -36, 36, 0, kTuneHint);
        decl(37 + k, ParamKind::Number, osc + " Finetune", -127, 127, 0, kFineHint);
        for (int32_t b = 0; b < 2; ++b) {
            const std::string boost = osc + " Boost" + std::to_string(b + 1);
            // Each boost owns nine entries: three switches, three tunes, three finetunes. The last
            // one, b = 1 and k = 2, is 49 + 6 + 2 = 57, just below kFilter1On.
            const int32_t base = 40 + 9 * b;
            decl(base + k, ParamKind::OffOn, boost, 0, 1, 0, "Adds a detunable boost frequency");
            decl(base + 3 + k, ParamKind::Decimal, boost + " Tune", -36, 36, 0, kTuneHint);
            // The boosts start 12 cents above and 12 cents below the main oscillator, so switching
            // both on detunes them evenly around it.
            decl(base + 6 + k, ParamKind::Number, boost + " Finetune", -127, 127, b == 0 ? 12 : -12, kFineHint);
        }
    }
    for (int32_t s = 0; s < 2; ++s) {
        // The five entries of a stage lie in the order switch, type, cutoff, Q, bandwidth. For s =
        // 1 this gives 63, which is kFilter2On.
        const int32_t b = kFilter1On + 5 * s;
        // Both stages' switches are stored as "Filter1".
        decl(b, ParamKind::OffOn, "Filter1", 0, 1, 0, "Turn filter on/off");
        decl(b + 1, ParamKind::FilterType, "Filter Type", 0, 50, 0, "Filter type");
        decl(b + 2, ParamKind::KiloHertz, "Cutoff", 10, 16384, 4096,
             "Filter cutoff frequency in hertz, or scaled to 1/4 samplerate, depending on filter type");
        decl(b + 3, ParamKind::RangePercent, "Q", 1, 1000, 1, "Filter Resonance or Q");
        decl(b + 4, ParamKind::RangePercent, "Bandwidth", 1, 1000, 1,
             "Filter Bandwidth - for bandpass and notch filters");
    }
    decl(kCompression, ParamKind::Number, "Compression", 0, 127, 0, "Compression");
    decl(kRepeat, ParamKind::Number, "Compression repeat", 1, 12, 1, "Compression");
    decl(kMultiply, ParamKind::Number, "Compression Multiply", 1, 64, 1, "Compression Multiply");
    decl(kFunction, ParamKind::Number, "Compression", 0, 3, 1, "Compression Function");
    decl(kThreshold, ParamKind::Hundredths, "Compression", 1, 1000, 1, "Compression Threshold");
    decl(kEnvCurve, ParamKind::OffOn, "Env1DB", 0, 1, 1,
         "Selects a curve to use for the envelope. Linear is straight line up or down, DB Log is DB scaled level. Use "
         "DBLog for more natural sounding instrument.");
}

// The values must match FixedVoiceState, because LimitVoices reads and writes State through
// kVoiceIsFree.
enum : uint8_t { kSounding = 0, kReleased = 1, kFree = 2 };

class TRizudUdivInstrument : public TRizudUdivSynthBase<> {
public:
    using Base = TRizudUdivSynthBase<>;

    // The oscillators and filters are created first because SetObjectsInfo dereferences every one
    // of them. The polyphony of 4 holds until the voices parameter is applied.
    TRizudUdivInstrument()
    {
        for (THSynthVoice& v : VoiceRecords)
            for (int32_t k = 0; k < 3; ++k)
                for (auto* o : {&v.MainOsc, &v.Boost1Osc, &v.Boost2Osc})
                    (*o)[size_t(k)] = std::make_unique<TDSPOscillator>();
        for (auto* f : {&Filter1L, &Filter1R, &Filter2L, &Filter2R})
            *f = std::make_unique<TDSPMultiFilter>();
        cards::SetIdentity(*this, {.Name = "HSynth2",
                                   .Description = "HSYNTH - Simple subtractive synthesis",
                                   .Id = "HsYn",
                                   .Help = kHelpTopic,
                                   .ParameterCount = kParameterCount,
                                   .Version = 2,
                                   .Vendor = "Halcyona"});
        Kind = cards::kKindInstrument;
        Polyphony = 4;
        SetObjectsInfo();
        AllVoicesOff();
    }
    ~TRizudUdivInstrument() override
    {
        // The objects are released by hand while the lock is held; left to the member destructors,
        // they would go after the lock had been given up.
        cards::PluginLock lock(*this);
        for (auto* f : {&Filter1L, &Filter1R, &Filter2L, &Filter2R})
            f->reset();
        for (THSynthVoice& v : VoiceRecords)
            for (auto* o : {&v.MainOsc, &v.Boost1Osc, &v.Boost2Osc})
                for (auto& x : *o)
                    x.reset();
    }

    void SetInfo(TDSPRateInfo& Record) override
    {
        Base::SetInfo(Record);
        // Hands on Info and not Record, hence its place after the base call.
        SetObjectsInfo();
    }

    void DeclareParameters() override
    {
        Base::DeclareParameters();
        // Set ahead of the early return, so that a card whose parameter table is already declared
        // gets it as well.
        VoicesParameter = kVoicesParameter;
        if (!ParamInfos || ParamInfos->Declared) return;
        Declare(ParamInfos->Items);
    }

    // Until the parameters are applied the envelope has one-step stages and a sustain of zero;
    // this call brings in the real lengths, levels and voice count.
    void Initialize() override
    {
        Base::Initialize();
        ApplyEveryParameter(*this);
    }

    bool ProcessBlock() override { return ProcessInstrumentBlock(); }

    void ParameterChanged(int32_t Index) override
    {
        Base::ParameterChanged(Index);
        if (Index < cards::kFirstOwnParameter || Index >= kParameterCount) return;
        const int32_t v = GetParameterInt(Index);
        const int32_t perMs = Info->SamplesPerMs;
        // Converts milliseconds to envelope steps. The added 1 keeps the length above zero and the
        // inverse finite: at 44 samples per millisecond, 256 gives 11265 steps and 0 gives 1.
        auto length = [&](int32_t& Len, float& Inv) {
            Len = v * perMs + 1;
            Inv = 1.0f / float(Len);
        };
        // Held until the method returns, so the changes to oscillators, filters, pans and voice
        // records below are all made under it.
        cards::PluginLock lock(*this);
        if (Index >= kAmount && Index < kAmount + 3) {
            const size_t k = size_t(Index - kAmount);
            // Goes through all the records and not just those below Polyphony, so that voices
            // added by a later rise in the voice count already have the setting. The range
            // 100..200 becomes an amplitude of 1.0 to 2.0.
            for (THSynthVoice& s : VoiceRecords)
                for (auto* o : {&s.MainOsc, &s.Boost1Osc, &s.Boost2Osc})
                    (*o)[k]->SetAmplitude(float(v) * 0.01f);
            return;
        }
        if (Index >= kPan && Index < kPan + 3) {
            const size_t k = size_t(Index - kPan);
            // A linear pan whose two sides add up to 1: the default 64 gives about 0.504 right and
            // 0.496 left.
            OscPanR[k] = float(v) / 127.0f;
            OscPanL[k] = 1.0f - OscPanR[k];
            return;
        }
        if (Index >= kWaveform && Index < kWaveform + 3) {
            const size_t k = size_t(Index - kWaveform);
            for (THSynthVoice& s : VoiceRecords)
                for (auto* o : {&s.MainOsc, &s.Boost1Osc, &s.Boost2Osc})
                    if ((*o)[k]->WaveformIndex != int16_t(v)) (*o)[k]->SetWaveform(float(v));
            return;
        }
        // Picks the stage by index for the filter cases below: 60 is the first filter's cutoff, 65
        // the second's. For other indices the choice goes unused.
        TDSPMultiFilter* left = Index < kFilter2On ? Filter1L.get() : Filter2L.get();
        TDSPMultiFilter* right = Index < kFilter2On ? Filter1R.get() : Filter2R.get();
        switch (Index) {
        case kGain:
            OutputGain = float(v) * 0.01f;
            break;
        case kTune:
        case kFine:
            // Either parameter rebuilds the whole offset from both, in semitones: Tune 12 with
            // Fine -50 gives 11.5.
            TuneOffset = float(GetParameterInt(kTune)) + float(GetParameterInt(kFine)) * 0.01f;
            break;
        case kVoicesParameter:
            SetVoiceCount(GetVoiceCount());
            break;
        case kBendRange:
            ChannelValues[cards::kBendRange] = float(v);
            ApplyPitchBend();
            break;
        case kAttack:
            length(AttackLen, AttackInv);
            break;
        case kDecay:
            length(DecayLen, DecayInv);
            break;
        case kSustain:
            SustainLevel = float(v) / 127.0f;
            break;
        case kRelease:
            length(ReleaseLen, ReleaseInv);
            break;
        case kFilter1Type:
        case kFilter2Type:
            for (TDSPMultiFilter* f : {left, right})
                if (f->FilterType() != int16_t(v)) f->SetFilterType(float(v));
            break;
        case kFilter1Type + 1:
        case kFilter2Type + 1:
            left->Filter().SetCutoff(float(v));
            right->Filter().SetCutoff(float(v));
            break;
        case kFilter1Type + 2:
        case kFilter2Type + 2:
            left->Filter().SetResonance(float(v) * 0.001f);
            // The right filter takes the value read back from the left one, so both channels hold
            // what the left filter reports and not two separate conversions.
            right->Filter().SetResonance(left->Filter().Resonance());
            break;
        case kFilter1Type + 3:
        case kFilter2Type + 3:
            left->Filter().SetBandwidth(float(v) * 0.001f);
            right->Filter().SetBandwidth(left->Filter().Bandwidth());
            break;
        case kEnvCurve:
            SetEnv1Curve(int16_t(v));
            break;
        // The compression settings and filter switches need no work here, since Process reads them
        // for each block; oscillator tuning and vibrato are read at the pitch updates.
        default:
            break;
        }
    }

    // Makes room first, then starts the lowest-numbered free voice. Room is made once the active
    // count is one below the voice count: with three voices and two active, a third note frees one
    // before it starts. The order of choice is the oldest voice, then the first released one, then
    // voice 0. SoundingCount is tested again each time, so a successful step switches off those
    // after it.
    void NoteOn(const TCardMidiEvent& Event) override
    {
        const int32_t n = Polyphony;
        auto freeVoice = [&](int32_t I) {
            THSynthVoice& v = VoiceRecords[size_t(I)];
            // Counts down only for a voice that was active, so freeing a free one changes nothing.
            if (v.State != kFree) --SoundingCount;
            v.State = kFree;
            v.StageCount = 0;
        };
        // OldestVoice dates from the last render, so it knows nothing of notes started since.
        THSynthVoice& oldest = VoiceRecords[size_t(OldestVoice)];
        if (SoundingCount == n - 1 && oldest.State == kReleased) freeVoice(OldestVoice);
        if (SoundingCount == n - 1 && oldest.State == kSounding) freeVoice(OldestVoice);
        if (SoundingCount == n - 1)
            for (int32_t i = 0; i < n; ++i)
                if (VoiceRecords[size_t(i)].State == kReleased) {
                    freeVoice(i);
                    break;
                }
        if (SoundingCount == n - 1) freeVoice(0);
        for (int32_t i = 0; i < n; ++i) {
            THSynthVoice& v = VoiceRecords[size_t(i)];
            if (v.State != kFree) continue;
            v.State = kSounding;
            v.Level = 0.0f;
            v.Key = Event.Number;
            v.StageCount = 0;
            // -1 makes RenderVoice set the pitches before the first frame, where a count of 0
            // would play the previous note's pitch until the next update.
            v.UpdateCounter = {-1, -1, -1};
            // Clears a release still waiting from the voice's earlier note, which would otherwise
            // cut the new one short.
            v.ReleaseFrame = 0;
            v.Delay.Start(MidiEventOffset, Frames());
            for (auto* o : {&v.MainOsc, &v.Boost1Osc, &v.Boost2Osc})
                for (auto& x : *o)
                    x->Oscillator->Phase = 0.001f;
            ++SoundingCount;
            return;
        }
    }

    // Releases one voice for each event: the lowest-numbered held voice with this key that has no
    // release waiting. Two voices on the same key therefore need two note-offs.
    void NoteOff(const TCardMidiEvent& Event) override
    {
        for (int32_t i = 0; i < Polyphony; ++i) {
            THSynthVoice& v = VoiceRecords[size_t(i)];
            if (v.State != kSounding || v.Key != Event.Number || v.ReleaseFrame > 0) continue;
            // Moves the event onto the voice's own grid. A note-off at frame 40 for a voice
            // delayed by 16 frames belongs at its frame 24, which is heard at 40. Zero or less
            // means the release can start with the block.
            const int32_t at = std::max(EventRenderFrame() - v.Delay.Frames(), 0);
            if (at > 0) {
                v.ReleaseFrame = at;
                return;
            }
            v.State = kReleased;
            // The release counts its steps from zero; the level it falls from is in ReleaseLevel.
            v.StageCount = 0;
            return;
        }
    }

    void AllVoicesOff() override
    {
        // The delays are left untouched, so frames they still hold come out when Process drains
        // them.
        for (THSynthVoice& v : VoiceRecords) {
            v.State = kFree;
            v.StageCount = 0;
            v.Level = 0.0f;
            v.ReleaseFrame = 0;
        }
        SoundingCount = 0;
    }

    void ReceiveMidi(const TCardMidiEvent& Event) override
    {
        // Comes before the base call because it saves PitchBendSemitones as it was before this
        // event.
        Bend.See(*this, Event);
        Base::ReceiveMidi(Event);
    }

    // Pitches of oscillator K of a voice and its boosts under Bend, with one vibrato step.
    void UpdateOscillator(THSynthVoice& V, int32_t K, float Bend)
    {
        const size_t k = size_t(K);
        const int32_t n = K + 1;
        // With n counting from 1, these are 25 and 26 for the first oscillator, the modulation
        // amount and frequency set up in Declare.
        const float va = float(GetParameterInt(23 + 2 * n)), vf = float(GetParameterInt(24 + 2 * n));
        // The depth in semitones grows exponentially with the amount: 20 gives about 1, and 0
        // leaves less than a thousandth.
        V.Vibrato[k] = std::sin(2.0f * kPiF * V.ModPhase[k]) * (std::exp2(va * 0.05f + 0.001f) - 1.0f);
        // The frequency parameter is a note number turned into hertz. Dividing by 1000 gives
        // cycles per millisecond, which is the spacing of these updates: -2 is about 7.3 Hz, or
        // 0.0073 of a cycle each time.
        V.ModPhase[k] += 440.0f * std::exp2((vf - 69.0f) / 12.0f) / 1000.0f;
        // The sine repeats each cycle; a bounded phase keeps its precision.
        V.ModPhase[k] -= std::floor(V.ModPhase[k]);
        SetPitches(V, K, Bend);
        V.UpdateCounter[k] = 0;
    }

    // The same pitches at the last vibrato step, under another bend.
    void SetPitches(THSynthVoice& V, int32_t K, float Bend)
    {
        const size_t k = size_t(K);
        const int32_t n = K + 1;
        // The sum is in semitones: key 60, a bend of 2 and a finetune of 50 give 62.5 before card
        // tuning and vibrato. The boosts add their own tuning to it and so follow bend and
        // vibrato.
        const float p = float(V.Key) + Bend + TuneOffset + float(GetParameterInt(36 + n)) * 0.01f +
                        float(GetParameterInt(33 + n)) + V.Vibrato[k];
        V.MainOsc[k]->SetPitch(p);
        if (GetParameterInt(39 + n) == 1)
            V.Boost1Osc[k]->SetPitch(p + float(GetParameterInt(42 + n)) + float(GetParameterInt(45 + n)) * 0.01f);
        if (GetParameterInt(48 + n) == 1)
            V.Boost2Osc[k]->SetPitch(p + float(GetParameterInt(51 + n)) + float(GetParameterInt(54 + n)) * 0.01f);
    }

    // The envelope a voice's oscillators step through, one oscillator's block after the other.
    struct EnvelopeState {
        uint8_t State;
        int32_t Stage;
        float Level, ReleaseLevel;
    };

    // Frames From..To of oscillator K of a voice, stepping E, at Bend, added into Out.
    void RunOscillator(THSynthVoice& v, int32_t k, EnvelopeState& E, float* out, int32_t From, int32_t To, float Bend)
    {
        const size_t ks = size_t(k);
        const int32_t perMs = Info->SamplesPerMs;
        const float gl = OscPanL[ks] * OutputGain, gr = OscPanR[ks] * OutputGain;
        const bool b1 = GetParameterInt(40 + k) == 1, b2 = GetParameterInt(49 + k) == 1;
        EnvelopeState e = E;
        for (int32_t f = From; f < To; ++f) {
            // The counter restarts at 0 with each update, so the pitch moves once every perMs
            // frames, across block borders too.
            if (v.UpdateCounter[ks] >= perMs) UpdateOscillator(v, k, Bend);
            ++v.UpdateCounter[ks];
            TDSPOscillator& m = *v.MainOsc[ks];
            m.Process();
            float s = m.OutputValue;
            if (b1) {
                v.Boost1Osc[ks]->Process();
                s += v.Boost1Osc[ks]->OutputValue;
            }
            if (b2) {
                v.Boost2Osc[ks]->Process();
                s += v.Boost2Osc[ks]->OutputValue;
            }
            StepEnvelope(e);
            if (e.State != kFree) {
                // The curve is applied to a copy, so Level stays linear for the next step and for
                // the release.
                float x = e.Level;
                Env1CurveFunc(x);
                s *= x;
                out[2 * f] += s * gl;
                out[2 * f + 1] += s * gr;
            }
            ++e.Stage;
        }
        E = e;
    }

    // A voice's block on its own grid. The envelope steps on from oscillator to oscillator; a
    // note-off inside the block lets each oscillator go at its frame, from the level the
    // envelope had reached there.
    void RenderVoice(THSynthVoice& v, float* out, int32_t frames)
    {
        const int32_t bend = std::min(Bend.At(v.Delay.Frames()), frames);
        const int32_t release = std::min(v.ReleaseFrame, frames);
        v.ReleaseFrame = 0;
        const float before = bend > 0 ? Bend.Before : PitchBendSemitones;
        const EnvelopeState start{v.State, v.StageCount, v.Level, v.ReleaseLevel};
        EnvelopeState e = start;
        for (int32_t k = 0; k < 3; ++k) {
            if (v.UpdateCounter[size_t(k)] == -1) UpdateOscillator(v, k, before);
            // With a release waiting, each oscillator starts again from the held envelope at the
            // step it would have reached without it; otherwise it would inherit the released state
            // of the one before.
            if (release > 0) e = {start.State, start.Stage + k * frames, start.Level, start.ReleaseLevel};
            for (int32_t f = 0;;) {
                // Cuts the block at the bend and the release: a bend at 16 and a release at 40 in
                // 64 frames give the runs 0..16, 16..40 and 40..64.
                int32_t to = bend > f ? bend : frames;
                if (release > f) to = std::min(to, release);
                RunOscillator(v, k, e, out, f, to, f < bend ? before : PitchBendSemitones);
                if (to >= frames) break;
                // SetPitches and not UpdateOscillator, so the bend takes hold without moving the
                // vibrato on or shifting its update rhythm.
                if (to == bend) SetPitches(v, k, PitchBendSemitones);
                if (to == release && e.State == kSounding) {
                    // The three oscillators release from one common level, that of the third one's
                    // last held step. With 64 frames, a release at 24 and a start at step 0, this
                    // is step 128 + 23 = 151. Each release stage starts at k * frames, as if the
                    // oscillators before it had released for a whole block.
                    e.ReleaseLevel = HeldLevel(start.Stage + 2 * frames + release - 1);
                    e.State = kReleased;
                    e.Stage = k * frames;
                }
                f = to;
            }
        }
        // Counted after the last oscillator, since with a release waiting an earlier one may reach
        // the free state and the next still start out held.
        if (start.State != kFree && e.State == kFree) --SoundingCount;
        v.State = e.State;
        v.StageCount = e.Stage;
        v.Level = e.Level;
        v.ReleaseLevel = e.ReleaseLevel;
    }

    // A finished voice has left SoundingCount while its delay may still hold frames; without this
    // test Process would skip the block and lose them.
    bool AnyDelayedTail() const
    {
        return std::any_of(VoiceRecords.begin(), VoiceRecords.end(),
                           [](const THSynthVoice& v) { return v.State == kFree && v.Delay.Frames() > 0; });
    }

    void Process() override
    {
        OutputSounding = false;
        VoicesAtTheirFrame = true;
        const int32_t frames = Frames();
        float* out = OutputBlock(0);
        std::fill(out, out + 2 * frames, 0.0f);
        int32_t largest = 0;
        if (SoundingCount != 0 || AnyDelayedTail()) {
            std::array<float, 2 * dsp::StartDelay::kMaxFrames> own;
            for (int32_t vi = 0; vi < Polyphony; ++vi) {
                THSynthVoice& v = VoiceRecords[size_t(vi)];
                const bool delayed = v.Delay.Frames() > 0;
                if (v.State == kFree) {
                    // The end of a voice that started inside a block is still on its way.
                    if (!delayed) continue;
                    v.Delay.Drain(out);
                    OutputSounding = true;
                    continue;
                }
                OutputSounding = true;
                if (delayed) {
                    // A delayed voice is rendered alone so that Delay can shift just its frames.
                    // The buffer is cleared first because RenderVoice adds to it.
                    std::fill_n(own.begin(), 2 * frames, 0.0f);
                    RenderVoice(v, own.data(), frames);
                    v.Delay.Apply(own.data(), frames);
                    for (int32_t j = 0; j < 2 * frames; ++j)
                        out[j] += own[size_t(j)];
                } else {
                    RenderVoice(v, out, frames);
                }
                // Age is the step count, which restarts at a release, so a long-held voice
                // outranks one just let go. On equal counts the later voice wins.
                if (v.StageCount >= largest) {
                    OldestVoice = int16_t(vi);
                    largest = v.StageCount;
                }
            }
        }
        // Forgets the bend once every voice has used it, and ahead of the return below, so that a
        // silent block does not carry it into the next one.
        Bend.Frame = 0;
        if (!OutputSounding) return;
        const int32_t c = GetParameterInt(kCompression), n = GetParameterInt(kRepeat), fn = GetParameterInt(kFunction);
        const float m = float(GetParameterInt(kMultiply)), t = float(GetParameterInt(kThreshold)) * 0.01f;
        const bool f1 = GetParameterInt(kFilter1On) == 1, f2 = GetParameterInt(kFilter2On) == 1;
        for (int32_t i = 0; i < 2 * frames; ++i) {
            float x = Compress(out[i], c, n, fn, m, t);
            const bool left = (i & 1) == 0;
            // The stages run in series, the second taking the first one's output. Samples
            // alternate left and right, and each side has its own filter so that the channels do
            // not share filter state.
            for (auto [on, l, r] :
                 {std::tuple{f1, Filter1L.get(), Filter1R.get()}, std::tuple{f2, Filter2L.get(), Filter2R.get()}}) {
                if (!on) continue;
                TDSPMultiFilter& flt = left ? *l : *r;
                flt.InputValue = x;
                flt.Process();
                x = flt.OutputValue;
            }
            out[i] = x;
        }
    }

    std::array<THSynthVoice, kVoiceRecords> VoiceRecords;
    std::unique_ptr<TDSPMultiFilter> Filter1L, Filter1R, Filter2L, Filter2R;
    std::array<float, 3> OscPanL{0.5f, 0.5f, 0.5f}, OscPanR{0.5f, 0.5f, 0.5f};
    float OutputGain = 0.36f, TuneOffset = 0.0f;
    // Stage lengths in envelope steps, at least 1. The three oscillators step the envelope one
    // after another, so it moves three steps for each output frame.
    int32_t AttackLen = 1, DecayLen = 1, ReleaseLen = 1;
    float AttackInv = 1, DecayInv = 1, ReleaseInv = 1, SustainLevel = 0;
    // Must stay below the voice count, as NoteOn uses it as an index without checking.
    int16_t OldestVoice = 0;

private:
    BlockBend Bend;

    // The held envelope's level at step N.
    float HeldLevel(int32_t n) const
    {
        if (n < AttackLen) return float(n) * AttackInv;
        if (n < AttackLen + DecayLen) return 1.0f - (1.0f - SustainLevel) * (float(n - AttackLen) * DecayInv);
        return SustainLevel;
    }

    void StepEnvelope(EnvelopeState& E) const
    {
        // While held, ReleaseLevel follows Level, so a release starts from wherever attack or
        // decay had got to. With a release of 100 steps from 0.8, step 25 gives 0.6 and step 100
        // frees the voice.
        const int32_t n = E.Stage;
        if (E.State == kSounding) {
            E.Level = HeldLevel(n);
            E.ReleaseLevel = E.Level;
        } else if (E.State == kReleased) {
            if (n < ReleaseLen) {
                E.Level = (1.0f - float(n) * ReleaseInv) * E.ReleaseLevel;
            } else {
                E.State = kFree;
                E.Stage = 0;
            }
        }
    }

    void SetObjectsInfo()
    {
        for (auto* f : {&Filter1L, &Filter1R, &Filter2L, &Filter2R})
            (*f)->SetInfo(*Info);
        for (THSynthVoice& v : VoiceRecords)
            for (auto* o : {&v.MainOsc, &v.Boost1Osc, &v.Boost2Osc})
                for (auto& x : *o)
                    x->SetInfo(*Info);
    }

    void SetVoiceCount(int32_t Count)
    {
        Polyphony = LimitVoices<THSynthVoice>(VoiceRecords, Count, SoundingCount);
        for (int32_t i = Polyphony; i < kVoiceRecords; ++i)
            VoiceRecords[size_t(i)].StageCount = 0;
        // The voice it named may just have been freed and lies outside the range NoteOn searches.
        if (OldestVoice >= Polyphony) OldestVoice = 0;
    }
};

} // namespace

// The span refers to the card's live records, so it must not outlive the card.
std::span<const THSynthVoice> Voices(const TDSPPLuginX& Card)
{
    return RecordsOf<TRizudUdivInstrument, THSynthVoice>(Card);
}
int32_t VoiceCount(const TDSPPLuginX& Card) { return VoiceCountOf<TRizudUdivInstrument>(Card); }
int32_t ActiveVoices(const TDSPPLuginX& Card) { return ActiveVoicesOf<TRizudUdivInstrument>(Card); }

} // namespace inst::hsynth2

namespace inst {

// Nothing here keeps the new card's pointer; the caller reaches it through the returned handle.
TDSPPLuginX** HSynth2RizudUdivMain() { return (new hsynth2::TRizudUdivInstrument)->GetHandle(); }

} // namespace inst
