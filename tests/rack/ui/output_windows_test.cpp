// The oscilloscope and stream-to-disk windows as the rack opens them on a card output: fed
// after every rack block, "Save As..." only while paused, closing refused while streaming, and
// a scope left off the screen reopening at the origin.
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "foundation/folders.h"
#include "platform/ini_file.h"
#include "rack/ui/oscilloscope_window.h"
#include "rack/ui/output_windows.h"
#include "rack/ui/stream_to_disk_window.h"
#include "soundengine/sound_engine_types.h"
#include "support/rack_fixture.h"
#include "support/sounding_instrument.h"
#include "test_files.h"

using namespace rack_test;

namespace {

// Floats in one rendered block. The stream test below counts two bytes for each of them, so a
// block adds 88 * 2 = 176 bytes to a take.
constexpr int32_t kFloats44 = 88;

// Points the global ConfigFolder at a temporary folder for the length of a test, and wires a held
// note into the master so that there is sound to show or record. Members are destroyed after
// TearDown, rig before home, so the windows are closed while their rack still exists.
class OutputWindows : public testing::Test {
protected:
    void SetUp() override
    {
        savedConfig_ = ConfigFolder;
        // The trailing slash matters because names such as "Config/envScopeSettings.env" are
        // relative to this folder. It is set before a window opens, so settings are read and
        // written here and not in the user's folder.
        ConfigFolder = home.Path() + "/";
        std::filesystem::create_directories(home.Path() + "/Config");
        rack::ui::InstallOutputWindows();
        synth = static_cast<cards_test::TestInstrument*>(rig.Add(MakeInstrument, false)->Card());
        rig.Wire(*synth, *rig.Rack->Master);
        HoldNote(*synth);
    }
    void TearDown() override
    {
        // Covers a test that stopped early at a failed ASSERT with a window still open.
        rack::ui::CloseOutputWindows();
        // No event loop runs here to carry out deferred deletes, so they are flushed by hand.
        // ConfigFolder is put back only afterwards, which keeps anything written on closing in the
        // temporary folder.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ConfigFolder = savedConfig_;
    }
    void Render(int32_t Blocks)
    {
        // Every block overwrites the same buffer. The samples are thrown away, as only what the
        // windows received matters.
        std::vector<float> block(kFloats44);
        for (int32_t b = 0; b < Blocks; ++b)
            rig.Rack->RenderBlock(block.data(), kFloats44);
    }

    tlv_test::TempDir home;
    RackFixture rig;
    // Borrowed from the rack's card; the fixture never deletes it.
    cards_test::TestInstrument* synth = nullptr;

private:
    std::string savedConfig_;
};

} // namespace

TEST_F(OutputWindows, TheScopeShowsTheMasterAndSavesOnlyWhilePaused)
{
    ASSERT_TRUE(rig.Rack->ScopeCardOutput(rig.Rack->Master->PortNumber));
    TfrmOscilloscope1* scope = rack::ui::ScopeWindow();
    ASSERT_NE(scope, nullptr);
    EXPECT_EQ(rig.Rack->ScopeListeners.load(), 1);
    EXPECT_EQ(scope->windowTitle(),
              "Oscilloscope - " + QString::fromStdString(rig.Rack->Master->ProductString) + " , Master Output");
    // The time is handed in, so a frame falls due without real waiting: the second tick comes 401
    // after the first, with 500 blocks rendered between them.
    scope->TimerTick(1000);
    Render(500);
    scope->TimerTick(1401);
    EXPECT_GT(scope->Analysis().FloatsToDraw(), 0);
    ASSERT_FALSE(scope->Display().isNull());
    EXPECT_FALSE(scope->SaveAsAction()->isEnabled());

    scope->PauseAction()->trigger();
    EXPECT_EQ(scope->PauseAction()->text(), "Continue");
    EXPECT_TRUE(scope->SaveAsAction()->isEnabled());
    const std::string file = home.File("display.bmp");
    tlv_test::ScriptedUserInterface ui;
    // The answer has to be queued before the action is triggered, because the file question is
    // asked inside trigger().
    ui.ExpectSaveFile(true, file);
    scope->SaveAsAction()->trigger();
    const std::vector<uint8_t> bmp = tlv_test::ReadFileBytes(file);
    // A BMP's two usual headers take 54 bytes, so a longer file has pixels as well. The assert
    // also guards the indexing below.
    ASSERT_GT(bmp.size(), 54u);
    EXPECT_EQ(bmp[0], 'B');
    EXPECT_EQ(bmp[1], 'M');

    scope->close();
    // ScopeWindow() is checked for null only after this flush, since the closed window is deleted
    // later and not inside close().
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(rack::ui::ScopeWindow(), nullptr);
    EXPECT_EQ(rig.Rack->ScopeListeners.load(), 0);
    Render(2); // nothing left to feed
}

TEST_F(OutputWindows, AScopeLeftOffTheScreenReopensAtTheOrigin)
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    {
        // The inner braces end the ini object before the scope is opened and reads the file.
        plat::IniFile ini(fnd::ConfigPath("Config/envScopeSettings.env"));
        // 300 past the right edge: on a screen 1920 wide, LEFT is 2220. TOP stays at a visible 40,
        // yet both are expected back as 0, so the position is reset as a pair.
        ini.WriteInteger("SCOPE", "LEFT", screen.width() + 300);
        ini.WriteInteger("SCOPE", "TOP", 40);
        ini.WriteInteger("SCOPE", "FPS", 15);
    }
    ASSERT_TRUE(rig.Rack->ScopeCardOutput(synth->PortNumber));
    TfrmOscilloscope1* scope = rack::ui::ScopeWindow();
    ASSERT_NE(scope, nullptr);
    EXPECT_EQ(scope->Analysis().Settings.Left, 0);
    EXPECT_EQ(scope->Analysis().Settings.Top, 0);
    // The stored 15 has to come out as 200 ms between frames, not the 66 that 1000 / 15 would
    // give, so FPS is not a plain count of frames per second.
    EXPECT_EQ(rack::ScopeAnalysis::FrameIntervalMs(scope->Analysis().Settings.FPS), 200);
    EXPECT_EQ(scope->windowTitle(),
              "Oscilloscope - " + QString::fromStdString(synth->ProductString) + " , Output channel 1");
}

TEST_F(OutputWindows, TheStreamWindowRecordsAndRefusesToCloseWhileStreaming)
{
    ASSERT_TRUE(rig.Rack->StreamCardOutput(rig.Rack->Master->PortNumber));
    TAForm_StreamToDisk* window = rack::ui::StreamWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(rig.Rack->ScopeListeners.load(), 1);
    const std::string file = home.File("take.wav");
    // Widgets are found by object name, so renaming one in the window breaks these tests.
    window->findChild<QLineEdit*>("edtStreamFile")->setText(QString::fromStdString(file));
    QPushButton* control = window->findChild<QPushButton*>("btnControl");
    QTest::mouseClick(control, Qt::LeftButton);
    EXPECT_EQ(control->text(), "Stop Streaming");
    EXPECT_FALSE(rig.Rack->CanReset());
    Render(300);
    window->TimerTick();

    tlv_test::ScriptedUserInterface ui;
    ui.ExpectMessage("Not during streaming!", mrOk);
    // close() returns false when the window turns the close event down; the message queued above
    // is the one shown on the way.
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(window->isVisible());

    QTest::mouseClick(control, Qt::LeftButton);
    EXPECT_EQ(control->text(), "Start Streaming");
    // Exactly 44 header bytes plus 300 blocks of 176, 52844 in all, so a lost or doubled block
    // fails the test.
    EXPECT_EQ(tlv_test::ReadFileBytes(file).size(), 44u + 300u * kFloats44 * 2u);
    EXPECT_TRUE(window->close());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(rack::ui::StreamWindow(), nullptr);
    EXPECT_EQ(rig.Rack->ScopeListeners.load(), 0);
    // The settings went into their file for the next window.
    rack::StreamSettings saved;
    ASSERT_TRUE(rack::ReadStreamSettings(rack::StreamSettingsPath(), saved));
    EXPECT_EQ(saved.FileName, file);
}

TEST_F(OutputWindows, SilentStreamSilencesTheDeviceButNotTheStreamUntilTheWindowCloses)
{
    ASSERT_TRUE(rig.Rack->StreamCardOutput(rig.Rack->Master->PortNumber));
    TAForm_StreamToDisk* window = rack::ui::StreamWindow();
    ASSERT_NE(window, nullptr);
    // One engine block as the device asks for it; its peak.
    const auto devicePeak = [&] {
        std::vector<float> block(kFloats44);
        TSPAudioBlockRequest request{block.data(), kFloats44, 1, nullptr};
        TSPCallbackArg arg{};
        // The callback entry is static and gets its rack through this pointer.
        arg.UserData = rig.Rack.get();
        arg.Argument = &request;
        float peak = 0;
        // The peak is taken over 50 blocks, 4400 floats. Each call also moves the rack on, which
        // is what fills the take further down.
        for (int i = 0; i < 50; ++i) {
            TSynth::AudioCallbackEntry(&arg);
            for (float v : block)
                peak = std::max(peak, std::fabs(v));
        }
        return peak;
    };
    // Proves the device is audible to begin with; without it the zero checks below could pass on a
    // silent rig.
    EXPECT_GT(devicePeak(), 0.01f);
    auto* silent = window->findChild<QCheckBox*>("cbxSilentStream");
    ASSERT_NE(silent, nullptr);
    // A click lands in the widget's middle by default, which can miss a check box wider than its
    // label, so this one aims at the box near the left edge.
    QTest::mouseClick(silent, Qt::LeftButton, {}, QPoint(4, silent->height() / 2));
    ASSERT_TRUE(silent->isChecked());
    EXPECT_EQ(devicePeak(), 0.0f);

    const std::string file = home.File("quiet.wav");
    window->findChild<QLineEdit*>("edtStreamFile")->setText(QString::fromStdString(file));
    QPushButton* control = window->findChild<QPushButton*>("btnControl");
    QTest::mouseClick(control, Qt::LeftButton);
    EXPECT_EQ(devicePeak(), 0.0f);
    QTest::mouseClick(control, Qt::LeftButton);
    const std::vector<uint8_t> wav = tlv_test::ReadFileBytes(file);
    ASSERT_GT(wav.size(), 44u);
    int16_t loudest = 0;
    // Joins two bytes, low one first, into a signed sample: D4 FE gives 0xFED4, which is -300 and
    // counts as 300.
    for (size_t i = 44; i + 1 < wav.size(); i += 2)
        loudest = std::max<int16_t>(loudest, int16_t(std::abs(int16_t(wav[i] | wav[i + 1] << 8))));
    // 300 of 32767 is about 0.009, close to the 0.01 asked of the device.
    EXPECT_GT(loudest, 300) << "the stream has the rack's audio";

    EXPECT_TRUE(window->close());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_GT(devicePeak(), 0.01f);
}

TEST_F(OutputWindows, ClosingAnotherRacksWindowsLeavesTheseAndATakeEndsWholeWhenItsRackGoes)
{
    ASSERT_TRUE(rig.Rack->ScopeCardOutput(rig.Rack->Master->PortNumber));
    ASSERT_TRUE(rig.Rack->StreamCardOutput(rig.Rack->Master->PortNumber));
    TAForm_StreamToDisk* stream = rack::ui::StreamWindow();
    ASSERT_NE(stream, nullptr);
    const std::string file = home.File("take.wav");
    // Goes through the model and not the widgets, as only the life of the take matters here.
    stream->Model().Settings.FileName = file;
    ASSERT_TRUE(stream->Model().Start());
    Render(200);
    stream->TimerTick();

    RackFixture other;
    // This rack owns neither window, so the call must pass over both.
    rack::ui::CloseOutputWindows(other.Rack.get());
    EXPECT_NE(rack::ui::ScopeWindow(), nullptr) << "another rack's going closed this one's scope";
    EXPECT_EQ(rack::ui::StreamWindow(), stream);
    EXPECT_TRUE(stream->Model().Streaming()) << "another rack's going ended this one's take";

    // Unlike the user's close, this one is not refused during streaming: it has to end the take
    // and then remove the window.
    rack::ui::CloseOutputWindows(rig.Rack.get());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(rack::ui::ScopeWindow(), nullptr);
    EXPECT_EQ(rack::ui::StreamWindow(), nullptr) << "a streaming window outlived its rack";
    // The header holds the audio that was written.
    const std::vector<uint8_t> wav = tlv_test::ReadFileBytes(file);
    ASSERT_GT(wav.size(), 44u);
    // Bytes 40 to 43 hold the length of the audio data, low byte first. Each is widened before
    // shifting so that the top one cannot run into an int's sign bit.
    const uint32_t data =
        uint32_t(wav[40]) | uint32_t(wav[41]) << 8 | uint32_t(wav[42]) << 16 | uint32_t(wav[43]) << 24;
    // A take of 35200 audio bytes makes a file of 35244, and the header must say 35200. A take cut
    // off before its header was completed would not match.
    EXPECT_EQ(data, wav.size() - 44);
}
