/*
 * Checks that the arrangement's composer commands reach the composer window through the callbacks
 * in song::Hooks() and do nothing when there are none. The hooks are global, so each test first
 * takes a RestoreHooks guard, then installs a recorder that notes what was asked, and sends
 * commands for the song's target clip.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../song/support/tool_song.h"
#include "restore_hooks.h"
#include "scripted_user_interface.h"
#include "song/audio_pattern.h"
#include "song/song_hooks.h"
#include "views/arrangement_commands.h"

namespace {

// What the composer's window was asked: the clip and the groove ("-" for none).
struct ComposerCalls {
    std::vector<std::pair<TTrackClip*, std::string>> calls;
    bool shown = false;
    int released = 0;

    // The callbacks keep a pointer to this recorder, so it has to outlive the song and the
    // commands that call them; the tests declare it before both.
    void Install()
    {
        song::Hooks().ComposeClip = [this](TTrackMaster&, TTrackClip& clip, const char* groove) {
            calls.emplace_back(&clip, groove ? groove : "-");
        };
        song::Hooks().ComposerShown = [this](TTrackMaster&) { return shown; };
        song::Hooks().ReleaseComposer = [this](TTrackMaster&) { ++released; };
    }
};

} // namespace

TEST(ComposeCommands, TheCommandsReachTheComposerOnlyThroughItsHooks)
{
    tlv_test::RestoreHooks keep(song::Hooks());
    song::Hooks().ComposeClip = nullptr;
    song::Hooks().ComposerShown = nullptr;
    ComposerCalls composer;
    {
        song_test::ToolSong s;
        song::ArrangementCommands commands(s.master);
        s.master.TargetClip = s.clipA;
        // Without a composer the commands do nothing.
        for (int32_t code : {song::kCmdSelectInComposer, song::kCmdComposeNewGroove, song::kCmdComposePreviousGroove})
            commands.ExecuteCommand(code);
        EXPECT_FALSE(commands.ComposerVisible());

        composer.Install();
        commands.ExecuteCommand(song::kCmdComposeNewGroove); // the window is not up yet
        commands.ExecuteCommand(song::kCmdSelectInComposer);
        composer.shown = true;
        EXPECT_TRUE(commands.ComposerVisible());
        commands.ExecuteCommand(song::kCmdComposeNewGroove);
        commands.ExecuteCommand(song::kCmdComposePreviousGroove);
        // Four commands were sent since Install, but the new groove asked for while the window was
        // hidden is dropped. Selecting works without the window and passes no groove.
        const std::vector<std::pair<TTrackClip*, std::string>> expected = {
            {s.clipA, "-"}, {s.clipA, ""}, {s.clipA, "last"}};
        EXPECT_EQ(composer.calls, expected);
        // The clip's track's clips in the loop stay selected, the others not.
        EXPECT_TRUE(s.clipA->Selected);
        EXPECT_FALSE(s.clipB->Selected);

        s.master.TargetClip = nullptr;
        commands.ExecuteCommand(song::kCmdComposeNewGroove);
        EXPECT_EQ(composer.calls.size(), 3u);
    }
    // Read after the inner block, when the commands and the song are gone.
    EXPECT_EQ(composer.released, 1);
}

TEST(ComposeCommands, AnAudioClipIsNotComposed)
{
    tlv_test::RestoreHooks keep(song::Hooks());
    ComposerCalls composer;
    composer.Install();
    song_test::ToolSong s;
    auto* audio = new TAudioPattern(&s.song.seq);
    s.master.Patterns().Add(audio);
    s.clipB->BeginUpdate();
    s.clipB->SetPattern(audio);
    s.clipB->EndUpdate();
    song::ArrangementCommands commands(s.master);
    s.master.TargetClip = s.clipB;
    tlv_test::ScriptedUserInterface ui;
    // The refusal has to be scripted before the command runs. The hook is installed, so an empty
    // record shows that the clip's kind stopped the call.
    ui.ExpectMessage("Cannot compose for audio clips", mrOk);
    commands.ExecuteCommand(song::kCmdSelectInComposer);
    EXPECT_TRUE(composer.calls.empty());
}
