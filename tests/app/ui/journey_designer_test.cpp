// A plug-in designed in the studio as a musician designs one: "New Plugin" from the rack's menu,
// modules from the designer's own menu wired with the mouse, "Save Plugin / Export To VST", the
// exported library opened back into the rack with "Open VST...", played from a track and
// exported: the design's sine sounds at the note's pitch.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include <QtGui/QMouseEvent>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>

#include "app/project.h"
#include "app/ui/main_window.h"
#include "foundation/global_section.h"
#include "song/track_master.h"
#include "modal_answerer.h"
#include "test_files.h"
#include "plugins/vst_host_card.h"
#include "rack/synth.h"
#include "require_tools.h"
#include "song/sequencer.h"
#include "spmodules/gui_control.h"
#include "structure/design_card.h"
#include "structure/processor_box.h"
#include "structure/sp_list.h"
#include "structure/structure_files.h"
#include "structure/ui/design_canvas_widget.h"
#include "structure/ui/design_card_windows.h"
#include "structure/ui/design_window.h"
#include "structure/ui/panel_window.h"
#include "ui/journey/design_steps.h"
#include "ui/journey/journey_rig.h"
#include "ui/journey/menu_sweep.h"
#include "ui/journey/song_steps.h"
#include "ui/journey/sound_check.h"
#include "views/ui/track_editor_window.h"

namespace {

// "New Plugin" from the rack's menu: the design card and its open designer, or nulls with a
// failure.
std::pair<TRizudUdivDesignHost*, TSPStructureDlgBase*> NewPlugin(TAForm_Main* main)
{
    TRizudUdivRecord* design = journey::AddFromRackMenu(main, "New Plugin");
    auto* card = design ? dynamic_cast<TRizudUdivDesignHost*>(design->Card()) : nullptr;
    TSPStructureDlgBase* window = card ? sct::DesignWindowOf(*card) : nullptr;
    EXPECT_TRUE(window && window->isVisible()) << "New Plugin opened no designer";
    return {card, window};
}

// The studio started as after a first start, "New Plugin" chosen, Body run on the new design
// card and its designer; the project is closed unsaved. Script adds the answers Body's prompts
// get, before the one of the close.
void WithNewPlugin(const std::function<void(TAForm_Main*, TRizudUdivDesignHost*, TSPStructureDlgBase*)>& Body,
                   const std::function<void(journey::Answers&)>& Script = {})
{
    journey::Home home;
    home.AsAfterFirstStart();
    journey::Answers ui;
    if (Script) Script(ui);
    ui.ExpectMessage("Save changes to project", mrNo);
    const int rc = journey::RunStudio(ui, [&] {
        TAForm_Main* main = journey::StudioMain();
        const auto [card, window] = NewPlugin(main);
        ASSERT_TRUE(card && window);
        Body(main, card, window);
    });
    EXPECT_EQ(rc, 0);
}

// Note pitch -> sine -> voice combiner -> output, placed from the canvas's menu and wired with
// the mouse: the sine, or null with a failure when a module did not come.
TSPBAse* BuildSineDesign(TSPStructureDlgBase& window)
{
    JOURNEY_STEP("build note pitch -> sine -> voices -> output");
    TSPBAse* pitch = journey::AddModule(window, {20, 30}, "Midi/Note Pitch");
    TSPBAse* sine = journey::AddModule(window, {220, 30}, "Oscillators/Sine");
    TSPBAse* voices = journey::AddModule(window, {20, 170}, "Voices/Voice Combiner");
    TSPBAse* out = journey::AddModule(window, {220, 170}, "IO/Plugin Output");
    if (!pitch || !sine || !voices || !out) return nullptr;
    journey::Wire(window, *pitch, 0, *sine, 0);
    journey::Wire(window, *sine, 0, *voices, 0);
    journey::Wire(window, *voices, 0, *out, 0);
    journey::Wire(window, *voices, 0, *out, 1);
    return sine;
}

// A track for the card, a clip with one A4 drawn in it, and the song exported to the file.
void PlayANoteAndExport(TAForm_Main* main, TRizudUdivRecord& card, const std::string& wav)
{
    TSequencerTrack* track = journey::CreateTrackForCard(main, card);
    ASSERT_TRUE(track);
    TTrackClip* clip = journey::PutBlankClip(main, *track);
    ASSERT_TRUE(clip);
    TAForm_TrackEditor* editor = journey::EditClip(*track, *clip);
    ASSERT_TRUE(editor);
    TSequencer& seq = *main->Project().Sequencer();
    journey::DrawNotes(*editor, {{seq.TicksPerQuarter() / 8, 69}});
    ASSERT_EQ(journey::SongNotes(seq).size(), 1u);
    JOURNEY_STEP("export");
    ASSERT_TRUE(journey::ExportAudio(main, wav));
}

TEST(JourneyDesigner, ADesignExportedFromTheDesignerPlaysBackAsAVstCard)
{
    TLV_NEED_TOOLS("/usr/bin/python3");
    journey::Home home;
    home.AsAfterFirstStart();
    const std::string library = home.File("Tone.so"), wav = home.File("tone.wav");
    journey::Answers ui;
    // The song made here is not kept: No when quitting asks.
    ui.ExpectSaveFile(true, library).ExpectOpenFile(true, library).ExpectMessage("Save changes to project", mrNo);
    std::vector<journey::ExpectedNote> expected;
    const int rc = journey::RunStudio(ui, [&] {
        TAForm_Main* main = journey::StudioMain();
        TRizudUdivRecord* design = journey::AddFromRackMenu(main, "New Plugin");
        ASSERT_TRUE(design);
        auto* card = dynamic_cast<TRizudUdivDesignHost*>(design->Card());
        ASSERT_TRUE(card) << "New Plugin made no design card";
        TSPStructureDlgBase* window = sct::DesignWindowOf(*card);
        ASSERT_TRUE(window && window->isVisible()) << "New Plugin opened no designer";
        {
            TSPBAse* sine = BuildSineDesign(*window);
            ASSERT_TRUE(sine);
            JOURNEY_STEP("double-click the sine: its properties, caption Tone");
            TSignalProcessorControl* box = window->Canvas().Editor().BoxOf(*sine);
            ASSERT_TRUE(box);
            tlv_test::ModalAnswerer answers;
            answers.Then([](QWidget* m) {
                m->findChild<QLineEdit*>("edtCaption")->setText("Tone");
                tlv_test::ClickChild(m, "btnOk");
            });
            journey::DoubleClick(window->Canvas().viewport(), {box->Left() + box->Width / 2, box->Top() + 5});
            EXPECT_EQ(answers.Answered(), 1);
            EXPECT_EQ(sine->Caption, "Tone");
        }
        {
            JOURNEY_STEP("the designer's Panel button opens the design's panel");
            TAForm_SPPanelDlg* panel = journey::OpenPanelWindow(*window);
            ASSERT_TRUE(panel);
            EXPECT_FALSE(panel->CardMode());
            panel->close();
        }
        {
            JOURNEY_STEP("Menu > File > Save Plugin / Export To VST");
            auto* menuButton = window->findChild<QPushButton*>("btnMenu");
            ASSERT_TRUE(menuButton);
            QTest::mouseClick(menuButton, Qt::LeftButton);
            ASSERT_TRUE(journey::ChoosePopup(QStringList{"File", "Save Plugin / Export To VST"}));
            journey::Pump();
            ASSERT_TRUE(std::filesystem::exists(library)) << "the export wrote no plug-in";
        }
        TRizudUdivRecord* vst = journey::AddFromRackMenu(main, "Open VST...");
        ASSERT_TRUE(vst);
        ASSERT_TRUE(dynamic_cast<TVSTPluginMaster*>(vst->Card())) << "Open VST... made no VST card";
        expected.push_back({0.0, 69});
        PlayANoteAndExport(main, *vst, wav);
    });
    EXPECT_EQ(rc, 0);
    EXPECT_TRUE(ui.AllAnswered());
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(journey::CheckNotes(wav, expected), "");
}

// A design made with "New Plugin" has no output until its Plugin Output is placed: with "Connect
// Synths To Master" on, that output goes to the master, so a note on the card's track is heard
// in the export; with it off the card stays unwired.
TEST(JourneyDesigner, ANewPluginsFirstOutputIsWiredToTheMasterWhenNewSynthsAre)
{
    TLV_NEED_TOOLS("/usr/bin/python3");
    for (const bool connect : {true, false}) {
        SCOPED_TRACE(connect ? "Connect Synths To Master on" : "off");
        journey::Home home;
        home.AsAfterFirstStart();
        const std::string wav = home.File("design.wav");
        journey::Answers ui;
        ui.ExpectMessage("Save changes to project", mrNo);
        const int rc = journey::RunStudio(ui, [&] {
            TAForm_Main* main = journey::StudioMain();
            if (!connect) {
                JOURNEY_STEP("rack menu > Options > Connect Synths To Master, off");
                ASSERT_TRUE(journey::OpenRackMenu(main));
                ASSERT_TRUE(journey::ChoosePopup(QStringList{"Options", "Connect Synths To Master"}));
                journey::Pump();
            }
            TRizudUdivRecord* design = journey::AddFromRackMenu(main, "New Plugin");
            ASSERT_TRUE(design);
            auto* card = dynamic_cast<TRizudUdivDesignHost*>(design->Card());
            ASSERT_TRUE(card);
            TSPStructureDlgBase* window = sct::DesignWindowOf(*card);
            ASSERT_TRUE(window);
            ASSERT_TRUE(BuildSineDesign(*window));
            TDSPPLuginX& master = *main->Project().Synth()->Master;
            const bool wired = card->FindOutputConnection(0, 0, false, int16_t(master.PortNumber)) &&
                               master.FindInputConnection(0, 0, false, int16_t(card->PortNumber));
            ASSERT_EQ(wired, connect);
            if (!connect) return;
            PlayANoteAndExport(main, *design, wav);
        });
        EXPECT_EQ(rc, 0);
        EXPECT_TRUE(ui.AllAnswered());
        if (connect) EXPECT_EQ(journey::CheckNotes(wav, {{0.0, 69}}), "");
    }
}

} // namespace

// The studio's Edit menu works on the design while the design window is the active one: a
// module clicked on, copied, pasted and deleted from the main window's Edit menu, and the song
// left alone.
TEST(JourneyDesigner, TheStudiosEditMenuCutsCopiesPastesAndDeletesInTheActiveDesignWindow)
{
    WithNewPlugin([&](TAForm_Main* main, TRizudUdivDesignHost*, TSPStructureDlgBase* window) {
        TSPBAse* sine = journey::AddModule(*window, {60, 40}, "Oscillators/Sine");
        ASSERT_TRUE(sine);
        TSPList& level = window->CurrentLevel();
        const int32_t modules = level.ProcessorCount();
        const int32_t songSteps = main->Project().TrackMaster()->UndoManager().Count();
        journey::Click(window->Canvas().viewport(), journey::BoxHeader(*window, *sine));
        ASSERT_TRUE(sine->Selected) << "the click selected no module";
        window->activateWindow();
        QApplication::setActiveWindow(window);
        journey::Pump(20);
        {
            JOURNEY_STEP("Edit > Copy, then Edit > Paste: a second sine");
            ASSERT_TRUE(journey::ChooseMenu(main, "Edit/Copy"));
            ASSERT_TRUE(journey::ChooseMenu(main, "Edit/Paste"));
            EXPECT_EQ(level.ProcessorCount(), modules + 1);
        }
        {
            JOURNEY_STEP("Edit > Delete: the pasted sine, which is selected now, goes");
            ASSERT_TRUE(journey::ChooseMenu(main, "Edit/Delete"));
            EXPECT_EQ(level.ProcessorCount(), modules);
        }
        {
            JOURNEY_STEP("Edit > Cut on the first sine");
            journey::Click(window->Canvas().viewport(), journey::BoxHeader(*window, *sine));
            ASSERT_TRUE(journey::ChooseMenu(main, "Edit/Cut"));
            EXPECT_EQ(level.ProcessorCount(), modules - 1);
        }
        EXPECT_EQ(main->Project().TrackMaster()->UndoManager().Count(), songSteps) << "the song was edited";
    });
}

namespace {

// Two constants typed into their properties, a panel switch between them, wired to the output;
// the switch, or null with a failure.
TSPGuiControl* BuildSwitchDesign(TSPStructureDlgBase& window)
{
    TSPBAse* low = journey::AddModule(window, {20, 30}, "Math/Constant");
    TSPBAse* high = journey::AddModule(window, {20, 170}, "Math/Constant");
    TSPBAse* sw = journey::AddModule(window, {220, 30}, "Panel Controls/Switch");
    TSPBAse* out = journey::AddModule(window, {420, 30}, "IO/Plugin Output");
    if (!low || !high || !sw || !out) {
        ADD_FAILURE() << "a module did not come";
        return nullptr;
    }
    for (auto [module, text] : {std::pair{low, "0.2"}, std::pair{high, "0.6"}}) {
        JOURNEY_STEP("a constant's value typed into its properties");
        tlv_test::ModalAnswerer answers;
        answers.Then([text](QWidget* m) {
            m->findChild<QLineEdit*>("edtNumber")->setText(text);
            tlv_test::ClickChild(m, "btnOk");
        });
        journey::DoubleClick(window.Canvas().viewport(), journey::BoxHeader(window, *module));
        EXPECT_EQ(answers.Answered(), 1);
    }
    journey::Wire(window, *low, 0, *sw, 0);
    journey::Wire(window, *high, 0, *sw, 1);
    journey::Wire(window, *sw, 0, *out, 0);
    journey::Wire(window, *sw, 0, *out, 1);
    return static_cast<TSPGuiControl*>(sw);
}

// The designer's panel, in play mode; null with a failure.
TAForm_SPPanelDlg* OpenPlayingPanel(TSPStructureDlgBase& window)
{
    TAForm_SPPanelDlg* panel = journey::OpenPanelWindow(window);
    if (!panel) {
        ADD_FAILURE() << "no panel window";
        return nullptr;
    }
    if (QAction* mode = journey::FindMenuAction(&panel->Menu(), "Design Mode"); mode && mode->isChecked())
        mode->trigger();
    return panel;
}

void ClickSecondPosition(TAForm_SPPanelDlg& panel, const TSPGuiControl& control)
{
    JOURNEY_STEP("click the switch's second position on the panel");
    journey::Click(&panel.PanelView(),
                   {control.PanelLeft + control.ControlWidth / 2, control.PanelTop + control.ControlHeight * 3 / 4});
}

// The card's level after a few of its blocks run as the rack runs them; its output block holds
// left and right.
float SettledLevel(TRizudUdivDesignHost& card)
{
    journey::Pump(20);
    // The engine runs the card too once it is wired: the rack's lock keeps the two apart.
    std::lock_guard lock(GlobalSection);
    bool sounded = false;
    for (int block = 0; block < 8; ++block)
        sounded = card.ProcessBlock();
    return sounded && !card.AudioOutputs.empty() ? card.OutputBlock(0)[0] : 0.0f;
}

// The designer closed, then opened again from the card: the window now, or null with a failure.
TSPStructureDlgBase* ReopenDesigner(TSPStructureDlgBase& Window, TRizudUdivDesignHost& Card)
{
    JOURNEY_STEP("the designer closed, then opened again from the card");
    Window.close();
    journey::Pump();
    EXPECT_EQ(Card.Perform(sct::kShowDesignWindow, nullptr, 0, 0, 0), 1);
    TSPStructureDlgBase* window = sct::DesignWindowOf(Card);
    EXPECT_TRUE(window && window->isVisible());
    return window && window->isVisible() ? window : nullptr;
}

// The switch design built, the song playing the card, the designer closed and opened again and
// its panel open in play mode, with the level of the first constant; null panel with a failure.
struct PlayingSwitch {
    TSPStructureDlgBase* Window = nullptr;
    TAForm_SPPanelDlg* Panel = nullptr;
    TSPGuiControl* Control = nullptr;
    float Level = 0;
};
PlayingSwitch PlaySwitchDesign(TAForm_Main* Main, TRizudUdivDesignHost& Card, TSPStructureDlgBase& Window)
{
    PlayingSwitch p;
    p.Control = BuildSwitchDesign(Window);
    if (!p.Control || !journey::PlayCardOnATrack(Main, Card)) return {};
    p.Window = ReopenDesigner(Window, Card);
    p.Panel = p.Window ? OpenPlayingPanel(*p.Window) : nullptr;
    if (!p.Panel) return {};
    p.Level = SettledLevel(Card);
    EXPECT_GT(p.Level, 0.0f) << "the first constant sounds";
    return p.Level > 0.0f ? p : PlayingSwitch{};
}

// Counts the card's compiles, and the engine's blocks that missed the lock inside them: a few of
// the engine's periods go by in each. Until OnCompile is cleared.
void WatchCompiles(TRizudUdivDesignHost& Card, TSynth& Rack, int32_t& Compiles, int64_t& Missed)
{
    Card.Master().OnCompile = [&Rack, &Compiles, &Missed] {
        ++Compiles;
        const int64_t before = Rack.MissedLiveBlocks.load();
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        Missed += Rack.MissedLiveBlocks.load() - before;
    };
}

} // namespace

// A switch on the design's panel, clicked in play mode, changes what the card plays: two
// constants typed into their properties, the switch between them, the card's output follows,
// at each output rate the studio offers for a song.
class JourneyDesignerRates : public testing::TestWithParam<std::pair<const char*, int32_t>> {};

TEST_P(JourneyDesignerRates, ASwitchClickedOnThePanelChangesWhatTheCardPlays)
{
    const auto [quality, rate] = GetParam();
    WithNewPlugin([&](TAForm_Main* main, TRizudUdivDesignHost* card, TSPStructureDlgBase* window) {
        {
            JOURNEY_STEP(std::string("AudioX > Output Quality > ") + quality);
            ASSERT_TRUE(journey::ChooseMenu(main, QStringLiteral("AudioX/Output Quality/") + quality));
            journey::Pump();
            ASSERT_EQ(card->Info->SampleRate, rate);
        }
        TSPGuiControl* control = BuildSwitchDesign(*window);
        ASSERT_TRUE(control);
        TAForm_SPPanelDlg* panel = OpenPlayingPanel(*window);
        ASSERT_TRUE(panel);
        const float first = SettledLevel(*card);
        ASSERT_GT(first, 0.0f) << "the first constant sounds";
        ClickSecondPosition(*panel, *control);
        const float second = SettledLevel(*card);
        EXPECT_NEAR(second / first, 3.0f, 0.3f) << "the card plays the second constant";
    });
}

// The switch clicked while the song plays, in a designer closed and opened again: the compile
// it asks for never holds the engine's blocks back, and the card then plays the other constant.
TEST(JourneyDesigner, ASwitchClickedWhileTheSongPlaysInADesignerOpenedAgainNeverHoldsTheEngineBack)
{
    WithNewPlugin([&](TAForm_Main* main, TRizudUdivDesignHost* card, TSPStructureDlgBase* window) {
        const PlayingSwitch play = PlaySwitchDesign(main, *card, *window);
        ASSERT_TRUE(play.Panel);
        TSynth& rack = *main->Project().Synth();
        const float first = play.Level;
        int32_t compiles = 0;
        int64_t missed = 0;
        WatchCompiles(*card, rack, compiles, missed);
        ClickSecondPosition(*play.Panel, *play.Control);
        journey::Pump(20);
        card->Master().OnCompile = nullptr;
        EXPECT_GT(compiles, 0) << "the click compiled nothing";
        EXPECT_EQ(missed, 0) << "the engine's blocks waited for the compile";
        const float second = SettledLevel(*card);
        EXPECT_NEAR(second / first, 3.0f, 0.3f) << "the card plays the second constant";
        ASSERT_TRUE(journey::ChooseMenu(main, "Transport/Stop (Space)"));
        journey::Pump();
    });
}

// A design file opened from the designer's menu while the song plays, in a designer closed and
// opened again: reading and compiling it never hold the engine's blocks back, and the card then
// plays the opened design.
TEST(JourneyDesigner, ADesignOpenedWhileTheSongPlaysInADesignerOpenedAgainNeverHoldsTheEngineBack)
{
    tlv_test::TempDir dir;
    const std::string file = dir.File("Low.scd");
    WithNewPlugin(
        [&](TAForm_Main* main, TRizudUdivDesignHost* card, TSPStructureDlgBase* window) {
            const PlayingSwitch play = PlaySwitchDesign(main, *card, *window);
            ASSERT_TRUE(play.Panel);
            TSPStructureDlgBase* designer = play.Window;
            TSynth& rack = *main->Project().Synth();
            const float low = play.Level;
            ASSERT_TRUE(sct::SaveStructureFile(card->Master().Root(), file, 1)) << card->Master().Root().LastError;
            ClickSecondPosition(*play.Panel, *play.Control);
            ASSERT_NEAR(SettledLevel(*card) / low, 3.0f, 0.3f) << "the card plays the second constant";
            play.Panel->close();
            journey::Pump();
            int32_t compiles = 0;
            int64_t missed = 0;
            WatchCompiles(*card, rack, compiles, missed);
            {
                JOURNEY_STEP("Menu > File > Open Plugin: the saved design");
                auto* menu = journey::Child<QPushButton>(designer, "btnMenu");
                ASSERT_TRUE(menu);
                ASSERT_TRUE(journey::OpenButtonMenu(menu) && journey::ChoosePopup(QStringLiteral("File/Open Plugin")));
                journey::Pump(20);
            }
            card->Master().OnCompile = nullptr;
            EXPECT_GT(compiles, 0) << "the open compiled nothing";
            EXPECT_EQ(missed, 0) << "the engine's blocks waited for the opened design";
            EXPECT_EQ(card->Master().FileName, file);
            EXPECT_NEAR(SettledLevel(*card) / low, 1.0f, 0.1f) << "the card does not play the opened design";
            ASSERT_TRUE(journey::ChooseMenu(main, "Transport/Stop (Space)"));
            journey::Pump();
        },
        [&](journey::Answers& ui) {
            ui.ExpectMessage("Save changes to Plugin", mrNo).ExpectOpenFile(true, file);
        });
}

INSTANTIATE_TEST_SUITE_P(Rates, JourneyDesignerRates,
                         testing::Values(std::pair{"High - 44100hz", 44100}, std::pair{"Highest - 48000hz", 48000}),
                         [](const auto& info) { return "At" + std::to_string(info.param.second); });

// A fader's MIDI and data types chosen in its properties, opened from its box in the designer:
// the fader keeps the chosen codes, and its properties opened again show their names.
TEST(JourneyDesigner, AFadersMidiAndDataTypesChosenInItsPropertiesAreKept)
{
    WithNewPlugin([&](TAForm_Main*, TRizudUdivDesignHost*, TSPStructureDlgBase* window) {
        TSPBAse* fader = journey::AddModule(*window, {40, 40}, "Panel Controls/Fader");
        ASSERT_TRUE(fader);
        const auto open = [&](const std::function<void(QWidget*)>& Edit) {
            tlv_test::ModalAnswerer answers;
            answers.Then([&](QWidget* m) {
                Edit(m);
                tlv_test::ClickChild(m, "btnOk");
            });
            journey::DoubleClick(window->Canvas().viewport(), journey::BoxHeader(*window, *fader));
            EXPECT_EQ(answers.Answered(), 1);
        };
        {
            JOURNEY_STEP("choose Pitchbend Wheel and Length Unit in the fader's properties");
            open([](QWidget* m) {
                auto* midi = m->findChild<QComboBox*>("cmbxMidiType");
                auto* data = m->findChild<QComboBox*>("cmbxGControllerType");
                ASSERT_TRUE(midi && data);
                midi->setCurrentIndex(midi->findText("Pitchbend Wheel"));
                data->setCurrentIndex(data->findText("Length Unit"));
            });
            auto& control = static_cast<TSPGuiControl&>(*fader);
            EXPECT_EQ(control.MidiType, 224);
            EXPECT_EQ(control.DataType, 36);
        }
        {
            JOURNEY_STEP("the properties opened again show the chosen names");
            open([](QWidget* m) {
                EXPECT_EQ(m->findChild<QComboBox*>("cmbxMidiType")->currentText(), "Pitchbend Wheel");
                EXPECT_EQ(m->findChild<QComboBox*>("cmbxGControllerType")->currentText(), "Length Unit");
            });
        }
    });
}
