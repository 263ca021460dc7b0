#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "cards/instruments/multistring_card.h"
#include "foundation/conversions.h"
#include "dsp/rate_info.h"
#include "render_scope.h"
#include "support/light_rig.h"

namespace {

using inst::multistring::TRizudUdivInstrument;
using inst_test::Energy;

constexpr std::string_view kLibrary = "SPMULTISTRING1LIB.DLL";

struct MRig {
    // At another rate the card keeps a record of its own, the process default stays as it was.
    explicit MRig(int32_t Rate = 0) : Info(MakeRateInfo(Rate, Rate / 1000))
    {
        C.reset(static_cast<TRizudUdivInstrument*>(inst_test::MakeCard(kLibrary)));
        C->Initialize();
        if (Rate > 0) {
            C->FollowSharedInfo();
            C->SetInfo(Info);
        }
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
    // A note event Offset frames into the next block, taken as the rack hands live MIDI on.
    void At(uint8_t Kind, int16_t Key, int32_t Offset)
    {
        TCardMidiEvent e;
        e.Kind = Kind;
        e.Number = Key;
        e.Value = Kind == 144 ? 100 : 0;
        C->ReceiveConnectedMidiAt(e, Offset);
        C->FlushMidiQueue();
    }
    std::vector<float> Render(int32_t N)
    {
        std::vector<float> out;
        RenderInto(out, N);
        return out;
    }
    // The same into Out, which grows by nothing when it has room for the N blocks.
    void RenderInto(std::vector<float>& Out, int32_t N)
    {
        Out.reserve(Out.size() + size_t(2 * N * C->Frames()));
        for (int32_t b = 0; b < N; ++b) {
            C->Process();
            const float* o = C->OutputBlock(0);
            Out.insert(Out.end(), o, o + 2 * C->Frames());
        }
    }
    int32_t Used() const
    {
        int32_t n = 0;
        for (const auto& s : C->Slots)
            n += s.Used;
        return n;
    }
    TDSPRateInfo Info;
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

// Where damping the strings from frame From of a block can first be heard: the frames (counted
// from the block's start, below Limit) at which one of the note's strings reads a sample it
// wrote at From or later, each with the share that sample has in the read. The read heads step
// from their places at the block's start as the card's loop steps them.
struct DampedReads {
    std::map<int32_t, float> Share; // frame: the largest share of a damped sample read there
    int32_t First() const { return Share.empty() ? -1 : Share.begin()->first; }
    // The first read a damped sample has a share of at least Least in.
    int32_t FirstWith(float Least) const
    {
        for (const auto& [frame, share] : Share)
            if (share >= Least) return frame;
        return -1;
    }
};
DampedReads ReadsOfWritesFrom(const inst::multistring::TKSNote& N, int32_t From, int32_t Limit)
{
    DampedReads reads;
    for (size_t k = 0; k < size_t(inst::multistring::kStrings); ++k) {
        if (N.Done[k]) continue;
        const int32_t len = N.Len[k];
        std::vector<int32_t> written(size_t(len), -1); // the frame each slot was last written at
        const auto damped = [&](int32_t Slot) { return Slot >= 0 && written[size_t(Slot)] >= From; };
        float pos = N.Pos[k];
        for (int32_t t = 0; t < Limit; ++t) {
            int32_t i = 0, next = -1;
            float c = 0.0f;
            if (!N.Fractional[k]) {
                i = FastRound(pos);
                if (i >= len) i -= len;
            } else {
                i = FastTrunc(pos);
                c = pos - float(i);
                if (c > 0.0f) next = i + 1 >= len ? 0 : i + 1;
            }
            const float share = (damped(i) ? 1.0f - c : 0.0f) + (damped(next) ? c : 0.0f);
            if (share > 0.0f) reads.Share[t] = std::max(reads.Share[t], share);
            written[size_t(i)] = t;
            pos += N.Step[k];
            if (pos >= float(len)) pos -= float(len);
        }
    }
    return reads;
}

// A damped sample with this share in a read changes it for certain; one with a few ten
// thousandths may vanish in the rounding of the larger share.
constexpr float kCertainShare = 1.0f / 16;

// Frame lies where Reads says a change may first be heard: at a read of a damped sample, none
// before the first, at the latest at the first certain one.
void ExpectHeardWhereDampedRead(const DampedReads& Reads, int64_t Frame)
{
    ASSERT_GE(Reads.FirstWith(kCertainShare), 0);
    EXPECT_TRUE(Reads.Share.contains(int32_t(Frame))) << Frame;
    EXPECT_GE(Frame, Reads.First());
    EXPECT_LE(Frame, Reads.FirstWith(kCertainShare));
}

int64_t FirstDifference(const std::vector<float>& A, const std::vector<float>& B)
{
    const auto d = std::mismatch(A.begin(), A.end(), B.begin(), B.end());
    return d.first == A.end() ? -1 : int64_t(d.first - A.begin()) / 2;
}

constexpr int32_t kRates[] = {44100, 48000, 96000};

struct Played {
    std::vector<float> Out;
    inst::multistring::TKSNote Strings; // as they stood when the note-off came
    size_t Allocations = 0;             // from the note-off on
};
// Key on OnAt frames into the card's second block, let go OffAt frames into the block Held
// blocks later (not at all below 0; taken at the block's start, as the card always took it,
// with Direct): Total blocks from the note-on's.
Played PlayNote(int32_t Rate, int16_t Key, int32_t OnAt, int32_t Held, int32_t OffAt, int32_t Total,
                bool Direct = false)
{
    MRig r(Rate);
    r.Render(1);
    r.At(144, Key, OnAt);
    Played p;
    p.Out.reserve(size_t(2 * Total * r.C->Frames()));
    r.RenderInto(p.Out, Held);
    p.Strings = r.C->Slots[0].Note;
    tlv_test::RenderScope scope;
    if (Direct)
        r.Off(Key);
    else if (OffAt >= 0)
        r.At(128, Key, OffAt);
    r.RenderInto(p.Out, Total - Held);
    p.Allocations = scope.Allocations();
    return p;
}

// A held note let go inside a later block, at every frame of it: the sound leaves the held
// note's at a frame where a string reads back a sample written from the note-off's frame on,
// none before the first such read (the strings' phase, not the block, sets how soon that is),
// with nothing allocated. At the block's start it is the note-off taken there.
TEST(Multistring, ANoteOffDampsTheStringsFromItsFrameAtEveryRate)
{
    constexpr int32_t held = 20, total = 40;
    for (const int32_t rate : kRates) {
        SCOPED_TRACE(rate);
        const int32_t block = rate / 1000;
        const Played plain = PlayNote(rate, 60, 0, held, -1, total);
        ASSERT_EQ(plain.Strings.NoteOffState, 0);
        EXPECT_EQ(PlayNote(rate, 60, 0, held, 0, total).Out, PlayNote(rate, 60, 0, held, 0, total, true).Out);
        int32_t soon = 0;
        for (int32_t offset = 0; offset < block; ++offset) {
            SCOPED_TRACE(offset);
            const Played off = PlayNote(rate, 60, 0, held, offset, total);
            EXPECT_EQ(off.Allocations, 0u);
            const int64_t heard = FirstDifference(plain.Out, off.Out) - held * block;
            ExpectHeardWhereDampedRead(ReadsOfWritesFrom(plain.Strings, offset, (total - held) * block), heard);
            soon += heard - offset < block;
        }
        // A string that stays on a slot for a frame reads its own write back at once.
        EXPECT_GT(soon, 0);
    }
}

// A note-off in the note's first block acts at its frame of the next block (one at the block's
// start, at the next one's start, as the card always took it); one earlier in a later block
// than its note-on's frame acts at that frame.
TEST(Multistring, ANoteOffInTheFirstBlockOrBeforeTheNotesFrameWaitsForIt)
{
    for (const int32_t rate : kRates) {
        SCOPED_TRACE(rate);
        const int32_t block = rate / 1000;
        // On a note whose strings come round within a block.
        const std::vector<float> held = PlayNote(rate, 96, 0, 0, -1, 30).Out;
        for (const int32_t offset : {0, 1, block / 2, block - 1}) {
            SCOPED_TRACE(offset);
            const std::vector<float> first = PlayNote(rate, 96, 0, 0, offset, 30).Out;
            EXPECT_EQ(first, PlayNote(rate, 96, 0, 1, offset, 30).Out);
            EXPECT_GT(FirstDifference(held, first), block + offset);
        }

        const int32_t start = block / 2;
        const auto later = [&](int32_t Offset) { return PlayNote(rate, 60, start, 20, Offset, 40).Out; };
        const std::vector<float> atNote = later(start);
        EXPECT_EQ(later(0), atNote);
        EXPECT_EQ(later(start - 1), atNote);
        EXPECT_NE(later(start + 1), atNote);
    }
}

} // namespace
