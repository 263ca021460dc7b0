// The sampler window in its own window closes as often as it is opened again, and a closed
// window takes no live MIDI: the keys go back to the rack's selected card. As one of the main
// panels in the MDI area it stays open and keeps them. A window without keys of its own in
// front keeps the sampler's.
#include <gtest/gtest.h>

#include <QtWidgets/QApplication>
#include <QtWidgets/QMdiArea>
#include <QtWidgets/QMdiSubWindow>
#include <QtWidgets/QWidget>

#include <vector>

#include "app/midi_routing.h"
#include "app/ui/main_window.h"
#include "main_window_fixture.h"
#include "rack/synth.h"
#include "rack/ui/synth_form.h"
#include "sampler/sampler.h"
#include "sampler/ui/sampler_form.h"
#include "song/sequencer_track.h"
#include "song/sequencer_tracks.h"

namespace {

// The main window in the layout of the parameter (MDI children or windows of their own), with
// live MIDI by the active window and a card selected in the rack window.
struct SamplerWindowLayout : MainWindow, testing::WithParamInterface<bool> {
    SamplerWindowLayout()
    {
        application.Settings.MDIMainWindows = GetParam();
        seq().ProjectSettings.SetByte(kPsMidiInMode, app::kMidiByWindow);
        IniWriteBool("NEWPLUGINTRACKSDLG", "SHOWEVERYTIME", false);
        main->Router().EnableLive();
    }
    TSynth& rack() { return *project().Synth(); }
    TSampler& sampler() { return *project().Sampler(); }
    // The cards live MIDI plays now.
    std::vector<int32_t> LiveCards()
    {
        main->Router().PublishLive();
        std::vector<int32_t> cards;
        for (const app::LiveMidiTarget& t : main->Router().Live()->Current().Targets)
            cards.push_back(t.Card);
        return cards;
    }
    // The close box of the window's frame.
    static void CloseAsTheUserDoes(TAForm_Sampler& Window)
    {
        if (auto* sub = qobject_cast<QMdiSubWindow*>(Window.parentWidget()))
            sub->close();
        else
            Window.close();
        QApplication::processEvents();
    }
};

} // namespace

TEST_P(SamplerWindowLayout, ClosedAndOpenedAgainTheWindowGoesOrStaysAsItsLayoutSaysAndTheKeysFollowIt)
{
    main->Action("Put_RX451")->trigger();
    ASSERT_EQ(seq().Tracks().Count(), 1);
    const int32_t card = seq().Tracks().GetTrack(0)->Port;
    rack().SelectActiveCard(card);
    Key(Qt::Key_3, Qt::ControlModifier);
    const std::vector<int32_t> racks{card};
    ASSERT_EQ(LiveCards(), racks);

    TAForm_Sampler* shown = nullptr;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        sampler().ShowEditor();
        TAForm_Sampler* window = smpui::SamplerWindowOf(sampler());
        ASSERT_NE(window, nullptr);
        // As the window manager brings a window of its own to the front.
        QApplication::setActiveWindow(window->window());
        if (shown) EXPECT_EQ(window, shown) << "the window is kept for the next show";
        shown = window;
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(main->ActiveTarget(), window);
        EXPECT_EQ(sampler().EditorShown, 1);
        EXPECT_EQ(LiveCards(), std::vector<int32_t>{rack::kAuditionCardId}) << "the open window takes the keys";

        {
            QWidget other;
            other.show();
            QApplication::setActiveWindow(&other);
            EXPECT_EQ(LiveCards(), std::vector<int32_t>{rack::kAuditionCardId})
                << "a window without keys of its own in front keeps the sampler's";
        }
        QApplication::setActiveWindow(window->window());

        CloseAsTheUserDoes(*window);
        if (GetParam()) {
            EXPECT_TRUE(window->isVisible()) << "a main panel in the MDI area stays open";
            EXPECT_EQ(sampler().EditorShown, 1);
            EXPECT_EQ(LiveCards(), std::vector<int32_t>{rack::kAuditionCardId});
            continue;
        }
        EXPECT_FALSE(window->isVisible());
        EXPECT_NE(main->ActiveTarget(), window);
        EXPECT_EQ(sampler().EditorShown, 0);
        EXPECT_EQ(LiveCards(), racks) << "a closed window keeps no keys";
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, SamplerWindowLayout, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& Info) { return Info.param ? "Mdi" : "OwnWindows"; });
