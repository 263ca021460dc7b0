/*
 * Checks when the PC keyboard plays notes, first as a plain decision and then in the running main
 * window. PCKeyboardPlays gets the kind of active window and the card panel's own option, and
 * reads the two editor settings from the settings file. The last test asks the main window's
 * router which kind of window is in front.
 */
#include "app/ui/main_input.h"
#include "foundation/settings.h"
#include "main_window_fixture.h"

namespace {

struct PCKeys : testing::Test, StudioHome {};

} // namespace

TEST_F(PCKeys, TheKeyboardPlaysInTheEditingWindowsAndInTheEditorsOnlyAsTheirSettingsSay)
{
    using K = app::ActiveWindowKind;
    struct Case {
        K Kind;
        bool PanelPlays, ParamsSetting, VstSetting, Plays;
    };
    // The rows for the panel and the editors set the flags that do not apply against the one that
    // does, so a decision that read the wrong flag would fail.
    static constexpr Case kCases[] = {
        {K::Rack, false, false, false, true},          {K::Designer, false, false, false, true},
        {K::Arrangement, false, false, false, true},   {K::TrackEditor, false, false, false, true},
        {K::CardPanel, true, false, false, true},      {K::CardPanel, false, true, true, false},
        {K::CardEditor, false, true, false, true},     {K::CardEditor, true, false, true, false},
        {K::VstEditor, false, false, true, true},      {K::VstEditor, true, true, false, false},
        {K::Sampler, true, true, true, false},         {K::KeyRecordDialog, true, true, true, false},
        {K::Other, true, true, true, false},
    };
    for (const Case& c : kCases) {
        IniWriteBool("SYNTH", "PARAMSPCKEYBOARD", c.ParamsSetting);
        IniWriteBool("SYNTH", "VSTPCKEYBOARD", c.VstSetting);
        EXPECT_EQ(app::PCKeyboardPlays(c.Kind, c.PanelPlays), c.Plays) << int(c.Kind) << " " << c.PanelPlays;
    }
}

TEST_F(PCKeys, BothEditorsPlayWhenTheSettingsFileHasNoWord)
{
    // Neither setting has been written here, so this is the default: on.
    EXPECT_TRUE(app::PCKeyboardPlays(app::ActiveWindowKind::CardEditor, false));
    EXPECT_TRUE(app::PCKeyboardPlays(app::ActiveWindowKind::VstEditor, false));
}

TEST_F(MainWindow, TheRouterSeesTheWindowTheUserBroughtToTheFront)
{
    // ActiveWindow is a callable that may be unset, so it is tested before it is called.
    ASSERT_TRUE(main->Router().ActiveWindow);
    main->ShowRackWindowNow();
    EXPECT_EQ(main->Router().ActiveWindow(), app::ActiveWindowKind::Rack);
    main->Action("Sequencer1")->trigger();
    EXPECT_EQ(main->Router().ActiveWindow(), app::ActiveWindowKind::Arrangement);
    main->ShowRackWindowNow();
    EXPECT_EQ(main->Router().ActiveWindow(), app::ActiveWindowKind::Rack) << "the rack window shown a second time";
}
