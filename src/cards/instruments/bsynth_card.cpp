/*
 * Implements a polyphonic subtractive synthesizer card, from its parameter table to its stereo
 * output. Parameter values reach ParameterChanged, which caches them in members or pushes them
 * into the oscillator, tuner, envelope, filter and shaper that each voice record owns. NoteOn and
 * NoteOff set up voice state; Process does the rendering, refreshing a voice's controls about once
 * a millisecond and running its chain a block at a time through the shared WorkBuffer.
 * SoundingCount has to match the voices in use, because Process decides from it whether to render.
 * The voice objects must exist before a rate, parameter or note call reaches them.
 */
#include "cards/instruments/bsynth_card.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "cards/instruments/fixed_voices.h"
#include "cards/instruments/instruments_family.h"
#include "dsp/diatonic_tune.h"
#include "dsp/dsp_oscillator_node.h"
#include "dsp/envelopes.h"
#include "dsp/multi_filter.h"
#include "dsp/shapers.h"
#include "foundation/conversions.h"
#include "plugins/card_identity.h"
#include "plugins/control_rows.h"
#include "plugins/param_info.h"
#include "plugins/param_kind.h"
#include "synthengine/glide.h"

namespace inst::bsynth {

// Constructor and destructor are defined here, where the dsp headers included above make the types
// a voice owns complete, as deleting them requires.
TBSynthVoice::TBSynthVoice() = default;
TBSynthVoice::~TBSynthVoice() = default;

namespace {

constexpr int32_t kHelpTopic = 1319;
// The chain's blocks carry this many floats beyond the block.
constexpr int32_t kBlockSpare = 48;

// These values are positions in ParamInfos->Items and the Index that ParameterChanged receives, so
// renumbering one moves its parameter. 14 is not in the list; the Voices row takes its index from
// kVoicesParameter.
enum Param : int32_t {
    kGain = 10,
    kTune = 11,
    kFine = 12,
    kFirstNoteEnv = 13,
    kGlide = 15,
    kBendRange = 16,
    kAttack = 17,
    kDecay = 18,
    kSustain = 19,
    kRelease = 20,
    kWaveform = 21,
    kOscTune = 22,
    kOscFine = 23,
    kDiatonic = 24,
    kFilterOn = 25,
    kFilterType = 26,
    kCutoff = 27,
    kQ = 28,
    kBandwidth = 29,
    kCutoffEnv = 30,
    kShapeOn = 31,
    kShapeAmount = 32,
    kShapeType = 33,
    kPitchEnv = 34,
    kPattStart = 35,
    kPattEnd = 36,
    kPattTime = 37,
    kPrelEnd = 38,
    kPrelTime = 39,
    kEnvCurve = 40,
};

// Chooses how DeclareParameters declares a row: Real goes through InitParamInfoReal, the other two
// through DeclareRow, and Step then also gets a step of 0.1.
enum class RowKind : uint8_t { Plain, Real, Step };

// Min and Max are the natural range; a Real row's integer range apart from RealMin, RealMax.
struct RowColumns {
    RowKind Type;
    // Read for Real rows only; other rows leave them at zero.
    float RealMin = 0, RealMax = 0;
    uint8_t Flag = 0; // Real: the legacy conversion
};
// An aggregate with two bases, which is why each table entry has two inner brace groups: first the
// shared row, then the columns above.
struct Row : cards::ParamRow, RowColumns {};

// Real range shared by the timecent rows. It is wider than the Min and Max of each of them.
constexpr float kTcMin = -13160.0f, kTcMax = 12000.0f;
const char* const kTuneHint = "Number of semi-tones by which to adjust the pitch .";
const char* const kFineHint = "Finetune in cents . ( A cent is 1 hundredth of a semi-tone )";

// clang-format off
const Row kRows[] = {
    {{.Index = kGain, .Name = "Gain", .Kind = ParamKind::Level, .Min = 0, .Max = 1000, .Default = 1000, .Randomizable = 0, .Hint = "Master Gain"}, {.Type = RowKind::Real, .RealMax = 1502, .Flag = 3}},
    {{.Index = kTune, .Name = "Tune", .Kind = ParamKind::Decimal, .Min = -36, .Max = 36, .Default = 0, .Randomizable = 0, .Hint = kTuneHint}, {.Type = RowKind::Plain}},
    {{.Index = kFine, .Name = "Fine", .Kind = ParamKind::Cents, .Min = -100, .Max = 100, .Default = 0, .Randomizable = 0, .Hint = kFineHint}, {.Type = RowKind::Plain}},
    {{.Index = kFirstNoteEnv, .Name = "Use note first envelope", .Kind = ParamKind::OffOn, .Min = 0, .Max = 1, .Default = 0, .Randomizable = 0, .Hint = ""}, {.Type = RowKind::Plain}},
    {{.Index = kVoicesParameter, .Name = "Voices", .Kind = ParamKind::Number, .Min = 1, .Max = 12, .Default = 3, .Randomizable = 0, .Hint = "Number of voices"}, {.Type = RowKind::Real, .RealMin = 1, .RealMax = 32, .Flag = 2}},
    {{.Index = kGlide, .Name = "Glide", .Kind = ParamKind::Timecents, .Min = 0, .Max = 5024, .Default = MsToTimecentsInt(100), .Randomizable = 0, .Hint = "Glide time in milliseconds"}, {.Type = RowKind::Real, .RealMin = kTcMin, .RealMax = kTcMax, .Flag = 1}},
    {{.Index = kBendRange, .Name = "Pitchbend range", .Kind = ParamKind::BendRange, .Min = 1, .Max = 36, .Default = 2, .Randomizable = 0, .Hint = "Pitchbend range in semi-tones . Half up, half down"}, {.Type = RowKind::Plain}},
    {{.Index = kAttack, .Name = "ENV1 Attack", .Kind = ParamKind::Timecents, .Min = 0, .Max = 8096, .Default = MsToTimecentsInt(1), .Randomizable = 0, .Hint = "Envelope attack time"}, {.Type = RowKind::Real, .RealMin = kTcMin, .RealMax = kTcMax, .Flag = 1}},
    {{.Index = kDecay, .Name = "ENV1 Decay", .Kind = ParamKind::Timecents, .Min = 0, .Max = 8096, .Default = MsToTimecentsInt(256), .Randomizable = 0, .Hint = "Envelope decay time"}, {.Type = RowKind::Real, .RealMin = kTcMin, .RealMax = kTcMax, .Flag = 1}},
    {{.Index = kSustain, .Name = "ENV1 Sustain", .Kind = ParamKind::Number, .Min = 0, .Max = 127, .Default = 110, .Randomizable = 0, .Hint = "ENVELOPE SUSTAIN LEVEL - Scales to between 0 and 1."}, {.Type = RowKind::Plain}},
    {{.Index = kRelease, .Name = "ENV1 Release", .Kind = ParamKind::Timecents, .Min = 0, .Max = 8096, .Default = MsToTimecentsInt(512), .Randomizable = 0, .Hint = "Envelope release time"}, {.Type = RowKind::Real, .RealMin = kTcMin, .RealMax = kTcMax, .Flag = 1}},
    {{.Index = kWaveform, .Name = "OSC1 Waveform", .Kind = ParamKind::Waveform, .Min = 0, .Max = 127, .Default = 6, .Randomizable = 1, .Hint = "Selects which waveform to generate."}, {.Type = RowKind::Plain}},
    {{.Index = kOscTune, .Name = "OSC1 Tune", .Kind = ParamKind::Decimal, .Min = -36, .Max = 36, .Default = 0, .Randomizable = 0, .Hint = kTuneHint}, {.Type = RowKind::Plain}},
    {{.Index = kOscFine, .Name = "OSC1 Finetune", .Kind = ParamKind::Cents, .Min = -100, .Max = 100, .Default = 0, .Randomizable = 0, .Hint = kFineHint}, {.Type = RowKind::Plain}},
    {{.Index = kDiatonic, .Name = "Osc1 Tune Diatonic", .Kind = ParamKind::OffOn, .Min = 0, .Max = 1, .Default = 0, .Randomizable = 0, .Hint = "To tune diatonically , the key signature you want must be active in the song . Use this for instruments that can stay in key ."}, {.Type = RowKind::Plain}},
    {{.Index = kFilterOn, .Name = "Filter1", .Kind = ParamKind::OffOn, .Min = 0, .Max = 1, .Default = 0, .Randomizable = 0, .Hint = "Turn filter on/off"}, {.Type = RowKind::Plain}},
    {{.Index = kFilterType, .Name = "Filter Type", .Kind = ParamKind::FilterType, .Min = 0, .Max = 50, .Default = 0, .Randomizable = 0, .Hint = "Filter type"}, {.Type = RowKind::Plain}},
    {{.Index = kCutoff, .Name = "Cutoff", .Kind = ParamKind::KiloHertz, .Min = 10, .Max = 16384, .Default = 4096, .Randomizable = 0, .Hint = "Filter cutoff frequency in hertz, or scaled to 1/4 samplerate, depending on filter type"}, {.Type = RowKind::Plain}},
    {{.Index = kQ, .Name = "Q", .Kind = ParamKind::RangePercent, .Min = 1, .Max = 1000, .Default = 1, .Randomizable = 0, .Hint = "Filter Resonance or Q"}, {.Type = RowKind::Plain}},
    {{.Index = kBandwidth, .Name = "Bandwidth", .Kind = ParamKind::RangePercent, .Min = 1, .Max = 1000, .Default = 1, .Randomizable = 0, .Hint = "Filter Bandwidth - for bandpass and notch filters"}, {.Type = RowKind::Plain}},
    {{.Index = kCutoffEnv, .Name = "Cutoff->Env1", .Kind = ParamKind::Level, .Min = 0, .Max = 200, .Default = 0, .Randomizable = 0, .Hint = "Amount of envelope level to apply to cutoff"}, {.Type = RowKind::Real, .RealMin = -1502, .RealMax = 1502, .Flag = 3}},
    {{.Index = kShapeOn, .Name = "Shape", .Kind = ParamKind::OffOn, .Min = 0, .Max = 1, .Default = 0, .Randomizable = 0, .Hint = "Voice independent shaping"}, {.Type = RowKind::Plain}},
    {{.Index = kShapeAmount, .Name = "Shape Amt", .Kind = ParamKind::RangePercent, .Min = 0, .Max = 1000, .Default = 500, .Randomizable = 0, .Hint = "Shape factor . Meaning is variable between different shape functions"}, {.Type = RowKind::Plain}},
    {{.Index = kShapeType, .Name = "Shape Type", .Kind = ParamKind::ShaperType, .Min = 0, .Max = 50, .Default = 0, .Randomizable = 0, .Hint = "Determines the shape function that will be used to shape the signal."}, {.Type = RowKind::Plain}},
    {{.Index = kPitchEnv, .Name = "OSC1 PITCH->ENV1", .Kind = ParamKind::Ratio, .Min = 0, .Max = 200, .Default = 0, .Randomizable = 0, .Hint = "Pitch to Envelope - Midi note pitch will arrive at sustain"}, {.Type = RowKind::Plain}},
    {{.Index = kPattStart, .Name = "OSC1.PATT START", .Kind = ParamKind::Decimal, .Min = -36, .Max = 36, .Default = 0, .Randomizable = 0, .Hint = "Pitch adjustment at start of note ."}, {.Type = RowKind::Step}},
    {{.Index = kPattEnd, .Name = "OSC1.PATT END", .Kind = ParamKind::Decimal, .Min = -36, .Max = 36, .Default = 0, .Randomizable = 0, .Hint = "Pitch Adjustment at end of pitch attack"}, {.Type = RowKind::Step}},
    {{.Index = kPattTime, .Name = "OSC1.PATT TIME", .Kind = ParamKind::Timecents, .Min = 1, .Max = 10192, .Default = MsToTimecentsInt(100), .Randomizable = 0, .Hint = "Length of Pitch Attack in milliseconds"}, {.Type = RowKind::Real, .RealMin = kTcMin, .RealMax = kTcMax, .Flag = 1}},
    {{.Index = kPrelEnd, .Name = "OSC1.PREL END", .Kind = ParamKind::Decimal, .Min = -36, .Max = 36, .Default = 0, .Randomizable = 0, .Hint = "Adjust pitch by this amount at note release."}, {.Type = RowKind::Step}},
    {{.Index = kPrelTime, .Name = "OSC1.PREL TIME", .Kind = ParamKind::Timecents, .Min = 1, .Max = 3024, .Default = MsToTimecentsInt(100), .Randomizable = 0, .Hint = "Length of Pitch Release in milliseconds"}, {.Type = RowKind::Real, .RealMin = kTcMin, .RealMax = kTcMax, .Flag = 1}},
    {{.Index = kEnvCurve, .Name = "Env1DB", .Kind = ParamKind::CurveType, .Min = 0, .Max = 1, .Default = 1, .Randomizable = 0, .Hint = "Selects a curve to use for the envelope. Linear is straight line up or down, DB Log is DB scaled level. Use DBLog for more natural sounding instrument."}, {.Type = RowKind::Real, .RealMax = 255, .Flag = 2}},
};
// clang-format on

class TRizudUdivInstrument : public TRizududivSynth<> {
public:
    using Base = TRizududivSynth<>;

    // The order matters. The voice objects come first because SetVoicesInfo and AllVoicesOff
    // dereference them, and AllVoicesOff also needs the LastRecord that CreateVoiceObjects sets.
    // Virtual calls made here run this class's own versions.
    TRizudUdivInstrument()
    {
        cards::SetIdentity(*this, {"BSynth",
                                   "Subtractive Synthesis Synthesizer - less parameters than other synths but faster .",
                                   "BsYn", kHelpTopic, kParameterCount});
        Kind = cards::kKindInstrument;
        WantsTimeInfo = true;
        CreateVoiceObjects();
        // The rate the card starts with, until the rack sets its own.
        SetVoicesInfo();
        BuffersChanged();
        // A starting value; the Voices parameter replaces it through SetVoiceCount.
        Polyphony = 4;
        AllVoicesOff();
    }
    ~TRizudUdivInstrument() override
    {
        // Held while the voice pointers are reset, so code taking the same lock cannot be halfway
        // through using them.
        cards::PluginLock lock(*this);
        FreeVoiceObjects();
    }

    // SetVoicesInfo reads Info rather than Record, so it follows the Base call. Only the three
    // lengths cached in samples are worked out again; envelope times are handed over in
    // milliseconds and need no second pass here. Before initialization the loop is skipped, as
    // Initialize applies the parameters itself.
    void SetInfo(TDSPRateInfo& Record) override
    {
        Base::SetInfo(Record);
        SetVoicesInfo();
        // Sample counts follow the rate.
        if (Initialized)
            for (int32_t i : {int32_t(kGlide), int32_t(kPattTime), int32_t(kPrelTime)})
                ParameterChanged(i);
    }
    void BuffersChanged() override
    {
        ReleaseBuffers();
        // Sized in floats: a block of 256 gives 2 * (256 + 48) = 608, all zero. RenderChain fills
        // at most one mono block of it.
        WorkBuffer.assign(size_t(2 * (Info->BlockLength + kBlockSpare)), 0.0f);
    }
    void ReleaseBuffers() override
    {
        // Swapping with an empty vector gives the memory back; clear() alone would keep the
        // capacity.
        std::vector<float>().swap(WorkBuffer);
        ResetBuffers();
    }
    void ResetBuffers() override
    {
        WorkBuffer.clear();
        Base::ResetBuffers();
    }
    void KeyChanged() override
    {
        Base::KeyChanged();
        // The kDiatonic case hands SongKey to each tuner, so replaying that one parameter retunes
        // the voices to the new key.
        ParameterChanged(kDiatonic);
    }

    void DeclareParameters() override
    {
        Base::DeclareParameters();
        // Set before the early return below, so a card that finds the table already declared still
        // gets it.
        VoicesParameter = kVoicesParameter;
        if (!ParamInfos || ParamInfos->Declared) return;
        for (const Row& r : kRows) {
            // Placed by Index, not by position in kRows, so the rows can be reordered freely.
            TParamInfo& p = ParamInfos->Items[size_t(r.Index)];
            if (r.Type == RowKind::Real) {
                InitParamInfoReal(r.Kind, p, r.Name, r.Randomizable, r.Default, r.Min, r.Max, r.RealMin, r.RealMax,
                                  1.0f, r.Flag, r.Hint);
                continue;
            }
            cards::DeclareRow(p, r);
            if (r.Type == RowKind::Step) p.Step = 0.1f;
        }
    }

    void Initialize() override
    {
        Base::Initialize();
        ApplyEveryParameter(*this);
    }

    bool ProcessBlock() override { return ProcessInstrumentBlock(); }

    // Runs for single changes and also as the way to recompute derived values, as SetInfo and
    // KeyChanged do. Real-valued cases use value, stepped ones iv. Indexes outside this card's own
    // range end after the Base call.
    void ParameterChanged(int32_t Index) override
    {
        Base::ParameterChanged(Index);
        if (Index < cards::kFirstOwnParameter || Index >= kParameterCount) return;
        const float value = GetParameter(Index);
        const int32_t iv = GetParameterInt(Index);
        // Falls back to 44 samples per millisecond while no rate record is set.
        const float perMs = Info ? float(Info->SamplesPerMs) : 44.0f;
        // Turns a timecent value into a length in samples and its reciprocal, so the control
        // update can multiply instead of divide. A time of 100 ms at 44 samples per ms gives 4400
        // samples.
        auto samples = [&](float& Samples, float& Recip) {
            Samples = TimecentsToMs(value) * perMs;
            Recip = ReciprocalF(Samples);
        };
        cards::PluginLock lock(*this);
        switch (Index) {
        case kGain:
            // The gain is applied at the oscillator, ahead of shaper and filter, so with shaping
            // on it also changes how hard the shaper is driven.
            MasterGain = LevelToLin(value * 0.001f);
            for (TBSynthVoice& v : VoiceRecords)
                v.Oscillator->SetAmplitudeBlock(MasterGain);
            break;
        case kTune:
        case kFine:
            // Either parameter rebuilds the sum from both: Tune 2 with Fine 50 gives 2.5
            // semitones.
            BaseTune = float(GetParameterInt(kTune)) + float(GetParameterInt(kFine)) * 0.01f;
            TuningChanged();
            break;
        case kFirstNoteEnv:
            FirstNoteEnvelope = iv > 0 ? 1 : 0;
            break;
        case kVoicesParameter:
            SetVoiceCount(GetVoiceCount());
            break;
        case kGlide:
            samples(GlideSamples, GlideRecip);
            break;
        case kBendRange:
            // cards::kBendRange is a slot in ChannelValues, a different constant from the
            // parameter index of the same name in the case label.
            ChannelValues[cards::kBendRange] = float(iv);
            ApplyPitchBend();
            break;
        case kAttack:
        case kDecay:
        case kRelease:
            for (TBSynthVoice& v : VoiceRecords) {
                // The envelope takes milliseconds, unlike glide and the pitch ramps, which are
                // cached in samples.
                const float ms = TimecentsToMs(float(iv));
                if (Index == kAttack) v.Envelope->SetAttack(ms);
                if (Index == kDecay) v.Envelope->SetDecay(ms);
                if (Index == kRelease) v.Envelope->SetRelease(ms);
            }
            break;
        case kSustain:
            for (TBSynthVoice& v : VoiceRecords)
                v.Envelope->SetSustain(float(iv) / 127.0f);
            break;
        case kWaveform:
            for (TBSynthVoice& v : VoiceRecords)
                if (v.Oscillator->WaveformIndex != int16_t(iv)) v.Oscillator->SetWaveform(float(iv));
            break;
        case kOscTune:
        case kOscFine:
        case kDiatonic:
            // The three parameters share one path because the tuner needs all its settings before
            // Process. The plain key used as input here lasts only until the next control update,
            // which adds glide, offsets and card tuning.
            for (TBSynthVoice& v : VoiceRecords) {
                TDSPDiatonicTune1& t = *v.Tuner;
                t.SetTranspose(float(GetParameterInt(kOscTune)));
                t.SetFine(float(GetParameterInt(kOscFine)) * 0.01f);
                t.SetKey(float(SongKey));
                t.SetDiatonic(float(GetParameterInt(kDiatonic)));
                t.InputValue = float(v.Key);
                t.Process();
            }
            break;
        case kFilterOn:
            FilterOn = iv > 0;
            break;
        case kFilterType:
            for (TBSynthVoice& v : VoiceRecords)
                if (v.Filter->FilterType() != int16_t(iv)) v.Filter->SetFilterType(float(iv));
            break;
        case kCutoff:
            // Only stored; UpdateVoiceControls passes it to the filter, scaled by the envelope.
            Cutoff = float(iv);
            break;
        case kQ:
            for (TBSynthVoice& v : VoiceRecords)
                v.Filter->Filter().SetResonance(float(iv) * 0.001f);
            break;
        case kBandwidth:
            for (TBSynthVoice& v : VoiceRecords)
                v.Filter->Filter().SetBandwidth(float(iv) * 0.001f);
            break;
        case kCutoffEnv:
            CutoffEnvAmount = LevelToLin(value * 0.001f);
            break;
        case kShapeOn:
            ShapeOn = iv > 0;
            break;
        case kShapeAmount:
            for (TBSynthVoice& v : VoiceRecords)
                v.Shaper->SetAmount(float(iv) * 0.001f);
            break;
        case kShapeType:
            for (TBSynthVoice& v : VoiceRecords)
                if (v.Shaper->TypeValue != float(iv)) v.Shaper->SetType(float(iv));
            break;
        case kPitchEnv:
            // Scales 0 to 200 into 0 to 60 semitones per unit of envelope difference.
            PitchEnvAmount = float(iv) * 0.3f;
            break;
        case kPattStart:
            // Taken from value, not iv, because these rows move in steps of 0.1 and an integer
            // would drop the fraction.
            AttackStart = value;
            break;
        case kPattEnd:
            AttackEnd = value;
            break;
        case kPattTime:
            samples(AttackSamples, AttackRecip);
            break;
        case kPrelEnd:
            ReleaseEnd = value;
            break;
        case kPrelTime:
            samples(ReleaseSamples, ReleaseRecip);
            break;
        case kEnvCurve:
            SetEnv1Curve(int16_t(iv));
            break;
        default:
            break;
        }
    }

    // Picks a record, sets its envelope going, then takes the glide start from the previous note.
    // With no voice available the note is dropped before any state changes.
    void NoteOn(const TCardMidiEvent& Event) override
    {
        const int32_t key = std::clamp<int32_t>(Event.Number, 0, 127);
        const float velocity = float(std::clamp<int32_t>(Event.Value, 0, 127)) / 127.0f;
        const FixedVoiceChoice choice = ChooseFixedVoice<TBSynthVoice>(VoiceRecords, Polyphony);
        if (choice.Voice < 0) return;
        TBSynthVoice& v = VoiceRecords[size_t(choice.Voice)];
        v.Velocity = velocity;
        // With first-note envelope on and another note held, the new note plays legato. A stolen
        // voice keeps its envelope running untouched, while another voice continues from the
        // reference voice's envelope, or gets a null pointer when there is none. In the remaining
        // cases the envelope restarts.
        if (FirstNoteEnvelope && choice.AnyHeld) {
            if (!choice.Stolen) {
                TBSynthVoice* ref = LegatoReference<TBSynthVoice>(VoiceRecords, Polyphony, LastRecord);
                ContinueEnvelope(*v.Envelope, ref ? ref->Envelope.get() : nullptr, velocity, choice.Reused);
            }
        } else {
            v.Envelope->Restart(velocity);
        }
        v.State = kSounding;
        v.StartPitch = LastRecord->LastPitch;
        v.Key = key;
        // -1 makes Process update the controls before the first sample, without adding to Age.
        v.UpdateCounter = -1;
        // Keeps the note's position inside the block: the voice renders from its own frame 0 and
        // the delay shifts the result.
        v.Delay.Start(MidiEventOffset, Frames());
        // kNoPitch means there is no earlier note to glide from, so the note starts on its own
        // key.
        if (v.StartPitch == kNoPitch) v.StartPitch = LastRecord->LastPitch = float(key);
        v.Tuner->InputValue = float(key);
        v.Tuner->Process();
        v.Age = 0;
        // Must come after the reads of LastRecord above, which need the previous note; v may be
        // that same record.
        LastRecord = &v;
        // A voice taken back while it sounded is counted already; counting it again would
        // keep the counter above zero after every voice has ended.
        if (!choice.Reused && !choice.Stolen) ++SoundingCount;
    }

    // Releases one voice per event, so a key sounding twice takes two note-offs. Voices already
    // released are passed over.
    void NoteOff(const TCardMidiEvent& Event) override
    {
        for (int32_t i = 0; i < Polyphony; ++i) {
            TBSynthVoice& v = VoiceRecords[size_t(i)];
            if (v.State != kSounding || v.Key != Event.Number) continue;
            v.ReleaseCount = 0;
            // The voice's own render runs its delay behind the card's.
            v.Envelope->ResetAt(std::max(EventRenderFrame() - v.Delay.Frames(), 0));
            // The voice stays counted in SoundingCount until Process sees its envelope finish.
            v.State = kReleased;
            return;
        }
    }

    // Goes through every record, not just those below Polyphony, so none stays active when the
    // voice count has been lowered.
    void AllVoicesOff() override
    {
        for (TBSynthVoice& v : VoiceRecords) {
            v.State = kFree;
            v.Age = 0;
            v.ReleaseCount = 0;
            v.Envelope->Kill();
            v.Key = 48;
            v.StartPitch = v.LastPitch = 48.0f;
            v.UpdateCounter = -1;
        }
        // After the loop, which gave this record 48 like the rest; the next note then starts
        // without a glide.
        LastRecord->LastPitch = kNoPitch;
        SoundingCount = 0;
    }

    // Mixes the voices into one interleaved stereo block, with the same sample on both sides. The
    // output is zeroed first, so the early return leaves silence.
    void Process() override
    {
        OutputSounding = false;
        VoicesAtTheirFrame = true;
        float* out = OutputBlock(0);
        const int32_t frames = Frames();
        std::fill(out, out + 2 * frames, 0.0f);
        if (SoundingCount <= 0 && !AnyDelayedTail()) return;
        const int32_t perMs = Info->SamplesPerMs;
        // Left uninitialized; a delayed voice clears the part it uses before adding to it.
        std::array<float, 2 * dsp::StartDelay::kMaxFrames> own;
        for (int32_t i = 0; i < Polyphony; ++i) {
            TBSynthVoice& v = VoiceRecords[size_t(i)];
            if (v.State == kFree) {
                // The end of a voice that started inside a block is still on its way.
                if (v.Delay.Frames() == 0) continue;
                v.Delay.Drain(out);
                OutputSounding = true;
                continue;
            }
            OutputSounding = true;
            if (v.UpdateCounter == -1) UpdateVoiceControls(v);
            // The pointer is taken before rendering, but its samples are read only after
            // RenderChain has filled the block at k == 0.
            const float* levels = v.Envelope->OutputBlock;
            const bool delayed = v.Delay.Frames() > 0;
            float* to = delayed ? own.data() : out;
            if (delayed) std::fill_n(own.begin(), 2 * frames, 0.0f);
            for (int32_t k = 0; k < frames; ++k) {
                // Comes before RenderChain, so an update due at k == 0 still shapes this block.
                // Updates at later k move the voice's age on, but their pitch and cutoff are heard
                // from the next block, since this one is already rendered.
                if (v.UpdateCounter >= perMs) UpdateVoiceControls(v);
                ++v.UpdateCounter;
                if (k == 0) RenderChain(v, frames);
                float x = levels[k];
                Env1CurveFunc(x);
                // The envelope level is applied here, after shaper and filter, so the shaper sees
                // the oscillator at full level however quiet the note is.
                x *= WorkBuffer[size_t(k)];
                to[2 * k] += x;
                to[2 * k + 1] += x;
            }
            if (delayed) {
                v.Delay.Apply(own.data(), frames);
                for (int32_t j = 0; j < 2 * frames; ++j)
                    out[j] += own[size_t(j)];
            }
            // Tested after mixing, so the last block is heard. If the voice was delayed, its
            // remaining samples come out through Drain in the next call.
            if (v.Envelope->Finished) {
                v.State = kFree;
                --SoundingCount;
            }
        }
    }

    bool AnyDelayedTail() const
    {
        return std::any_of(VoiceRecords.begin(), VoiceRecords.end(),
                           [](const TBSynthVoice& v) { return v.State == kFree && v.Delay.Frames() > 0; });
    }

    // Control values of a voice: age, glide, pitch attack and release, envelope pitch, cutoff.
    void UpdateVoiceControls(TBSynthVoice& V)
    {
        const int32_t perMs = Info->SamplesPerMs;
        if (V.UpdateCounter != -1) V.Age += perMs;
        TDSPADSR& env = *V.Envelope;
        // Zero when the envelope sits at its sustain level, so the pitch envelope ends on the
        // note. With sustain 0.5 and velocity 1, a level of 1 gives 0.5, which at PitchEnvAmount
        // 60 raises the pitch 30 semitones.
        const float term = env.OutputValue - env.EffectiveSustain * env.Velocity;
        const float key = float(V.Key);
        const float age = float(V.Age);
        // Linear glide: from 48 to 60, halfway through, gives 48 + 0.5 * 12 = 54. A length of zero
        // selects the key at once and leaves the reciprocal unused.
        const float glide = age < GlideSamples ? V.StartPitch + age * GlideRecip * (key - V.StartPitch) : key;
        // After the ramp the offset stays at AttackEnd for the rest of the note, so a nonzero end
        // value detunes it permanently. The release offset is added on top.
        float offset = age < AttackSamples ? AttackStart + age * AttackRecip * (AttackEnd - AttackStart) : AttackEnd;
        if (V.State == kReleased) {
            const float r = float(V.ReleaseCount);
            offset += r < ReleaseSamples ? r * ReleaseRecip * ReleaseEnd : ReleaseEnd;
            V.ReleaseCount += Frames();
        }
        V.Tuner->InputValue = glide + offset + TotalTune;
        // Records the target key, not the gliding pitch, so a following note glides from this key
        // even if this glide was cut short.
        V.LastPitch = key;
        V.Tuner->Process();
        // Bend and envelope pitch are added after the tuner, so diatonic tuning does not act on
        // them.
        V.Oscillator->SetPitchBlock(V.Tuner->OutputValue + PitchBendSemitones + term * PitchEnvAmount);
        if (FilterOn)
            V.Filter->Filter().SetCutoff(Cutoff - (env.Velocity - env.OutputValue) * Cutoff * CutoffEnvAmount);
        V.UpdateCounter = -1;
    }

    void CreateVoiceObjects()
    {
        for (TBSynthVoice& v : VoiceRecords) {
            v.Age = 0;
            v.State = kFree;
            v.Oscillator = std::make_unique<TDSPOscillator>();
            v.Oscillator->SetBuffered(true);
            v.Tuner = std::make_unique<TDSPDiatonicTune1>();
            v.Envelope = std::make_unique<TDSPADSR>();
            v.Envelope->SetBuffered(true);
            v.Filter = std::make_unique<TDSPMultiFilter>();
            v.Filter->SetBuffered(true);
            v.Shaper = std::make_unique<TDSPMultiShaper1>();
            v.Shaper->SetBuffered(true);
            v.UpdateCounter = -1;
        }
        // Gives LastRecord a valid target from the start, as NoteOn and AllVoicesOff dereference
        // it without a check.
        LastRecord = &VoiceRecords[0];
        LastRecord->LastPitch = kNoPitch;
    }
    void FreeVoiceObjects()
    {
        for (TBSynthVoice& v : VoiceRecords) {
            v.Oscillator.reset();
            v.Tuner.reset();
            v.Envelope.reset();
            v.Filter.reset();
            v.Shaper.reset();
        }
    }

    // The tuner is left out; it is given pitches and key settings, no rate.
    void SetVoicesInfo()
    {
        for (TBSynthVoice& v : VoiceRecords) {
            v.Oscillator->SetInfo(*Info);
            v.Filter->SetInfo(*Info);
            v.Shaper->SetInfo(*Info);
            v.Envelope->SetInfo(*Info);
        }
    }

    // Never more voices than records, whatever the setting asks.
    void SetVoiceCount(int32_t Count) { Polyphony = LimitVoices<TBSynthVoice>(VoiceRecords, Count, SoundingCount); }

    // A fixed array, so the address kept in LastRecord stays valid as voices come and go.
    std::array<TBSynthVoice, kVoiceRecords> VoiceRecords;
    // The record of the latest note, not owned; its LastPitch is where the next glide starts.
    TBSynthVoice* LastRecord = nullptr;
    // Shared by the voices: it holds one voice's chain output until the next RenderChain
    // overwrites it, so each voice must be mixed before the next is rendered.
    std::vector<float> WorkBuffer;
    float GlideSamples = 0, GlideRecip = 0;
    float AttackStart = 0, AttackEnd = 0, AttackSamples = 0, AttackRecip = 0;
    float ReleaseEnd = 0, ReleaseSamples = 0, ReleaseRecip = 0;
    float PitchEnvAmount = 0, Cutoff = 4096, CutoffEnvAmount = 0, MasterGain = 1;
    bool ShapeOn = false, FilterOn = false;

private:
    // The whole block of a voice's chain: envelope levels, oscillator, shaper, filter.
    void RenderChain(TBSynthVoice& V, int32_t Frames)
    {
        // Fills the levels that Process reads, so the envelope advances once per block along with
        // the oscillator.
        V.Envelope->ProcessBlock();
        TDSPBaseOscillator& osc = *V.Oscillator->Oscillator;
        osc.ProcessBlock();
        // last follows the newest output, so a stage that is switched off is bypassed; with both
        // off the oscillator block is copied as it is.
        const float* last = osc.OutputBlock;
        if (ShapeOn) {
            V.Shaper->CopyToInputBlock(last);
            V.Shaper->ProcessBlock();
            last = V.Shaper->OutputBlock;
        }
        if (FilterOn) {
            V.Filter->CopyToInputBlock(last);
            V.Filter->ProcessBlock();
            last = V.Filter->OutputBlock;
        }
        std::memcpy(WorkBuffer.data(), last, size_t(std::min<int32_t>(Frames, int32_t(WorkBuffer.size()))) * 4);
    }
};

} // namespace

// The card class is local to this source file, so these functions give outside code its voice data
// through the base type. The span owns nothing and must not be used after the card is gone.
std::span<const TBSynthVoice> Voices(const TDSPPLuginX& Card)
{
    return RecordsOf<TRizudUdivInstrument, TBSynthVoice>(Card);
}
int32_t VoiceCount(const TDSPPLuginX& Card) { return VoiceCountOf<TRizudUdivInstrument>(Card); }
int32_t ActiveVoices(const TDSPPLuginX& Card) { return ActiveVoicesOf<TRizudUdivInstrument>(Card); }

} // namespace inst::bsynth

namespace inst {

// Nothing here deletes the card; the returned handle is all the caller keeps of it.
TDSPPLuginX** BSynthRizudUdivMain() { return (new bsynth::TRizudUdivInstrument)->GetHandle(); }

} // namespace inst
