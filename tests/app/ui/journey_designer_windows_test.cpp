// The designer's windows as a musician moves between them: module boxes drawn with their
// pictures and voice lamps, in a window opened a second time; the panel window's Structure
// button and Navigate menu, the parameter list's Help, the rack following the design's window
// that comes to the front, the option that keeps the designer's windows on top, and a nested
// window's voice list following its parent's voice count.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <QtGui/QImage>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>

#include "app/project.h"
#include "app/ui/main_window.h"
#include "modal_answerer.h"
#include "rack/synth.h"
#include "song/sequencer.h"
#include "spmodules/gui_control.h"
#include "spmodules/module_pictures.h"
#include "structure/design_card.h"
#include "structure/processor_box.h"
#include "structure/sp_list.h"
#include "structure/ui/design_canvas_widget.h"
#include "structure/ui/design_card_windows.h"
#include "structure/ui/design_window.h"
#include "structure/ui/panel_window.h"
#include "ui/journey/design_steps.h"
#include "ui/journey/journey_rig.h"
#include "ui/journey/song_steps.h"

namespace {

// The studio started as after a first start, Body run, the song left unsaved at the end.
void WithStudio(const std::function<void(TAForm_Main*, journey::Answers&)>& Body)
{
    // Both objects are declared ahead of RunStudio, so they outlive the studio's whole run and the
    // lambda can borrow them by reference.
    journey::Home home;
    home.AsAfterFirstStart();
    journey::Answers ui;
    // Body runs as a call of its own inside this callback. A failed ASSERT in it returns only from
    // Body, so the save question below is still announced before the studio ends.
    const int rc = journey::RunStudio(ui, [&] {
        Body(journey::StudioMain(), ui);
        ui.ExpectMessage("Save changes to project", mrNo);
    });
    EXPECT_EQ(rc, 0);
}

QImage Decoded(const TPictureFile& file)
{
    // Bytes that Qt can't decode give a null image, and converting that leaves it null, which
    // PictureInside refuses.
    QImage image = QImage::fromData(file.Bytes.data(), int(file.Bytes.size()));
    return image.convertToFormat(QImage::Format_ARGB32);
}

// Whether the picture's drawn pixels stand somewhere inside `area` of the grabbed canvas: those
// that are opaque and not of its bottom-left pixel's colour, which a transparent picture leaves out.
bool PictureInside(const QImage& canvas, const QRect& area, const QImage& picture)
{
    // A null picture has height 0, so the bottom-left pixel read next would lie at row -1.
    if (picture.isNull()) return false;
    // The mask drops the alpha byte, here and in the comparisons below, so colours are compared by
    // red, green and blue alone.
    const QRgb clear = picture.pixel(0, picture.height() - 1) & 0xFFFFFF;
    std::vector<QPoint> opaque;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (qAlpha(picture.pixel(x, y)) == 255 && (picture.pixel(x, y) & 0xFFFFFF) != clear)
                opaque.emplace_back(x, y);
    // With no opaque pixels both ratios at the end would hold as 0 >= 0, and an empty picture
    // would be found anywhere. A handful of pixels could match by chance.
    if (opaque.size() < 8) return false;
    // The box may reach past the grabbed viewport. Searching only the shared part keeps every
    // canvas read in range, and a box wholly out of view gives no match.
    const QRect inside = area.intersected(canvas.rect());
    // The lamp stands on the box's bottom edge, which may cut its last row.
    constexpr int kCut = 1;
    // QRect's bottom() is the last row inside, hence the + 1. For rows 20 to 59 and a picture 16
    // high, the last top tried is 45: 45 + 16 = 61 = 59 + 1 + 1. Its last row falls on 60, outside
    // the area, and is skipped in the count.
    for (int top = inside.top(); top + picture.height() <= inside.bottom() + 1 + kCut; ++top)
        for (int left = inside.left(); left + picture.width() <= inside.right() + 1; ++left) {
            // Pixels in view and pixels that match are counted apart, so a cut row lowers the
            // first without counting as a mismatch.
            size_t same = 0, shown = 0;
            for (const QPoint& p : opaque) {
                if (!inside.contains(left + p.x(), top + p.y())) continue;
                ++shown;
                same += (canvas.pixel(left + p.x(), top + p.y()) & 0xFFFFFF) == (picture.pixel(p) & 0xFFFFFF);
            }
            // Four fifths of the opaque pixels must be in view and nine tenths of those must
            // match, in whole numbers to avoid division. Of 100 opaque pixels at least 80 must be
            // in view, and with exactly 80 at least 72 must have the picture's colour.
            if (shown * 5 >= opaque.size() * 4 && same * 10 >= shown * 9) return true;
        }
    return false;
}

// What the box of that module shows of its picture and lamp, empty when both are there.
std::string BoxShowsPictureAndLamp(TSPStructureDlgBase& window, TSPBAse& module)
{
    // Called for its scrolling, so the returned point is dropped. It has to come before the grab
    // and before the box's position is read, since that position is used as pixels of the grabbed
    // viewport.
    journey::BoxHeader(window, module); // scrolled into view
    TSignalProcessorControl* box = window.Canvas().Editor().BoxOf(module);
    if (!box) return "no box";
    const QImage canvas = window.Canvas().viewport()->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    const QRect area(box->Left(), box->Top(), box->Width, box->Height);
    std::string faults;
    TPictureFile picture;
    // A picture that can't be loaded and one that isn't found in the box give the same fault; the
    // search is skipped when loading fails.
    if (!LoadModulePicture(picture, module) || !PictureInside(canvas, area, Decoded(picture)))
        faults += "the module's picture is not in its box; ";
    bool lamp = false;
    // Any of the three lamp pictures will do, as the check is about a lamp being drawn and not
    // about its state. Once one is found, the remaining files are not loaded.
    for (int32_t index : {spm::kLampActive, spm::kLampActiveMultiVoice, spm::kLampInactive}) {
        TPictureFile file;
        lamp = lamp || (LoadLampPicture(file, index) && PictureInside(canvas, area, Decoded(file)));
    }
    if (!lamp) faults += "the voice lamp's picture is not in its box";
    return faults;
}

TSPStructureDlgBase* NestedWindow()
{
    // Qt lists hidden top-level windows too, so one that was closed but still exists has to be
    // passed over. The first match is returned, so callers keep no more than one nested window
    // open at a time.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<TSPStructureDlgBase*>(w); d && d->isVisible() && !d->IsRoot()) return d;
    return nullptr;
}

TSPStructureDlgBase* OpenStructure(TSPStructureDlgBase& window, TSPBAse& custom)
{
    JOURNEY_STEP("Structure from the custom processor's box menu");
    // BoxHeader's point is used as a position in the canvas viewport, which is why the click goes
    // to the viewport and not to the window.
    journey::Click(window.Canvas().viewport(), journey::BoxHeader(window, custom), Qt::RightButton);
    // Both ways to fail return null, and callers must check for it before using the window.
    if (!journey::ChoosePopup("Structure")) return nullptr;
    journey::Pump();
    TSPStructureDlgBase* nested = NestedWindow();
    if (!nested) ADD_FAILURE() << "Structure opened no window";
    return nested;
}

// The studio with "New Plugin" chosen and a custom processor placed in its designer, Body run
// on them.
void WithDesign(const std::function<void(TAForm_Main*, journey::Answers&, TRizudUdivDesignHost&, TSPStructureDlgBase&,
                                         TSPBAse& custom)>& Body)
{
    WithStudio([&](TAForm_Main* main, journey::Answers& ui) {
        // NewPlugin fills in the card through this pointer and returns the design's window.
        TRizudUdivDesignHost* card = nullptr;
        TSPStructureDlgBase* window = journey::NewPlugin(main, card);
        ASSERT_TRUE(window);
        // Placed to the right, which leaves {40, 40} free for the module that a test adds to the
        // same window.
        TSPBAse* custom = journey::AddModule(*window, {300, 40}, "Custom/Custom Processor");
        ASSERT_TRUE(custom);
        Body(main, ui, *card, *window, *custom);
    });
}

TEST(JourneyDesignerWindows, BoxesShowTheirModulesPicturesAndLampsInAWindowOpenedTwice)
{
    WithDesign(
        [](TAForm_Main*, journey::Answers&, TRizudUdivDesignHost&, TSPStructureDlgBase& design, TSPBAse& custom) {
            TSPStructureDlgBase* window = &design;
            TSPBAse* sine = journey::AddModule(*window, {40, 40}, "Oscillators/Sine");
            ASSERT_TRUE(sine);
            EXPECT_EQ(BoxShowsPictureAndLamp(*window, *sine), "") << "in the design's window";
            // The first pass fills the nested level and the second only reopens it, so the second
            // also shows that the level kept its module after its window closed.
            for (int opening = 0; opening < 2; ++opening) {
                SCOPED_TRACE(opening == 0 ? "the nested window" : "the nested window opened again");
                TSPStructureDlgBase* nested = OpenStructure(*window, custom);
                ASSERT_TRUE(nested);
                // A set size makes the room for the box independent of the size the window opens
                // with.
                nested->resize(700, 500);
                journey::Pump();
                if (opening == 0) {
                    ASSERT_TRUE(journey::AddModule(*nested, {40, 40}, "Oscillators/Sine"));
                }
                // Processor(0) needs at least one entry. In the second pass nothing is added, so
                // this fails if the module was lost on closing.
                ASSERT_GE(nested->CurrentLevel().ProcessorCount(), 1);
                EXPECT_EQ(BoxShowsPictureAndLamp(*nested, nested->CurrentLevel().Processor(0)), "");
                // Closed before the next pass, so that NestedWindow can only find the window
                // opened then.
                nested->close();
                journey::Pump();
            }
        });
}

// The design's panel window and its design window find each other, the rack follows whichever
// comes to the front, and the parameter list's Help opens the designer's help page.
TEST(JourneyDesignerWindows, ThePanelWindowsStructureAndNavigateBringTheDesignWindowsForward)
{
    WithDesign([](TAForm_Main* main, journey::Answers& ui, TRizudUdivDesignHost& design, TSPStructureDlgBase& designer,
                  TSPBAse& custom) {
        // The loop below reuses the name design for a widget, so the card is kept under a name
        // that stays reachable there.
        TRizudUdivDesignHost* card = &design;
        TSPStructureDlgBase* window = &designer;
        // A second card gives the rack something else to have active, without which following a
        // window to the front could not be told from standing still.
        TRizudUdivRecord* other = journey::AddFromRackMenu(main, "Native/Synths/Sampler/Sampler1");
        ASSERT_TRUE(other);
        TSPStructureDlgBase* nested = OpenStructure(*window, custom);
        ASSERT_TRUE(nested);
        TAForm_SPPanelDlg* panel = journey::OpenPanelWindow(*window);
        ASSERT_TRUE(panel);
        TSynth& rack = *main->Project().Synth();
        // activateWindow only asks the window system, which may not grant it; setActiveWindow then
        // tells Qt directly. The pump lets the resulting events arrive before anything is checked.
        const auto front = [](QWidget* w) {
            w->activateWindow();
            QApplication::setActiveWindow(w);
            journey::Pump(20);
        };
        {
            JOURNEY_STEP("another card active, then the panel window to the front: the rack selects the design");
            for (QWidget* design : {static_cast<QWidget*>(panel), static_cast<QWidget*>(window)}) {
                SCOPED_TRACE(design->windowTitle().toStdString());
                // The other card played from the rack's window first.
                front(main->RackWindow());
                rack.SelectActiveCard(other->Card()->PortNumber);
                // Confirms the starting point of each round: if the design's card were still
                // active here, the check after bringing the window forward would pass without any
                // switch.
                ASSERT_EQ(rack.ActiveCard, other->Card());
                front(design);
                EXPECT_EQ(rack.ActiveCard, card) << "the window's card is not the rack's active card";
            }
        }
        {
            JOURNEY_STEP("the panel window's Structure button");
            // The panel comes to the front first, so the design window can't already be the active
            // one when the button is clicked.
            front(panel);
            auto* structure = journey::Child<QPushButton>(panel, "btnStructure");
            ASSERT_TRUE(structure && structure->isVisible());
            QTest::mouseClick(structure, Qt::LeftButton);
            journey::Pump(20);
            EXPECT_EQ(QApplication::activeWindow(), window) << "Structure did not bring the design window forward";
        }
        {
            JOURNEY_STEP("the panel window's Navigate menu lists both design windows; the nested one chosen");
            front(panel);
            auto* navigate = journey::Child<QPushButton>(panel, "btnNavigate");
            ASSERT_TRUE(navigate && navigate->isVisible());
            QTest::mouseClick(navigate, Qt::LeftButton);
            // The menu stays open while its entries are read, and ChoosePopup then picks from that
            // same open menu.
            QMenu* menu = journey::OpenPopup();
            ASSERT_TRUE(menu) << "Navigate opened no menu";
            QStringList titles;
            for (QAction* a : menu->actions())
                titles << a->text();
            EXPECT_TRUE(titles.contains(window->windowTitle()) && titles.contains(nested->windowTitle()))
                << titles.join(", ").toStdString();
            ASSERT_TRUE(journey::ChoosePopup(nested->windowTitle()));
            journey::Pump(20);
            EXPECT_EQ(QApplication::activeWindow(), nested);
        }
        {
            JOURNEY_STEP("Menu > Parameters List, its Help");
            front(window);
            // No help pages ship: the page the topic names is reported missing.
            ui.ExpectMessage("ModulithContents.htm was not found", mrOk);
            tlv_test::ModalAnswerer answers;
            // The answer is set up before the menu is used, because a modal dialog runs its own
            // event loop and the code after the click may not be reached until it closes. Help is
            // pressed first and Cancel last, as Cancel ends the dialog.
            answers.Then([](QWidget* m) {
                tlv_test::ClickChild(m, "btnHelp");
                journey::Pump(20);
                tlv_test::ClickChild(m, "btnCancel");
            });
            QTest::mouseClick(journey::Child<QPushButton>(window, "btnMenu"), Qt::LeftButton);
            ASSERT_TRUE(journey::ChoosePopup("Parameters List"));
            journey::Pump(20);
            EXPECT_EQ(answers.Answered(), 1) << "Parameters List opened no dialog";
            // The save question is announced only after Body returns, so the missing help page is
            // the one message expected by this point.
            EXPECT_TRUE(ui.AllAnswered()) << "Help opened no help page";
        }
    });
}

// Options > Application Options, "Keep Modulith windows on top": the designer's windows opened
// afterwards follow it, a window opened again too.
TEST(JourneyDesignerWindows, TheKeepOnTopOptionDecidesForTheDesignersWindows)
{
    WithDesign(
        [](TAForm_Main* main, journey::Answers&, TRizudUdivDesignHost&, TSPStructureDlgBase& window, TSPBAse& custom) {
            // The ASSERTs in these lambdas leave only the lambda, so a failed step is reported
            // while the test itself goes on.
            const auto setOption = [&](bool on) {
                JOURNEY_STEP(std::string("Application Options: Keep Modulith windows on top ") + (on ? "on" : "off"));
                tlv_test::ModalAnswerer answers;
                answers.Then([on](QWidget* m) {
                    // findChild looks up the object name, not the visible caption; here the box is
                    // expected to carry this text as its name.
                    auto* box = m->findChild<QCheckBox*>("Keep Modulith windows on top");
                    ASSERT_TRUE(box);
                    box->setChecked(on);
                    tlv_test::ClickChild(m, "btnOk");
                });
                ASSERT_TRUE(journey::ChooseMenu(main, "Options/Application Options"));
                // The dialog may be answered after ChooseMenu has returned, so the events are
                // pumped until it has been. The answerer must live until then, as it goes with
                // this scope.
                ASSERT_TRUE(journey::PumpUntil([&] { return answers.Answered() == 1; }));
            };
            EXPECT_TRUE(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint)) << "on by default";
            setOption(false);
            // The window is opened after the option changed, and the flag is read from this new
            // window; the design's own window, already open, is not checked again.
            TSPStructureDlgBase* nested = OpenStructure(window, custom);
            ASSERT_TRUE(nested);
            EXPECT_FALSE(nested->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
            nested->close();
            journey::Pump();
            setOption(true);
            // The pointer is replaced rather than reused, as the window it named has been closed.
            nested = OpenStructure(window, custom);
            ASSERT_TRUE(nested);
            EXPECT_TRUE(nested->windowFlags().testFlag(Qt::WindowStaysOnTopHint)) << "the window opened again";
        });
}

// The nested window's first voice line names its parent's count, which the design's own voice
// list changes.
TEST(JourneyDesignerWindows, ANestedWindowsVoiceListFollowsItsParentsVoiceCount)
{
    WithDesign(
        [](TAForm_Main*, journey::Answers&, TRizudUdivDesignHost&, TSPStructureDlgBase& window, TSPBAse& custom) {
            TSPStructureDlgBase* nested = OpenStructure(window, custom);
            ASSERT_TRUE(nested);
            // Both windows have a list of this name, so each is looked up within its own window.
            auto* voices = journey::Child<QComboBox>(&window, "cmbxVoices");
            auto* nestedVoices = journey::Child<QComboBox>(nested, "cmbxVoices");
            ASSERT_TRUE(voices && nestedVoices);
            // Two different counts in turn: the second has to change the nested list again, so a
            // line that is merely right once doesn't pass.
            for (const char* count : {"6", "2"}) {
                JOURNEY_STEP(std::string("the design's voices set to ") + count);
                // findText matches the whole text by default, so "6" would not stop at an entry
                // such as "16".
                const int index = voices->findText(count);
                ASSERT_GE(index, 0);
                // Arrow keys on the closed list, as a user steps through it.
                voices->setFocus();
                // Each press must move the list, or the ASSERT ends the loop, which would
                // otherwise never finish on a key that has no effect. The voice count passes
                // through the entries in between on its way.
                while (voices->currentIndex() != index) {
                    const int before = voices->currentIndex();
                    QTest::keyClick(voices, before < index ? Qt::Key_Down : Qt::Key_Up);
                    ASSERT_NE(voices->currentIndex(), before) << "the key did not move the list";
                }
                journey::Pump(20);
                // The parent's line is entry 0 of the nested list; with six voices it has to read
                // "Parent=6 Voices".
                EXPECT_EQ(nestedVoices->itemText(0).toStdString(), std::string("Parent=") + count + " Voices");
            }
        });
}

// The knob's picture on the open panel follows its value wherever the value comes from while the
// song plays: turned on the panel, and set by a preset chosen in the designer.
TEST(JourneyDesignerWindows, AKnobTurnedOrSetByAPresetRedrawsTheOpenPanelWhilePlaying)
{
    WithStudio([](TAForm_Main* main, journey::Answers&) {
        TRizudUdivDesignHost* card = nullptr;
        TSPStructureDlgBase* window = journey::NewPlugin(main, card);
        ASSERT_TRUE(window);
        TSPBAse* knob = journey::AddModule(*window, {20, 30}, "Panel Controls/Knob");
        TSPBAse* out = journey::AddModule(*window, {220, 30}, "IO/Plugin Output");
        ASSERT_TRUE(knob && out);
        journey::Wire(*window, *knob, 0, *out, 0);
        TAForm_SPPanelDlg* panel = journey::OpenPanelWindow(*window);
        ASSERT_TRUE(panel);
        // The drag below has to turn the knob, so Design Mode is off before the first picture is
        // taken. trigger() toggles, so calling it without the isChecked test could switch the mode
        // on.
        if (QAction* mode = journey::FindMenuAction(&panel->Menu(), "Design Mode"); mode && mode->isChecked())
            mode->trigger();
        // The cast is unchecked and relies on the module having been created from "Panel
        // Controls/Knob".
        auto& control = static_cast<TSPGuiControl&>(*knob);
        // Pending repaints are pumped through before the grab. The cut to the control's own area
        // keeps changes elsewhere on the panel out of the comparison.
        const auto picture = [&] {
            journey::Pump(50);
            const QRect area(control.PanelLeft, control.PanelTop, control.ControlWidth, control.ControlHeight);
            return panel->PanelView().grab().toImage().copy(area);
        };
        // Value and picture are taken together before anything changes, as the preset has to bring
        // back exactly this pair at the end.
        const float start = control.GetValue(-1);
        const QImage before = picture();
        {
            JOURNEY_STEP("Menu > Save preset in the designer, named Start");
            tlv_test::ModalAnswerer answers;
            answers.Then([](QWidget* m) {
                m->findChild<QLineEdit*>("edtPresetName")->setText("Start");
                tlv_test::ClickChild(m, "btnOk");
            });
            QTest::mouseClick(journey::Child<QPushButton>(window, "btnMenu"), Qt::LeftButton);
            ASSERT_TRUE(journey::ChoosePopup("Save preset"));
            journey::Pump();
            ASSERT_EQ(answers.Answered(), 1);
        }
        // Playback starts after the preset is saved and runs until Stop at the end, so both the
        // turn and the preset reach the panel while the song plays.
        ASSERT_TRUE(journey::PlayCardOnATrack(main, *card));
        {
            JOURNEY_STEP("the knob turned on the panel");
            const QPoint centre(control.PanelLeft + control.ControlWidth / 2,
                                control.PanelTop + control.ControlHeight / 2);
            // Y grows downwards, so subtracting 60 drags the knob upwards from its centre.
            journey::Drag(&panel->PanelView(), centre, centre - QPoint(0, 60));
            // Checked before the picture, to tell a drag that had no effect from a panel that
            // wasn't redrawn.
            ASSERT_NE(control.GetValue(-1), start) << "the drag did not turn the knob";
            EXPECT_NE(picture(), before) << "the panel still shows the knob where it was";
        }
        {
            JOURNEY_STEP("the preset chosen from the designer's preset list");
            auto* presets = journey::Child<QComboBox>(window, "cmbxPresets");
            ASSERT_TRUE(presets);
            // Matching the end finds the preset even when its entry has other text before the
            // name.
            const int index = presets->findText("Start", Qt::MatchEndsWith);
            ASSERT_GE(index, 0) << "the saved preset is not in the list";
            presets->setFocus();
            // With nothing selected, one Down key lands on the first entry, so the check below
            // holds only while Start comes first. The key matters too: a combo box sends its
            // activated signal for a user's choice, not for setCurrentIndex.
            presets->setCurrentIndex(-1);
            QTest::keyClick(presets, Qt::Key_Down);
            ASSERT_EQ(presets->currentIndex(), index);
            // The value may arrive some time after the key, so it is polled. The comparison is
            // exact: the preset must restore the very number saved.
            ASSERT_TRUE(journey::PumpUntil([&] { return control.GetValue(-1) == start; }, 2000))
                << "the preset did not set the knob";
            EXPECT_EQ(picture(), before) << "the panel does not show the preset's knob";
        }
        // The song is stopped within Body, before WithStudio goes on to end the studio.
        ASSERT_TRUE(journey::ChooseMenu(main, "Transport/Stop (Space)"));
        journey::Pump();
    });
}

} // namespace
