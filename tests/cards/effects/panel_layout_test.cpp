// Where each card's controls sit: parameter, control kind, label, top, left and the panel that
// holds them, as the editor lays them out; and the sizes of the panels inside others.
#include <gtest/gtest.h>

#include <string>

#include "support/effect_card_driver.h"
#include "plugins/param_info.h"
#include "themes/gui_control.h"

namespace {

using efx_test::CardDriver;
using efx_test::Factory;

// One expected placement. Top comes before Left here, and four of the fields share one integer
// type, so swapped numbers in a row still compile and show up only as failed expectations.
struct Place {
    // Kept as a factory rather than a card, so the table can stay constexpr and each row builds
    // its own card when the loop reaches it.
    Factory Make;
    int32_t Index, Kind;
    // Labels repeat within the table ("B", "Wet" and "Unit" each stand for several cards), so a
    // control is found by Index and the label is only compared.
    const char* Label;
    // Counted from the holding panel, not from the card: "Bands" and "Band Modulation" both have a
    // control at 40, 8 although the second panel lies below the first.
    int32_t Top, Left;
    // The panel's caption instead of its position in Panels, so a card may reorder its panels
    // without any change to the table.
    const char* Panel;
};

// A selection of controls, not the full set of each card. Rows often take the first and last of a
// run, so that a wrong step shows in the last one: parameters 21 and 36 of the sixteen-band card
// lie at left 8 and 668, which is 660 over 15 steps, or 44 per control.
constexpr Place kPlaces[] = {
    {efx::SurroundRizudUdivMain, 12, 25, "Flt", 4, 70, "Surround"},
    {efx::SurroundRizudUdivMain, 15, 1, "B", 36, 184, "Surround"},
    {efx::ReverbRizudUdivMain, 10, 25, "Unit", 4, 70, "Reverb"},
    {efx::ReverbRizudUdivMain, 13, 1, "Dry", 36, 140, "Reverb"},
    {efx::ReverbRizudUdivMain, 20, 1, "Taps", 108, 30, "Reverb"},
    {efx::ReverbRizudUdivMain, 16, 25, "Filter Type", 48, 66, "Filter"},
    {efx::ReverbRizudUdivMain, 19, 1, "B", 26, 236, "Filter"},
    {efx::Reverb2RizudUdivMain, 12, 25, "Unit", 4, 70, "Reverb2"},
    {efx::Reverb2RizudUdivMain, 25, 1, "Pos6", 108, 260, "Reverb2"},
    {efx::Reverb2RizudUdivMain, 15, 25, "Filter Power", 24, 66, "Filter"},
    {efx::PRCRevRizudUdivMain, 10, 1, "Mix", 36, 52, "PRCRev"},
    {efx::QVReverbRizudUdivMain, 11, 1, "Wet", 36, 52, "QVReverb"},
    {efx::XVerbRizudUdivMain, 12, 25, "Unit", 4, 70, "XVerb"},
    {efx::XVerbRizudUdivMain, 21, 1, "Pos4", 108, 168, "XVerb"},
    {efx::XVerbRizudUdivMain, 23, 1, "Mod*", 108, 260, "XVerb"},
    {efx::XVerbRizudUdivMain, 17, 1, "Q", 26, 190, "Filter"},
    {efx::ModVerbRizudUdivMain, 12, 25, "Len Unit", 4, 70, "Basic"},
    {efx::ModVerbRizudUdivMain, 15, 25, "Filter Type", 24, 66, "Filter"},
    {efx::ModVerbRizudUdivMain, 18, 1, "Mod+", 36, 222, "Offsets And Modulation"},
    {efx::ModVerbRizudUdivMain, 31, 1, "Pos4Amt", 98, 186, "Offsets And Modulation"},
    {efx::ModVerbRizudUdivMain, 27, 1, "Pos4Spd", 98, 394, "Offsets And Modulation"},
    {efx::DistortionRizudUdivMain, 11, 1, "Wet", 32, 32, "Distortion"},
    {efx::DistortionRizudUdivMain, 16, 1, "-To", 32, 336, "Distortion"},
    {efx::Distortion2RizudUdivMain, 21, 1, "-To", 32, 336, "Distortion"},
    {efx::Distortion2RizudUdivMain, 14, 25, "Type", 54, 26, "Pre-Filter"},
    {efx::Distortion2RizudUdivMain, 22, 25, "", 24, 26, "Post-Filter"},
    {efx::CDistortionRizudUdivMain, 13, 25, "Invert", 54, 38, "CDistortion"},
    {efx::CDistortionRizudUdivMain, 15, 1, "Release", 32, 424, "CDistortion"},
    {efx::AmpModRizudUdivMain, 13, 25, "Wave", 4, 70, "AmpMod"},
    {efx::AmpModRizudUdivMain, 12, 1, "Base", 36, 96, "AmpMod"},
    {efx::PanModRizudUdivMain, 10, 25, "Wave", 4, 70, "PanMod"},
    {efx::PanModRizudUdivMain, 12, 1, "Amt", 36, 52, "PanMod"},
    {efx::MultiFilterRizudUdivMain, 12, 25, "Filter Type", 24, 66, "Multi-Filter"},
    {efx::MultiFilterRizudUdivMain, 10, 1, "Dry", 26, 348, "Multi-Filter"},
    {efx::MultiShaperRizudUdivMain, 12, 25, "Type", 34, 168, "Multi-Shaper"},
    {efx::AnalogFilterRizudUdivMain, 11, 1, "Wet", 34, 8, "AnalogFilter"},
    {efx::AnalogFilterRizudUdivMain, 21, 1, "Clip", 34, 536, "AnalogFilter"},
    {efx::ThreeBandEQRizudUdivMain, 16, 1, "Q", 36, 312, "EQ"},
    {efx::FiveBandEQRizudUdivMain, 16, 1, "Band5", 36, 302, "EQ-5Band"},
    {efx::BWFilterRizudUdivMain, 12, 25, "Filter Type", 24, 66, "Butterworth Filter"},
    {efx::BWFilterRizudUdivMain, 16, 1, "Mod*", 26, 394, "Butterworth Filter"},
    {efx::FlangerRizudUdivMain, 17, 25, "Auto", 4, 70, "Flanger"},
    {efx::FlangerRizudUdivMain, 18, 1, "Pos", 36, 146, "Flanger"},
    {efx::FlangerRizudUdivMain, 12, 1, "MinDly", 26, 236, "LFO"},
    {efx::Flanger2RizudUdivMain, 19, 1, "Shift+", 106, 66, "Flanger2"},
    {efx::Flanger2RizudUdivMain, 20, 25, "Add-", 124, 340, "Flanger2"},
    {efx::Flanger2RizudUdivMain, 17, 1, "Amp", 26, 216, "LFO"},
    {efx::Flanger2RizudUdivMain, 12, 1, "MinDly", 26, 252, "LFO"},
    {efx::Flanger3RizudUdivMain, 12, 25, "Unit", 4, 100, "Flanger/Chorus"},
    {efx::Flanger3RizudUdivMain, 14, 1, "MinDly", 26, 236, "LFO"},
    {efx::ShiftRizudUdivMain, 13, 1, "Amt", 36, 152, "Shift"},
    {efx::ChorusRizudUdivMain, 20, 25, "-Dry", 84, 340, "Chorus"},
    {efx::ChorusRizudUdivMain, 22, 1, "Shift+", 106, 250, "Chorus"},
    {efx::ChorusRizudUdivMain, 15, 1, "MinDly", 26, 236, "LFO"},
    {efx::EchoDelayRizudUdivMain, 18, 1, "Fbk3", 102, 140, "EchoDelay"},
    {efx::EchoDelayRizudUdivMain, 23, 1, "B", 26, 236, "Feedback Filter"},
    {efx::PhaserRizudUdivMain, 18, 25, "Invert", 120, 332, "Phaser"},
    {efx::PhaserRizudUdivMain, 23, 1, "Pos4", 102, 284, "Phaser"},
    {efx::PhaserRizudUdivMain, 24, 25, "Filter Power", 24, 66, "Feedback Filter"},
    {efx::MultiDelayRizudUdivMain, 12, 25, "Unit", 36, 36, "Multi-Delay"},
    {efx::MultiDelayRizudUdivMain, 35, 1, "1>4", 98, 142, "Delay1"},
    {efx::MultiDelayRizudUdivMain, 42, 1, "4>1", 98, 54, "Delay4"},
    {efx::MultiDelayRizudUdivMain, 59, 1, "Q", 92, 22, "Flt"},
    {efx::UniversalFFTRizudUdivMain, 28, 25, "Mode", 6, 128, "FFT Filter"},
    {efx::UniversalFFTRizudUdivMain, 29, 1, "Width", 46, 146, "FFT Filter"},
    {efx::UniversalFFTRizudUdivMain, 17, 25, "Type", 44, 46, "Smoothing Filter"},
    {efx::UniversalFFTRizudUdivMain, 20, 1, "B", 36, 206, "Smoothing Filter"},
    {efx::UniversalFFTRizudUdivMain, 23, 1, "Spd", 36, 50, "Frq Mod"},
    {efx::UniversalFFTRizudUdivMain, 25, 1, "Amt", 36, 8, "Amp Mod"},
    {efx::FFTVocoderRizudUdivMain, 12, 25, "Size", 36, 100, "EQ"},
    {efx::FFTVocoderRizudUdivMain, 16, 25, "Filter Power", 24, 66, "Filter"},
    {efx::FFTVocoderRizudUdivMain, 27, 25, "Swap", 4, 120, "Vocode"},
    {efx::FFTVocoderRizudUdivMain, 26, 1, "AmtMod*", 36, 248, "Vocode"},
    {efx::SixteenBandEQRizudUdivMain, 11, 1, "Wet", 36, 8, "EQ"},
    {efx::SixteenBandEQRizudUdivMain, 21, 1, "1", 40, 8, "Bands"},
    {efx::SixteenBandEQRizudUdivMain, 36, 1, "16", 40, 668, "Bands"},
    {efx::SixteenBandEQRizudUdivMain, 38, 25, "Bands", 4, 100, "Bands"},
    {efx::SixteenBandEQRizudUdivMain, 39, 1, "1", 40, 8, "Band Modulation"},
    {efx::SixteenBandEQRizudUdivMain, 70, 1, "16", 104, 668, "Band Modulation"},
    {efx::SixteenBandEQRizudUdivMain, 37, 25, "Mod On", 4, 170, "Band Modulation"},
    {efx::ConvolutionRizudUdivMain, 13, 1, "IRLen", 36, 140, "Convolve"},
};

// Searches one card's panels in order and returns the first whose caption matches exactly, or
// nullptr. Captions such as "Filter" and "EQ" occur on several cards, so the search has to start
// from the card concerned. Callers check the result before using it and keep the card alive while
// they hold the pointer.
TSPThemeGUIPanel* FindPanel(TDSPPLuginX& Card, const std::string& Caption)
{
    // Empty slots in Panels are passed over, so a null entry doesn't end the search.
    for (TSPThemeGUIPanel* p : Card.Panels)
        if (p && p->Caption == Caption) return p;
    return nullptr;
}

// Each row goes from parameter index to ParamInfo, and from there through ControlPanel to the
// panel whose caption is compared.
TEST(EffectCardPanels, ControlsSitWhereTheEditorPutsThem)
{
    for (const Place& c : kPlaces) {
        // A new card for every row, even when neighbouring rows name the same one, so no row
        // depends on what an earlier one did.
        CardDriver card(c.Make);
        // All rows fail on the same source lines; the effect name and parameter index tell which
        // row it was.
        SCOPED_TRACE(card->EffectName + " " + std::to_string(c.Index));
        const TParamInfo& info = card->ParamInfo(c.Index);
        EXPECT_EQ(info.ControlKind, c.Kind);
        EXPECT_EQ(info.ControlLabel, c.Label);
        EXPECT_EQ(info.ControlTop, c.Top);
        EXPECT_EQ(info.ControlLeft, c.Left);
        // The two range checks are ASSERTs because the index is used right after them. A failure
        // leaves the whole test, so the rows that follow are not run, while a wrong label or
        // position above only gets recorded.
        ASSERT_GE(info.ControlPanel, 0);
        ASSERT_LT(size_t(info.ControlPanel), card->Panels.size());
        EXPECT_EQ(card->Panels[size_t(info.ControlPanel)]->Caption, c.Panel);
    }
}

// A filter panel inside its card's panel keeps two pixels to the right edge and the top;
// Distortion2's filter panels share the row below the clipper's panel half and half.
TEST(EffectCardPanels, InnerPanelsFollowTheirOuterPanel)
{
    // Width and Height are the expected size of the inner "Filter" panel; Outer is the caption of
    // the panel around it.
    struct Inner {
        Factory Make;
        const char* Outer;
        int32_t Width, Height;
    };
    // Inner is spelled out in each element because a range-for over a braced list can't deduce the
    // element type from bare nested braces.
    for (const Inner& c :
         {Inner{efx::ReverbRizudUdivMain, "Reverb", 288, 80}, Inner{efx::XVerbRizudUdivMain, "XVerb", 288, 80},
          Inner{efx::ModVerbRizudUdivMain, "Basic", 246, 80}, Inner{efx::QVReverbRizudUdivMain, "QVReverb", 276, 76}}) {
        CardDriver card(c.Make);
        SCOPED_TRACE(card->EffectName);
        TSPThemeGUIPanel* outer = FindPanel(*card, c.Outer);
        TSPThemeGUIPanel* filter = FindPanel(*card, "Filter");
        ASSERT_TRUE(outer && filter);
        EXPECT_EQ(filter->Width, c.Width);
        EXPECT_EQ(filter->Height, c.Height);
        // The right edge is pinned instead of the left, so the same check holds for all the widths
        // in the list, from 246 to 288.
        EXPECT_EQ(filter->GetRight(), outer->GetRight() - 2);
        EXPECT_EQ(filter->AbsTop, outer->AbsTop + 2);
    }

    CardDriver card(efx::Distortion2RizudUdivMain);
    TSPThemeGUIPanel* main = FindPanel(*card, "Distortion");
    TSPThemeGUIPanel* pre = FindPanel(*card, "Pre-Filter");
    TSPThemeGUIPanel* post = FindPanel(*card, "Post-Filter");
    // A missing panel ends the test here, and with it the checks of all the cards further down.
    ASSERT_TRUE(main && pre && post);
    EXPECT_EQ(pre->AbsLeft, main->AbsLeft);
    EXPECT_EQ(pre->AbsTop, main->GetBottom() + 1);
    // With a main width of 400 each half is 400 / 2 - 2 = 198; the two take 396 and leave four
    // pixels for the gap between them and the right edge.
    EXPECT_EQ(pre->Width, main->Width / 2 - 2);
    EXPECT_EQ(post->AbsLeft, pre->GetRight() + 2);
    EXPECT_EQ(post->AbsTop, pre->AbsTop);
    EXPECT_EQ(post->Width, pre->Width);
    EXPECT_EQ(pre->Height, 80);

    // MultiDelay: two rows of two line panels under the main one, each with its filter panel.
    CardDriver multi(efx::MultiDelayRizudUdivMain);
    TSPThemeGUIPanel* top = FindPanel(*multi, "Multi-Delay");
    // Indices 0 and 1 form the upper row, 2 and 3 the lower one; even indices are the left column
    // and odd ones the right.
    TSPThemeGUIPanel* lines[4] = {FindPanel(*multi, "Delay1"), FindPanel(*multi, "Delay2"), FindPanel(*multi, "Delay3"),
                                  FindPanel(*multi, "Delay4")};
    ASSERT_TRUE(top && lines[0] && lines[1] && lines[2] && lines[3]);
    EXPECT_EQ(lines[0]->AbsLeft, top->AbsLeft);
    EXPECT_EQ(lines[0]->Width, top->Width / 2 - 2);
    EXPECT_EQ(lines[0]->Height, 150);
    EXPECT_EQ(lines[1]->AbsLeft, lines[0]->GetRight() + 2);
    EXPECT_EQ(lines[1]->AbsTop, lines[0]->AbsTop);
    EXPECT_EQ(lines[2]->AbsLeft, lines[0]->AbsLeft);
    // For whole pixels this means at or below the bottom of the first row. It is looser than the
    // "+ 1" used for other stacked panels and leaves the size of the gap open.
    EXPECT_GT(lines[2]->AbsTop, lines[0]->GetBottom() - 1);
    EXPECT_EQ(lines[3]->AbsLeft, lines[1]->AbsLeft);

    // The spectral cards' panels stack under the title, one pixel apart.
    CardDriver eq16(efx::SixteenBandEQRizudUdivMain);
    TSPThemeGUIPanel* eq = FindPanel(*eq16, "EQ");
    TSPThemeGUIPanel* frameFilter = FindPanel(*eq16, "Filter");
    TSPThemeGUIPanel* bands = FindPanel(*eq16, "Bands");
    TSPThemeGUIPanel* bandMod = FindPanel(*eq16, "Band Modulation");
    ASSERT_TRUE(eq && frameFilter && bands && bandMod);
    EXPECT_EQ(eq->Height, 80);
    EXPECT_EQ(frameFilter->AbsLeft, eq->AbsLeft + 186);
    EXPECT_EQ(frameFilter->AbsTop, eq->AbsTop + 2);
    EXPECT_EQ(frameFilter->Width, 276);
    // Two pixels above, 76 of height and two below add up to the 80 of the surrounding EQ panel.
    EXPECT_EQ(frameFilter->Height, 76);
    EXPECT_EQ(bands->AbsLeft, eq->AbsLeft);
    EXPECT_EQ(bands->AbsTop, eq->GetBottom() + 1);
    EXPECT_EQ(bands->Width, eq->Width - 2);
    EXPECT_EQ(bands->Height, 90);
    // Positions are chained from panel to panel, so a change of the EQ height moves both lower
    // panels along and fails only the height check.
    EXPECT_EQ(bandMod->AbsTop, bands->GetBottom() + 1);
    // Taller than "Bands" because this panel has controls at top 40 and at top 104.
    EXPECT_EQ(bandMod->Height, 158);

    CardDriver vocoder(efx::FFTVocoderRizudUdivMain);
    TSPThemeGUIPanel* vocEq = FindPanel(*vocoder, "EQ");
    TSPThemeGUIPanel* vocode = FindPanel(*vocoder, "Vocode");
    ASSERT_TRUE(vocEq && vocode);
    EXPECT_EQ(vocode->AbsLeft, vocEq->AbsLeft);
    EXPECT_EQ(vocode->AbsTop, vocEq->GetBottom() + 1);
    // Full width here, whereas "Bands" on the sixteen-band card is two pixels narrower than its EQ
    // panel.
    EXPECT_EQ(vocode->Width, vocEq->Width);
    EXPECT_EQ(vocode->Height, 80);

    CardDriver fftFilter(efx::UniversalFFTRizudUdivMain);
    TSPThemeGUIPanel* fftMain = FindPanel(*fftFilter, "FFT Filter");
    TSPThemeGUIPanel* smoothing = FindPanel(*fftFilter, "Smoothing Filter");
    TSPThemeGUIPanel* frqMod = FindPanel(*fftFilter, "Frq Mod");
    TSPThemeGUIPanel* ampMod = FindPanel(*fftFilter, "Amp Mod");
    ASSERT_TRUE(fftMain && smoothing && frqMod && ampMod);
    // Here nullptr is the wanted result: this card's main panel is captioned "FFT Filter", and
    // none may be called "EQ".
    EXPECT_EQ(FindPanel(*fftFilter, "EQ"), nullptr);
    EXPECT_EQ(fftMain->Height, 192);
    // Left and top are fixed card coordinates here, not offsets from another panel, so moving the
    // main panel doesn't move these expected values.
    EXPECT_EQ(smoothing->AbsLeft, 8);
    EXPECT_EQ(smoothing->AbsTop, 132);
    // The panel has to end inside the main one: 132 + 86 = 218 against a main height of 192, so
    // the main panel must start at 26 or lower down.
    EXPECT_LE(smoothing->GetBottom(), fftMain->GetBottom());
    EXPECT_EQ(smoothing->Width, 254);
    EXPECT_EQ(smoothing->Height, 86);
    EXPECT_EQ(frqMod->AbsLeft, smoothing->GetRight() + 2);
    // The width of "Frq Mod" is not stated; "Amp Mod" is placed from its right edge, whatever that
    // is.
    EXPECT_EQ(ampMod->AbsLeft, frqMod->GetRight() + 2);
    EXPECT_EQ(ampMod->AbsTop, smoothing->AbsTop);
    EXPECT_EQ(ampMod->Width, 94);

    CardDriver mod(efx::ModVerbRizudUdivMain);
    TSPThemeGUIPanel* basic = FindPanel(*mod, "Basic");
    TSPThemeGUIPanel* offsets = FindPanel(*mod, "Offsets And Modulation");
    ASSERT_TRUE(basic && offsets);
    // The inner filter panel checked above starts two pixels down and is 80 high, which leaves ten
    // pixels of this panel below it.
    EXPECT_EQ(basic->Height, 92);
    EXPECT_EQ(offsets->AbsTop, basic->GetBottom() + 1);
    EXPECT_EQ(offsets->Width, basic->Width);
    EXPECT_EQ(offsets->Height, 160);
}

} // namespace
