// The rack window's menus and commands without the window: adding at the clicked point, wiring
// by dragging, exchange, delete, clearing, the plug-in menus and the routing menu.
#include <gtest/gtest.h>

#include <filesystem>

#include "../themes/support/recording_canvas.h"
#include "../plugins/support/vst_fixtures.h"
#include "audiofiles/audio_files_history.h"
#include "foundation/folders.h"
#include "foundation/paths.h"
#include "foundation/settings.h"
#include "foundation/streams.h"
#include "plugins/vst_info_cache.h"
#include "rack/card_panels.h"
#include "rack/rack_window_commands.h"
#include "soundengine/sound_engine_types.h"
#include "support/offline_song.h"
#include "support/rack_fixture.h"
#include "support/scripted_rack_view.h"
#include "support/sounding_instrument.h"
#include "require_tools.h"
#include "test_files.h"

using namespace rack_test;

namespace {

constexpr const char* kDelay = "SPDELAY2LIB.DLL";
constexpr const char* kReverb = "SPFREEVERB1LIB.DLL";

// A rack with real card boxes (the master made again to get one) and the window's commands.
struct WindowRack {
    // The fixture comes first because the panels and the commands are both built on its rack;
    // members are destroyed in reverse order, so the rack outlives the two that refer to it.
    RackFixture f;
    rack::CardPanels panels{*f.Rack};
    rack::RackWindowCommands commands{*f.Rack};
    tlv_test::RecordingCanvas canvas;

    WindowRack()
    {
        // There is no window to supply a scroll range, so a fixed 3000 by 3000 area is given
        // before NewRack makes the cards anew.
        panels.Area.ScrollRange = [] { return KRect{0, 0, 3000, 3000}; };
        f.Rack->NewRack();
    }
    // The record must already have a panel, since the pointer is cast and used unchecked. The
    // layout runs on every call, so callers get a panel laid out for its present state.
    TRizudUdivPanel& PanelOf(const TRizudUdivRecord& Record)
    {
        auto& panel = *static_cast<TRizudUdivPanel*>(Record.Panel);
        panel.Layout(canvas);
        return panel;
    }
    // Places through the same two steps as a menu click. With a scroll offset of 0, X and Y are
    // the card's position in the area itself. Returns null when the library gives no card, so
    // callers check before using the record.
    TRizudUdivRecord* AddAt(const char* Library, int32_t X, int32_t Y)
    {
        commands.RememberPlacement(X, Y, 0, 0);
        return commands.AddCardByLibrary(Library) ? f.Rack->LastAdded : nullptr;
    }
    int32_t CardCount() const { return f.Rack->Cards.Count(); }
};

// Drags from the panel's first audio output onto the target's first audio input.
void DragWire(TRizudUdivPanel& From, TRizudUdivPanel& To)
{
    // Either rectangle stays all zero if its panel has no matching connector; the drag then
    // misses, and the caller's check of the wiring fails.
    KRect out{}, in{};
    for (const auto& c : From.Connectors())
        if (c.Side == rack::kOutputSide && c.Kind == rack::kAudioConnector && c.Port == 0) out = c.Rect;
    for (const auto& c : To.Connectors())
        if (c.Side == rack::kInputSide && c.Kind == rack::kAudioConnector && c.Port == 0) in = c.Rect;
    const TPoint start{out.Left + 3, out.Top + 3};
    // All three mouse events go to the source panel, so the drop point has to be in its
    // coordinates: the target's origin is added to reach the area and the source's taken off. With
    // From at (40, 40), To at (300, 100) and an input at (5, 20), the drop is (268, 83).
    const TPoint drop{To.Left + in.Left + 3 - From.Left, To.Top + in.Top + 3 - From.Top};
    From.MouseDown(rack::kLeftButton, start.X, start.Y);
    From.MouseMove(drop.X, drop.Y);
    From.MouseUp(rack::kLeftButton, drop.X, drop.Y);
}

// Asks the source card whether its output 0 reaches the target, so the direction matters: Wired(a,
// b) says nothing about a wire from b to a.
bool Wired(TDSPPLuginX& From, TDSPPLuginX& To)
{
    return From.HasOutputConnectionTo(&To, 0, int16_t(To.PortNumber), false);
}

// Searches depth first, testing an item before its submenu, and returns the first match or null.
// The pointer belongs to the menu, so it must not be used after the menu is built again.
const TMenuItemModel* FindItem(const TMenuItemModel& Menu, const std::string& Caption)
{
    for (const auto& item : Menu.Items) {
        if (item->Caption == Caption) return item.get();
        if (const TMenuItemModel* inner = FindItem(*item, Caption)) return inner;
    }
    return nullptr;
}

// An engine that counts how deeply the rack's client is disabled, message by message.
std::vector<int> gDisableDepths;
int gDepth = 0;
// Disabling logs the depth after going up and enabling after coming down, so one pair leaves 1, 0
// and a nested pair 1, 2, 1, 0. Other messages leave no trace. The depth and the log are globals,
// so a test resets both before measuring.
int32_t CountingEngine(TSoundEngineMessage* M)
{
    if (M->Code == SE_DISABLECLIENT) gDisableDepths.push_back(++gDepth);
    if (M->Code == SE_ENABLECLIENT) gDisableDepths.push_back(--gDepth);
    return 0;
}

} // namespace

TEST(RackWindowCommands, ACardIsAddedAtTheRightClickedPointOfTheScrolledArea)
{
    WindowRack w;
    // The click at (30, 40) in the view is added to the scroll offset (100, 200), which gives the
    // expected (130, 240).
    w.commands.RememberPlacement(30, 40, 100, 200);
    ASSERT_TRUE(w.commands.AddCardByLibrary(kDelay));
    const TRizudUdivPanel& panel = w.PanelOf(*w.f.Rack->LastAdded);
    EXPECT_EQ(panel.Left, 130);
    EXPECT_EQ(panel.Top, 240);
    // A name the rack cannot make adds nothing.
    tlv_test::ScriptedUserInterface ui;
    const int32_t before = w.CardCount();
    EXPECT_FALSE(w.commands.AddNativeCard("No Such Card"));
    EXPECT_EQ(w.CardCount(), before);
}

TEST(RackWindowCommands, DraggingAWireToTheMasterMakesTheSongPlayThroughIt)
{
    WindowRack w;
    TRizudUdivRecord* synth = w.f.Add(MakeInstrument, false, 40, 40);
    ASSERT_NE(synth, nullptr);
    auto& instrument = static_cast<cards_test::TestInstrument&>(*synth->Card());
    EXPECT_FALSE(Wired(instrument, *w.f.Rack->Master));
    // The note is held before either measurement, so the wire alone accounts for the difference
    // between silence and sound.
    HoldNote(instrument);
    const auto peak = [&] { return RenderedPeak(w.f); };
    EXPECT_LT(peak(), 1e-4f);
    DragWire(w.PanelOf(*synth), w.PanelOf(*w.f.Rack->MasterRecord));
    EXPECT_TRUE(Wired(instrument, *w.f.Rack->Master));
    EXPECT_GT(peak(), 0.1f);
}

TEST(RackWindowCommands, DeleteAsksOnlyWhileConfirmationIsOn)
{
    tlv_test::TempDir dir;
    OpenGlobalConfig(dir.File("settings.ini"));
    for (const bool confirm : {true, false}) {
        SCOPED_TRACE(confirm);
        WindowRack w;
        // Written after the rack and its commands exist. In the second pass the file still holds
        // true from the first, so a value cached at construction would bring up an unexpected
        // prompt.
        IniWriteBool(rack::kSynthSection, "CONFIRMPLUGDELETE", confirm);
        TRizudUdivRecord* card = w.AddAt(kDelay, 0, 0);
        ASSERT_NE(card, nullptr);
        // Kept as a number because the record and its card are gone after the deletion; later
        // checks look the card up by id.
        const int32_t id = card->Card()->PortNumber;
        tlv_test::ScriptedUserInterface ui;
        if (confirm) {
            // The first answer is No and must leave the card in place; the second is Yes and lets
            // the shared deletion below go through. That makes two prompts with confirmation on
            // and none with it off.
            ui.ExpectMessage("Delete plugin?", mrNo, mtConfirmation);
            EXPECT_FALSE(w.commands.DeleteCard(id));
            EXPECT_NE(w.f.Rack->GetCardById(id), nullptr);
            ui.ExpectMessage("Delete plugin?", mrYes, mtConfirmation);
        }
        EXPECT_TRUE(w.commands.DeleteCard(id));
        EXPECT_EQ(w.f.Rack->GetCardById(id), nullptr);
        EXPECT_EQ(w.panels.PanelOf(id), nullptr);
        EXPECT_EQ(ui.Prompts().size(), confirm ? 2u : 0u);
        // The master is never deleted.
        EXPECT_FALSE(w.commands.DeleteCard(w.f.Rack->Master->PortNumber));
    }
    CloseGlobalConfig();
}

TEST(RackWindowCommands, ClearPluginsIsRefusedWhilePlayingAndLeavesTheEngineRunning)
{
    WindowRack w;
    TSoundEngineClient client{1, nullptr, nullptr, &CountingEngine, nullptr};
    w.f.Rack->EngineClient = &client;
    w.AddAt(kDelay, 0, 0);
    w.AddAt(kReverb, 100, 0);
    const int32_t full = w.CardCount();
    bool playing = true;
    // Captures the flag by reference, so changing it later switches the command without setting
    // the callback again.
    w.commands.EditAllowed = [&] { return !playing; };
    tlv_test::ScriptedUserInterface ui;
    // A refusal through EditAllowed is silent: no card goes and no question is asked.
    EXPECT_FALSE(w.commands.ClearPlugins());
    EXPECT_EQ(w.CardCount(), full);
    EXPECT_TRUE(ui.Prompts().empty());

    playing = false;
    ui.ExpectMessage("Clear synth ?", mrNo, mtConfirmation);
    EXPECT_FALSE(w.commands.ClearPlugins());
    EXPECT_EQ(w.CardCount(), full);

    // Reset here so that only the confirmed clearing is measured, not the adding of the cards or
    // the earlier attempts.
    gDisableDepths.clear();
    gDepth = 0;
    ui.ExpectMessage("Clear synth ?", mrYes, mtConfirmation);
    EXPECT_TRUE(w.commands.ClearPlugins());
    ASSERT_EQ(w.CardCount(), 1);
    EXPECT_EQ(w.f.Rack->Cards.RecordAt(0), w.f.Rack->MasterRecord);
    // The engine plays on: each card leaves under the rack lock alone.
    EXPECT_TRUE(gDisableDepths.empty());
    // The client is declared after the rack and so is destroyed before it; the rack must not keep
    // a pointer to it while being torn down.
    w.f.Rack->EngineClient = nullptr;
}

TEST(RackWindowCommands, CloneThroughTheDialogKeepsTheConnections)
{
    WindowRack w;
    TRizudUdivRecord* a = w.AddAt(kDelay, 0, 0);
    ASSERT_NE(a, nullptr);
    TDSPPLuginX& source = *a->Card();
    w.f.Wire(source, *w.f.Rack->Master);
    rack_test::ScriptedRackView view(*w.f.Rack);
    // Plays the user's choice in the dialog by creating a reverb card. The clone is therefore of
    // another library than the delay it is cloned from, which shows that the wires are carried
    // over separately from the kind of card.
    view.Select = [](TSynth& Rack) { return Rack.CreateCard(kReverb, 300, true, Rack.NextFreeCardId(), 300); };
    const int32_t before = w.CardCount();
    w.commands.CloneCard(source.PortNumber);
    ASSERT_EQ(w.CardCount(), before + 1);
    TDSPPLuginX& clone = *w.f.Rack->LastAdded->Card();
    EXPECT_NE(&clone, &source);
    // The wire is copied, not moved: the clone reaches the master and the source still does.
    EXPECT_TRUE(Wired(clone, *w.f.Rack->Master));
    EXPECT_TRUE(Wired(source, *w.f.Rack->Master));
    EXPECT_NE(w.panels.PanelOf(clone.PortNumber), nullptr);
}

TEST(RackWindowCommands, NativeMenuHoldsOnlyCardsTheRackCanMakeAndRecreatingSkipsTheRest)
{
    WindowRack w;
    TMenuItemModel native;
    rack::BuildNativeMenu(native, [](const TMenuItemModel&) {});
    ASSERT_NE(FindItem(native, "Delay"), nullptr);
    EXPECT_NE(FindItem(native, "Clarinet"), nullptr); // every native caption has its card now
    EXPECT_NE(FindItem(native, "Solano1"), nullptr);
    ASSERT_NE(FindItem(native, "Reverb"), nullptr);
    EXPECT_EQ(FindItem(native, "Reverb")->Hint, "Reverb effects");

    // A disabled item is skipped as well.
    const_cast<TMenuItemModel*>(FindItem(native, "Delay"))->Enabled = false;
    std::vector<std::string> written;
    // Takes the place of the real writer, so the run only notes the names. Returning true reports
    // success, and the returned count must match the number of names.
    w.commands.WriteFactoryBank = [&](TDSPPLuginX& Card) {
        written.push_back(Card.EffectName);
        return true;
    };
    tlv_test::ScriptedUserInterface ui;
    const int32_t before = w.CardCount();
    const int32_t count = w.commands.RecreateAllFactoryBanks(native);
    EXPECT_GT(count, 0);
    EXPECT_EQ(size_t(count), written.size());
    // Cards made for the run are gone again, and the rack's track flag is still on afterwards.
    EXPECT_EQ(w.CardCount(), before);
    EXPECT_TRUE(w.f.Rack->CreateTracks);
    // The writer noted effect names, not menu captions or libraries, so the name is read from a
    // real delay card. It is made in a second rack to leave the first one as it was.
    const std::string delayName = [&] {
        WindowRack other;
        return other.AddAt(kDelay, 0, 0)->Card()->EffectName;
    }();
    EXPECT_EQ(std::count(written.begin(), written.end(), delayName), 0);
}

TEST(RackWindowCommands, EmptyVstPathsOfferOnlyTheExplainingItem)
{
    tlv_test::TempDir dir;
    // The paths are a global that another test may have made, so they are created only when absent
    // and freed only if created here.
    const bool hadPaths = GlobalPaths() != nullptr;
    if (!hadPaths) CreateGlobalPaths();
    TMenuItemModel vst;
    rack::BuildVstMenu(vst, {}, [](const TMenuItemModel&) {});
    ASSERT_EQ(vst.Items.size(), 1u);
    EXPECT_EQ(vst.Items[0]->Caption, rack::kNoVstText);
    tlv_test::ScriptedUserInterface ui;
    ui.ExpectMessage(rack::kVstPathsInfo, mrOk, mtInformation);
    // The handler passed to the builder does nothing, so the message shows that this item brings
    // its own.
    vst.Items[0]->OnClick(*vst.Items[0]);
    EXPECT_EQ(ui.Prompts().size(), 1u);

    // A folder of libraries lists them for the VST item click.
    tlv_test::WriteFileText(dir.File("Comb.so"), "");
    // Building into the same menu replaces what was there: one item remains, not the explaining
    // item plus the library. An empty file is enough to be listed, and its caption drops the
    // extension.
    rack::BuildVstMenu(vst, {dir.Path()}, [](const TMenuItemModel&) {});
    ASSERT_EQ(vst.Items.size(), 1u);
    EXPECT_EQ(vst.Items[0]->Caption, "Comb");
    EXPECT_EQ(vst.Items[0]->Tag, rack::kVstItemTag);
    if (!hadPaths) FreeGlobalPaths();
}

TEST(RackWindowCommands, DesignMenusListFoldersWithDesignsOnly)
{
    tlv_test::TempDir dir;
    // The folder name ends in a dot on purpose; the menu caption below is expected without it.
    const std::string empty = dir.Path() + "/Empty", designs = dir.Path() + "/Pads.";
    std::filesystem::create_directories(empty);
    std::filesystem::create_directories(designs);
    tlv_test::WriteFileText(empty + "/readme.txt", "");
    tlv_test::WriteFileText(designs + "/Warm.scd", "");
    // The upper case extension must be accepted too. This file is created after Warm yet expected
    // before it, so the order comes from sorting and not from creation.
    tlv_test::WriteFileText(designs + "/Cold.SCD", "");
    TMenuItemModel synths;
    rack::BuildDesignMenu(synths, {empty}, rack::kDesignSynthTag, [](const TMenuItemModel&) {});
    EXPECT_TRUE(synths.Items.empty());
    EXPECT_EQ(synths.Hint, "Load a Modulith instrument");
    // No folders at all gives a different hint from folders that hold no designs.
    rack::BuildDesignMenu(synths, {}, rack::kDesignSynthTag, [](const TMenuItemModel&) {});
    EXPECT_EQ(synths.Hint, "No paths defined for Modulith Instruments . Define paths in Application Options.");

    // The empty folder is passed again beside the full one and must not leave an empty submenu.
    rack::BuildDesignMenu(synths, {empty, designs}, rack::kDesignEffectTag, [](const TMenuItemModel&) {});
    ASSERT_EQ(synths.Items.size(), 1u);
    EXPECT_EQ(synths.Items[0]->Caption, "Pads");
    ASSERT_EQ(synths.Items[0]->Items.size(), 2u);
    EXPECT_EQ(synths.Items[0]->Items[0]->Caption, "Cold");
    EXPECT_EQ(synths.Items[0]->Items[1]->Caption, "Warm");
    EXPECT_EQ(synths.Items[0]->Items[1]->Tag, rack::kDesignEffectTag);
}

TEST(RackWindowCommands, RoutingMenuChecksTheSequencersMode)
{
    for (const int32_t mode : {0, 1, 2, 3}) {
        SCOPED_TRACE(mode);
        TMenuItemModel menu;
        rack::BuildRoutingMenu(menu, mode, mode == 2);
        int checked = 0;
        // The prefix keeps the exclusion item out of the count. In mode 2 that item is checked as
        // well, so counting every checked item would give two.
        for (const auto& item : menu.Items)
            if (item->Checked && item->Caption.starts_with("MIDI")) {
                ++checked;
                EXPECT_EQ(item->Tag, mode);
            }
        EXPECT_EQ(checked, 1);
        EXPECT_EQ(FindItem(menu, "Exclude MIDI when active plugin is effect")->Checked, mode == 2);
    }
}

TEST(RackWindowCommands, SavedAndReopenedRackKeepsCardsPositionsAndWires)
{
    TMemoryStream saved;
    std::vector<std::pair<std::string, TPoint>> places;
    {
        WindowRack w;
        TRizudUdivRecord* delay = w.AddAt(kDelay, 120, 80);
        TRizudUdivRecord* reverb = w.AddAt(kReverb, 320, 160);
        ASSERT_TRUE(delay && reverb);
        // The new caption tells the two cards apart after reloading, and shows that captions are
        // saved.
        delay->Caption = "Echo";
        DragWire(w.PanelOf(*delay), w.PanelOf(*reverb));
        ASSERT_TRUE(Wired(*delay->Card(), *reverb->Card()));
        // Moving a box is saved too.
        TRizudUdivPanel& box = w.PanelOf(*reverb);
        // Grabs the box at (20, 4) and drags it 41 to the right and 42 down. The positions are
        // read from the panels afterwards, so the test compares where the box really landed and
        // assumes no exact distance.
        box.MouseDown(rack::kLeftButton, 20, 4);
        box.MouseMove(61, 46);
        box.MouseUp(rack::kLeftButton, 61, 46);
        for (const auto& p : w.panels.Panels())
            places.push_back({p->Record().Caption, {p->Left, p->Top}});
        w.f.Rack->WriteRackSection(saved);
    }
    WindowRack reopened;
    // Writing left the stream at its end; reading has to start from the beginning.
    saved.SetPosition(0);
    reopened.f.Rack->ReadRackSection(saved);
    std::vector<std::pair<std::string, TPoint>> now;
    for (const auto& p : reopened.panels.Panels())
        now.push_back({p->Record().Caption, {p->Left, p->Top}});
    // Both lists are sorted by caption because the reopened rack need not hold its panels in the
    // same order. This relies on the captions being distinct.
    std::sort(places.begin(), places.end(), [](auto& a, auto& b) { return a.first < b.first; });
    std::sort(now.begin(), now.end(), [](auto& a, auto& b) { return a.first < b.first; });
    ASSERT_EQ(now.size(), places.size());
    for (size_t i = 0; i < now.size(); ++i) {
        EXPECT_EQ(now[i].first, places[i].first);
        EXPECT_EQ(now[i].second, places[i].second) << now[i].first;
    }
    // The card pointers of the first rack are gone, so the cards are found anew: Echo by its
    // caption, and the reverb as the one that is neither Echo nor the master.
    TDSPPLuginX* echo = nullptr;
    TDSPPLuginX* reverb = nullptr;
    for (int32_t i = 0; i < reopened.f.Rack->Cards.Count(); ++i) {
        TRizudUdivRecord* r = reopened.f.Rack->Cards.RecordAt(i);
        if (r->Caption == "Echo")
            echo = r->Card();
        else if (r != reopened.f.Rack->MasterRecord)
            reverb = r->Card();
    }
    ASSERT_TRUE(echo && reverb);
    EXPECT_TRUE(Wired(*echo, *reverb));
}

TEST(RackWindowCommands, ClearPluginsWaitsForTheLinkedSongToStop)
{
    SongRig rig;
    // With a sequencer linked, the command looks at its playing state without any EditAllowed
    // callback, and this refusal tells the user why.
    rig.Rack->SetSequencer(&rig.Sequencer, &rig.Clock);
    rack::RackWindowCommands commands(*rig.Rack);
    rig.Add(MakeEffect);
    const int32_t full = rig.Rack->Cards.Count();
    // The refusal and the later clearing each have their own scripted interface, so the single
    // prompt counted here is the playback message and not the question.
    rig.Sequencer.Playing = true;
    {
        tlv_test::ScriptedUserInterface ui;
        ui.ExpectMessage("That command is not available during playback", mrOk);
        EXPECT_FALSE(commands.ClearPlugins());
        EXPECT_EQ(ui.Prompts().size(), 1u);
    }
    EXPECT_EQ(rig.Rack->Cards.Count(), full);
    rig.Sequencer.Playing = false;
    tlv_test::ScriptedUserInterface ui;
    ui.ExpectMessage("Clear synth ?", mrYes, mtConfirmation);
    EXPECT_TRUE(commands.ClearPlugins());
    EXPECT_EQ(rig.Rack->Cards.Count(), 1);
    // Unlinks the sequencer and the clock before the rig that owns them is torn down.
    rig.Rack->SetSequencer(nullptr, nullptr);
}

TEST(RackWindowCommands, OptionItemsToggleTheirSettingsAndTheRacksTrackFlag)
{
    tlv_test::TempDir dir;
    // A fresh file holds none of these keys, so each option is expected to start checked by
    // default.
    OpenGlobalConfig(dir.File("settings.ini"));
    RackFixture f;
    TMenuItemModel options;
    struct Case {
        const char* Caption;
        const char* Section;
        const char* Key;
    } cases[] = {{"Create Tracks For New Synths", "SYNTH", "MAINAUTOCREATETRACKS"},
                 {"Show Track Create Dialog Every Time", "NEWPLUGINTRACKSDLG", "SHOWEVERYTIME"},
                 {"Confirm When Deleting A Plugin", "SYNTH", "CONFIRMPLUGDELETE"},
                 {"Connect Synths To Master", "NEWPLUGINS", "AUTOCONNECT"},
                 {"Auto Number Plugin Captions", "SYNTH", "AUTONUMBERPLUGCAPS"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Caption);
        rack::BuildOptionsMenu(options, *f.Rack);
        const TMenuItemModel* item = FindItem(options, c.Caption);
        ASSERT_NE(item, nullptr);
        EXPECT_TRUE(item->Checked);
        item->OnClick(*item);
        // Read with a default of true, so false can only come from a value the click has stored.
        EXPECT_FALSE(IniReadBool(c.Section, c.Key, true));
        // The menu is built again to see the stored state. This replaces the items, so the earlier
        // pointer is not used again and the item is looked up anew.
        rack::BuildOptionsMenu(options, *f.Rack);
        EXPECT_FALSE(FindItem(options, c.Caption)->Checked);
    }
    // The rack's own flag must follow the clicks too, not just the settings file.
    EXPECT_FALSE(f.Rack->CreateTracks);
    CloseGlobalConfig();
}

// "Open VST..." remembers the chosen plug-in and its folder; "Recent Plugin" lists the history's
// files that still exist and is left out when none does.
TEST(RackWindowCommands, OpenedPluginsAreRememberedForTheRecentMenu)
{
    const std::string plugin = cards_test::kFreeverb;
    TLV_NEED(std::filesystem::exists(plugin), plugin + " (dpf-plugins-vst)");
    tlv_test::TempDir dir;
    OpenGlobalConfig(dir.File("settings.ini"));
    // The history file name is a global, pointed into the temporary folder for this test and put
    // back at the end.
    const std::string saved = VSTHistoryFile;
    VSTHistoryFile = dir.File("vstHistory.txt");
    cards::SetVstInfoFolder(dir.File("info"));
    cards::SetVstProbeProgram(TLV_VST_PROBE);
    const auto none = [](const TMenuItemModel&) {};
    TMenuItemModel recent;
    // The history file does not exist yet, so the builder reports that there is nothing to show.
    EXPECT_FALSE(rack::BuildRecentPluginMenu(recent, VSTHistoryFile, none));

    WindowRack w;
    tlv_test::ScriptedUserInterface ui;
    // A cancelled dialog must add no card and leave no history file behind.
    ui.ExpectOpenFile(false);
    const int32_t before = w.CardCount();
    EXPECT_FALSE(w.commands.BrowsePlugin());
    EXPECT_FALSE(std::filesystem::exists(VSTHistoryFile));
    ui.ExpectOpenFile(true, plugin);
    EXPECT_TRUE(w.commands.BrowsePlugin());
    EXPECT_EQ(w.CardCount(), before + 1);
    EXPECT_EQ(IniReadStr("PATHS", "BROWSEVSTPLUGINPATH", ""), "/usr/lib/vst/");
    EXPECT_TRUE(ui.AllAnswered());

    // This file is never created, so the history holds two entries but the menu lists just the one
    // that exists.
    AddFileToHistory(dir.File("gone.so"), VSTHistoryFile);
    std::string clicked;
    ASSERT_TRUE(
        rack::BuildRecentPluginMenu(recent, VSTHistoryFile, [&](const TMenuItemModel& Item) { clicked = Item.Hint; }));
    ASSERT_EQ(recent.Items.size(), 1u);
    EXPECT_EQ(recent.Items[0]->Caption, "MaFreeverb-vst.so");
    recent.Items[0]->OnClick(*recent.Items[0]);
    EXPECT_EQ(clicked, plugin);
    VSTHistoryFile = saved;
    cards::SetVstInfoFolder("");
    cards::SetVstProbeProgram("");
    CloseGlobalConfig();
}
