// A musician's unsaved edit when Ferrolyn is killed, through its real start-up and windows.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>

#include <unistd.h>

#include "audiofiles/document_recovery.h"
#include "audiofiles/wave_document.h"
#include "foundation/audio_folder.h"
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

TAForm_WaveEditor* Main()
{
    auto* main = qobject_cast<TAForm_WaveEditor*>(journey::AwaitWindow("AForm_WaveEditor"));
    EXPECT_TRUE(main);
    return main;
}

// The first half of the journey below, in a process of its own so that it can be killed as a
// crash ends the editor. Disabled: only the journey runs it, with the file in the environment.
TEST(JourneyFerrolynRecovery, DISABLED_TheEditorThatIsKilled)
{
    const char* tone = std::getenv("TLV_JOURNEY_TONE");
    ASSERT_NE(tone, nullptr);
    journey::Answers ui;
    journey::RunFerrolyn(ui, {tone}, [&] {
        JOURNEY_STEP("open, select all and normalize from the menus");
        TAForm_WaveEditor* main = Main();
        ASSERT_TRUE(main);
        ASSERT_TRUE(journey::PumpUntil([&] { return main->ActiveDocument() != nullptr; })) << "the file did not open";
        TWaveFile& doc = *main->ActiveDocument();
        ASSERT_TRUE(journey::ChooseMenu(main, "Edit/Select All"));
        ASSERT_TRUE(journey::ChooseMenu(main, "Volume/Normalize"));
        ASSERT_TRUE(journey::PumpUntil([&] {
            plat::Dispatcher::Instance().Pump();
            return doc.Modified() && fs::exists(files::EditedMarkOf(doc.WorkFileName()));
        })) << "the edit left no mark";
        kill(getpid(), SIGKILL);
    });
    ADD_FAILURE() << "the editor ended before it was killed";
}

// A file normalized, Ferrolyn killed: the next start offers the edit back, Yes brings it into
// the file's window as an unsaved change, and File > Save puts it into the file.
TEST(JourneyFerrolynRecovery, AKilledEditorsUnsavedEditIsOfferedBackAtTheNextStart)
{
    TLV_NEED_TOOLS("sox");
    journey::Home home;
    home.AsAfterFirstStart();
    const std::string tone = home.File("tone.wav"), cache = home.File("cache");
    ASSERT_EQ(RunProgram({"sox", "-n", "-r", "44100", "-c", "1", "-b", "16", tone, "synth", "0.5", "sine", "440", "vol",
                          "0.5"}),
              0);
    {
        tlv_test::ScopedEnv where("TLV_JOURNEY_TONE", tone);
        std::string out;
        const int rc = RunProgram({"/proc/self/exe", "--gtest_also_run_disabled_tests",
                                   "--gtest_filter=JourneyFerrolynRecovery.DISABLED_TheEditorThatIsKilled"},
                                  &out);
        ASSERT_EQ(rc, -1) << "the editor was to be killed:\n" << out;
    }
    ASSERT_EQ(Marks(cache), 1) << "the kill left the edit's mark";
    EXPECT_NEAR(Peak(tone), 0.5, 1e-3) << "the kill left the file as it was";

    JOURNEY_STEP("the start after the kill");
    journey::Answers ui;
    ui.ExpectMessage("appears to have stalled or crashed", mrNo)
        .ExpectMessage("Restore unsaved work from ", mrYes, mtConfirmation);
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

} // namespace
