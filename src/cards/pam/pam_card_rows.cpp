// The Universal card's own rows outside the oscillator blocks: each index's name, kind, range and
// default beside what its change writes, so the declaration and the change dispatch read one row.

#include <string>

#include "cards/pam/pam_param_setters.h"
#include "plugins/param_kind.h"

namespace pam {

// Collects parameter rows in the order they are added, each one joining a declaration to the
// function that applies a change. Rows that belong together share one function and one starting
// index; that function then tells them apart by At, the distance of the changed row from the
// start. Moving an index inside such a run therefore changes what its setter writes, even when the
// row itself looks the same.
class TCardRowBuilder {
public:
    explicit TCardRowBuilder(std::vector<TCardParamRow>& Rows) : rows_(Rows) {}

    void Row(CardParam Index, std::string Name, ParamKind Kind, int32_t Min, int32_t Max, int32_t Default, uint8_t R,
             std::string Hint = {}, TCardSet Set = {})
    {
        // Many names and hints are pieced together in temporary strings that end with the call, so
        // the row takes its text through KeepRowText instead of pointing into them.
        TCardParamRow r{
            {Off(Index), KeepRowText(std::move(Name)), Kind, Min, Max, Default, R, KeepRowText(std::move(Hint))}};
        r.Set = Set.Fn;
        // A negative start means the setter brought none, and the row becomes a run of its own
        // with At 0. A setter that names a start keeps it, so rows added one by one can still form
        // a run.
        r.First = Set.First < 0 ? int16_t(Off(Index)) : Set.First;
        rows_.push_back(r);
    }
    // For rows without a hint: the setter takes the hint's place, and an empty hint is passed on.
    void Row(CardParam Index, std::string Name, ParamKind Kind, int32_t Min, int32_t Max, int32_t Default, uint8_t R,
             TCardSet Set)
    {
        Row(Index, std::move(Name), Kind, Min, Max, Default, R, std::string(), Set);
    }
    // A left and a right row Gap apart with one name, one run from the left one.
    void Pair(CardParam Left, const std::string& Name, ParamKind Kind, int32_t Min, int32_t Max, int32_t Default,
              TCardSet Set, int32_t Gap = 1)
    {
        // For a setter without a start of its own, the left row gets At 0 and the right row gets
        // At equal to Gap. With the default Gap of 1 that is the left and right test the FFT
        // setters make.
        Set = Set.From(Left);
        Row(Left, Name, Kind, Min, Max, Default, 1, Set);
        Row(Left + Gap, Name, Kind, Min, Max, Default, 1, Set);
    }

private:
    // Held by reference, so the vector must outlive the builder.
    std::vector<TCardParamRow>& rows_;
};

using Set = TPAMSynth::Setters;
using C = CardParam;
using S = TPAMOscSettings;
using Y = TCardChange;
using T = TPAMSynth;
using VFFT = TPAMSynth::TVoiceFFT;

namespace {

// Voice filters 3 and 4: the channel mode, then seven parts a side.
constexpr int32_t kVoiceFilterGap = Off(C::Flt4ChannelMode) - Off(C::Flt3ChannelMode);
// Counts the rows p to p + 6 added per side below and must change with them. The right side starts
// this far after the left, so a filter's right cutoff sits at base + 1 + 7 + 2, which is base +
// 10.
constexpr int32_t kVoiceFilterParts = 7;
constexpr int32_t kVoiceFFTBands = 5;
// Of the eleven order rows the first five belong to real stages; the other six only hold their
// indexes.
constexpr int32_t kVoiceStages = 5, kVoiceOrderRows = 11;

// An FFT settings field of the left side, then of the right, at two consecutive indexes.
template <auto Field> void FFTField(const Y& x, auto Value)
{
    // At 0 is the left side and anything else the right, so a run longer than two rows can't use
    // this helper. It stores the value and does no more: a setter whose change needs FFTSide or a
    // new voice chain has to call them itself, after the field is written.
    TFFTSettings& f = x.At == 0 ? x.C.FFTSettingsL : x.C.FFTSettingsR;
    f.*Field = Value;
}

} // namespace

// Declares the filters, FFT filter, pitch shift and distortion that a voice passes through, and
// the order of these stages. Among the setters written out here, those for switches, the pitch
// shift channel mode, the distortion type and its clip mode call BuildVoiceChain after storing the
// value, so the rebuild finds the new state. Amounts such as gain or cutoff just store their
// number and leave the chain alone. A new row has to follow whichever of the two fits its field.
void Set::VoiceEffectRows(TCardRowBuilder& b)
{
    for (int32_t f = 0; f < 2; ++f) {
        const CardParam base = C::Flt3ChannelMode + kVoiceFilterGap * f;
        // The run starts one past the channel mode, which has a setter of its own. At is then 0 to
        // 6 on the left and 7 to 13 on the right: the right Q is part 3, so its At is 10.
        const TCardSet parts{base + 1, &VoiceFilterPart};
        const std::string n = "Flt" + std::to_string(3 + f);
        b.Row(base, n + " Channel Mode", ParamKind::Number, 0, 8, 1, 1, "Channel mode", &VoiceFilterMode);
        for (int32_t c = 0; c < 2; ++c) {
            const std::string s = c == 0 ? n : n + "R";
            const CardParam p = base + 1 + kVoiceFilterParts * c;
            b.Row(p, s + " On", ParamKind::OffOn, 0, 1, 0, 0, "Filter on/off", parts);
            b.Row(p + 1, s + " Type", ParamKind::FilterType, 0, 256, 0, 0,
                  "Filter type. LP=lowpass,HP=highpass,BP=Bandpass etc...", parts);
            b.Row(p + 2, s + " C", ParamKind::KiloHertz, 10, 16384, 4096, 0, "Filter cutoff frequency", parts);
            b.Row(p + 3, s + " Q", ParamKind::Ratio, 1, 1000, 1, 0, "Q", parts);
            b.Row(p + 4, s + " B", ParamKind::Ratio, 1, 1000, 1, 0,
                  "Bandwidth. Only applies if type is bandpass or notch", parts);
            b.Row(p + 5, s + " TrackSrc", ParamKind::TrackSource, 0, 2048, 0, 0, kTrackSrcHint, parts);
            b.Row(p + 6, s + " TrackAmt", ParamKind::Level, -1502, 1502, 1000, 0, kTrackAmtHint, parts);
        }
    }

    // The voice FFT filter: pairs are (left, right).
    b.Row(C::FFTChannels, "FFT Filter Channels", ParamKind::Number, 0, 8, 1, 1, "Channel mode", &FFTMode);
    b.Pair(C::FFTEnabledL, "FFT Filter Enabled", ParamKind::OffOn, 0, 1, 0, [](const Y& x) {
        FFTField<&TFFTSettings::Enabled>(x, x.N > 0);
        FFTSide(x, true);
        x.C.BuildVoiceChain();
    });
    b.Pair(C::FFTModeL, "FFT Filter Mode", ParamKind::FilterKind, 0, 32, 0,
           [](const Y& x) { FFTField<&TFFTSettings::FilterType>(x, x.N); });
    // The row holds a code from 4 to 16, and FFTPoints turns it into the size that is stored.
    b.Pair(C::FFTSizeL, "FFT Filter Size", ParamKind::FftSize, 4, 16, 8, [](const Y& x) {
        FFTField<&TFFTSettings::Size>(x, FFTPoints(x.N));
        FFTSide(x, true);
    });
    // The window amount is stored as the overlap fraction, 500 becoming 0.5.
    b.Pair(C::FFTWindowL, "FFT Window Amt", ParamKind::Thousandths, 0, 1000, 500, [](const Y& x) {
        FFTField<&TFFTSettings::OverlapFraction>(x, float(x.N) / 1000.0f);
        FFTSide(x, false);
    });
    b.Pair(C::FFTCutoffL, "FFT Cutoff", ParamKind::Thousandths, 0, 1000, 100,
           [](const Y& x) { FFTField<&TFFTSettings::Cutoff>(x, float(x.N) / 1000.0f); });
    // Fine is divided by 10000 where the cutoff is divided by 1000, so its whole travel is 0.1
    // either way. Cutoff 100 with Fine 50 is stored as 0.1 and 0.005, in two separate fields.
    b.Pair(C::FFTFineL, "FFT Fine", ParamKind::Thousandths, -1000, 1000, 0,
           [](const Y& x) { FFTField<&TFFTSettings::CutoffOffset>(x, float(x.N) / 10000.0f); });
    b.Pair(C::FFTBandwidthL, "FFT Bandwidth", ParamKind::Thousandths, 0, 1000, 100,
           [](const Y& x) { FFTField<&TFFTSettings::Bandwidth>(x, float(x.N) / 1000.0f); });
    // Uses the same finer scale as the cutoff's fine row: 1000 gives an offset of 0.1.
    b.Pair(C::FFTBandwidthFineL, "FFT Bandwidth Fine", ParamKind::Thousandths, -1000, 1000, 0,
           [](const Y& x) { FFTField<&TFFTSettings::BandwidthOffset>(x, float(x.N) / 10000.0f); });
    b.Pair(C::FFTBaseL, "FFT Base", ParamKind::Thousandths, 0, 1000, 0,
           [](const Y& x) { FFTField<&TFFTSettings::LowLimit>(x, float(x.N) / 1000.0f); });
    b.Pair(C::FFTRangeL, "FFT Base", ParamKind::Thousandths, 0, 1000, 1000,
           [](const Y& x) { FFTField<&TFFTSettings::HighLimit>(x, float(x.N) / 1000.0f); });
    // Ten rows form this run, five a side. At 7 is not below five, so it goes to the right side,
    // and 7 % 5 picks gain 2, the row called FFT Band3R. This holds only while FFTBand1R comes
    // directly after the five left bands.
    const TCardSet bands{
        C::FFTBand1L, [](const Y& x) {
            (x.At < kVoiceFFTBands ? x.C.FFTSettingsL : x.C.FFTSettingsR).BandGains[x.At % kVoiceFFTBands] =
                Level(float(x.N));
        }};
    for (int32_t k = 0; k < kVoiceFFTBands; ++k)
        b.Row(C::FFTBand1L + k, "FFT Band" + std::to_string(k + 1), ParamKind::Level, -1502, 1502, 1000, 1, bands);
    for (int32_t k = 0; k < kVoiceFFTBands; ++k)
        b.Row(C::FFTBand1R + k, "FFT Band" + std::to_string(k + 1) + "R", ParamKind::Level, -1502, 1502, 1000, 1,
              bands);
    // Source and amount of the left side, then of the right: one run of four.
    const TCardSet cutoffTrack{C::FFTCutoffTrackSrcL, &VoiceFFTTrack<&VFFT::CutoffTrackSrc, &VFFT::CutoffTrackAmt>};
    const TCardSet bandwidthTrack{C::FFTBandwidthTrackSrcL,
                                  &VoiceFFTTrack<&VFFT::BandwidthTrackSrc, &VFFT::BandwidthTrackAmt>};
    // A Gap of 2 steps over the left amount to reach the right source. Within the run, At 0 and 1
    // are the left source and amount, 2 and 3 the right ones.
    b.Pair(C::FFTCutoffTrackSrcL, "FFT Cutoff Track Src", ParamKind::TrackSource, 0, 2048, 0, cutoffTrack, 2);
    b.Pair(C::FFTCutoffTrackAmtL, "FFT Cutoff Track Amt", ParamKind::Level, -1502, 1502, 1000, cutoffTrack, 2);
    b.Pair(C::FFTBandwidthTrackSrcL, "FFT Bandwidth Track Src", ParamKind::TrackSource, 0, 2048, 0, bandwidthTrack, 2);
    b.Pair(C::FFTBandwidthTrackAmtL, "FFT Bandwidth Track Amt", ParamKind::Level, -1502, 1502, 1000, bandwidthTrack, 2);
    // One value is kept in two places, the voice FFT's Smooth and the side's Slope, and both are
    // written together so they can't drift apart. A row value of -250 gives -0.25 in each.
    const TCardSet smooth{C::FFTSmoothL, [](const Y& x) {
                              x.C.VoiceFFT[size_t(x.At)].Smooth = float(x.N) / 1000.0f;
                              (x.At == 0 ? x.C.FFTSettingsL : x.C.FFTSettingsR).Slope = float(x.N) / 1000.0f;
                          }};
    b.Row(C::FFTSmoothL, "FFT Smooth", ParamKind::Thousandths, -1000, 1000, 0, 1, smooth);
    b.Row(C::FFTSmoothR, "FFT Smooth R", ParamKind::Thousandths, -1000, 1000, 0, 1, smooth);

    // Voice pitch shift.
    b.Row(C::PitchShiftChnMode, "PitchShift Chn Mode", ParamKind::Number, 0, 8, 1, 0, [](const Y& x) {
        x.C.VoicePitchShift.ChannelMode = int16_t(x.N);
        x.C.BuildVoiceChain();
    });
    // Eight rows share this run, four a side, and the channel mode stays outside it. The right
    // Fine is part 2 of the second side, so its At is 6.
    const TCardSet shift{C::PitchShiftModeL, &PitchShiftPart};
    for (int32_t c = 0; c < 2; ++c) {
        const std::string r = c == 0 ? "" : " R";
        const CardParam p = C::PitchShiftModeL + 4 * c;
        b.Row(p, "PitchShift Mode" + r, ParamKind::Number, 0, 16, 0, 0, shift);
        b.Row(p + 1, "PitchShift Coarse" + r, ParamKind::Number, -48, 48, 0, 0, shift);
        b.Row(p + 2, "PitchShift Fine" + r, ParamKind::Thousandths, -1000, 1000, 0, 0, shift);
        b.Row(p + 3, "PitchShift ShiftFrq" + r, ParamKind::Thousandths, 0, 1000, 400, 0, shift);
    }

    // Voice distortion and the voice effect order.
    b.Row(C::DistMode, "Dist mode", ParamKind::OffOn, 0, 1, 0, 0, "On/off for osc distortion.", [](const Y& x) {
        x.C.VoiceDist.On = Switch(x.N);
        x.C.BuildVoiceChain();
    });
    b.Row(C::DistType, "Dist type", ParamKind::Number, 0, 64, 0, 0, "Distortion type.", [](const Y& x) {
        x.C.VoiceDist.Type = int16_t(x.N);
        x.C.BuildVoiceChain();
    });
    b.Row(C::DistGain, "Dist gain", ParamKind::Thousandths, 0, 2000, 200, 0, "Distortion gain",
          [](const Y& x) { x.C.VoiceDist.Gain = x.V / 1000.0f; });
    // Stored apart from the gain on a scale ten times finer: 1000 gives 0.1, which is half of the
    // default gain of 0.2.
    b.Row(C::DistGainFine, "Dist gain fine", ParamKind::Thousandths, -1000, 1000, 0, 0, "Distortion gain fine",
          [](const Y& x) { x.C.VoiceDist.GainFine = x.V / 10000.0f; });
    b.Row(C::DistInpVol, "Dist InpVol", ParamKind::Thousandths, -1000, 1000, 700, 0, "Distortion input volume",
          [](const Y& x) { x.C.VoiceDist.InpVol = x.V / 1000.0f; });
    // The clip curve depends on three rows at once, so this setter ignores which of them changed
    // and reads all three. That works only if x.Int already returns the new value when the setter
    // runs. Smooth 500 and Center 0 arrive as 0.5 and 0.0, while the threshold goes through Level.
    const TCardSet curve = [](const Y& x) {
        SetClipCurve(x.C.VoiceDist.Clip, float(x.Int(C::DistClipSmooth)) / 1000.0f,
                     float(x.Int(C::DistClipCenter)) / 1000.0f, Level(float(x.Int(C::DistClip))));
    };
    b.Row(C::DistClip, " Dist Clip", ParamKind::Level, 0, 1502, 1000, 0, "Dist clip threshold", curve);
    b.Row(C::DistClipCenter, " Dist Clip Center", ParamKind::Thousandths, -1000, 1000, 0, 0, "Dist Clip Center", curve);
    b.Row(C::DistClipSmooth, " Dist Clip Smooth", ParamKind::Thousandths, 0, 1000, 500, 0, "Dist Clip Smooth", curve);
    b.Row(C::DistClipMode, "Dist Clip Mode", ParamKind::Number, 0, 16, 1, 0, "Distortion clip", [](const Y& x) {
        x.C.VoiceDist.ClipMode = int16_t(x.N);
        x.C.BuildVoiceChain();
    });
    b.Row(C::DistDryWet, "Dist Dry Wet", ParamKind::Thousandths, 0, 1000, 500, 0, "Dry Wet",
          [](const Y& x) { x.C.VoiceDist.DryWet = x.V / 1000.0f; });
    b.Row(C::DistTrack1Src, "Dist Track1Src", ParamKind::TrackSource, 0, 2048, 0, 0, kTrackSrcHint,
          [](const Y& x) { x.C.VoiceDist.TrackSrc = int16_t(x.N); });
    b.Row(C::DistTrack1Amt, "Dist Track1Amt", ParamKind::Level, -1502, 1502, 1000, 0, kTrackAmtHint,
          [](const Y& x) { x.C.VoiceDist.TrackAmt = Level(x.V); });
    // The order of the captions is also the index into VoiceStageOrder, and the default place of a
    // stage is its position here: distortion 0, FFT 1, filter 3 at 2, filter 4 at 3 and pitch
    // shift 4.
    const char* orders[][2] = {{"Dist Order", "Voice Distortion Order"},
                               {"FFT Order", "Voice FFT Order"},
                               {"Flt3 Order", "Voice Flt3 Order"},
                               {"Flt4 Order", "Voice Flt4 Order"},
                               {"PitchShift Order", "Voice PitchShift Order"}};
    // At picks the stage being moved and N is the place asked for. The row accepts up to 16, but
    // ApplyOrder is given 4 as the last place. Reserved rows get an empty setter, so At stays
    // below five here; they are named from k - 4, which makes k = 5 "Reserved1" and k = 10
    // "Reserved6".
    const TCardSet order{C::DistOrder, [](const Y& x) {
                             x.C.ApplyOrder(x.N, kVoiceStages - 1, nullptr, &x.C.VoiceStageOrder[size_t(x.At)], -1);
                         }};
    // The five orders, then six reserved rows that set nothing.
    for (int32_t k = 0; k < kVoiceOrderRows; ++k)
        b.Row(C::DistOrder + k, k < kVoiceStages ? orders[k][0] : "Reserved" + std::to_string(k - 4), ParamKind::Number,
              0, 16, k, 0, k < kVoiceStages ? orders[k][1] : "Reserved", k < kVoiceStages ? order : TCardSet());
}

// Declares the settings that apply to the card as a whole. Some setters store a single field on
// the card, those built on All write a field of the oscillator settings, and the three
// cross-modulation switches also name the method that rebuilds their sources. The divisor in a
// setter has to fit the row's kind: hundredths are divided by 100 and thousandths by 1000.
void Set::GlobalRows(TCardRowBuilder& b)
{
    // Global oscillator options, tracking, speed and pedals.
    b.Row(C::FXDryMixOn, "FX/Dry Send Mix On", ParamKind::OffOn, 0, 1, 0, 1,
          "Enables mixing of fx and dry amounts for each oscillator to out effects.",
          [](const Y& x) { x.C.FXDryMixOn = Switch(x.N); });
    b.Row(C::Detune1Reverse, "Detune1Reverse", ParamKind::OffOn, 0, 1, 0, 1,
          "Specifies to use reverse wave for detune1",
          [](const Y& x) { All<&S::Detune1Reverse, true>(x, Switch(x.N)); });
    b.Row(C::Detune2Reverse, "Detune2Reverse", ParamKind::OffOn, 0, 1, 0, 1,
          "Specifies to use reverse wave for detune2",
          [](const Y& x) { All<&S::Detune2Reverse, true>(x, Switch(x.N)); });
    b.Row(C::AmpTrackSrc, "Amp Track Src", ParamKind::TrackSource, 0, 2048, 1, 1,
          [](const Y& x) { x.C.AmpTrackSrc = int16_t(x.N); });
    // Amp tracking starts from other defaults than its neighbours: source 1 and amount -1000,
    // where pan, pitch and speed tracking start at 0 and 1000. Bringing them into line would
    // change how a new card responds.
    b.Row(C::AmpTrackAmt, "Amp Track Amt", ParamKind::Level, -1502, 1502, -1000, 1,
          [](const Y& x) { x.C.AmpTrackAmt = Level(float(x.N)); });
    b.Row(C::PanTrackSrc, "Pan Track Src", ParamKind::TrackSource, 0, 2048, 0, 1,
          [](const Y& x) { x.C.PanTrackSrc = int16_t(x.N); });
    b.Row(C::PanTrackAmt, "Pan Track Amt", ParamKind::Level, -1502, 1502, 1000, 1,
          [](const Y& x) { x.C.PanTrackAmt = Level(float(x.N)); });
    b.Row(C::PitchTrackSrc, "Pitch Track Src", ParamKind::TrackSource, 0, 2048, 0, 1,
          [](const Y& x) { x.C.PitchTrackSrc = int16_t(x.N); });
    b.Row(C::PitchTrackAmt, "Pitch Track Amt", ParamKind::Level, -1502, 1502, 1000, 1,
          [](const Y& x) { x.C.PitchTrackAmt = Level(float(x.N)); });
    b.Row(C::SoftPedalVol, "Soft Pedal Vol", ParamKind::Thousandths, 0, 2000, 500, 1,
          [](const Y& x) { x.C.SoftPedalFactor = float(x.N) / 1000.0f; });
    // In hundredths, so the default of 400 becomes 4.0 and the top of the range 20.0, unlike the
    // soft pedal above, where 500 in thousandths is 0.5.
    b.Row(C::Hold2PedalAmt, "Hold2PedalAmt", ParamKind::Hundredths, 0, 2000, 400, 1,
          [](const Y& x) { x.C.Hold2Amount = float(x.N) / 100.0f; });
    b.Row(C::GlobalSpeed, "Global Speed", ParamKind::Hundredths, 0, 2000, 100, 0, "Global Speed",
          [](const Y& x) { x.C.GlobalSpeed = float(x.N) / 100.0f; });
    b.Row(C::GlobalSpeedMode, "Global Speed Mode", ParamKind::Number, 0, 16, 0, 0, "Global Speed Mode",
          [](const Y& x) { x.C.GlobalSpeedMode = int16_t(x.N); });
    b.Row(C::GlobalSpeedTrkSrc, "Global Speed TrkSrc", ParamKind::TrackSource, 0, 2048, 0, 0,
          [](const Y& x) { x.C.GlobalSpeedTrkSrc = int16_t(x.N); });
    b.Row(C::GlobalSpeedTrkAmt, "Global Speed TrkAmt", ParamKind::Level, -1502, 1502, 1000, 0,
          [](const Y& x) { x.C.GlobalSpeedTrkAmt = Level(float(x.N)); });
    // This amount and the three after it default to 100, which is stored as a factor of 1.0.
    b.Row(C::PortaKeyAmt, "PortaKey Amt", ParamKind::Hundredths, 0, 2000, 100, 0,
          [](const Y& x) { x.C.KeyAmount = float(x.N) / 100.0f; });
    b.Row(C::PortaVelAmt, "PortaVel Amt", ParamKind::Hundredths, 0, 2000, 100, 0,
          [](const Y& x) { x.C.VelocityAmount = float(x.N) / 100.0f; });
    b.Row(C::GlidePitchAmt, "GlidePitch Amt", ParamKind::Hundredths, 0, 2000, 100, 0,
          [](const Y& x) { x.C.GlidePitchAmt = float(x.N) / 100.0f; });
    b.Row(C::PitchBend2Pitch, "PitchBend 2 Pitch", ParamKind::Hundredths, 0, 2000, 100, 0,
          [](const Y& x) { x.C.PitchBend2Pitch = float(x.N) / 100.0f; });

    // Cross-modulation settings.
    b.Row(C::FMEnabled, "FM Enabled", ParamKind::OffOn, 0, 1, 0, 1, "FM On/Off",
          [](const Y& x) { CrossSwitch(x, x.C.FMEnabled, &T::RebuildAllFMSources); });
    b.Row(C::FMAmp, "FM Amp", ParamKind::Level, -1502, 1502, 1000, 1, "Global amplitude for all FM mod levels.",
          [](const Y& x) { All<&S::FMAmp, false>(x, Level(x.V)); });
    b.Row(C::FMMixMode, "FM Mix Mode", ParamKind::Number, 0, 32, 0, 1,
          "Specifies how to mix the input modulation signals.", [](const Y& x) { All<&S::FMMixMode, true>(x, x.N); });
    b.Row(C::FMMixClipMode, "FM Mix Clip Mode", ParamKind::Number, 0, 16, 1, 1, "Specifies to clip offsets",
          [](const Y& x) { All<&S::FMMixClipMode, false>(x, x.N); });
    b.Row(C::FMMixClip, "FM Mix Clip", ParamKind::Level, 0, 1502, 1000, 1, "Factor of wave length to clip",
          [](const Y& x) { All<&S::FMMixClip, false>(x, Level(float(x.N))); });
    b.Row(C::FMFunction, "FM Function", ParamKind::Number, 0, 32, 0, 1, "Specifies how to apply the fm.",
          [](const Y& x) { All<&S::FMFunction, true>(x, x.N); });
    // The flag and the rebuild method are passed as a pair. Naming another kind's method here
    // would switch RM while rebuilding the wrong sources, so a copied row needs both changed.
    b.Row(C::RMEnabled, "RM Enabled", ParamKind::OffOn, 0, 1, 0, 1, "RM On/Off",
          [](const Y& x) { CrossSwitch(x, x.C.RMEnabled, &T::RebuildAllRMSources); });
    b.Row(C::RMAmp, "RM Amp", ParamKind::Level, -1502, 1502, 1000, 1, "Global amplitude for all RM mod levels.",
          [](const Y& x) { All<&S::RMAmp, false>(x, Level(x.V)); });
    // The field behind this row is GlobalRMMode, not a name matching the row.
    b.Row(C::RMMode, "RM Mode", ParamKind::Number, 0, 32, 0, 1, "Specifies how to apply the RM",
          [](const Y& x) { All<&S::GlobalRMMode, true>(x, x.N); });
    b.Row(C::RMDCOffset, "RM DCOffset", ParamKind::Thousandths, -2000, 2000, 1000, 1,
          "Specifies DC offset for some RM functions.",
          [](const Y& x) { All<&S::RMDCOffset, false>(x, float(x.N) / 1000.0f); });
    b.Row(C::RMMixMode, "RM Mix Mode", ParamKind::Number, 0, 32, 0, 1,
          "Specifies how to mix the input modulation signals.", [](const Y& x) { All<&S::RMMixMode, false>(x, x.N); });
    b.Row(C::RMClipMode, "RM Clip Mode", ParamKind::Number, 0, 12, 0, 1, "Clip mode",
          [](const Y& x) { All<&S::RMClipMode, false>(x, x.N); });
    // Both RM clip rows are plain thousandths, so 4096 means 4.096 and negative values are
    // allowed. The FM mix clip, by contrast, starts at 0 and is converted by Level.
    b.Row(C::RMClip, "RM Clip", ParamKind::Thousandths, -4096, 4096, 1000, 1, "Clip threshold",
          [](const Y& x) { All<&S::RMClip, false>(x, float(x.N) / 1000.0f); });
    b.Row(C::RMClipTo, "RM Clip To", ParamKind::Thousandths, -4096, 4096, 1000, 1, "Clip to",
          [](const Y& x) { All<&S::RMClipTo, false>(x, float(x.N) / 1000.0f); });
    b.Row(C::SynchEnabled, "Synch Enabled", ParamKind::OffOn, 0, 1, 0, 1, "Synch On/Off",
          [](const Y& x) { CrossSwitch(x, x.C.SynchEnabled, &T::RebuildAllSynchSources); });
    b.Row(C::SynchAmp, "Synch Amp", ParamKind::Level, -1502, 1502, 1000, 1,
          "Global amplitude for all Synch mod levels.", [](const Y& x) { All<&S::SynchAmp, false>(x, Level(x.V)); });
    b.Row(C::SynchFunction, "Synch Function", ParamKind::Number, 0, 32, 0, 1, "Specifies synch function",
          [](const Y& x) { All<&S::SynchFunction, true>(x, x.N); });
    // The range of -1000 to 1000 becomes -1.0 to 1.0, and the default of 0 puts the threshold at
    // the zero line.
    b.Row(C::SynchDCThreshhold, "Synch DC Threshhold", ParamKind::Bipolar, -1000, 1000, 0, 1,
          "Synch threshhold, positive synch slope crossing this level resets phase of target.",
          [](const Y& x) { All<&S::SynchDCThreshhold, false>(x, x.V / 1000.0f); });
    b.Row(C::SynchMixMode, "Synch Mix Mode", ParamKind::Number, 0, 32, 0, 1,
          "Specifies how to mix the synch input modulation signals.",
          [](const Y& x) { All<&S::SynchMixMode, true>(x, x.N); });

    // At is used directly as the index into TriggerLevels: the two continue levels are 0 and 1,
    // velocity 2, key 3 and the mod wheel 4. The five parameters must stay consecutive in this
    // order, and the array needs room for all of them.
    const TCardSet levels{C::MPEc1, [](const Y& x) { x.C.TriggerLevels[size_t(x.At)] = Level(x.V); }};
    b.Row(C::MPEc1, "MPEc1", ParamKind::Level, 0, 1502, 0, 1, "MPE Continue level 1", levels);
    b.Row(C::MPEc2, "MPEc2", ParamKind::Level, 0, 1502, 0, 1, "MPE Continue Level 2", levels);
    b.Row(C::MPEcVel, "MPEcVel", ParamKind::Level, 0, 1502, 0, 1, "Velocity to MPE-Cont", levels);
    b.Row(C::MPEcKey, "MPEcKey", ParamKind::Level, 0, 1502, 0, 1, "Key to MPE-Cont", levels);
    b.Row(C::MPEcMDW, "MPEcMDW", ParamKind::Level, 0, 1502, 0, 1, "Mod Wheel to MPE-Cont", levels);

    // The three matrices, destination outside, source inside: one run from the first FM cell.
    const TCardSet cells{C::FMMatrix, &Matrix};
    // FM, RM and Synch rows are added in turn for each cell, although their indexes lie in three
    // separate blocks. A row's position in the vector is therefore not its parameter index, and
    // code that looks for a row has to go by the index it carries.
    for (int32_t d = 1; d <= kOscCount; ++d)
        for (int32_t s = 1; s <= kOscCount; ++s) {
            const std::string sd = std::to_string(s) + "->" + std::to_string(d);
            // Sources run fastest: the cell for 3->2 is one full row of kOscCount plus 2. Names
            // count oscillators from 1 and cells from 0.
            const int32_t cell = kOscCount * (d - 1) + (s - 1);
            b.Row(C::FMMatrix + cell, "FM " + sd, ParamKind::Level, -1502, 1502, 0, 1, "FM Modulation of " + sd, cells);
            // The start of the run is still the first FM cell, so At on this row is the distance
            // from there and not from RMMatrix. Matrix has only that number to tell the three
            // kinds apart, which makes the spacing of the blocks part of its contract.
            b.Row(C::RMMatrix + cell, "RM " + sd, ParamKind::Level, -1502, 1502, 0, 1, "RM Modulation of " + sd, cells);
            b.Row(C::SynchMatrix + cell, "Synch " + sd, ParamKind::Level, -1502, 1502, 0, 1,
                  "Synch Modulation of " + sd, cells);
        }
}

// Appends to whatever Rows already holds and clears nothing, so a second call on the same vector
// would add the whole set again. Growing the vector can move its contents, so pointers to earlier
// rows don't survive this call.
void DeclareCardParamRows(std::vector<TCardParamRow>& Rows)
{
    TCardRowBuilder b(Rows);
    Set::VoiceEffectRows(b);
    Set::GlobalRows(b);
}

} // namespace pam
