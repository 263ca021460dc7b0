#include "waveapp/ui/sylph_splash.h"

#include <gtest/gtest.h>

#include <QtWidgets/QLabel>

namespace {

TEST(EditorSplash, ShowsTheProductNameOverTheFadeAndGoesOnce)
{
    wave::ShowEditorSplash();
    ASSERT_NE(AForm_SylphSplash, nullptr);
    TAForm_SylphSplash* shown = AForm_SylphSplash;
    wave::ShowEditorSplash(); // one at a time
    EXPECT_EQ(AForm_SylphSplash, shown);
    EXPECT_TRUE(shown->isVisible());
    EXPECT_EQ(shown->size(), QSize(477, 44));
    EXPECT_EQ(shown->Label1->text(), QStringLiteral("Ferrolyn - Audio File Editor"));
    const TFadeLabel& fade = shown->FadeLabel1->Label;
    EXPECT_EQ(fade.AmtRed(), 244);
    EXPECT_EQ(fade.Direction(), dNorth);
    // The fade fills the window: white at the top row, the end colour towards the bottom.
    const QImage picture = shown->FadeLabel1->grab().toImage();
    EXPECT_EQ(picture.pixelColor(2, 0), QColor(255, 255, 255));
    EXPECT_NEAR(picture.pixelColor(2, 43).red(), 244, 1);
    wave::FreeEditorSplash();
    EXPECT_EQ(AForm_SylphSplash, nullptr);
    wave::FreeEditorSplash();
}

} // namespace
