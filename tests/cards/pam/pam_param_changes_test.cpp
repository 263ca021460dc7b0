// The Universal card's parameter routing: each applier's conversion into the slot records,
// card fields and voice objects, the requests it sends, and the edge cases of the routing.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <numbers>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "cards/pam/pam_family.h"
#include "cards/pam/pam_param_table.h"
#include "cards/pam/pam_synth.h"
#include "platform/dispatcher.h"
#include "post_back_test.h"
#include "render_scope.h"
#include "sampler/sampler.h"
#include "support/universal_card.h"

using namespace pam;

namespace {

using pam_test::GlobalSamplerScope;

using pam_test::MakeCard;

// The 60 dB level scale, written out: 1000 is unity.
float Lin(float Level) { return Level == 0.0f ? 0.0f : std::pow(10.0f, 3.0f * (Level / 1000.0f - 1.0f)); }

// Slot 0 is the one slot switched on in a fresh card, so a test on slot 2 must enable it first
// when it needs the slot's resources.
constexpr int32_t kSlot = 2;
// Turns an offset within the slot into a card parameter index. A bare number passed to
// SetParameter in these tests is therefore a card index already.
int32_t At(int32_t Offset) { return OscParamIndex(kSlot, Offset); }

// One bit per request, so a row can OR together the exact set it expects.
enum Mark : uint32_t { kRebuild = 1, kCapture = 2, kRoutines = 4, kPipe = 8 };

// Folds the four request flags into one mask. The flags are loaded one after another, so the mask
// is a consistent picture only while no other thread is raising or taking requests.
uint32_t Marks(const TDSPPAMOsc& o)
{
    return (o.RebuildRequested.load() ? kRebuild : 0) | (o.CaptureForced.load() ? kCapture : 0) |
           (o.SelectionStale.load() ? kRoutines : 0) | (o.PipeRecomputePending.load() ? kPipe : 0);
}

// The flags stay up until something takes them, and the routing table renders no blocks. Without
// this call before each change, a request raised by one row would still show in the next.
void ClearMarks(TDSPPAMOsc& o)
{
    o.RebuildRequested = 0;
    o.CaptureForced = 0;
    o.SelectionStale = 0;
    o.PipeRecomputePending = 0;
}

// Index is a final card index and Value is in the parameter's own units, not normalized. Check
// gets the card, the record of kSlot, and the oscillator of one voice, and it runs once for each
// voice tried.
struct Case {
    const char* What;
    int32_t Index;
    float Value;
    uint32_t Marks;
    std::function<void(TPAMSynth&, const TPAMOscSettings&, const TDSPPAMOsc&)> Check;
};

} // namespace

// All rows run from top to bottom on a single card and nothing is reset between them, so a new row
// must not disturb a value that a later row expects at its default.
TEST(UniversalRouting, EachApplierConvertsAndRequests)
{
    GlobalSamplerScope global;
    auto c = MakeCard();
    c->SetParameter(At(2), 1.0f); // the slot plays, so its resources exist
    const float rate = float(c->Info->SampleRate);
    const float spms = float(c->Info->SamplesPerMs);
    using S = const TPAMOscSettings&;
    using O = const TDSPPAMOsc&;
    // Scales differ from row to row: Lin(500) is 10^-1.5, about 0.0316, while a plain thousandth
    // scale turns 500 into 0.5 and the fine tunings turn it into 0.05. Rows with 0 in the marks
    // column state that the change must raise no request at all.
    const Case cases[] = {
        {"Volume", At(0), 500, 0, [](TPAMSynth&, S s, O) { EXPECT_NEAR(s.Volume, Lin(500), 1e-5); }},
        {"Pan", At(1), 127, 0, [](TPAMSynth&, S s, O) { EXPECT_FLOAT_EQ(s.Pan, 1.0f); }},
        {"PATT TIME", At(13), -3986, 0,
         [&](TPAMSynth&, S s, O) {
             // The time and its reciprocal are stored side by side, so an applier that changes one
             // has to change the other as well.
             EXPECT_FLOAT_EQ(s.PATTTIME, 100.0f * spms);
             EXPECT_FLOAT_EQ(s.PATTTIMEInv, 1.0f / (100.0f * spms));
         }},
        {"Delay", At(22), -13160, 0, [](TPAMSynth&, S s, O) { EXPECT_EQ(int32_t(s.Delay), 0); }},
        {"Detune1 Coarse", At(24), 12, kRebuild | kRoutines,
         [](TPAMSynth&, S s, O) {
             // The count rises from 0 to 1 because the coarse value leaves its off position of
             // -37; detune 2 is still off and adds nothing.
             EXPECT_FLOAT_EQ(s.Detune1, 12.0f);
             EXPECT_EQ(int32_t(s.DetuneCount), 1);
         }},
        {"PitchTrack2Amt", At(38), 500, 0, [](TPAMSynth&, S s, O) { EXPECT_NEAR(s.TrackAmt[5], Lin(500), 1e-5); }},
        {"PitchShift Mode", At(41), 1, kRoutines, [](TPAMSynth&, S, O o) { EXPECT_NE(o.PitchShiftNode, nullptr); }},
        {"RMVocodeModSmooth", At(58), 200, 0, [](TPAMSynth&, S s, O) { EXPECT_FLOAT_EQ(s.RMVocodeModSmooth, 0.8f); }},
        {"Func1", At(87), 1, kRoutines, [](TPAMSynth&, S s, O) { EXPECT_EQ(int32_t(s.Func1Kind), 1); }},
        {"Flt1 On", At(89), 1, kRoutines, [](TPAMSynth&, S, O o) { EXPECT_NE(o.Filters[kFlt1], nullptr); }},
        {"Flt1 Cutoff", At(91), 1000, 0,
         [](TPAMSynth&, S s, O o) {
             // The slot record holds the cutoff as set, and each voice keeps a copy multiplied by
             // its controller's factor. Writing the record alone would leave the voices on the old
             // scaled value.
             EXPECT_FLOAT_EQ(s.FilterCutoff[kFlt1], 1000.0f);
             EXPECT_FLOAT_EQ(o.ScaledCutoff[0], 1000.0f * o.Controller->CutoffFactor); // refreshed
         }},
        {"Flt2 Track2Amt", At(106), 1000, 0, [](TPAMSynth&, S s, O) { EXPECT_FLOAT_EQ(s.FilterTrack2Amt[kFlt2], 1.0f); }},
        {"FFT Filter Size", At(127), 10, 0, [](TPAMSynth&, S s, O) { EXPECT_EQ(s.FFTFilter->Size, 1024); }},
        {"FFT Fine", At(130), 500, 0, [](TPAMSynth&, S s, O) { EXPECT_FLOAT_EQ(s.FFTFine, 0.05f); }},
        {"FFT Base (range)", At(134), 250, 0, [](TPAMSynth&, S s, O) { EXPECT_FLOAT_EQ(s.FFTFilter->HighLimit, 0.25f); }},
        {"FFT Smooth", At(144), 500, 0, [](TPAMSynth&, S s, O) { EXPECT_FLOAT_EQ(s.FFTFilter->Slope, 0.5f); }},
        {"Dist Clip", At(150), 500, 0,
         [](TPAMSynth&, S s, O) { EXPECT_NEAR(s.DistClipCurve.Clip, Lin(500), 1e-5); }},
        {"DynVWSLen", At(167), 32, kCapture | kRebuild | kRoutines,
         [](TPAMSynth&, S s, O) { EXPECT_EQ(int32_t(s.DynVWSLen), 32); }},
        {"FXDryMix", At(182), 250, 0,
         [](TPAMSynth&, S s, O) {
             // 250 is a mix of 0.25. The effect side takes 0.25 and the dry side the remaining
             // 0.75, each halved, which gives 0.125 and 0.375.
             EXPECT_FLOAT_EQ(s.FXLevel, 0.5f * 0.25f);
             EXPECT_FLOAT_EQ(s.DryLevel, 0.75f * 0.5f);
         }},
        {"X-Wave", At(185), 3, kCapture | kRebuild | kRoutines,
         [](TPAMSynth&, S s, O) { EXPECT_EQ(int32_t(s.XWave), 3); }},
        {"Mirror", At(186), 250, kCapture | kRebuild, [](TPAMSynth&, S s, O) { EXPECT_FLOAT_EQ(s.Mirror, 0.25f); }},
        {"Bank", At(191), 5, 0,
         [](TPAMSynth& C, S s, O) {
             // Bank keeps the number as chosen, while BankNumber has to agree with the bank the
             // card reports as loaded, so the two are checked against different sources.
             EXPECT_EQ(int32_t(s.Bank), 5);
             EXPECT_EQ(int32_t(s.BankNumber), C.LoadedBank);
         }},
        {"VWS Pitch", At(201), 1200, 0, [](TPAMSynth&, S s, O) { EXPECT_FLOAT_EQ(s.VWSPitch, 12.0f); }},
        {"Harmonics Mode", At(237), 2, kCapture | kRebuild | kRoutines,
         [](TPAMSynth&, S, O o) { EXPECT_FALSE(o.Harmonics.empty()); }},
        {"HarmonicsMod2Amp", At(250), 500, kRebuild,
         [](TPAMSynth&, S s, O) { EXPECT_NEAR(s.HarmonicsRows[1].Amp, Lin(500), 1e-5); }},
        {"GlideAmt", At(323), 50, 0, [](TPAMSynth&, S s, O) { EXPECT_FLOAT_EQ(s.GlideAmt, 0.5f); }},
        {"VModX", At(325), 150, 0, [](TPAMSynth& C, S, O) { EXPECT_FLOAT_EQ(C.VModX[kSlot], 1.5f); }},
        {"WG Enabled", At(333), 1, kCapture | kRebuild | kRoutines,
         [](TPAMSynth&, S, O o) { EXPECT_FALSE(o.StringLoop.empty()); }},
        {"String Length", At(334), 441, 0,
         [&](TPAMSynth&, S s, O) { EXPECT_FLOAT_EQ(s.StringLength, 441.0f * rate / 44100.0f); }},
        {"WG Sustain", At(345), 1, 0, [](TPAMSynth&, S s, O) { EXPECT_EQ(int32_t(s.WGSustain), 1); }},
        {"WGFlt2 Q", At(366), 500, 0, [](TPAMSynth&, S s, O) { EXPECT_FLOAT_EQ(s.FilterQ[kWGFlt2], 0.5f); }},
        {"Pipe Enabled", At(372), 1, kRoutines, [](TPAMSynth&, S, O o) { EXPECT_FALSE(o.PipeA.empty()); }},
        {"PipeA FrqAdjust", At(377), 1000, kPipe,
         [&](TPAMSynth&, S s, O) { EXPECT_FLOAT_EQ(s.PipeAFrqAdjust, 1.0f / rate); }},
        {"PipeFlt1 Type", At(394), 7, kPipe | kRoutines,
         [](TPAMSynth&, S s, O) { EXPECT_FLOAT_EQ(s.FilterType[kPipeFlt1], 7.0f); }},
        {"Pipe F2 TrkAmt", At(425), 0, kPipe, [](TPAMSynth&, S s, O) { EXPECT_FLOAT_EQ(s.PipeF2TrkAmt, 0.0f); }},
        {"ImgSpeedCoarse", At(429), 5, 0, [](TPAMSynth&, S, O o) { EXPECT_FLOAT_EQ(o.ImageScan.Advance1, 5.0f); }},
        {"ImgRed", At(434), 500, 0, [](TPAMSynth&, S s, O) { EXPECT_FLOAT_EQ(s.ImgRed, 0.5f); }},
        {"PAM Update frequency", At(446), 4, kCapture | kRebuild,
         [](TPAMSynth&, S s, O) { EXPECT_EQ(int32_t(s.PAMUpdateFrequency), 4); }},
        {"PAM Mod1 Frq", At(450), 1000, kRebuild, [](TPAMSynth&, S s, O) { EXPECT_FLOAT_EQ(s.PAMModFrq[0], 0.025f); }},
        {"PAM FrqCoarse", At(466), 500, kRebuild, [](TPAMSynth&, S s, O) { EXPECT_FLOAT_EQ(s.PAMFrqCoarse, 96.0f); }},
        {"Reserved3", At(468), 7, 0, [](TPAMSynth&, S, O) {}},
        {"PAM1 Frq", At(477), 100, kRebuild, [](TPAMSynth&, S s, O) { EXPECT_FLOAT_EQ(s.PeakFrq[0], 138.0f); }},
        {"PAM3 Phase", At(495), 250, kRebuild,
         [](TPAMSynth&, S, O o) { EXPECT_FLOAT_EQ(o.PeakOsc[2]->Oscillator->StartPhase, 0.25f); }},
        {"PAM8 Len", At(540), 9, kRebuild, [](TPAMSynth&, S s, O) { EXPECT_EQ(int32_t(s.PeakLen[7]), 9); }},
        {"Formants On", At(541), 1, kRoutines, [](TPAMSynth&, S s, O) { EXPECT_EQ(int32_t(s.FormantsOn), 1); }},
        {"Formant2 Phase", At(554), 250, 0, [](TPAMSynth&, S s, O) { EXPECT_FLOAT_EQ(s.Formant2Phase, 0.25f); }},
        {"Formant1 Wave", At(551), 2, 0,
         [](TPAMSynth&, S s, O) {
             // The expected table comes from the same generator, so this proves that shape 2 at
             // 256 points reached the record, not that the shape itself is right.
             std::array<float, 256> square{};
             FillBasicWave(2, 256, square.data());
             EXPECT_EQ(s.Formant1Table, square);
         }},
        {"AmpEnv Amp", At(565), 50, 0, [](TPAMSynth& C, S, O) { EXPECT_FLOAT_EQ(C.OscEnvAmp[kSlot][0], 0.5f); }},
        {"CutoffEnv Sustain", At(564 + 34 + 5), 500, 0,
         [](TPAMSynth& C, S, O) { EXPECT_FLOAT_EQ(C.OscEnvSettings[kSlot][2].LevelOffset, 0.5f); }},
        {"PitchEnv New Note Reset", At(564 + 17 + 7), 2, 0,
         [](TPAMSynth& C, S, O) {
             // The first envelopes lie 17 parameters apart from 564 on: 564 + 17 + 7 is field 7 of
             // envelope 1, 564 + 34 + 5 is field 5 of envelope 2, and 616 is field 1 of envelope
             // 3. The single value 2 sets two things here, the retrigger flag to 1 and the trigger
             // mode to 2.
             EXPECT_EQ(C.OscEnvRetrigger[kSlot][1], 1);
             EXPECT_EQ(C.OscEnvSettings[kSlot][1].TriggerMode, 2);
         }},
        {"Flt2Env Amp", At(616), 300, 0, [](TPAMSynth& C, S, O) { EXPECT_FLOAT_EQ(C.OscEnvAmp[kSlot][3], 3.0f); }},
        {"PluckEnv Track Amp Amt", At(758), 1000, 0,
         [](TPAMSynth& C, S, O) { EXPECT_FLOAT_EQ(C.OscEnvAmpAmt[kSlot][18], 1.0f); }},
        // Card level.
        {"Flt3 C", 57, 1000, 0, [](TPAMSynth& C, S, O) { EXPECT_FLOAT_EQ(C.VoiceFilters[0].Side[0].Cutoff, 1000.0f); }},
        {"Flt4R TrackAmt", 83, 500, 0,
         [](TPAMSynth& C, S, O) { EXPECT_NEAR(C.VoiceFilters[1].Side[1].TrackAmt, Lin(500), 1e-5); }},
        {"FFT Filter Size R", 90, 4, 0, [](TPAMSynth& C, S, O) { EXPECT_EQ(C.FFTSettingsR.Size, 16); }},
        {"FFT Band3R", 112, 500, 0, [](TPAMSynth& C, S, O) { EXPECT_NEAR(C.FFTSettingsR.BandGains[2], Lin(500), 1e-5); }},
        {"FFT Bandwidth Track Amt R", 122, 0, 0,
         [](TPAMSynth& C, S, O) { EXPECT_FLOAT_EQ(C.VoiceFFT[1].BandwidthTrackAmt, 0.0f); }},
        {"PitchShift Mode", 126, 3, 0, [](TPAMSynth& C, S, O) { EXPECT_FLOAT_EQ(C.VoicePitchShift.Factor, 12.0f); }},
        {"Dist gain fine", 154, 500, 0, [](TPAMSynth& C, S, O) { EXPECT_FLOAT_EQ(C.VoiceDist.GainFine, 0.05f); }},
        {"Detune1Reverse", 6247, 1, kRoutines, [](TPAMSynth&, S s, O) { EXPECT_EQ(int32_t(s.Detune1Reverse), 1); }},
        {"Amp Track Amt", 6250, -1000, 0, [](TPAMSynth& C, S, O) { EXPECT_FLOAT_EQ(C.AmpTrackAmt, -1.0f); }},
        {"Soft Pedal Vol", 6255, 250, 0, [](TPAMSynth& C, S, O) { EXPECT_FLOAT_EQ(C.SoftPedalFactor, 0.25f); }},
        {"FM Amp", 6266, 500, 0, [](TPAMSynth& C, S, O) {
             // The amount is one card parameter, but each slot record carries its own copy, so all
             // records are checked and not just that of kSlot.
             for (const TPAMOscSettings& r : C.OscSettings)
                 EXPECT_NEAR(r.FMAmp, Lin(500), 1e-5);
         }},
        {"FM Mix Mode", 6267, 2, kRoutines, [](TPAMSynth&, S s, O) { EXPECT_EQ(int32_t(s.FMMixMode), 2); }},
        {"RM Clip To", 6278, -2000, 0, [](TPAMSynth&, S s, O) { EXPECT_FLOAT_EQ(s.RMClipTo, -2.0f); }},
        {"MPEcVel", 8056, 1000, 0, [](TPAMSynth& C, S, O) { EXPECT_FLOAT_EQ(C.TriggerLevels[2], 1.0f); }},
    };
    // No blocks are live here, so SetParameter has finished its conversion, built its resources
    // and raised its requests by the time it returns, and the results can be read at once.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.What);
        for (int32_t v = 0; v < 2; ++v)
            ClearMarks(c->PAMVoice(v)->Oscs[kSlot]);
        c->SetParameter(k.Index, k.Value);
        for (int32_t v = 0; v < 2; ++v) {
            const TDSPPAMOsc& o = c->PAMVoice(v)->Oscs[kSlot];
            // The comparison is exact, so a superfluous request fails a row just as a missing one
            // does. Both voices are checked because each has its own flags.
            EXPECT_EQ(Marks(o), k.Marks) << "voice " << v;
            k.Check(*c, c->OscSettings[kSlot], o);
        }
    }
}

TEST(UniversalRouting, FFTSizeIsAPowerOfTwoFrom16To4096)
{
    GlobalSamplerScope global;
    auto c = MakeCard();
    // The value is an exponent: 8 gives 2^8 = 256 points. 16 is held at 12 and so gives 4096
    // instead of 65536.
    const std::pair<int32_t, int32_t> sizes[] = {{4, 16}, {5, 32}, {8, 256}, {11, 2048}, {12, 4096}, {16, 4096}};
    for (auto [n, points] : sizes) {
        c->SetParameter(At(127), float(n));
        EXPECT_EQ(c->OscSettings[kSlot].FFTFilter->Size, points) << n;
        // The card's left voice filter goes through the same conversion into its own settings, so
        // both routes are held to one table.
        c->SetParameter(89, float(n));
        EXPECT_EQ(c->FFTSettingsL.Size, points) << n;
    }
}

TEST(UniversalRouting, DetuneTwoCountsOnlyWithDetuneOne)
{
    GlobalSamplerScope global;
    auto c = MakeCard();
    c->SetParameter(At(26), 7.0f); // "Detune2 Coarse" while detune 1 is off (-37)
    // Detune 2 is remembered as on but not counted. When detune 1 comes on below, the count goes
    // straight from 0 to 2 without detune 2 being set again.
    EXPECT_EQ(int32_t(c->OscSettings[kSlot].DetuneCount), 0);
    EXPECT_EQ(int32_t(c->OscSettings[kSlot].Detune2On), 1);
    // A coarse value of 0 semitones counts as on; off is -37, not zero.
    c->SetParameter(At(24), 0.0f);
    EXPECT_EQ(int32_t(c->OscSettings[kSlot].DetuneCount), 2);
    c->SetParameter(At(26), -37.0f);
    EXPECT_EQ(int32_t(c->OscSettings[kSlot].DetuneCount), 1);
}

// Slots 0, 1 and 5 are on at first. The source count is the highest enabled slot plus one, gaps
// included, so it is 6 with slot 5 on and drops to 2 when slot 1 becomes the highest.
TEST(UniversalRouting, SwitchingAnOscillatorOffClearsItsOutputAndLowersTheSourceCount)
{
    GlobalSamplerScope global;
    auto c = MakeCard(3);
    c->SetParameter(OscParamIndex(1, 2), 1.0f);
    c->SetParameter(OscParamIndex(5, 2), 1.0f);
    for (const TPAMOscSettings& s : c->OscSettings)
        EXPECT_EQ(s.ModSourceCount, 6);
    const int32_t n = c->Info->BlockLength;
    for (int32_t v = 0; v < 3; ++v) {
        TDSPPAMOsc& o = c->PAMVoice(v)->Oscs[5];
        // The fill below writes through this pointer, so a null one has to end the test here.
        ASSERT_NE(o.OutputBlock, nullptr);
        // A nonzero pattern makes stale output visible: if switching off left the block alone, the
        // 0.5 would still be there for other slots to read as a modulation source.
        std::fill(o.OutputBlock, o.OutputBlock + n, 0.5f);
    }
    c->SetParameter(OscParamIndex(5, 2), 0.0f);
    for (int32_t v = 0; v < 3; ++v) {
        const TDSPPAMOsc& o = c->PAMVoice(v)->Oscs[5];
        EXPECT_TRUE(std::all_of(o.OutputBlock, o.OutputBlock + n, [](float x) { return x == 0.0f; })) << v;
    }
    for (const TPAMOscSettings& s : c->OscSettings)
        EXPECT_EQ(s.ModSourceCount, 2);
}

// The stage positions form a permutation. Outside an update bracket, moving a stage to a taken
// position hands its old position to the stage that held it.
TEST(UniversalRouting, OrderChangesKeepEachPositionHeldOnce)
{
    GlobalSamplerScope global;
    auto c = MakeCard();
    // A set drops duplicates, so its size equals kStageCount only when no two stages share a
    // position.
    auto positions = [&] {
        std::set<int32_t> p;
        for (int32_t k = 0; k < kStageCount; ++k)
            p.insert(c->OscSettings[kSlot].StageOrder[size_t(k)]);
        return p;
    };
    c->SetParameter(At(219), 2.0f); // "Flt1 Order" to the pipe's position
    // Flt1 moves from 3 to 2, and the pipe, which held 2, receives the vacated 3.
    EXPECT_EQ(int32_t(c->OscSettings[kSlot].StageOrder[kStageFlt1]), 2);
    EXPECT_EQ(int32_t(c->OscSettings[kSlot].StageOrder[kStagePipe]), 3);
    EXPECT_EQ(c->GetParameterInt(At(218)), 3); // the program says so too
    EXPECT_EQ(positions().size(), size_t(kStageCount));
    c->SetParameter(At(216), 16.0f); // clamped to 11, which "Func2 Order" held
    // RM stood at 0, so after the clamp to 11 Func2 is the one that ends up at 0. The clamp has to
    // come before the swap, or no stage would be found holding 16.
    EXPECT_EQ(int32_t(c->OscSettings[kSlot].StageOrder[kStageRM]), 11);
    EXPECT_EQ(int32_t(c->OscSettings[kSlot].StageOrder[kStageFunc2]), 0);
    EXPECT_EQ(positions().size(), size_t(kStageCount));
    // The voice stages, clamped to 4.
    c->SetParameter(163, 3.0f);
    // Stage 0 and stage 3 trade places; below, 9 is first clamped to 4 and then traded between
    // stages 1 and 4.
    EXPECT_EQ(c->VoiceStageOrder[0], 3);
    EXPECT_EQ(c->VoiceStageOrder[3], 0);
    c->SetParameter(164, 9.0f);
    EXPECT_EQ(c->VoiceStageOrder[1], 4);
    EXPECT_EQ(c->VoiceStageOrder[4], 1);
    // Inside an update bracket the value is taken as it stands.
    c->BeginUpdate(false);
    // Flt1 already holds 2 and is not moved, so two stages share a position while the caller is
    // still writing. Someone setting all positions one by one relies on this, because a swap at
    // each step would shift positions already written.
    c->SetParameter(At(217), 2.0f);
    c->EndUpdate(false);
    EXPECT_EQ(int32_t(c->OscSettings[kSlot].StageOrder[kStageFormant]), 2);
    EXPECT_EQ(int32_t(c->OscSettings[kSlot].StageOrder[kStageFlt1]), 2);
}

TEST(UniversalRouting, AMatrixAmountCountsAboveFourThousandths)
{
    GlobalSamplerScope global;
    auto c = MakeCard();
    c->SetParameter(6265, 1.0f); // "FM Enabled"
    const int32_t last = c->Info->SamplesPerMs - 1;
    struct Amount {
        float Value;
        uint8_t Active;
        int32_t Last;
    };
    for (const Amount& a : {Amount{0.004f, 0, 0}, Amount{0.0041f, 1, last}, Amount{-0.0041f, 1, last}}) {
        // Writing the matrix directly updates none of the derived fields, so the rebuild for the
        // same target slot has to follow.
        c->FMMatrix[1][0] = a.Value;
        c->RebuildFMSources(1);
        EXPECT_EQ(int32_t(c->OscSettings[1].FMActive), a.Active) << a.Value;
        EXPECT_EQ(c->OscSettings[1].SourceLastIndex[0], a.Last) << a.Value;
    }
    // Through the parameters: FM 3->2 and the Synch twin; switching FM off keeps no source active.
    c->FMMatrix[1][0] = 0.0f;
    // The matrices are laid out by target, then source, eight to a row: 6285 + 8 + 2 is target
    // slot 1 and source slot 2, and 1000 becomes an amount of 1.0.
    c->SetParameter(6285 + 8 * 1 + 2, 1000.0f);
    EXPECT_FLOAT_EQ(c->FMMatrix[1][2], 1.0f);
    EXPECT_EQ(int32_t(c->OscSettings[1].FMActive), 1);
    EXPECT_EQ(c->OscSettings[1].SourceLastIndex[2], last);
    c->SetParameter(6265, 0.0f);
    // The amount in the matrix has not been set back, yet the slot is no longer active: the
    // activity depends on the switch as well as on the amounts.
    EXPECT_EQ(int32_t(c->OscSettings[1].FMActive), 0);
    EXPECT_EQ(int32_t(c->OscSettings[1].FMEnabled), 0);
    c->SetParameter(6279, 1.0f);
    c->SetParameter(6413 + 8 * 4 + 0, 1000.0f);
    EXPECT_EQ(int32_t(c->OscSettings[4].SyncActive), 1);
    // The three kinds of modulation share one index array per slot. FM sources start at 0, and the
    // sync and RM sources start at their own bases.
    EXPECT_EQ(c->OscSettings[4].SourceLastIndex[kSyncSourceBase + 0], last);
    c->SetParameter(6271, 1.0f);
    // 6349 + 56 + 7 = 6412 is the last RM cell, just before the sync matrix at 6413. It is a slot
    // modulating itself, and the amount of -0.5 is active despite its sign.
    c->SetParameter(6349 + 8 * 7 + 7, -500.0f);
    EXPECT_EQ(int32_t(c->OscSettings[7].RMActive), 1);
    EXPECT_EQ(c->OscSettings[7].SourceLastIndex[kRMSourceBase + 7], last);
}

TEST(UniversalRouting, VocoderBandFrequencyStaysBetweenTenHertzAndAnEighthOfTheRate)
{
    GlobalSamplerScope global;
    auto c = MakeCard();
    const float rate = float(c->Info->SampleRate);
    const float pi = std::numbers::pi_v<float>;
    // At 44100 Hz the top is 5512.5 Hz, so 500 gives 2756.25 Hz. A value of 0 would give 0 Hz and
    // is raised to 10 Hz.
    const std::pair<float, float> bands[] = {{0.0f, 10.0f}, {500.0f, rate / 16.0f}, {1000.0f, rate / 8.0f}};
    for (auto [n, hz] : bands) {
        // Band frequencies sit two parameters apart, so the band with index 11 is at offset 64 +
        // 22 = 86. The stored coefficient is the frequency in radians per sample.
        c->SetParameter(At(64 + 2 * 11), n); // the twelfth band
        EXPECT_NEAR(c->OscSettings[kSlot].VocodeBandCoef[11], hz * 2.0f * pi / rate, 1e-6) << n;
    }
}

// The band top and radians per hertz are the card's, set with its rate, and the bands set
// afterwards and those set again by the rate change both read them.
TEST(UniversalRouting, TheVocoderBandsReadTheCardsRateConstants)
{
    GlobalSamplerScope global;
    auto c = MakeCard();
    const float pi = std::numbers::pi_v<float>;
    for (const int32_t rate : {48000, 44100}) { // ending at the default
        SCOPED_TRACE(rate);
        // Set before the rate changes on purpose, so that the card must convert it again from the
        // parameter when it takes the new rate.
        c->SetParameter(At(64), 1000.0f); // band 1 at the top, set again by the rate change
        SetGlobalSampleRate(rate, -1);
        // The global rate comes first and SetInfo second, since it is SetInfo that makes the card
        // recompute its constants and bands.
        c->SetInfo(*c->Info);
        EXPECT_EQ(c->MaxBandFrequency, float(rate) / 8.0f);
        EXPECT_NEAR(c->RadiansPerHz * float(rate), 2.0f * pi, 1e-5);
        // An eighth of the rate times 2 pi over the rate is pi / 4 whatever the rate is. A band
        // top and a radian factor taken from different rates would miss it.
        EXPECT_NEAR(c->OscSettings[kSlot].VocodeBandCoef[0], pi / 4.0f, 1e-6);
        c->SetParameter(At(66), 500.0f); // band 2 at half the top
        EXPECT_NEAR(c->OscSettings[kSlot].VocodeBandCoef[1], pi / 8.0f, 1e-6);
    }
    SetGlobalSampleRate(kDefaultSampleRate, -1);
    c->SetInfo(*c->Info);
}

TEST(UniversalRouting, AnAudioInputSourceSetsTheCardsFlagUntilTheLastGoes)
{
    GlobalSamplerScope global;
    auto c = MakeCard();
    EXPECT_EQ(c->HasAudioInput, 0);
    // Neither the switch of slot 6 nor that of slot 0 is touched here, so a slot counts by its
    // source alone, even while it is off.
    c->SetParameter(OscParamIndex(0, 184), 10.0f);
    c->SetParameter(OscParamIndex(6, 184), 10.0f);
    EXPECT_EQ(c->HasAudioInput, 1);
    c->SetParameter(OscParamIndex(0, 184), 3.0f);
    // Slot 6 still reads the audio input. The flag therefore has to follow from all slots and
    // cannot simply be cleared when one of them changes its source.
    EXPECT_EQ(c->HasAudioInput, 1);
    c->SetParameter(OscParamIndex(6, 184), 0.0f);
    EXPECT_EQ(c->HasAudioInput, 0);
}

TEST(UniversalRouting, FilterLfoDepthsAreTenTimesTheEnginesEvenAfterAChannelModeChange)
{
    GlobalSamplerScope global;
    auto c = MakeCard();
    c->SetParameter(42, 1000.0f); // filter 1, left, LFO2 depth
    EXPECT_FLOAT_EQ(c->State->Filters[0].Left.CutoffMods[3], 10.0f);
    c->SetParameter(c->Roles.ParamOf(zrp::kRoleFilter1 + zrp::kFltChnMode), 1.0f);
    // Changing the channel mode goes through the filter's other parameters, and the left depth
    // must come out of it at 10.0 again, not at the engine's own 1.0.
    EXPECT_FLOAT_EQ(c->State->Filters[0].Left.CutoffMods[3], 10.0f);
}

namespace {

// A record with what differs by slot or card (identity, links) cleared, as bytes.
std::vector<unsigned char> Snapshot(const TPAMOscSettings& S)
{
    // The buffer starts zeroed so that padding which the copy does not write compares equal, and
    // it has room to spare for moving the record up to an aligned address.
    std::vector<unsigned char> bytes(sizeof(TPAMOscSettings) + alignof(TPAMOscSettings), 0);
    void* p = bytes.data();
    size_t room = bytes.size();
    // The extra alignof bytes guarantee that an aligned record fits, which is why the result is
    // not checked.
    std::align(alignof(TPAMOscSettings), sizeof(TPAMOscSettings), p, room);
    // The clearing below works on this copy, so the live record of the card keeps its links.
    auto* c = new (p) TPAMOscSettings(S);
    c->OscIndex = c->ModBase = 0;
    c->FMAmounts = c->RMAmounts = c->SyncAmounts = nullptr;
    c->Sampler = nullptr;
    c->PlayRoom = nullptr;
    c->AudioInputs = nullptr;
    c->ModValues = nullptr;
    // This pointer differs between slots even when the settings behind it are equal, so callers
    // compare those separately with SameFFT.
    c->FFTFilter = nullptr;
    c->Images = nullptr;
    c->TrackSource = nullptr;
    c->TrackOwner = nullptr;
    c->SourceBlocks.fill(nullptr);
    // The bytes are taken before the destructor runs. The record was made by placement new, so it
    // has to be destroyed by hand while the vector frees the storage.
    std::vector<unsigned char> out(static_cast<unsigned char*>(p), static_cast<unsigned char*>(p) + sizeof(*c));
    c->~TPAMOscSettings();
    return out;
}

// A bitwise comparison is stricter than comparing floats: 0.0 and -0.0 count as different.
bool SameFFT(const TFFTSettings& A, const TFFTSettings& B) { return std::memcmp(&A, &B, sizeof A) == 0; }

} // namespace

TEST(UniversalRouting, TheDefaultProgramRestoresEverySlotWithoutAllocatingInTheRender)
{
    GlobalSamplerScope global;
    // This card only has its defaults converted and serves as the reference for the one whose
    // parameters are moved and brought back.
    auto fresh = MakeCard(3);
    fresh->UpdateAllParameters();
    auto used = MakeCard(3);
    // Every oscillator parameter of every slot away from its default, then back.
    for (int32_t i = kFirstOscParam; i <= kLastOscParam; ++i)
        used->SetParameterNormalized(i, 0.37f);
    used->BeginUpdate(false); // no order swaps while the defaults come back
    used->ResetParameterRange(kFirstOscParam, kLastOscParam - kFirstOscParam + 1);
    used->EndUpdate(false);
    // Inside the bracket the requests were held back and positions taken as written; one full pass
    // now converts the complete set of defaults.
    used->UpdateAllParameters();
    // The first oscillator alone starts switched on; otherwise every slot starts the same.
    TPAMOscSettings first = fresh->OscSettings[0];
    EXPECT_EQ(int32_t(first.Enabled), 1);
    // Only the local copy is changed. With the switch cleared, slot 0 can stand as the model for
    // the other slots.
    first.Enabled = 0;
    for (int32_t o = 0; o < kOscCount; ++o) {
        EXPECT_EQ(Snapshot(used->OscSettings[size_t(o)]), Snapshot(fresh->OscSettings[size_t(o)])) << o;
        if (o > 0) EXPECT_EQ(Snapshot(fresh->OscSettings[size_t(o)]), Snapshot(first)) << o;
        EXPECT_TRUE(SameFFT(*used->OscSettings[size_t(o)].FFTFilter, *fresh->OscSettings[size_t(o)].FFTFilter)) << o;
    }
    // Defaults as converted.
    const TPAMOscSettings& s = fresh->OscSettings[3];
    EXPECT_FLOAT_EQ(s.Volume, 1.0f);
    EXPECT_FLOAT_EQ(s.Pan, 64.0f / 127.0f);
    EXPECT_EQ(int32_t(s.DetuneCount), 0);
    EXPECT_EQ(s.FFTFilter->Size, 256);
    EXPECT_NEAR(s.VocodeBandCoef[0],
                std::max(0.03f * 44100.0f / 8.0f, 10.0f) * 2.0f * std::numbers::pi_v<float> /
                    float(fresh->Info->SampleRate),
                0.02f);
    // Nothing is left for the render to allocate.
    for (auto* c : {fresh.get(), used.get()}) {
        // A new scope for each card keeps the counts apart, so an allocation is blamed on the card
        // that made it.
        tlv_test::RenderScope scope;
        c->ProcessBlock();
        // No note has been started, so each oscillator is prepared by hand instead of relying on
        // the block to reach it.
        for (int32_t v = 0; v < 3; ++v)
            for (TDSPPAMOsc& o : c->PAMVoice(v)->Oscs)
                o.Prepare();
        EXPECT_EQ(scope.Allocations(), 0u);
    }
}

// A smoke test for races: one thread writes pseudo-random parameters while this one renders. It
// asks only that the output stays finite and that nothing crashes.
TEST(UniversalRouting, ParametersFromAnotherThreadWhileTheCardRenders)
{
    GlobalSamplerScope global;
    auto c = MakeCard(4);
    for (int32_t o : {0, 3, 7})
        c->SetParameter(OscParamIndex(o, 2), 1.0f);
    std::atomic<bool> done{false};
    std::thread writer([&] {
        // The fixed seed gives the same sequence of changes on each run, and unsigned arithmetic
        // wraps without undefined behaviour. How the changes interleave with the blocks still
        // varies.
        uint32_t x = 12345;
        for (int32_t round = 0; round < 4000; ++round) {
            x = x * 1664525u + 1013904223u;
            const int32_t index = int32_t(x % 10050u);
            if (index == 4 || index == c->VoicesParameter) continue;
            // The value comes from higher bits than the index's low ones, and dividing 0 to 999 by
            // 999 lets it reach both 0 and 1 exactly.
            c->SetParameterNormalized(index, float((x >> 8) % 1000u) / 999.0f);
        }
        done = true;
    });
    TCardMidiEvent e;
    e.Kind = 144;
    e.Value = 100;
    int32_t blocks = 0;
    bool finite = true;
    // Rendering goes on until the writer is done, and for at least 50 blocks even if the writer
    // finishes early.
    while (!done || blocks < 50) {
        {
            // The lock covers the note, the block and the reading of the output, and is released
            // at the end of each pass so that the writer can get in between blocks.
            cards::PluginLock lock(*c);
            if (blocks % 7 == 0) {
                // Started on every seventh block, the keys run 48, 55, 62, 69, 52 and so on. As 7
                // and 24 share no factor, all 24 keys from 48 to 71 come up in time.
                e.Number = 48 + blocks % 24;
                c->NoteOn(e);
            }
            c->ProcessBlock();
            // The voice count is read afresh under the lock for each block, and an empty voice
            // place is skipped.
            for (int32_t v = 0; v < int32_t(c->Voices.size()); ++v)
                if (TDSPPAMVoice3* voice = c->PAMVoice(v))
                    for (TDSPPAMOsc& o : voice->Oscs)
                        o.Prepare();
            const float* out = c->OutputBlock(0);
            for (int32_t i = 0; out && i < 2 * c->Info->BlockLength; ++i)
                finite = finite && std::isfinite(out[i]);
        }
        ++blocks;
    }
    // The writer uses the card and the flag by reference, so it must have ended before either goes
    // out of scope.
    writer.join();
    EXPECT_TRUE(finite);
}

// While blocks run, what a value switches on is built on the window thread and taken at the
// next block start, and what it switches off goes back there: no block allocates either way.
class UniversalLiveResources : public tlv_test::PostBackTest {};

TEST_F(UniversalLiveResources, ResourcesSwitchedWhileBlocksRunAreBuiltAndFreedOffTheBlock)
{
    using P = OscOffset;
    struct ResourceCase {
        const char* What;
        int32_t Index;
        float On;
        // A plain function pointer, so the lambdas below can capture nothing; kSlot is usable in
        // them because it is a constant.
        bool (*Holds)(const TDSPPAMVoice3&);
    };
    const ResourceCase cases[] = {
        {"filter 1", At(Off(P::Flt1On)), 1.0f,
         [](const TDSPPAMVoice3& v) { return v.Oscs[kSlot].Filters[kFlt1] != nullptr; }},
        {"FFT filter", At(Off(P::FFTFilterEnabled)), 1.0f,
         [](const TDSPPAMVoice3& v) { return v.Oscs[kSlot].FFT && v.Oscs[kSlot].FFT->HasFrames(); }},
        {"pipe", At(Off(P::PipeEnabled)), 1.0f, [](const TDSPPAMVoice3& v) { return !v.Oscs[kSlot].PipeA.empty(); }},
        {"free-running source", At(Off(P::Source)), float(kXFree),
         [](const TDSPPAMVoice3& v) { return v.Oscs[kSlot].PlainOsc != nullptr; }},
        {"voice FFT filter", Off(CardParam::FFTEnabledL), 1.0f,
         [](const TDSPPAMVoice3& v) { return v.FFTL.HasFrames(); }},
    };
    GlobalSamplerScope global;
    for (const int32_t rate : {44100, 48000, 96000}) {
        // Set before the card is made, so the card and its resources are sized for this rate from
        // the start.
        SetGlobalSampleRate(rate, -1);
        for (const ResourceCase& k : cases) {
            SCOPED_TRACE(std::string(k.What) + " at " + std::to_string(rate));
            auto c = MakeCard(3);
            c->SetParameter(At(Off(P::Enabled)), 1.0f);
            // From here on the card treats blocks as running, so a parameter change no longer
            // builds its resources on the spot. Enabling the slot above came earlier and was
            // complete at once.
            cards::LiveRenders.fetch_add(1);
            // Runs one block on a thread of its own and waits for it, which keeps the steps below
            // in a fixed order. The counting scope opens inside the thread, so starting the thread
            // is not counted, and the total is checked after the join.
            const auto block = [&c] {
                size_t allocations = 0;
                std::thread([&] {
                    const cards::RenderThreadScope render;
                    const tlv_test::RenderScope scope;
                    c->ProcessBlock();
                    allocations = scope.Allocations();
                }).join();
                EXPECT_EQ(allocations, 0u);
            };
            const auto window = [] {
                // Pumped until nothing is left, because a job that runs may post another.
                while (plat::Dispatcher::Instance().Pump() > 0) {
                }
            };
            // True only if all voices agree with Held. A card without voices fails both questions
            // instead of passing them by default.
            const auto everyVoice = [&c, &k](bool Held) {
                for (int32_t v = 0; v < int32_t(c->Voices.size()); ++v)
                    if (k.Holds(*c->PAMVoice(v)) != Held) return false;
                return !c->Voices.empty();
            };
            // The default is read back first because switching off means returning to it, and for
            // the source parameter that is a choice of source, not simply a switch.
            const float off = c->GetParameter(k.Index);
            c->SetParameter(k.Index, k.On);
            // This block meets the change before the window thread has run, so it must go on
            // without the resource and must not build it.
            block();
            EXPECT_TRUE(everyVoice(false)) << "made in the block";
            window();
            block();
            EXPECT_TRUE(everyVoice(true)) << "taken at the block start";
            c->SetParameter(k.Index, off);
            // The same three steps in reverse: the block meets the change, the window thread does
            // its work, and the next block must find the resource gone from every voice.
            block();
            window();
            block();
            EXPECT_TRUE(everyVoice(false)) << "handed back";
            // The count is global and has to be balanced for the next case. The last pump then
            // clears what is still posted while this card exists.
            cards::LiveRenders.fetch_sub(1);
            window();
        }
    }
    // The rate is global too and would otherwise stay at 96000 for later tests.
    SetGlobalSampleRate(kDefaultSampleRate, -1);
}

TEST(UniversalRouting, TuneSetsEveryVoicesTunerOfTheSlot)
{
    GlobalSamplerScope global;
    auto c = MakeCard();
    struct Tune {
        float Semitones, Cents, Diatonic, Shift;
    };
    // In C major two scale steps above C are four semitones.
    const Tune cases[] = {{3, 50, 0, 3.5f}, {-12, 0, 0, -12.0f}, {2, 0, 1, 4.0f}, {2, -25, 1, 3.75f}};
    // The three parts add up: 3 semitones and 50 cents are 3.5, and 2 semitones with one scale
    // step of 2 more less 25 cents are 3.75. Each row sets all three parameters, so nothing
    // carries over from the row before.
    for (const Tune& t : cases) {
        c->SetParameter(At(3), t.Semitones);
        c->SetParameter(At(4), t.Cents);
        c->SetParameter(At(5), t.Diatonic);
        for (int32_t v = 0; v < 2; ++v) {
            TDSPPAMVoice3& voice = *c->PAMVoice(v);
            // Scale steps differ in size with the note they start from, so the expected shifts
            // hold only for a voice whose key is a C.
            ASSERT_EQ(voice.Key % 12, 0) << "the voice's key is a C";
            EXPECT_FLOAT_EQ(voice.Tunes[kSlot].OutputValue, float(voice.Key) + t.Shift) << t.Semitones;
            EXPECT_FLOAT_EQ(voice.Tunes[0].OutputValue, float(voice.Key)); // other slots keep theirs
        }
    }
}

TEST(UniversalRouting, AnUpdateBracketHoldsRequestsBackAndItsEndSendsThemToEverySlot)
{
    GlobalSamplerScope global;
    auto c = MakeCard();
    for (int32_t v = 0; v < 2; ++v)
        for (TDSPPAMOsc& o : c->PAMVoice(v)->Oscs)
            ClearMarks(o);
    c->BeginUpdate(false);
    c->SetParameter(At(185), 2.0f); // "X-Wave": capture, rebuild, routines
    c->SetParameter(At(377), 10.0f);
    // Two parameters that raise requests have been set, yet the oscillator shows none while the
    // bracket is open.
    EXPECT_EQ(Marks(c->PAMVoice(0)->Oscs[kSlot]), 0u);
    const uint32_t chain = c->VoiceChainVersion.load();
    c->SetParameter(151, 1.0f); // voice distortion on: a new chain, once, at the end
    EXPECT_EQ(c->VoiceChainVersion.load(), chain);
    c->EndUpdate(false);
    // The version moves by exactly one, at the end of the bracket, so the voices see a single new
    // chain.
    EXPECT_EQ(c->VoiceChainVersion.load(), chain + 1);
    // Only kSlot was changed, but the end of the bracket sends the three requests to all slots of
    // both voices. The routines bit is masked out, so this check makes no demand on it.
    for (int32_t v = 0; v < 2; ++v)
        for (const TDSPPAMOsc& o : c->PAMVoice(v)->Oscs)
            EXPECT_EQ(Marks(o) & (kRebuild | kCapture | kPipe), kRebuild | kCapture | kPipe);
}

TEST(UniversalRouting, RateDependentValuesFollowANewRate)
{
    GlobalSamplerScope global;
    auto c = MakeCard();
    c->SetParameter(At(334), 441.0f);  // "String Length"
    c->SetParameter(At(13), -3986.0f); // ".PATT TIME", 100 ms
    c->SetParameter(At(64), 1000.0f);  // the first vocoder band at an eighth of the rate
    c->SetParameter(6265, 1.0f);
    c->SetParameter(6285 + 8 * kSlot, 1000.0f); // FM 1 -> 3
    // The parameters above were converted at the old rate. Only the converted values may change
    // now; the parameters themselves are not set again.
    SetGlobalSampleRate(48000, -1);
    c->SetInfo(*c->Info);
    const TPAMOscSettings& s = c->OscSettings[kSlot];
    // 441 samples at 44100 Hz become 480 at 48000, which keeps the loop at 10 ms.
    EXPECT_FLOAT_EQ(s.StringLength, 441.0f * 48000.0f / 44100.0f);
    EXPECT_FLOAT_EQ(s.PATTTIME, 100.0f * 48.0f);
    EXPECT_NEAR(s.VocodeBandCoef[0], std::numbers::pi_v<float> / 4.0f, 1e-6);
    // The ramp covers one millisecond, so its last index is 48 - 1 = 47, and it falls back to 43
    // once the default rate returns.
    EXPECT_EQ(s.SourceLastIndex[0], 47);
    SetGlobalSampleRate(kDefaultSampleRate, -1);
    c->SetInfo(*c->Info);
    EXPECT_EQ(c->OscSettings[kSlot].SourceLastIndex[0], 43);
}
