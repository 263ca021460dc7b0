/*
 * Edits a song through the chop, paste and delete dialogs and checks that its exported audio
 * equals, sample for sample, that of a second song whose clips are placed by hand.
 * ArrangementCommands opens the dialogs and a ModalAnswerer fills them in, so the answer must be
 * queued before the command runs. Each edit works on the clips the previous one left, and the clip
 * counts are checked in between. Both songs go through the same Render settings, which is what
 * makes their samples comparable.
 */
#include <string>
#include <utility>
#include <vector>

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QSpinBox>
#include <gtest/gtest.h>

#include "../../playback/support/export_song.h"
#include "../../song/support/audio_folders_scope.h"
#include "../../song/support/meter_segments.h"
#include "audiofiles/audio_format.h"
#include "foundation/settings.h"
#include "modal_answerer.h"
#include "platform/dispatcher.h"
#include "playback/audio_export.h"
#include "seqtools/ui/arrangement_dialogs.h"
#include "song/clip_operations.h"
#include "song/dialog_launcher.h"
#include "song/edit_dialogs.h"
#include "test_files.h"
#include "views/arrangement_commands.h"

using namespace song_test;
using tlv_test::ClickChild;
using tlv_test::ModalAnswerer;

namespace {

constexpr int32_t kBar = 480; // 4/4 at 120 ticks a quarter
// Notes start a beat into their bar, away from the clip edges the edits make.
constexpr int32_t kBeat = 120;
// 7680 ticks. The last pasted copy runs from tick 6720 to 7200, so the range would hold it even
// before the delete moves it earlier.
constexpr int32_t kEnd = 16 * kBar;
// One key for each bar of the source pattern, all different, so a piece cut from the wrong bar
// changes the sound.
const int32_t kKeys[] = {60, 62, 64, 65, 67, 69, 71, 72};

struct Song : ToneSong {
    TSequencerTrack* track;
    Song()
    {
        // The dispatcher is shared by both songs of the test, so building the second one clears it
        // again after the edits to the first.
        plat::Dispatcher::Instance().Clear();
        SetMeterSegments(*seq.MeterKeys(), {{1, 4}});
        seq.LoopEnabled = false;
        track = AddTrack(1);
    }
    // A clip of one pattern; notes as (tick, key), each half a bar long.
    TTrackClip* Clip(int32_t position, const std::vector<std::pair<int32_t, int32_t>>& notes, int32_t duration = -1)
    {
        TPattern* p = master.Patterns().AddPattern(-1);
        for (auto [tick, key] : notes)
            p->Add(Ev(fnd::kKindNoteOn, tick, key, 110, kBar / 2));
        p->RebuildNoteOffs();
        TTrackClip* c = track->AddClip();
        // The pattern is complete before the clip gets it, and the three setters share one update
        // bracket. ProcessChanges comes after the bracket, so the caller receives a clip whose
        // changes the track has processed.
        c->BeginUpdate();
        c->SetPattern(p);
        c->SetPosition(position);
        c->SetDuration(duration);
        c->EndUpdate();
        track->ProcessChanges();
        return c;
    }
    // Goes by start tick and sets the flag both ways: clips not named are deselected, and a start
    // that matches no clip has no effect.
    void SelectOnly(std::initializer_list<int32_t> starts)
    {
        song::ListUpdate u(*track);
        for (int32_t i = 0; i < track->Clips.Count(); ++i) {
            TTrackClip* c = track->Clips.GetClip(i);
            c->SetSelected(std::find(starts.begin(), starts.end(), c->Start) != starts.end());
        }
    }
    std::vector<float> Render(const std::string& file)
    {
        track->ProcessChanges();
        ExportAudioOptions o;
        o.Format.SetStyle(STYLE_PCM);
        MakeFloatWaveFormat(2, 44100, o.Format.PCMFormat);
        o.StartTick = 0;
        o.EndTick = kEnd;
        // With no tail and the same tick range for both songs, the two renders should be equally
        // long, which the size check in the test needs.
        o.TailMs = 0;
        o.FileName = file;
        EXPECT_TRUE(ExportAudioWithOptions(clock, o));
        WaveData w;
        EXPECT_TRUE(ReadWave(file, w));
        return w.samples;
    }
};

TEST(ArrangementRender, ChopPasteAndDeleteSoundAsTheHandBuiltSong)
{
    tlv_test::TempDir dir;
    AudioFoldersScope folders{dir.File("audio")};
    OpenGlobalConfig(dir.File("settings.ini"));
    // These are copies, not references, so the assignments at the end of the test can put the old
    // entries back.
    const song::DialogLauncher savedLauncher = song::Launcher();
    const song::EditDialogLauncher savedEdit = song::EditDialogs();
    const song::ClipOperationHooks savedClip = song::ClipOperations();
    tools::InstallArrangementDialogs();

    Song edited;
    edited.master.ClipboardFile = dir.File("clipboard");
    std::vector<std::pair<int32_t, int32_t>> notes;
    // Bar 4, for example, gives tick 4 * 480 + 120 = 2040 with key 67.
    for (int32_t bar = 0; bar < 8; ++bar)
        notes.push_back({bar * kBar + kBeat, kKeys[bar]});
    TTrackClip* clip = edited.Clip(0, notes);
    song::ArrangementCommands commands{edited.master};

    // Chop: steps of two bars give one-bar pieces every four bars, from the loop range.
    edited.master.SetLoopRange(0, 8 * kBar);
    edited.master.TargetTrack = edited.track;
    edited.master.TargetClip = clip;
    {
        ModalAnswerer a;
        a.Then([](QWidget* m) {
            EXPECT_EQ(m->windowTitle(), "Chop");
            m->findChild<QSpinBox*>("edtStep")->setValue(2 * kBar);
            ClickChild(m, "btnOk");
        });
        commands.ExecuteCommand(song::kCmdAutoChop);
        EXPECT_EQ(a.Answered(), 1);
    }
    // The pieces start at bars 0, 4 and 8, counted from zero. The last note ends at tick 3360 +
    // 120 + 240 = 3720, before the third piece starts at 3840, so that piece is silent and the
    // hand-built song leaves it out.
    ASSERT_EQ(edited.track->Clips.Count(), 3);

    // Paste the first piece three times, a bar apart, from bar 11.
    edited.SelectOnly({0});
    edited.master.SetLoopRange(0, kBar);
    ASSERT_TRUE(commands.CopyLoopRange(0, false));
    edited.seq.PlayTick = 10 * kBar;
    {
        ModalAnswerer a;
        a.Then([](QWidget* m) {
            m->findChild<QCheckBox*>("chkLogical")->setChecked(false);
            m->findChild<QLineEdit*>("edtRepetitions")->setText("3");
            m->findChild<QComboBox*>("cbType")->setCurrentIndex(1);
            // Two bars from start to start: the copies land at 10, 12 and 14 bars, each followed
            // by an empty bar.
            m->findChild<QSpinBox*>("edtFixed")->setValue(2 * kBar);
            ClickChild(m, "btnOk");
        });
        ASSERT_TRUE(commands.PasteDialog());
    }
    ASSERT_EQ(edited.track->Clips.Count(), 6);

    // Delete bars 6 and 7 with the empty space: what follows moves two bars earlier.
    {
        song::ListUpdate u(*edited.track);
        edited.track->SelectAllClips(true);
    }
    // This range lies between the piece that ends at 5 bars and the one that starts at 8, so no
    // clip is cut and six remain.
    edited.master.SetLoopRange(5 * kBar, 7 * kBar);
    {
        ModalAnswerer a;
        a.Then([](QWidget* m) {
            EXPECT_TRUE(m->findChild<QCheckBox*>("chkEmptySpace")->isChecked());
            ClickChild(m, "btnOk");
        });
        ASSERT_TRUE(commands.DeleteDialog());
    }
    std::vector<int32_t> starts;
    for (int32_t i = 0; i < edited.track->Clips.Count(); ++i)
        starts.push_back(edited.track->Clips.GetClip(i)->Start);
    // Sorting makes the comparison independent of the order in which the track lists its clips.
    std::sort(starts.begin(), starts.end());
    EXPECT_EQ(starts, (std::vector<int32_t>{0, 4 * kBar, 6 * kBar, 8 * kBar, 10 * kBar, 12 * kBar})) << "clip starts";

    // The same notes placed by hand in one-bar clips (a clip's end ends what it sounds): bar 1
    // and bar 5 of the pattern, then the three copies of bar 1, two bars earlier than pasted.
    Song hand;
    hand.Clip(0, {{kBeat, kKeys[0]}}, kBar);
    hand.Clip(4 * kBar, {{kBeat, kKeys[4]}}, kBar);
    for (int32_t at : {8 * kBar, 10 * kBar, 12 * kBar})
        hand.Clip(at, {{kBeat, kKeys[0]}}, kBar);

    const std::vector<float> expected = hand.Render(dir.File("hand.wav"));
    // Two silent renders would also be equal, so the reference must be audible first.
    ASSERT_GT(Peak(expected), 0.1f);
    const std::vector<float> got = edited.Render(dir.File("edited.wav"));
    ASSERT_EQ(got.size(), expected.size());
    size_t first = 0;
    // Exact float equality is intended. The samples are interleaved stereo, so the index is halved
    // to report a frame: sample 9 belongs to frame 4.
    while (first < got.size() && got[first] == expected[first])
        ++first;
    EXPECT_EQ(first, got.size()) << "first differing sample (frame " << first / 2 << ")";

    song::Launcher() = savedLauncher;
    song::EditDialogs() = savedEdit;
    song::ClipOperations() = savedClip;
    CloseGlobalConfig();
}

} // namespace
