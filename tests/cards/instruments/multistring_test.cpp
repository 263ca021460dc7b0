#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

#include "cards/instruments/multistring_card.h"
#include "render_scope.h"
#include "support/light_rig.h"

namespace {

using inst::multistring::TRizudUdivInstrument;
using inst_test::Energy;

constexpr std::string_view kLibrary = "SPMULTISTRING1LIB.DLL";

struct MRig {
    MRig()
    {
        C.reset(static_cast<TRizudUdivInstrument*>(inst_test::MakeCard(kLibrary)));
        C->Initialize();
    }
    void On(int16_t Key)
    {
        TCardMidiEvent e;
        e.Kind = 144;
        e.Number = Key;
        e.Value = 100;
        C->NoteOn(e);
    }
    void Off(int16_t Key)
    {
        TCardMidiEvent e;
        e.Kind = 128;
        e.Number = Key;
        C->NoteOff(e);
    }
    std::vector<float> Render(int32_t N)
    {
        std::vector<float> out;
        for (int32_t b = 0; b < N; ++b) {
            C->Process();
            const float* o = C->OutputBlock(0);
            out.insert(out.end(), o, o + 2 * C->Frames());
        }
        return out;
    }
    int32_t Used() const
    {
        int32_t n = 0;
        for (const auto& s : C->Slots)
            n += s.Used;
        return n;
    }
    std::unique_ptr<TRizudUdivInstrument> C;
};

TEST(Multistring, ParameterTablePinsTheStoredIndexes)
{
    MRig r;
    auto& c = *r.C;
    EXPECT_EQ(c.ParameterCount, 202);
    EXPECT_EQ(std::string(c.UniqueIDChars, 4), "Kpsm");
    EXPECT_EQ(c.HelpContext, 1234);
    EXPECT_EQ(c.EffectName, "Multistring");
    struct Row {
        int32_t Index;
        const char* Name;
        int16_t Kind;
        int32_t Min, Max, Default;
        uint8_t Random;
    };
    const Row rows[] = {
        {10, "Pitch Bend", 8, -8192, 8191, 0, 0},
        {11, "Pitchbend Range", 29, 1, 24, 2, 0},
        {12, "Note Off Sustain", 27, 0, 32767, 16383, 0},
        {16, "String4 Amount", 27, 0, 32767, 1638, 1},
        {18, "String2 PAN", 31, 0, 32767, 24000, 1},
        {23, "Excite3 Waveform", 12, 0, 127, 6, 1},
        {24, "Excite1 Shape", 8, 0, 32767, 16383, 1},
        {28, "Excite2 Tone", 8, 1, 32767, 972, 1},
        {32, "Excite3 Length", 8, 1, 512, 323, 1},
        {33, "String1 Attack", 8, 0, 32767, 0, 0},
        {40, "S4 Release", 8, 0, 32767, 32000, 0},
        {44, "String4 Release Scale", 8, 1, 8191, 64, 0},
        {46, "String2 TUNE", 29, -36, 36, 0, 0},
        {52, "String4 Finetune", 26, -100, 100, -7, 0},
        {54, "String2>Excite1", 27, 0, 32767, 16383, 0},
        {57, "String1>Excite2", 27, 0, 32767, 16383, 0},
        {64, "String4>Excite3", 27, 0, 32767, 16383, 0},
        {68, "String4 Fractionize", 11, 0, 1, 1, 0},
        {69, "Filter1", 11, 0, 1, 0, 0},
        {70, "Flt1Type", 13, 0, 1, 0, 0},
        {79, "String4 To Filter1", 34, 0, 32767, 0, 0},
        {80, "Filter1", 11, 0, 1, 0, 0},
        {81, "Flt2Type", 13, 0, 1, 0, 0},
        {82, "Cutoff", 8, 1, 100, 90, 0},
        {86, "Filter2 To LFO3", 8, 0, 32767, 0, 0},
        {90, "String4 To Filter2", 34, 0, 32767, 0, 0},
        {93, "LFO3 Frequency", 8, 1, 32767, 512, 0},
        {96, "LFO3 Wave", 12, 0, 127, 6, 0},
        {99, "LFO3 Wave shape", 27, 0, 32767, 16383, 0},
        {101, "Excite2>Tone>LFO1", 27, 0, 32767, 0, 0},
        {103, "Excite1>Tone>LFO2", 27, 0, 32767, 0, 0},
        {117, "Excite3>Length>LFO3", 27, 0, 32767, 0, 0},
        {119, "S2>Pitch>LFO1", 27, 0, 32767, 0, 0},
        {122, "S1>Pitch>LFO2", 27, 0, 32767, 0, 0},
        {141, "String4>Pan>LFO3", 27, 0, 32767, 0, 0},
        {143, "String1>Excite2>LFO1", 27, 0, 32767, 0, 0},
        {145, "String1>Excite1>LFO2", 27, 0, 32767, 0, 0},
        {151, "String2>Excite1>LFO1", 27, 0, 32767, 0, 0},
        {177, "String4>Excite3>LFO3", 27, 0, 32767, 0, 0},
        {178, "S1>RELEASE>LFO1", 27, 0, 32767, 0, 0},
        {201, "String4>Attack>LFO3", 27, 0, 32767, 0, 0},
    };
    for (const Row& w : rows) {
        SCOPED_TRACE(w.Index);
        const TParamInfo& p = c.ParamInfo(w.Index);
        EXPECT_EQ(p.Name, w.Name);
        EXPECT_EQ(p.Kind, w.Kind);
        EXPECT_EQ(p.IntMin, w.Min);
        EXPECT_EQ(p.IntMax, w.Max);
        EXPECT_EQ(c.GetParameterInt(w.Index), w.Default);
        EXPECT_EQ(p.Randomizable, w.Random);
    }
    for (int32_t i = 10; i < 202; ++i)
        EXPECT_FALSE(c.ParamInfo(i).Name.empty()) << i;
}

TEST(Multistring, NineNotesAtMostAndNoteOffReachesEverySameKey)
{
    MRig r;
    for (int16_t k = 50; k < 60; ++k)
        r.On(k);
    EXPECT_EQ(r.Used(), 9);
    for (const auto& s : r.C->Slots)
        EXPECT_NE(s.Note.NoteKey, 59);
    r.C->AllVoicesOff();
    EXPECT_EQ(r.Used(), 0);
    r.On(60);
    r.On(60);
    r.Render(1);
    r.Off(60);
    EXPECT_EQ(r.C->Slots[0].Note.NoteOffState, 1);
    EXPECT_EQ(r.C->Slots[1].Note.NoteOffState, 1);
}

TEST(Multistring, NoteSixtyLoopGainIsTheReleaseAndSustainZeroEmptiesInOnePass)
{
    MRig r;
    auto& c = *r.C;
    for (int32_t s = 0; s < 4; ++s)
        c.SetParameter(49 + s, 0);
    c.SetParameter(12, 0);
    r.On(60);
    r.Render(1);
    const auto& n = c.Slots[0].Note;
    for (size_t k = 0; k < 4; ++k)
        EXPECT_FLOAT_EQ(n.Decay[k], 0.75f + 0.25f * 32000.0f / 32767.0f) << k;
    r.Render(15); // the exciters are spent
    EXPECT_GT(Energy(r.Render(1)), 0.0);
    r.Off(60);
    r.Render(1);
    // Every line is rewritten with zeros in one pass of its longest ring.
    int32_t longest = 0;
    for (int32_t len : n.Len)
        longest = std::max(longest, len);
    r.Render((longest + 43) / 44 + 1);
    EXPECT_EQ(Energy(r.Render(5)), 0.0);
}

TEST(Multistring, SilentStringsStopAfter2049Samples)
{
    MRig r;
    for (int32_t i = 53; i < 65; ++i)
        r.C->SetParameter(i, 0);
    r.On(60);
    r.Render(46); // 2024 samples
    EXPECT_EQ(r.Used(), 1);
    EXPECT_EQ(Energy(r.Render(1)), 0.0); // reaches 2068: the strings stop in this block
    EXPECT_EQ(r.Used(), 0);
}

// The fractional loop reads between two slots and its output is halved: the same string at
// about half the level.
TEST(Multistring, FractionizeHalvesTheOutput)
{
    auto peak = [](int32_t Fractional) {
        MRig r;
        for (int32_t s = 0; s < 4; ++s)
            r.C->SetParameter(65 + s, float(Fractional));
        r.On(57);
        float p = 0;
        for (float v : r.Render(20))
            p = std::max(p, std::fabs(v));
        return p;
    };
    const float off = peak(0), on = peak(1);
    ASSERT_GT(off, 0.1f);
    EXPECT_NEAR(on / off, 0.5f, 0.05f);
}

TEST(Multistring, APluckedA4SoundsAt440Hz)
{
    for (int32_t fractional : {1, 0}) {
        SCOPED_TRACE(fractional);
        MRig r;
        for (int32_t s = 0; s < 4; ++s) {
            r.C->SetParameter(49 + s, 0);
            r.C->SetParameter(65 + s, float(fractional));
            if (s > 0) r.C->SetParameter(13 + s, 0);
        }
        r.On(69);
        r.Render(40);
        const double hz = inst_test::AutocorrelationHz(r.Render(400), 0);
        // The rounded ring of the plain loop is off by up to half a sample of 100.
        EXPECT_NEAR(hz, 440.0, fractional ? 2.2 : 3.0);
    }
}

TEST(Multistring, NothingIsAllocatedOnceTheRateIsSet)
{
    MRig r;
    r.Render(2);
    tlv_test::RenderScope scope;
    for (int16_t k = 40; k < 49; ++k)
        r.On(k);
    const std::vector<float>* none = nullptr;
    (void)none;
    for (int32_t b = 0; b < 200; ++b)
        r.C->Process();
    for (int16_t k = 40; k < 49; ++k)
        r.Off(k);
    for (int32_t b = 0; b < 200; ++b)
        r.C->Process();
    EXPECT_EQ(scope.Allocations(), 0u);
}

TEST(Multistring, TheLowestPitchFitsTheLines)
{
    MRig r;
    r.C->SetParameter(45, -36);
    r.On(0);
    r.Render(2);
    const auto& n = r.C->Slots[0].Note;
    EXPECT_LE(n.Len[0], r.C->LineCapacity());
    EXPECT_GT(n.Len[0], 5000);
}

} // namespace
