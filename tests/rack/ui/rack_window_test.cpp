// The rack window as the user meets it: a card chosen from the right-click menu is drawn at
// once, the card menu's items open their windows and offer tracks, every edit marks the song so
// that closing asks to save, and the top bar's routing and key-map buttons act.
#include <filesystem>
#include <atomic>
#include <thread>

#include <QtCore/QPointer>
#include <QtGui/QPaintEvent>
#include <QtGui/QMouseEvent>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDialog>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSlider>
#include <gtest/gtest.h>

#include "foundation/application_hooks.h"
#include "foundation/global_section.h"
#include "foundation/help_topics.h"
#include "foundation/post_back.h"
#include "foundation/file_utils.h"
#include "foundation/folders.h"
#include "foundation/settings.h"
#include "platform/path_lookup.h"
#include "platform/crash_marker.h"
#include "rack/gui_rack_lock.h"
#include "hung_card.h"
#include "rack/rack_file.h"
#include "test_files.h"
#include "../../views/support/menu_path.h"
#include "modal_answerer.h"
#include "platform/dialog_types.h"
#include "platform/dispatcher.h"
#include "plugins/param_ctrl_map.h"
#include "plugins/vst_host_card.h"
#include "sampler/sampler.h"
#include "structure/structure_files.h"
#include "../../plugins/support/vst_fixtures.h"
#include "widgets/ui/kit_user_interface.h"
#include "rack/rack_connections.h"
#include "rack/rack_midi.h"
#include "structure/design_card.h"
#include "rack/ui/card_parameters_window.h"
#include "rack/ui/rack_window_hooks.h"
#include "rack/ui/synth_form.h"
#include "song/sequencer.h"
#include "song/sequencer_track.h"
#include "song/sequencer_tracks.h"
#include "song/track_master.h"
#include "support/rack_fixture.h"
#include "widgets/ui/pc_key_map_form.h"

using namespace rack_test;

namespace {

// Counts the paints a widget gets and joins the regions they paint.
class PaintCounter : public QObject {
public:
    // The counter watches from outside, as an event filter. Qt forgets a filter that is destroyed,
    // so a counter may be a local that ends before its widget.
    explicit PaintCounter(QWidget* W) { W->installEventFilter(this); }
    int Paints = 0;
    QRegion Painted;
    bool eventFilter(QObject*, QEvent* E) override
    {
        if (E->type() == QEvent::Paint) {
            ++Paints;
            // Regions are joined in the watched widget's own coordinates, so a test can ask
            // whether a given point was ever repainted.
            Painted += static_cast<QPaintEvent*>(E)->region();
        }
        // Returning false passes the event on. With true the widget would not paint at all.
        return false;
    }
};

// A project's rack and song in the rack's own window.
class RackWindow : public ::testing::Test {
protected:
    // The order of these members matters: the song is built on the rack and the track master on
    // the song, and they are destroyed the other way round, so the rack outlives both.
    RackFixture F;
    TSequencer Seq{F.Rack.get()};
    TTrackMaster Master{Seq};
    std::unique_ptr<TAForm_Synth> Form;
    tlv_test::ScriptedUserInterface Ui;

    void SetUp() override
    {
        // Posted refreshes reach the window as in the running program.
        InitPostBack();
        rack::ui::InstallRackWindowHooks();
        F.Rack->Sequencer = &Seq;
        Form = std::make_unique<TAForm_Synth>(*F.Rack);
        Form->resize(760, 540);
        Form->show();
        // A window that is not exposed gets no paints. A fatal failure here makes the test body be
        // skipped.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
        Settle();
        // Both marks are cleared after Settle, so work posted while the window opened cannot set
        // them later. From here on Edited() tells of the test's own actions.
        Seq.Modified = false;
        F.Rack->SetRackModified(false);
    }
    void TearDown() override
    {
        // The parameters window shows a card of this rack, so it goes before the rack's window and
        // well before the cards.
        rack::ui::FreeCardParameters(*F.Rack);
        Form.reset();
        // The song is destroyed before the rack, which would otherwise be left pointing at a song
        // that is gone.
        F.Rack->Sequencer = nullptr;
        FinalizePostBack();
    }
    rack::RackAreaWidget& Area() { return Form->Area(); }
    QWidget* View() { return Area().viewport(); }
    // Posted work and Qt's events, as the running program's loop would take them.
    void Settle()
    {
        // A posted call can cause Qt events, and an event can post another call, so one round is
        // not enough. The fixed number also keeps a repeating timer from holding the test here.
        for (int i = 0; i < 3; ++i) {
            plat::Dispatcher::Instance().Pump();
            QApplication::processEvents();
        }
    }
    // Delivers a bare press, in view coordinates, straight to the handler. The call returns when
    // the press has been handled, so the menu or level bar it opens can be read on the next line.
    void Press(QPoint At, Qt::MouseButton Button)
    {
        QMouseEvent e(QEvent::MouseButtonPress, QPointF(At), View()->mapToGlobal(QPointF(At)), Button, Button,
                      Qt::NoModifier);
        QApplication::sendEvent(View(), &e);
    }
    // The path under the menu the last right-click opened, triggered.
    bool Choose(const std::vector<QString>& Path)
    {
        QAction* item = views_test::MenuItem(Area().PopupMenu(), QStringList(Path.begin(), Path.end()));
        // A disabled item counts as missing. The result says that the item was triggered, not that
        // its command succeeded.
        if (!item || !item->isEnabled()) return false;
        item->trigger();
        return true;
    }
    // The rack's parameters window while it is shown.
    static TAForm_RizudUdiv* ShownParameters()
    {
        // Looks through the application's top-level windows, so a parameters window that exists
        // but is hidden gives null.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* p = qobject_cast<TAForm_RizudUdiv*>(w); p && p->isVisible()) return p;
        return nullptr;
    }
    QStringList Captions()
    {
        // Separators are listed as "-", which lets a test compare the grouping along with the
        // captions.
        QStringList list;
        for (QAction* a : Area().PopupMenu()->actions())
            list << (a->isSeparator() ? QStringLiteral("-") : a->text());
        return list;
    }
    // A test card's box at (100, 100) and a right-click on it.
    TDSPPLuginX& CardWithMenu(rack::CardFactory Factory = MakeEffect)
    {
        // The box has its corner at (100, 100), so the press at (110, 110) falls ten pixels inside
        // it and opens the card's menu, not the add menu of the empty area.
        TRizudUdivRecord* record = F.Add(Factory, false, 100, 100);
        EXPECT_NE(record, nullptr);
        View()->repaint();
        Press({110, 110}, Qt::RightButton);
        EXPECT_NE(Area().PopupMenu(), nullptr);
        return *record->Card();
    }
    // A card the rack makes from its library name or file, its box at (100, 100), right-clicked.
    TDSPPLuginX* LibraryCardWithMenu(const std::string& Name)
    {
        // Null when the rack cannot make the card. Callers assert on the result before they use
        // the menu.
        if (!F.Rack->CreateCard(Name, 100, false, F.Rack->NextFreeCardId(), 100)) return nullptr;
        Settle();
        // Whatever creating the card marked is wiped here, so a later Edited() speaks for the menu
        // command alone. CardWithMenu does not do this.
        Seq.Modified = false;
        F.Rack->SetRackModified(false);
        View()->repaint();
        Press({110, 110}, Qt::RightButton);
        return F.Rack->LastAdded->Card();
    }
    QAction* Item(const QString& Caption)
    {
        // Looks at the menu's top level only and triggers nothing, so a test can read an item's
        // check mark or tip first. Submenu items need a path, as in Choose.
        for (QAction* a : Area().PopupMenu()->actions())
            if (a->text() == Caption) return a;
        return nullptr;
    }
    // An edit has to mark the song and the rack. With one mark missing this is false.
    bool Edited() const { return Seq.Modified && F.Rack->RackModified(); }
};

// The process-wide sampler for one test; the rack's cards that use it go first.
struct GlobalSamplerScope {
    // The sampler is created before the test makes any card that needs it, so this object must be
    // declared ahead of such cards.
    explicit GlobalSamplerScope(TSynth& Rack) : rack(Rack) { CreateGlobalSampler(); }
    ~GlobalSamplerScope()
    {
        // The parameters window goes first, then the cards, and the sampler last, since each may
        // still use the next. As a local of the test, this runs before the fixture's TearDown.
        rack::ui::FreeCardParameters(rack);
        rack.RemoveAllCards();
        rack.NewRack();
        FreeGlobalSampler();
    }
    TSynth& rack;
};

// Item compares whole texts, so these must match the menu's captions to the letter.
constexpr char kSamplerProgramChange[] = "MIDI Program Change To SoundFont Synth(Otherwise Plugin Programs)";
constexpr char kVstPassThrough[] = "Volume, Pan, And Program Change CC to VST";

} // namespace

TEST_F(RackWindow, ACardChosenFromTheMenuIsDrawnWithoutAnotherClick)
{
    PaintCounter counter(View());
    Press({200, 150}, Qt::RightButton);
    ASSERT_TRUE(Choose({"Native", "Effects", "Reverb", "Freeverb"}));
    // Taken after the menu choice and before the posted work runs. The growth checked below
    // therefore comes from the refresh that adding the card posted, with no further mouse event.
    const int before = counter.Paints;
    Settle();
    EXPECT_GT(counter.Paints, before);
    EXPECT_TRUE(Edited());
}

TEST_F(RackWindow, TheAddMenuListsItsItemsInOrderWithNewPlugin)
{
    // No card has been placed here, so the press opens the menu for adding plug-ins.
    Press({300, 300}, Qt::RightButton);
    const QStringList captions = Captions();
    // The entries above these are left open, so the menu may grow at its top. Only the last
    // sixteen, separators included, are fixed in order.
    const QStringList tail{"-",
                           "Plugin Explorer",
                           "Open VST...",
                           "-",
                           "New Plugin",
                           "Clear Plugins",
                           "-",
                           "Mute All",
                           "Mute All Instruments",
                           "UnMute All",
                           "Solo Random",
                           "-",
                           "Load plugins setup",
                           "Save plugins setup",
                           "CPU Monitor",
                           "Options"};
    // With fewer captions the start position given to mid below would be negative.
    ASSERT_GE(captions.size(), tail.size());
    EXPECT_EQ(captions.mid(captions.size() - tail.size()), tail);
    for (QAction* a : Area().PopupMenu()->actions())
        if (a->text() == "New Plugin") EXPECT_EQ(a->statusTip(), "Create new Modulith plugin");
}

TEST_F(RackWindow, NewPluginMakesADesignCardAndOpensItsDesigner)
{
    TDSPPLuginX* opened = nullptr;
    // The hook is shared by the whole process, so the earlier one is kept and put back at the end.
    const auto saved = sct::DesignCardWindowHooks().ShowDesignWindow;
    // Stands in for the designer window: it notes the card it is given and reports the window as
    // shown, so nothing opens on screen.
    sct::DesignCardWindowHooks().ShowDesignWindow = [&](TRizudUdivDesignHost& Card) {
        opened = &Card;
        return true;
    };
    Press({240, 200}, Qt::RightButton);
    const int32_t before = F.Rack->Cards.Count();
    ASSERT_TRUE(Choose({"New Plugin"}));
    ASSERT_EQ(F.Rack->Cards.Count(), before + 1);
    EXPECT_EQ(F.Rack->LastAdded->LibraryName, "SPSCDESIGN1LIB.DLL");
    // The same object, not merely the same kind of card: the designer must open on the card the
    // rack has just added.
    EXPECT_EQ(opened, F.Rack->LastAdded->Card());
    EXPECT_TRUE(Edited());
    sct::DesignCardWindowHooks().ShowDesignWindow = saved;
}

TEST_F(RackWindow, ParametersOpensTheCardParametersWindowOnTheCard)
{
    TDSPPLuginX& card = CardWithMenu();
    ASSERT_TRUE(Choose({"Parameters"}));
    TAForm_RizudUdiv* shown = ShownParameters();
    ASSERT_NE(shown, nullptr);
    // Compares addresses, so a window on another card of the same kind would fail.
    EXPECT_EQ(shown->List().Card(), &card);
    // The rack keeps its own record of the window's state, which must agree with what is on
    // screen.
    EXPECT_TRUE(F.Rack->ParameterWindow.Visible);
}

TEST_F(RackWindow, ACardsBarsRequestRepaintsItsBoxAndItsParameterRowsFromAnyThread)
{
    TDSPPLuginX& card = CardWithMenu();
    ASSERT_TRUE(Choose({"Parameters"}));
    TAForm_RizudUdiv* parameters = ShownParameters();
    ASSERT_NE(parameters, nullptr);
    // Paints still due from opening the window are taken now, so the counters below do not see
    // them.
    Settle();
    // The request is made once from the window's thread and once from another. That thread is
    // joined before Settle, so its request is already waiting when the posted work runs, and the
    // painting happens on the window's thread.
    for (const bool audioThread : {false, true}) {
        SCOPED_TRACE(audioThread);
        PaintCounter box(View()), rows(parameters->Rows());
        if (audioThread)
            std::thread([&] { card.CallHost(rack::kRepaintBars); }).join();
        else
            card.CallHost(rack::kRepaintBars);
        Settle();
        EXPECT_GT(box.Paints, 0);
        // (110, 110) lies in the card's box and (600, 450) far from it. Together they show that
        // the box was repainted and that the request did not refresh the whole view.
        EXPECT_TRUE(box.Painted.contains(QPoint(110, 110)));
        EXPECT_FALSE(box.Painted.contains(QPoint(600, 450))) << "only the box";
        EXPECT_GT(rows.Paints, 0);
    }
}

TEST_F(RackWindow, AFileChooserFromACardWindowThatStaysOnTopStandsOnThatWindow)
{
    CardWithMenu();
    ASSERT_TRUE(Choose({"Parameters"}));
    TAForm_RizudUdiv* parameters = ShownParameters();
    ASSERT_NE(parameters, nullptr);
    // The case rests on this flag: a chooser that belonged to another window could open behind one
    // that stays on top.
    ASSERT_TRUE(parameters->windowFlags() & Qt::WindowStaysOnTopHint);
    // The menu must be out of the way before the parameters window can become the active one.
    Area().PopupMenu()->close();
    Settle();
    parameters->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(parameters));
    kit::KitUserInterface qtUi;
    // For this step the Qt interface replaces the scripted one, so that a real chooser opens with
    // a real parent. The call returns the interface it replaces, which is put back after the
    // trigger.
    plat::UserInterface* scripted = plat::InstallUserInterface(&qtUi);
    QWidget* owner = nullptr;
    tlv_test::ModalAnswerer answerer;
    // Set up beforehand because trigger() below does not return while the chooser is open. The
    // answerer notes its parent, then closes it with Escape so that nothing is loaded.
    answerer.Then([&](QWidget* Modal) {
        owner = Modal->parentWidget();
        QTest::keyClick(Modal, Qt::Key_Escape);
    });
    // The menu is not popped up here, so the signal is sent by hand to let its handlers prepare
    // the items before they are searched.
    emit parameters->Tools()->aboutToShow();
    QAction* load = nullptr;
    for (QAction* a : parameters->Tools()->actions())
        if (a->text() == "Load Preset") load = a;
    ASSERT_NE(load, nullptr);
    load->trigger();
    plat::InstallUserInterface(scripted);
    EXPECT_EQ(answerer.Answered(), 1);
    EXPECT_EQ(owner, parameters);
}

TEST_F(RackWindow, ACardWithoutAnEditorOpensItsParametersOnADoubleClick)
{
    TRizudUdivRecord* record = F.Add(MakeEffect, false, 100, 100);
    ASSERT_NE(record, nullptr);
    // A precondition: only a card without an editor shows that the double click falls back to the
    // parameters window.
    ASSERT_FALSE(record->Card()->HasEditor());
    View()->repaint();
    QTest::mouseDClick(View(), Qt::LeftButton, {}, {110, 110});
    TAForm_RizudUdiv* shown = ShownParameters();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->List().Card(), record->Card());
}

TEST_F(RackWindow, ATracksPluginEditorOfACardWithoutAnEditorIsItsParametersWindow)
{
    TRizudUdivRecord* record = F.Add(MakeEffect, false, 100, 100);
    ASSERT_NE(record, nullptr);
    auto* track = new TSequencerTrack(&Seq.Tracks(), &Seq);
    track->SetParent(&Seq.Root());
    track->TrackType = ttSynth;
    track->Port = int16_t(record->Card()->PortNumber);
    // The output is looked up from the track's type and port, so both are set first. The port is
    // the card's own number, which is how the track finds this card.
    track->ResolveOutput();
    track->ShowPluginEditor();
    ASSERT_NE(ShownParameters(), nullptr);
    EXPECT_EQ(ShownParameters()->List().Card(), record->Card());
}

TEST_F(RackWindow, PropertiesRenamesTheCardAndMarksTheSong)
{
    TDSPPLuginX& card = CardWithMenu();
    tlv_test::ModalAnswerer answerer;
    // The dialog blocks Choose until it is closed, so its answer has to be waiting before the item
    // is triggered.
    answerer.Then([](QWidget* Modal) {
        auto* caption = Modal->findChild<QLineEdit*>("edtCaption");
        // Selecting the old caption lets the typed text replace it. Otherwise "Hall" would be
        // added to what is there.
        caption->selectAll();
        QTest::keyClicks(caption, "Hall");
        tlv_test::ClickChild(Modal, "Ok");
    });
    ASSERT_TRUE(Choose({"Properties"}));
    EXPECT_EQ(answerer.Answered(), 1);
    EXPECT_EQ(card.ProductString, "Hall");
    EXPECT_TRUE(Edited());
}

TEST_F(RackWindow, AboutShowsTheCardsNameAuthorAndVersion)
{
    TDSPPLuginX& card = CardWithMenu();
    // Changed after the menu was opened, so the box must read the card when About is chosen, not
    // when the menu is prepared.
    card.EffectName = "Echo";
    card.VendorString = "Tolvane";
    card.Version = 3;
    QStringList texts;
    tlv_test::ModalAnswerer answerer;
    answerer.Then([&](QWidget* Modal) {
        EXPECT_EQ(Modal->windowTitle(), "About ...");
        for (QLabel* l : Modal->findChildren<QLabel*>())
            texts << l->text();
        // A click on the box itself closes it too. The texts are collected before that, while the
        // labels exist.
        QTest::mouseClick(Modal, Qt::LeftButton);
    });
    ASSERT_TRUE(Choose({"About"}));
    EXPECT_EQ(answerer.Answered(), 1);
    EXPECT_TRUE(texts.contains("Echo"));
    EXPECT_TRUE(texts.contains("Author : Tolvane"));
    EXPECT_TRUE(texts.contains("Version : 3"));
}

// The about box closes by its default button, by Return on it and by Escape, which cancels.
TEST_F(RackWindow, AboutClosesByItsOkButtonReturnAndEscape)
{
    CardWithMenu();
    struct Case {
        const char* How;
        int Result;
    } cases[] = {{"Ok", mrOk}, {"Return", mrOk}, {"Escape", mrCancel}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.How);
        // Neither mrOk nor mrCancel, so a box that never reports its end cannot pass by accident.
        int result = -1;
        tlv_test::ModalAnswerer answerer;
        answerer.Then([&](QWidget* Modal) {
            auto* dialog = qobject_cast<QDialog*>(Modal);
            ASSERT_NE(dialog, nullptr);
            // The finished signal carries the dialog's result code, which keeps mrOk and mrCancel
            // apart after the box has closed.
            QObject::connect(dialog, &QDialog::finished, [&result](int R) { result = R; });
            auto* ok = Modal->findChild<QPushButton*>("btnOk");
            ASSERT_NE(ok, nullptr);
            EXPECT_TRUE(ok->isDefault());
            const std::string how = c.How;
            // Keys go to the widget that has the focus, as from a keyboard, and to the box when
            // nothing has it. Return therefore also depends on where the focus stands when the box
            // opens.
            if (how == "Ok")
                QTest::mouseClick(ok, Qt::LeftButton);
            else
                QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : Modal,
                                how == "Return" ? Qt::Key_Return : Qt::Key_Escape);
        });
        ASSERT_TRUE(Choose({"About"}));
        EXPECT_EQ(answerer.Answered(), 1);
        EXPECT_EQ(result, c.Result);
    }
}

TEST_F(RackWindow, HelpOpensTheCardsTopic)
{
    TDSPPLuginX& card = CardWithMenu();
    card.HelpContext = 4321;
    Press({110, 110}, Qt::RightButton); // prepared again with the topic
    // Ties the number in the card's HelpContext to a topic name. The viewer is asked for a page
    // named after the topic, not for the number.
    RegisterHelpTopic("rack_test_topic", 4321);
    AcquireHelpComponent();
    std::string shown;
    auto saved = fnd::Hooks().HelpViewer;
    // Catches the target in place of a viewer. True tells the caller that the help was shown.
    fnd::Hooks().HelpViewer = [&](const std::string& Target) {
        shown = Target;
        return true;
    };
    EXPECT_TRUE(Choose({"Help ..."}));
    fnd::Hooks().HelpViewer = saved;
    ReleaseHelpComponent();
    // The list of topics is shared by the process, so the test's own entry is taken out again.
    std::erase_if(HelpTopics, [](const THelpXTopic& t) { return t.Name == "rack_test_topic"; });
    // Only the page's name is checked, as the folder before it depends on the installation.
    EXPECT_NE(shown.find("rack_test_topic.htm"), std::string::npos) << shown;
}

TEST_F(RackWindow, CreateTrackOffersATrackForTheCardEvenWithTheDialogSwitchedOff)
{
    // With this setting off a new card does not bring up the offer by itself. Choosing "Create
    // Track" must ask all the same.
    IniWriteBool("NEWPLUGINTRACKSDLG", "SHOWEVERYTIME", false);
    int asked = 0;
    // The comma expression counts the question and then returns true, which accepts the offered
    // choice.
    Seq.Tracks().OnNewPluginTrackDialog = [&](song::NewPluginTrackChoice&) { return ++asked, true; };
    TDSPPLuginX& card = CardWithMenu(MakeInstrument);
    ASSERT_TRUE(Choose({"Create Track"}));
    IniWriteBool("NEWPLUGINTRACKSDLG", "SHOWEVERYTIME", true);
    EXPECT_EQ(asked, 1);
    const TRizudUdivRecord* record = F.Rack->GetCardRecordById(card.PortNumber);
    // The track is looked up by the card's view, so it must be bound to this very card and not
    // just exist.
    EXPECT_NE(Seq.Tracks().FindByPlugin(&record->View, 0), nullptr);
}

TEST_F(RackWindow, AddingACardMarksTheSongSoClosingAsksToSave)
{
    Press({200, 150}, Qt::RightButton);
    ASSERT_TRUE(Choose({"Native", "Effects", "Reverb", "Freeverb"}));
    // Cancel is the answer that keeps the project open, so QuerySave must return false. The
    // scripted message has to be announced before the call that shows it.
    Ui.ExpectMessage("Save changes to project", mrCancel);
    EXPECT_FALSE(Seq.QuerySave());
}

TEST_F(RackWindow, CardMenuEditsMarkTheSong)
{
    for (const char* item : {"Center Pan", "Mute", "Solo"}) {
        SCOPED_TRACE(item);
        // Each item gets an empty rack and a new card, so a mute or solo from the previous pass is
        // gone and the box at (100, 100) is the only one there.
        F.Rack->RemoveAllCards();
        F.Rack->NewRack();
        CardWithMenu();
        // Cleared after the card is added, so that adding it cannot pass for the edit under test.
        Seq.Modified = false;
        F.Rack->SetRackModified(false);
        ASSERT_TRUE(Choose({item}));
        EXPECT_TRUE(Edited());
    }
}

TEST_F(RackWindow, AClickOnAWireShowsItsLevelBarAndARightClickOffersToDeleteIt)
{
    TRizudUdivRecord* record = F.Add(MakeEffect, false, 60, 60);
    ASSERT_NE(record, nullptr);
    TDSPPLuginX& card = *record->Card();
    // The wire runs from the effect to the rack's master, the only wire in this rack, so it is the
    // first in the list.
    F.Wire(card, *F.Rack->Master);
    View()->repaint(); // lays the wires out
    ASSERT_EQ(F.Rack->Wiring->Wires.size(), 1u);
    // The middle of the wire's band, in the view.
    const auto& band = F.Rack->Wiring->Wires[0].Band;
    QPoint middle;
    // The band is a four-cornered area, and the mean of its corners lies on the wire. Corners with
    // x at 100, 104, 204 and 200 add up to 608, and 608 / 4 gives 152.
    for (size_t i = 0; i < 4; ++i)
        middle += QPoint(band[i].X, band[i].Y);
    middle /= 4;
    const TPoint s = Area().ScrollOffset();
    // The band is in the rack's coordinates and a press in the view's, so the scroll offset is
    // taken off. The check below adds it back before asking the wire.
    middle -= QPoint(s.X, s.Y);
    ASSERT_TRUE(F.Rack->Wiring->Wires[0].Contains(middle.x() + s.X, middle.y() + s.Y));

    Press(middle, Qt::LeftButton);
    QSlider* bar = Area().LevelBar();
    ASSERT_TRUE(bar->isVisible());
    // A new wire passes its signal unchanged, so the bar opens at the unity mark.
    EXPECT_EQ(bar->value(), rack::kWireBarUnity);
    // Zero on this bar is not silence but the loudest setting tested here, a gain of 2.0.
    bar->setValue(0);
    // A wire is kept as two records, one at the output and one at the input. Both must carry the
    // new gain.
    const TConnectionRecord& out = *card.AudioOutputs[0].Connections[0];
    const TConnectionRecord& in = *F.Rack->Master->AudioInputs[0].Connections[0];
    EXPECT_FLOAT_EQ(out.Gain, 2.0f);
    EXPECT_FLOAT_EQ(in.Gain, 2.0f);
    EXPECT_TRUE(Edited());

    // A press away from the wire puts the bar away.
    Press({700, 500}, Qt::LeftButton);
    EXPECT_FALSE(bar->isVisible());
    // Edited() needs both marks, so clearing the song's alone is enough to make the last check
    // depend on the deletion.
    Seq.Modified = false;
    Press(middle, Qt::RightButton);
    // Compares the complete menu of a wire, so any added or reordered item shows here.
    EXPECT_EQ(Captions(), (QStringList{"Delete Connection", "Oscilloscope", "Stream To Disk"}));
    ASSERT_TRUE(Choose({"Delete Connection"}));
    EXPECT_TRUE(card.AudioOutputs[0].Connections.empty());
    EXPECT_TRUE(Edited());
}

TEST_F(RackWindow, TheRoutingMenuSetsTheSongsMidiInputMode)
{
    // Stored before the button is clicked, since the menu takes its check mark from this byte when
    // it opens.
    Seq.ProjectSettings.SetByte(0, rack::kActivePlugin);
    QTest::mouseClick(Form->findChild<QPushButton*>("QuickButton1"), Qt::LeftButton);
    QMenu* menu = Form->PopupMenu();
    ASSERT_NE(menu, nullptr);
    QAction* tracks = nullptr;
    for (QAction* a : menu->actions()) {
        if (a->text() == "MIDI to active plugin") EXPECT_TRUE(a->isChecked());
        if (a->text() == "MIDI to tracks by channel") tracks = a;
    }
    ASSERT_NE(tracks, nullptr);
    tracks->trigger();
    // The choice goes back into the same byte of the song's settings, so the mode belongs to the
    // project.
    EXPECT_EQ(Seq.ProjectSettings.Byte(0), rack::kTracksByChannel);
}

TEST(RackWindowSettings, TheRacksSettingsFileIsReadWhenTheWindowComesAndWrittenWhenItGoes)
{
    tlv_test::FakeHome home;
    // The folder is a global of the process. It points into a temporary home during the test and
    // is set back at the end.
    const std::string savedConfig = ConfigFolder;
    ConfigFolder = home.Path() + "/data/";
    fnd::ForceFolders(ConfigFolder + "Config/");
    rack::RackSettingsRecord stored = rack::kDefaultRackSettings;
    // Slot 8 is used because its effect can be seen: each card added later takes it as its
    // OverloadLimit.
    stored[8] = 200; // the cards' overrun limit
    ASSERT_TRUE(SaveRackSettings(stored));
    {
        RackFixture f;
        // Building the window reads the file into the rack, so the settings are compared with no
        // further call.
        TAForm_Synth form(*f.Rack);
        EXPECT_EQ(f.Rack->RackSettings, stored);
        TRizudUdivRecord* card = f.Add(MakeEffect);
        ASSERT_NE(card, nullptr);
        EXPECT_EQ(card->Card()->OverloadLimit, 200);
        // With the file removed while the window is open, finding it after the block proves that
        // the window wrote it on its way out.
        std::remove(rack::RackSettingsFileName().c_str());
    }
    rack::RackSettingsRecord read{};
    LoadRackSettings(read);
    EXPECT_EQ(read, stored);
    EXPECT_TRUE(plat::FileExists(rack::RackSettingsFileName()));
    ConfigFolder = savedConfig;
}

TEST_F(RackWindow, KeyMapShowsTheKeyboardMap)
{
    QTest::mouseClick(Form->findChild<QPushButton*>("SpeedButton1"), Qt::LeftButton);
    QWidget* map = nullptr;
    // The map is found by class name among the visible top-level windows, so its being created but
    // not shown would fail.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->inherits("TfrmPCKeyMap")) map = w;
    EXPECT_NE(map, nullptr);
    // The map belongs to the process and not to this window, so it is freed here and not by
    // TearDown.
    FreePCKeyMapForm();
}

TEST_F(RackWindow, ProgramChangeOnASamplerCardTogglesItsOptionAndSaysWhenItTakesEffect)
{
    // Declared before the card is made, since a sampler card needs the sampler for as long as it
    // lives.
    GlobalSamplerScope global(*F.Rack);
    TDSPPLuginX* card = LibraryCardWithMenu("zrpsamplercardlib.dll");
    ASSERT_NE(card, nullptr);
    ASSERT_EQ(card->EffectName, "Sampler1");
    // Sampler1 starts with the option on.
    for (const bool on : {false, true}) {
        SCOPED_TRACE(on);
        QAction* item = Item(kSamplerProgramChange);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->isChecked(), !on);
        Ui.ExpectMessage("Save and re-open the song for these changes to take effect.", mrOk);
        item->trigger();
        EXPECT_TRUE(Ui.AllAnswered());
        EXPECT_TRUE(Edited());
        Seq.Modified = false;
        // Opens the menu anew so that its check mark follows the option. That is why the item is
        // fetched again in each pass.
        Press({110, 110}, Qt::RightButton);
    }
    EXPECT_TRUE(Item(kSamplerProgramChange)->isChecked());
}

TEST_F(RackWindow, ProgramChangeOnAVstCardRoutesVolumePanAndProgramsToThePlugin)
{
    tlv_test::TempDir info;
    cards_test::ProbeInFolder probe(info.File("info"));
    // Null both when the rack could not make the card and when it made one of another type. The
    // assertion below covers the two.
    auto* card = dynamic_cast<TVSTPluginMaster*>(LibraryCardWithMenu(cards_test::Fixture("synth")));
    ASSERT_NE(card, nullptr);
    QAction* item = Item(kVstPassThrough);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->statusTip(),
              "Normally, vol and pan is for the plugin host, but can be routed to the VST directly from here.");
    EXPECT_FALSE(item->isChecked());
    item->trigger();
    EXPECT_TRUE(card->MidiPassThrough);
    EXPECT_TRUE(Edited());
    // The state is read from a freshly opened menu, which shows that the mark comes from the card
    // and not from the item just clicked.
    Press({110, 110}, Qt::RightButton);
    ASSERT_NE(Item(kVstPassThrough), nullptr);
    EXPECT_TRUE(Item(kVstPassThrough)->isChecked());
}

TEST_F(RackWindow, SavePluginInSongUnlinksTheDesignToAFileAndLinksItBack)
{
    tlv_test::TempDir dir;
    const std::string file = dir.File("Warm Pad.scd");
    {
        // An empty design is enough. It is gone at the end of the block, so the card works from
        // the file alone.
        TSPMaster design;
        ASSERT_TRUE(sct::SaveStructureFile(design.Root(), file, 1)) << design.Root().LastError;
    }
    auto* card = dynamic_cast<TRizudUdivDesignHost*>(LibraryCardWithMenu(file));
    ASSERT_NE(card, nullptr);
    // A card made from a design file starts with the design kept in the song, so the item's first
    // click unlinks it.
    ASSERT_TRUE(card->InSong);
    ASSERT_NE(Item("Save Plugin In Song"), nullptr);
    EXPECT_TRUE(Item("Save Plugin In Song")->isChecked());

    // A cancelled file choice keeps the design in the song.
    Ui.ExpectMessage("un-link a plugin design", mrOk).ExpectSaveFile(false);
    Item("Save Plugin In Song")->trigger();
    EXPECT_TRUE(Ui.AllAnswered());
    EXPECT_TRUE(card->InSong);
    EXPECT_FALSE(Edited());

    const std::string unlinked = dir.File("Unlinked.scd");
    // Three answers in the order they are asked for: the confirmation, the chosen file name, and
    // the notice that writing waits for the project's own save.
    Ui.ExpectMessage("un-link a plugin design", mrOk)
        .ExpectSaveFile(true, unlinked)
        .ExpectMessage("The file will only be saved when you save the project.", mrOk);
    Item("Save Plugin In Song")->trigger();
    EXPECT_TRUE(Ui.AllAnswered());
    EXPECT_FALSE(card->InSong);
    // From now on the design goes by the chosen file, no longer by the one the card was made from.
    EXPECT_EQ(card->Master().FileName, unlinked);
    EXPECT_TRUE(Edited());

    // Only the song's mark is cleared. Edited() needs both, so it still depends on the click
    // below.
    Seq.Modified = false;
    Press({110, 110}, Qt::RightButton);
    EXPECT_FALSE(Item("Save Plugin In Song")->isChecked());
    // Linking back needs no announced answers: it asks nothing and simply moves the design into
    // the song.
    Item("Save Plugin In Song")->trigger();
    EXPECT_TRUE(card->InSong);
    EXPECT_TRUE(Edited());
}

TEST_F(RackWindow, WhatsThisOnADesignCardExplainsWhereItsDesignIsKept)
{
    tlv_test::TempDir dir;
    const std::string file = dir.File("Pad.scd");
    {
        TSPMaster design;
        ASSERT_TRUE(sct::SaveStructureFile(design.Root(), file, 1)) << design.Root().LastError;
    }
    ASSERT_NE(LibraryCardWithMenu(file), nullptr);
    // The adjacent literals join into one text, so the spaces at their ends are part of the
    // message.
    Ui.ExpectMessage("Modulith files can be stored on disk or inside the project. When you store to disk and then "
                     "edit the file. The changes take effect for all songs that use the file like this. This "
                     "includes the programs or presets. If you need custom programs or edited the parameters save "
                     "the plugin file inside the project so that it will not affect other songs that use the plugin "
                     "file.",
                     mrOk);
    ASSERT_TRUE(Choose({"Whats this?"}));
    EXPECT_TRUE(Ui.AllAnswered());
}

// The maker's tool writes each Native card's factory bank into its preset folder and leaves
// the rack as it was; the item is in the menu but never shown.
TEST_F(RackWindow, RecreateAllFactoryBanksWritesEveryNativeCardsBankAndRemovesTheCards)
{
    tlv_test::TempDir presets;
    const std::string savedPresets = PresetsFolder;
    // The path ends in a slash because the folder is used as a prefix, like ConfigFolder above.
    PresetsFolder = presets.Path() + "/";
    Press({300, 300}, Qt::RightButton);
    QAction* item = views_test::MenuItem(Area().PopupMenu(), QStringList{"Options", "Recreate All Factory Banks"});
    ASSERT_NE(item, nullptr);
    EXPECT_FALSE(item->isVisible());
    const int32_t before = F.Rack->Cards.Count();
    // Triggered directly, as a hidden item cannot be clicked.
    item->trigger();
    PresetsFolder = savedPresets;
    // The tool adds cards to get at their banks, so an equal count shows that it removed them all
    // again.
    EXPECT_EQ(F.Rack->Cards.Count(), before);
    int banks = 0;
    // The search goes into subfolders because each card's presets have a folder of their own.
    // Other files written there are passed over.
    for (const auto& e : std::filesystem::recursive_directory_iterator(presets.Path())) {
        if (!e.is_regular_file() || e.path().filename().string().find("Factory Bank.fxb") == std::string::npos)
            continue;
        ++banks;
        // A bank of programs in the plug-in exchange format.
        const std::string head = tlv_test::ReadFileText(e.path().string()).substr(0, 12);
        // The first twelve bytes are a mark, a four-byte size that is not checked, and the kind.
        // "FxBk" holds programs as parameter values and "FBCh" holds them as one block of data.
        EXPECT_EQ(head.substr(0, 4), "CcnK") << e.path();
        EXPECT_TRUE(head.substr(8, 4) == "FxBk" || head.substr(8, 4) == "FBCh") << e.path();
    }
    // A lower limit and not an exact count, so a new Native card does not break the test.
    EXPECT_GT(banks, 20);
    EXPECT_TRUE(std::filesystem::exists(presets.Path() + "/fx/FreeVerb"));
}

TEST_F(RackWindow, TheOptionsCleanUpsAskFirstAndActOnEveryCard)
{
    TDSPPLuginX& a = CardWithMenu();
    TDSPPLuginX& b = *F.Add(MakeInstrument, false, 300, 300)->Card();
    constexpr int32_t kUnusedCC = 85; // no card maps it by default
    // Gives each card one mapping that can only come from here, so its presence tells whether the
    // reset took place.
    for (TDSPPLuginX* c : {&a, &b})
        c->CtrlMap->AddMapping(cards::kKindCC, cards::kTargetParameter, kUnusedCC, 1);
    // No comes first because it must leave the mappings in place, and the Yes pass then needs them
    // to have something to remove.
    for (const TModalResult answer : {mrNo, mrYes}) {
        SCOPED_TRACE(answer);
        Press({500, 400}, Qt::RightButton);
        Ui.ExpectMessage("Reset \"controller to parameter\" maps for all the plugins?", answer);
        ASSERT_TRUE(Choose({"Options", "Reset All Plugins Controller Maps"}));
        EXPECT_TRUE(Ui.AllAnswered());
        // GetMapping returns null when nothing is mapped. After No the mapping is still there, so
        // both sides are false, and after Yes both are true.
        for (TDSPPLuginX* c : {&a, &b})
            EXPECT_EQ(c->CtrlMap->GetMapping(cards::kKindCC, kUnusedCC, 0) == nullptr, answer == mrYes);
        // A refused reset must not mark the song either.
        EXPECT_EQ(Edited(), answer == mrYes);
    }
    Press({500, 400}, Qt::RightButton);
    // Answered with No, so what is checked here is that the command asks before it does anything.
    Ui.ExpectMessage("Clear all the sub-presets from these loaded plugins?", mrNo);
    ASSERT_TRUE(Choose({"Options", "Clear All Loaded Sub Presets From Plugins"}));
    EXPECT_TRUE(Ui.AllAnswered());
}

TEST_F(RackWindow, EnsureAllPluginsInViewBringsABoxBeyondTheWindowBack)
{
    // Far outside the window, which is 760 by 540, so the box must move both left and up.
    TRizudUdivRecord* far = F.Add(MakeEffect, false, 2000, 2600);
    ASSERT_NE(far, nullptr);
    TRizudUdivPanel* panel = Area().Panels().PanelOf(far->Card()->PortNumber);
    ASSERT_NE(panel, nullptr);
    Press({500, 400}, Qt::RightButton);
    ASSERT_TRUE(Choose({"Options", "Ensure all plugins in view"}));
    // The right and lower edges are checked, not just the corner, so the whole box has to fit into
    // the view.
    EXPECT_LE(panel->Left + panel->Width, View()->width());
    EXPECT_LE(panel->Top + panel->Height, View()->height());
    EXPECT_GE(panel->Left, 0);
    EXPECT_TRUE(Edited());
}

// A plug-in that holds the rack lock and does not return: the window's paint waits a bounded
// time, then names the card once instead of freezing; once the lock is free it paints again.
TEST_F(RackWindow, ACardThatHoldsTheRackIsNamedInsteadOfFreezingTheWindow)
{
    tlv_test::TempDir info;
    cards_test::ProbeInFolder probe(info.File("info"));
    const std::string path = cards_test::Fixture("synth");
    ASSERT_NE(LibraryCardWithMenu(path), nullptr);
    Area().PopupMenu()->close();
    const std::string caption = F.Rack->LastAdded->Caption;
    const int32_t savedWait = rack::GuiLockWaitMs;
    const auto savedListener = rack::OnRackNotResponding;
    // A short wait keeps the test quick while each hang still runs into the limit. Wait and
    // listener are globals, so both are put back at the end.
    rack::GuiLockWaitMs = 50;
    std::vector<std::string> told;
    rack::OnRackNotResponding = [&](const std::string& Text) { told.push_back(Text); };
    // The card hangs only while this lambda runs: the guard is a local, so the rack is free again
    // on return.
    const auto hang = [&] {
        const tlv_test::HungCard hung(path.c_str());
        View()->repaint();
        View()->repaint(); // still hung: no second wait, no second report
        // Does nothing on the first call, when no parameters window is open. On the second it
        // shows that this window's paint gives up as well.
        if (TAForm_RizudUdiv* parameters = ShownParameters())
            parameters->findChild<QWidget*>("sbControllers")->repaint();
    };
    // Two repaints in a row give one report, since a hang already told is not told again.
    hang();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find("The plug-in card " + caption + " (" + path + ") is not responding"), std::string::npos)
        << told[0];
    // Free again, the boxes are painted under the lock; a new hang is told again.
    PaintCounter counter(View());
    // This paint does more than prove that the boxes are back: once the card has answered, the
    // next hang counts as a new one.
    View()->repaint();
    EXPECT_GT(counter.Paints, 0);
    // The card's parameters window does not freeze either.
    Press({110, 110}, Qt::RightButton);
    ASSERT_TRUE(Choose({"Parameters"}));
    ASSERT_NE(ShownParameters(), nullptr);
    hang();
    // One report from the first hang and one from the second, though the second had three paints.
    EXPECT_EQ(told.size(), 2u);
    View()->repaint();
    rack::GuiLockWaitMs = savedWait;
    rack::OnRackNotResponding = savedListener;
}

// While a card holds the rack lock and does not return, the menus' commands and a save are
// refused with a box that names the card, and nothing changes; once it answers they act again.
TEST_F(RackWindow, CommandsAndTheSaveWhileACardHoldsTheRackAreRefusedNamingTheCard)
{
    TDSPPLuginX* card = LibraryCardWithMenu("SPCHORUS1LIB.DLL");
    ASSERT_NE(card, nullptr);
    Area().PopupMenu()->close();
    const TRizudUdivRecord* record = F.Rack->LastAdded;
    // The caption and library name are built in from the record, so the message must name this
    // card and no other.
    const std::string named = "The plug-in card " + record->Caption + " (SPCHORUS1LIB.DLL) is not responding";
    const int32_t cards = F.Rack->Cards.Count();
    tlv_test::TempDir dir;
    const std::string song = dir.File("song.cmc");
    // With a file name and the untitled mark off, Save has a target and does not need to ask for
    // one.
    Seq.FileName = song;
    Seq.Untitled = false;
    const int32_t savedWait = rack::GuiLockWaitMs;
    rack::GuiLockWaitMs = 50;
    // Held by pointer so that the hang can be ended in the middle of the test and the same
    // commands tried again.
    auto hung = std::make_unique<tlv_test::HungCard>(card->RunningName.c_str());
    const std::string refused = named + ". The command was not done; nothing was changed.";
    Ui.ExpectMessage(refused, mrOk);
    Press({110, 110}, Qt::RightButton);
    // Choose still returns true: the item is enabled and gets triggered, and the refusal comes
    // from the command.
    EXPECT_TRUE(Choose({"Delete"})); // no "Delete plugin?": the command does not start
    Ui.ExpectMessage(refused, mrOk);
    Press({500, 400}, Qt::RightButton);
    EXPECT_TRUE(Choose({"Clear Plugins"}));
    EXPECT_TRUE(Ui.AllAnswered());
    EXPECT_EQ(F.Rack->Cards.Count(), cards);
    // A refused command leaves both marks clear, so closing would not ask about a change that was
    // not made.
    EXPECT_FALSE(Edited());
    Seq.Modified = true;
    // Here the card's name follows a colon, so the sentence goes on in lower case: "t" plus
    // everything after the first letter turns "The plug-in card" into "the plug-in card".
    Ui.ExpectMessage("The project was not saved to " + song + ": t" + named.substr(1), mrOk);
    EXPECT_FALSE(Seq.Save());
    EXPECT_TRUE(Ui.AllAnswered());
    EXPECT_FALSE(std::filesystem::exists(song)) << "no song without its rack";
    // A failed save keeps the mark, so the unsaved work is still asked about on closing.
    EXPECT_TRUE(Seq.Modified);
    // Releases the rack. From here the same save and the same Delete must work without any other
    // change.
    hung.reset();

    // Answering again.
    EXPECT_TRUE(Seq.Save());
    EXPECT_TRUE(std::filesystem::exists(song));
    EXPECT_FALSE(Seq.Modified);
    // The question that did not appear during the hang is now asked, which shows that the command
    // really starts.
    Ui.ExpectMessage("Delete plugin?", mrYes);
    Press({110, 110}, Qt::RightButton);
    EXPECT_TRUE(Choose({"Delete"}));
    EXPECT_TRUE(Ui.AllAnswered());
    // One card fewer than before the hang: the refused Delete was not kept and carried out later.
    EXPECT_EQ(F.Rack->Cards.Count(), cards - 1);
    rack::GuiLockWaitMs = savedWait;
}
