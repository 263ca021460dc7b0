// The card menu prepared for a card and acting on it.
#include <gtest/gtest.h>

#include "rack/card_menu.h"
#include "sampler/sampler.h"
#include "sampler/sampler_card_base.h"
#include "scripted_user_interface.h"
#include "support/rack_fixture.h"

using namespace rack_test;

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
        EXPECT_EQ(menu.Find("miProgramChangeToPresets")->Caption, "--------------");
        EXPECT_FALSE(menu.Find("miProgramChangeToPresets")->Enabled);
        // The model shows only what is visible.
        const auto model = menu.Model();
        const bool listed = std::any_of(model->Items.begin(), model->Items.end(),
                                        [](const auto& i) { return i->Caption == "Oscilloscope"; });
        EXPECT_EQ(listed, c.Master);
    }
    menu.PrepareFor(f.Rack->Master->PortNumber);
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
    menu.Random = [] { return 0.25f; };
    menu.PrepareFor(a.PortNumber);
    a.SetParameterNormalized(1, 1.0f);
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

    EXPECT_TRUE(menu.Choose("miSolo"));
    menu.PrepareFor(a.PortNumber);
    EXPECT_TRUE(menu.Find("miSolo")->Checked);
    EXPECT_FALSE(b.Active);
}

TEST(CardMenu, PropertiesAcceptedTellTheCardAndDeleteAsks)
{
    RackFixture f;
    TRizudUdivRecord* fx = f.Add(MakeEffect);
    const int32_t id = fx->Card()->PortNumber;
    rack::RackWindowCommands commands(*f.Rack);
    rack::CardMenu menu(*f.Rack, commands);
    int32_t shown = 0;
    menu.ShowProperties = [&](TDSPPLuginX&) { return ++shown == 2; };
    menu.PrepareFor(id);
    EXPECT_TRUE(menu.Choose("miProperties1"));
    EXPECT_TRUE(menu.Choose("miProperties1"));
    EXPECT_EQ(shown, 2);

    tlv_test::ScriptedUserInterface ui;
    ui.ExpectMessage("Delete plugin?", mrYes, mtConfirmation);
    EXPECT_TRUE(menu.Choose("miDeleteRizudUdiv"));
    EXPECT_EQ(f.Rack->GetCardById(id), nullptr);
}

// The sampler card's option is the one its settings keep: a program change then picks the
// SoundFont's preset instead of the card's own program.
TEST(CardMenu, ProgramChangeOnASamplerCardTogglesTheOptionItsSettingsKeep)
{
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
