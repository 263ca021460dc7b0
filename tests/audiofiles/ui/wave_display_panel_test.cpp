#include "audiofiles/ui/wave_display_panel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtTest/QTest>
#include <QtWidgets/QLabel>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QSplitter>

#include "audiofiles/ui/wave_editor_container.h"
#include "platform/qt/qt_canvas.h"
#include "support/edit_fixtures.h"
#include "audiofiles/record_writer.h"
#include "support/record_provider.h"
#include "widgets/ui/audio_edit.h"

using namespace tlv_test;

namespace {

// A sine of the given frames, its channels at different levels.
std::vector<int16_t> Sine(int32_t frames, uint16_t channels)
{
    std::vector<int16_t> v;
    v.reserve(size_t(frames) * channels);
    for (int32_t i = 0; i < frames; ++i)
        for (uint16_t c = 0; c < channels; ++c)
            v.push_back(int16_t(std::lround(std::sin(i * 0.0007) * 20000.0 / (c + 1))));
    return v;
}

struct WavePanel : EditFixture {
    TWaveFile doc;
    int32_t setLoops = 0;

    void Open(int32_t frames, uint16_t channels = 1)
    {
        ASSERT_TRUE(doc.OpenFile(Wave16("w.wav", Sine(frames, channels), channels)));
    }
    // The panel's own conversion of a mouse x: the frame under x plus the wave area's left,
    // counted here from the zoom and the area.
    static int32_t Expected(const TWaveEditorPanel& p, int32_t mouseX)
    {
        const KRect& wa = p.Areas().WaveArea;
        const int32_t x = std::min(mouseX + wa.Left, wa.Right);
        return p.Position() + int32_t(std::lround(double(p.Scale().FramesInView) * x / wa.Width()));
    }
    void Drag(QWidget& w, QPoint from, std::initializer_list<QPoint> path)
    {
        QTest::mousePress(&w, Qt::LeftButton, {}, from);
        QPoint last = from;
        for (QPoint p : path) {
            QTest::mouseMove(&w, p);
            last = p;
        }
        QTest::mouseRelease(&w, Qt::LeftButton, {}, last);
    }
};

TEST_F(WavePanel, ADragSelectsTheFramesUnderTheMouseAndFiresOnce)
{
    Open(100000);
    TWaveEditorPanel panel;
    panel.resize(500, 200);
    panel.SetWaveFile(&doc);
    panel.OnSetLoop = [this](TWaveEditorPanel&) { ++setLoops; };
    panel.show();
    // Right to left: the document orders the two ends.
    Drag(panel, {300, 60}, {{200, 60}, {120, 60}});
    EXPECT_EQ(doc.FSelStart, uint32_t(Expected(panel, 120)));
    EXPECT_EQ(doc.FSelEnd, uint32_t(Expected(panel, 300)));
    EXPECT_EQ(setLoops, 1);
    EXPECT_EQ(doc.PlayPosition(), 0.0);
    EXPECT_EQ(panel.SelectionRegion(), (KRect{panel.SelectionStartX(), panel.Areas().WaveArea.Top,
                                              panel.SelectionEndX(), panel.Areas().WaveArea.Bottom}));

    // A click sets the play position and is no drag; the mouse never points past the end.
    QTest::mouseClick(&panel, Qt::LeftButton, {}, {400, 60});
    EXPECT_EQ(doc.PlayPosition(), double(Expected(panel, 400)));
    EXPECT_EQ(setLoops, 1);
    QTest::mouseMove(&panel, {499, 60});
    EXPECT_EQ(panel.toolTip(), QStringLiteral("100000"));
    // A press in the position strip sets the play position at once.
    QTest::mousePress(&panel, Qt::LeftButton, {}, {50, panel.Areas().WaveArea.Bottom + 5});
    EXPECT_EQ(doc.PlayPosition(), double(Expected(panel, 50)));
    QTest::mouseRelease(&panel, Qt::LeftButton, {}, {50, panel.Areas().WaveArea.Bottom + 5});
}

TEST_F(WavePanel, AnEdgeDraggedPastTheOtherHandsTheDragOver)
{
    Open(100000);
    TWaveEditorPanel panel;
    panel.resize(500, 200);
    panel.SetWaveFile(&doc);
    panel.show();
    doc.SetSelection(20000, 60000);
    const int32_t startX = panel.SelectionStartX(), endX = panel.SelectionEndX();
    // The start edge follows to 20 pixels short of the end, then crossing it hands over.
    Drag(panel, {startX, 60}, {{endX - 20, 60}, {endX + 30, 60}, {endX + 60, 60}});
    EXPECT_EQ(doc.FSelStart, uint32_t(Expected(panel, endX - 20)));
    EXPECT_EQ(doc.FSelEnd, uint32_t(Expected(panel, endX + 60)));

    // With DragSelection the whole selection keeps its length and follows the mouse.
    files::WaveOptions().DragSelection = true;
    doc.SetSelection(20000, 40000);
    const int32_t s = panel.SelectionStartX(), e = panel.SelectionEndX();
    const int32_t mid = (s + e) / 2;
    Drag(panel, {mid, 60}, {{mid + 50, 60}});
    EXPECT_EQ(doc.FSelStart, uint32_t(Expected(panel, s + 50)));
    EXPECT_EQ(doc.FSelEnd, uint32_t(Expected(panel, e + 50)));
    // Without it a press inside starts a new selection there.
    files::WaveOptions().DragSelection = false;
    const int32_t inside = (panel.SelectionStartX() + panel.SelectionEndX()) / 2;
    Drag(panel, {inside, 60}, {{inside + 10, 60}});
    EXPECT_EQ(doc.FSelStart, uint32_t(Expected(panel, inside)));
    EXPECT_EQ(doc.FSelEnd, uint32_t(Expected(panel, inside + 10)));
}

TEST_F(WavePanel, TheStatusStripShowsTheSelectionAndTheFile)
{
    Open(30000);
    TWaveEditorPanel panel;
    TWavePanelStatus status;
    status.AttachPanel(&panel);
    EXPECT_EQ(status.InfoLabel()->text(), QStringLiteral("Unknown"));
    panel.SetWaveFile(&doc);
    status.UpdateRange();
    doc.SetSelection(100, 2500);
    status.UpdateInfo();
    EXPECT_EQ(status.StartEdit()->Value(), 100.0);
    EXPECT_EQ(status.EndEdit()->Value(), 2500.0);
    EXPECT_EQ(status.EndEdit()->MaxValue(), 30000.0);
    EXPECT_EQ(status.InfoLabel()->text(),
              QStringLiteral("16 bit mono @ 8000 hz : 30000 smps per chn : 0,060,000 bytes"));
}

TEST_F(WavePanel, TheFullViewZoomsTheMainViewToItsSelection)
{
    Open(200000);
    QWidget form;
    form.resize(600, 400);
    TWaveEditorWindow container;
    container.Attach(form, doc);
    container.resize(600, 400);
    form.show();
    EXPECT_FALSE(container.FullView()->isVisible());

    container.SetFullViewVisible(true);
    TWaveEditorPanel& full = *container.FullView();
    ASSERT_TRUE(full.isVisible());
    EXPECT_EQ(full.height(), 40);
    EXPECT_FALSE(full.ShowPosition());
    EXPECT_EQ(full.HorzZoom(), 1.0f);
    EXPECT_TRUE(IniReadBool("WAVEWND", "FULLVIEWVISIBLE", false));

    Drag(full, {150, 20}, {{300, 20}});
    const double length = double(doc.FSelEnd) - double(doc.FSelStart);
    ASSERT_GT(length, 0.0);
    EXPECT_FLOAT_EQ(container.HorzZoom(), float(200000.0 / length * 0.98));
    EXPECT_EQ(container.Panel()->Position(), int32_t(doc.FSelStart));
    EXPECT_EQ(container.Panel()->HorzZoom(), container.HorzZoom());

    // A selection of no length zooms out full.
    Drag(full, {200, 20}, {{220, 20}, {200, 20}});
    EXPECT_EQ(container.HorzZoom(), 1.0f);
    EXPECT_EQ(container.Panel()->Position(), 0);

    // Hidden, the view keeps its height for the next container.
    container.Splitter()->setSizes({300, 77});
    container.SetFullViewVisible(false);
    EXPECT_EQ(IniReadInt("WAVEWND", "PAGEHEIGHT", 0), 77);
    EXPECT_FALSE(IniReadBool("WAVEWND", "FULLVIEWVISIBLE", true));
}

TEST_F(WavePanel, ZoomMenuAndLocateOnTheViewPort)
{
    Open(400000);
    TWaveViewPort port;
    port.resize(700, 300);
    port.SetWaveFile(&doc);
    port.show();
    auto& bar = static_cast<TWaveHorzZoom&>(port.HorzBar());
    const int32_t width = port.Panel().Areas().WaveArea.Width();
    ASSERT_GT(width, 0);
    // One frame a pixel: the view shows as many frames as the wave area has pixels.
    bar.ZoomMenuClick(1);
    EXPECT_FLOAT_EQ(port.HorzZoom(), float(400000.0 / width));
    EXPECT_NEAR(port.Panel().Scale().FramesInView, width, 1);
    const files::ScrollRange r = files::HorzScrollRange(400000, port.HorzZoom(), 0);
    EXPECT_EQ(bar.ScrollBar().maximum(), r.Max);
    EXPECT_EQ(bar.ScrollBar().pageStep(), r.LargeChange);

    // The play position in the middle of the file scrolls to the middle of the range.
    doc.SetPlayPosition(200000);
    bar.ZoomMenuClick(files::kLocatePlayPosition);
    EXPECT_EQ(port.Panel().Position(), std::lround(r.Max / 2.0));
    EXPECT_EQ(bar.Position(), port.Panel().Position());

    // "Zoom Out Full" brings the whole file back with the view at its start.
    bar.ZoomMenuClick(files::ztZoomOutFull);
    EXPECT_EQ(port.HorzZoom(), 1.0f);
    EXPECT_EQ(bar.ScrollBar().maximum(), 0);
    EXPECT_EQ(port.Panel().Position(), 0);
}

TEST_F(WavePanel, ARecordingDocumentShowsTheRecordingDisplay)
{
    Open(1000);
    TWaveEditorPanel panel;
    panel.resize(300, 120);
    panel.SetWaveFile(&doc);
    doc.FRecording = true;
    (void)panel.grab();
    (void)panel.grab();
    EXPECT_EQ(panel.Animation().AnimationCount, 2);
    doc.SetPaused(true);
    const QImage paused = panel.grab().toImage();
    EXPECT_EQ(panel.Animation().AnimationCount, 2);
    // The sine run stands in the wave colour left of the picture.
    const QColor wave = plat::qt::ToQColor(files::WaveOptions().WaveColor);
    int32_t hits = 0;
    for (int32_t y = 0; y < paused.height(); ++y)
        hits += paused.pixelColor(60, y) == wave;
    EXPECT_GE(hits, 1);
    doc.FRecording = false;
}

// Input arrives on a thread of its own and the take's writer thread writes it while the
// window draws the bytes done: the count drawn only grows, and the take comes out whole.
TEST_F(WavePanel, TheRecordingDisplayFollowsATakeWhileItsWriterThreadWrites)
{
    RecordProvider provider;
    TWaveFormatEx format{};
    MakeWaveFormatEx(WAVE_FORMAT_PCM, 2, 8000, format, 16);
    ASSERT_TRUE(doc.NewFile(&format));
    TSoundEngineClient client{};
    doc.SetRecordClient(&client);
    doc.OnRecordComplete = [](TWaveFile&, bool& normalize) { return !(normalize = false); };
    doc.SetRecording(true);
    ASSERT_TRUE(doc.RecordActive());
    ASSERT_NE(RecordProvider::Receiver.Proc, nullptr);
    TWaveEditorPanel panel;
    panel.resize(300, 120);
    panel.SetWaveFile(&doc);
    constexpr int32_t kBlocks = 300, kFrames = 250;
    std::atomic<bool> delivered{false};
    std::thread input([&] {
        const std::vector<int16_t> samples = Noise16(2 * kFrames, 4);
        for (int32_t i = 0; i < kBlocks; ++i) {
            TSPAudioInputBlock b{const_cast<int16_t*>(samples.data()), 2 * kFrames, 4 * kFrames, &format,
                                 RecordProvider::kSource};
            RecordProvider::Receiver.Proc(RecordProvider::Receiver.Data, &b);
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
        delivered = true;
    });
    int64_t shown = 0;
    int32_t drawnWithTake = 0;
    while (!delivered) {
        (void)panel.grab();
        if (TQVDiskWaveFile* writer = doc.RecordWriter()) {
            EXPECT_GE(writer->BytesShown(), shown);
            shown = writer->BytesShown();
            ++drawnWithTake;
        }
    }
    input.join();
    EXPECT_GT(drawnWithTake, 0);
    doc.SetRecording(false);
    EXPECT_EQ(doc.FrameCount(), int64_t(kBlocks) * kFrames);
}

TEST(WavePanelParts, PausedRecordingKeepsItsPicture)
{
    files::RecordAnimation a;
    float value = 0.5f;
    auto random = [&] { return value; };
    EXPECT_FLOAT_EQ(a.Advance(true, random), 0.01f);
    EXPECT_EQ(a.AnimationCount, 0);
    EXPECT_EQ(a.Phase, 0.0f);
    EXPECT_FLOAT_EQ(a.Advance(false, random), 0.1f);
    EXPECT_EQ(a.AnimationCount, 1);
    EXPECT_FLOAT_EQ(a.Phase, 0.2f);
    // A low draw picks a new rate.
    value = 0.05f;
    a.Advance(false, random);
    EXPECT_FLOAT_EQ(a.Rate, 0.05f);
}

TEST(WavePanelParts, ThousandsAndFreeSpace)
{
    EXPECT_EQ(files::ThousandsText(493824), "0,493,824");
    EXPECT_EQ(files::ThousandsText(5000000000LL), "5,000,000,000");
    EXPECT_EQ(files::ThousandsText(-4), "0,000,000");
    EXPECT_FALSE(files::LowFreeSpace(".", 0));
    EXPECT_TRUE(files::LowFreeSpace(".", UINT64_MAX));
    EXPECT_TRUE(files::LowFreeSpace("/no/such/folder/here", 0));
}

// The rows between which the wave's colour is drawn inside the wave area, top and bottom.
std::pair<int, int> WaveRows(TWaveEditorPanel& panel, int top, int bottom)
{
    const QImage shot = panel.grab().toImage();
    const QColor wave = plat::qt::ToQColor(files::WaveOptions().WaveColor);
    const KRect& wa = panel.Areas().WaveArea;
    int first = -1, last = -1;
    for (int y = std::max(top, wa.Top); y < std::min(bottom, wa.Bottom); ++y)
        for (int x = wa.Left + 2; x < wa.Right - 2; ++x)
            if (shot.pixelColor(x, y) == wave) {
                if (first < 0) first = y;
                last = y;
                break;
            }
    return {first, last};
}

TEST_F(WavePanel, FullScaleReachesEachChannelsTopAndBottomAndTheZoomScalesIt)
{
    // Sine peaks: 20000 / 32768 in the first channel, half that in the second.
    const double peak = 20000.0 / 32768.0;
    for (uint16_t channels : {uint16_t(1), uint16_t(2)}) {
        Open(60000, channels);
        TWaveEditorPanel panel;
        panel.resize(600, 401);
        panel.SetWaveFile(&doc);
        panel.show();
        QCoreApplication::processEvents();
        const KRect& wa = panel.Areas().WaveArea;
        const int h = wa.Height();
        const double half = channels == 2 ? h / 4.0 : h / 2.0;
        const int zero = wa.Top + (channels == 2 ? h / 4 : h / 2);
        for (float zoom : {10.0f, 15.0f}) {
            SCOPED_TRACE(std::to_string(channels) + " channels at zoom " + std::to_string(zoom));
            panel.SetVertZoom(zoom);
            QCoreApplication::processEvents();
            const auto [top, bottom] = WaveRows(panel, wa.Top, zero + int(half));
            ASSERT_GE(top, 0) << "no wave drawn";
            const double reach = peak * half * zoom / 10.0;
            EXPECT_NEAR(zero - top, reach, 3.0);
            EXPECT_NEAR(bottom - zero, reach, 3.0);
        }
    }
}

TEST_F(WavePanel, PictureForReview)
{
    Open(60000, 2);
    QWidget form;
    form.resize(720, 420);
    TWaveEditorWindow container;
    IniWriteBool("WAVEWND", "FULLVIEWVISIBLE", true);
    IniWriteInt("WAVEWND", "PAGEHEIGHT", 90);
    container.Attach(form, doc);
    container.resize(720, 420);
    doc.SetSelection(15000, 27000);
    doc.SetPlayPosition(40000);
    form.show();
    container.SetZoom(1.5f);
    QCoreApplication::processEvents();
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/../screens");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QImage shot = form.grab().toImage();
    EXPECT_EQ(shot.width(), 720);
    EXPECT_TRUE(shot.save(folder + QStringLiteral("/wave_panel.png")));
}

} // namespace
