// Writes pictures of the kit into the build folder for a look by eye.
#include <gtest/gtest.h>
#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtGui/QPainter>
#include <QtTest/QTest>

#include "platform/qt/qt_canvas.h"
#include "widgets/drawing.h"
#include "widgets/kit_look.h"
#include "widgets/ui/control_registry.h"
#include "widgets/ui/kit_form.h"
#include "widgets/ui/xp_speed_button.h"

namespace {

QString GalleryFile(const char* name)
{
    // The folder is created first because saving an image does not create missing folders; mkpath
    // also succeeds when it already exists.
    const QString dir = QCoreApplication::applicationDirPath() + "/widgets_gallery";
    QDir().mkpath(dir);
    return dir + "/" + name;
}

TEST(Gallery, WritesGradientsFormsAndButtons)
{
    // Nine columns by three rows give 27 tiles, enough for styles 0 to 26. Style 10 lands in
    // column 1, row 1, at (90, 90).
    constexpr int kTile = 90, kColumns = 9;
    QImage gallery(kColumns * kTile, 3 * kTile, QImage::Format_RGB32);
    gallery.fill(Qt::white);
    {
        // The inner scope ends the painter before the image is saved, and the canvas goes before
        // the painter it draws with.
        QPainter painter(&gallery);
        plat::qt::QtCanvas canvas(painter);
        for (int style = 0; style <= fdNone; ++style) {
            const int x = (style % kColumns) * kTile, y = (style / kColumns) * kTile;
            canvas.Brush.Color = RGB(30, 80, 160);
            FillGradientStyle(canvas, {x + 4, y + 4, x + kTile - 4, y + kTile - 4}, style, RGB(250, 230, 120));
        }
    }
    EXPECT_TRUE(gallery.save(GalleryFile("gradients.png")));

    const TKitLook saved = KitLook();
    TQuickForm form;
    form.resize(160, 80);
    auto* button = new TXPSpeedButton(&form);
    button->setGeometry(20, 25, 120, 30);
    button->SetCaption("&Apply");
    EXPECT_TRUE(form.grab().save(GalleryFile("form_before.png")));
    // The form already exists, so changing the look is not enough: the refresh passes it on before
    // the second picture. The saved look is put back for later tests.
    KitLook().PanelColor = RGB(60, 90, 60);
    KitLook().PanelFont.Color = clWhite;
    RefreshQuickControls();
    EXPECT_TRUE(form.grab().save(GalleryFile("form_after.png")));
    KitLook() = saved;

    // Left to right: normal, hovered, pressed, disabled. The button is 80 wide in tiles of 90, so
    // the pictures start at 5, 95, 185 and 275.
    QImage states(4 * 90, 40, QImage::Format_RGB32);
    states.fill(Qt::white);
    {
        QPainter painter(&states);
        TXPSpeedButton b;
        b.resize(80, 30);
        b.SetCaption("OK");
        b.SetColor(RGB(200, 200, 200));
        painter.drawPixmap(5, 5, b.grab());
        b.MouseEnter();
        painter.drawPixmap(95, 5, b.grab());
        QTest::mousePress(&b, Qt::LeftButton);
        painter.drawPixmap(185, 5, b.grab());
        QTest::mouseRelease(&b, Qt::LeftButton);
        b.MouseLeave();
        b.setEnabled(false);
        painter.drawPixmap(275, 5, b.grab());
    }
    EXPECT_TRUE(states.save(GalleryFile("speed_button_states.png")));
}

} // namespace
