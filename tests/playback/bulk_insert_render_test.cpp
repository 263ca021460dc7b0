// Events inserted in bulk inside one update bracket (as the readers, import and paste do) make
// the same song as events added one at a time: the offline render is the same to the byte.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "../song/support/audio_folders_scope.h"
#include "audiofiles/audio_format.h"
#include "playback/audio_export.h"
#include "support/export_song.h"

namespace {

using namespace song_test;

std::vector<uint8_t> RenderBytes(ToneSong& song, const std::string& file)
{
    ExportAudioOptions o;
    o.Format.SetStyle(STYLE_PCM);
    MakeFloatWaveFormat(2, 44100, o.Format.PCMFormat);
    o.StartTick = 0;
    o.EndTick = 1920;
    o.TailMs = 0;
    o.FileName = file;
    EXPECT_TRUE(ExportAudioWithOptions(song.clock, o));
    WaveData w;
    EXPECT_TRUE(ReadWave(file, w));
    EXPECT_GT(Peak(w.samples), 0.05f); // the notes sound
    return tlv_test::ReadFileBytes(file);
}

// A played part out of order with chords, and tempo changes, added with or without brackets.
std::vector<uint8_t> Render(bool bracketed, const tlv_test::TempDir& dir)
{
    AudioFoldersScope folders{dir.File(bracketed ? "a" : "b")};
    ToneSong s;
    s.seq.LoopEnabled = false;
    TSequencerTrack* t = s.AddTrack(1);
    TPattern* p = s.master.Patterns().AddPattern(-1);
    const auto add = [&](TEventList& list, const std::function<void()>& fill) {
        if (bracketed) list.BeginUpdate();
        fill();
        if (bracketed) list.EndUpdate();
    };
    add(*p, [&] {
        for (auto [time, key] : {std::pair{720, 72}, std::pair{0, 60}, std::pair{480, 67}, std::pair{240, 64},
                                 std::pair{240, 67}, std::pair{1200, 76}, std::pair{0, 64}})
            p->Add(Ev(fnd::kKindNoteOn, time, key, 100 + key % 20, 200));
    });
    p->RebuildNoteOffs();
    TTrackClip* c = t->AddClip();
    c->SetPattern(p);
    c->SetPosition(0);
    add(s.seq.TempoList(), [&] {
        for (auto [time, tempo] : {std::pair{900, 14000}, std::pair{300, 8000}, std::pair{1500, 6000}})
            s.seq.TempoList().Add(Ev(fnd::kKindTempo, time, tempo));
    });
    s.seq.RebuildTempoMap();
    t->ProcessChanges();
    return RenderBytes(s, dir.File(bracketed ? "a.wav" : "b.wav"));
}

TEST(BulkInsertRender, BracketedInsertsRenderTheSameBytes)
{
    tlv_test::TempDir dir;
    const std::vector<uint8_t> single = Render(false, dir);
    ASSERT_GT(single.size(), 44u);
    EXPECT_EQ(Render(true, dir), single);
}

} // namespace
