// A musician's unsaved edit when Ferrolyn is killed, through its real start-up and windows.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>

#include <unistd.h>

#include <QtTest/QTest>

#include "audiofiles/document_recovery.h"
#include "audiofiles/wave_document.h"
#include "audiofiles/wave_options.h"
#include "foundation/audio_folder.h"
#include "modal_answerer.h"
#include "platform/dispatcher.h"
#include "require_tools.h"
#include "ui/journey/journey_rig.h"
#include "waveapp/ui/wave_editor_main_form.h"

namespace {

namespace fs = std::filesystem;

using tlv_test::RunProgram;

double Peak(const std::string& file)
{
    std::string out;
    if (RunProgram({"sh", "-c", "sox '" + file + "' -n stat 2>&1"}, &out) != 0) return -1;
    const size_t at = out.find("Maximum amplitude:");
    return at == std::string::npos ? -1 : std::stod(out.substr(at + 18));
}

// The edited marks of the audio temp folder below this home's cache.
int Marks(const std::string& cache)
{
    int n = 0;
    std::error_code e;
    for (const auto& entry : fs::recursive_directory_iterator(cache, e))
        if (entry.path().extension() == kEditedWorkMark) ++n;
    return n;
}

// Playback Interpolation's Cubic, which no start chooses by itself.
constexpr uint8_t kCubic = 3;

TAForm_WaveEditor* Main()
{
    auto* main = qobject_cast<TAForm_WaveEditor*>(journey::AwaitWindow("AForm_WaveEditor"));
    EXPECT_TRUE(main);
    return main;
}

// The file of the command line normalized from the menus, its edit marked as unsaved work.
void NormalizeTheOpenFile(TAForm_WaveEditor*& main)
{
    JOURNEY_STEP("open, select all and normalize from the menus");
    main = Main();
    ASSERT_TRUE(main);
    ASSERT_TRUE(journey::PumpUntil([&] { return main->ActiveDocument() != nullptr; })) << "the file did not open";
    TWaveFile& doc = *main->ActiveDocument();
    ASSERT_TRUE(journey::ChooseMenu(main, "Edit/Select All"));
    ASSERT_TRUE(journey::ChooseMenu(main, "Volume/Normalize"));
    ASSERT_TRUE(journey::PumpUntil([&] {
        plat::Dispatcher::Instance().Pump();
        return doc.Modified() && fs::exists(files::EditedMarkOf(doc.WorkFileName()));
    })) << "the edit left no mark";
}

// Runs one of the disabled halves below in a process of its own, with the file in the
// environment; its exit code (-1 when killed).
int RunHalf(const std::string& tone, const char* test, std::string& out)
{
    tlv_test::ScopedEnv where("TLV_JOURNEY_TONE", tone);
    return RunProgram({"/proc/self/exe", "--gtest_also_run_disabled_tests",
                       std::string("--gtest_filter=JourneyFerrolynRecovery.") + test},
                      &out);
}

// The start after the editor ended with the edit unsaved: the edit is offered back, Yes brings
// it into the file's window as an unsaved change, and File > Save puts it into the file; a
// start after that offers nothing.
void OfferedBackAndSaved(const std::string& tone, const std::string& cache)
{
    JOURNEY_STEP("the start after the end");
    journey::Answers ui;
    // Ended after the sound engine's start: no question about the sound system.
    ui.ExpectMessage("Restore unsaved work from ", mrYes, mtConfirmation);
    const int rc = journey::RunFerrolyn(ui, {}, [&] {
        TAForm_WaveEditor* main = Main();
        ASSERT_TRUE(main);
        ASSERT_TRUE(journey::PumpUntil([&] { return main->ActiveDocument() != nullptr; })) << "nothing was restored";
        TWaveFile& doc = *main->ActiveDocument();
        EXPECT_EQ(doc.Filename(), tone);
        EXPECT_TRUE(doc.Modified()) << "the restored edit is not in the file yet";
        ASSERT_TRUE(journey::ChooseMenu(main, "File/Save"));
        EXPECT_TRUE(journey::PumpUntil([&] { return !doc.Modified(); }));
    });
    EXPECT_EQ(rc, 0);
    EXPECT_TRUE(ui.AllAnswered());
    EXPECT_NEAR(Peak(tone), 1.0, 1e-3) << "the saved file holds the normalized sound";
    EXPECT_EQ(Marks(cache), 0);

    JOURNEY_STEP("a start after that offers nothing");
    journey::Answers quiet;
    EXPECT_EQ(journey::RunFerrolyn(quiet, {}, [&] { ASSERT_TRUE(Main()); }), 0);
    EXPECT_TRUE(quiet.AllAnswered());
}

std::string ToneIn(journey::Home& home)
{
    const std::string tone = home.File("tone.wav");
    EXPECT_EQ(RunProgram({"sox", "-n", "-r", "44100", "-c", "1", "-b", "16", tone, "synth", "0.5", "sine", "440", "vol",
                          "0.5"}),
              0);
    return tone;
}

// The first half of the journey below, in a process of its own so that it can be killed as a
// crash ends the editor. Disabled: only the journey runs it, with the file in the environment.
TEST(JourneyFerrolynRecovery, DISABLED_TheEditorThatIsKilled)
{
    const char* tone = std::getenv("TLV_JOURNEY_TONE");
    ASSERT_NE(tone, nullptr);
    journey::Answers ui;
    journey::RunFerrolyn(ui, {tone}, [&] {
        TAForm_WaveEditor* main = nullptr;
        ASSERT_NO_FATAL_FAILURE(NormalizeTheOpenFile(main));
        kill(getpid(), SIGKILL);
    });
    ADD_FAILURE() << "the editor ended before it was killed";
}

// Likewise, for the session's end: an end request with the edit unsaved. Nobody may be asked
// (the strict script fails any prompt) and the editor ends.
TEST(JourneyFerrolynRecovery, DISABLED_TheEditorWhoseSessionEnds)
{
    const char* tone = std::getenv("TLV_JOURNEY_TONE");
    ASSERT_NE(tone, nullptr);
    journey::Answers ui;
    const int rc = journey::RunFerrolyn(ui, {tone}, [&] {
        TAForm_WaveEditor* main = nullptr;
        ASSERT_NO_FATAL_FAILURE(NormalizeTheOpenFile(main));
        kill(getpid(), SIGTERM);
        EXPECT_TRUE(journey::PumpUntil([&] { return !main->isVisible(); }, 20000)) << "the editor stayed";
    });
    EXPECT_EQ(rc, 0);
    EXPECT_TRUE(ui.AllAnswered());
}

// A file normalized, Ferrolyn killed: the next start offers the edit back, Yes brings it into
// the file's window as an unsaved change, and File > Save puts it into the file.
TEST(JourneyFerrolynRecovery, AKilledEditorsUnsavedEditIsOfferedBackAtTheNextStart)
{
    TLV_NEED_TOOLS("sox");
    journey::Home home;
    home.AsAfterFirstStart();
    const std::string tone = ToneIn(home), cache = home.File("cache");
    std::string out;
    ASSERT_EQ(RunHalf(tone, "DISABLED_TheEditorThatIsKilled", out), -1) << "the editor was to be killed:\n" << out;
    EXPECT_EQ(journey::ChildFailures(out), "");
    ASSERT_EQ(Marks(cache), 1) << "the kill left the edit's mark";
    EXPECT_NEAR(Peak(tone), 0.5, 1e-3) << "the kill left the file as it was";
    OfferedBackAndSaved(tone, cache);
}

// A restart at once, while the killed editor is not yet reaped, offers the edit back too.
TEST(JourneyFerrolynRecovery, ARestartAtOnceAfterAKillOffersTheEditBack)
{
    TLV_NEED_TOOLS("sox");
    journey::Home home;
    home.AsAfterFirstStart();
    const std::string tone = ToneIn(home), cache = home.File("cache");
    const tlv_test::ScopedEnv where("TLV_JOURNEY_TONE", tone);
    const journey::UnreapedTest killedEditor("JourneyFerrolynRecovery.DISABLED_TheEditorThatIsKilled");
    ASSERT_GT(killedEditor.Pid(), 0);
    ASSERT_TRUE(killedEditor.Killed()) << "the editor was to be killed";
    ASSERT_EQ(Marks(cache), 1) << "the kill left the edit's mark";
    ASSERT_EQ(kill(killedEditor.Pid(), 0), 0) << "the killed editor is gone already: the restart would not meet it";
    OfferedBackAndSaved(tone, cache);
}

// The session ends (a logout, SIGTERM) with a file normalized and unsaved: Ferrolyn asks
// nothing, ends, and leaves the edit for the next start to offer back.
TEST(JourneyFerrolynRecovery, ASessionEndLeavesTheUnsavedEditForTheNextStart)
{
    TLV_NEED_TOOLS("sox");
    journey::Home home;
    home.AsAfterFirstStart();
    const std::string tone = ToneIn(home), cache = home.File("cache");
    std::string out;
    ASSERT_EQ(RunHalf(tone, "DISABLED_TheEditorWhoseSessionEnds", out), 0) << "the editor did not end:\n" << out;
    ASSERT_EQ(Marks(cache), 1) << "the end left no mark of the edit\n" << out;
    EXPECT_NEAR(Peak(tone), 0.5, 1e-3) << "the end wrote the unsaved edit into the file";
    OfferedBackAndSaved(tone, cache);
}

// The first half of the journey below: the first start in a fresh home, the sound set-up taken
// with Return, an option chosen from the Options menu, then the kill.
TEST(JourneyFerrolynRecovery, DISABLED_AFirstStartThatIsKilled)
{
    const char* tone = std::getenv("TLV_JOURNEY_TONE");
    ASSERT_NE(tone, nullptr);
    journey::Answers ui;
    tlv_test::ModalAnswerer setup;
    setup.Then([](QWidget* modal) {
        EXPECT_EQ(modal->windowTitle(), "Media Server");
        EXPECT_TRUE(QTest::qWaitForWindowActive(modal));
        QTest::keyClick(modal->focusWidget() ? modal->focusWidget() : modal, Qt::Key_Return);
    });
    journey::RunFerrolyn(ui, {tone}, [&] {
        TAForm_WaveEditor* main = Main();
        ASSERT_TRUE(main);
        ASSERT_EQ(setup.Answered(), 1);
        ASSERT_TRUE(journey::PumpUntil([&] { return main->ActiveDocument() != nullptr; })) << "the file did not open";
        ASSERT_NE(files::WaveOptions().PlayInterpolation, kCubic);
        ASSERT_TRUE(journey::ChooseMenu(main, "Options/Playback Interpolation/Cubic"));
        ASSERT_EQ(files::WaveOptions().PlayInterpolation, kCubic);
        kill(getpid(), SIGKILL);
    });
    ADD_FAILURE() << "the editor ended before it was killed";
}

// Ferrolyn killed after its first start: the next start asks nothing (no sound set-up again,
// no question about a crash) and has the option chosen before the kill.
TEST(JourneyFerrolynRecovery, AKillAfterTheFirstStartKeepsTheSoundSetUpAndTheOptions)
{
    TLV_NEED_TOOLS("sox");
    journey::Home home;
    const std::string tone = ToneIn(home);
    std::string out;
    ASSERT_EQ(RunHalf(tone, "DISABLED_AFirstStartThatIsKilled", out), -1) << "the editor was to be killed:\n" << out;
    EXPECT_EQ(journey::ChildFailures(out), "");

    JOURNEY_STEP("the start after the kill");
    journey::Answers ui;
    tlv_test::ModalAnswerer modals;
    const int rc = journey::RunFerrolyn(ui, {}, [&] {
        ASSERT_TRUE(Main());
        journey::Pump(200);
        EXPECT_EQ(modals.Answered(), 0);
        EXPECT_EQ(files::WaveOptions().PlayInterpolation, kCubic) << "the option chosen before the kill is lost";
    });
    EXPECT_EQ(rc, 0);
    EXPECT_TRUE(ui.Prompts().empty()) << "asked: " << (ui.Prompts().empty() ? "" : ui.Prompts().front().text);
}

} // namespace
