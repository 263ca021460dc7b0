// The main window's autosave while a card that may take the studio down is in the rack: each
// change is written a few seconds after it, the steps of a drag together, playing or not.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "foundation/settings.h"
#include "main_window_fixture.h"
#include "platform/crash_marker.h"
#include "song/song_autosave.h"
#include "widgets/tick_source.h"

namespace {

namespace fs = std::filesystem;

// The slot's copies: the newest and, once a second was written, the one before.
size_t Copies()
{
    size_t n = 0;
    std::error_code e;
    for (const auto& entry : fs::directory_iterator(song::AutosaveFolder(), e))
        n += entry.path().extension() == ".cmc";
    return n;
}

struct AutosaveInMainWindow : MainWindow {
    AutosaveInMainWindow()
    {
        application.Settings.Autosave = true;
        application.Settings.AutoSaveTime = 7;
        application.Settings.AutoSavePrompt = true;
        main->Autosave().Reset(ticks.Now());
    }
    void TickAfter(uint32_t ms)
    {
        ticks.Advance(ms);
        main->StatusTick();
    }
    kit::ManualTickSource ticks;
};

TEST_F(AutosaveInMainWindow, WithACardThatCrashedLastTimeEachChangeIsWrittenSecondsLater)
{
    // The last session died in the chorus card, and the user loads it anyway.
    plat::RememberCrashedPlugin("SPCHORUS1LIB.DLL");
    ui.ExpectMessage("Load it anyway?", mrYes);
    TSynth& rack = *project().Synth();
    ASSERT_TRUE(rack.CreateCard("SPCHORUS1LIB.DLL", 0, true, rack.NextFreeCardId(), 0));
    ASSERT_TRUE(rack.HoldsRiskyCard());
    TickAfter(500);
    const size_t before = Copies();

    seq().Modified = true; // a knob drag: its steps come within the wait
    TickAfter(500);
    seq().Modified = true;
    TickAfter(500);
    EXPECT_EQ(Copies(), before) << "written before the drag could end";
    TickAfter(1500);
    EXPECT_EQ(Copies(), 1u) << "the drag's copy, without the interval's prompt";
    TickAfter(5000);
    EXPECT_EQ(Copies(), 1u) << "nothing new to write";
    seq().Modified = true;
    seq().Playing = true;
    TickAfter(500);
    TickAfter(2000);
    seq().Playing = false;
    EXPECT_EQ(Copies(), 2u) << "the next change, while playing, beside the one before";
    EXPECT_TRUE(ui.AllAnswered());
}

} // namespace
