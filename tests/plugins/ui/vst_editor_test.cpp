// The plug-in editor window: none without X11; under Xvfb a built plug-in's editor opens in a
// native window sized from its rectangle, idles and closes, is placed where the card keeps it,
// and the studio's own plug-in core and Dragonfly Hall's real one open.

#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>

#include <gtest/gtest.h>
#include <QtGui/QImage>
#include <QtGui/QScreen>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>

#include "foundation/post_back.h"
#include "platform/dispatcher.h"
#include "plugins/card_hooks.h"
#include "plugins/ui/vst_editor_window.h"
#include "plugins/vst_host_card.h"
#include "plugins/vst_plugin.h"
#include "require_tools.h"
#include "support/vst_fixtures.h"
#include "test_files.h"
#include "themes/theme.h"
#include "xvfb_display.h"

namespace {

using cards_test::Fixture;

struct EditorCounts {
    int opens = 0, idles = 0, closes = 0;
};
EditorCounts Counts(const cards_test::FixtureHooks& hooks)
{
    EditorCounts c;
    hooks.Get<void (*)(int*, int*, int*)>("fixture_editor")(&c.opens, &c.idles, &c.closes);
    return c;
}

TEST(VstEditor, NoEditorWithoutX11)
{
    cards::InstallVstEditor();
    TVSTPlugin host;
    host.LoadPlugin(Fixture("effect"));
    ASSERT_TRUE(host.Loaded && host.HasEditor);
    EXPECT_FALSE(host.OpenEditor());
    EXPECT_FALSE(host.EditorOpen);
    cards::Hooks().CreateVstEditor = nullptr;
}

// Runs inside a child test program on Xvfb's display.
void EditorOnDisplay()
{
    ASSERT_EQ(QGuiApplication::platformName(), QLatin1String("xcb"));
    InitPostBack();
    cards::InstallVstEditor();
    {
        const std::string path = Fixture("effect");
        TVSTPlugin host;
        host.LoadPlugin(path);
        ASSERT_TRUE(host.Loaded);
        cards_test::FixtureHooks hooks(path);
        ASSERT_TRUE(host.OpenEditor());
        auto* window = dynamic_cast<TAForm_VSTPlugin*>(host.Editor());
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(Counts(hooks).opens, 1);
        // The built plug-in's rectangle is 300 x 200: a narrow frame centred in the 378 wide window.
        EXPECT_EQ(window->Frame()->size(), QSize(300, 200));
        EXPECT_EQ(window->size(), QSize(378, TAForm_VSTPlugin::kToolbarHeight + 200 + 38));
        EXPECT_EQ(window->Frame()->x(), (378 - 300) / 2);
        EXPECT_NE(window->Frame()->winId(), 0u);
        EXPECT_EQ(window->windowTitle(), QStringLiteral("VST: Fixture Plug"));
        EXPECT_EQ(window->Programs()->count(), 3);
        QApplication::processEvents();
        plat::Dispatcher::Instance().Pump();
        EXPECT_GE(Counts(hooks).idles, 1);
        host.CloseEditor();
        EXPECT_EQ(Counts(hooks).closes, 1);
        EXPECT_FALSE(host.EditorOpen);
    }
    {
        // Placement: at the card's stored position, centred without one; moves are stored.
        themes::InitializeThemes();
        TVSTPluginMaster card;
        card.OpenFile(Fixture("effect"));
        card.Initialize();
        auto openAt = [&](int32_t left, int32_t top) -> TAForm_VSTPlugin* {
            card.EditorLeft = left;
            card.EditorTop = top;
            if (!card.OpenPluginEditor()) return nullptr;
            QApplication::processEvents();
            return dynamic_cast<TAForm_VSTPlugin*>(card.Host->Editor());
        };
        TAForm_VSTPlugin* window = openAt(100, 80);
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->pos(), QPoint(100, 80));
        window->move(140, 90);
        for (int i = 0; i < 20 && card.EditorLeft != 140; ++i)
            QApplication::processEvents();
        EXPECT_EQ(card.EditorLeft, 140);
        EXPECT_EQ(card.EditorTop, 90);
        card.Host->CloseEditor();
        window = openAt(-10000, -10000);
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->pos(), QPoint((1280 - window->width()) / 2, (1024 - window->height()) / 2));
        // A stored position off the desktop comes back centred.
        card.Host->CloseEditor();
        window = openAt(5000, 80);
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->pos(), QPoint((1280 - window->width()) / 2, 80));
        card.Host->CloseEditor();
    }
    {
        // The studio's own plug-in core (an empty design without one appended) draws its panel
        // into the frame from its own X11 connection.
        TVSTPlugin host;
        host.LoadPlugin(TLV_VSTCORE_IMAGE);
        ASSERT_TRUE(host.Loaded && host.HasEditor);
        ASSERT_TRUE(host.OpenEditor());
        auto* window = dynamic_cast<TAForm_VSTPlugin*>(host.Editor());
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->Frame()->size(), QSize(500, 250));
        window->ShowWindow();
        // The core draws from its own connection, so the picture arrives when the server has
        // it: idle and look again until it does (or a few seconds have passed on a busy machine).
        const auto shownWhen = [&](const std::function<bool(const QImage&)>& done) {
            QImage image;
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            do {
                QApplication::processEvents();
                host.Dispatcher(effEditIdle, 0, 0, nullptr, 0);
                image = window->Frame()->screen()->grabWindow(window->Frame()->winId()).toImage();
                if (!image.isNull() && done(image)) break;
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            } while (std::chrono::steady_clock::now() < until);
            return image;
        };
        // The window is black until drawn; the panel's skin has a border of another colour.
        const QImage panel = shownWhen([](const QImage& i) { return i.pixel(250, 125) != qRgb(0, 0, 0); });
        ASSERT_FALSE(panel.isNull());
        EXPECT_NE(panel.pixel(250, 125), qRgb(0, 0, 0));
        EXPECT_NE(panel.pixel(499, 249), panel.pixel(250, 125));
        host.Dispatcher(effEditClose, 0, 0, nullptr, 0);
        EXPECT_NE(shownWhen([&](const QImage& i) { return i != panel; }), panel);
        host.CloseEditor();
        EXPECT_FALSE(host.EditorOpen);
    }
    if (cards_test::Have(cards_test::kDragonflyHall)) {
        TVSTPlugin host;
        host.LoadPlugin(cards_test::kDragonflyHall);
        ASSERT_TRUE(host.Loaded && host.HasEditor);
        ASSERT_TRUE(host.OpenEditor());
        ERect* rect = nullptr;
        host.Dispatcher(effEditGetRect, 0, 0, &rect, 0);
        ASSERT_NE(rect, nullptr);
        auto* window = dynamic_cast<TAForm_VSTPlugin*>(host.Editor());
        EXPECT_EQ(window->Frame()->size(), QSize(rect->right - rect->left, rect->bottom - rect->top));
        for (int i = 0; i < 5; ++i) {
            QApplication::processEvents();
            plat::Dispatcher::Instance().Pump();
        }
        host.CloseEditor();
        EXPECT_FALSE(host.EditorOpen);
    }
    cards::Hooks().CreateVstEditor = nullptr;
    FinalizePostBack();
}

TEST(VstEditor, OpensSizesIdlesAndClosesOnX11)
{
    if (std::getenv("TLV_VST_EDITOR_CHILD")) return EditorOnDisplay();
    TLV_NEED_TOOLS("Xvfb");
    tlv_test::XvfbDisplay xvfb;
    ASSERT_FALSE(xvfb.Display.empty());
    std::string out;
    int rc;
    {
        // The X11 and GL libraries that a real editor loads and unloads leave allocations behind
        // that the sanitizer build's leak checker cannot place: it checks the parent only.
        const char* asan = std::getenv("ASAN_OPTIONS");
        tlv_test::ScopedEnv d("DISPLAY", xvfb.Display), p("QT_QPA_PLATFORM", "xcb"), child("TLV_VST_EDITOR_CHILD", "1"),
            leaks("ASAN_OPTIONS", std::string(asan ? asan : "") + ":detect_leaks=0");
        rc = tlv_test::RunProgram({"/proc/self/exe", "--gtest_filter=VstEditor.OpensSizesIdlesAndClosesOnX11"}, &out);
    }
    EXPECT_EQ(rc, 0) << out;
}

} // namespace
