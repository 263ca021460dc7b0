// The rows of an oscillator block: each offset's name, kind, range and default beside what its
// change writes, so the declaration and the change dispatch read one row.

#include <stdexcept>
#include <string>

#include "cards/pam/pam_param_setters.h"
#include "dsp/dsp_oscillator_node.h"
#include "plugins/param_kind.h"

namespace pam {

// Builds the table of parameter rows for an oscillator block, together with the setters that turn
// a changed value into engine settings. DeclareBlockRows makes one builder over the caller's array
// and passes it through the seven group functions, which place rows by offset. A row carries its
// setter and the first offset of its run; a change therefore reaches the setter with At, the
// distance from that first offset, and one setter can serve a whole series. Setters scale the
// integer N or the value V and store it; where a helper call follows, the store comes first, since
// the helper is handed the change and not the new setting. Envelope rows are declared from one
// table, which the envelope setter reads again to find what to write.
class TOscRowBuilder {
public:
    // The builder holds a reference and owns no rows, so the array must outlive it.
    explicit TOscRowBuilder(std::array<TOscParamRow, kOscParamStride>& Rows) : rows_(Rows) {}

    // Fills the row at the offset and returns a reference to it, which lets Step, Real and the
    // HintPrefixed rows add to it afterwards. Decl, Step, Unit and HintPrefixed are not written
    // here and keep what the array held, so the array should arrive freshly constructed.
    TOscParamRow& Row(OscOffset Offset, std::string Literal, ParamKind Kind, int32_t Min, int32_t Max, int32_t Default,
                      uint8_t R, std::string Hint = {}, TOscSet Set = {})
    {
        const size_t k = size_t(Off(Offset));
        // The checked access comes first: an offset beyond the stride throws out_of_range here,
        // before the unchecked writes to declared_ and rows_ below. An offset used twice throws
        // logic_error, so a wrong multiplier in one of the loops shows up as an exception and not
        // as a silently overwritten row.
        if (declared_.at(k)) throw std::logic_error("a block offset declared twice");
        declared_[k] = true;
        TOscParamRow& r = rows_[k];
        // Many names are joined from pieces in a loop and die when this call returns, so the row
        // takes what KeepRowText gives back and not a pointer into the argument.
        r.Name = KeepRowText(std::move(Literal));
        r.Kind = Kind;
        r.Min = Min;
        r.Max = Max;
        r.Default = Default;
        r.Randomizable = R;
        r.Hint = KeepRowText(std::move(Hint));
        // By default the value range equals the integer range, which makes a row's units the same
        // in both. Real replaces these two after the call.
        r.ValueMin = float(Min);
        r.ValueMax = float(Max);
        r.Set = Set.Fn;
        // A negative First means the set names no run, and the row becomes the start of its own,
        // with At 0. A series passes its first offset instead: a set starting at PitchLfo1 gives
        // the third pitch LFO row At 2, which its setter uses as the array index.
        r.First = Set.First < 0 ? int16_t(k) : Set.First;
        return r;
    }
    // For rows with a setter and no hint. It forwards an empty hint, so a lambda can follow the
    // randomize flag directly.
    TOscParamRow& Row(OscOffset Offset, std::string Literal, ParamKind Kind, int32_t Min, int32_t Max, int32_t Default,
                      uint8_t R, TOscSet Set)
    {
        return Row(Offset, std::move(Literal), Kind, Min, Max, Default, R, std::string(), Set);
    }
    // A step of its own.
    void Step(OscOffset Offset, std::string Literal, ParamKind Kind, int32_t Min, int32_t Max, float Step,
              std::string Hint, TOscSet Set)
    {
        // Such rows have default 0 and are not randomizable. Their setters read V, because a step
        // such as 0.1 gives values that the integer N cannot hold.
        TOscParamRow& r = Row(Offset, std::move(Literal), Kind, Min, Max, 0, 0, std::move(Hint), Set);
        r.Decl = ParamDecl::Step;
        r.Step = Step;
    }
    // A value range apart from the integer range; the default is in value units.
    void Real(OscOffset Offset, std::string Literal, ParamKind Kind, int32_t Min, int32_t Max, float VMin, float VMax,
              int32_t Default, uint8_t Unit, std::string Hint, TOscSet Set)
    {
        // Row first copies the integer range into the value range, so the overrides below have to
        // come after it. Default passes through unchanged and must lie within VMin to VMax, not
        // within Min to Max: the pitch attack time has integers 1 to 8192 but a default of -3986.
        TOscParamRow& r = Row(Offset, std::move(Literal), Kind, Min, Max, Default, 0, std::move(Hint), Set);
        r.Decl = ParamDecl::Real;
        r.ValueMin = VMin;
        r.ValueMax = VMax;
        r.Unit = Unit;
    }
    // Declares a modulation source and its amount as two neighbouring offsets, the source first.
    // Callers that lay out a series must therefore step by 2. Hints set to false leaves both hints
    // empty.
    void Track(OscOffset Offset, const std::string& Src, const std::string& Amt, TOscSet Set, uint8_t R = 0,
               bool Hints = true)
    {
        // The start is settled before either row is written. Otherwise a set without a run would
        // have the amount row start a run of its own, and its At could not be told from the
        // source's.
        Set = Set.From(Offset);
        Row(Offset, Src, ParamKind::TrackSource, 0, 2048, 0, R, Hints ? kTrackSrcHint : "", Set);
        Row(Offset + 1, Amt, ParamKind::Level, -1502, 1502, 1000, R, Hints ? kTrackAmtHint : "", Set);
    }
    // Declares nine rows from F: on, type, cutoff, Q, bandwidth, then two source and amount pairs
    // at F + 5 and F + 7. Whoever places filters side by side must step by 9, and the enum must
    // keep nine offsets free for each.
    void Filter(OscOffset F, const std::string& Stem, int32_t On, int32_t Type, int32_t Cutoff, TOscSet Set,
                bool Pipe = false)
    {
        // Makes F the start of the run, so that a setter shared by many filters can find the
        // filter from K minus At and the part from At. The cutoff row, for instance, has At 2.
        Set = Set.From(F);
        Row(F, Stem + " On", ParamKind::OffOn, 0, 1, On, 0, "Filter on/off", Set);
        Row(F + 1, Stem + " Type", ParamKind::FilterType, 0, 256, Type, 0,
            "Filter type. LP=lowpass,HP=highpass,BP=Bandpass etc...", Set);
        Row(F + 2, Stem + " Cutoff", ParamKind::KiloHertz, 10, 16384, Cutoff, 0, "Filter cutoff frequency", Set);
        Row(F + 3, Stem + " Q", ParamKind::Ratio, 1, 1000, 1, 0, "Filter Q", Set);
        Row(F + 4, Stem + " Bandwidth", ParamKind::Ratio, 1, 1000, 1, 0,
            "Filter bandwidth. Only applies if type is bandpass or notch", Set);
        // Changes the names alone, not the layout: a pipe filter gets "PipeFlt1 Trk1Src" where
        // another gets "Flt1 Track1Src".
        const std::string t = Pipe ? " Trk" : " Track";
        Track(F + 5, Stem + t + "1Src", Stem + t + "1Amt", Set);
        Track(F + 7, Stem + t + "2Src", Stem + t + "2Amt", Set);
    }

private:
    std::array<TOscParamRow, kOscParamStride>& rows_;
    // Starts all false and lives as long as the builder, so duplicates are caught across the group
    // functions as well as within one. It does not report offsets that were left undeclared.
    std::array<bool, kOscParamStride> declared_{};
};

using Set = TPAMSynth::Setters;
using P = OscOffset;
using S = TPAMOscSettings;
using X = TOscChange;

// Declares level, tuning, pitch movement, detune and the first modulation pairs. Most setters here
// store one scaled value; the Tune, Finetune and Tune Diatonic rows are given none.
void Set::MixAndPitch(TOscRowBuilder& b)
{
    b.Row(P::Volume, " Volume", ParamKind::Level, -1502, 1502, 1000, 1, "Oscillator output amplitude",
          [](const X& x) { x.S.Volume = Level(x.V); });
    // Scales the MIDI style range to 0.0 to 1.0. The default 64 gives 64 / 127, about 0.504, so
    // the default is a shade above one half.
    b.Row(P::Pan, " Pan", ParamKind::Pan7, 0, 127, 64, 1, "Oscillator Panning",
          [](const X& x) { x.S.Pan = float(x.N) / 127.0f; });
    b.Row(P::Enabled, " Enabled", ParamKind::OffOn, 0, 1, 0, 1, "Power for osc", &Enabled);
    // The tune rows are the tune applier's, which reads all three.
    b.Row(P::Tune, " Tune", ParamKind::Decimal, -36, 36, 0, 0, "Number of semi-tones by which to adjust the pitch .");
    b.Row(P::Finetune, " Finetune", ParamKind::Cents, -100, 100, 0, 0,
          "Finetune in cents . ( A cent is 1 hundredth of a semi-tone )");
    b.Row(P::TuneDiatonic, " Tune Diatonic", ParamKind::OffOn, 0, 1, 0, 0,
          "To tune diatonically , the key signature you want must be active in the song . Use this for instruments "
          "that can stay in key .");
    // One set serves three rows, with At as the array index. PitchLfo1 to PitchLfo3 must stay
    // consecutive in the enum, since the loop reaches them by adding i; the same holds for the
    // amplitude rows.
    const TOscSet pitchLfo{P::PitchLfo1, [](const X& x) { x.S.PITCHLFO[size_t(x.At)] = Level(x.V); }};
    const TOscSet ampLfo{P::AmpLfo1, [](const X& x) { x.S.AMPLFO[size_t(x.At)] = Level(x.V); }};
    for (int32_t i = 0; i < 3; ++i) {
        const std::string n = std::to_string(i + 1);
        // The integer runs from 0 to 100 while the value runs from -1502 to 1502, so the setter
        // has to read V. Reading N would lose the negative half of the range.
        b.Real(P::PitchLfo1 + i, " PITCH->LFO" + n, ParamKind::Level, 0, 100, -1502, 1502, 0, 3,
               "Modulate pitch with LFO", pitchLfo);
        b.Real(P::AmpLfo1 + i, ".AMP->LFO" + n, ParamKind::Level, 0, 200, -1502, 1502, 0, 3,
               "Amount of LFO to modulate amplitude with.", ampLfo);
    }
    // The integer 0 to 200 becomes 0 to 60, in steps of 0.3; 100 gives 30. The index comes from
    // At, so PitchEnv2 must directly follow PitchEnv1 to land in element 1.
    const TOscSet pitchEnv{P::PitchEnv1, [](const X& x) { x.S.PITCHENV[size_t(x.At)] = float(x.N) * 0.3f; }};
    b.Row(P::PitchEnv1, " PITCH->ENV1", ParamKind::Ratio, 0, 200, 0, 0,
          "Pitch to Envelope - Midi note pitch will arrive at sustain", pitchEnv);
    b.Row(P::PitchEnv2, " PITCH->ENV2", ParamKind::Ratio, 0, 200, 0, 0,
          "Pitch to Envelope - Midi note pitch will arrive at sustain", pitchEnv);
    // V is stored as it is, in semitone steps of 0.1. The end and release rows work alike.
    b.Step(P::PattStart, ".PATT START", ParamKind::Decimal, -36, 36, 0.1f, "Pitch adjustment at start of note .",
           [](const X& x) { x.S.PATTSTART = x.V; });
    b.Step(P::PattEnd, ".PATT END", ParamKind::Decimal, -36, 36, 0.1f, "Pitch Adjustment at end of pitch attack",
           [](const X& x) { x.S.PATTEND = x.V; });
    // The value range is in timecents, 1200 to each doubling of time counted from one second, so
    // the default -3986 is about a tenth of a second. Time is handed the time field and its Inv
    // field in one call; write the time through it, so that the two cannot drift apart.
    b.Real(P::PattTime, ".PATT TIME", ParamKind::Timecents, 1, 8192, -13160, 12000, -3986, 1,
           "Length of Pitch Attack in milliseconds", [](const X& x) { Time(x, x.S.PATTTIME, x.S.PATTTIMEInv); });
    b.Step(P::PrelEnd, ".PREL END", ParamKind::Decimal, -36, 36, 0.1f, "Adjust pitch by this amount at note release.",
           [](const X& x) { x.S.PRELEND = x.V; });
    b.Real(P::PrelTime, ".PREL TIME", ParamKind::Timecents, 1, 1024, -13160, 12000, -3986, 1,
           "Length of Pitch Release in milliseconds", [](const X& x) { Time(x, x.S.PRELTIME, x.S.PRELTIMEInv); });
    // The default of 100 cents per key is stored as 1.0, and a negative setting is allowed down to
    // -12.0.
    b.Row(P::ScaleTune, "ScaleTune", ParamKind::Number, -1200, 1200, 100, 0, "Scaletune in cents",
          [](const X& x) { x.S.ScaleTune = x.V / 100.0f; });
    // HintPrefixed is set through the reference that Row returns, after the row is filled. The two
    // Func rows do the same.
    b.Row(P::RootKey, "RootKey", ParamKind::Number, 0, 127, 60, 0, "  Root Key", [](const X& x) {
         x.S.RootKey = x.V;
     }).HintPrefixed = true;
    b.Row(P::Phase, "Phase", ParamKind::Ratio, 0, 1000, 0, 0, [](const X& x) { x.S.Phase = float(x.N) / 1000.0f; });
    // Unlike the pitch times, this row's integer is itself in timecents, so N is converted
    // directly. The product is a count of samples at the rate in force when the setter runs, so
    // Info must be set by then.
    b.Row(P::Delay, "Delay", ParamKind::Timecents, -13160, 12000, -13160, 0, "Start delay for osc",
          [](const X& x) { x.S.Delay = TimecentsToMsInt(float(x.N)) * x.C.Info->SamplesPerMs; });
    // Fine and coarse of both detunes go to one function. They are passed without a shared run, so
    // At is 0 for all four and cannot tell them apart.
    b.Row(P::Detune1Fine, "Detune1 Fine", ParamKind::Bipolar, -1000, 1000, 0, 0, "Detune amount", &Detune);
    b.Row(P::Detune1Coarse, "Detune1 Coarse", ParamKind::Number, -37, 36, -37, 0,
          "Detune scalar in semi-tones. 0 is off.", &Detune);
    b.Row(P::Detune2Fine, "Detune2 Fine", ParamKind::Bipolar, -1000, 1000, 0, 0, "Detune amount", &Detune);
    b.Row(P::Detune2Coarse, "Detune2 Coarse", ParamKind::Number, -37, 36, -37, 0, "Detune scalar in semi-tones.",
          &Detune);
    const TOscSet tracks{P::AmpTrack1Src, &Track<&S::TrackSrc, &S::TrackAmt>};
    // The order of these names is the order of the offsets: name i is declared at AmpTrack1Src + 2
    // * i. PitchTrack1, with i = 4, lands eight offsets after the first. Reordering the names
    // would relabel rows without moving what they control.
    const char* names[] = {"AmpTrack1", "AmpTrack2", "PanTrack1", "PanTrack2", "PitchTrack1", "PitchTrack2"};
    for (int32_t i = 0; i < 6; ++i)
        b.Track(P::AmpTrack1Src + 2 * i, std::string(names[i]) + "Src", std::string(names[i]) + "Amt", tracks);
    // 100 is stored as 1.0, and the top of the range, 2000, as 20.0. The envelopes' own Speed rows
    // use the same scale.
    b.Row(P::ESpeed, "ESpeed", ParamKind::Hundredths, 0, 2000, 100, 0, "Speed for all envelopes in osc",
          [](const X& x) { x.S.ESpeed = float(x.N) / 100.0f; });
    b.Row(P::ESpeedMode, "ESpeedMode", ParamKind::Number, 0, 16, 0, 0, "Osc speed mode",
          [](const X& x) { x.S.ESpeedMode = int16_t(x.N); });
}

// Declares pitch shift, audio input, ring modulation and vocoder rows. Amounts are just scaled and
// stored, while a change of mode or function also calls ResourcesRoutines or asks for an
// oscillator rebuild; a new mode row has to be sorted into one kind or the other.
void Set::ShiftInputRM(TOscRowBuilder& b)
{
    // The mode is stored before the call, because ResourcesRoutines receives the change alone and
    // can find the new mode nowhere but in the settings. Swapping the two lines would have it work
    // from the old mode.
    b.Row(P::PitchShiftMode, "PitchShift Mode", ParamKind::Number, 0, 16, 0, 0, [](const X& x) {
        x.S.PitchShiftMode = x.N;
        ResourcesRoutines(x);
    });
    b.Row(P::PitchShiftCoarse, "PitchShift Coarse", ParamKind::Number, -48, 48, 0, 0,
          [](const X& x) { x.S.PitchShiftCoarse = float(x.N); });
    b.Row(P::PitchShiftFine, "PitchShift Fine", ParamKind::Thousandths, -1000, 1000, 0, 0,
          [](const X& x) { x.S.PitchShiftFine = float(x.N) / 1000.0f; });
    b.Row(P::PitchShiftShiftFrq, "PitchShift ShiftFrq", ParamKind::Thousandths, 0, 1000, 400, 0,
          [](const X& x) { x.S.PitchShiftShiftFrq = float(x.N) / 1000.0f; });
    b.Row(P::AudioInIndex, "AudioIn Index", ParamKind::Number, 0, 32, 0, 0, [](const X& x) { x.S.AudioInIndex = x.N; });
    // The mode asks for a rebuild of the slot, which the index and channel rows beside it do not.
    // The new mode must be in the settings before the request is made.
    b.Row(P::AudioInMode, "AudioIn Mode", ParamKind::Number, 0, 32, 0, 0, [](const X& x) {
        x.S.AudioInMode = x.N;
        x.C.RequestOscRebuild(x.Slot);
    });
    b.Row(P::AudioInChannel, "AudioIn Channel", ParamKind::Number, 0, 16, 0, 0,
          [](const X& x) { x.S.AudioInChannel = x.N; });
    b.Row(P::AudioInCoarse, "AudioIn Coarse", ParamKind::Number, -48, 48, 0, 0,
          [](const X& x) { x.S.AudioInCoarse = float(x.N); });
    b.Row(P::AudioInFine, "AudioIn Fine", ParamKind::Thousandths, -1000, 1000, 0, 0,
          [](const X& x) { x.S.AudioInFine = float(x.N) / 1000.0f; });
    // The default 1000 is stored as 1.0 and the range reaches -2.0, so tracking can be doubled or
    // reversed.
    b.Row(P::AudioInFrqTrack, "AudioIn FrqTrack", ParamKind::Thousandths, -2000, 2000, 1000, 0,
          [](const X& x) { x.S.AudioInFrqTrack = float(x.N) / 1000.0f; });
    b.Row(P::AudioInShiftFrq, "AudioIn ShiftFrq", ParamKind::Thousandths, 0, 1000, 400, 0,
          [](const X& x) { x.S.AudioInShiftFrq = float(x.N) / 1000.0f; });
    b.Row(P::RMMode, "RM Mode", ParamKind::Number, 0, 32, 0, 0, [](const X& x) {
        x.S.RMMode = x.N;
        ResourcesRoutines(x);
    });
    b.Row(P::RMFunc, "RM Func", ParamKind::Number, 0, 32, 0, 0, [](const X& x) {
        x.S.RMFunc = int16_t(x.N);
        ResourcesRoutines(x);
    });
    b.Row(P::RMConvMode, "RM ConvMode", ParamKind::Number, 0, 32, 0, 0, [](const X& x) {
        x.S.RMConvMode = int16_t(x.N);
        ResourcesRoutines(x);
    });
    b.Row(P::RMConvInLen, "RM ConvInLen", ParamKind::Thousandths, 0, 1000, 50, 0,
          [](const X& x) { x.S.RMConvInLen = float(x.N) / 1000.0f; });
    b.Row(P::RMConvIRLen, "RM ConvIRLen", ParamKind::Thousandths, 0, 1000, 50, 0,
          [](const X& x) { x.S.RMConvIRLen = float(x.N) / 1000.0f; });
    b.Row(P::RMVocodeMode, "RMVocode Mode", ParamKind::Number, 0, 32, 0, 0, [](const X& x) {
        x.S.RMVocodeMode = int16_t(x.N);
        ResourcesRoutines(x);
    });
    // The stored number is the complement of the shown one: the default 980 becomes 0.02, 0
    // becomes 1.0 and 1000 becomes 0.0. Code that reads the field must expect small numbers for
    // strong settings.
    b.Row(P::RMVocodeModSmooth, "RMVocodeModSmooth", ParamKind::Thousandths, 0, 1000, 980, 0,
          [](const X& x) { x.S.RMVocodeModSmooth = 1.0f - float(x.N) / 1000.0f; });
    b.Row(P::RMVocodeModBoost, "RMVocodeModBoost", ParamKind::Thousandths, 0, 1000, 10, 0,
          [](const X& x) { x.S.RMVocodeModBoost = float(x.N) / 1000.0f; });
    b.Row(P::RMVocodeCarrBoost, "RMVocodeCarrBoost", ParamKind::Thousandths, 0, 1000, 10, 0,
          [](const X& x) { x.S.RMVocodeCarrBoost = float(x.N) / 1000.0f; });
    b.Row(P::VocodeAmp, "VocodeAmp", ParamKind::Level, -1502, 1502, 1000, 0,
          [](const X& x) { x.S.VocodeAmp = Level(float(x.N)); });
    b.Row(P::VocodeNumBands, "VocodeNumBands", ParamKind::Number, 1, 32, 4, 0,
          [](const X& x) { x.S.VocodeNumBands = int16_t(x.N); });
    // All twelve bands carry the first band's literals.
    const TOscSet bands{P::VocodeBand1Amp, &Vocode};
    // Amplitudes take the even places and frequencies the odd ones, 24 rows in a single run. Band
    // k has At 2 * k and 2 * k + 1, so the last frequency has At 23. Frequency defaults climb by
    // 74 from 30 to 844, spreading the bands evenly over the range of 0 to 1000.
    for (int32_t k = 0; k < 12; ++k) {
        b.Row(P::VocodeBand1Amp + 2 * k, "VocodeBand1Amp", ParamKind::Level, -1502, 1502, 1000, 0, bands);
        b.Row(P::VocodeBand1Frq + 2 * k, "VocodeBand1Frq", ParamKind::Thousandths, 0, 1000, 30 + 74 * k, 0, bands);
    }
}

// Declares the processing stages: two functions, four filters, the FFT filter and the distortion.
// FFT values may be kept in the settings, in the FFTFilter object, or in both, and the object may
// be null.
void Set::Stages(TOscRowBuilder& b)
{
    // The number is stored as Func1Kind, then Routines is called with the change. Func2 follows
    // the same order.
    b.Row(P::Func1, "Func1", ParamKind::Number, 0, 128, 0, 0, " Func1", [](const X& x) {
         x.S.Func1Kind = x.N;
         Routines(x);
     }).HintPrefixed = true;
    b.Row(P::Func2, "Func2", ParamKind::Number, 0, 128, 0, 0, " Func2", [](const X& x) {
         x.S.Func2Kind = x.N;
         Routines(x);
     }).HintPrefixed = true;
    // Nine rows per filter, so filter f starts at Flt1On + 9 * f and the four fill 36 offsets.
    // Each is a run of its own, which lets FilterRow serve them all.
    for (int32_t f = 0; f < 4; ++f)
        b.Filter(P::Flt1On + 9 * f, "Flt" + std::to_string(f + 1), 0, 0, 4096, &FilterRow);
    // The switch is kept in the settings whether or not a filter object exists, and passed on if
    // one does. ResourcesRoutines comes last, so it finds both up to date.
    b.Row(P::FFTFilterEnabled, " FFT Filter Enabled", ParamKind::OffOn, 0, 1, 0, 1, [](const X& x) {
        x.S.FFTFilterEnabled = Switch(x.N);
        if (x.S.FFTFilter) x.S.FFTFilter->Enabled = x.N > 0;
        ResourcesRoutines(x);
    });
    b.Row(P::FFTFilterMode, " FFT Filter Mode", ParamKind::FilterKind, 0, 32, 0, 1, [](const X& x) {
        // Just the filter object takes the mode. Without one the setter does nothing, as with the
        // size below and the band gains.
        if (x.S.FFTFilter) x.S.FFTFilter->FilterType = x.N;
    });
    // N is an exponent-like index that FFTPoints turns into the Size stored, so it must not be
    // written to Size directly. SetOscFFT follows the write, and is called for the slot even when
    // there is no filter object.
    b.Row(P::FFTFilterSize, " FFT Filter Size", ParamKind::FftSize, 4, 16, 8, 1, [](const X& x) {
        if (x.S.FFTFilter) x.S.FFTFilter->Size = FFTPoints(x.N);
        x.C.SetOscFFT(x.Slot, true);
    });
    // Here FFTFilter is the helper, not the settings' pointer of the same name: it gets the
    // change, the member to write and the value. The overlap has to be passed on before SetOscFFT
    // runs. The default 500 gives 0.5.
    b.Row(P::FFTWindowAmt, " FFT Window Amt", ParamKind::Thousandths, 0, 1000, 500, 1, [](const X& x) {
        x.S.FFTWindowAmt = float(x.N) / 1000.0f;
        FFTFilter(x, &TFFTSettings::OverlapFraction, x.S.FFTWindowAmt);
        x.C.SetOscFFT(x.Slot, true);
    });
    b.Row(P::FFTCutoff, " FFT Cutoff", ParamKind::Thousandths, 0, 1000, 100, 1,
          [](const X& x) { FFTFilter(x, &TFFTSettings::Cutoff, float(x.N) / 1000.0f); });
    // Divided by 10000, not 1000, so the whole range moves the cutoff by at most 0.1 either way
    // and one step is a tenth of a cutoff step. The bandwidth's fine row uses the same ratio.
    b.Row(P::FFTFine, " FFT Fine", ParamKind::Thousandths, -1000, 1000, 0, 1, [](const X& x) {
        x.S.FFTFine = float(x.N) / 10000.0f;
        FFTFilter(x, &TFFTSettings::CutoffOffset, x.S.FFTFine);
    });
    b.Row(P::FFTBandwidth, " FFT Bandwidth", ParamKind::Thousandths, 0, 1000, 100, 1,
          [](const X& x) { FFTFilter(x, &TFFTSettings::Bandwidth, float(x.N) / 1000.0f); });
    b.Row(P::FFTBandwidthFine, " FFT Bandwidth Fine", ParamKind::Thousandths, -1000, 1000, 0, 1, [](const X& x) {
        x.S.FFTBandwidthFine = float(x.N) / 10000.0f;
        FFTFilter(x, &TFFTSettings::BandwidthOffset, x.S.FFTBandwidthFine);
    });
    b.Row(P::FFTBase, " FFT Base", ParamKind::Thousandths, 0, 1000, 0, 1, [](const X& x) {
        x.S.FFTBase = float(x.N) / 1000.0f;
        FFTFilter(x, &TFFTSettings::LowLimit, x.S.FFTBase);
    });
    // Stored as FFTBase2 and passed on as the upper limit, while the row before sets the lower.
    // Their defaults, 1000 and 0, give the limits 1.0 and 0.0.
    b.Row(P::FFTRange, " FFT Base", ParamKind::Thousandths, 0, 1000, 1000, 1, [](const X& x) {
        x.S.FFTBase2 = float(x.N) / 1000.0f;
        FFTFilter(x, &TFFTSettings::HighLimit, x.S.FFTBase2);
    });
    // At is the index into BandGains, from 0 to 4 for the five rows declared below. Adding rows to
    // this run needs a BandGains array that is large enough, as the index is not checked here.
    const TOscSet fftBands{P::FFTBand1, [](const X& x) {
                               if (x.S.FFTFilter) x.S.FFTFilter->BandGains[x.At] = Level(float(x.N));
                           }};
    for (int32_t k = 0; k < 5; ++k)
        b.Row(P::FFTBand1 + k, " FFT Band" + std::to_string(k + 1), ParamKind::Level, -1502, 1502, 1000, 1, fftBands);
    // The trailing 1 makes both rows randomizable and false leaves their hints empty. Pair is
    // given the two fields by name, so these tracks need no array index.
    b.Track(P::FFTCutoffTrackSrc, "FFT Cutoff Track Src", "FFT Cutoff Track Amt",
            &Pair<&S::FFTCutoffTrackSrc, &S::FFTCutoffTrackAmt>, 1, false);
    b.Track(P::FFTBandwidthTrackSrc, "FFT Bandwidth Track Src", "FFT Bandwidth Track Amt",
            &Pair<&S::FFTBandwidthTrackSrc, &S::FFTBandwidthTrackAmt>, 1, false);
    b.Row(P::FFTSmooth, " FFT Smooth", ParamKind::Thousandths, -1000, 1000, 0, 1, [](const X& x) {
        x.S.FFTSmooth = float(x.N) / 1000.0f;
        FFTFilter(x, &TFFTSettings::Slope, x.S.FFTSmooth); // the band edges' smoothing
    });
    // Mode, type and clip mode call Routines after the store. The gains, input volume and dry/wet
    // amounts below are stored and nothing more.
    b.Row(P::DistMode, "Dist mode", ParamKind::OffOn, 0, 1, 0, 0, "On/off for osc distortion.", [](const X& x) {
        x.S.DistMode = Switch(x.N);
        Routines(x);
    });
    b.Row(P::DistType, "Dist type", ParamKind::Number, 0, 64, 0, 0, "Distortion type.", [](const X& x) {
        x.S.DistType = x.N;
        Routines(x);
    });
    b.Row(P::DistGain, "Dist gain", ParamKind::Thousandths, 0, 2000, 200, 0, "Distortion gain",
          [](const X& x) { x.S.DistGain = x.V / 1000.0f; });
    // A tenth of the coarse gain's scale: 1000 is 0.1 here but 1.0 in the gain row, so the fine
    // row shifts the default gain of 0.2 by up to half.
    b.Row(P::DistGainFine, "Dist gain fine", ParamKind::Thousandths, -1000, 1000, 0, 0, "Distortion gain fine",
          [](const X& x) { x.S.DistGainFine = x.V / 10000.0f; });
    b.Row(P::DistInpVol, "Dist InpVol", ParamKind::Thousandths, -1000, 1000, 700, 0, "Distortion input volume",
          [](const X& x) { x.S.DistInpVol = x.V / 1000.0f; });
    // Threshold, center and smoothing share DistCurve, so a change to any of the three passes
    // through the same function.
    b.Row(P::DistClip, " Dist Clip", ParamKind::Level, 0, 1502, 1000, 0, "Dist clip threshold", &DistCurve);
    b.Row(P::DistClipCenter, " Dist Clip Center", ParamKind::Thousandths, -1000, 1000, 0, 0, "Dist Clip Center",
          &DistCurve);
    b.Row(P::DistClipSmooth, " Dist Clip Smooth", ParamKind::Thousandths, 0, 1000, 500, 0, "Dist Clip Smooth",
          &DistCurve);
    b.Row(P::DistClipMode, "Dist Clip Mode", ParamKind::Number, 0, 16, 1, 0, "Distortion clip", [](const X& x) {
        x.S.DistClipMode = x.N;
        Routines(x);
    });
    b.Row(P::DistDryWet, "Dist Dry Wet", ParamKind::Thousandths, 0, 1000, 500, 0, "Dry Wet",
          [](const X& x) { x.S.DistDryWet = x.V / 1000.0f; });
    const TOscSet distTracks{P::DistTrack1Src, &Track<&S::DistTrackSrc, &S::DistTrackAmt, true>};
    // Three pairs at steps of 2 take six offsets from DistTrack1Src, and the number in the name is
    // k + 1.
    for (int32_t k = 0; k < 3; ++k) {
        const std::string n = std::to_string(k + 1);
        b.Track(P::DistTrack1Src + 2 * k, "Dist Track" + n + "Src", "Dist Track" + n + "Amt", distTracks);
    }
}

// Declares where the wave comes from and how it is read: wave shaping, sends, source choice,
// sampler, key and velocity limits, stage order and harmonics. Setters here differ mainly in the
// helper they end with, Capture, RebuildCapture or Bank; a new row should end with the one its
// neighbours use.
void Set::Sources(TOscRowBuilder& b)
{
    // The shape rows store V / 1000 and then call Capture, so 500 is 0.5. Storing first matters,
    // because Capture is not passed the new value.
    b.Row(P::DynVWSPW, "DynVWSPW", ParamKind::Thousandths, 0, 1000, 500, 1, [](const X& x) {
        x.S.DynVWSPW = x.V / 1000.0f;
        Capture(x);
    });
    b.Row(P::DynVWSCurve, "DynVWSCurve", ParamKind::Thousandths, 0, 1000, 500, 1, [](const X& x) {
        x.S.DynVWSCurve = x.V / 1000.0f;
        Capture(x);
    });
    b.Row(P::DynVWSSkew, "DynVWSSkew", ParamKind::Thousandths, 0, 1000, 500, 1, [](const X& x) {
        x.S.DynVWSSkew = x.V / 1000.0f;
        Capture(x);
    });
    b.Row(P::DynVWSPhase, "DynVWSPhase", ParamKind::Thousandths, 0, 1000, 0, 1, [](const X& x) {
        x.S.DynVWSPhase = x.V / 1000.0f;
        Capture(x);
    });
    b.Row(P::DynVWSSpeed, "DynVWSSpeed", ParamKind::Thousandths, -1000, 1000, 0, 1, [](const X& x) {
        x.S.DynVWSSpeed = x.V / 1000.0f;
        Capture(x);
    });
    // One step is 0.0001, ten times finer than the speed row's, and the full range is 0.1 either
    // way.
    b.Row(P::DynVWSFine, "DynVWSFine", ParamKind::Thousandths, -1000, 1000, 0, 1, [](const X& x) {
        x.S.DynVWSFine = x.V / 10000.0f;
        Capture(x);
    });
    // The length is stored as a whole number, not scaled. It is the one row of this group that
    // calls Routines too, after Capture.
    b.Row(P::DynVWSLen, "DynVWSLen", ParamKind::Number, 0, 512, 64, 1, [](const X& x) {
        x.S.DynVWSLen = int16_t(x.N);
        Capture(x);
        Routines(x);
    });
    const TOscSet dynTracks{P::DynPWTrkSrc, &Track<&S::DynTrackSrc, &S::DynTrackAmt>};
    // The pairs are named in this array's order, counted from DynPWTrkSrc. It is not the order of
    // the value rows above, where phase comes before speed, so do not sort one to match the other.
    const char* dyn[] = {"DynPW", "DynCurve", "DynSkew", "DynSpeed", "DynLen", "DynPhase"};
    for (int32_t k = 0; k < 6; ++k)
        b.Track(P::DynPWTrkSrc + 2 * k, std::string(dyn[k]) + " TrkSrc", std::string(dyn[k]) + " TrkAmt", dynTracks);
    // The two sends and their mix go to the same function, so a change to one of them can take the
    // other two into account.
    b.Row(P::FXSend, "FXSend", ParamKind::Level, -1502, 1502, 1000, 0, "Amount of osc sent to FX", &Sends);
    b.Row(P::DrySend, "DrySend", ParamKind::Level, -1502, 1502, 1000, 0, "Amount of dry osc signal to output", &Sends);
    b.Row(P::FXDryMix, "FXDryMix", ParamKind::Ratio, 0, 1000, 500, 0, "FX/Dry send mix", &Sends);
    b.Row(P::Out, " Out", ParamKind::Level, -1502, 1502, 1000, 1, "Amount of oscillator you actually hear",
          [](const X& x) { x.S.Out = Level(x.V); });
    b.Row(P::Source, " Source.", ParamKind::Number, 0, 128, 0, 1, "Source selector. The source of the wave.", &Source);
    b.Row(P::XWave, " X-Wave", ParamKind::Waveform, 0, 255, 6, 1,
          "Default wave selector. If source is X-256 or X-Free, the wave to use.", &XWave);
    // This row and the four after it end with RebuildCapture where the shape rows above call
    // Capture.
    b.Row(P::Mirror, " Mirror", ParamKind::Thousandths, 0, 1000, 0, 1, "Factor of calculated sample length to mirror",
          [](const X& x) {
              x.S.Mirror = x.V / 1000.0f;
              RebuildCapture(x);
          });
    b.Row(P::ResetNewNote, " Reset NewNote", ParamKind::OffOn, 0, 1, 1, 1, "Reset wave and phase for new note.",
          [](const X& x) {
              x.S.ResetNewNote = Switch(x.N);
              RebuildCapture(x);
          });
    b.Row(P::SmoothFactor, " Smooth factor", ParamKind::Number, 0, 24, 0, 1, "Smooth", [](const X& x) {
        x.S.SmoothFactor = int16_t(x.N);
        RebuildCapture(x);
    });
    b.Row(P::UseShape, " UseShape", ParamKind::OffOn, 0, 1, 0, 1, "Use Shape Envelope", [](const X& x) {
        x.S.UseShape = Switch(x.N);
        RebuildCapture(x);
    });
    b.Row(P::Normalize, " Normalize", ParamKind::OffOn, 0, 1, 0, 1, "Normalize VWS/PAM", [](const X& x) {
        x.S.Normalize = Switch(x.N);
        RebuildCapture(x);
    });
    // The lambda stores the number in the field Bank, then calls the function Bank with the
    // change. Patch, envelope use, quality and channel also end in that call, each after storing
    // its own field.
    b.Row(P::Bank, " Bank", ParamKind::Number, 0, 128, 0, 1, [](const X& x) {
        x.S.Bank = x.N;
        Bank(x);
    });
    b.Row(P::Patch, " Patch", ParamKind::SamplePatch, 0, 127, 0, 1, "Patch if samplerbank loaded.", [](const X& x) {
        x.S.Patch = x.N;
        Bank(x);
    });
    b.Row(P::UsePatchEnv, " Use Patch Env", ParamKind::OffOn, 0, 1, 0, 1,
          "Specifies to use envelopes of instrument in sampler.", [](const X& x) {
              x.S.UsePatchEnv = Switch(x.N);
              Bank(x);
          });
    b.Row(P::Quality, " Quality", ParamKind::Interpolation, 0, 16, 0, 1, "Quality of wave, only if source is patch.",
          [](const X& x) {
              x.S.Quality = int16_t(x.N);
              Bank(x);
          });
    // Besides Bank this asks for a rebuild of the slot. The field is stored before both calls, and
    // the rebuild is requested last.
    b.Row(P::SamplerChannel, " SamplerChannel", ParamKind::Number, 0, 32, 0, 1, "Sampler channel mode", [](const X& x) {
        x.S.SamplerChannel = x.N;
        Bank(x);
        x.C.RequestOscRebuild(x.Slot);
    });
    b.Row(P::VWSSpeed, " VWS Speed", ParamKind::Thousandths, 0, 1000, 0, 1,
          [](const X& x) { x.S.VWSSpeed = float(x.N) / 1000.0f; });
    // The fine rows of the two speeds divide by 10000: the default 1000 gives 0.1 and the range
    // ends at 0.2 either way. The coarse rows divide by 1000.
    b.Row(P::VWSSpeedFine, " VWS Speed Fine", ParamKind::Thousandths, -2000, 2000, 1000, 1,
          [](const X& x) { x.S.VWSSpeedFine = float(x.N) / 10000.0f; });
    b.Row(P::VWSReadSpeed, " VWS Read Speed", ParamKind::Thousandths, 0, 1000, 0, 1,
          [](const X& x) { x.S.VWSReadSpeed = float(x.N) / 1000.0f; });
    b.Row(P::VWSReadSpeedFine, " VWS Read Speed Fine", ParamKind::Thousandths, -2000, 2000, 700, 1,
          [](const X& x) { x.S.VWSReadSpeedFine = float(x.N) / 10000.0f; });
    b.Row(P::VWSWaveLen, " VWS Wave Len", ParamKind::Number, 0, 2048, 100, 1,
          [](const X& x) { x.S.VWSWaveLen = float(x.N); });
    // 100 units make one stored step: the default 2400 is 24.0 and the top, 12700, is 127.0, the
    // highest MIDI key number.
    b.Row(P::VWSPitch, " VWS Pitch", ParamKind::Hundredths, 0, 12700, 2400, 1,
          [](const X& x) { x.S.VWSPitch = float(x.N) / 100.0f; });
    // Divided by 1000, unlike the fine speed rows, so this one reaches 2.0 either way.
    b.Row(P::VWSPitchFine, " VWS PitchFine", ParamKind::Thousandths, -2000, 2000, 0, 1,
          [](const X& x) { x.S.VWSPitchFine = float(x.N) / 1000.0f; });
    b.Row(P::VWSInterp, " VWS Interp", ParamKind::Number, 0, 16, 0, 1,
          [](const X& x) { x.S.VWSInterp = int16_t(x.N); });
    const TOscSet vwsTracks{P::VWSSpeedTrackSrc, &Track<&S::VWSTrackSrc, &S::VWSTrackAmt>};
    const char* vws[] = {"VWSSpeedTrack", "VWSReadSpeedTrack", "VWSWaveLenTrack", "VWSPitchTrack"};
    for (int32_t k = 0; k < 4; ++k)
        b.Track(P::VWSSpeedTrackSrc + 2 * k, std::string(vws[k]) + "Src", std::string(vws[k]) + "Amt", vwsTracks);
    // The defaults of these four rows, 0 and 127, span all MIDI keys and velocities, so a new
    // oscillator is not limited. Each limit is stored by itself, and none is compared with its
    // partner here.
    b.Row(P::KeyMin, " KeyMin", ParamKind::Number, 0, 127, 0, 1, [](const X& x) { x.S.KeyMin = x.N; });
    b.Row(P::KeyMax, " KeyMax", ParamKind::Number, 0, 127, 127, 1, [](const X& x) { x.S.KeyMax = x.N; });
    b.Row(P::VelMin, " VelMin", ParamKind::Number, 0, 127, 0, 1, [](const X& x) { x.S.VelMin = x.N; });
    b.Row(P::VelMax, " VelMax", ParamKind::Number, 0, 127, 127, 1, [](const X& x) { x.S.VelMax = x.N; });
    // Pairs a stage's name with its hint, so the loop below can give both to the row at the same
    // place.
    struct OrderRow {
        const char* Literal;
        const char* Hint;
    };
    // An entry's place is its offset from RMOrder and also its default position. There are twelve
    // entries, and kStageCount must not exceed that, or the loop would read past the end of the
    // array.
    const OrderRow orders[] = {{" RMOrder", "Order of RM process in osc fx"},
                               {" Formant Order", "Order of formant process in osc fx"},
                               {" Pipe Order", "Order of Pipe process in osc fx"},
                               {" Flt1 Order", "Order of filter1 process in osc fx"},
                               {" Flt2 Order", "Order of filter2 process in osc fx"},
                               {" Flt3 Order", "Order of filter3 process in osc fx"},
                               {" Flt4 Order", "Order of filter4 process in osc fx"},
                               {" FFTFlt Order", "FFTFlt order"},
                               {" Dist Order", "Order of distortion process in osc fx"},
                               {" PitchShift Order", "PitchShift order"},
                               {" Func1 Order", "Func1 order"},
                               {" Func2 Order", "Func2 order"}};
    const TOscSet order{P::RMOrder, &Order};
    // The default is k itself, so unchanged settings run from RM at 0 to Func2 at 11, with Dist at
    // 8. The range of 0 to 16 allows equal positions, and the declaration does not prevent them.
    for (int32_t k = 0; k < kStageCount; ++k)
        b.Row(P::RMOrder + k, orders[k].Literal, ParamKind::Number, 0, 16, k, 1, orders[k].Hint, order);
    b.Filter(P::SourceFltOn, "SourceFlt", 0, 0, 4096, &FilterRow);
    // The mode is stored, then a rebuild is requested, then ResourcesRoutines and Capture run. The
    // waveguide switch uses the same sequence; keep the store first, since none of the three calls
    // is given the mode.
    b.Row(P::HarmonicsMode, " Harmonics Mode", ParamKind::Number, 0, 16, 0, 1, "Harmonics on/off switch",
          [](const X& x) {
              x.S.HarmonicsMode = x.N;
              x.C.RequestOscRebuild(x.Slot);
              ResourcesRoutines(x);
              Capture(x);
          });
    // Five settings rows share a run counted from HarmonicsUseLen, so HarmonicsSetting can tell
    // them apart by At, as long as the enum keeps them together.
    const TOscSet settings{P::HarmonicsUseLen, &HarmonicsSetting};
    b.Row(P::HarmonicsUseLen, " Harmonics UseLen", ParamKind::Number, 0, 128, 32, 1, "Number of harmonics to process",
          settings);
    b.Row(P::HarmonicsWaveLen, " Harmonics WaveLen", ParamKind::Number, 0, 1024, 128, 1, "Length of harmonics table",
          settings);
    b.Row(P::HarmonicsAmpLog, " Harmonics AmpLog", ParamKind::Number, 0, 8, 1, 1,
          "Amp log, or curve of amplitude. Smaller values get smaller.", settings);
    b.Row(P::HarmonicsTrackMode, " Harmonics TrackMode", ParamKind::Number, 0, 16, 0, 1, "Track type", settings);
    b.Row(P::HarmonicsNormalize, " Harmonics Normalize", ParamKind::Number, 0, 16, 0, 1, "Normalize harmonics wave",
          settings);
    const TOscSet mods{P::HarmonicsMod1Base, &Harmonics};
    // Sixteen modulators of five rows form a single run of 80. At is 5 * j plus the part, so the
    // amplitude of the fourth, with j = 3, has At 17: 17 / 5 is 3 and 17 % 5 is 2. A sixth part
    // would change the stride here and in whatever decodes At.
    for (int32_t j = 0; j < 16; ++j) {
        const std::string h = " HarmonicsMod" + std::to_string(j + 1);
        const OscOffset o = P::HarmonicsMod1Base + 5 * j;
        // The base starts at -1, one below the lowest key number, while the range starts at 0.
        b.Row(o, h + "Base", ParamKind::Number, -1, 127, -1, 1, "Base of harmonics modulator range", mods);
        b.Row(o + 1, h + "Range", ParamKind::Number, 0, 127, 0, 1, "Range of harmonics modulator range", mods);
        b.Row(o + 2, h + "Amp", ParamKind::Level, -1502, 1502, 1000, 1, "Amp for harmonics range", mods);
        b.Row(o + 3, h + "TrackSrc", ParamKind::TrackSource, 0, 2048, 0, 1, "Track Src for range", mods);
        b.Row(o + 4, h + "TrackAmt", ParamKind::Level, -1502, 1502, 1000, 1, "Track amount for range", mods);
    }
    // The amount is stored as hundredths, 100 being 1.0, and RecomputeGlide then runs on the synth
    // as a whole: it is not told which slot changed.
    b.Row(P::GlideAmt, " GlideAmt", ParamKind::Hundredths, 0, 2000, 100, 1, [](const X& x) {
        x.S.GlideAmt = float(x.N) / 100.0f;
        x.C.RecomputeGlide();
    });
    b.Row(P::NNMode, " NNMode", ParamKind::Number, 0, 64, 0, 1, "Configures the New Note behaviour of the oscillator",
          [](const X& x) { x.S.NNMode = x.N; });
    // This value lives in an array of the synth, indexed by slot, and not in the oscillator's
    // settings. 100 is stored as 1.0, and the range reaches 2.0 either way.
    b.Row(P::VModX, " VModX", ParamKind::Hundredths, -200, 200, 100, 1,
          "Base level adjust for apply of VMod to osc amp. Gets Seq64 gate down to 0 etc...",
          [](const X& x) { x.C.VModX[size_t(x.Slot)] = float(x.N) / 100.0f; });
    // Seven placeholder rows, Reserved4 to Reserved10, without setters. They keep their offsets
    // taken and named, so the offsets of the rows around them stay put.
    for (int32_t k = 0; k < 7; ++k)
        b.Row(P::Reserved4 + k, "Reserved" + std::to_string(4 + k), ParamKind::Number, 0, 1000, 0, 1,
              "Reserved, do not use");
}

namespace {

// A pipe value of the integer n, converted, then the pipe reset.
float Whole(const X& x) { return float(x.N); }
float Thousandth(const X& x) { return float(x.N) / 1000.0f; }
// Divides by the sample rate as well: 6000 at 48000 Hz is 6 / 48000, or 0.000125. The result holds
// for the rate at the moment of the change.
float PerSample(const X& x) { return float(x.N) / 1000.0f / x.Rate(); }
// Wraps Level to take a change, because PipeReset accepts converters of that one signature.
float LevelOf(const X& x) { return Set::Level(float(x.N)); }
// Field and converter are template arguments, so each use is a plain function that fits a row's
// setter, with no state to carry.
template <auto Field, float (*Convert)(const X&)> void PipeReset(const X& x)
{
    // The field is written before Pipe runs, as Pipe gets the change and has to find the converted
    // value in the settings.
    x.S.*Field = Convert(x);
    Set::Pipe(x);
}

} // namespace

// Declares the string waveguide, then the pipe. String amounts are stored and left at that, while
// most pipe rows go through PipeReset. Whether a row resets the pipe is therefore a choice to make
// when adding one.
void Set::StringAndPipe(TOscRowBuilder& b)
{
    b.Row(P::WGEnabled, " WG Enabled", ParamKind::YesNo, 0, 1, 0, 0, "On/Off switch for waveguide.", [](const X& x) {
        x.S.WGEnabled = Switch(x.N);
        x.C.RequestOscRebuild(x.Slot);
        ResourcesRoutines(x);
        Capture(x);
    });
    // The length is given in samples at 44100 Hz and scaled to the actual rate, so that the string
    // lasts equally long at any rate. 256 stays 256 at 44100 Hz and becomes 512 at 88200 Hz; the
    // result may have a fraction.
    b.Row(P::StringLength, " String Length", ParamKind::Number, 4, 1500, 256, 0, "Changes tone of string",
          [](const X& x) { x.S.StringLength = float(x.N) * x.Rate() / 44100.0f; });
    b.Row(P::Damp, " Damp", ParamKind::Thousandths, 0, 1000, 1000, 1, "Damping amount",
          [](const X& x) { x.S.Damp = float(x.N) / 1000.0f; });
    b.Row(P::WGSpeedCrs, " WG Speed Crs", ParamKind::Number, 0, 32, 1, 0, "String Speed",
          [](const X& x) { x.S.WGSpeedCrs = float(x.N); });
    b.Row(P::WGSpeedFine, " WG Speed Fine", ParamKind::Thousandths, 0, 1000, 0, 0, "String Speed",
          [](const X& x) { x.S.WGSpeedFine = float(x.N) / 1000.0f; });
    b.Row(P::WGFrq, " WG Frq", ParamKind::Ratio, 0, 1000, 575, 0, "Frequency exciter is set to before excitation",
          [](const X& x) { x.S.WGFrq = float(x.N) / 1000.0f; });
    b.Row(P::WGPhase, " WG Phase", ParamKind::Thousandths, 0, 1000, 120, 0, "Start phase of the excitation",
          [](const X& x) { x.S.WGPhase = float(x.N) / 1000.0f; });
    b.Row(P::WGPosition, " WG Position", ParamKind::Thousandths, 0, 1000, 150, 0, "Position where string gets excited",
          [](const X& x) { x.S.WGPosition = float(x.N) / 1000.0f; });
    b.Row(P::PreAmp, " PreAmp", ParamKind::Level, -1502, 1502, 1000, 0,
          "Force that string gets excited with. Like how hard you hit the string with a plectrum.",
          [](const X& x) { x.S.PreAmp = Level(float(x.N)); });
    b.Row(P::UsePos, " UsePos", ParamKind::OffOn, 0, 1, 0, 0, "Applies the position envelope to the excitation impulse",
          [](const X& x) { x.S.UsePos = Switch(x.N); });
    b.Row(P::Feedback, " Feedback", ParamKind::Thousandths, -2000, 2000, 0, 0, "Feedback of string back into string",
          [](const X& x) { x.S.Feedback = float(x.N) / 1000.0f; });
    b.Row(P::WGFbkType, " WG Fbk Type", ParamKind::Number, 0, 24, 1, 0, "Feedback type for string waveguide.",
          [](const X& x) { x.S.WGFbkType = int16_t(x.N); });
    // Exactly 1 turns sustain on, and any other number stores 0.
    b.Row(P::WGSustain, " WG Sustain", ParamKind::OffOn, 0, 1, 0, 0,
          "If this is off , then the string will not sustain", [](const X& x) { x.S.WGSustain = uint8_t(x.N == 1); });
    b.Row(P::WGClipMode, " WG Clip Mode", ParamKind::Number, 0, 24, 0, 0, "String feedback clip mode",
          [](const X& x) { x.S.WGClipMode = int16_t(x.N); });
    // Threshold, center and smoothing of the string's clipping all go to StringCurve. The
    // threshold begins at 1, so it cannot be set to zero.
    b.Row(P::WGClip, " WG Clip", ParamKind::Thousandths, 1, 8000, 1000, 0, "String clip threshold", &StringCurve);
    b.Row(P::WGClipCenter, " WG Clip Center", ParamKind::Thousandths, -1000, 1000, 0, 0, "String Clip Center",
          &StringCurve);
    b.Row(P::WGClipSmooth, " WG Clip Smooth", ParamKind::Thousandths, 0, 1000, 500, 0, "String Clip Smooth",
          &StringCurve);
    b.Track(P::StringDampTrkSrc, "String Damp TrkSrc", "String Damp TrkAmt",
            &Pair<&S::StringDampTrkSrc, &S::StringDampTrkAmt>);
    b.Track(P::StringLenTrkSrc, "String Len TrkSrc", "String Len TrkAmt",
            &Pair<&S::StringLenTrkSrc, &S::StringLenTrkAmt>);
    b.Filter(P::WGFlt1On, "WGFlt1", 0, 0, 4096, &FilterRow);
    b.Filter(P::WGFlt2On, "WGFlt2", 0, 0, 4096, &FilterRow);

    // The pipe: most rows reset it.
    b.Row(P::PipeEnabled, " Pipe Enabled", ParamKind::YesNo, 0, 1, 0, 0, "On/Off switch for pipe.", [](const X& x) {
        x.S.PipeEnabled = Switch(x.N);
        ResourcesRoutines(x);
    });
    // Store, reset the pipe, then call Routines. The mode of part B does the same; the on/off
    // switch above calls ResourcesRoutines and does not reset the pipe itself.
    b.Row(P::PipeInputMode, " Pipe Input Mode", ParamKind::Number, 0, 24, 0, 0, "Input mode for pipe", [](const X& x) {
        x.S.PipeInputMode = int16_t(x.N);
        Pipe(x);
        Routines(x);
    });
    // Stored without a reset, so the input amount can be moved while the pipe sounds. PipeF1 and
    // PipeF2 are treated alike.
    b.Row(P::PipeInputAmt, " Pipe Input Amt", ParamKind::Thousandths, -2000, 2000, 1000, 0, "Input amount for pipe",
          [](const X& x) { x.S.PipeInputAmt = float(x.N) / 1000.0f; });
    b.Row(P::PipeACoarse, " PipeA Coarse", ParamKind::Number, -48, 48, 12, 0, "PipeA Coarse",
          &PipeReset<&S::PipeACoarse, Whole>);
    b.Row(P::PipeAFine, " PipeA Fine", ParamKind::Bipolar, -1000, 1000, 0, 0, "PipeA Fine",
          &PipeReset<&S::PipeAFine, Thousandth>);
    // PerSample turns N into thousandths divided by the rate. The value depends on the sample
    // rate, unlike the coarse and fine values beside it.
    b.Row(P::PipeAFrqAdjust, " PipeA FrqAdjust", ParamKind::Thousandths, -6000, 6000, 0, 0, "PipeA Frequency Adjust",
          &PipeReset<&S::PipeAFrqAdjust, PerSample>);
    b.Row(P::PipeBMode, " Pipe B Mode", ParamKind::Number, 0, 32, 0, 0, "Mode for pipe part B.", [](const X& x) {
        x.S.PipeBMode = int16_t(x.N);
        Pipe(x);
        Routines(x);
    });
    b.Row(P::PipeBCoarse, " PipeB Coarse", ParamKind::Number, -48, 48, 0, 0, "PipeB Coarse",
          &PipeReset<&S::PipeBCoarse, Whole>);
    b.Row(P::PipeBFine, " PipeB Fine", ParamKind::Bipolar, -1000, 1000, 0, 0, "PipeB Fine",
          &PipeReset<&S::PipeBFine, Thousandth>);
    b.Row(P::PipeBFrqAdjust, " PipeB FrqAdjust", ParamKind::Thousandths, -6000, 6000, 0, 0, "PipeB Frequency Adjust",
          &PipeReset<&S::PipeBFrqAdjust, PerSample>);
    // The range ends at 990, so the stored feedback stays within 0.99 either way and below unity.
    // The default is 0.2.
    b.Row(P::PipeBFbk, " PipeB Fbk", ParamKind::Bipolar, -990, 990, 200, 0, "PipeB Fbk",
          &PipeReset<&S::PipeBFbk, Thousandth>);
    b.Row(P::PipeF1, " Pipe F1", ParamKind::Level, -1502, 1502, 1000, 0, "Pipe Fbk Add Amt",
          [](const X& x) { x.S.PipeF1 = Level(float(x.N)); });
    b.Row(P::PipeF2, " Pipe F2", ParamKind::Level, -1502, 1502, 1000, 0, "Pipe Fbk Add Offset",
          [](const X& x) { x.S.PipeF2 = Level(float(x.N)); });
    b.Row(P::PipeFbkDcy, " Pipe Fbk Dcy", ParamKind::Level, -1502, 1502, 1000, 0, "Pipe Fbk Dcy",
          &PipeReset<&S::PipeFbkDcy, LevelOf>);
    b.Row(P::PipeFbkDamp, " Pipe Fbk Damp", ParamKind::Level, -1502, 1502, 1000, 0, "Pipe Fbk Damp",
          &PipeReset<&S::PipeFbkDamp, LevelOf>);
    b.Row(P::PipeFbkVol, " Pipe Fbk Vol", ParamKind::Level, -1502, 1502, 1000, 0, "Pipe Fbk Vol",
          &PipeReset<&S::PipeFbkVol, LevelOf>);
    b.Track(P::PipeFbkTrkSrc, " Pipe Fbk TrkSrc", " Pipe Fbk TrkAmt",
            &Pair<&S::PipeFbkTrkSrc, &S::PipeFbkTrkAmt, true>);
    // The threshold starts at 1 and not 0. All three clip rows share PipeCurve, as the string's
    // share StringCurve.
    b.Row(P::PipeClip, " Pipe Clip", ParamKind::Thousandths, 1, 4096, 1000, 0, "Pipe clip threshold", &PipeCurve);
    b.Row(P::PipeClipSmooth, " Pipe Clip Smooth", ParamKind::Thousandths, 0, 1000, 900, 0, "Pipe clip smooth",
          &PipeCurve);
    b.Row(P::PipeClipCenter, " Pipe Clip Center", ParamKind::Thousandths, -1000, 1000, 700, 0, "Pipe clip center",
          &PipeCurve);
    // The pipe's filters start switched on, with their own type and cutoff, where the other
    // filters start off at 4096. The last argument picks the shorter "Trk" in the names.
    b.Filter(P::PipeFlt1On, "PipeFlt1", 1, 39, 7000, &FilterRow, true);
    b.Filter(P::PipeFlt2On, "PipeFlt2", 1, 40, 5000, &FilterRow, true);
    b.Filter(P::PipeInFlt1On, "PipeInFlt1", 1, 39, 12000, &FilterRow, true);
    b.Track(P::PipeATrkSrc, " PipeA TrkSrc", " PipeA TrkAmt", &Pair<&S::PipeATrkSrc, &S::PipeATrkAmt, true>);
    b.Track(P::PipeBTrkSrc, " PipeB TrkSrc", " PipeB TrkAmt", &Pair<&S::PipeBTrkSrc, &S::PipeBTrkAmt, true>);
    b.Track(P::PipeF2TrkSrc, " Pipe F2 TrkSrc", " Pipe F2 TrkAmt", &Pair<&S::PipeF2TrkSrc, &S::PipeF2TrkAmt, true>);
}

// The PAM rows' applier asks for the rebuild after each that has a setter.
void Set::ImageAndPAM(TOscRowBuilder& b)
{
    b.Row(P::ImgMode, " ImgMode", ParamKind::Number, 0, 32, 0, 0, [](const X& x) { x.S.ImgMode = int16_t(x.N); });
    b.Row(P::ImgIndex, " ImgIndex", ParamKind::Number, 0, 32, 0, 0, [](const X& x) { x.S.ImgIndex = x.N; });
    b.Row(P::ImgWaveLen, " ImgWaveLen", ParamKind::Number, 0, 4096, 256, 0,
          [](const X& x) { x.S.ImgWaveLen = int16_t(x.N); });
    // The four speed rows share a run from ImgSpeedCoarse, so ImageRead can tell coarse from fine
    // and speed from read speed by At. Their order in the enum matters for that.
    const TOscSet read{P::ImgSpeedCoarse, &ImageRead};
    b.Row(P::ImgSpeedCoarse, " ImgSpeedCoarse", ParamKind::Number, -2048, 2048, 0, 0, read);
    // The fine default is 1000 and the coarse default 0, so the unchanged speed comes wholly from
    // the fine row; the read speed is set up the same way.
    b.Row(P::ImgSpeedFine, " ImgSpeedFine", ParamKind::Thousandths, -2000, 2000, 1000, 0, read);
    b.Row(P::ImgReadSpeedCoarse, " ImgReadSpeedCoarse", ParamKind::Number, -2048, 2048, 0, 0, read);
    b.Row(P::ImgReadSpeedFine, " ImgReadSpeedFine", ParamKind::Thousandths, -2000, 2000, 1000, 0, read);
    b.Row(P::ImgPos, " ImgPos", ParamKind::Thousandths, 0, 1000, 0, 0,
          [](const X& x) { x.S.ImgPos = float(x.N) / 1000.0f; });
    b.Row(P::ImgRed, " ImgRed", ParamKind::Thousandths, -2000, 2000, 1000, 0,
          [](const X& x) { x.S.ImgRed = float(x.N) / 1000.0f; });
    b.Row(P::ImgGreen, " ImgGreen", ParamKind::Thousandths, -2000, 2000, 1000, 0,
          [](const X& x) { x.S.ImgGreen = float(x.N) / 1000.0f; });
    b.Row(P::ImgBlue, " ImgBlue", ParamKind::Thousandths, -2000, 2000, 1000, 0,
          [](const X& x) { x.S.ImgBlue = float(x.N) / 1000.0f; });
    b.Row(P::ImgFunc, " ImgFunc", ParamKind::Number, 0, 64, 0, 0, [](const X& x) { x.S.ImgFunc = int16_t(x.N); });
    const TOscSet imgTracks{P::ImgSpeedTrackSrc, &Track<&S::ImgTrackSrc, &S::ImgTrackAmt>};
    b.Track(P::ImgSpeedTrackSrc, "ImgSpeedTrackSrc", "ImgSpeedTrackAmt", imgTracks);
    b.Track(P::ImgReadTrackSrc, "ImgReadTrackSrc", "ImgReadTrackAmt", imgTracks);
    b.Track(P::ImgWaveLenTrackSrc, "ImgWaveLenTrackSrc", "ImgWaveLenTrackAmt", imgTracks);

    // The upper limit of 8 matches the eight peaks declared at the end of this function. Raising
    // it alone would allow peaks that have no rows.
    b.Row(P::PAMPeakCount, " PAM PeakCount.", ParamKind::Number, 2, 8, 4, 1,
          "Number of peaks for PAM synthesis. Each peak controlled by it's own oscillator as in the table.",
          [](const X& x) { x.S.PAMPeakCount = x.N; });
    // Stored first, then Capture is called. The update frequency, the two PAM functions and the
    // forced length follow the same pattern.
    b.Row(P::PAMUpdMode, " PAM UpdMode", ParamKind::Number, 0, 64, 0, 1,
          "Update mode - changes when the table is calculated. Either every osc cycle or every ms.", [](const X& x) {
              x.S.PAMUpdMode = x.N;
              Capture(x);
          });
    b.Row(P::PAMUpdateFrequency, " PAM Update frequency", ParamKind::Number, 0, 128, 1, 1,
          "Update frequency - changes how often the table is calculated. If mode is Phase Reset then PAM update "
          "happens every X cycles, else every X ms.",
          [](const X& x) {
              x.S.PAMUpdateFrequency = x.N;
              Capture(x);
          });
    b.Row(P::PAMFunc, "PAM Func", ParamKind::Number, 0, 32, 0, 1, "Specifies how to process the PAM table",
          [](const X& x) {
              x.S.PAMFunc = int16_t(x.N);
              Capture(x);
          });
    b.Row(P::PAMEnvFunc, "PAM Env Func", ParamKind::Number, 0, 32, 0, 1, "Specifies how to apply the PAM envelope",
          [](const X& x) {
              x.S.PAMEnvFunc = int16_t(x.N);
              Capture(x);
          });
    const TOscSet modulators{P::PAMMod1Mode, &ModulatorPart};
    // Three modulators of five rows make one run from PAMMod1Mode, grouped by modulator. The phase
    // of the third, m = 2 and part 3, has At 13.
    for (int32_t m = 0; m < 3; ++m) {
        const std::string n = std::to_string(m + 1);
        const OscOffset o = P::PAMMod1Mode + 5 * m;
        b.Row(o, "PAM Mod" + n + " Mode", ParamKind::Number, 0, 64, 0, 1, "Mode of PAM modulator " + n, modulators);
        b.Row(o + 1, " PAM Mod" + n + " Frq", ParamKind::Level, 0, 1000, 0, 1, "Frq of PAM modulator " + n, modulators);
        b.Row(o + 2, " PAM Mod" + n + " Amp", ParamKind::Level, -1502, 1502, 1000, 1, "Amp of PAM modulator " + n,
              modulators);
        b.Row(o + 3, " PAM Mod" + n + " Phase", ParamKind::Ratio, 0, 1000, 0, 1, "Phase of PAM modulator " + n,
              modulators);
        b.Row(o + 4, " PAM Mod" + n + " Wave", ParamKind::Number, 0, 64, 0, 1, "Wave of PAM modulator " + n,
              modulators);
    }
    b.Row(P::PAMDCAdjust, " PAM DCAdjust", ParamKind::Bipolar, -2000, 2000, 0, 1, "Adjusts DC of entire wave",
          [](const X& x) { x.S.PAMDCAdjust = float(x.N) / 1000.0f; });
    b.Row(P::ForceLen256, "ForceLen 256", ParamKind::Number, 0, 32, 0, 1,
          "Forces length of waves to 256 samples for faster processing.", [](const X& x) {
              x.S.ForceLen256 = x.N;
              Capture(x);
          });
    // The range of 1000 is stretched to 192.0 either way, so one step is 0.192. The fine row
    // covers 1.0 either way, a little over five coarse steps.
    b.Row(P::PAMFrqCoarse, " PAM FrqCoarse", ParamKind::Thousandths, -1000, 1000, 0, 1, "Adjusts frq of PAM modulators",
          [](const X& x) { x.S.PAMFrqCoarse = float(x.N) / 1000.0f * 192.0f; });
    b.Row(P::PAMFrqFine, " PAM FrqFine", ParamKind::Thousandths, -1000, 1000, 0, 1, "Fine adjust of PAM frq",
          [](const X& x) { x.S.PAMFrqFine = float(x.N) / 1000.0f; });
    b.Row(P::Reserved3, "Reserved3", ParamKind::Number, 0, 1000, 0, 1, "Reserved, do not use");
    // The peak rows are grouped by part, not by peak: eight waves in a row, eight frequencies, and
    // so on. For a wave row At is the peak itself; for a later part it is that plus the distance
    // of the part's first offset from the start of the run.
    const TOscSet peakOsc{P::PAM1Wave, &PeakOscPart}, peakShape{P::PAM1YOffset, &PeakShape};
    // Lengths have a run of their own, so At is simply the peak number from 0 to 7. The value is
    // stored unscaled.
    const TOscSet peakLen{P::PAM1Len, [](const X& x) { x.S.PeakLen[size_t(x.At)] = x.N; }};
    // Eight passes, one for each peak. Every part therefore needs eight consecutive offsets in the
    // enum; fewer would run into the next part and make Row throw.
    for (int32_t j = 0; j < 8; ++j) {
        const std::string p = "PAM" + std::to_string(j + 1);
        b.Row(P::PAM1Wave + j, p + " Wave", ParamKind::Waveform, 0, 255, 6, 1, peakOsc);
        b.Row(P::PAM1Frq + j, p + " Frq", ParamKind::Ratio, -1280, 1270, -200, 0, peakOsc);
        b.Row(P::PAM1Amp + j, p + " Amp", ParamKind::Level, -1502, 1502, 1000, 1, peakOsc);
        b.Row(P::PAM1Phase + j, p + " Phase", ParamKind::Ratio, 0, 1000, 0, 0, peakOsc);
        b.Row(P::PAM1YOffset + j, p + " YOffset", ParamKind::Bipolar, -1000, 1000, 0, 0, peakShape);
        b.Row(P::PAM1Mod1 + j, p + " Mod1", ParamKind::Bipolar, -1000, 1000, 0, 0, peakShape);
        b.Row(P::PAM1Mod2 + j, p + " Mod2", ParamKind::Bipolar, -1000, 1000, 0, 0, peakShape);
        b.Row(P::PAM1Mod3 + j, p + " Mod3", ParamKind::Bipolar, -1000, 1000, 0, 0, peakShape);
        b.Row(P::PAM1Len + j, p + " Len", ParamKind::Number, 0, 256, 4, 0, peakLen);
    }
}

namespace {

// Stores V / 1000 and calls no helper. The pipe's Thousandth is a different thing: it converts N
// and leaves the storing to PipeReset.
template <auto Field> void Thousandths(const X& x) { x.S.*Field = x.V / 1000.0f; }
// The two template arguments must belong to the same formant, which the compiler cannot check. The
// wave number is stored first, then FormantWave receives the table that goes with it.
template <auto Field, auto Table> void FormantWaveRow(const X& x)
{
    x.S.*Field = int16_t(x.N);
    Set::FormantWave(x, x.S.*Table);
}

// The 17 rows of a main envelope; a modulation envelope has the nine marked.
using EnvFn = void (*)(TPAMSynth& C, size_t O, size_t E, int32_t N, float V);
// Describes an envelope row once for all envelopes of a block. Set is a plain function pointer, so
// the lambdas in the table must not capture; the slot and envelope come in as O and E.
struct EnvRow {
    // Begins with a space, as it is appended to a target and number to make a name such as
    // "PitchEnv 2 Attack".
    const char* Suffix;
    ParamKind Kind;
    int32_t Min, Max, Default;
    // Null for the track rows, which then get an empty hint. Otherwise the target's name goes in
    // front.
    const char* Hint;
    // True if the shorter modulation envelope has this row as well. Exactly nine entries may be
    // marked, or the code does not compile.
    bool InNine;
    EnvFn Set;
};
// An entry's place is its offset within a main envelope, so inserting or moving one shifts
// offsets. The setter finds its entry by that same place.
constexpr EnvRow kEnvRows[] = {
    {" Power", ParamKind::YesNo, 0, 1, 0, " On/Off switch for envelope", true,
     [](TPAMSynth& C, size_t O, size_t E, int32_t N, float) {
         // The switch is held twice, in OscEnvOn and in the envelope's own settings, and both must
         // be written together.
         C.OscEnvOn[O][E] = Set::Switch(N);
         C.OscEnvSettings[O][E].Enabled = Set::Switch(N);
     }},
    {" Amp", ParamKind::Hundredths, -2000, 2000, 100, " Envelope Amplitude", true,
     [](TPAMSynth& C, size_t O, size_t E, int32_t N, float) { C.OscEnvAmp[O][E] = float(N) / 100.0f; }},
    {" Speed", ParamKind::Hundredths, 0, 2000, 100, " Overall speed adjust for envelope", true,
     [](TPAMSynth& C, size_t O, size_t E, int32_t N, float) { C.OscEnvSettings[O][E].RateFactor = float(N) / 100.0f; }},
    {" Attack", ParamKind::Hundredths, 0, 2000, 100, " Envelope attack speed", false,
     [](TPAMSynth& C, size_t O, size_t E, int32_t N, float) {
         C.OscEnvSettings[O][E].AttackTimeFactor = float(N) / 100.0f;
     }},
    {" Decay", ParamKind::Hundredths, 0, 2000, 100, " Envelope decay speed", false,
     [](TPAMSynth& C, size_t O, size_t E, int32_t N, float) {
         C.OscEnvSettings[O][E].DecayTimeFactor = float(N) / 100.0f;
     }},
    {" Sustain", ParamKind::Bipolar, -1000, 1000, 0, " Envelope sustain adjust speed", false,
     [](TPAMSynth& C, size_t O, size_t E, int32_t, float V) { C.OscEnvSettings[O][E].LevelOffset = V / 1000.0f; }},
    {" Release", ParamKind::Hundredths, 0, 2000, 100, " Envelope release speed", false,
     [](TPAMSynth& C, size_t O, size_t E, int32_t N, float) {
         C.OscEnvSettings[O][E].ReleaseTimeFactor = float(N) / 100.0f;
     }},
    {" New Note Reset", ParamKind::DefaultAlways, 0, 24, 0, " Specifies what to do when a note on happens", true,
     [](TPAMSynth& C, size_t O, size_t E, int32_t N, float) {
         // The clamp keeps the cast to eight bits from wrapping should the range ever grow past
         // 255.
         C.OscEnvSettings[O][E].TriggerMode = uint8_t(std::clamp(N, 0, 255));
         // The retrigger flag is derived from the mode: 2 sets it and any other number clears it.
         // Mode 3 thus leaves TriggerMode at 3 and the flag at 0.
         C.OscEnvRetrigger[O][E] = uint8_t(N == 2);
     }},
    {" LFO Frq Adj", ParamKind::Hundredths, 0, 2000, 100, " ModEnv LFO Frq factor", true,
     [](TPAMSynth& C, size_t O, size_t E, int32_t N, float) {
         C.OscEnvSettings[O][E].LFOSpeedFactor = float(N) / 100.0f;
     }},
    {" LFO Phase Adj", ParamKind::Bipolar, -1000, 1000, 0, " Env LFO Phase Adjust", false,
     [](TPAMSynth& C, size_t O, size_t E, int32_t, float V) { C.OscEnvSettings[O][E].LFOPhaseOffset = V / 1000.0f; }},
    {" LFO PW Adj", ParamKind::Bipolar, -1000, 1000, 0, " Env LFO PW ADjust", false,
     [](TPAMSynth& C, size_t O, size_t E, int32_t, float V) {
         C.OscEnvSettings[O][E].LFOPulseWidthOffset = V / 1000.0f;
     }},
    {" LFO Curve Adj", ParamKind::Bipolar, -1000, 1000, 0, " Env LFO Curve Adjust", false,
     [](TPAMSynth& C, size_t O, size_t E, int32_t, float V) { C.OscEnvSettings[O][E].LFOCurveOffset = V / 1000.0f; }},
    {" LFO SK Adj", ParamKind::Bipolar, -1000, 1000, 0, " Env LFO Skew Adjust", false,
     [](TPAMSynth& C, size_t O, size_t E, int32_t, float V) { C.OscEnvSettings[O][E].LFOSkewOffset = V / 1000.0f; }},
    {" Track Spd Src", ParamKind::TrackSource, 0, 2048, 0, nullptr, true,
     [](TPAMSynth& C, size_t O, size_t E, int32_t N, float) { C.OscEnvSpdSrc[O][E] = int16_t(N); }},
    {" Track Spd Amt", ParamKind::Level, -1502, 1502, 0, nullptr, true,
     [](TPAMSynth& C, size_t O, size_t E, int32_t N, float) { C.OscEnvSpdAmt[O][E] = Set::Level(float(N)); }},
    {" Track Amp Src", ParamKind::TrackSource, 0, 2048, 0, nullptr, true,
     [](TPAMSynth& C, size_t O, size_t E, int32_t N, float) { C.OscEnvAmpSrc[O][E] = int16_t(N); }},
    {" Track Amp Amt", ParamKind::Level, -1502, 1502, 0, nullptr, true,
     [](TPAMSynth& C, size_t O, size_t E, int32_t N, float) { C.OscEnvAmpAmt[O][E] = Set::Level(float(N)); }},
};
// The envelopes of a block, each named by what it modulates: three main ones, then the others.
constexpr const char* kEnvTargets[] = {"Amp",    "Pitch",    "Cutoff", "Flt2",    "Flt3",    "Flt4",  "Pan",
                                       "Mod",    "PAMAmp",   "FXSend", "DrySend", "FmntFrq", "Fmnt1", "Fmnt2",
                                       "FXSend", "DistGain", "FFTFlt", "SrcFlt",  "Pluck"};
// Nineteen by the list above, which names FXSend twice; the number in the row name keeps the two
// apart, as "FXSendEnv 10" and "FXSendEnv 15".
constexpr int32_t kBlockEnvCount = int32_t(std::size(kEnvTargets));
constexpr int32_t kMainEnvCount = 3, kMainEnvRows = int32_t(std::size(kEnvRows)), kModEnvRows = 9;
// Three main envelopes of 17 rows are 51 offsets, which must lead exactly to Env4Power. A row
// added to the table without moving the enum stops the build here.
static_assert(Off(P::Env1Power) + kMainEnvCount * kMainEnvRows == Off(P::Env4Power));
// The other 16 envelopes of nine rows take 144 offsets and must end the block. Nothing can follow
// them without changing this check and the stride.
static_assert(Off(P::Env4Power) + (kBlockEnvCount - kMainEnvCount) * kModEnvRows == kOscParamStride);

// The place among the 17 of each of a modulation envelope's nine rows.
constexpr std::array<int16_t, kModEnvRows> kModEnvRowPlaces = [] {
    std::array<int16_t, kModEnvRows> at{};
    size_t n = 0;
    // Collects the places of the marked entries in table order, giving 0, 1, 2, 7, 8, 13, 14, 15
    // and 16. A tenth mark would make the checked access throw.
    for (size_t r = 0; r < std::size(kEnvRows); ++r)
        if (kEnvRows[r].InNine) at.at(n++) = int16_t(r);
    // Catches too few marks. The lambda is evaluated at compile time, where reaching a throw is a
    // compile error, so neither case can show up at run time.
    if (n != at.size()) throw "a modulation envelope has nine rows";
    return at;
}();

// A row of envelope e of the slot, its run the envelope's rows.
void EnvelopeRow(const X& x)
{
    // Going back by At gives the envelope's power row. This relies on each envelope being declared
    // as a run of its own.
    const int32_t first = x.K - x.At;
    const bool main = first < Off(P::Env4Power);
    // The divisions are exact, as first is the start of an envelope. For the fifth envelope first
    // is Env4Power + 9, which gives 3 + 9 / 9 = 4, counted from 0.
    const int32_t e =
        main ? (first - Off(P::Env1Power)) / kMainEnvRows : kMainEnvCount + (first - Off(P::Env4Power)) / kModEnvRows;
    // In a main envelope At is already the table place. A modulation envelope skips rows, so its
    // At has to be mapped: At 3 becomes 7, New Note Reset, and not Attack.
    const size_t r = main ? size_t(x.At) : size_t(kModEnvRowPlaces[size_t(x.At)]);
    kEnvRows[r].Set(x.C, size_t(x.Slot), size_t(e), x.N, x.V);
}

} // namespace

// Declares the formants and then all the envelopes of the block. The envelopes fill the end of the
// block, in the order of the target list.
void Set::FormantsAndEnvelopes(TOscRowBuilder& b)
{
    b.Row(P::FormantsOn, "Formants On", ParamKind::OffOn, 0, 1, 0, 1, "Formants on/off switch", [](const X& x) {
        x.S.FormantsOn = Switch(x.N);
        Routines(x);
    });
    b.Row(P::FormantCombine, "Formant Combine", ParamKind::MulAdd, 0, 32, 0, 1,
          "Specifies how to combine formants output", [](const X& x) { x.S.FormantCombine = uint8_t(x.N); });
    b.Row(P::FormantPitchOption, "Formant Pitch Option", ParamKind::FreqKey, 0, 16, 0, 1,
          "Specifies to track MIDI key or OSC frequency", [](const X& x) { x.S.FormantPitchOption = uint8_t(x.N); });
    b.Row(P::FormantBaseFrq, "Formant Base Frq", ParamKind::Ratio, 0, 1000, 500, 1, "Specifies base freq of formants",
          [](const X& x) { x.S.FormantBaseFrq = float(x.N) / 1000.0f; });
    // The range is stored as V without scaling, whereas the base frequency above is stored as a
    // fraction from 0.0 to 1.0.
    b.Row(P::FormantRange, "Formant Range", ParamKind::Number, 0, 8192, 800, 1, "Range of base formant freq.",
          [](const X& x) { x.S.FormantRange = x.V; });
    b.Row(P::FormantPitch, "Formant Pitch", ParamKind::Ratio, 0, 1000, 500, 1,
          "Specifies amount of voice frequency vs. base freq", &Thousandths<&S::FormantPitch>);
    b.Row(P::FormantFunc, "Formant Func", ParamKind::AbsF, 0, 64, 0, 1, "Specifies formant function", [](const X& x) {
        x.S.FormantFunc = uint8_t(x.N);
        Routines(x);
    });
    // Holds the four setters of a formant. The two formants keep their values in separately named
    // fields and not in arrays, so the loop picks setters by formant where other series would use
    // At.
    struct Formant {
        TOscSetter Tune, Fine, Phase, Wave;
    };
    const Formant formants[] = {{&Thousandths<&S::Formant1Tune>, &Thousandths<&S::Formant1Fine>,
                                 &Thousandths<&S::Formant1Phase>, &FormantWaveRow<&S::Formant1Wave, &S::Formant1Table>},
                                {&Thousandths<&S::Formant2Tune>, &Thousandths<&S::Formant2Fine>,
                                 &Thousandths<&S::Formant2Phase>,
                                 &FormantWaveRow<&S::Formant2Wave, &S::Formant2Table>}};
    // Four rows per formant, so the second starts at Formant1Tune + 4. The enum must follow the
    // order tune, fine, phase, wave.
    for (int32_t f = 0; f < 2; ++f) {
        const std::string n = std::to_string(f + 1);
        const OscOffset o = P::Formant1Tune + 4 * f;
        const Formant& s = formants[f];
        // The default 1000 is stored as 1.0, and the range runs from 0.5 to 8.0.
        b.Row(o, "Formant" + n + " Tune", ParamKind::Ratio, 500, 8000, 1000, 1, "Specifies formant tuning", s.Tune);
        b.Row(o + 1, "Formant" + n + " Fine", ParamKind::Thousandths, -1000, 1000, 0, 1, "Formant fine tune", s.Fine);
        // Both phases carry the first formant's literal.
        b.Row(o + 2, "Formant1 Phase", ParamKind::Ratio, 0, 1000, 0, 1, "Specifies formant phase", s.Phase);
        b.Row(o + 3, "Formant" + n + " Wave", ParamKind::Ratio, 0, 64, 1, 1, "Specifies wave source", s.Wave);
    }
    // The four pairs are given one set starting at Formant1Track1Src. Their offsets are spelled
    // out by name, so here the enum gives the positions and not a multiplier.
    const TOscSet formantTracks{P::Formant1Track1Src, &Track<&S::FormantTrackSrc, &S::FormantTrackAmt, true>};
    b.Track(P::Formant1Track1Src, "Formant1 Track1Src", "Formant1 Track1Amt", formantTracks);
    b.Track(P::Formant1Track2Src, "Formant1 Track2Src", "Formant1 Track2Amt", formantTracks);
    b.Track(P::Formant2Track1Src, "Formant2 Track1Src", "Formant2 Track1Amt", formantTracks);
    b.Track(P::Formant2Track2Src, "Formant2 Track2Src", "Formant2 Track2Amt", formantTracks);

    for (int32_t e = 0; e < kBlockEnvCount; ++e) {
        const bool main = e < kMainEnvCount;
        // Has to stay the inverse of the arithmetic in EnvelopeRow, which gets e back from this
        // offset. Envelope 4 starts at Env4Power + 9 and is decoded to 4 again.
        const OscOffset first =
            main ? P::Env1Power + kMainEnvRows * e : P::Env4Power + kModEnvRows * (e - kMainEnvCount);
        // The set is made anew for each envelope, so At counts from its power row. One set for all
        // of them would break the lookup in EnvelopeRow.
        const TOscSet rows{first, &EnvelopeRow};
        const std::string t = kEnvTargets[e];
        OscOffset o = first;
        for (const EnvRow& r : kEnvRows) {
            // Skips before the offset moves on, which packs the nine rows together. New Note Reset
            // is the eighth entry of the table but sits at first + 3 in a modulation envelope.
            if (!main && !r.InNine) continue;
            b.Row(o, t + "Env " + std::to_string(e + 1) + r.Suffix, r.Kind, r.Min, r.Max, r.Default, 0,
                  r.Hint ? t + r.Hint : std::string(), rows);
            // Advances for declared rows alone, so after the loop o stands 17 or 9 past first.
            o = o + 1;
        }
    }
}

// Fills the caller's table in one pass. A single builder must serve all the groups, since its
// record of used offsets is what catches a clash between two of them. Rows are placed by offset,
// so the order of the calls does not affect the result. If a group throws, the rows written so far
// stay in the array, which should then not be used.
void DeclareBlockRows(std::array<TOscParamRow, kOscParamStride>& Rows)
{
    TOscRowBuilder b(Rows);
    Set::MixAndPitch(b);
    Set::ShiftInputRM(b);
    Set::Stages(b);
    Set::Sources(b);
    Set::StringAndPipe(b);
    Set::ImageAndPAM(b);
    Set::FormantsAndEnvelopes(b);
}

} // namespace pam
