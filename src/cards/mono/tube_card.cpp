// Tube: a physical model of a pipe. Each voice excites a delay line with an oscillator or
// noise and feeds the line's output back through a filter, a shaper and a parabolic saturator,
// optionally through a tunable comb and all-pass stage. Twelve voices live in the card, with
// their buffers, so nothing is allocated while notes start or play.

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <iterator>
#include <memory>

#include "cards/mono/light_mono.h"
#include "cards/mono/mono_family.h"
#include "cards/mono/stereo_dc_block.h"
#include "cards/mono/tube_probe.h"
#include "dsp/dsp_oscillator_node.h"
#include "dsp/envelopes.h"
#include "dsp/multi_filter.h"
#include "dsp/saturators.h"
#include "dsp/shapers.h"
#include "foundation/conversions.h"
#include "plugins/control_rows.h"
#include "plugins/param_kind.h"

namespace mono {

namespace {

using light::Card;
using light::Row;

// The Voices setter clamps to this number, so a loop up to TubePolyphony stays inside the array.
// Its Voices row has the same maximum, 12.
constexpr int32_t kVoices = 12;
// Slots in each of a voice's three lines. Tube Length stops at 10000 and RingDelay at kLine - 1 =
// 12000, so both fit. Raising either limit means raising this too.
constexpr int32_t kLine = 12001;
// Marks that there is no earlier note to glide from. It lies far below the keys 0 to 127 and is
// compared for exact equality, so it has to be stored and passed on unchanged.
constexpr float kNoNote = -1000.0f;

const char* const kCents = "Finetune in cents . ( A cent is 1 hundredth of a semi-tone )";

// A new card plays its key: its fixed feedback band-pass (FeedbackFilter, on in cards stored
// before) pulls high notes flat by up to 73 cents, and a loop fed back at 0.99 saturates hard
// enough to pull them some 12 cents. Stored cards keep their stored values.
constexpr int32_t kFbkScale = 70;

// The card's parameters by name; the filter groups' own follow from their first.
enum class Param : int32_t {
    Gain = 10,
    Tune = 11,
    Fine = 12,
    UseFirstNoteEnvelopes = 13,
    Voices = 14,
    Glide = 15,
    PitchbendRange = 16,
    TubeLength = 17,
    EnvAttack = 18,
    EnvDecay = 19,
    EnvSustain = 20,
    EnvRelease = 21,
    TubeIn = 22,
    OscWave = 23,
    OscFrq = 24,
    OscPhaseRandseed = 25,
    FbkAdjust = 26,
    FbkOffset = 27,
    DC = 28,
    ModAmt = 29,
    ModFrq = 30,
    NoiseMod = 31,
    PitchMod = 32,
    Reserved33 = 33,
    Reserved34 = 34,
    Reserved35 = 35,
    Reserved36 = 36,
    // A filter group takes five indices from its first one: 37 to 41 here, 42 to 46 for
    // FeedbackFilter, 48 to 52 for InputFilter and 69 to 73 for OutputFilter. A new parameter must
    // not be given a number inside these runs, because ParameterChanged would take it for a filter
    // setting.
    TubeFilter = 37,
    FeedbackFilter = 42,
    FbkScale = 47,
    InputFilter = 48,
    AllpassOn = 53,
    AllpassTune = 54,
    AllpassFine = 55,
    AllpassFbk = 56,
    CombOn = 57,
    CombTune = 58,
    CombFine = 59,
    CombFbk = 60,
    CombDamp = 61,
    DelayTune = 62,
    DelayFine = 63,
    ShapeType = 64,
    ShapeAmt = 65,
    Symmetry = 66,
    Hardness = 67,
    Clip = 68,
    OutputFilter = 69,
};
constexpr int32_t P(Param X) { return cards::IndexOf(X); }

// The rows before the filter groups; the filter groups follow from kFilters.
// clang-format off
const Row kTubeRows[] = {
    {{.Index = P(Param::Gain), .Name = "Gain", .Kind = ParamKind::Number, .Min = 0, .Max = 1000, .Default = 36, .Randomizable = 0, .Hint = "Master gain"}},
    {{.Index = P(Param::Tune), .Name = "Tune", .Kind = ParamKind::Decimal, .Min = -36, .Max = 36, .Default = 0, .Randomizable = 0, .Hint = "Master Tune"}},
    {{.Index = P(Param::Fine), .Name = "Fine", .Kind = ParamKind::Cents, .Min = -100, .Max = 100, .Default = 0, .Randomizable = 0, .Hint = kCents}},
    {{.Index = P(Param::UseFirstNoteEnvelopes), .Name = "Use first note envelopes", .Kind = ParamKind::OffOn, .Min = 0, .Max = 1, .Default = 0, .Randomizable = 0, .Hint = ""}},
    {{.Index = P(Param::Voices), .Name = "Voices", .Kind = ParamKind::Number, .Min = 1, .Max = 12, .Default = 3, .Randomizable = 0, .Hint = "Number of Voices"}},
    {{.Index = P(Param::Glide), .Name = "Glide", .Kind = ParamKind::Milliseconds, .Min = 0, .Max = 4096, .Default = 0, .Randomizable = 0, .Hint = "Glide time in milliseconds"}},
    {{.Index = P(Param::PitchbendRange), .Name = "Pitchbend range", .Kind = ParamKind::BendRange, .Min = 1, .Max = 36, .Default = 2, .Randomizable = 0, .Hint = "Pitchbend range in semi-tones . Half up, half down"}},
    {{.Index = P(Param::TubeLength), .Name = "Tube Length", .Kind = ParamKind::Number, .Min = 4, .Max = 10000, .Default = 4096, .Randomizable = 0, .Hint = ""}},
    {{.Index = P(Param::EnvAttack), .Name = "Env Attack", .Kind = ParamKind::Number, .Min = 0, .Max = 16383, .Default = 0, .Randomizable = 0, .Hint = "Envelope attack time"}},
    {{.Index = P(Param::EnvDecay), .Name = "Env Decay", .Kind = ParamKind::Number, .Min = 0, .Max = 16383, .Default = 256, .Randomizable = 0, .Hint = "Envelope decay time"}},
    {{.Index = P(Param::EnvSustain), .Name = "Env Sustain", .Kind = ParamKind::Number, .Min = 0, .Max = 127, .Default = 112, .Randomizable = 0, .Hint = "ENVELOPE SUSTAIN LEVEL - Scales to between 0 and 1."}},
    {{.Index = P(Param::EnvRelease), .Name = "Env Release", .Kind = ParamKind::Number, .Min = 0, .Max = 16383, .Default = 512, .Randomizable = 0, .Hint = "Envelope release time"}},
    {{.Index = P(Param::TubeIn), .Name = "TubeIn", .Kind = ParamKind::Number, .Min = 0, .Max = 7, .Default = 0, .Randomizable = 0, .Hint = "Input signal for tube . When input type <> 0 (Excite) , use phase to approximate randseed ."}},
    {{.Index = P(Param::OscWave), .Name = "OscWave", .Kind = ParamKind::Waveform, .Min = 0, .Max = 127, .Default = 28, .Randomizable = 0, .Hint = "Waveform type if tube input is oscillator"}},
    {{.Index = P(Param::OscFrq), .Name = "OscFrq", .Kind = ParamKind::NoteFrequency, .Min = -33, .Max = 127, .Default = 12, .Randomizable = 0, .Hint = ""}},
    {{.Index = P(Param::OscPhaseRandseed), .Name = "OscPhase/Randseed", .Kind = ParamKind::Hundredths, .Min = 1, .Max = 100, .Default = 12, .Randomizable = 0, .Hint = "Phase of oscillator or randseed approximation"}},
    {{.Index = P(Param::FbkAdjust), .Name = "FbkAdjust", .Kind = ParamKind::Hundredths, .Min = -200, .Max = 200, .Default = 85, .Randomizable = 0, .Hint = "Parameter used to adjust feedback"}},
    {{.Index = P(Param::FbkOffset), .Name = "FbkOffset", .Kind = ParamKind::Hundredths, .Min = -100, .Max = 100, .Default = 25, .Randomizable = 0, .Hint = "Parameter added to adjust feedback before combining with input"}},
    {{.Index = P(Param::DC), .Name = "DC", .Kind = ParamKind::Hundredths, .Min = -100, .Max = 100, .Default = 58, .Randomizable = 0, .Hint = "Controls noise presence in the pipe"}},
    {{.Index = P(Param::ModAmt), .Name = "ModAmt", .Kind = ParamKind::SignedPercent, .Min = -1000, .Max = 1000, .Default = 0, .Randomizable = 0, .Hint = ""}},
    {{.Index = P(Param::ModFrq), .Name = "ModFrq", .Kind = ParamKind::RangePercent, .Min = -128, .Max = 127, .Default = -24, .Randomizable = 0, .Hint = ""}},
    {{.Index = P(Param::NoiseMod), .Name = "NoiseMod", .Kind = ParamKind::SignedPercent, .Min = -1000, .Max = 1000, .Default = 0, .Randomizable = 0, .Hint = "Noise to modulation"}},
    {{.Index = P(Param::PitchMod), .Name = "PitchMod", .Kind = ParamKind::SignedPercent, .Min = -1000, .Max = 1000, .Default = 0, .Randomizable = 0, .Hint = "Pitch to modulation"}},
    {{.Index = P(Param::Reserved33), .Name = "Reserved", .Kind = ParamKind::Reserved, .Min = 0, .Max = 1, .Default = 0, .Randomizable = 0, .Hint = "Do not use"}},
    {{.Index = P(Param::Reserved34), .Name = "Reserved", .Kind = ParamKind::Reserved, .Min = 0, .Max = 1, .Default = 0, .Randomizable = 0, .Hint = "Do not use"}},
    {{.Index = P(Param::Reserved35), .Name = "Reserved", .Kind = ParamKind::Reserved, .Min = 0, .Max = 1, .Default = 0, .Randomizable = 0, .Hint = "Do not use"}},
    {{.Index = P(Param::Reserved36), .Name = "Reserved", .Kind = ParamKind::Reserved, .Min = 0, .Max = 1, .Default = 0, .Randomizable = 0, .Hint = "Do not use"}},
    {{.Index = P(Param::FbkScale), .Name = "FbkScale", .Kind = ParamKind::Hundredths, .Min = -150, .Max = 150, .Default = kFbkScale, .Randomizable = 0, .Hint = ""}},
    {{.Index = P(Param::AllpassOn), .Name = "AllpassOn", .Kind = ParamKind::OffOn, .Min = 0, .Max = 1, .Default = 1, .Randomizable = 0, .Hint = ""}},
    {{.Index = P(Param::AllpassTune), .Name = "AllpassTune", .Kind = ParamKind::Decimal, .Min = -36, .Max = 36, .Default = 0, .Randomizable = 0, .Hint = "Coarse tune for allpass filter"}},
    {{.Index = P(Param::AllpassFine), .Name = "AllpassFine", .Kind = ParamKind::Cents, .Min = -100, .Max = 100, .Default = 0, .Randomizable = 0, .Hint = kCents}},
    {{.Index = P(Param::AllpassFbk), .Name = "AllpassFbk", .Kind = ParamKind::SignedPercent, .Min = -1000, .Max = 1000, .Default = 500, .Randomizable = 0, .Hint = "Allpass filter feedback level"}},
    {{.Index = P(Param::CombOn), .Name = "CombOn", .Kind = ParamKind::OffOn, .Min = 0, .Max = 1, .Default = 0, .Randomizable = 0, .Hint = ""}},
    {{.Index = P(Param::CombTune), .Name = "CombTune", .Kind = ParamKind::Decimal, .Min = -36, .Max = 36, .Default = 0, .Randomizable = 0, .Hint = "Coarse tune for comb filter"}},
    {{.Index = P(Param::CombFine), .Name = "CombFine", .Kind = ParamKind::Cents, .Min = -100, .Max = 100, .Default = 0, .Randomizable = 0, .Hint = kCents}},
    {{.Index = P(Param::CombFbk), .Name = "CombFbk", .Kind = ParamKind::SignedPercent, .Min = -1000, .Max = 1000, .Default = 500, .Randomizable = 0, .Hint = "Comb filter feedback level"}},
    {{.Index = P(Param::CombDamp), .Name = "CombDamp", .Kind = ParamKind::SignedPercent, .Min = 0, .Max = 1000, .Default = 40, .Randomizable = 0, .Hint = ""}},
    {{.Index = P(Param::DelayTune), .Name = "DelayTune", .Kind = ParamKind::Decimal, .Min = -36, .Max = 36, .Default = 0, .Randomizable = 0, .Hint = ""}},
    {{.Index = P(Param::DelayFine), .Name = "DelayFine", .Kind = ParamKind::Cents, .Min = -100, .Max = 100, .Default = 0, .Randomizable = 0, .Hint = kCents}},
    {{.Index = P(Param::ShapeType), .Name = "Shape Type", .Kind = ParamKind::ShaperType, .Min = 0, .Max = 50, .Default = 0, .Randomizable = 0, .Hint = "Determines the shape function that will be used to shape the signal."}},
    {{.Index = P(Param::ShapeAmt), .Name = "Shape Amt", .Kind = ParamKind::RangePercent, .Min = 0, .Max = 1000, .Default = 500, .Randomizable = 0, .Hint = "Shape factor . Meaning is variable between different shape functions"}},
    {{.Index = P(Param::Symmetry), .Name = "Symmetry", .Kind = ParamKind::Hundredths, .Min = -100, .Max = 100, .Default = 0, .Randomizable = 0, .Hint = ""}},
    {{.Index = P(Param::Hardness), .Name = "Hardness", .Kind = ParamKind::Hundredths, .Min = 0, .Max = 100, .Default = 0, .Randomizable = 0, .Hint = ""}},
    {{.Index = P(Param::Clip), .Name = "Clip", .Kind = ParamKind::Hundredths, .Min = 10, .Max = 600, .Default = 140, .Randomizable = 0, .Hint = ""}},
};
// clang-format on

enum FilterSlot { kTubeFlt, kFeedbackFlt, kInputFlt, kOutputFlt, kFilterCount };
// A filter group's parameters from its first on.
enum FilterPart { kFilterOn, kFilterType, kFilterCutoff, kFilterQ, kFilterB };

// Each filter group: its switch and four settings from First on.
struct FilterGroup {
    int32_t First;
    const char* Switch;
    // Q has no field here, since DeclareParameters gives the four groups the same default of 1.
    int32_t On, Type, Cutoff, B; // the rows' defaults
};
// The entries stand in FilterSlot order: the position in this table also picks the voice's filter
// and its FilterOn flag, so reordering one without the other crosses the filters over.
constexpr FilterGroup kFilters[kFilterCount] = {
    {P(Param::TubeFilter), "TubeFilter", 0, 4, 4862, 770},
    {P(Param::FeedbackFilter), "FeedbackFilter", 0, 4, 1000, 276},
    {P(Param::InputFilter), "InputFilter", 0, 0, 2800, 1},
    {P(Param::OutputFilter), "OutputFilter", 0, 0, 2800, 1},
};

// Noise of 2 x Random(100000) / (Range + 1) - 1: uniform in [-1, 1) at Range 100000, larger
// and biased upwards below.
struct TNoiseGen {
    // Written by the OscPhase/Randseed setter as hundredths of 100000. A setting of 12 gives
    // 12000, and the largest draw, 99999, then comes out as 2 x 99999 / 12001 - 1, about 15.7.
    int32_t Range = 100000;
    float Output = 0.0f;
    float Next(dsp::CardRandom& Random)
    {
        const int32_t r = int32_t(Random.Next() * 100000.0);
        Output = 2.0f * float(r) / float(Range + 1) - 1.0f;
        return Output;
    }
};

// NoteOn makes a voice held, NoteOff makes it released, and Render frees it once its envelope has
// finished. Released voices still render and still count in Sounding; a free one is skipped and
// can be taken by the next note.
enum : uint8_t { kHeld = 0, kReleased = 1, kFree = 2 };

// The whole state of one note, lines included. Envelope, oscillator, filter, shaper and saturator
// settings are kept per voice, so the setters write them to all twelve; a voice that a higher
// Voices setting brings into use then already has them.
struct TTubeVoice {
    uint8_t State = kFree;
    // Frames rendered since the note started, added at the end of each Render run. NoteOn picks
    // the oldest voice by it and the glide measures its progress with it.
    int32_t Age = 0;
    float Velocity = 0.0f;
    int32_t Key = 48;
    // GlideStart is the pitch the glide leaves from. LastKey follows Key at the voice's updates
    // rather than at the note-on, so until then it still holds the previous key.
    float GlideStart = 48.0f, LastKey = 48.0f;
    // Set for a note that starts afresh and used up by its first update, which empties the lines.
    // A note that joins held ones leaves it false, so the tube rings on.
    bool NewNote = false;
    TDSPADSR Envelope;
    TDSPOscillator Oscillator;
    std::array<TDSPMultiFilter, kFilterCount> Filters;
    // In radians. It restarts close to zero at each note, so the modulation begins near the sine's
    // zero crossing.
    float LfoPhase = 0.001f;
    TNoiseGen Noise;
    TDSPMultiShaper1 Shaper;
    TDSPParabolicSaturator Saturator;
    std::array<float, kLine> TubeLine{}, AllpassLine{}, CombLine{};
    // The all-pass stage is a line written every sample and read AllpassDelay behind.
    float AllpassDelay = 1;
    // Runs round all kLine slots whatever the pitch; a pitch change moves the read distance and
    // leaves the ring's length alone.
    int32_t AllpassWrite = 0;
    // The comb works the other way from the all-pass stage: its ring length CombLen changes with
    // the pitch, and one fractional position serves for both reading and writing.
    float CombPos = 0, CombDelay = 1, CombStep = 1;
    int32_t CombLen = 1;
    // TubeLen is the part of TubeLine in use and WriteIndex has to stay below it, which is why the
    // two are copied together with the line when a note takes over another voice's tube.
    int32_t WriteIndex = 0, WriteStep = 1, TubeLen = 4096;
    // LastOut is the saturator's result from the sample before, the signal the loop feeds back.
    // DampState is the memory of the comb's damping low-pass.
    float LastOut = 0.0f, DampState = 0.0f;
    // Frames since the last update. The value -1 asks Render for an update before the voice's next
    // sample.
    int32_t UpdateCount = -1;
    float ModFactor = 1.0f;
    float TubeDelay = 1.0f;
    // The tube's delay in the loop: TubeDelay less the sample the loop's output waits.
    float LoopDelay = 1.0f;
    // The modulator's value at the last update, that a controller inside the block retunes with.
    float PitchModValue = 0.0f;
};

// Zero and denormal values read from a line become 0.
inline float Flushed(float X) { return std::fabs(X) < 1e-30f ? 0.0f : X; }

// A whole-sample ring of Len read at the fractional Pos.
inline float ReadRing(const std::array<float, kLine>& Line, float Pos, int32_t Len, int32_t& K)
{
    // K also goes back to the caller, which writes the comb's new value into the slot just read.
    // At Pos 3.25 in a ring of 4, K is 3, its neighbour wraps to slot 0, and the result is 0.75 of
    // slot 3 plus 0.25 of slot 0. The clamp keeps the index inside a ring that a pitch change has
    // just shortened.
    K = std::clamp(int32_t(Pos), 0, Len - 1);
    const int32_t k1 = K + 1 >= Len ? 0 : K + 1;
    const float g = Pos - float(K);
    return Flushed((1.0f - g) * Line[size_t(K)] + g * Line[size_t(k1)]);
}

// The line of Len read Delay samples before Write, between samples; Delay is at least 1, so
// the read never reaches the slot about to be written.
inline float ReadBehind(const std::array<float, kLine>& Line, int32_t Write, float Delay, int32_t Len)
{
    // With Write 2, Delay 3.5 and Len 10, r is -1.5 and wraps to 8.5, halfway between slots 8 and
    // 9. Adding Len once is enough because the callers keep Delay at or below Len.
    float r = float(Write) - Delay;
    if (r < 0.0f) r += float(Len);
    // A tiny negative r plus Len can round to Len itself. The clamp then gives k = Len - 1 and g =
    // 1, so the whole weight falls on slot 0, which is the right place.
    const int32_t k = std::clamp(int32_t(r), 0, Len - 1);
    const int32_t k1 = k + 1 >= Len ? 0 : k + 1;
    const float g = r - float(k);
    return Flushed((1.0f - g) * Line[size_t(k)] + g * Line[size_t(k1)]);
}

// A ring position moved on; a ring made shorter by a pitch change wraps it whole.
inline float Wrapped(float Pos, int32_t Len)
{
    // One subtraction covers an ordinary step past the end. The fmod is for a ring that shrank a
    // lot: position 10.5 in a ring of 4 becomes 6.5, still outside, and then 2.5.
    const float len = float(Len);
    if (Pos < len) return Pos;
    Pos -= len;
    return Pos < len ? Pos : std::fmod(Pos, len);
}

// Delay length in samples, limited to what a line holds.
inline float RingDelay(float Rate, float Pitch)
{
    // One period in samples: at 44100 Hz a pitch of 440 Hz gives about 100.2. Pitches below 44100
    // / 12000, about 3.7 Hz, are held at the longest delay, and very high ones at one sample.
    return std::clamp(Rate / FastNoteToHz(Pitch), 1.0f, float(kLine - 1));
}

// Notes change a voice's State and the Sounding count; Process cuts the block at events and has
// Render add up the sounding voices run by run. Render calls UpdateTubeVoice about once a
// millisecond, and that ends in TakeTubePitch, which turns key, glide, bend and modulation into
// delay lengths. Parameters reach the voices through ParameterChanged, except the shaper's, which
// wait for the next Process.
class TRizudUdivInstrument : public light::Card, public TubeVoiceProbe {
public:
    TRizudUdivInstrument()
    {
        light::SetIdentity(*this,
                           {"Tube", "Physical model of a tube using delay lines , filters and a parabolic saturator .",
                            "TuBe", 1271, 74, 0, 0, false});
        PoolSize = 1;
        SplitsAtEvents = true;
        // Has to come before the steps below, which all reach into the array.
        Voices = std::make_unique<std::array<TTubeVoice, kVoices>>();
        for (TTubeVoice& v : *Voices)
            v.Oscillator.SetAmplitude(1.0f);
        // NoteOn and AllVoicesOff use LastStarted without a null check, so it needs a voice before
        // the AllVoicesOff call at the end of this constructor.
        LastStarted = &(*Voices)[0];
        VoicesParameter = 14;
        AllVoicesOff();
    }

    bool ProcessBlock() override { return ProcessInstrumentBlock(); }

    // The record goes to all twelve voices, not just those within the polyphony, so one brought in
    // later by the Voices parameter already runs at the current rate.
    void SetInfo(TDSPRateInfo& Record) override
    {
        Card::SetInfo(Record);
        PoolSize = 1;
        for (TTubeVoice& v : *Voices) {
            v.Envelope.SetInfo(Record);
            v.Oscillator.SetInfo(Record);
            for (TDSPMultiFilter& f : v.Filters)
                f.SetInfo(Record);
            v.Shaper.SetInfo(Record);
        }
    }

    void DeclareParameters() override
    {
        Card::DeclareParameters();
        light::DeclareRows(*this, kTubeRows, std::size(kTubeRows), false);
        // The rows carry their own indices, so it does no harm that the groups are declared after
        // parameters with higher numbers. FeedbackFilter's cutoff, for example, is 42 + 2 = 44.
        for (const FilterGroup& g : kFilters) {
            const Row rows[] = {{{.Index = g.First,
                                  .Name = g.Switch,
                                  .Kind = ParamKind::OffOn,
                                  .Min = 0,
                                  .Max = 1,
                                  .Default = g.On,
                                  .Randomizable = 0,
                                  .Hint = ""}},
                                {{.Index = g.First + 1,
                                  .Name = "Filter",
                                  .Kind = ParamKind::FilterType,
                                  .Min = 0,
                                  .Max = 50,
                                  .Default = g.Type,
                                  .Randomizable = 0,
                                  .Hint = ""}},
                                {{.Index = g.First + 2,
                                  .Name = "Cutoff",
                                  .Kind = ParamKind::SignedPercent,
                                  .Min = 10,
                                  .Max = 16384,
                                  .Default = g.Cutoff,
                                  .Randomizable = 0,
                                  .Hint = ""}},
                                {{.Index = g.First + 3,
                                  .Name = "Q",
                                  .Kind = ParamKind::RangePercent,
                                  .Min = 1,
                                  .Max = 1000,
                                  .Default = 1,
                                  .Randomizable = 0,
                                  .Hint = ""}},
                                {{.Index = g.First + 4,
                                  .Name = "B",
                                  .Kind = ParamKind::RangePercent,
                                  .Min = 1,
                                  .Max = 1000,
                                  .Default = g.B,
                                  .Randomizable = 0,
                                  .Hint = ""}}};
            light::DeclareRows(*this, rows, std::size(rows), false);
        }
    }

    // The filter groups are tried first and whatever is left goes to the setter table. Index 44 is
    // offset 2 of the group at 42, its cutoff. Index 47 gives offsets 10, 5, -1 and -22, none of
    // them within 0 to 4, so it falls through to ApplyRow.
    void ParameterChanged(int32_t Index) override
    {
        Card::ParameterChanged(Index);
        const int32_t iv = GetParameterInt(Index);
        const float v = float(iv);
        for (int32_t f = 0; f < kFilterCount; ++f) {
            const int32_t at = Index - kFilters[f].First;
            if (at < kFilterOn || at > kFilterB) continue;
            const size_t n = size_t(f);
            switch (at) {
            case kFilterOn:
                // Relaxed order is enough because the flag announces no other data; Render reads
                // it once per run, so a switch takes effect between runs and not in the middle of
                // one.
                FilterOn[n].store(iv == 1, std::memory_order_relaxed);
                break;
            case kFilterType:
                // The settings sent again below go back through ParameterChanged at offsets 2 to
                // 4. None of those is the type, so the recursion ends after one level.
                Each([&](TTubeVoice& x) { x.Filters[n].SetFilterType(v); });
                break;
            case kFilterCutoff:
                // The cutoff is passed on as the raw parameter value, while the next two settings
                // are thousandths: 770 becomes 0.77.
                Each([&](TTubeVoice& x) { x.Filters[n].Filter().SetCutoff(v); });
                break;
            case kFilterQ:
                Each([&](TTubeVoice& x) { x.Filters[n].Filter().SetResonance(v / 1000.0f); });
                break;
            default:
                Each([&](TTubeVoice& x) { x.Filters[n].Filter().SetBandwidth(v / 1000.0f); });
                break;
            }
            // A new filter type takes the group's settings again.
            if (at == kFilterType)
                for (int32_t k = kFilterCutoff; k <= kFilterB; ++k)
                    ParameterChanged(kFilters[f].First + k);
            return;
        }
        ApplyRow(Index, iv, v);
    }

    // Picks a voice in this order: a free one, else a released one noted by the scan, else the
    // oldest held one. It then either starts the note afresh or, with first-note envelopes on and
    // a key already held, joins it to what is sounding.
    void NoteOn(const TCardMidiEvent& Event) override
    {
        cards::PluginLock lock(*this);
        std::array<TTubeVoice, kVoices>& voices = *Voices;
        const int32_t poly = TubePolyphony;
        int32_t maxAge = 0;
        TTubeVoice* candidate = nullptr;
        TTubeVoice* released = nullptr;
        bool anyHeld = false, freeFound = false;
        // The scan stops at the first free voice, since nothing then needs to be taken away.
        // Otherwise it ends with the oldest voice, the later one on equal ages.
        for (int32_t i = 0; i < poly; ++i) {
            TTubeVoice& v = voices[size_t(i)];
            if (v.State == kFree) {
                freeFound = true;
                break;
            }
            anyHeld |= v.State == kHeld;
            if (v.Age >= maxAge) {
                maxAge = v.Age;
                candidate = &v;
                // A released voice is noted only if it is at least as old as those scanned before
                // it. With voice 0 held at age 9000 and voice 1 released at age 5000, released
                // stays null and voice 0 is taken.
                if (v.State == kReleased) released = &v;
            }
        }
        // The rest of the scan only asks whether a voice is held.
        for (int32_t i = 0; i < poly && !anyHeld; ++i)
            anyHeld = voices[size_t(i)].State == kHeld;
        bool stolen = false;
        if (!freeFound && candidate) {
            TTubeVoice* freed = released ? released : candidate;
            // True when a held voice had to give way. The joining branch below then leaves that
            // voice's line and envelope running, so with one voice a legato note just changes the
            // pitch.
            stolen = !released;
            freed->State = kFree;
            // Balances the increment at the end of NoteOn: taking a voice over leaves the count as
            // it was.
            --Sounding;
        }
        TTubeVoice* v = nullptr;
        // When a voice was taken above, it is the one free voice within the polyphony, so this
        // search finds exactly that one.
        for (int32_t i = 0; i < poly && !v; ++i)
            if (voices[size_t(i)].State == kFree) v = &voices[size_t(i)];
        if (!v) return;
        v->Velocity = float(std::clamp<int32_t>(Event.Value, 0, 127)) / 127.0f;
        // anyHeld was gathered before a voice was taken, so a held voice that has just been taken
        // still counts as a held key here.
        if (FirstNoteEnvelopes && anyHeld) {
            if (!stolen) {
                TTubeVoice* source = FirstHeldTubeVoice();
                if (source && source != v) {
                    // The new voice goes on with the sound in the held voice's tube instead of an
                    // empty one. The line only makes sense together with its length and write
                    // position, so they travel as a set; the comb and all-pass lines are not
                    // copied.
                    v->TubeLine = source->TubeLine;
                    v->TubeLen = source->TubeLen;
                    v->WriteStep = source->WriteStep;
                    v->WriteIndex = source->WriteIndex;
                }
                TDSPADSR& e = v->Envelope;
                // Without this the voice would be freed at the end of its first run, because
                // Render looks at Finished there.
                e.Finished = false;
                e.Gate = v->Velocity;
                e.Velocity = v->Velocity;
                e.Position = 0;
                // A voice that was already free gets Silence. TakeOverLevel is reached when a
                // released voice was taken while another one is held, and is given that voice's
                // envelope.
                if (freeFound || !source || source == v)
                    e.Silence();
                else
                    e.TakeOverLevel(&source->Envelope);
            }
        } else {
            v->Envelope.Restart(v->Velocity);
            // The lines are not emptied here; the voice's first update does it, just before its
            // first sample.
            v->NewNote = true;
        }
        // Set after the search for a held voice above, so that the search could not come back with
        // the new voice itself.
        v->State = kHeld;
        // Has to be read before LastStarted moves to the new voice. It also works when both are
        // the same voice, because setting Key leaves LastKey alone until the next update.
        v->GlideStart = LastStarted->LastKey;
        v->Key = std::clamp<int32_t>(Event.Number, 0, 127);
        // Makes Render update the voice before its first sample, so the new key, the cleared lines
        // and the delays are in place when it sounds.
        v->UpdateCount = -1;
        v->Age = 0;
        v->LfoPhase = 0.001f;
        LastStarted = v;
        ++Sounding;
    }

    // Lets go of one voice per event, the first held one with this key. A key struck twice
    // therefore needs two note-offs. The voice goes on rendering until its envelope has finished.
    void NoteOff(const TCardMidiEvent& Event) override
    {
        cards::PluginLock lock(*this);
        for (int32_t i = 0; i < TubePolyphony; ++i) {
            TTubeVoice& v = (*Voices)[size_t(i)];
            if (v.State != kHeld || v.Key != Event.Number) continue;
            v.Envelope.Reset();
            v.State = kReleased;
            return;
        }
    }

    void AllVoicesOff() override
    {
        // Covers all twelve voices, those above the present polyphony too. The lines keep their
        // contents: with no voice held, the next note starts afresh and its first update empties
        // them.
        for (TTubeVoice& v : *Voices) {
            v.State = kFree;
            v.Age = 0;
            v.Envelope.Kill();
            v.Key = 48;
            v.GlideStart = v.LastKey = 48.0f;
        }
        // Comes after the loop, which has just written 48 to every LastKey. One voice is enough,
        // because NoteOn reads the glide's start from LastStarted alone; the next note then begins
        // at its own key.
        LastStarted->LastKey = kNoNote;
        Sounding = 0;
    }

    void Process() override
    {
        std::array<TTubeVoice, kVoices>& voices = *Voices;
        // Any number of type and amount changes since the last block are applied once, here. The
        // exchange clears the flag before the values are read, so a change that arrives meanwhile
        // sets it again and is picked up by the next block. The flag starts true, which sets up
        // the shapers in the first block.
        if (ShaperChanged.exchange(false, std::memory_order_acq_rel)) {
            const float type = float(GetParameterInt(P(Param::ShapeType))),
                        amount = float(GetParameterInt(P(Param::ShapeAmt))) / 1000.0f;
            for (TTubeVoice& v : voices) {
                v.Shaper.SetType(type);
                v.Shaper.SetAmount(amount);
            }
        }
        OutputSounding = false;
        const int32_t n = Frames();
        float* out = OutputBlock(0);
        // Render adds each voice to the output, so it has to start from zero.
        std::fill(out, out + 2 * n, 0.0f);
        bool ran = false;
        RenderAtEvents(
            [&](int32_t From, int32_t To) {
                // Checked for each run, not once for the block, since an event between runs can
                // start the first voice or silence the last.
                if (Sounding <= 0) return;
                ran = true;
                Render(From, To);
            },
            [&] {
                // Render has already added the finished run to Age, so the distance into the run
                // is 0 here.
                for (int32_t vi = 0; vi < TubePolyphony; ++vi)
                    if (voices[size_t(vi)].State != kFree) TakeTubePitch(voices[size_t(vi)], 0);
            });
        // Runs over the whole block once any run has rendered. In a block without sound the
        // blocker is left alone and keeps its state.
        if (ran) DCBlock.Process(out, n, float(Info->SampleRate));
    }

    // For each sample the input is mixed with the fed-back output, passes the optional comb and
    // all-pass stage, and is written to the tube. The tube is then read twice: at LoopDelay for
    // the filter, shaper and saturator that make the next feedback, and at TubeDelay for the
    // audible output.
    void Render(int32_t From, int32_t To)
    {
        std::array<TTubeVoice, kVoices>& voices = *Voices;
        float* out = OutputBlock(0);
        const int32_t spms = Info->SamplesPerMs;
        // One reading of the switches serves the whole run, so all voices in it use the same
        // filters.
        std::array<bool, kFilterCount> on{};
        for (size_t f = 0; f < on.size(); ++f)
            on[f] = FilterOn[f].load(std::memory_order_relaxed);
        const float gain = float(Gain);
        for (int32_t vi = 0; vi < TubePolyphony; ++vi) {
            TTubeVoice& v = voices[size_t(vi)];
            if (v.State == kFree) continue;
            OutputSounding = true;
            if (v.UpdateCount == -1) UpdateTubeVoice(v, 0);
            for (int32_t j = From; j < To; ++j) {
                // With 44 samples per millisecond, the update on frame 0 is followed by the next
                // on frame 44. The second argument is needed because Age stands still until the
                // run ends.
                if (v.UpdateCount >= spms) UpdateTubeVoice(v, j - From);
                ++v.UpdateCount;
                v.Envelope.Process();
                const float a = v.Envelope.OutputValue * gain;
                const float len = float(v.TubeLen);
                // Works out the output tap; the slots themselves are read further down, after this
                // sample's write. With WriteIndex 10, TubeDelay 50.25 and a tube of 4096, r is
                // -40.25 and wraps to 4055.75: slot 4055 with fraction 0.75.
                float r = float(v.WriteIndex) - v.TubeDelay;
                if (r < 0.0f) r += len;
                const int32_t i = std::clamp(int32_t(r), 0, v.TubeLen - 1);
                const float fr = r - float(i);
                float x;
                // The oscillator stands still while noise is the input, and goes on from the same
                // phase if the input is switched back during a note.
                if (NoiseInput)
                    x = v.Noise.Next(Random);
                else {
                    v.Oscillator.Process();
                    x = v.Oscillator.OutputValue;
                }
                // DC blends the modulated source with a constant 1. At 0.58 a source between -1
                // and 1 swings by 0.58 around 0.42; at 0 the input is a steady 1.
                x = x * v.ModFactor * DC + (1.0f - DC);
                if (on[kInputFlt]) x = RunFilter(v.Filters[kInputFlt], x);
                const float y = on[kFeedbackFlt] ? RunFilter(v.Filters[kFeedbackFlt], v.LastOut) : v.LastOut;
                // The input multiplies the feedback instead of being added to it. While LastOut is
                // still 0, FbkOffset is what lets the input in: with 0.25 and x at 1, s starts at
                // 0.25.
                float s = (v.LastOut * FbkAdjust + FbkOffset) * x + FbkScale * y;
                if (CombOn) {
                    int32_t k = 0;
                    const float c = ReadRing(v.CombLine, v.CombPos, v.CombLen, k);
                    // A one-pole low-pass inside the comb's feedback. A Damp of 0.04 takes 4
                    // percent of the new value and keeps 96 percent of the old, so low settings
                    // dull the repeats strongly and 1 leaves them as they are.
                    v.DampState = Flushed(c * Damp + v.DampState * (1.0f - Damp));
                    v.CombLine[size_t(k)] = v.DampState * CombFbk + s;
                    v.CombPos = Wrapped(v.CombPos + v.CombStep, v.CombLen);
                    // The stage passes on the delayed value alone; the present s is heard only
                    // after a trip round the comb.
                    s = c;
                }
                if (AllpassOn) {
                    // Read before the write below, and the result less the undelayed input goes on
                    // to the tube.
                    const float c = ReadBehind(v.AllpassLine, v.AllpassWrite, v.AllpassDelay, kLine);
                    v.AllpassLine[size_t(v.AllpassWrite)] = c * AllpassFbk + s;
                    v.AllpassWrite = v.AllpassWrite + 1 >= kLine ? 0 : v.AllpassWrite + 1;
                    s = c - s;
                }
                // The loop reads the tube between samples, as any tuned waveguide does: a
                // whole-sample read leaves high notes flat.
                float t = ReadBehind(v.TubeLine, v.WriteIndex, v.LoopDelay, v.TubeLen);
                // What enters the tube here comes back to the loop LoopDelay samples later.
                v.TubeLine[size_t(v.WriteIndex)] = s;
                if (on[kTubeFlt]) t = RunFilter(v.Filters[kTubeFlt], t);
                v.Shaper.InputValue = t;
                v.Shaper.Process();
                v.Saturator.InputValue = v.Shaper.OutputValue;
                v.Saturator.Process();
                // Kept for the next sample, which makes the loop one sample longer than the line
                // read; LoopDelay allows for that.
                v.LastOut = v.Saturator.OutputValue;
                const int32_t i1 = i + 1 >= v.TubeLen ? 0 : i + 1;
                // The output is taken straight from the tube, so the tube filter, shaper and
                // saturator are heard through what they feed back into it, not directly.
                float o = (1.0f - fr) * v.TubeLine[size_t(i)] + fr * v.TubeLine[size_t(i1)];
                v.WriteIndex += v.WriteStep;
                if (v.WriteIndex >= v.TubeLen) v.WriteIndex = 0;
                if (on[kOutputFlt]) o = RunFilter(v.Filters[kOutputFlt], o);
                o *= a;
                out[2 * j] += o;
                out[2 * j + 1] += o;
            }
            // Added once, after the run. Updates inside the run add their own offset, so moving
            // this into the sample loop would count those frames twice in the glide.
            v.Age += To - From;
            // Looked at once per run, so a voice whose envelope ends midway still renders up to
            // the run's end. The count goes down together with the state change, which keeps the
            // two in step.
            if (v.Envelope.Finished && v.State != kFree) {
                v.State = kFree;
                --Sounding;
            }
        }
    }

    // Test seams: the tube probe the voice tests read through.
    TubeVoiceView TubeVoice(int32_t Index) const override
    {
        // An index out of range is held to the nearest voice. The last value returned is the sum
        // of squares over the part of the tube in use.
        const TTubeVoice& v = (*Voices)[size_t(std::clamp(Index, 0, kVoices - 1))];
        double e = 0;
        for (int32_t i = 0; i < v.TubeLen; ++i)
            e += double(v.TubeLine[size_t(i)]) * v.TubeLine[size_t(i)];
        return {v.State, v.Key, v.Age, v.TubeDelay, e};
    }
    int32_t SoundingVoices() const override { return Sounding; }

private:
    // What a change of the card's own parameters writes: a row per parameter or run of them,
    // given the value as an integer and as a float.
    using Setter = void (*)(TRizudUdivInstrument& C, int32_t I, float V);
    // Both ends belong to the run. A run such as 11 to 12 has one setter for coarse and fine
    // alike, which works everything out again from the stored parameters and does not depend on
    // which of the two moved.
    struct SetterRow {
        int16_t First, Last;
        Setter Set;
    };
    // A static member, so the small functions in the table may write the card's private fields.
    static const SetterRow kSetters[];
    void ApplyRow(int32_t Index, int32_t I, float V);

    template <class F> void Each(F&& Set)
    {
        for (TTubeVoice& voice : *Voices)
            Set(voice);
    }
    // Coarse and fine tuning at Coarse and the index after it.
    float Tuning(int32_t Coarse)
    {
        // In semitones: coarse 7 with fine -50 gives 6.5. The fine parameter has to sit right
        // after the coarse one.
        return float(GetParameterInt(Coarse)) + float(GetParameterInt(Coarse + 1)) / 100.0f;
    }

    static float RunFilter(TDSPMultiFilter& F, float X)
    {
        F.InputValue = X;
        F.Process();
        return F.OutputValue;
    }

    // With one voice it returns the last one started without looking at its state; otherwise it
    // returns null when none is held, which NoteOn checks for.
    TTubeVoice* FirstHeldTubeVoice()
    {
        if (TubePolyphony == 1) return LastStarted;
        for (int32_t i = 0; i < TubePolyphony; ++i)
            if ((*Voices)[size_t(i)].State == kHeld) return &(*Voices)[size_t(i)];
        return nullptr;
    }

    // Once a millisecond: the modulator's step and the glide are per update. Ran is how far
    // into its run the update falls, the voice's age counting from the run's start.
    void UpdateTubeVoice(TTubeVoice& V, int32_t Ran)
    {
        V.UpdateCount = 0;
        const float m = std::sin(V.LfoPhase) * ModAmount;
        V.PitchModValue = m * PitchMod;
        V.ModFactor = 1.0f + m * NoiseMod;
        // A step in radians per update, not per sample. A ModFrq that works out at 440 Hz gives
        // 0.044, so a full turn takes about 143 updates, roughly a seventh of a second.
        V.LfoPhase += ModStep;
        if (V.LfoPhase > 100.0f) V.LfoPhase -= 100.0f;
        V.LastKey = float(V.Key);
        if (V.NewNote) {
            V.NewNote = false;
            // A change of Tube Length reaches a voice here, when it next starts afresh. A sounding
            // voice keeps its length, so its write position stays inside its ring.
            V.TubeLen = TubeLength;
            V.WriteStep = 1;
            V.CombPos = 0.0f;
            V.AllpassWrite = 0;
            V.WriteIndex = 0;
            // OscPhase is a fraction of a cycle, so 0.12 starts the wave 12 percent in. Every
            // fresh note starts from the same point of the waveform.
            V.Oscillator.Oscillator->Phase = OscPhase * V.Oscillator.Oscillator->PhaseUnitsPerCycle(false);
            // Slots from TubeLen on are not read, so clearing the part in use is enough. The
            // all-pass line below is cleared whole, because its ring spans all kLine slots.
            std::fill_n(V.TubeLine.begin(), V.TubeLen, 0.0f);
            std::fill(V.AllpassLine.begin(), V.AllpassLine.end(), 0.0f);
            std::fill_n(V.CombLine.begin(), V.TubeLen, 0.0f);
        }
        // Has to follow the reset above: the delays are limited by TubeLen, which a fresh note has
        // only just received.
        TakeTubePitch(V, Ran);
    }

    // The tube's delays for the voice's pitch now: at each update, and again at the frame of a
    // controller inside the block.
    void TakeTubePitch(TTubeVoice& V, int32_t Ran)
    {
        const float rate = float(Info->SampleRate);
        const float age = float(V.Age + Ran);
        // A first note glides from nowhere: it starts at its key.
        const float from = V.GlideStart == kNoNote ? float(V.Key) : V.GlideStart;
        // A glide time of 0 fails the test below, so nothing is divided by zero and the pitch is
        // the key itself. Gliding from 48 to 60 over 4410 frames, the voice is at 54 after 2205.
        float p = float(V.Key);
        if (age < GlideLength) p = from + (age / GlideLength) * (float(V.Key) - from);
        // All terms are in semitones. The stages then add their own tuning, so the comb and
        // all-pass can be set apart from the tube while still following key, glide and bend.
        const float pitch = p + TotalTune + PitchBendSemitones + V.PitchModValue;
        // The all-pass stage gives its odd half-periods 1.67 times the gain and turns them over:
        // on a tube of a whole period they would ring an octave down. So with it on, the tube
        // and the stage each hold half a period, its odd harmonics ring and its even ones pass.
        const float share = AllpassOn ? 0.5f : 1.0f;
        // At 44100 Hz and 440 Hz a period is about 100.2 samples, so the tube holds 50.1 with the
        // all-pass stage on. Tube Length caps the delay: with 100 slots and the stage on, pitches
        // below about 220 Hz all sound at that limit.
        V.TubeDelay = std::clamp(share * rate / FastNoteToHz(pitch + TubeTuning), 1.0f, float(V.TubeLen));
        // For a TubeDelay of 50.1 the line is read 49.1 samples back and LastOut adds the missing
        // one. The lower limit keeps the read off the slot about to be written.
        V.LoopDelay = std::clamp(V.TubeDelay - 1.0f, 1.0f, float(V.TubeLen));
        // Half of a one-sample delay would be 0.5, so the result is limited again after the share
        // is applied; ReadBehind needs at least 1.
        V.AllpassDelay = std::clamp(share * RingDelay(rate, pitch + AllpassTuning), 1.0f, float(kLine - 1));
        // The comb holds a whole period whether or not the all-pass stage is on.
        V.CombDelay = RingDelay(rate, pitch + CombTuning);
        // The ring is the whole part of the delay and the fraction goes into the step: 100.2
        // samples give a ring of 100 and a step of 1.002.
        V.CombLen = std::max(int32_t(V.CombDelay), 1);
        V.CombStep = V.CombDelay / float(V.CombLen);
    }

    std::unique_ptr<std::array<TTubeVoice, kVoices>> Voices;
    // Points into the Voices array and owns nothing. It stays on the last started voice even after
    // that voice has been freed, because the next glide starts from its LastKey.
    TTubeVoice* LastStarted = nullptr;
    // The number of voices that are not free. Whatever changes a State to or from kFree has to
    // change this as well, since Process renders nothing at 0.
    int32_t Sounding = 0;
    // The tube's saturator is lopsided: the mix carries DC.
    TStereoDCBlock DCBlock;
    int32_t TubePolyphony = 5;
    double Gain = 0.36;
    // In frames, like Age, with which it is compared.
    float GlideLength = 0.0f;
    int32_t TubeLength = 4096;
    bool NoiseInput = false, FirstNoteEnvelopes = false, AllpassOn = true, CombOn = false;
    // These match the row defaults divided by 100, for example 85 and 0.85 for FbkAdjust.
    float OscPhase = 0.12f, FbkAdjust = 0.85f, FbkOffset = 0.25f, FbkScale = kFbkScale / 100.0f, DC = 0.58f;
    float ModAmount = 0.0f, ModStep = 0.0f, NoiseMod = 0.0f, PitchMod = 0.0f;
    float AllpassTuning = 0.0f, AllpassFbk = 0.5f, CombTuning = 0.0f, CombFbk = 0.5f, Damp = 0.04f, TubeTuning = 0.0f;
    std::array<std::atomic<bool>, kFilterCount> FilterOn{};
    std::atomic<bool> ShaperChanged{true};
    // Shared by all voices, which draw from it in turn, so they do not run the same noise.
    dsp::CardRandom Random;
};

using Tube = TRizudUdivInstrument;

// The numbers are the Param values written out, so renumbering the enum means changing them here
// too. The filter groups are missing because ParameterChanged deals with them before it gets this
// far.
const Tube::SetterRow Tube::kSetters[] = {
    {10, 10, [](Tube& C, int32_t, float v) { C.Gain = double(v) / 100.0; }},
    {11, 12, [](Tube& C, int32_t, float) { light::SetTune(C); }},
    {13, 13, [](Tube& C, int32_t iv, float) { C.FirstNoteEnvelopes = iv > 0; }},
    {14, 14, [](Tube& C, int32_t, float) { C.TubePolyphony = std::clamp(C.GetVoiceCount(), 1, kVoices); }},
    {15, 15, [](Tube& C, int32_t, float v) { C.GlideLength = v * float(C.Info->SamplesPerMs); }},
    {16, 16, [](Tube& C, int32_t, float v) { light::SetBendRange(C, v); }},
    {17, 17, [](Tube& C, int32_t iv, float) { C.TubeLength = std::clamp(iv, 4, 10000); }},
    {18, 18, [](Tube& C, int32_t, float v) { C.Each([&](TTubeVoice& x) { x.Envelope.SetAttack(v); }); }},
    {19, 19, [](Tube& C, int32_t, float v) { C.Each([&](TTubeVoice& x) { x.Envelope.SetDecay(v); }); }},
    {20, 20, [](Tube& C, int32_t, float v) { C.Each([&](TTubeVoice& x) { x.Envelope.SetSustain(v / 127.0f); }); }},
    {21, 21, [](Tube& C, int32_t, float v) { C.Each([&](TTubeVoice& x) { x.Envelope.SetRelease(v); }); }},
    {22, 22, [](Tube& C, int32_t iv, float) { C.NoiseInput = iv != 0; }},
    {23, 23, [](Tube& C, int32_t, float v) { C.Each([&](TTubeVoice& x) { x.Oscillator.SetWaveform(v); }); }},
    {24, 24,
     [](Tube& C, int32_t, float v) {
         // The exciter runs at ten times the note's frequency and does not follow the key played:
         // a setting that works out at 440 Hz gives 4400 Hz.
         C.Each([&](TTubeVoice& x) { x.Oscillator.SetFrequency(10.0f * FastNoteToHz(v)); });
     }},
    {25, 25,
     [](Tube& C, int32_t, float v) {
         // One parameter serves both inputs: the start phase of the oscillator and the range of
         // the noise. The lowest setting, 1, gives a range of 1000, so the range cannot reach
         // zero.
         C.OscPhase = v / 100.0f;
         const float phase = C.OscPhase;
         C.Each([&](TTubeVoice& x) { x.Noise.Range = int32_t(std::lround(phase * 100000.0f)); });
     }},
    {26, 26, [](Tube& C, int32_t, float v) { C.FbkAdjust = v / 100.0f; }},
    {27, 27, [](Tube& C, int32_t, float v) { C.FbkOffset = v / 100.0f; }},
    {28, 28, [](Tube& C, int32_t, float v) { C.DC = v / 100.0f; }},
    {29, 29, [](Tube& C, int32_t, float v) { C.ModAmount = v / 100.0f; }},
    {30, 30, [](Tube& C, int32_t, float v) { C.ModStep = 0.0001f * FastNoteToHz(v); }},
    {31, 31, [](Tube& C, int32_t, float v) { C.NoiseMod = v / 1000.0f; }},
    {32, 32, [](Tube& C, int32_t, float v) { C.PitchMod = v / 100.0f; }},
    {47, 47, [](Tube& C, int32_t, float v) { C.FbkScale = v / 100.0f; }},
    {53, 53, [](Tube& C, int32_t iv, float) { C.AllpassOn = iv == 1; }},
    {54, 55, [](Tube& C, int32_t, float) { C.AllpassTuning = C.Tuning(54); }},
    {56, 56, [](Tube& C, int32_t, float v) { C.AllpassFbk = v / 1000.0f; }},
    {57, 57, [](Tube& C, int32_t iv, float) { C.CombOn = iv == 1; }},
    {58, 59, [](Tube& C, int32_t, float) { C.CombTuning = C.Tuning(58); }},
    {60, 60, [](Tube& C, int32_t, float v) { C.CombFbk = v / 1000.0f; }},
    {61, 61, [](Tube& C, int32_t, float v) { C.Damp = v / 1000.0f; }},
    {62, 63, [](Tube& C, int32_t, float) { C.TubeTuning = C.Tuning(62); }},
    {64, 65, [](Tube& C, int32_t, float) { C.ShaperChanged.store(true, std::memory_order_release); }},
    {66, 66, [](Tube& C, int32_t, float v) { C.Each([&](TTubeVoice& x) { x.Saturator.SetBalance(v / 100.0f); }); }},
    {67, 67, [](Tube& C, int32_t, float v) { C.Each([&](TTubeVoice& x) { x.Saturator.SetKnee(v / 100.0f); }); }},
    {68, 68, [](Tube& C, int32_t, float v) { C.Each([&](TTubeVoice& x) { x.Saturator.SetLevel(v / 100.0f); }); }},
};

void Tube::ApplyRow(int32_t Index, int32_t I, float V)
{
    // The first row that holds the index wins and ends the search. An index without a row, such as
    // the reserved 33 to 36, changes nothing.
    for (const SetterRow& r : kSetters)
        if (Index >= r.First && Index <= r.Last) {
            r.Set(*this, I, V);
            return;
        }
}

} // namespace

// The card is created on the heap and only its handle is returned; no pointer to it is kept here.
TDSPPLuginX** TubeRizudUdivMain() { return (new TRizudUdivInstrument)->GetHandle(); }

} // namespace mono
