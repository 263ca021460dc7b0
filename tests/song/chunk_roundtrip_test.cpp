/*
 * Saves one object of each chunk type, loads the bytes into a new object and saves that again;
 * equal bytes show that nothing was lost on the way. Fixtures builds the samples and pairs each
 * with a Reader that performs the load and second save, so the same list serves both the round
 * trip and the damage test. Folder chunks create their child tracks through the CreateTrack hook,
 * which ChunkTest installs for the duration of each test. Two more tests look at the loaded tree
 * itself and at a child of unknown kind.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <random>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "song/markers.h"
#include "song/meter_keys.h"
#include "song/pattern.h"
#include "song/song_hooks.h"
#include "song/sysx_banks.h"
#include "song/tempo_list.h"
#include "song/track_tree.h"
#include "support/damaged_input.h"
#include "support/song_fixtures.h"

using song_test::ByteWriter;
using song_test::Ev;
using song_test::TestTrack;

namespace {

// One reader: makes a fresh object, reads the bytes and writes the object again.
using Reader = std::function<std::vector<uint8_t>(const std::vector<uint8_t>&, int64_t& consumed)>;

// Turns a typed pair of load and save functions into one Reader, so that unrelated classes fit in
// one list. T must be constructible from a null pointer. The pair is captured by copy because the
// Reader is used long after Fixtures has returned.
template <typename T> Reader ReaderOf(std::function<int64_t(T&, TStream&)> load, std::function<void(T&, TStream&)> save)
{
    return [load, save](const std::vector<uint8_t>& bytes, int64_t& consumed) {
        TMemoryStream in(bytes);
        T object(nullptr);
        consumed = load(object, in);
        TMemoryStream out;
        save(object, out);
        return out.Bytes();
    };
}

struct Fixture {
    const char* name;
    std::vector<uint8_t> bytes;
    Reader read;
};

// Produces the reference bytes from the original object, with the same save function that the
// Reader uses later.
template <typename T> std::vector<uint8_t> Saved(T& object, std::function<void(T&, TStream&)> save)
{
    TMemoryStream s;
    save(object, s);
    return s.Bytes();
}

std::vector<Fixture> Fixtures()
{
    std::vector<Fixture> f;

    // Stored as std::function rather than passed as a bare lambda: the compiler cannot deduce T
    // for ReaderOf or Saved from a lambda. The pairs below follow the same pattern.
    std::function<int64_t(TEventList&, TStream&)> loadEvents = [](TEventList& l, TStream& s) {
        return l.LoadFromStream(s);
    };
    std::function<void(TEventList&, TStream&)> saveEvents = [](TEventList& l, TStream& s) { l.SaveToStream(s); };
    TEventList events;
    events.Add(Ev(144, 0, 60, 100, 120, 1));
    // The value 300 is beyond the 7-bit MIDI range, so it would not survive being stored in a
    // single byte.
    events.Add(Ev(176, 10, 7, 300));
    // The lowest pitch bend value, which checks that the sign is kept.
    events.Add(Ev(224, 20, 0, -8192));
    TEventRecord* text = Ev(1, 30);
    // An event with bytes of its own, so its record has no fixed size.
    text->Data = {'a', 'b', 'c'};
    events.Add(text);
    events.NotesChanged();
    f.push_back({"EvtL", Saved(events, saveEvents), ReaderOf(loadEvents, saveEvents)});

    std::function<int64_t(TMeterKeys&, TStream&)> loadMeter = [](TMeterKeys& m, TStream& s) {
        return m.LoadFromStream(s);
    };
    std::function<void(TMeterKeys&, TStream&)> saveMeter = [](TMeterKeys& m, TStream& s) { m.SaveToStream(s); };
    TMeterKeys meter;
    auto* e = new TMeterKeyEntry();
    e->Bar = 5;
    e->Numerator = 7;
    e->Denominator = 8;
    // A negative key checks the sign here too.
    e->Key = -3;
    meter.AddMeterKey(e);
    f.push_back({"MtKy", Saved(meter, saveMeter), ReaderOf(loadMeter, saveMeter)});

    std::function<int64_t(TMarkers&, TStream&)> loadMarkers = [](TMarkers& m, TStream& s) {
        return m.LoadFromStream(s);
    };
    std::function<void(TMarkers&, TStream&)> saveMarkers = [](TMarkers& m, TStream& s) { m.SaveToStream(s); };
    TMarkers markers;
    AddMarker(0, "Intro", markers);
    AddMarker(1920, "Chorus", markers);
    f.push_back({"Mrkr", Saved(markers, saveMarkers), ReaderOf(loadMarkers, saveMarkers)});

    std::function<int64_t(TSysXBanks&, TStream&)> loadBanks = [](TSysXBanks& b, TStream& s) {
        return b.LoadFromStream(s);
    };
    std::function<void(TSysXBanks&, TStream&)> saveBanks = [](TSysXBanks& b, TStream& s) { b.SaveToStream(s); };
    TSysXBanks banks;
    banks.Add(new TSysXBank{"GM on", 3, 1, 2, {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7}});
    f.push_back({"SYSx", Saved(banks, saveBanks), ReaderOf(loadBanks, saveBanks)});

    std::function<int64_t(TPattern&, TStream&)> loadPattern = [](TPattern& p, TStream& s) {
        return p.LoadFromStream(s);
    };
    std::function<void(TPattern&, TStream&)> savePattern = [](TPattern& p, TStream& s) { p.SaveToStream(s); };
    TPattern pattern;
    pattern.Id = 12345;
    pattern.SetName("Riff");
    pattern.SetLabelColor(0x00112233);
    pattern.SetLabelBox(1);
    pattern.Add(Ev(144, 0, 64, 90, 60));
    f.push_back({"EvtL+PttN", Saved(pattern, savePattern), ReaderOf(loadPattern, savePattern)});

    std::function<int64_t(TPatternList&, TStream&)> loadPatterns = [](TPatternList& l, TStream& s) {
        return l.LoadFromStream(s);
    };
    std::function<void(TPatternList&, TStream&)> savePatterns = [](TPatternList& l, TStream& s) { l.SaveToStream(s); };
    TPatternList patterns;
    // One pattern has a name but no events and the next has an event but no name given, so both
    // empty cases are covered.
    patterns.AddPattern(-1)->SetName("One");
    patterns.AddPattern(-1)->Add(Ev(176, 5, 1, 2));
    f.push_back({"PTNs", Saved(patterns, savePatterns), ReaderOf(loadPatterns, savePatterns)});

    std::function<int64_t(TTrackFolder&, TStream&)> loadFolder = [](TTrackFolder& t, TStream& s) {
        return t.LoadFromStream(s);
    };
    std::function<void(TTrackFolder&, TStream&)> saveFolder = [](TTrackFolder& t, TStream& s) { t.SaveToStream(s); };
    // The tree holds a folder with a track inside, a track directly under the root and an empty
    // folder, in that order. The tests rely on these positions.
    TTrackFolder root(nullptr);
    auto* a = new TTrackFolder(nullptr);
    a->SetParent(&root);
    a->SetName("Drums");
    (new TestTrack(nullptr))->SetParent(a);
    auto* track = new TestTrack(nullptr);
    track->SetParent(&root);
    track->SetName("Bass");
    track->SetMute(true);
    track->Height = 50;
    auto* b = new TTrackFolder(nullptr);
    b->SetParent(&root);
    b->SetName("Empty");
    // This fixture has to stay last, because FolderReadsBackTheTree fetches it with back().
    f.push_back({"TrkO+TrkF", Saved(root, saveFolder), ReaderOf(loadFolder, saveFolder)});
    return f;
}

// The hook decides which class a loaded track gets. Without MakeTestTrack the casts to TestTrack
// in these tests would have no basis. It is global, so it is cleared after each test.
class ChunkTest : public ::testing::Test {
protected:
    void SetUp() override { song::Hooks().CreateTrack = song_test::MakeTestTrack; }
    void TearDown() override { song::Hooks().CreateTrack = nullptr; }
};

} // namespace

TEST_F(ChunkTest, EveryChunkRoundTripsByteEqual)
{
    for (const Fixture& f : Fixtures()) {
        SCOPED_TRACE(f.name);
        int64_t consumed = 0;
        // Compares the bytes written by the reloaded object, not the input echoed back.
        EXPECT_EQ(f.read(f.bytes, consumed), f.bytes);
        EXPECT_EQ(consumed, int64_t(f.bytes.size()));
        // Behind other data the reader takes nothing.
        std::vector<uint8_t> shifted = {'x'};
        shifted.insert(shifted.end(), f.bytes.begin(), f.bytes.end());
        f.read(shifted, consumed);
        EXPECT_EQ(consumed, 0);
    }
}

TEST_F(ChunkTest, FolderReadsBackTheTree)
{
    // Has to be a copy, since the vector returned by Fixtures is destroyed at the end of this
    // statement.
    const std::vector<uint8_t> bytes = Fixtures().back().bytes;
    TMemoryStream s(bytes);
    song_test::TestMaster root(nullptr);
    root.LoadFromStream(s);
    ASSERT_EQ(root.Children.Count(), 3);
    EXPECT_TRUE(root.Child(0)->IsFolder());
    EXPECT_EQ(root.Child(0)->Name, "Drums");
    EXPECT_EQ(static_cast<TTrackFolder*>(root.Child(0))->Children.Count(), 1);
    auto* bass = static_cast<TestTrack*>(root.Child(1));
    EXPECT_EQ(bass->Name, "Bass");
    EXPECT_EQ(bass->Mute, 1);
    EXPECT_EQ(bass->Height, 50);
    EXPECT_EQ(root.Child(2)->Name, "Empty");
    EXPECT_EQ(root.Child(2)->Height, TTrackFolder::kFolderHeight);
    EXPECT_EQ(root.Child(0)->Parent(), &root);
    int32_t counter = 1;
    // Counts from 1 through the tree in depth-first order and gives folders no number: the track
    // inside "Drums" gets 1 and "Bass" gets 2.
    root.NumberTracks(counter);
    EXPECT_EQ(static_cast<TestTrack*>(static_cast<TTrackFolder*>(root.Child(0))->Child(0))->number, 1);
    EXPECT_EQ(bass->number, 2);
}

TEST_F(ChunkTest, UnknownChildKindCreatesNothing)
{
    ByteWriter w;
    w.Tag("TrkO").I16(1).Str("Top").U8(1).U8(0).U8(0).U8(0).I32(22);
    // Announces two children. The first is the lone kind byte 9 with no data behind it, so the
    // reader must pass over just that byte to meet the 0 of the next child, a folder.
    w.Tag("TrkF").I16(1).I32(2).U8(9);
    w.U8(0).Tag("TrkO").I16(1).Str("Sub").U8(1).U8(0).U8(0).U8(0).I32(22).Tag("TrkF").I16(1).I32(0);
    TMemoryStream s(w.b);
    TTrackFolder root(nullptr);
    // Reading to the very end shows that the unknown kind did not throw the reader out of step.
    EXPECT_EQ(root.LoadFromStream(s), s.Size());
    ASSERT_EQ(root.Children.Count(), 1);
    EXPECT_EQ(root.Child(0)->Name, "Sub");
}

// Damaged copies of every fixture: cut, bytes changed and counts blown up.
TEST_F(ChunkTest, DamagedChunksNeverCrashNorOverAllocate)
{
    std::vector<song_test::DamageFixture> damage;
    for (const Fixture& f : Fixtures())
        damage.push_back(
            {f.bytes, [read = f.read](const std::vector<uint8_t>& b, int64_t& consumed) { read(b, consumed); }});
    song_test::ExpectDamagedReadsSafe(damage);
}
