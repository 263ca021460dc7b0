/*
 * Runs arrangement edit commands on a small song and checks what they do to tracks, clips, events
 * and the undo list. Song installs dialog functions that answer from gAnswers and note what they
 * were shown, while message and text boxes are scripted in each test. A test targets or selects
 * something, takes Image(), runs a command, and compares images and Steps(), so a refused or
 * undone edit must leave the saved song the same byte for byte. gAnswers is global and
 * constructing a Song resets it, so answers are set after that.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "../song/support/clip_song.h"
#include "../song/support/meter_segments.h"
#include "../song/support/project_song.h"
#include "audiofiles/wave_document.h"
#include "fuzz_files.h"
#include "hung_card.h"
#include "platform/dispatcher.h"
#include "playback/play_clock.h"
#include "playback/track_freezing.h"
#include "scripted_user_interface.h"
#include "song/arrangement_choices.h"
#include "song/audio_pattern.h"
#include "song/dialog_launcher.h"
#include "song/seq_waves.h"
#include "song/snap_commands.h"
#include "song/song_hooks.h"
#include "soundengine/engine_client_calls.h"
#include "test_files.h"
#include "views/arrangement_commands.h"

namespace {

using song::ArrangementCommands;

// The dialogs answer with what the test put here; they note what they were shown.
struct Answers {
    // False makes each dialog act as cancelled: it returns false and leaves the caller's choice as
    // it was.
    bool ok = true;
    song::RangeDialogChoice range;
    // What the command passed in, kept before the answer overwrites it.
    song::RangeDialogChoice rangeShown;
    song::PasteDialogChoice paste;
    song::PasteDialogChoice pasteShown;
    song::NewClipChoice newClip;
    song::InsertAudioClipChoice audioClip;
    int32_t propertiesPosition = 0;
    int32_t dialogs = 0;
    // The value of gSuspended at the moment a range or paste dialog opened; -1 means that neither
    // has run.
    int32_t suspendedInDialog = -1;
};
Answers gAnswers;

// A sound-engine client that counts how deep it is held off.
int32_t gSuspended = 0;
int32_t ClientRequest(TSoundEngineMessage* m)
{
    // Holding off can nest, so the count is 0 again once each disable has met its enable.
    if (m->Code == SE_DISABLECLIENT) ++gSuspended;
    if (m->Code == SE_ENABLECLIENT) --gSuspended;
    return 0;
}

bool RangeDialog(TSequencer&, song::RangeDialogChoice& c)
{
    ++gAnswers.dialogs;
    gAnswers.suspendedInDialog = gSuspended;
    // Noted before the answer goes into c, which is also how the command gets its result back.
    gAnswers.rangeShown = c;
    if (gAnswers.ok) c = gAnswers.range;
    return gAnswers.ok;
}
bool PasteDialog(TTrackMaster&, song::PasteDialogChoice& c)
{
    ++gAnswers.dialogs;
    gAnswers.suspendedInDialog = gSuspended;
    gAnswers.pasteShown = c;
    if (!gAnswers.ok) return false;
    // The clipboard's range and track describe what was copied and are not part of the answer, so
    // they are carried over it. Without this the command would get back the defaults of
    // gAnswers.paste.
    const song::PasteDialogChoice in = c;
    c = gAnswers.paste;
    c.ClipStart = in.ClipStart, c.ClipEnd = in.ClipEnd, c.ClipTrack = in.ClipTrack;
    return true;
}
bool NewClipDialog(TSequencer&, song::NewClipChoice& c)
{
    ++gAnswers.dialogs;
    if (gAnswers.ok) c = gAnswers.newClip;
    return gAnswers.ok;
}
bool AudioClipDialog(TTrackMaster&, song::InsertAudioClipChoice& c)
{
    ++gAnswers.dialogs;
    if (gAnswers.ok) c = gAnswers.audioClip;
    return gAnswers.ok;
}
bool PropertiesDialog(TTrackClip& clip)
{
    ++gAnswers.dialogs;
    if (!gAnswers.ok) return false;
    // As the real dialog applies its Ok.
    return clip.Master()->EditClip([&] {
        // The update object goes out of scope at the end of the function passed to EditClip, so
        // the list change is finished inside the edit.
        song::ListUpdate u(clip);
        clip.SetPosition(gAnswers.propertiesPosition);
    });
}

// Two synth tracks: Keys has a clip at 0 with five notes, Bass a clip at 1920 with two. The loop
// from 0 to 960 covers the first part of the Keys clip and none of the Bass clip, and the expected
// results of the loop and range commands rest on that.
struct Song : song_test::ProjectSong {
    tlv_test::TempDir dir;
    ArrangementCommands commands{master};

    Song()
    {
        plat::Dispatcher::Instance().Clear();
        // Clears the dialog counter too, so a test that builds a second Song counts from 0 again
        // and has to set its answers anew.
        gAnswers = {};
        song::DialogLauncher& l = song::Launcher();
        l.ExecuteCutCopyDialog = RangeDialog;
        l.ExecuteSeqDeleteDialog = RangeDialog;
        l.ExecutePasteDialog = PasteDialog;
        l.ExecuteNewClipDialog = NewClipDialog;
        l.ExecuteClipPropertiesDialog = PropertiesDialog;
        l.ExecuteInsertAudioClipDialog = AudioClipDialog;
        // The file lies in this song's own temporary folder, so a new song has no clipboard until
        // something is copied.
        master.ClipboardFile = dir.File("clipboard.seqclip");
        AddTrack("Keys", ttSynth, 0, {{0, 60}, {240, 62}, {480, 64}, {960, 65}, {1440, 67}});
        AddTrack("Bass", ttSynth, 1920, {{0, 36}, {480, 38}});
        song_test::SetMeterSegments(*seq.MeterKeys(), {{1, 4}});
        seq.LoopStart = 0;
        seq.LoopEnd = 960;
        int32_t counter = 1;
        master.NumberTracks(counter);
    }
    ~Song()
    {
        // The launcher outlives the song; emptying it keeps these dialog functions from answering
        // in other tests.
        song::Launcher() = {};
        seq.ClearSongData();
    }

    TSequencerTrack& Track(int32_t i = 0) { return *seq.Tracks().GetTrack(i); }
    TTrackClip& Clip(int32_t i = 0, int32_t track = 0) { return *Track(track).Clips.GetClip(i); }
    // Sets the targets directly, as plain pointers into the song's tree. A clip of -1 targets the
    // track alone. An undo can read the tree again and replace the objects, so a test that goes on
    // after one has to target anew.
    void Target(int32_t track, int32_t clip = -1)
    {
        master.TargetTrack = &Track(track);
        master.TargetClip = clip >= 0 ? &Clip(clip, track) : nullptr;
    }
    void SelectAllClips()
    {
        for (int32_t t = 0; t < seq.Tracks().Count(); ++t) {
            // The update lasts for one pass of the loop, so the list of one track is closed before
            // the next one is opened.
            song::ListUpdate u(Track(t));
            Track(t).SelectAllClips(true);
        }
    }
    // Saves the whole song to memory, so that two states can be compared without regard to the
    // objects that hold them.
    std::vector<uint8_t> Image()
    {
        TMemoryStream m;
        master.SaveToStream(m);
        return m.Bytes();
    }
    int32_t Steps() { return master.UndoManager().Count(); }
    int32_t ClipCount()
    {
        int32_t n = 0;
        for (int32_t t = 0; t < seq.Tracks().Count(); ++t)
            n += Track(t).Clips.Count();
        return n;
    }
};

// One command with its set-up and its expected result. prepare runs before the image of the song
// is taken, so what it changes belongs to the state that an undo must bring back. check must hold
// both for a stopped song and after an edit made during playback.
struct EditCase {
    const char* name;
    int32_t code;
    std::function<void(Song&, tlv_test::ScriptedUserInterface&)> prepare;
    std::function<void(Song&)> check;
};

// The commands that change the song's tracks, clips and events, each with what it changes.
const std::vector<EditCase>& EditCases()
{
    static const std::vector<EditCase> cases = {
        {"insert tracks", song::kCmdInsertTrack,
         [](Song& s, tlv_test::ScriptedUserInterface& ui) {
             s.Target(0);
             ui.ExpectAskText("Enter number of tracks", true, "2");
         },
         [](Song& s) { EXPECT_EQ(s.seq.Tracks().Count(), 4); }},
        {"insert folder", song::kCmdInsertFolder, [](Song& s, auto&) { s.Target(1); },
         [](Song& s) { EXPECT_EQ(s.seq.Root().Children.Count(), 3); }},
        {"delete track", song::kCmdDeleteTrack, [](Song& s, auto&) { s.Target(0); },
         [](Song& s) {
             EXPECT_EQ(s.seq.Tracks().Count(), 1);
             EXPECT_EQ(s.Track(0).Name, "Bass");
         }},
        {"duplicate track", song::kCmdDuplicateTrack,
         [](Song& s, tlv_test::ScriptedUserInterface& ui) {
             s.Target(1);
             ui.ExpectMessage("With clips and events?", mrYes);
         },
         [](Song& s) {
             ASSERT_EQ(s.seq.Tracks().Count(), 3);
             // Answering yes copies the clip as well: two clips before, three after.
             EXPECT_EQ(s.ClipCount(), 3);
         }},
        {"delete clip", song::kCmdDeleteClip, [](Song& s, auto&) { s.Target(0, 0); },
         [](Song& s) { EXPECT_EQ(s.Track(0).Clips.Count(), 0); }},
        {"split", song::kCmdSplit,
         [](Song& s, auto&) {
             s.Target(0, 0);
             // 600 lies inside the Keys clip, which starts at 0 and has a note at 1440.
             s.seq.PlayTick = 600;
         },
         [](Song& s) { EXPECT_EQ(s.Track(0).Clips.Count(), 2); }},
        {"reset offsets", song::kCmdResetOffsets,
         [](Song& s, auto&) {
             s.Target(0, 0);
             // Offset and duration are moved away from their defaults first, so that the command
             // has something to reset.
             song::ListUpdate u(s.Clip());
             s.Clip().SetStartOffset(240);
             s.Clip().SetDuration(480);
         },
         [](Song& s) {
             EXPECT_EQ(s.Clip().StartOffset(), 0);
             EXPECT_EQ(s.Clip().Duration(), -1);
         }},
        {"new clip", song::kCmdNewClip,
         [](Song& s, auto&) {
             s.Target(1);
             // The blanks around the name are there to be trimmed. 3840 lies behind the Bass clip
             // at 1920, so the new clip becomes number 1.
             gAnswers.newClip = {3840, "  Riff ", -1};
         },
         [](Song& s) {
             ASSERT_EQ(s.Track(1).Clips.Count(), 2);
             const TTrackClip& c = *s.Track(1).Clips.GetClip(1);
             EXPECT_EQ(c.Position(), 3840);
             EXPECT_EQ(c.Pattern()->Name, "Riff");
             EXPECT_FALSE(c.Pattern()->IsAudioPattern());
         }},
        {"clip properties", song::kCmdClipProperties,
         [](Song& s, auto&) {
             s.Target(1, 0);
             gAnswers.propertiesPosition = 2400;
         },
         [](Song& s) { EXPECT_EQ(s.Clip(0, 1).Position(), 2400); }},
        {"delete clip sections in the loop", song::kCmdDeleteClips, [](Song& s, auto&) { s.SelectAllClips(); },
         [](Song& s) { EXPECT_EQ(s.Clip().Start, 960); }},
        {"cut everything", song::kCmdCut,
         [](Song& s, auto&) {
             s.SelectAllClips();
             gAnswers.range.Command = 1;
         },
         [](Song& s) {
             EXPECT_EQ(s.ClipCount(), 2); // the clips stay, the events in the loop go
             EXPECT_EQ(s.Clip().Start, 0);
             // A note takes two events, as the 4 for the two Bass notes show. Keys therefore
             // starts with 10 and loses those in the loop, while Bass lies behind the loop and
             // keeps its 4.
             EXPECT_LT(s.Clip().Pattern()->Count(), 10);
             EXPECT_EQ(s.Clip(0, 1).Pattern()->Count(), 4);
         }},
        {"delete the dialog's range", song::kCmdDelete,
         [](Song& s, auto&) {
             s.SelectAllClips();
             gAnswers.range = {};
             gAnswers.range.From = 960;
             gAnswers.range.To = 480; // before From: the same range
             gAnswers.range.DeleteClipSections = true;
             gAnswers.range.Command = 0;
         },
         [](Song& s) {
             // Taking 480 to 960 out of the Keys clip leaves one part that ends at 480 and another
             // that starts at 960.
             ASSERT_EQ(s.Track(0).Clips.Count(), 2);
             EXPECT_EQ(s.Clip(0).End, 480);
             EXPECT_EQ(s.Clip(1).Start, 960);
         }},
    };
    return cases;
}

TEST(ArrangementCommands, EachCommandIsOneUndoStepThatRestoresTheSong)
{
    for (const EditCase& c : EditCases()) {
        SCOPED_TRACE(c.name);
        Song s;
        tlv_test::ScriptedUserInterface ui;
        c.prepare(s, ui);
        const std::vector<uint8_t> before = s.Image();
        // Counted after prepare, so that the comparison below sees just the steps made by the
        // command.
        const int32_t steps = s.Steps();
        s.commands.ExecuteCommand(c.code);
        c.check(s);
        ASSERT_EQ(s.Steps(), steps + 1);
        // The image has to differ first; otherwise a command that did nothing would pass the
        // comparison after the undo.
        ASSERT_NE(s.Image(), before);
        ASSERT_TRUE(s.master.UndoStep());
        EXPECT_EQ(s.Image(), before);
    }
}

TEST(ArrangementCommands, EachEditWhileTheSongPlaysGoesOnWhileACardHangsInItsRender)
{
    for (const EditCase& c : EditCases()) {
        SCOPED_TRACE(c.name);
        Song s;
        tlv_test::ScriptedUserInterface ui;
        c.prepare(s, ui);
        // The flags alone put the song into the playing state here. They are set back before the
        // checks and before the song is torn down.
        s.seq.Playing = true;
        s.seq.Stopped = false;
        {
            // It lets go after a while, so that an edit that waited for it ends and shows.
            const tlv_test::HungCard hung("hung.so", true, std::chrono::seconds(10));
            s.commands.ExecuteCommand(c.code);
            // Asked as soon as the command returns: if the card still holds, the edit ended
            // without waiting out the ten seconds.
            EXPECT_TRUE(hung.Holding()) << "the edit waited for the hung card";
        }
        s.seq.Playing = false;
        s.seq.Stopped = true;
        c.check(s);
    }
}

TEST(ArrangementCommands, NothingHappensWithoutTargetOrWhileRecording)
{
    // The condition below lists commands that may act or ask without a target, so a new command of
    // that sort has to be added to it. The span from kCmdTranspose to just before kCmdFreeze is
    // skipped except for kCmdLinkToThisClip, and kCmdFreeze is named on its own.
    for (int32_t code = 1; code <= 58; ++code) {
        if (code == song::kCmdInsertTrack || code == song::kCmdUnlinkClips || code == song::kCmdUnfreezeAll ||
            (code >= song::kCmdTranspose && code != song::kCmdLinkToThisClip && code < song::kCmdFreeze) ||
            code == song::kCmdDeleteClips || code == song::kCmdHarmonize || code == song::kCmdNoteDelay ||
            (code >= song::kCmdAlignStartAndEnd && code <= song::kCmdAlignBarsBeats) || code == song::kCmdSafeLoop ||
            code == song::kCmdTrackControls || code == song::kCmdClipEdgeAdjust || code == song::kCmdMarkers ||
            code == song::kCmdMeterKeys || code == song::kCmdFreeze || code == song::kCmdRemoveOffsets)
            continue; // commands that need no target
        SCOPED_TRACE(code);
        Song s;
        tlv_test::ScriptedUserInterface ui;
        const std::vector<uint8_t> before = s.Image();
        s.commands.ExecuteCommand(code);
        EXPECT_EQ(s.Image(), before);
        EXPECT_EQ(s.Steps(), 0);
        EXPECT_EQ(gAnswers.dialogs, 0);
    }
    struct Case {
        int32_t code;
        int32_t track, clip;
    };
    const Case refused[] = {{song::kCmdInsertFolder, 0, -1}, {song::kCmdDeleteTrack, 0, -1},
                            {song::kCmdDeleteClip, 0, 0},    {song::kCmdResetOffsets, 0, 0},
                            {song::kCmdDeleteClips, 0, -1},  {song::kCmdNewClip, 0, -1}};
    for (const Case& c : refused) {
        SCOPED_TRACE(c.code);
        Song s;
        s.SelectAllClips();
        // Selection and target are both in place, so recording is the one thing left that can
        // refuse the command.
        s.Target(c.track, c.clip);
        s.seq.Playing = true;
        s.seq.Recording = true;
        tlv_test::ScriptedUserInterface ui;
        ui.ExpectMessage("not available during recording", mrOk);
        const std::vector<uint8_t> before = s.Image();
        s.commands.ExecuteCommand(c.code);
        EXPECT_EQ(s.Image(), before);
        EXPECT_EQ(s.Steps(), 0);
        s.seq.Playing = false;
        s.seq.Recording = false;
    }
}

TEST(ArrangementCommands, TargetsFreedByAnUndoAreForgotten)
{
    Song s;
    TTrackClip* clip = &s.Clip(0, 0);
    s.Target(0);
    tlv_test::ScriptedUserInterface ui;
    ui.ExpectAskText("Enter number of tracks", true, "1");
    s.commands.ExecuteCommand(song::kCmdInsertTrack);
    // The targets are set again after the insert, so that it is the undo that has to drop them. If
    // it did not, the two delete commands below would work on objects that no longer exist.
    s.master.TargetTrack = &s.Track(0);
    s.master.TargetClip = clip;
    ASSERT_TRUE(s.master.UndoStep()); // the tree is read again: both targets are gone
    const std::vector<uint8_t> before = s.Image();
    s.commands.ExecuteCommand(song::kCmdDeleteTrack);
    s.commands.ExecuteCommand(song::kCmdDeleteClip);
    EXPECT_EQ(s.master.TargetTrack, nullptr);
    EXPECT_EQ(s.master.TargetClip, nullptr);
    EXPECT_EQ(s.Image(), before);
}

TEST(ArrangementCommands, InsertTrackCountsAreReadAsTheBoxSays)
{
    struct Case {
        const char* answer;
        int32_t added;
        bool tooMany;
    };
    // Text that is no number, and numbers below 1, count as one track. 50 is the largest number
    // taken; 51 is refused with a message and adds nothing, rather than being cut to 50.
    const Case cases[] = {{"0", 1, false}, {"abc", 1, false}, {"-3", 1, false}, {"50", 50, false}, {"51", 0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        Song s;
        tlv_test::ScriptedUserInterface ui;
        ui.ExpectAskText("Enter number of tracks", true, c.answer);
        if (c.tooMany) ui.ExpectMessage("Max 50 tracks can be inserted at one time", mrOk);
        s.commands.ExecuteCommand(song::kCmdInsertTrack);
        EXPECT_EQ(s.seq.Tracks().Count(), 2 + c.added);
        // Fifty tracks still make a single undo step.
        EXPECT_EQ(s.Steps(), c.added ? 1 : 0);
    }
    Song s;
    tlv_test::ScriptedUserInterface ui;
    // A cancelled box is not treated like a bad number: it inserts nothing instead of one track.
    ui.ExpectAskText("Enter number of tracks", false);
    s.commands.ExecuteCommand(song::kCmdInsertTrack);
    EXPECT_EQ(s.seq.Tracks().Count(), 2);
}

TEST(ArrangementCommands, CutCopyPresetsAndCancelledDialogs)
{
    // The cut-everything preset copies the loop range with cut on: the clipboard holds the
    // events and the clips keep their places.
    Song s;
    s.SelectAllClips();
    gAnswers.range.Command = 1;
    EXPECT_TRUE(s.commands.CutCopyDialog(true));
    EXPECT_EQ(gAnswers.rangeShown.From, 0);
    EXPECT_EQ(gAnswers.rangeShown.To, 960);
    // The dialog opens with the loop as its range and Command still at -1; the preset 1 comes from
    // the answer.
    EXPECT_EQ(gAnswers.rangeShown.Command, -1);
    EXPECT_TRUE(s.commands.HasClipboard());
    EXPECT_EQ(s.master.UndoManager().Items(0)->Caption, "Cut");

    // The second song has its own empty clipboard and a fresh gAnswers. The two dialogs counted
    // below are thus the cancelled cut and the cancelled delete, while paste stops before its
    // dialog.
    Song t;
    t.SelectAllClips();
    gAnswers.ok = false;
    tlv_test::ScriptedUserInterface ui;
    const std::vector<uint8_t> before = t.Image();
    EXPECT_FALSE(t.commands.CutCopyDialog(true));
    EXPECT_FALSE(t.commands.DeleteDialog());
    EXPECT_FALSE(t.commands.PasteDialog()); // no clipboard: no dialog
    EXPECT_EQ(gAnswers.dialogs, 2);
    EXPECT_EQ(t.Image(), before);
    EXPECT_EQ(t.Steps(), 0);
}

TEST(ArrangementCommands, ACutWhoseClipboardCannotBeWrittenCutsNothing)
{
    Song s;
    s.SelectAllClips();
    tlv_test::WriteFileText(s.dir.File("file"), "x");
    s.master.ClipboardFile = s.dir.File("file/clipboard"); // below a file: never writable
    const std::vector<uint8_t> before = s.Image();
    tlv_test::ScriptedUserInterface ui;
    ui.ExpectMessage("The clipboard could not be written", mrOk);
    EXPECT_FALSE(s.commands.CopyLoopRange(0, true));
    // The clipboard has to be written before the cut, so that a failed write ends the command with
    // the events still in place.
    EXPECT_EQ(s.Image(), before);
    EXPECT_EQ(s.Steps(), 0);
}

// The song plays on while the dialog waits; the edit after it goes through the song's edit bracket.
TEST(ArrangementCommands, TheSongPlaysOnWhileARangeDialogIsOpen)
{
    // Lives outside the loop and so outlasts the songs that point to it.
    TSoundEngineClient client{};
    client.Request = ClientRequest;
    for (const bool ok : {true, false}) {
        SCOPED_TRACE(ok);
        Song s;
        s.seq.EngineClient = &client;
        s.SelectAllClips();
        gAnswers.ok = ok;
        gAnswers.range.Command = 0;
        s.commands.CutCopyDialog(false);
        // Zero says two things: the dialog ran, since the field starts at -1, and the engine
        // client was not held off while it was open.
        EXPECT_EQ(gAnswers.suspendedInDialog, 0);
        EXPECT_EQ(gSuspended, 0);
        // Back to -1, so that the next dialog cannot pass on the result of the last one.
        gAnswers.suspendedInDialog = -1;
        s.commands.DeleteDialog();
        EXPECT_EQ(gAnswers.suspendedInDialog, 0);
        EXPECT_EQ(gSuspended, 0);
        gAnswers.suspendedInDialog = -1;
        // Paste opens its dialog once there is a clipboard, which the accepted copy has written.
        // After a cancelled copy there is none.
        if (ok) {
            s.commands.PasteDialog();
            EXPECT_EQ(gAnswers.suspendedInDialog, 0);
            EXPECT_EQ(gSuspended, 0);
        }
        s.seq.EngineClient = nullptr;
    }
}

TEST(ArrangementCommands, PasteShowsTheClipboardRangeInTheSongsTicks)
{
    Song s;
    // A clipboard written by a song of 96 ticks a quarter.
    {
        TMemoryStream m;
        // No clip data follows these four numbers. They are enough here because the dialog is
        // cancelled before anything is pasted.
        WriteInt32(m, 96);
        WriteInt32(m, 192);
        WriteInt32(m, 96);
        WriteInt32(m, 2);
        tlv_test::WriteFileBytes(s.master.ClipboardFile, m.Bytes());
    }
    s.seq.SetTicksPerQuarter(480);
    s.seq.PlayTick = 777;
    gAnswers.ok = false;
    EXPECT_FALSE(s.commands.PasteDialog());
    // Times are scaled by 480 / 96 = 5, so 96 becomes 480 and 192 becomes 960. The track is not a
    // time and stays 2, and the paste position offered is the play position.
    EXPECT_EQ(gAnswers.pasteShown.ClipStart, 480);
    EXPECT_EQ(gAnswers.pasteShown.ClipEnd, 960);
    EXPECT_EQ(gAnswers.pasteShown.ClipTrack, 2);
    EXPECT_EQ(gAnswers.pasteShown.To, 777);
}

TEST(ArrangementCommands, CopyAndPasteWithRepetitions)
{
    Song s;
    {
        song::ListUpdate u(s.Track(0));
        s.Clip().SetSelected(true);
    }
    EXPECT_TRUE(s.commands.CopyLoopRange(0, false));
    gAnswers.paste.To = 3840;
    // Tracks count from 1 in the dialog, so 2 means Track(1), which is Bass.
    gAnswers.paste.StartTrack = 2;
    gAnswers.paste.Repetitions = 2;
    gAnswers.paste.Repeat = song::RepeatType::FixedSpacing;
    gAnswers.paste.Spacing = 960;
    const std::vector<uint8_t> before = s.Image();
    EXPECT_TRUE(s.commands.PasteDialog());
    // Bass had one clip and gets one more for each repetition: at 3840 and, one spacing further,
    // at 4800. Both go away in one undo step.
    EXPECT_EQ(s.Track(1).Clips.Count(), 3);
    EXPECT_EQ(s.Clip(2, 1).Position() - s.Clip(1, 1).Position(), 960);
    ASSERT_TRUE(s.master.UndoStep());
    EXPECT_EQ(s.Image(), before);
}

TEST(ArrangementCommands, ShiftStepsFollowTheResolution)
{
    struct Case {
        int32_t tag;
        bool left;
        int32_t shift;
    };
    // TPQN 120: the eighth is 4Q div 8.
    const Case cases[] = {{3, false, 60}, {3, true, -60}, {0, false, 480}, {8, false, 10}};
    // The tag gives the length and left gives the sign. Tag 0 is the full 4Q of 480 ticks, tag 3
    // is 480 / 8 = 60 and tag 8 is 480 / 48 = 10.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        Song s;
        {
            song::ListUpdate u(s.Track(0));
            s.Clip().SetSelected(true);
        }
        // Widened from 960, so that the loop takes in the Keys notes up to the last one at 1440.
        s.seq.LoopStart = 0;
        s.seq.LoopEnd = 3840;
        EXPECT_TRUE(s.commands.ShiftSelection(c.left, c.tag));
        // The note of key 62 was at 240.
        int32_t at = -1;
        // The note is looked up by its key, since a shift may change its place among the events.
        // If it is gone, at stays -1 and the comparison fails.
        for (int32_t i = 0; i < s.Clip().Pattern()->Count(); ++i)
            if (const TEventRecord* e = s.Clip().Pattern()->Event(i); e->Kind == fnd::kKindNoteOn && e->Data1 == 62)
                at = e->Time;
        EXPECT_EQ(at, 240 + c.shift);
    }
    // The custom item asks for a length; a cancel shifts nothing.
    Song s;
    const std::vector<uint8_t> before = s.Image();
    EXPECT_FALSE(s.commands.ShiftSelection(true, song::kSnapTagCustom));
    EXPECT_EQ(s.Image(), before);
    EXPECT_EQ(s.Steps(), 0);
}

TEST(ArrangementCommands, ClipFilesThatDoNotLoadLeaveNoTrace)
{
    Song s;
    s.Target(0, 0);
    const std::string good = s.dir.File("good.xclip");
    // This intact file is the base of the damaged one and also the one that has to load at the
    // end.
    ASSERT_GT(s.Clip().SaveToFile(good), 0);
    const std::vector<uint8_t> bytes = tlv_test::ReadFileBytes(good);
    const std::string empty = s.dir.File("empty.xclip");
    tlv_test::WriteFileBytes(empty, {});
    // A foreign file, and a clip file whose resolution is 0.
    const std::string foreign = s.dir.File("foreign.xclip");
    tlv_test::WriteFileText(foreign, "RIFF....WAVE");
    std::vector<uint8_t> zero = bytes;
    // Bytes 6 to 9 hold the resolution. With 0 there the file's ticks cannot be scaled to those of
    // the song, so the load has to be refused.
    std::fill_n(zero.begin() + 6, 4, 0);
    const std::string damaged = s.dir.File("damaged.xclip");
    tlv_test::WriteFileBytes(damaged, zero);
    for (const std::string& name : {s.dir.File("missing.xclip"), empty, foreign, damaged}) {
        SCOPED_TRACE(name);
        tlv_test::ScriptedUserInterface ui;
        ui.ExpectMessage("Could not load the clip", mrOk);
        const std::vector<uint8_t> before = s.Image();
        EXPECT_FALSE(s.commands.LoadClip(name, 0));
        EXPECT_EQ(s.Image(), before);
        EXPECT_EQ(s.Steps(), 0);
    }
    const std::vector<uint8_t> before = s.Image();
    // After four failures the intact file still has to load, onto the targeted track and as a
    // single undo step.
    EXPECT_TRUE(s.commands.LoadClip(good, 2880));
    ASSERT_EQ(s.Track(0).Clips.Count(), 2);
    EXPECT_EQ(s.Clip(1).Position(), 2880);
    ASSERT_EQ(s.Steps(), 1);
    ASSERT_TRUE(s.master.UndoStep());
    EXPECT_EQ(s.Image(), before);
}

TEST(ArrangementCommands, DamagedClipFilesLoadWholeOrLeaveNoTrace)
{
    Song s;
    s.Target(0, 0);
    const std::string good = s.dir.File("good.xclip");
    ASSERT_GT(s.Clip().SaveToFile(good), 0);
    const std::vector<uint8_t> bytes = tlv_test::ReadFileBytes(good);
    const std::vector<uint8_t> before = s.Image();
    const std::string damaged = s.dir.File("damaged.xclip");
    tlv_test::FuzzInChild(bytes, 84, tlv_test::FuzzRounds(150), [&](const std::vector<uint8_t>& file) {
        plat::InstallUserInterface(nullptr); // the reasons are logged, not scripted
        tlv_test::WriteFileBytes(damaged, file);
        s.Target(0, 0); // an undo reads the tree again
        const bool loaded = s.commands.LoadClip(damaged, 960);
        // Success and an undo step have to go together. A load that reports failure but left a
        // step, or success without exactly one step, fails the round.
        if (loaded != (s.Steps() == 1)) return false;
        if (loaded && !s.master.UndoStep()) return false;
        // Cleared so that the next round counts from 0. Whether the file was loaded and undone or
        // refused, the song must then equal the image taken before the rounds.
        s.master.UndoManager().Clear();
        return s.Image() == before;
    });
}

TEST(ArrangementCommands, AWaveSectionBecomesAClipAndThePlayPositionMovesOn)
{
    // Puts the function that creates audio patterns into a global hook, which the last line of the
    // test takes out again.
    song::InstallAudioPatterns();
    Song s;
    song_test::WriteSilentWav(s.dir.File("one.wav"), 48000, 48000);
    const int32_t id = s.seq.AudioPool()->AddFileByName(s.dir.File("one.wav"));
    TSeqWave* wave = s.seq.AudioPool()->FindById(id);
    ASSERT_NE(wave, nullptr);
    // Half of the 48000 frames. The clip has to take over these bounds as its region instead of
    // using the whole file.
    wave->File->SetSelection(12000, 36000);
    // The clip goes to tick 960 on track 2, counted from 1 and so Track(1). The play position is
    // to move on as well, to a multiple of 60 ticks.
    gAnswers.audioClip = {960, 2, true, 60};
    s.seq.PlayTick = 100;
    const std::vector<uint8_t> before = s.Image();
    static_cast<song::ClipMaster&>(s.master).InsertAudioClip(*wave);
    ASSERT_EQ(s.Track(1).Clips.Count(), 2);
    const TTrackClip& clip = *s.Track(1).Clips.GetClip(0); // before the MIDI clip at 1920
    EXPECT_EQ(clip.Position(), 960);
    const TAudioPattern* audio = clip.AudioPattern();
    ASSERT_NE(audio, nullptr);
    EXPECT_EQ(audio->WaveId, id);
    EXPECT_EQ(audio->RegionStart, 12000);
    EXPECT_EQ(audio->RegionEnd, 36000);
    EXPECT_EQ(audio->UseRegion, 1);
    const int32_t length = clip.End - clip.Start;
    EXPECT_GT(length, 0);
    EXPECT_EQ(s.seq.PlayTick % 60, 0);
    // The play position moves on by the clip's length and is rounded to the nearest multiple of
    // 60, so it can be up to 30 ticks off. A length of 120, for example, would give 220 and then
    // 240.
    EXPECT_LE(std::abs(s.seq.PlayTick - (100 + length)), 30);
    ASSERT_EQ(s.Steps(), 1);
    ASSERT_TRUE(s.master.UndoStep());
    EXPECT_EQ(s.Image(), before);

    // Cancelled: nothing; a song without tracks is refused before the dialog.
    gAnswers.ok = false;
    s.master.InsertAudioClip(*wave);
    EXPECT_EQ(s.Track(1).Clips.Count(), 1);
    song::Hooks().CreateAudioPattern = nullptr;
}

TEST(ArrangementCommands, FreezingOnlyMidiTracksRendersNothingAndRestoresTheSolos)
{
    Song s;
    s.Track(0).TrackType = ttMidi;
    s.Track(1).Solo = 1;
    song::PlayClock clock{s.seq};
    // Freezing is run through an object that has a play clock; the one inside Song is built
    // without.
    ArrangementCommands commands{s.master, &clock};
    // Neither the expected index nor a valid one, so a dialog that never ran is noticed.
    int32_t preselected = -2;
    song::FreezingHooks().FreezeDialog = [&](TSequencer&, int32_t current, TFreezeTracksChoice& choice) {
        preselected = current;
        choice = {{0}, 44100, false};
        return true;
    };
    s.Target(0);
    tlv_test::ScriptedUserInterface ui;
    ui.ExpectMessage("All the tracks selected to be frozen were either empty, MIDI tracks or disabled.", mrOk);
    const std::vector<uint8_t> before = s.Image();
    commands.ExecuteCommand(song::kCmdFreeze);
    // The dialog function holds a reference to a local variable of this test, so it is removed
    // before that variable goes.
    song::FreezingHooks() = {};
    EXPECT_EQ(preselected, 0);
    EXPECT_EQ(s.Steps(), 0);
    EXPECT_EQ(s.master.OfflineTracks()->Count(), 0);
    // Track 1 went in with solo on and track 0 without. Both have to come out that way although
    // the freeze ended with a message and no render.
    EXPECT_EQ(s.Track(0).Solo, 0);
    EXPECT_EQ(s.Track(1).Solo, 1);
    EXPECT_EQ(s.Image(), before);
}

} // namespace
