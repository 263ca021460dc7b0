/*
 * Drives the main window's status tick by hand and checks two things that depend on it: the colour
 * of the CPU display and the winding of a held rewind button. StatusTick reads the current guard
 * and song state, so the tests set that state and then tick.
 */
#include <QtWidgets/QLabel>
#include <QtWidgets/QToolButton>

#include "app/main_status.h"
#include "playback/transport.h"
#include "rack/synth.h"
#include "song/song_autosave.h"
#include "main_window_fixture.h"

TEST_F(MainWindow, TheCpuDisplayTurnsRedOnlyWhileTheArmedGuardIsExceeded)
{
    struct Case {
        bool Armed;
        float Load;
        int32_t Percent;
        bool Red;
    };
    // The load has to be above the limit, not equal to it: 90.5 against 80 is red, 80 against 80
    // is not.
    static constexpr Case kCases[] = {
        {true, 90.5f, 80, true}, {true, 80.0f, 80, false}, {false, 95.0f, 80, false}, {true, 12.0f, 80, false}};
    TCPUGuard& guard = project().Synth()->CPUGuard;
    // The guard belongs to the project's rack, so its values are kept and put back at the end.
    const bool armed = guard.Armed;
    const float load = guard.Load;
    const int32_t percent = guard.Percent;
    auto* cpu = main->findChild<QLabel*>("pnlCPU");
    ASSERT_NE(cpu, nullptr);
    for (const Case& c : kCases) {
        guard.Armed = c.Armed, guard.Load = c.Load, guard.Percent = c.Percent;
        main->StatusTick();
        EXPECT_EQ(cpu->text().toStdString(), app::CpuText(c.Load));
        EXPECT_EQ(cpu->styleSheet().contains("red"), c.Red) << c.Load << "% of " << c.Percent;
    }
    guard.Armed = armed, guard.Load = load, guard.Percent = percent;
}

TEST_F(MainWindow, AHeldRewindButtonWindsEachTickButNotWhileTheSongIsRebuilt)
{
    const int32_t start = seq().TicksPerQuarter() * 64;
    // Starting 64 quarter notes in leaves room to wind back for two ticks without reaching the
    // start.
    project().Transport()->Locate(true, start);
    ASSERT_EQ(seq().PlayTick, start);
    auto* rewind = main->findChild<QToolButton*>("btnRewind");
    ASSERT_NE(rewind, nullptr);
    // Pressed is emitted without released, which is how a held button looks to the window.
    emit rewind->pressed();
    {
        const song::SongRebuild rebuilding(seq());
        main->StatusTick();
        EXPECT_EQ(seq().PlayTick, start);
    }
    main->StatusTick();
    const int32_t wound = seq().PlayTick;
    EXPECT_LT(wound, start);
    main->StatusTick();
    EXPECT_LT(seq().PlayTick, wound) << "it winds on while held";
    emit rewind->released();
    const int32_t released = seq().PlayTick;
    main->StatusTick();
    EXPECT_EQ(seq().PlayTick, released);
}
