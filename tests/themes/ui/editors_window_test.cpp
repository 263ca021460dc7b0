/*
 * Puts a value array editor and an envelope editor on one host window's Body, grabs the window as
 * an image and looks for the colours both should paint. The editors pull their data through
 * OnGetData, which hands back the address of a map or an envelope living in the test. The inner
 * scope destroys the window before FinalizePostBack runs.
 */
#include <memory>

#include <QtWidgets/QApplication>
#include <gtest/gtest.h>

#include "dsp/mp_envelope_data.h"
#include "dsp/value_maps.h"
#include "themes/builtin_themes.h"
#include "themes/envelope_editor.h"
#include "themes/ui/theme_gui_window.h"
#include "themes/value_array_editor.h"

namespace {

// A card-like body with both editors, shown in the host window and grabbed.
TEST(EditorsWindow, BodyWithBothEditorsShowsTheirDrawing)
{
    InitPostBack();
    themes::InitializeThemes();
    {
        TSPThemeGUIWindow window;
        window.ConnectBody();
        window.Body->Width = 720;
        window.Body->Height = 320;
        window.resize(720, 320);
        TUnsignedValueMap map;
        std::fill(map.Values.begin(), map.Values.end(), 1.0f);
        TMPEnvelopeData envelope;
        auto* bars = new TSPThemeGUIValueArrayEditor(window.Body.get());
        bars->Left = 10, bars->Top = 10, bars->Width = 179, bars->Height = 100;
        bars->OnGetData = [&](TSPThemeGUIControl*, void*& data, int32_t) { data = &map; };
        bars->Changed();
        auto* env = new TSPThemeGUIEnvelopeEditor(window.Body.get());
        env->Left = 10, env->Top = 140, env->Width = 576, env->Height = 150;
        env->OnGetData = [&](TSPThemeGUIControl*, void*& data, int32_t) { data = &envelope; };
        env->Changed();
        window.ConnectBody();
        const QImage shot = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(shot.width(), 720);
        // The scale strip's grey, the full bars' colour and the envelope's scroll strip.
        EXPECT_EQ(shot.pixel(160, 60) & 0xFFFFFF, 0x888888u);
        // Columns 11 to 138 are 128 pixels, so more than 64 hits means over half of row 80 is bar;
        // either of two colours counts.
        int brightBars = 0, strip = 0;
        for (int x = 11; x < 139; ++x)
            brightBars += (shot.pixel(x, 80) & 0xFFFFFF) == 0xFFFFFFu || (shot.pixel(x, 80) & 0xFFFFFF) == 0xAAAAAAu;
        // The envelope editor ends at 140 + 150 = 290, so row 284 lies just above its bottom edge.
        for (int x = 100; x < 500; ++x)
            strip += (shot.pixel(x, 284) & 0xFFFFFF) == 0xAAAAAAu;
        EXPECT_GT(brightBars, 64);
        EXPECT_GT(strip, 300);
    }
    FinalizePostBack();
}

} // namespace
