/*
 * Drives the sampler window through its widgets and menus, found by object name, and checks the
 * bank model, the texts shown and what the cards and engine client are told. The SamplerWindow
 * fixture connects one TSampler to a recording rack and client, which write into the Probe that
 * gProbe points to. A bank added after the window opens shows up after FullRefresh or a refresh
 * from the song, so most tests add banks first. Answers to questions are queued before the command
 * that asks them. SamplerAudition adds a card that records MIDI and renders sound.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QListWidget>
#include <QMenu>
#include <QMainWindow>
#include <QMdiArea>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <QTableView>
#include <QFileDialog>
#include <QFocusEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "../peak_frequency.h"
#include "audiofiles/audio_files_history.h"
#include "foundation/application.h"
#include "foundation/application_hooks.h"
#include "foundation/help_topics.h"
#include "foundation/global_section.h"
#include "lock_scope.h"
#include "modal_answerer.h"
#include "platform/dispatcher.h"
#include "restore_hooks.h"
#include "sampler/mirage_base.h"
#include "sampler/sample_io.h"
#include "sampler/sampler.h"
#include "sampler/sampler_banks.h"
#include "sampler/sampler_hooks.h"
#include "sampler/ui/envelope_graph_view.h"
#include "sampler/ui/sampler_form.h"
#include "sampler/zone_commands.h"
#include "require_tools.h"
#include "scripted_user_interface.h"
#include "song/sequencer.h"
#include "soundengine/sound_engine_types.h"
#include "test_files.h"
#include "widgets/ui/audio_edit.h"
#include "widgets/pc_key_map.h"
#include "widgets/ui/quick_controls.h"

namespace {

// True when another thread holds the process-wide lock (the sequencer lock).
bool SequencerLockHeld()
{
    bool got = false;
    // The attempt is made from a second thread because a lock that its owner may enter again would
    // look free to the thread holding it. The join makes the result safe to read.
    std::thread([&] {
        got = GlobalSection.TryEnter();
        // Released at once, so that the test itself does not hold up others.
        if (got) GlobalSection.Leave();
    }).join();
    return !got;
}

// What the cards and the engine client see of the window's edits.
struct Probe {
    // Lock and client state are taken when the event happens, because both may have changed by the
    // time a test reads the list.
    struct Event {
        std::string what;
        bool sequencerLocked;
        bool clientHeld;
    };
    std::vector<Event> events;
    std::vector<std::vector<float>> zoneNotices;
    // A count, so that nested disable and enable requests balance.
    int held = 0;
    void Note(const std::string& what) { events.push_back({what, SequencerLockHeld(), held > 0}); }
};
// The client's Request is a plain function pointer without a context argument, so the probe is
// reached through this global. While it is null the callbacks record nothing.
Probe* gProbe = nullptr;

int32_t ProbeClientRequest(TSoundEngineMessage* m)
{
    if (!gProbe) return 0;
    if (m->Code == SE_DISABLECLIENT) {
        // Noted before the count goes up here and after it goes down below, so neither request
        // reports itself as a held client.
        gProbe->Note("client");
        ++gProbe->held;
    } else if (m->Code == SE_ENABLECLIENT) {
        --gProbe->held;
        gProbe->Note("client back");
    }
    return 0;
}

// Stands in for the rack and records the calls instead of passing them on. The event names such as
// "8022" and "prepare" are the strings that the tests look for.
class ProbeRack : public TSamplerRack {
public:
    void NotifyBanksChanged() override
    {
        if (gProbe) gProbe->Note("8022");
    }
    void PrepareCardsForBanks() override
    {
        if (gProbe) gProbe->Note("prepare");
    }
    void NotifyCards(int32_t code, float b, float c, float d) override
    {
        // Other codes are dropped, and the three values are kept without the code.
        if (gProbe && code == smp::kZoneChangedCode) gProbe->zoneNotices.push_back({b, c, d});
    }
    void Lock() override
    {
        // The lock is taken before the note, so this event reports the sequencer as locked.
        GlobalSection.Enter();
        if (gProbe) gProbe->Note("card lock");
    }
    void Unlock() override { GlobalSection.Leave(); }
};

// Members are destroyed in reverse order, so the window goes before the sampler and the main
// window it refers to. TearDown resets the window earlier still, while the probe is connected.
class SamplerWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitZoneDefaults();
        // The dispatcher is shared by the whole process, so work left in it by an earlier test is
        // dropped first.
        plat::Dispatcher::Instance().Clear();
        // The sampler window opens inside an MDI area. A host widget without one gets a refusal,
        // as TheSamplersHookOpensOneWindowPerSampler shows.
        owner.setCentralWidget(new QMdiArea(&owner));
        owner.resize(1000, 700);
        owner.show();
        gProbe = &probe;
        client.Request = &ProbeClientRequest;
        sampler.EngineClient = &client;
        sampler.Synth = &rack;
        // The dialogs the bank model asks for, as the studio installs them.
        smpui::InstallSamplerWindow({[this](TSampler&) -> QWidget* { return &owner; }, nullptr});
    }
    void TearDown() override
    {
        // The window goes first, because closing it may still reach the rack and the client, which
        // use the probe.
        window.reset();
        gProbe = nullptr;
        smp::Hooks() = {};
    }
    // Builds the window directly, without the ShowEditor hook, and keeps it in the fixture. Banks
    // that should be visible from the start have to be added before this call.
    TAForm_Sampler& Open()
    {
        window = std::make_unique<TAForm_Sampler>(&owner, sampler);
        window->ShowWindow();
        return *window;
    }
    // A bank of the kind (0 own format, 1 SoundFont, 2 DLS) with named samples and instruments,
    // each instrument with a zone per sample.
    TSamplerBank* AddBank(int32_t kind, int32_t samples, int32_t instruments)
    {
        // Banks are numbered by the first free number, so several calls give separate banks in the
        // order of the calls.
        TSamplerBank* bank = sampler.Banks.NewBank(sampler.Banks.FirstFreeNumber(0), kind);
        FillBank(*bank, samples, instruments);
        return bank;
    }
    static void FillBank(TSamplerBank& bank, int32_t samples, int32_t instruments)
    {
        // Samples come first because the zones refer to them. FillBank(bank, 2, 1) gives samples
        // "S0" and "S1" with ids 1 and 2, and an instrument "I0" with one zone for each.
        for (int32_t i = 0; i < samples; ++i) {
            TSBSample* s = bank.Samples.AddSample();
            s->SetName("S" + std::to_string(i));
            s->Header.Id = i + 1;
            s->Header.Length = 100;
            s->Header.Scale = 1.0f;
            s->Header.RootKey = 60;
            s->Wave.Header.Channels = 1;
            s->Wave.Header.SampleRate = 44100;
            s->AllocData(100);
        }
        for (int32_t i = 0; i < instruments; ++i) {
            TSBInstrument* instrument = bank.Instruments.AddInstrument();
            instrument->SetName("I" + std::to_string(i));
            for (int32_t k = 0; k < samples; ++k)
                instrument->AddZoneForSample(bank.Samples.Get(k));
        }
        // Comes last so that the bank is refreshed with its samples, instruments and zones in
        // place.
        bank.Refresh();
    }
    // The name has to be an object name in the window: a miss is reported by name and null is
    // returned.
    template <class T> T* Find(const char* name) const
    {
        T* w = window->findChild<T*>(name);
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    // Picks a menu entry as the user does.
    void Choose(const char* menu, const char* entry) const
    {
        // Triggers the entry without dropping the menu, so aboutToShow is not sent and the texts
        // are those of the last time it was. The entry must be enabled, but whether it is visible
        // is not checked here.
        auto* m = window->findChild<QMenu*>(menu);
        ASSERT_NE(m, nullptr) << menu;
        for (QAction* a : m->actions()) {
            if (a->text() == entry) {
                ASSERT_TRUE(a->isEnabled()) << entry;
                a->trigger();
                return;
            }
        }
        ADD_FAILURE() << "no entry " << entry << " in " << menu;
    }
    QListWidget* Samples() const { return Find<QListWidget>("lbSamples"); }
    QListWidget* Zones() const { return Find<QListWidget>("lbISamples"); }
    QComboBox* Banks() const { return Find<QComboBox>("cbBanks"); }
    QComboBox* Instruments() const { return Find<QComboBox>("cbInstr"); }
    void SelectZones(std::initializer_list<int> rows)
    {
        QListWidget* list = Zones();
        list->clearSelection();
        // Makes the first row current and clears the rest, then the loop adds the others to the
        // selection. The list of rows must not be empty.
        list->setCurrentRow(*rows.begin(), QItemSelectionModel::ClearAndSelect);
        for (int r : rows)
            list->item(r)->setSelected(true);
    }

    QMainWindow owner;
    TSampler sampler;
    ProbeRack rack;
    TSoundEngineClient client{};
    Probe probe;
    std::unique_ptr<TAForm_Sampler> window;
};

TEST_F(SamplerWindow, WithoutABankOnlyTheNoticeShowsAndOpeningOneSelectsItsFirstSampleAndInstrument)
{
    Open();
    // With no bank the notice panel is visible and the pages are hidden; opening a bank swaps
    // them.
    EXPECT_FALSE(Find<QWidget>("pnlSampler")->isHidden());
    EXPECT_TRUE(Find<QWidget>("PC_Banks")->isHidden());
    EXPECT_TRUE(Find<QWidget>("Panel13")->isHidden());

    tlv_test::TempDir dir;
    {
        // The inner scope ends the source bank's life before its file is opened, so what the
        // window shows comes from the file.
        TSamplerBank made;
        FillBank(made, 2, 2);
        made.Author = "me";
        ASSERT_TRUE(made.SaveToFile(dir.File("Strings.lb2")));
    }
    // The second argument is the bank number, which leads the text in the bank list: "2-Strings".
    ASSERT_TRUE(window->OpenBankFile(dir.File("Strings.lb2"), 2));
    EXPECT_TRUE(Find<QWidget>("pnlSampler")->isHidden());
    EXPECT_FALSE(Find<QWidget>("PC_Banks")->isHidden());
    EXPECT_EQ(Banks()->currentText(), "2-Strings");
    EXPECT_EQ(Samples()->currentRow(), 0);
    EXPECT_EQ(Instruments()->currentText(), "0-I0");
    EXPECT_EQ(Zones()->count(), 2);
    EXPECT_EQ(Find<QLabel>("lblSoundFontAuthor")->text(), "Author - me");
    EXPECT_EQ(Find<QLineEdit>("edtSampleName")->text(), "S0");
    EXPECT_EQ(Find<QLabel>("lblSamplerate")->text(), "Samplerate: 44100Hz");
    // 100 values of 16 bits make 200 bytes.
    EXPECT_EQ(Find<QLabel>("lblSize")->text(), "Size: 200 bytes");
    EXPECT_EQ(Find<QLabel>("lblLength")->text(), "Length: 100 samples");
    // Opening a file must not mark the bank as edited.
    EXPECT_FALSE(sampler.Banks.Get(0)->HasUnsavedChanges());
}

TEST_F(SamplerWindow, BanksKeepTheSamplePositionAndTheirOwnInstrument)
{
    AddBank(0, 3, 3);
    AddBank(0, 4, 1);
    AddBank(0, 1, 1);
    Open();
    Samples()->setCurrentRow(2);
    Instruments()->setCurrentIndex(2);
    EXPECT_EQ(sampler.Banks.Get(0)->SelectedInstrument, 2);

    // The sample row is carried from bank to bank, so row 2 stays selected, while each bank
    // remembers its own instrument: this one shows 0, and the first shows 2 again on return.
    Banks()->setCurrentIndex(1);
    EXPECT_EQ(Samples()->count(), 4);
    EXPECT_EQ(Samples()->currentRow(), 2);
    EXPECT_EQ(Instruments()->currentIndex(), 0);

    Banks()->setCurrentIndex(2);
    EXPECT_EQ(Samples()->currentRow(), 0); // fewer samples: the last one

    Banks()->setCurrentIndex(0);
    EXPECT_EQ(Instruments()->currentIndex(), 2);
    EXPECT_EQ(Instruments()->currentText(), "2-I2");
}

TEST_F(SamplerWindow, LoopPointsOfAStereoSampleCountFrames)
{
    TSamplerBank* bank = AddBank(0, 2, 0);
    TSBSample* stereo = bank->Samples.Get(1);
    stereo->Wave.Header.Channels = 2;
    stereo->Header.Length = 200;
    stereo->Header.LoopStart = 10;
    stereo->Header.LoopEnd = 90;
    stereo->AllocData(200);
    Open();
    Samples()->setCurrentRow(1);
    auto* end = Find<TAudioEdit>("aeLoopEnd");
    // Header.Length counts values over both channels, so 200 values are 100 frames. The loop
    // points are already in frames and show unchanged, 10 and 90.
    EXPECT_EQ(end->MaxValue(), 100);
    EXPECT_EQ(end->Value(), 90);
    EXPECT_EQ(Find<TAudioEdit>("aeLoopStart")->Value(), 10);
    Samples()->setCurrentRow(0);
    EXPECT_EQ(end->MaxValue(), 100); // mono: every value is a frame
}

TEST_F(SamplerWindow, DeletingTheLastSampleSelectsTheNewLast)
{
    AddBank(0, 3, 1);
    Open();
    Samples()->setCurrentRow(2);
    tlv_test::ScriptedUserInterface ui;
    // An answer is queued for each question before the click. "No" must leave the three samples,
    // and "Yes" then removes the one in row 2, so row 1 becomes the last and is selected.
    ui.ExpectMessage("Delete Sample?", mrNo);
    Find<QPushButton>("btnDeleteSample")->click();
    EXPECT_EQ(Samples()->count(), 3);
    ui.ExpectMessage("Delete Sample?", mrYes);
    Find<QPushButton>("btnDeleteSample")->click();
    ASSERT_EQ(Samples()->count(), 2);
    EXPECT_EQ(Samples()->currentRow(), 1);
    EXPECT_EQ(Zones()->count(), 2); // the zones that played it went with it
}

TEST_F(SamplerWindow, AReadOnlyBankOffersOnlyExportAndShowsTheNotice)
{
    AddBank(2, 2, 1);
    Open();
    // Gives the window an export handler. FullRefresh then works out the buttons again with the
    // handler in place.
    window->Commands.Export = [](TAForm_Sampler&) {};
    window->FullRefresh();
    EXPECT_TRUE(Banks()->currentText().endsWith(" [Read Only]"));
    EXPECT_TRUE(Find<QPushButton>("btnExportSample")->isEnabled());
    for (const char* name : {"btnOpenSample", "btnDeleteSample", "btnPurgeSamples", "btnEditSample", "btnNewSample"})
        EXPECT_FALSE(Find<QPushButton>(name)->isEnabled()) << name;
    EXPECT_FALSE(Find<QWidget>("Panel10")->isEnabled());
    EXPECT_FALSE(Find<QWidget>("lblDLSEdit")->isHidden());
    EXPECT_TRUE(Find<QWidget>("PG_InstrSample")->isHidden());
    EXPECT_FALSE(Find<QWidget>("btnAddSample")->isEnabled());
}

TEST_F(SamplerWindow, ASoundFontBankHidesAndDisablesWhatItsZonesCannotHold)
{
    AddBank(1, 1, 1);
    Open();
    auto* notebook = Find<QTabWidget>("PG_InstrSample");
    EXPECT_FALSE(notebook->isHidden());
    // Goes through the whole binding table, so a new zone control is checked without a change
    // here. Controls on pages that a SoundFont zone has no use for are hidden, and single fields
    // flagged kZoneSf2Off on the other pages are disabled.
    for (const auto& b : smp::ZoneBindings()) {
        QWidget* control = Find<QWidget>(b.Control);
        const bool hiddenPage = b.Page == smp::ZonePage::Flt2 || b.Page == smp::ZonePage::LFO3 ||
                                b.Page == smp::ZonePage::Shape || b.Page == smp::ZonePage::Dist ||
                                b.Page == smp::ZonePage::Pitch;
        if (hiddenPage) {
            EXPECT_TRUE(control->isHidden()) << b.Control;
        } else if (b.Flags & smp::kZoneSf2Off) {
            EXPECT_FALSE(control->isEnabled()) << b.Control;
        }
    }
    EXPECT_TRUE(Find<QWidget>("tbIAttack")->isEnabled());
    EXPECT_TRUE(Find<QWidget>("tbiFilter1C")->isEnabled());

    // Switching to a bank of the program's own format has to bring back the controls that the
    // SoundFont bank hid or disabled.
    AddBank(0, 1, 1);
    window->FullRefresh();
    Banks()->setCurrentIndex(1);
    EXPECT_TRUE(Find<QWidget>("tbiHold")->isEnabled());
    EXPECT_FALSE(Find<QWidget>("tbiPAttStart")->isHidden());
}

TEST_F(SamplerWindow, AnOwnBankWithoutSamplesCannotAddZones)
{
    TSamplerBank* bank = AddBank(0, 0, 1);
    // A zone without a sample gives the instrument something to list, so the remove and duplicate
    // buttons are not off merely for want of a zone.
    bank->Instruments.Get(0)->AddZone()->SetName("empty");
    Open();
    for (const char* name : {"btnAddSample", "btnRemoveSample", "btnDuplicateISample"})
        EXPECT_FALSE(Find<QPushButton>(name)->isEnabled()) << name;
    // Calls the handler past the disabled button: it has to check for samples itself, and the zone
    // count stays at 1.
    window->btnAddSampleClick(); // no dialog
    EXPECT_EQ(bank->Instruments.Get(0)->Count(), 1);
}

TEST_F(SamplerWindow, CommandsAreRefusedWhileTheTransportPlays)
{
    TSamplerBank* bank = AddBank(0, 3, 1);
    TSequencer seq;
    Open();
    window->SetSequencer(&seq);
    seq.Playing = true;
    tlv_test::ScriptedUserInterface ui;
    // One refusal each for deleting a sample, removing zones and deleting the bank.
    for (int i = 0; i < 3; ++i)
        ui.ExpectMessage("That command is not available during playback, sync or recording", mrOk);
    Find<QPushButton>("btnDeleteSample")->click();
    SelectZones({0, 1});
    Find<QPushButton>("btnRemoveSample")->click();
    window->btnDeleteBankClick();
    EXPECT_EQ(bank->Samples.Count(), 3);
    EXPECT_EQ(bank->Instruments.Get(0)->Count(), 3);
    EXPECT_EQ(sampler.Banks.Count(), 1);
    // The sequencer is local to the test while the window lives on in the fixture, so the window
    // lets go of it before it is destroyed.
    seq.Playing = false;
    window->SetSequencer(nullptr);
}

TEST_F(SamplerWindow, TheSongsSamplerRefreshShowsBanksLoadedMeanwhile)
{
    Open();
    ASSERT_TRUE(Find<QWidget>("PC_Banks")->isHidden());
    AddBank(0, 2, 1); // behind the window's back
    // This sequencer is never handed to the window with SetSequencer; its refresh reaches the
    // window all the same.
    TSequencer seq;
    seq.SampleRefresh();
    // The first refresh runs with the option off and must leave the display as it was.
    EXPECT_TRUE(Find<QWidget>("PC_Banks")->isHidden()) << "the song's option is off";
    seq.SamplerRefreshOption = true;
    seq.SampleRefresh();
    EXPECT_FALSE(Find<QWidget>("PC_Banks")->isHidden());
    EXPECT_EQ(Banks()->count(), 1);
}

// Opening the window (a first time, or again after it was closed) only shows the banks: the
// cards are not told, so their held notes go on, while new notes take the banks as shown. A
// song's refresh and an edit still tell them.
TEST_F(SamplerWindow, OpeningTellsTheCardsNothingWhileASongRefreshAndAnEditDo)
{
    AddBank(0, 2, 1);
    // True when the cards were told that the banks changed, as recorded by
    // ProbeRack::NotifyBanksChanged since the last clear.
    const auto told = [&] {
        for (const auto& e : probe.events)
            if (e.what == "8022") return true;
        return false;
    };
    for (const char* open : {"first", "again after closed"}) {
        SCOPED_TRACE(open);
        probe.events.clear();
        // Generation grows with each play copy published, so a larger number afterwards means that
        // new notes take the banks as shown.
        const uint64_t before = sampler.Playback.Generation();
        tlv_test::LockScope scope({&GlobalSection});
        sampler.ShowEditor();
        TAForm_Sampler* shown = smpui::SamplerWindowOf(sampler);
        ASSERT_NE(shown, nullptr);
        EXPECT_FALSE(told());
        EXPECT_TRUE(std::ranges::any_of(probe.events, [](const auto& e) { return e.what == "prepare"; }))
            << "the cards' players are not readied for the banks shown";
        // The scope counts entries into the process-wide lock. ProbeRack::Lock enters it too, so 0
        // also means that the rack was not locked.
        EXPECT_EQ(scope.Count(&GlobalSection), 0u);
        EXPECT_GT(sampler.Playback.Generation(), before);
        EXPECT_EQ(shown->findChild<QComboBox*>("cbBanks")->count(), 1);
        // Closed as a free window closes (an MDI child refuses to).
        shown->hide();
        // Hiding alone does not tell the sampler that its editor has gone, so that is reported
        // here before the second pass opens it again.
        sampler.EditorClosed();
    }
    sampler.ShowEditor();
    TSequencer seq;
    seq.SamplerRefreshOption = true;
    probe.events.clear();
    seq.SampleRefresh();
    EXPECT_TRUE(told()) << "a song's refresh";
    probe.events.clear();
    tlv_test::ScriptedUserInterface ui;
    ui.ExpectMessage("Delete Sample?", mrYes);
    smpui::SamplerWindowOf(sampler)->btnDeleteSampleClick();
    EXPECT_TRUE(told()) << "an edit";
    // ShowEditor made this window, so the fixture's pointer does not own it and it is deleted
    // here, before the owner and the sampler go.
    delete smpui::SamplerWindowOf(sampler);
}

TEST_F(SamplerWindow, QuestionsAnsweredNoChangeNothing)
{
    TSamplerBank* bank = AddBank(0, 2, 1);
    Open();
    tlv_test::ScriptedUserInterface ui;
    SelectZones({0});
    ui.ExpectMessage("Delete zone/s?", mrNo);
    Find<QPushButton>("btnRemoveSample")->click();
    ui.ExpectMessage("Clear Bank, continue?", mrNo);
    Choose("pmSampler", "Clear Bank");
    ui.ExpectMessage("Delete instrument?", mrNo);
    Choose("pmCommand", "Delete");
    EXPECT_EQ(bank->Instruments.Get(0)->Count(), 2);
    EXPECT_EQ(sampler.Banks.Count(), 1);
    EXPECT_EQ(bank->Instruments.Count(), 1);
    // Questions answered with "No" must not mark the bank as edited either.
    EXPECT_FALSE(bank->HasUnsavedChanges());

    // An edited bank brings up a different question, which warns of the lost changes.
    bank->SetModified(true);
    ui.ExpectMessage("The bank has been edited. Changes will be lost. Continue?", mrYes);
    Choose("pmSampler", "Clear Bank");
    EXPECT_EQ(sampler.Banks.Count(), 0);
    EXPECT_FALSE(Find<QWidget>("pnlSampler")->isHidden());
}

TEST_F(SamplerWindow, ZoneEditsReachTheSelectionAndTellTheCards)
{
    TSamplerBank* bank = AddBank(0, 3, 1);
    Open();
    TSBInstrument* instrument = bank->Instruments.Get(0);
    // Zone 1 is left out so that it shows whether an edit spills over to zones that are not
    // selected.
    SelectZones({0, 2});
    auto* volume = Find<QSlider>("tbiVol");
    volume->setValue(750);
    EXPECT_FLOAT_EQ(instrument->Get(0)->Params.Volume, 0.75f);
    EXPECT_FLOAT_EQ(instrument->Get(1)->Params.Volume, InstrumentZoneDefaults.Volume);
    EXPECT_FLOAT_EQ(instrument->Get(2)->Params.Volume, 0.75f);
    // 750 on the slider is a volume of 0.75, and 20 * log10(0.75) = -2.50 dB.
    EXPECT_EQ(Find<QLabel>("lblISVol")->text(), "75.00% (-2.50 db)");
    // One notice covers the whole edit, although two zones changed.
    ASSERT_EQ(probe.zoneNotices.size(), 1u);
    EXPECT_EQ(probe.zoneNotices[0], (std::vector<float>{51, 0, 0}));
    EXPECT_TRUE(bank->HasUnsavedChanges());

    Find<QTabWidget>("PG_InstrSample")->setCurrentIndex(int(smp::ZonePage::Env1));
    // The slider counts timecents: 2^(1200 / 1200) = 2 seconds, stored as 2000 ms.
    Find<QSlider>("tbIAttack")->setValue(1200);
    EXPECT_EQ(instrument->Get(2)->Params.Env1Attack, 2000);
    EXPECT_EQ(Find<QLabel>("lblAttack")->text(), "2.000 sec");
    auto* graph = Find<TSamplerEnvelopeView>("env1Graph");
    EXPECT_FALSE(graph->isHidden());
    EXPECT_EQ(graph->Graph.Attack, 2000);

    auto* name = Find<QLineEdit>("edtISampleName");
    // Selecting the old text first makes the typed letters replace it. The name goes to both
    // selected zones as it is typed.
    name->selectAll();
    QTest::keyClicks(name, "Lead");
    EXPECT_EQ(Zones()->item(0)->text(), "Lead");
    EXPECT_EQ(instrument->Get(0)->Name, "Lead");
    EXPECT_EQ(instrument->Get(2)->Name, "Lead");

    // Clears what the edits above recorded, so that the notice found below comes from the
    // deletion.
    probe.events.clear();
    tlv_test::ScriptedUserInterface ui;
    ui.ExpectMessage("Delete zone/s?", mrYes);
    SelectZones({1});
    Find<QPushButton>("btnRemoveSample")->click();
    EXPECT_EQ(instrument->Count(), 2);
    EXPECT_EQ(Zones()->count(), 2);
    bool told = false;
    for (const auto& e : probe.events)
        told = told || e.what == "8022";
    EXPECT_TRUE(told);
}

TEST_F(SamplerWindow, TheGlobalZoneAloneReachesEveryZoneAndADragShowsTheRoundTripOnRelease)
{
    TSamplerBank* bank = AddBank(0, 3, 1);
    TSBInstrument* instrument = bank->Instruments.Get(0);
    // Zone 0 is turned into the global zone, so an edit with it alone selected goes to all three
    // zones.
    instrument->Get(0)->SetGlobal(true);
    Open();
    SelectZones({0});
    Find<QSlider>("tbiPan")->setValue(250);
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_FLOAT_EQ(instrument->Get(i)->Params.Pan, 0.25f) << i;

    // One timecent stores 1001 ms, which shows as two timecents again.
    auto* attack = Find<QSlider>("tbIAttack");
    // 1000 * 2^(1 / 1200) = 1000.58 ms is stored as 1001, and 1200 * log2(1.001) = 1.73 is shown
    // as 2. While the slider is held down the shown value stays at 1, so the handle does not jump
    // under the mouse.
    attack->setSliderDown(true);
    attack->setValue(1);
    EXPECT_EQ(instrument->Get(1)->Params.Env1Attack, 1001);
    EXPECT_EQ(attack->value(), 1);
    attack->setSliderDown(false);
    EXPECT_EQ(attack->value(), 2);
    // Without a drag the value goes through the same round trip at once.
    attack->setValue(1);
    EXPECT_EQ(attack->value(), 2);
}

TEST_F(SamplerWindow, PresetZonesShowWhatIsNotSetAndDefaultValuesBringItBack)
{
    TSamplerBank* bank = AddBank(0, 1, 1);
    TSBPreset* preset = bank->Presets.AddPreset();
    preset->SetName("Piano");
    preset->SetProgram(5);
    preset->AddInstrument(bank->Instruments.Get(0), false);
    // An explicit 0 counts as set, which differs from a field that holds no value, so the control
    // does not start out indeterminate.
    preset->Get(0)->Params.Filter1Cutoff = 0;
    Open();
    Find<QComboBox>("cbZoneLevel")->setCurrentIndex(1);
    EXPECT_EQ(Instruments()->currentText(), "000-005 Piano");
    ASSERT_EQ(Zones()->count(), 1);
    auto* cutoff = Find<TQuickTrackBar>("tbiFilter1C");
    EXPECT_FALSE(cutoff->Indeterminate());
    EXPECT_FALSE(Find<QWidget>("aeiPresetBank")->isHidden());
    EXPECT_TRUE(Find<QWidget>("aeILoopStart")->isHidden());

    Choose("pmInstr", "Default Values");
    for (const auto& b : smp::ZoneBindings()) {
        // Entries without a field type have no stored value that could be unset.
        if (b.Type == smp::ZoneFieldType::None) continue;
        QWidget* w = Find<QWidget>(b.Control);
        // The four kinds of control each have their own Indeterminate, so the right class is found
        // by casting.
        bool indeterminate = false;
        if (auto* bar = qobject_cast<TQuickTrackBar*>(w))
            indeterminate = bar->Indeterminate();
        else if (auto* box = qobject_cast<TQuickCheckBox*>(w))
            indeterminate = box->Indeterminate();
        else if (auto* combo = qobject_cast<TQuickComboBox*>(w))
            indeterminate = combo->Indeterminate();
        else if (auto* edit = qobject_cast<TAudioEdit*>(w))
            indeterminate = edit->Indeterminate();
        EXPECT_TRUE(indeterminate) << b.Control;
    }
    // An unset cutoff parks the slider at 11025, half of the 22050 used below, and the label shows
    // dots instead of a number.
    EXPECT_EQ(cutoff->value(), 11025);
    Find<QTabWidget>("PG_InstrSample")->setCurrentIndex(int(smp::ZonePage::Flt1));
    EXPECT_EQ(Find<QLabel>("lblFilter1Cutoff")->text(), "...");
    cutoff->setValue(22050);
    // The preset cutoff is an offset in cents, shown as a frequency factor: 2^(7973 / 1200) =
    // 100.02.
    EXPECT_FLOAT_EQ(preset->Get(0)->Params.Filter1Cutoff, 7973.0f);
    EXPECT_FALSE(cutoff->Indeterminate());
    EXPECT_EQ(Find<QLabel>("lblFilter1Cutoff")->text(), "100.02 X");
    Find<QTabWidget>("PG_InstrSample")->setCurrentIndex(int(smp::ZonePage::Env1));
    // With the envelope fields unset there is no curve to draw, so the graph is hidden.
    EXPECT_TRUE(Find<QWidget>("env1Graph")->isHidden());
    EXPECT_EQ(Find<QLabel>("lblAttack")->text(), "...");
}

TEST_F(SamplerWindow, ANewPresetIsChosenOnceMade)
{
    TSamplerBank* bank = AddBank(0, 1, 1);
    bank->Presets.AddPreset()->SetName("First");
    Open();
    Find<QComboBox>("cbZoneLevel")->setCurrentIndex(1);
    tlv_test::ScriptedUserInterface ui;
    // The second and third arguments script the reply: accepted, with this text.
    ui.ExpectAskText("Enter name for new preset...", true, "Strings");
    Choose("pmCommand", "New");
    EXPECT_EQ(Instruments()->count(), 2);
    // Both presets are numbered 000-000, so the name and the index tell which one is selected.
    EXPECT_EQ(Instruments()->currentText(), "000-000 Strings");
    EXPECT_EQ(bank->SelectedPreset, 1);
    EXPECT_TRUE(bank->HasUnsavedChanges());
    ui.ExpectAskText("Enter new name for preset...", true, "Pads");
    Choose("pmCommand", "Rename");
    EXPECT_EQ(Instruments()->currentText(), "000-000 Pads");
}

TEST_F(SamplerWindow, AddZonesTakesTheChosenSamples)
{
    TSamplerBank* bank = AddBank(0, 3, 1);
    bank->Instruments.Get(0)->Clear();
    bank->Refresh();
    Open();
    // Queued before the click, because the handler opens a modal dialog and returns after it is
    // closed.
    tlv_test::ModalAnswerer answer;
    answer.Then([](QWidget* modal) {
        auto* list = modal->findChild<QListWidget*>("lbSamples");
        list->item(2)->setSelected(true);
        tlv_test::ClickChild(modal, "OkBtn");
    });
    window->btnAddSampleClick();
    EXPECT_EQ(answer.Answered(), 1);
    ASSERT_EQ(bank->Instruments.Get(0)->Count(), 2);
    EXPECT_EQ(bank->Instruments.Get(0)->Get(1)->Name, "S2");
    EXPECT_EQ(Zones()->count(), 2);
}

// An edit holds neither the engine client nor the process-wide lock: what notes play next is
// the sampler's new play copy, and the cards are told.
TEST_F(SamplerWindow, EveryModelChangePublishesAPlayCopyWithoutHoldingTheClientOrTheLock)
{
    TSamplerBank* bank = AddBank(0, 3, 1);
    Open();
    // Runs one command and checks the same rules for each: no entry into the process-wide lock, no
    // disabling of the client, a newer play copy, and a notice to the cards. The event list is
    // cleared first, so a notice from an earlier command cannot count.
    const auto check = [&](const char* what, const std::function<void()>& command) {
        SCOPED_TRACE(what);
        probe.events.clear();
        const uint64_t before = sampler.Playback.Generation();
        tlv_test::LockScope scope({&GlobalSection});
        command();
        EXPECT_EQ(scope.Count(&GlobalSection), 0u);
        EXPECT_GT(sampler.Playback.Generation(), before);
        bool told = false;
        for (const auto& e : probe.events) {
            EXPECT_FALSE(e.what.starts_with("client")) << e.what;
            told = told || e.what == "8022";
        }
        EXPECT_TRUE(told);
    };
    tlv_test::ScriptedUserInterface ui;
    check("new bank", [&] { Choose("miNewBank", "Lyrabank (.lb2)"); });
    // Returns to the first bank, whose samples the remaining commands work on.
    Banks()->setCurrentIndex(0);
    SelectZones({0, 1});
    check("duplicate", [&] { window->btnDuplicateISampleClick(); });
    ui.ExpectAskText("semi-tones", true, "3");
    check("tune", [&] { Choose("pmInstr", "Tune"); });
    check("defaults", [&] { Choose("pmInstr", "Default Values"); });
    ui.ExpectMessage("Delete Sample?", mrYes);
    check("delete sample", [&] { window->btnDeleteSampleClick(); });
    EXPECT_EQ(bank->Samples.Count(), 2);
}

// Sampler1 on the window's sampler, rendered as the rack renders it: one block at a time under
// the process-wide lock.
struct RenderedCard : TMirageBase {
    // The sampler is set before Initialize, and one block is rendered after the polyphony request,
    // before any note can arrive.
    explicit RenderedCard(TSampler& s)
    {
        Sampler = &s;
        Initialize();
        RequestPolyphony(GetVoiceCount(), ExtraVoices);
        ProcessBlock();
    }
};

TEST_F(SamplerWindow, ACardRenderingMeanwhileNeverSeesAZoneHalfWritten)
{
    TSamplerBank* bank = AddBank(0, 2, 1);
    TSBInstrument* instrument = bank->Instruments.Get(0);
    for (int32_t i = 0; i < bank->Samples.Count(); ++i) {
        TSBSample* s = bank->Samples.Get(i);
        // The values alternate between 8000 and -8000 and none of them is 0, so a sounding voice
        // shows clearly in the output.
        for (uint32_t k = 0; k < s->Header.Length; ++k)
            s->Values()[k] = int16_t(k % 2 ? 8000 : -8000);
        // The sample is looped so that the note goes on for as long as the edits take, instead of
        // ending after 100 values.
        s->Header.LoopEnd = s->Header.Length - 1;
        s->Header.LoopMode = 1;
    }
    TSBPreset* preset = bank->Presets.AddPreset();
    preset->AddInstrument(instrument, false);
    bank->Refresh();
    // The preset was added after the bank joined the sampler, so the map is rebuilt before the
    // program change looks it up.
    sampler.Banks.RebuildGlobalMap();
    Open();
    RenderedCard card(sampler);
    constexpr int16_t kProgram = 192, kNoteOn = 144;
    card.ReceiveMidi({kProgram, 0, 0, 0});
    card.ReceiveMidi({kNoteOn, 60, 100, 0});
    SelectZones({0, 1});
    // These are atomic because the render thread and the test thread both use them while the edits
    // run.
    std::atomic<bool> stop{false};
    std::atomic<int> torn{0}, blocks{0};
    std::atomic<bool> sounding{false};
    std::thread render([&] {
        while (!stop) {
            // Held for the block and the comparison, as the rack would hold it. The edits on the
            // test thread must not need this lock.
            std::lock_guard lock(GlobalSection);
            card.ProcessBlock();
            for (int32_t k = 0; k < card.Frames(); ++k)
                if (card.OutputBlock(0)[2 * k] != 0) sounding = true;
            // What a note starting now would play: both selected zones changed, or neither.
            if (const smp::PlayBanks* copy = sampler.Playback.Acquire()) {
                // Each edit sets both selected zones to one volume, so two different volumes in a
                // play copy mean that it was published halfway through an edit.
                const TSBInstrument* played = copy->Banks.Get(0)->Instruments.Get(0);
                if (played->Get(0)->Params.Volume != played->Get(1)->Params.Volume) ++torn;
                // Each copy acquired is released again, in the same pass.
                sampler.Playback.Release(copy);
            }
            ++blocks;
        }
    });
    // Waits for the first block, so that the edits overlap with the rendering instead of finishing
    // before the thread starts.
    while (blocks == 0)
        std::this_thread::yield();
    auto* volume = Find<QSlider>("tbiVol");
    auto* cutoff = Find<QSlider>("tbiFilter1C");
    for (int i = 0; i < 200; ++i) {
        // The volume alternates between a high and a low value, 900, 301, 898, 303 and so on, so
        // that each step is a real change and the slider reports it.
        volume->setValue(i % 2 ? 300 + i : 900 - i);
        cutoff->setValue(1000 + 50 * i);
        std::this_thread::yield();
    }
    // Read before the thread is told to stop. One block was due before the edits began, so more
    // than one means that rendering went on during them.
    const int rendered = blocks;
    stop = true;
    // The thread uses the card and the counters by reference, so it has to end before they are
    // read for the last time or destroyed.
    render.join();
    EXPECT_EQ(torn, 0);
    EXPECT_GT(rendered, 1);
    EXPECT_TRUE(sounding) << "the card plays the zones being edited";
}

TEST_F(SamplerWindow, TheSamplersHookOpensOneWindowPerSampler)
{
    smp::SamplerHooks saved = smp::Hooks();
    QWidget noArea;
    // This host widget holds no MDI area, so ShowEditor must show the message and make no window.
    smpui::InstallSamplerWindow({[&](TSampler&) -> QWidget* { return &noArea; }, nullptr});
    {
        tlv_test::ScriptedUserInterface ui;
        ui.ExpectMessage("Cannot create form. No MDI forms are currently active", mrOk);
        sampler.ShowEditor();
    }
    EXPECT_EQ(smpui::SamplerWindowOf(sampler), nullptr);

    smpui::InstallSamplerWindow({[this](TSampler&) -> QWidget* { return &owner; }, nullptr});
    AddBank(0, 1, 1);
    sampler.ShowEditor();
    TAForm_Sampler* shown = smpui::SamplerWindowOf(sampler);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(sampler.EditorShown, 1);
    // A second call finds the open window and keeps it.
    sampler.ShowEditor();
    EXPECT_EQ(smpui::SamplerWindowOf(sampler), shown);
    EXPECT_EQ(shown->windowTitle(), "Sampler");
    // Destroying the window has to clear it from the sampler as well, so that a later ShowEditor
    // does not find a dead pointer.
    delete shown;
    EXPECT_EQ(smpui::SamplerWindowOf(sampler), nullptr);
    EXPECT_EQ(sampler.EditorShown, 0);
    smp::Hooks() = saved;
}

// The rack's hidden audition card, rendered offline; it keeps the MIDI it is sent and what the
// bank's first sample was called whenever every note was stopped.
struct AuditionCard : TMirageBase {
    explicit AuditionCard(TSampler& s)
    {
        Sampler = &s;
        Initialize();
        RequestPolyphony(GetVoiceCount(), ExtraVoices);
        ProcessBlock();
    }
    void ReceiveConnectedMidi(const TCardMidiEvent& e) override
    {
        // Recorded first and then passed on, so the card still plays what it is sent.
        Sent.push_back({e.Kind, e.Number, e.Value});
        TMirageBase::ReceiveConnectedMidi(e);
    }
    void AllNotesOff(int32_t channel) override
    {
        // Just the call for channel 0 is recorded, so stopping all channels in turn adds one
        // entry. The name is read before the base class stops the notes, and is empty when no
        // reader was set.
        if (channel == 0) Stops.push_back(FirstSample ? FirstSample() : std::string());
        TMirageBase::AllNotesOff(channel);
    }
    // The left channel of blocks rendered the way the rack's master plays the card.
    std::vector<float> Render(int blocks)
    {
        std::vector<float> out;
        for (int b = 0; b < blocks; ++b) {
            RenderDirect();
            const float* o = OutputBlock(0);
            // The output is interleaved stereo, so the left channel sits at the even positions.
            for (int32_t i = 0; i < Frames(); ++i)
                out.push_back(o[2 * i]);
        }
        return out;
    }
    std::vector<std::vector<int>> Sent;
    std::vector<std::string> Stops;
    std::function<std::string()> FirstSample;
};

// Sums in double so that long renderings lose no precision, and gives 0 for an empty block instead
// of dividing by zero.
double Rms(const std::vector<float>& x)
{
    double sum = 0;
    for (float v : x)
        sum += double(v) * v;
    return x.empty() ? 0 : std::sqrt(sum / double(x.size()));
}

class SamplerAudition : public SamplerWindow {
protected:
    void SetUp() override
    {
        SamplerWindow::SetUp();
        // Taken after the base SetUp, so the copy includes the window hook installed there but not
        // the two audition hooks set below.
        saved = smp::Hooks();
        // A member of the derived fixture, so it is destroyed before the sampler in the base that
        // it points to.
        card = std::make_unique<AuditionCard>(sampler);
        // Any other sampler gets null, that is, no audition card.
        smp::Hooks().AuditionCard = [this](TSampler& s) { return &s == &sampler ? card.get() : nullptr; };
        smp::Hooks().SetKeyboardDest = [this](int32_t d) { destinations.push_back(d); };
    }
    void TearDown() override
    {
        // The base class resets the window while the card still exists, and then clears the hooks.
        // The saved ones go back after that.
        SamplerWindow::TearDown();
        smp::Hooks() = saved;
    }
    // A bank whose first sample is a 441 Hz tone at root key 60, looped whole.
    TSamplerBank* ToneBank()
    {
        TSamplerBank* bank = AddBank(0, 2, 1);
        TSBSample* s = bank->Samples.Get(0);
        constexpr uint32_t kValues = 44100;
        s->AllocData(kValues);
        // One period of 441 Hz at 44100 Hz is 100 values, so 44100 values hold 441 whole periods
        // and the loop joins without a step.
        for (uint32_t k = 0; k < kValues; ++k)
            s->Values()[k] = int16_t(12000.0 * std::sin(2 * M_PI * 441.0 * k / 44100.0));
        s->Header.Length = kValues;
        s->Header.LoopStart = 0;
        s->Header.LoopEnd = kValues;
        s->Header.LoopMode = 1;
        // Turns the 16-bit peak of 12000 into about 0.37 of full scale.
        s->Header.Scale = 1.0f / 32768.0f;
        return bank;
    }
    smp::SamplerHooks saved;
    std::unique_ptr<AuditionCard> card;
    std::vector<int32_t> destinations;
};

TEST_F(SamplerAudition, PlaySoundsTheSelectedSampleAtTheKeyShownAndStopSilencesIt)
{
    ToneBank();
    Open();
    window->RefreshView();
    EXPECT_EQ(Find<TAudioEdit>("aeWavePitch")->Value(), 60);
    // The page shown decides where the keyboard plays, so changing it reports a new destination.
    Find<QTabWidget>("PC_Banks")->setCurrentIndex(1); // "Samples"
    EXPECT_EQ(destinations.back(), smp::kKeyboardDestSample);
    card->Sent.clear();
    Find<QPushButton>("btnPlaySample")->click();
    // A note-on (144) for key 60 at velocity 100. Key 60 is also the sample's root key, so the
    // tone sounds at its own 441 Hz.
    EXPECT_EQ(card->Sent, (std::vector<std::vector<int>>{{144, 60, 100}}));
    EXPECT_EQ(card->SourceMode, 1);
    const std::vector<float> played = card->Render(60);
    // Leaves out the first quarter, where the note is still starting, so that the level and pitch
    // are measured on the steady part.
    const std::vector<float> settled(played.begin() + int64_t(played.size() / 4), played.end());
    EXPECT_GT(Rms(settled), 0.01);
    EXPECT_NEAR(tlv_test::PeakFrequency(settled, card->Info->SampleRate), 441.0, 441.0 * 0.02);

    Find<QPushButton>("btnStopSample")->click();
    card->Render(100); // the release runs out
    EXPECT_LT(Rms(card->Render(10)), 1e-4);
}

TEST_F(SamplerAudition, NotesKeepTheirVelocityInRangeAndNeedABank)
{
    Open();
    // Both ways in are tried, the window's and the sampler's, and neither may send a note while
    // there is no bank.
    window->SendAuditionNote(60, 100, 1);
    sampler.AuditionNote(60, 100, 1);
    EXPECT_TRUE(card->Sent.empty()) << "no bank, nothing sent";

    AddBank(0, 1, 1);
    window->FullRefresh();
    struct Case {
        int velocity, on;
        std::vector<std::vector<int>> sent;
    };
    // A velocity of -1 stands for the default of 100, and 200 is brought down to 127. With on at 0
    // a note-off (128) goes out with value 0, whatever the velocity was, and with on at 2 nothing
    // is sent.
    const Case cases[] = {{-1, 1, {{144, 60, 100}}}, {200, 1, {{144, 60, 127}}}, {90, 0, {{128, 60, 0}}}, {90, 2, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.velocity);
        card->Sent.clear();
        window->SendAuditionNote(60, c.velocity, c.on);
        EXPECT_EQ(card->Sent, c.sent);
    }
    card->Sent.clear();
    // AuditionEvent passes the three MIDI values through as they are, here a controller message.
    sampler.AuditionEvent(176, 7, 90);
    EXPECT_EQ(card->Sent, (std::vector<std::vector<int>>{{176, 7, 90}}));
}

TEST_F(SamplerAudition, APcKeyPlaysTheSelectedPreset)
{
    TSamplerBank* bank = ToneBank();
    bank->Presets.AddPreset()->AddInstrument(bank->Instruments.Get(0), true);
    // The preset was added to a bank already in the sampler, so the bank is refreshed before the
    // window opens.
    bank->Refresh();
    Open();
    Find<QTabWidget>("PC_Banks")->setCurrentIndex(2);
    Find<QComboBox>("cbZoneLevel")->setCurrentIndex(1);
    EXPECT_EQ(destinations.back(), smp::kKeyboardDestPreset);
    EXPECT_EQ(card->SourceMode, 2);
    EXPECT_EQ(card->PresetMode, 1);

    TauMidiKeyboard keyboard;
    // Connects the computer keyboard to the sampler, so that a key goes the whole way to the card.
    keyboard.OnNoteOn = [this](int32_t key, int32_t velocity) { sampler.AuditionNote(key, velocity, 1); };
    card->Sent.clear();
    // The key map is filled with its defaults first, so that entry 0 is sure to exist.
    SetDefaultKeyMap(PCKeyMap());
    ASSERT_TRUE(keyboard.KeyDown({PCKeyMap()[0]}));
    ASSERT_EQ(card->Sent.size(), 1u);
    EXPECT_EQ(card->Sent[0][0], 144);
    // The expected note is asked of the keyboard itself, so the test does not depend on its octave
    // setting.
    EXPECT_EQ(card->Sent[0][1], keyboard.Pitch.NoteOf(0));
    // Two blocks are rendered and dropped, so that the level is not measured on the very start of
    // the note.
    card->Render(2);
    EXPECT_GT(Rms(card->Render(20)), 0.01) << "the preset sounds";
}

TEST_F(SamplerAudition, AModelChangeStopsTheAuditionBeforeTheBankChanges)
{
    TSamplerBank* bank = AddBank(0, 2, 1);
    bank->Samples.Get(0)->SetName("b");
    bank->Samples.Get(1)->SetName("a");
    // Lets the card note which sample is first at each stop: "b" means that the sort has not
    // happened yet, "a" that it has.
    card->FirstSample = [bank] { return bank->Samples.Get(0)->Name(); };
    Open();
    // Opening the window may have stopped notes too, so the list starts empty for the command.
    card->Stops.clear();
    Choose("pmSamples", "Sort Samples By Name");
    EXPECT_EQ(bank->Samples.Get(0)->Name(), "a");
    ASSERT_FALSE(card->Stops.empty());
    // The first stop has to come before the samples move, since a sounding note may still refer to
    // the old order.
    EXPECT_EQ(card->Stops.front(), "b");
}

TEST_F(SamplerWindow, TheWaveViewAlwaysFitsItsWidth)
{
    AddBank(0, 1, 0);
    Open();
    Find<QTabWidget>("PC_Banks")->setCurrentIndex(1);
    auto* box = Find<QScrollArea>("sbwave1");
    QWidget* paintBox = Find<QWidget>("pbwave1");
    for (int width : {300, 420}) {
        box->resize(width, 120);
        // repaint draws at once, unlike update, so the width is read after the view has adapted.
        paintBox->repaint();
        EXPECT_EQ(paintBox->width(), box->viewport()->width());
        EXPECT_EQ(box->horizontalScrollBar()->maximum(), 0) << "the view never scrolls";
    }
}

TEST_F(SamplerWindow, ClosingWhileTheMainPanelsAreMdiChildrenKeepsTheWindowOpen)
{
    Open();
    // close returns false when the window refuses. The fixture ends the window by destroying it,
    // so this refusal does not stand in its way.
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(window->isVisible());
}

TEST_F(SamplerWindow, TheCommandMenuShowsWhatTheSelectionAndClipboardAllow)
{
    // The clipboard is shared by the process, so contents left by another test would make the
    // paste entries appear.
    smp::ClearClipboard();
    Open();
    auto* menu = Find<QMenu>("pmCommand");
    const auto entry = [&](const char* text) -> QAction* {
        for (QAction* a : menu->actions())
            if (a->text() == text) return a;
        return nullptr;
    };
    // A missing entry counts as not shown, so this also covers texts that the menu does not have
    // at the moment.
    const auto shown = [&](const char* text) {
        QAction* a = entry(text);
        return a && a->isVisible();
    };
    // The texts and states are worked out when the menu is about to drop, so the signal is sent by
    // hand before each look at it.
    emit menu->aboutToShow();
    EXPECT_FALSE(shown("New Instrument") || shown("Retune Instrument") || shown("Delete Instrument"));
    EXPECT_FALSE(entry("Copy Instrument")->isEnabled());

    TSamplerBank* bank = AddBank(2, 1, 1); // DLS: read-only
    bank->Presets.AddPreset()->AddInstrument(bank->Instruments.Get(0), true);
    window->FullRefresh();
    emit menu->aboutToShow();
    EXPECT_TRUE(shown("New Instrument") && shown("Retune Instrument") && shown("Rename Instrument"));
    // A read-only bank can still be copied from, since that does not change it.
    EXPECT_TRUE(entry("Copy Instrument")->isEnabled());
    EXPECT_FALSE(shown("Paste New"));

    Choose("pmCommand", "Copy Instrument");
    emit menu->aboutToShow();
    for (const char* paste : {"Paste Replace", "Paste Mix", "Paste New", "Paste Insert"})
        EXPECT_TRUE(shown(paste)) << paste;

    Find<QComboBox>("cbZoneLevel")->setCurrentIndex(1);
    Choose("pmCommand", "Copy Instrument"); // the caption follows only when the menu drops
    emit menu->aboutToShow();
    EXPECT_TRUE(shown("New Preset") && shown("Delete Preset"));
    // Retuning is offered for instruments but not for presets.
    EXPECT_FALSE(shown("Retune Preset"));
    Choose("pmCommand", "Copy Preset");
    // A copied preset cannot be pasted where instruments are shown, so the four paste entries
    // disappear again.
    Find<QComboBox>("cbZoneLevel")->setCurrentIndex(0);
    emit menu->aboutToShow();
    for (const char* paste : {"Paste Replace", "Paste Mix", "Paste New", "Paste Insert"})
        EXPECT_FALSE(shown(paste)) << paste;

    // Clearing the bank of the copied preset empties the clipboard.
    Find<QComboBox>("cbZoneLevel")->setCurrentIndex(1);
    tlv_test::ScriptedUserInterface ui;
    ui.ExpectMessage("Clear Bank, continue?", mrYes);
    Choose("pmSampler", "Clear Bank");
    EXPECT_TRUE(smp::Clipboard().Empty());
    AddBank(0, 1, 1);
    // The new bank could take a paste, so the entry is missing because the clipboard is empty.
    window->FullRefresh();
    emit menu->aboutToShow();
    EXPECT_FALSE(shown("Paste New"));
}

TEST_F(SamplerWindow, ZoneMovesAndPastesAreRefusedWhileTheTransportPlays)
{
    TSamplerBank* bank = AddBank(0, 5, 1);
    Open();
    // The first zone cannot move up, so the list stays as it is and the bank must not count as
    // edited.
    SelectZones({0});
    Find<QPushButton>("btnISampleUp")->click();
    EXPECT_EQ(Zones()->currentRow(), 0);
    EXPECT_FALSE(bank->HasUnsavedChanges()) << "nothing moved, nothing changed";
    SelectZones({3});
    Find<QPushButton>("btnISampleUp")->click();
    EXPECT_EQ(Zones()->currentRow(), 2);
    // Zone 3 moved up by one, so the zone for sample 3 is now in row 2. The same place is checked
    // again after the refused commands.
    EXPECT_EQ(bank->Instruments.Get(0)->Get(2)->Sample(), bank->Samples.Get(3));

    // Copied before the transport starts, so the pastes below are refused because of playback and
    // not because there is nothing to paste.
    Choose("pmCommand", "Copy");
    TSequencer seq;
    window->SetSequencer(&seq);
    seq.Playing = true;
    tlv_test::ScriptedUserInterface ui;
    // One refusal each for moving a zone, pasting into the instrument, pasting as new and clearing
    // all banks.
    for (int i = 0; i < 4; ++i)
        ui.ExpectMessage("That command is not available during playback, sync or recording", mrOk);
    SelectZones({2});
    Find<QPushButton>("btnISampleDown")->click();
    window->PasteIntoCurrent(true);
    window->PasteAsNew(false);
    Choose("pmSampler", "Clear All Banks");
    EXPECT_EQ(bank->Instruments.Get(0)->Get(2)->Sample(), bank->Samples.Get(3));
    EXPECT_EQ(bank->Instruments.Count(), 1);
    EXPECT_EQ(bank->Instruments.Get(0)->Count(), 5);
    EXPECT_EQ(sampler.Banks.Count(), 1);
    // Stopped and let go before the local sequencer is destroyed; the shared clipboard is emptied
    // for the next test.
    seq.Playing = false;
    window->SetSequencer(nullptr);
    smp::ClearClipboard();
}

TEST_F(SamplerWindow, TheSampleHeaderIsEditedInPlace)
{
    TSamplerBank* bank = AddBank(0, 2, 0);
    TSBSample* s = bank->Samples.Get(0);
    s->Header.Length = 2000;
    s->Header.LoopStart = 700;
    s->Header.LoopEnd = 1000;
    // The buffer is made as long as the new Header.Length, so the view does not read past its end.
    s->AllocData(2000);
    Open();
    Samples()->setCurrentRow(1);
    Samples()->setCurrentRow(0);
    tlv_test::ScriptedUserInterface ui;
    // The name in the bank holds 32 characters, so the last 8 of these 40 are cut there and in the
    // list, while the edit field keeps the text as entered.
    const std::string name(40, 'n');
    ui.ExpectAskText("Enter sample name", true, name);
    QTest::mouseClick(Find<QLineEdit>("edtSampleName"), Qt::LeftButton);
    EXPECT_EQ(Find<QLineEdit>("edtSampleName")->text().size(), 40);
    EXPECT_EQ(s->Name(), name.substr(0, 32));
    EXPECT_EQ(Samples()->item(0)->text().toStdString(), name.substr(0, 32));
    EXPECT_TRUE(bank->HasUnsavedChanges());

    // Types a number as a user would. The focus-out event is sent by hand because leaving the
    // field is what makes the value count.
    const auto type = [](TAudioEdit* e, const char* text) {
        e->Field().setFocus();
        e->Field().clear();
        QTest::keyClicks(&e->Field(), text);
        QFocusEvent out(QEvent::FocusOut);
        QCoreApplication::sendEvent(&e->Field(), &out);
    };
    type(Find<TAudioEdit>("aeLoopStart"), "1200");
    // The start has to stay below the end of 1000, so 1200 becomes 999.
    EXPECT_EQ(s->Header.LoopStart, 999u);
    type(Find<TAudioEdit>("aeLoopEnd"), "500");
    EXPECT_EQ(s->Header.LoopEnd, 1000u); // 500 is not past the start of 999
    type(Find<TAudioEdit>("aeLoopStart"), "10");
    type(Find<TAudioEdit>("aeLoopEnd"), "5");
    // The end has to lie past the start of 10, so 5 becomes 11.
    EXPECT_EQ(s->Header.LoopEnd, 11u);

    auto* scale = Find<QSlider>("tbsSampleScale");
    scale->setValue(16384);
    // The slider holds the divisor, and the label shows 32768 / 16384 = 2.00.
    EXPECT_FLOAT_EQ(s->Header.Scale, 1.0f / 16384);
    EXPECT_EQ(Find<QLabel>("lblSampleScale")->text(), "Scale - 2.00");
    scale->setValue(32768);
    EXPECT_EQ(Find<QLabel>("lblSampleScale")->text(), "Scale - 1.00");
}

TEST_F(SamplerWindow, DialogCommandsChangeTheBankOnlyOnOk)
{
    TSamplerBank* bank = AddBank(0, 3, 1);
    TSBInstrument* instrument = bank->Instruments.Get(0);
    bank->Samples.Get(2)->Header.LoopEnd = 77;
    Open();
    // "Change Sample" on the selected zones, the global zone left alone.
    Choose("pmInstr", "Put Global Zone");
    // The global zone goes in front, so the former zones 0, 1 and 2 are now 1, 2 and 3. Rows 1 and
    // 2 below are therefore the zones of "S0" and "S1".
    ASSERT_EQ(instrument->Count(), 4);
    SelectZones({0, 1, 2});
    tlv_test::ModalAnswerer answer;
    answer.Then([](QWidget* modal) {
        EXPECT_EQ(modal->windowTitle(), "Choose Replacement Sample");
        modal->findChild<QListWidget*>("lbSamples")->setCurrentRow(2);
        tlv_test::ClickChild(modal, "OkBtn");
    });
    Choose("pmInstr", "Change Sample");
    EXPECT_EQ(instrument->Get(0)->Sample(), nullptr);
    for (int32_t i : {1, 2}) {
        EXPECT_EQ(instrument->Get(i)->Sample(), bank->Samples.Get(2));
        // The zone takes the loop end of its new sample, set to 77 above, so that no loop point of
        // the old sample remains.
        EXPECT_EQ(instrument->Get(i)->Params.LoopEnd, 77);
    }
    EXPECT_EQ(instrument->Get(3)->Sample(), bank->Samples.Get(2)) << "its own sample already";

    // Bank details: Cancel keeps them, OK takes the texts.
    bank->SetModified(false);
    // In the dialog QuickButton2 cancels and QuickButton1 accepts. The window has a QuickButton1
    // of its own, which opens the dialog. The edited flag was cleared before this, so the check
    // below is about the dialog alone.
    answer.Then([](QWidget* modal) {
        modal->findChild<QLineEdit*>("edtBankAuthor")->setText("someone");
        tlv_test::ClickChild(modal, "QuickButton2");
    });
    Find<QPushButton>("QuickButton1")->click();
    EXPECT_EQ(bank->Author, "halcyona");
    EXPECT_FALSE(bank->HasUnsavedChanges());
    answer.Then([](QWidget* modal) {
        modal->findChild<QLineEdit*>("edtBankAuthor")->setText("someone");
        tlv_test::ClickChild(modal, "QuickButton1");
    });
    Find<QPushButton>("QuickButton1")->click();
    EXPECT_EQ(bank->Author, "someone");
    EXPECT_EQ(Find<QLabel>("lblSoundFontAuthor")->text(), "Author - someone");
    EXPECT_TRUE(bank->HasUnsavedChanges());
}

TEST_F(SamplerWindow, ReopenListsTheExistingBanksOfTheHistoryAndOpensOne)
{
    tlv_test::TempDir dir;
    const std::string saved = SamplerHistoryFile;
    // The history file is a process-wide setting, so it points to a temporary file during the test
    // and is put back at the end.
    SamplerHistoryFile = dir.File("samplerFiles.txt");
    {
        TSamplerBank made;
        FillBank(made, 1, 1);
        ASSERT_TRUE(made.SaveToFile(dir.File("Keys.lb2")));
    }
    // This file is never written, so the menu has to leave it out and list a single entry.
    AddFileToHistory(dir.File("Gone.lb2"), SamplerHistoryFile);
    AddFileToHistory(dir.File("Keys.lb2"), SamplerHistoryFile);
    Open();
    auto* reopen = Find<QMenu>("miReOpen");
    ASSERT_EQ(reopen->actions().size(), 1);
    EXPECT_TRUE(reopen->menuAction()->isVisible());
    QAction* entry = reopen->actions().front();
    EXPECT_EQ(entry->text(), "Keys.lb2");
    EXPECT_EQ(entry->toolTip().toStdString(), dir.File("Keys.lb2"));
    {
        smp::SamplerHooks hooks = smp::Hooks();
        // Answers the question for a bank number with 4, so no dialog opens. The bank is then
        // listed as "4-Keys".
        smp::Hooks().SelectBankNumber = [](const TSBGlobalMIDIBanks&) { return 4; };
        entry->trigger();
        smp::Hooks() = hooks;
    }
    ASSERT_EQ(sampler.Banks.Count(), 1);
    EXPECT_EQ(Banks()->currentText(), "4-Keys");
    SamplerHistoryFile = saved;
}

TEST_F(SamplerWindow, TypingIntoTheSampleListNeverMovesTheSelection)
{
    AddBank(0, 3, 0);
    Open();
    Samples()->setCurrentRow(0);
    Samples()->setFocus();
    // A Qt list would by itself jump to the item that starts with the typed letters, here "S2".
    // The arrow key below must still move the selection.
    QTest::keyClicks(Samples(), "s2");
    EXPECT_EQ(Samples()->currentRow(), 0);
    QTest::keyClick(Samples(), Qt::Key_Down);
    EXPECT_EQ(Samples()->currentRow(), 1);
}

TEST_F(SamplerWindow, QuestionsAreAskedBeforeTheSequencerIsLocked)
{
    // Notes whether the audio thread would wait on each open question.
    struct LockCheck : tlv_test::ScriptedUserInterface {
        std::vector<bool> held;
        TModalResult MessageDialog(const std::string& text, TMsgDlgType kind, TMsgDlgButtons buttons,
                                   int32_t help) override
        {
            // The lock is probed while the question is open, before the scripted answer is given.
            held.push_back(SequencerLockHeld());
            return ScriptedUserInterface::MessageDialog(text, kind, buttons, help);
        }
        bool AskText(const std::string& caption, const std::string& prompt, std::string& value) override
        {
            held.push_back(SequencerLockHeld());
            return ScriptedUserInterface::AskText(caption, prompt, value);
        }
    };
    TSamplerBank* bank = AddBank(0, 2, 1);
    // Program 9 differs from the number that renumbering gives the first preset, so the change to
    // 0 is visible.
    bank->Presets.AddPreset()->SetProgram(9);
    bank->Instruments.Get(0)->Get(0)->SetName("old");
    Open();
    LockCheck ui;
    ui.ExpectMessage("Name all instrument zones from the sample names?", mrYes);
    Choose("pmSamples", "Name Zones From Samples");
    EXPECT_EQ(bank->Instruments.Get(0)->Get(0)->Name, "S0");
    ui.ExpectAskText("Between 1000 and 32768", true, "2000");
    Choose("pmSamples", "Set Scale For All Samples");
    EXPECT_FLOAT_EQ(bank->Samples.Get(1)->Header.Scale, 1.0f / 2000);
    ui.ExpectMessage("Renumber the bank and program numbers of all presets?", mrYes);
    // The renumbering asks a second question, and both are queued because the command runs through
    // without a pause.
    ui.ExpectMessage("Re-sort by bank and program after?", mrYes);
    Choose("miOther", "Auto Number Preset Bank And Patch Numbers");
    EXPECT_EQ(bank->Presets.Get(0)->Program, 0);
    // 40 lies outside the range in the prompt, which brings up a second question. Answering "Yes"
    // keeps the 40 as entered.
    ui.ExpectAskText("Amount in semi-tones (-36..36)", true, "40");
    ui.ExpectMessage("is a lot of semi-tones", mrYes);
    Choose("pmCommand", "Retune");
    EXPECT_EQ(bank->Instruments.Get(0)->Get(1)->Params.Tune, 40);
    // Two questions for renumbering, two for retuning and one for each of the other two commands
    // make 6. The count shows that the probe was really asked each time.
    ASSERT_EQ(ui.held.size(), 6u);
    for (bool h : ui.held)
        EXPECT_FALSE(h);
}

TEST_F(SamplerWindow, PasteInsertSelectsThePresetWhereItWasPlaced)
{
    TSamplerBank* bank = AddBank(0, 1, 1);
    for (int i = 0; i < 4; ++i)
        bank->Presets.AddPreset()->SetName("P" + std::to_string(i));
    Open();
    smp::ClearClipboard();
    // Copies an instrument that is then pasted among the presets, which makes a preset named after
    // it with a single zone playing it.
    Choose("pmCommand", "Copy");
    Find<QComboBox>("cbZoneLevel")->setCurrentIndex(1);
    Instruments()->setCurrentIndex(2);
    Choose("pmCommand", "Paste Insert");
    // The new preset takes place 2, and the former "P2" moves on to 3.
    EXPECT_EQ(bank->Presets.Get(2)->Name, "I0");
    EXPECT_EQ(Instruments()->currentIndex(), 2);
    EXPECT_EQ(Zones()->count(), 1);
    Choose("pmCommand", "Paste As New");
    EXPECT_EQ(bank->Presets.Count(), 6);
    // Pasting as new adds at the end: four presets, the inserted one and this one make 6, so the
    // last index is 5.
    EXPECT_EQ(Instruments()->currentIndex(), 5);
    smp::ClearClipboard();
}

// Import takes several files at once from the open dialog that previews the one selected; a
// cancelled dialog the next time takes none.
TEST_F(SamplerWindow, ImportTakesSeveralFilesFromADialogThatPreviewsThem)
{
    TLV_NEED_TOOLS("sox");
    TSamplerBank* bank = AddBank(0, 1, 1);
    tlv_test::TempDir dir;
    for (const char* name : {"Low", "High"})
        ASSERT_EQ(tlv_test::RunProgram({"sox", "-n", "-r", "44100", "-c", "1", "-b", "16",
                                        dir.File(std::string(name) + ".wav"), "synth", "0.05", "sine", "440"}),
                  0);
    Open();
    tlv_test::ScriptedUserInterface ui;
    // Queued before the import, which asks about normalizing. The later AllAnswered shows that the
    // question really came.
    ui.ExpectMessage("Normalize sample/s on import?", mrNo);
    {
        tlv_test::ModalAnswerer answer;
        answer.Then([&](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->windowTitle(), "Select a wave file ...");
            EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFiles);
            EXPECT_NE(dialog->findChild<QWidget*>("PlayButton"), nullptr) << "no preview";
            // The directory is set first, because the two quoted names below carry no path of
            // their own.
            dialog->setDirectory(QString::fromStdString(dir.Path()));
            dialog->findChild<QLineEdit*>("fileNameEdit")->setText("\"Low.wav\" \"High.wav\"");
            // accept is protected in QFileDialog, so it is called by name.
            QMetaObject::invokeMethod(dialog, "accept");
        });
        Choose("pmSamples", "Import Sample/s");
        EXPECT_EQ(answer.Answered(), 1);
    }
    ASSERT_EQ(bank->Samples.Count(), 3);
    std::vector<std::string> names;
    for (int32_t i = 1; i < 3; ++i)
        names.push_back(bank->Samples.Get(i)->Name());
    // Sorted because the order in which the two files arrive is not part of what is tested.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"High", "Low"}));
    EXPECT_EQ(Samples()->count(), 3);
    EXPECT_TRUE(ui.AllAnswered());
    {
        tlv_test::ModalAnswerer answer;
        // No answer is queued for the normalizing question this time, since a cancelled dialog has
        // to end the command before it is asked.
        answer.Then([](QWidget* modal) { qobject_cast<QDialog*>(modal)->reject(); });
        Choose("pmSamples", "Import Sample/s");
        EXPECT_EQ(answer.Answered(), 1);
    }
    EXPECT_EQ(bank->Samples.Count(), 3);
}

} // namespace
