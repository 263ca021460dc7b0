// The spectral and two-input cards' parameters by index (songs store values by index), their
// editors, and their stop after silent input.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "plugins/param_info.h"
#include "support/effect_card_driver.h"

namespace {

using efx_test::CardDriver;

// Every row builds its own card before reading the value, so the default is what a new card holds
// and no row can affect another.
TEST(FFTCards, ParametersByIndex)
{
    struct Case {
        efx_test::Factory Make;
        // An index has meaning only together with its card: 10 is "Dry Out" on several cards but
        // "Tune" on the pitch scaler. Moving a parameter to another index would make a stored song
        // set the wrong one.
        int32_t Index;
        const char* Name;
        float Min, Max, Default;
        // Kind is compared as the plain number that ParamInfo reports. It can differ between cards
        // for parameters that otherwise match: "Frq" at index 21 has 53 on one card and 59 on the
        // other.
        int16_t Kind;
        const char* Hint;
    };
    // Runs of numbered parameters are checked at their ends, which pins the places between them.
    // Band1 at 21 and Band16 at 36 leave room for exactly sixteen, and ModAmt1 at 39 to ModFrq16
    // at 70 spans 32 places, two for each band. Defaults can differ too: Mode starts at 1 on the
    // first card and at 0 on the vocoder.
    const Case cases[] = {
        {efx::UniversalFFTRizudUdivMain, 10, "Dry Out", -1000, 1000, 0, 83, ""},
        {efx::UniversalFFTRizudUdivMain, 11, "Wet Out", -1000, 1000, 100, 83, ""},
        {efx::UniversalFFTRizudUdivMain, 12, "FFTSize", 3, 13, 13, 56,
         "FFT Frame Size . Use smaller sizes if playback is jittery"},
        {efx::UniversalFFTRizudUdivMain, 13, "Osamp", 1, 64, 2, 8, "Only supports 2 at present"},
        {efx::UniversalFFTRizudUdivMain, 15, "Reserved", 0, 1, 0, 54, "Do not use"},
        {efx::UniversalFFTRizudUdivMain, 18, "Cutoff", 10, 16384, 4096, 49,
         "Filter cutoff frequency in hertz, or scaled to 1/4 samplerate, depending on filter type"},
        {efx::UniversalFFTRizudUdivMain, 20, "Bandwidth", 1, 1000, 1, 59,
         "Filter Bandwidth - for bandpass and notch filters"},
        {efx::UniversalFFTRizudUdivMain, 21, "Frq", 1, 1000, 500, 53, "Interpretation depends on mode"},
        {efx::UniversalFFTRizudUdivMain, 23, "FrqModSpd", 0, 212, 176, 34, "Frq Modulation Speed"},
        {efx::UniversalFFTRizudUdivMain, 24, "Amt", 0, 1000, 10, 46, ""},
        {efx::UniversalFFTRizudUdivMain, 28, "Mode", 0, 4, 1, 57, "How frequency bins are selected for processing"},
        {efx::UniversalFFTRizudUdivMain, 30, "Zero", 0, 1, 0, 11,
         "Frequencies not selected by the mode filter are set to zero."},
        {efx::FFTVocoderRizudUdivMain, 21, "Frq", 1, 1000, 500, 59, "Interpretation depends on mode"},
        {efx::FFTVocoderRizudUdivMain, 22, "FrqModAmt", -1000, 1000, 0, 83, "Frq Modulation Amount"},
        {efx::FFTVocoderRizudUdivMain, 26, "AmtModSpd", 0, 212, 176, 59, "Amount Modulation Speed"},
        {efx::FFTVocoderRizudUdivMain, 27, "SwapReIm", 0, 1, 0, 11, "Swap real and imaginary frequency amounts"},
        {efx::FFTVocoderRizudUdivMain, 28, "Mode", 0, 4, 0, 57, "How frequency bins are selected"},
        {efx::FFTVocoderRizudUdivMain, 29, "Width", 0, 1000, 100, 83, "Width if mode is bandpass or bandreject"},
        {efx::SixteenBandEQRizudUdivMain, 21, "Band1", 1, 1000, 100, 83, "Band Amount"},
        {efx::SixteenBandEQRizudUdivMain, 36, "Band16", 1, 1000, 100, 83, "Band Amount"},
        {efx::SixteenBandEQRizudUdivMain, 37, "AllowMod", 0, 1, 0, 11,
         "Save CPU time by disabling modulation calculations"},
        {efx::SixteenBandEQRizudUdivMain, 38, "Bands", 1, 16, 8, 8,
         "Number of bands to split the frequency spectrum into"},
        {efx::SixteenBandEQRizudUdivMain, 39, "ModAmt1", -1000, 1000, 0, 83, "ModAmt"},
        {efx::SixteenBandEQRizudUdivMain, 70, "ModFrq16", 0, 212, 176, 59, "ModFrq"},
        {efx::PitchscaleRizudUdivMain, 10, "Tune", 1, 500, 200, 46, ""},
        {efx::SixteenBandVocoderRizudUdivMain, 10, "Dry Out", -200, 200, 35, 27,
         "Amount of input signal to mix into the output"},
        {efx::SixteenBandVocoderRizudUdivMain, 12, "Gain", -1000, 1000, 100, 53, "Gain"},
        {efx::SixteenBandVocoderRizudUdivMain, 14, "CarrierQ", 100, 1000, 200, 34, "Carrier resonance"},
        {efx::SixteenBandVocoderRizudUdivMain, 15, "Hardness", 0, 20000, 100, 8, "Hardness"},
        {efx::SixteenBandVocoderRizudUdivMain, 31, "Band16", -300, 300, 75, 53, "Amount of band"},
        {efx::SixteenBandVocoderRizudUdivMain, 32, "Bands", 4, 16, 8, 8, "Number of bands"},
        {efx::EQVocoderRizudUdivMain, 11, "Wet Out", -200, 200, 65, 27,
         "Amount of processed signal to mix into the output"},
        {efx::EQVocoderRizudUdivMain, 13, "FRQ1", 1, 32767, 1000, 8, ""},
        {efx::EQVocoderRizudUdivMain, 18, "Q3", 1, 1000, 100, 8, ""},
        {efx::EQVocoderRizudUdivMain, 19, "Low1", -1024, 1024, 124, 8, ""},
        {efx::EQVocoderRizudUdivMain, 23, "MID2", -1024, 1024, 124, 8, ""},
        {efx::EQVocoderRizudUdivMain, 27, "HIGH3", -1024, 1024, 124, 8, ""},
        {efx::ConvolutionRizudUdivMain, 10, "Dry Out", -200, 200, 35, 60,
         "Amount of input signal to mix into the output"},
        {efx::ConvolutionRizudUdivMain, 12, "Gain", -1000, 1000, 100, 83, "Gain"},
        {efx::ConvolutionRizudUdivMain, 13, "IRLen", 1, 256, 4, 8, "Length of the impulse response"},
    };
    for (const Case& c : cases) {
        CardDriver card(c.Make);
        // Names the card and the index in a failure message, as the expectations below do not stop
        // the test and one run can report several rows.
        SCOPED_TRACE(card->EffectName + " " + std::to_string(c.Index));
        const TParamInfo& p = card->ParamInfo(c.Index);
        EXPECT_EQ(p.Name, c.Name);
        EXPECT_EQ(p.Min, c.Min);
        EXPECT_EQ(p.Max, c.Max);
        EXPECT_EQ(p.Kind, c.Kind);
        EXPECT_EQ(p.Hint, c.Hint);
        // The default is read back as a live value, not from the parameter's description, so a
        // small tolerance allows for conversion on the way.
        EXPECT_NEAR(card->GetParameter(c.Index), c.Default, 1e-3f);
    }
}

TEST(FFTCards, CardsWithoutAnEditorKeepTheFrameworkHelpTopic)
{
    struct Case {
        efx_test::Factory Make;
        const char* Description;
    };
    const Case cases[] = {
        {efx::PitchscaleRizudUdivMain, "Phase vocoder pitch scaler."},
        {efx::SixteenBandVocoderRizudUdivMain, "16 Band Phase Vocoder"},
        {efx::EQVocoderRizudUdivMain, "16 Band Phase Vocoder"},
    };
    for (const Case& c : cases) {
        CardDriver card(c.Make);
        // Two of these cards share the same description, so the effect name is what tells them
        // apart in a failure message.
        SCOPED_TRACE(card->EffectName);
        EXPECT_FALSE(card->HasEditorFlag);
        EXPECT_EQ(card->HelpContext, 1046);
        EXPECT_EQ(card->Description, c.Description);
    }
}

// After the input falls silent the card goes on until the timeout, then stops, and starts
// again with the next signal.
TEST(FFTCards, SilentInputStopsAfterTheTimeout)
{
    const efx_test::Factory cards[] = {efx::UniversalFFTRizudUdivMain,       efx::FFTVocoderRizudUdivMain,
                                       efx::SixteenBandEQRizudUdivMain,      efx::PitchscaleRizudUdivMain,
                                       efx::SixteenBandVocoderRizudUdivMain, efx::EQVocoderRizudUdivMain,
                                       efx::ConvolutionRizudUdivMain};
    for (efx_test::Factory make : cards) {
        CardDriver card(make);
        SCOPED_TRACE(card->EffectName);
        efx_test::Source source(*card, card.Rate);
        // One step sets the level, lets the source produce its block and only then runs the card,
        // so the card meets the new level in the same step. The result is the card's own answer:
        // true while it is still processing, false once it has stopped.
        auto step = [&](float Level) {
            source.Level = Level;
            source.ProcessBlock();
            return card->ProcessBlock();
        };
        // The loud block gets the card running, so the silent blocks counted next start from a
        // known point.
        EXPECT_TRUE(step(0.5f));
        int32_t processed = 0;
        // Runs Timeout + 4 silent blocks, more than the card may process, so a card that stops too
        // late is caught as well as one that stops too early. With a Timeout of 8, for example, 12
        // blocks are fed, 7 must be processed and 5 refused.
        for (int32_t k = 1; k < card->Timeout + 5; ++k)
            if (step(0.0f)) ++processed;
        EXPECT_EQ(processed, card->Timeout - 1);
        // One more silent block shows that the card stays stopped, which the count alone would not
        // prove.
        EXPECT_FALSE(step(0.0f));
        const float* out = card->OutputBlock(0);
        // A stopped card must leave zeros in both channels of its output block; otherwise the last
        // block it processed could still be there to be read.
        EXPECT_TRUE(std::all_of(out, out + 2 * card.Frames(), [](float v) { return v == 0.0f; }));
        // The first block with signal must wake the card at once, with no block lost.
        EXPECT_TRUE(step(0.5f));
    }
}

} // namespace
