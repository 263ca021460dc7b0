// The card menu prepared for a card and acting on it.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "../plugins/support/vst_fixtures.h"
#include "plugins/card_hooks.h"
#include "plugins/vst_host_card.h"
#include "plugins/vst_plugin.h"
#include "rack/card_menu.h"
#include "require_tools.h"
#include "test_files.h"
#include "sampler/sampler.h"
#include "sampler/sampler_card_base.h"
#include "scripted_user_interface.h"
#include "support/rack_fixture.h"

using namespace rack_test;

// Drives the card menu without a window. PrepareFor aims the menu at one card and sets each item's
// state from it, Find reads an item by name, Model lists the items to show, and Choose carries one
// out and tells whether it did. Check marks are as fresh as the last PrepareFor, so the tests
// prepare again before they read one. Dialogs and random values are replaced by scripted ones.
TEST(CardMenu, TheMastersMenuOffersScopeAndStreamButNoDelete)
{
    RackFixture f;
    TRizudUdivRecord* fx = f.Add(MakeEffect);
    rack::RackWindowCommands commands(*f.Rack);
    rack::CardMenu menu(*f.Rack, commands);
    struct Case {
        const TRizudUdivRecord* Record;
        bool Master;
    } cases[] = {{f.Rack->MasterRecord, true}, {fx, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Master);
        const int32_t id = c.Record->Card()->PortNumber;
        menu.PrepareFor(id);
        EXPECT_EQ(menu.Find("miOscilloscope1")->Visible, c.Master);
        EXPECT_EQ(menu.Find("miStreamToDisk1")->Visible, c.Master);
        EXPECT_EQ(menu.Find("miDeleteRizudUdiv")->Enabled, !c.Master);
        EXPECT_FALSE(menu.Find("mivstprograms")->Visible);
        EXPECT_FALSE(menu.Find("miLinkedSCD")->Visible);
        EXPECT_EQ(menu.Find("miSolo")->Tag, id);
        EXPECT_EQ(menu.Find("miSCHelp")->Tag, c.Record->Card()->HelpContext);
        // Neither card here is a sampler card, so the item is turned into a disabled line of
        // dashes. The sampler test below sees it working.
        EXPECT_EQ(menu.Find("miProgramChangeToPresets")->Caption, "--------------");
        EXPECT_FALSE(menu.Find("miProgramChangeToPresets")->Enabled);
        // The model shows only what is visible.
        const auto model = menu.Model();
        // Searched by caption, because Find still returns a hidden item: for the effect it is
        // found with Visible false, yet must be absent from the model.
        const bool listed = std::any_of(model->Items.begin(), model->Items.end(),
                                        [](const auto& i) { return i->Caption == "Oscilloscope"; });
        EXPECT_EQ(listed, c.Master);
    }
    menu.PrepareFor(f.Rack->Master->PortNumber);
    // Choosing a disabled item reports false and does nothing, so the master stays.
    EXPECT_FALSE(menu.Choose("miDeleteRizudUdiv"));
    EXPECT_NE(f.Rack->Master, nullptr);
}

TEST(CardMenu, PanMuteAndSoloActOnThePreparedCard)
{
    RackFixture f;
    TDSPPLuginX& a = *f.Add(MakeInstrument)->Card();
    TDSPPLuginX& b = *f.Add(MakeInstrument)->Card();
    rack::RackWindowCommands commands(*f.Rack);
    rack::CardMenu menu(*f.Rack, commands);
    // A fixed value in place of chance, so that the random pan is known to be 0.25.
    menu.Random = [] { return 0.25f; };
    menu.PrepareFor(a.PortNumber);
    // Parameter 1 is the pan. It starts fully to one side so that centring it is a visible change
    // to 0.5.
    a.SetParameterNormalized(1, 1.0f);
    // Compared after both pan choices, to show that they reached the prepared card only.
    const float otherPan = b.GetParameterNormalized(1);
    EXPECT_TRUE(menu.Choose("miCenterPan"));
    EXPECT_FLOAT_EQ(a.GetParameterNormalized(1), 0.5f);
    EXPECT_TRUE(menu.Choose("miRandomPan"));
    EXPECT_FLOAT_EQ(a.GetParameterNormalized(1), 0.25f);
    EXPECT_FLOAT_EQ(b.GetParameterNormalized(1), otherPan);

    EXPECT_TRUE(menu.Choose("miMute"));
    EXPECT_FALSE(a.Active);
    menu.PrepareFor(a.PortNumber);
    EXPECT_TRUE(menu.Find("miMute")->Checked);
    EXPECT_TRUE(menu.Choose("miMute"));
    EXPECT_TRUE(a.Active);

    // Solo on one card is seen on the other: b stops being active.
    EXPECT_TRUE(menu.Choose("miSolo"));
    menu.PrepareFor(a.PortNumber);
    EXPECT_TRUE(menu.Find("miSolo")->Checked);
    EXPECT_FALSE(b.Active);
}

// Mute chosen while the rack plays: the window and the block that drains the change both set
// whether the card is active (the thread checker reported the plain flag).
TEST(CardMenu, MuteChosenWhileTheRackPlaysLeavesTheCardAsTheLastChoiceSays)
{
    RackFixture f;
    TDSPPLuginX& a = *f.Add(MakeInstrument)->Card();
    rack::RackWindowCommands commands(*f.Rack);
    rack::CardMenu menu(*f.Rack, commands);
    std::atomic<bool> stop{false}, playing{false};
    std::thread audio([&] {
        std::vector<float> block(256, 0.0f);
        do {
            f.Rack->RenderBlock(block.data(), int32_t(block.size()));
            playing = true;
        } while (!stop.load());
    });
    // Waits for the first finished block, so that the choices below really overlap with rendering.
    while (!playing.load())
        std::this_thread::yield();
    // The count is odd on purpose. The card starts unmuted and each choice toggles it: the first
    // mutes, the second unmutes, and the 201st leaves it muted.
    for (int32_t i = 0; i < 201; ++i) {
        menu.PrepareFor(a.PortNumber);
        EXPECT_TRUE(menu.Choose("miMute"));
    }
    stop = true;
    // Once the thread has ended no block can still be applying a change, so the parameter and the
    // flag are final and must agree.
    audio.join();
    EXPECT_EQ(a.GetParameterInt(cards::kMuteParameter), 1);
    EXPECT_FALSE(a.Active);
}

TEST(CardMenu, PropertiesAcceptedTellTheCardAndDeleteAsks)
{
    RackFixture f;
    TRizudUdivRecord* fx = f.Add(MakeEffect);
    const int32_t id = fx->Card()->PortNumber;
    rack::RackWindowCommands commands(*f.Rack);
    rack::CardMenu menu(*f.Rack, commands);
    int32_t shown = 0;
    // Declines the first time and accepts the second. The choice counts as carried out either way,
    // so both return true.
    menu.ShowProperties = [&](TDSPPLuginX&) { return ++shown == 2; };
    menu.PrepareFor(id);
    EXPECT_TRUE(menu.Choose("miProperties1"));
    EXPECT_TRUE(menu.Choose("miProperties1"));
    EXPECT_EQ(shown, 2);

    tlv_test::ScriptedUserInterface ui;
    // The answer must be lined up before the choice that asks for it.
    ui.ExpectMessage("Delete plugin?", mrYes, mtConfirmation);
    EXPECT_TRUE(menu.Choose("miDeleteRizudUdiv"));
    EXPECT_EQ(f.Rack->GetCardById(id), nullptr);
}

// The sampler card's option is the one its settings keep: a program change then picks the
// SoundFont's preset instead of the card's own program.
TEST(CardMenu, ProgramChangeOnASamplerCardTogglesTheOptionItsSettingsKeep)
{
    // The global sampler must exist before the card is created and outlive it. The inner block
    // destroys the rack and its card before the sampler is freed.
    CreateGlobalSampler();
    {
        RackFixture f;
        ASSERT_TRUE(f.Rack->CreateCard("zrpsamplercardlib.dll", 0, true, f.Rack->NextFreeCardId(), 0));
        auto* card = dynamic_cast<TSCSamplerBase*>(f.Rack->LastAdded->Card());
        ASSERT_NE(card, nullptr);
        rack::RackWindowCommands commands(*f.Rack);
        rack::CardMenu menu(*f.Rack, commands);
        tlv_test::ScriptedUserInterface ui;
        // Sampler1 starts with the presets chosen by program change.
        ASSERT_NE(card->ProgramChangeSelectsPreset, 0);
        // The option starts on, so the first pass turns it off: checked before the choice, 0 after
        // it, and the card back on its own programs. The second pass goes the other way, hence the
        // mark being the opposite of on.
        for (const bool on : {false, true}) {
            menu.PrepareFor(card->PortNumber);
            EXPECT_EQ(menu.Find("miProgramChangeToPresets")->Checked, !on);
            ui.ExpectMessage("Save and re-open the song", mrOk);
            EXPECT_TRUE(menu.Choose("miProgramChangeToPresets"));
            EXPECT_EQ(card->ProgramChangeSelectsPreset != 0, on);
            EXPECT_EQ(card->UsesOwnPrograms(), !on);
        }
        EXPECT_TRUE(ui.AllAnswered());
    }
    FreeGlobalSampler();
}

namespace {
// Counts the editors the host asks for; shows nothing.
class CountedEditor : public cards::VstEditorWindow {
public:
    void ShowWindow() override {}
    void SizeTo(int32_t, int32_t) override {}
};
} // namespace

// A plug-in with an editor adds "Show VST Editor for <name>" to its box's menu, right after
// "Delete"; choosing it opens the plug-in's editor. Another card's menu has no such item.
TEST(CardMenu, APluginsEditorIsOfferedByItsBoxsMenuAndOpens)
{
    const char* plugin = "/usr/lib/vst/3BandEQ-vst.so";
    TLV_NEED(cards_test::Have(plugin), std::string(plugin) + " (dpf-plugins-vst)");
    tlv_test::TempDir dir;
    // Points the host at a temporary folder. This setting and the probe program outlast the test,
    // so both are cleared at its end.
    cards::SetVstInfoFolder(dir.File("info"));
    cards::SetVstProbeProgram(TLV_VST_PROBE);
    int opened = 0;
    // Must come before the hook is replaced, so that the former one is put back. The new hook
    // refers to the local counter and may not survive it.
    tlv_test::RestoreHooks<cards::CardHooks> restore(cards::Hooks());
    cards::Hooks().CreateVstEditor = [&opened](TVSTPlugin&) -> std::unique_ptr<cards::VstEditorWindow> {
        ++opened;
        return std::make_unique<CountedEditor>();
    };
    RackFixture f;
    ASSERT_TRUE(f.Rack->CreateCard(plugin, 0, true, f.Rack->NextFreeCardId(), 0));
    auto* vst = dynamic_cast<TVSTPluginMaster*>(f.Rack->LastAdded->Card());
    ASSERT_NE(vst, nullptr);
    ASSERT_TRUE(vst->HasPluginEditor);
    const std::string caption = "Show VST Editor for " + vst->Host->Name;

    rack::RackWindowCommands commands(*f.Rack);
    rack::CardMenu menu(*f.Rack, commands);
    for (int pass = 0; pass < 2; ++pass) { // prepared twice, the item is there once
        SCOPED_TRACE(pass);
        menu.PrepareFor(vst->PortNumber);
        const auto model = menu.Model();
        std::vector<std::string> captions;
        for (const auto& i : model->Items)
            captions.push_back(i->Caption);
        const auto del = std::find(captions.begin(), captions.end(), "&Delete");
        ASSERT_NE(del, captions.end());
        // The next line reads the entry after "Delete", so there has to be one.
        ASSERT_NE(del + 1, captions.end());
        EXPECT_EQ(*(del + 1), caption);
        EXPECT_EQ(std::count(captions.begin(), captions.end(), caption), 1);
        const rack::CardMenuItem* item = menu.Find("cmd8015");
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->Hint, "COMMAND : " + caption);
        EXPECT_EQ(item->Tag, cards::kShowVstEditorCommand);
    }
    EXPECT_TRUE(menu.Choose("cmd8015"));
    // Preparing the menu twice opened nothing; the single choice asked for a single editor.
    EXPECT_EQ(opened, 1);
    EXPECT_TRUE(vst->Host->EditorOpen);
    vst->Host->CloseEditor();

    // The plug-in's command belongs to the preparation for its card, so preparing for another card
    // must take it out again.
    menu.PrepareFor(f.Rack->Master->PortNumber);
    EXPECT_EQ(menu.Find("cmd8015"), nullptr) << "the master's menu kept the plug-in's command";
    cards::SetVstProbeProgram("");
    cards::SetVstInfoFolder("");
}
