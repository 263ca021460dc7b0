// Live MIDI in the running studio, as a musician plays a keyboard while working: notes played
// while a modal dialog is open sound on the card the last window played, and a note-off goes
// to the card its note-on went to when another card came to the front in between. The notes
// come as the MIDI input thread hands them on, on a thread of their own, and as the audio's own
// cycle takes them.
#include <gtest/gtest.h>

#include <QtWidgets/QApplication>
#include <QtWidgets/QDialog>

#include <algorithm>
#include <thread>

#include "app/startup.h"
#include "app/ui/main_window.h"
#include "modal_answerer.h"
#include "plugins/dsp_plugin_x.h"
#include "rack/synth.h"
#include "rack/ui/synth_form.h"
#include "soundengine/live_midi_clock.h"
#include "soundengine/midi_devices.h"
#include "soundengine/sound_engine.h"
#include "ui/journey/journey_rig.h"
#include "ui/journey/song_steps.h"

namespace {

constexpr float kSounding = 1e-4f;

// What the engine's MIDI driver does with a received short message, from another thread.
void PlayLive(uint32_t Message)
{
    std::thread input([Message] {
        TSPMidiInMessage record{0, 0, Message, 0, 0};
        ApplicationEngineClient.Engine->FMidiDestinations.Run(&record);
    });
    input.join();
}

// What the MIDI side of the JACK client does with a message it reads, on that thread.
bool TakeInCycle(uint32_t Message)
{
    bool taken = false;
    std::thread cycle([&] { taken = engine::TakeMidiInCycle(Message, 0, engine::kNoFrame); });
    cycle.join();
    return taken;
}

float Level(TDSPPLuginX& Card)
{
    float left = 0, right = 0;
    Card.GetOutputLevels(left, right);
    return std::max(left, right);
}

void FrontRack(TAForm_Main* main, TSynth& Rack, TDSPPLuginX& Card)
{
    Rack.SelectActiveCard(Card.PortNumber);
    TAForm_Synth* window = main->RackWindow();
    window->show();
    window->activateWindow();
    QApplication::setActiveWindow(window);
    journey::Click(window->Area().viewport(), {5, 5});
    journey::Pump(50);
}

struct MetersOn {
    MetersOn() : was(cards::MetersEnabled.exchange(true)) {}
    ~MetersOn() { cards::MetersEnabled.store(was); }
    bool was;
};

TEST(JourneyLiveMidi, UnderADialogTheLastCardPlaysAndANoteOffFollowsItsNoteOn)
{
    journey::Home home;
    home.AsAfterFirstStart();
    journey::Answers ui;
    ui.ExpectMessage("Save changes to project", mrNo);
    const MetersOn meters;
    const int rc = journey::RunStudio(ui, [&] {
        TAForm_Main* main = journey::StudioMain();
        ASSERT_TRUE(main);
        ASSERT_NE(ApplicationEngineClient.Engine, nullptr);
        TSynth& rack = *main->Project().Synth();
        ASSERT_TRUE(journey::ChooseMenu(main, "Project/Midi In Mode/Auto"));
        TRizudUdivRecord* first = journey::AddFromRackMenu(main, "Native/Synths/Synth/RX451");
        TRizudUdivRecord* second = journey::AddFromRackMenu(main, "Native/Synths/Synth/RX451");
        ASSERT_TRUE(first && second);
        TDSPPLuginX& a = *first->Card();
        TDSPPLuginX& b = *second->Card();
        FrontRack(main, rack, a);
        ASSERT_TRUE(journey::PumpUntil([&] { return Level(a) < kSounding && Level(b) < kSounding; }, 3000));

        JOURNEY_STEP("a note played while the key-record dialog is open");
        tlv_test::ModalAnswerer answerer;
        bool heard = false, quiet = false;
        answerer.Then([&](QWidget* modal) {
            PlayLive(0x90 | 60 << 8 | 100 << 16);
            heard = journey::PumpUntil([&] { return Level(a) > kSounding; }, 2000);
            quiet = Level(b) < kSounding;
            PlayLive(0x80 | 60 << 8);
            static_cast<QDialog*>(modal)->reject();
        });
        ASSERT_TRUE(journey::ChooseMenu(main, "Tools/Key Record MIDI Control Keys"));
        journey::PumpUntil([&] { return answerer.Answered() == 1; });
        EXPECT_TRUE(heard) << "the note under the dialog was not heard on the last card";
        EXPECT_TRUE(quiet);
        EXPECT_TRUE(journey::PumpUntil([&] { return Level(a) < kSounding; }, 5000)) << "its note-off was lost";

        JOURNEY_STEP("another card comes to the front between a note-on and its note-off");
        PlayLive(0x90 | 64 << 8 | 100 << 16);
        ASSERT_TRUE(journey::PumpUntil([&] { return Level(a) > kSounding; }, 2000));
        FrontRack(main, rack, b);
        PlayLive(0x80 | 64 << 8);
        EXPECT_TRUE(journey::PumpUntil([&] { return Level(a) < kSounding; }, 5000)) << "the first card kept sounding";
        EXPECT_LT(Level(b), kSounding);
        // The new front card plays what comes next.
        PlayLive(0x90 | 67 << 8 | 100 << 16);
        EXPECT_TRUE(journey::PumpUntil([&] { return Level(b) > kSounding; }, 2000));
        PlayLive(0x80 | 67 << 8);

        JOURNEY_STEP("notes taken in the audio's own cycle, as a JACK MIDI input's are");
        ASSERT_TRUE(journey::PumpUntil([&] { return Level(b) < kSounding; }, 5000));
        EXPECT_TRUE(TakeInCycle(0x90 | 69 << 8 | 100 << 16)) << "the start-up installs no cycle listener";
        EXPECT_TRUE(journey::PumpUntil([&] { return Level(b) > kSounding; }, 2000));
        FrontRack(main, rack, a);
        TakeInCycle(0x80 | 69 << 8);
        EXPECT_TRUE(journey::PumpUntil([&] { return Level(b) < kSounding; }, 5000)) << "its note-off went elsewhere";
        EXPECT_LT(Level(a), kSounding);
    });
    EXPECT_EQ(rc, 0);
}

} // namespace
