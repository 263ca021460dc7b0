/*
 * Checks patterns, lists of patterns and their stored form with small objects built in memory. A
 * pattern knows the clips that use it, so shifting its events or destroying it reaches those clips
 * too, and a list drops the patterns that have no clip. Events are edited by writing their fields
 * between BeginUpdate and EndUpdate, with Changed called before the end. The id tests reseed a
 * shared generator to get the same draws again. Streams are rewound before loading, because saving
 * leaves the position at the end.
 */
#include <gtest/gtest.h>

#include <limits>
#include <memory>

#include "song/pattern.h"
#include "song/song_hooks.h"
#include "song/song_ids.h"
#include "support/song_fixtures.h"

using song_test::ByteWriter;
using song_test::Ev;
using song_test::TestClip;

TEST(Pattern, NegativeTimesShiftThePatternAndItsClips)
{
    TPattern p;
    p.Add(Ev(176, 0));
    struct Case {
        int32_t position, offset, duration;
        int32_t newPosition, newOffset;
    };
    // The time of -120 asks for a shift of 120, but a clip cannot go below 0: position 480 becomes
    // 360, while position 60 moves only 60. An offset grows by the distance the clip really moved,
    // so 10 + 60 = 70 and 10 + 120 = 130. A clip with neither offset nor length keeps offset 0.
    const Case cases[] = {
        {480, 0, 0, 360, 0}, // plain move
        {60, 0, 0, 0, 0},    // at the start: no offset to keep
        {60, 10, 0, 0, 70},  // offset grows by the clip's old position
        {60, 0, 200, 0, 60}, // so does a clip with a length
        {480, 10, 200, 360, 130},
    };
    // The clips are held by pointer because the pattern refers to the clip objects themselves, and
    // a growing vector of values would move them.
    std::vector<std::unique_ptr<TestClip>> clips;
    for (const Case& c : cases)
        clips.push_back(std::make_unique<TestClip>(&p, c.position, c.offset, c.duration));
    p.BeginUpdate();
    p.Event(0)->Time = -120;
    p.Changed();
    p.EndUpdate();
    EXPECT_EQ(p.Event(0)->Time, 0);
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(clips[i]->Position(), cases[i].newPosition);
        EXPECT_EQ(clips[i]->StartOffset(), cases[i].newOffset);
        EXPECT_EQ(clips[i]->updates, 0);
        EXPECT_GT(clips[i]->changes, 0);
    }
}

// A damaged song may hold the lowest tick there is; shifting it must not overflow (the
// sanitizer build stops on one).
TEST(Pattern, TheLowestTickShiftsWithoutOverflow)
{
    TPattern p;
    p.Add(Ev(176, 0));
    p.Add(Ev(176, 0));
    TestClip clip(&p, 480, 10, 200);
    p.BeginUpdate();
    // Bringing the lowest tick to 0 takes a shift of 2147483648, one more than int32_t can hold.
    // The event at the highest tick must stay there and not wrap to a negative time.
    p.Event(0)->Time = std::numeric_limits<int32_t>::min();
    p.Event(1)->Time = std::numeric_limits<int32_t>::max();
    p.Changed();
    p.EndUpdate();
    EXPECT_LE(p.Event(0)->Time, 0);
    EXPECT_EQ(p.Event(1)->Time, std::numeric_limits<int32_t>::max());
    EXPECT_GE(clip.Position(), 0);
}

TEST(Pattern, SameAs)
{
    TPattern a, b;
    for (TPattern* p : {&a, &b}) {
        p->SetName("Riff");
        p->Add(Ev(144, 0, 60, 100, 120));
    }
    // Selection does not count in the comparison; the fill colour set further down does.
    b.Event(0)->Selected = 1;
    EXPECT_TRUE(a.SameAs(&b));
    EXPECT_FALSE(a.SameAs(nullptr));
    b.SetFillColor(0x123456);
    EXPECT_FALSE(a.SameAs(&b));
}

TEST(Pattern, SetNameStoresTrimmedAndSignals)
{
    TPattern p;
    p.SetName("Bass");
    int notices = 0;
    p.OnChange = [&](TSequencerList*) { ++notices; };
    // The trimmed name equals the stored one and a notice is still sent, whereas setting an
    // unchanged colour sends none.
    p.SetName("  Bass ");
    EXPECT_EQ(p.Name, "Bass");
    EXPECT_EQ(notices, 1);
    p.SetFillColor(p.FillColor);
    EXPECT_EQ(notices, 1);
}

TEST(Pattern, DestroyingUnlinksItsClips)
{
    auto p = std::make_unique<TPattern>();
    TestClip clip(p.get(), 0, 0, 0);
    p.reset();
    EXPECT_EQ(clip.pattern, nullptr);
}

TEST(PatternList, RemoveUnusedPatterns)
{
    TPatternList list;
    TPattern* used = list.AddPattern(-1);
    TPattern* unused = list.AddPattern(-1);
    EXPECT_NE(used->Id, unused->Id);
    TestClip clip(used, 0, 0, 0);
    list.RemoveUnusedPatterns();
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.GetPattern(0), used);
    EXPECT_EQ(list.FindPatternById(used->Id), used);
}

TEST(PatternList, NewIdsAvoidTakenOnes)
{
    TPatternList list;
    song::SeedIds(7);
    const int32_t first = list.NewPatternId();
    list.AddPattern(-1)->Id = first;
    song::SeedIds(7); // the same draw again must be passed over
    const int32_t second = list.NewPatternId();
    EXPECT_NE(second, first);
    EXPECT_GE(second, 0);
    EXPECT_LE(second, 2147483645);
}

TEST(PatternList, ABatchOfIdsSkipsTakenAndDrawnOnes)
{
    TPatternList list;
    song::SeedIds(7);
    const int32_t first = list.NewPatternId();
    const int32_t second = list.NewPatternId();
    list.AddPattern(-1)->Id = first;
    int32_t next;
    {
        song::PatternIdBatch batch(list);
        song::SeedIds(7);
        // With seed 7 the draws run first, second, next. The list holds first, so this pattern
        // gets second; after the next reseed both are passed over and the third draw is returned.
        EXPECT_EQ(list.AddPattern(-1)->Id, second) << "the list's own id passed over";
        song::SeedIds(7);
        next = list.NewPatternId();
        EXPECT_NE(next, first);
        EXPECT_NE(next, second) << "drawn in the batch";
    }
    song::SeedIds(7);
    EXPECT_EQ(list.NewPatternId(), next) << "the list searched again: an id drawn but not used is free";
}

TEST(PatternChunks, VersionOneHasNoLabel)
{
    ByteWriter w;
    w.Tag("PttN").I16(1).I32(77).Str(" Lead ").U8(1).I32(0x10).I32(0x20).I32(0x30).I32(0x40);
    TMemoryStream s(w.b);
    TPattern p;
    p.StreamEvents = 0;
    // Both label fields start at values the load has to clear, since a version 1 chunk carries
    // neither.
    p.LabelColor = 5;
    p.LabelBox = 1;
    EXPECT_EQ(p.LoadFromStream(s), s.Size());
    EXPECT_EQ(p.Id, 77);
    EXPECT_EQ(p.Name, "Lead");
    EXPECT_EQ(p.OwnColors, 1);
    EXPECT_EQ(p.FillColor, 0x10u);
    EXPECT_EQ(p.TextColor, 0x40u);
    EXPECT_EQ(p.LabelColor, 0u);
    EXPECT_EQ(p.LabelBox, 0);
}

TEST(PatternChunks, ListKeepsStoredIds)
{
    TPatternList list;
    TPattern* a = list.AddPattern(-1);
    a->SetName("A");
    a->Add(Ev(144, 0, 60, 100, 120));
    TPattern* b = list.AddPattern(-1);
    b->SetName("B");
    b->SetLabelBox(1);
    TMemoryStream s;
    list.SaveToStream(s);
    s.SetPosition(0);
    TPatternList back;
    EXPECT_EQ(back.LoadFromStream(s), s.Size());
    ASSERT_EQ(back.Count(), 2);
    EXPECT_EQ(back.GetPattern(0)->Id, a->Id);
    EXPECT_EQ(back.GetPattern(1)->Id, b->Id);
    EXPECT_TRUE(back.GetPattern(0)->SameAs(a));
    EXPECT_EQ(back.GetPattern(1)->LabelBox, 1);
}

namespace {

class TestAudioPattern : public TPattern {
public:
    using TPattern::TPattern;
    bool IsAudioPattern() const override { return true; }
    int32_t AudioFileId() const override { return file; }
    void DetachAudioFile() override { file = -1; }
    int32_t file = -1;
};

TPattern* MakeAudioPattern(song::SequencerLink* owner, int32_t audioFileId)
{
    auto* p = new TestAudioPattern(owner);
    p->file = audioFileId;
    return p;
}

} // namespace

TEST(PatternList, AudioPatternsByFile)
{
    song::Hooks().CreateAudioPattern = MakeAudioPattern;
    TPatternList list;
    TPattern* audio = list.AddPattern(12);
    TPattern* midi = list.AddPattern(-1);
    EXPECT_TRUE(audio->IsAudioPattern());
    EXPECT_FALSE(midi->IsAudioPattern());
    EXPECT_TRUE(list.UsesAudioFile(12));
    EXPECT_FALSE(list.UsesAudioFile(13));
    int notices = 0;
    audio->OnChange = [&](TSequencerList*) { ++notices; };
    list.AudioFileChanged(12);
    EXPECT_EQ(notices, 1);
    list.DetachAudioFile(12);
    EXPECT_FALSE(list.UsesAudioFile(12));
    // Without audio patterns a file's chunk cannot be read past: the list ends there.
    TMemoryStream s;
    list.SaveToStream(s);
    // Cleared for the load below and also for later tests, as the hooks are global. The audio
    // pattern was saved first, so the MIDI pattern behind it is not reached either.
    song::Hooks().CreateAudioPattern = nullptr;
    s.SetPosition(0);
    TPatternList back;
    back.LoadFromStream(s);
    EXPECT_EQ(back.Count(), 0);
}
