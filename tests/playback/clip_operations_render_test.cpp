/*
 * Renders a trimmed clip offline, edits it by splitting, removing offsets or splitting and merging
 * again, then renders once more. Both renders must hold exactly equal samples, so an edit may
 * change how the clips are stored but not what is heard.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "../song/support/audio_folders_scope.h"
#include "audiofiles/audio_format.h"
#include "playback/audio_export.h"
#include "song/clip_merge.h"
#include "song/clip_operations.h"
#include "support/export_song.h"

namespace {

using namespace song_test;

// The song rendered offline to float samples.
std::vector<float> Render(ToneSong& song, const std::string& file)
{
    ExportAudioOptions o;
    o.Format.SetStyle(STYLE_PCM);
    MakeFloatWaveFormat(2, 44100, o.Format.PCMFormat);
    o.StartTick = 0;
    o.EndTick = 1920;
    o.TailMs = 0;
    o.FileName = file;
    // Expectations are used because gtest's fatal assertions need a function that returns void.
    EXPECT_TRUE(ExportAudioWithOptions(song.clock, o));
    WaveData w;
    EXPECT_TRUE(ReadWave(file, w));
    return w.samples;
}

TEST(ClipOperationsRender, SplitRemoveOffsetsAndMergeSoundTheSame)
{
    struct Case {
        const char* name;
        std::function<bool(ToneSong&, TTrackClip&)> edit;
    };
    // The note at 480 lasts 180 ticks and ends at 660, and the next starts at 720, so a cut at 700
    // goes through no sounding note.
    const Case cases[] = {
        // Between notes: a note held over the cut ends with the first clip.
        {"split", [](ToneSong& s, TTrackClip& c) { return song::SplitClip(s.master, c, 700); }},
        {"remove offsets", [](ToneSong& s, TTrackClip&) { return song::RemoveOffsets(s.master); }},
        {"merge",
         [](ToneSong& s, TTrackClip& c) {
             // The comma expression drops the result of SetAllSelected and yields true, so the
             // chain goes on to merge the two halves.
             return song::SplitClip(s.master, c, 600) && (c.Track()->Clips.SetAllSelected(true), true) &&
                    song::MergeClips(s.master, true, false, true, nullptr);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tlv_test::TempDir dir;
        AudioFoldersScope folders{dir.File("audio")};
        ToneSong s;
        s.seq.LoopEnabled = false;
        TSequencerTrack* t = s.AddTrack(1);
        TPattern* p = s.master.Patterns().AddPattern(-1);
        for (auto [time, key] :
             {std::pair{0, 60}, std::pair{240, 64}, std::pair{480, 67}, std::pair{720, 72}, std::pair{1200, 76}})
            p->Add(Ev(fnd::kKindNoteOn, time, key, 110, 180));
        p->RebuildNoteOffs();
        TTrackClip* clip = t->AddClip();
        clip->BeginUpdate();
        clip->SetPattern(p);
        clip->SetPosition(0);
        clip->SetStartOffset(240); // the note at 240 is the first one heard
        clip->SetDuration(900);
        clip->Selected = true;
        clip->EndUpdate();
        t->ProcessChanges();
        const std::vector<float> before = Render(s, dir.File("before.wav"));
        // Two silent renders would also be equal, so the first must be audible.
        ASSERT_GT(Peak(before), 0.1f);
        ASSERT_TRUE(c.edit(s, *clip));
        // The edit changed the track's clips, so its changes are processed again before the second
        // render.
        t->ProcessChanges();
        EXPECT_EQ(Render(s, dir.File("after.wav")), before);
    }
}

} // namespace
