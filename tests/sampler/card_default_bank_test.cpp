// A new sampler card of an empty sampler gets the installed General MIDI SoundFont; cards of
// other kinds, cards on their own bank and samplers that hold a bank are left as they are.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "foundation/settings.h"
#include "require_tools.h"
#include "sampler/card_default_bank.h"
#include "sampler/melodrum.h"
#include "sampler/mirage_base.h"
#include "sampler/sampler.h"
#include "sampler/sampler_family.h"
#include "test_files.h"

TEST(CardDefaultBank, OnlySamplerCardsOfAnEmptySamplerGetTheInstalledSoundFont)
{
    TLV_NEED(!FindGMSoundFont().empty(), "a General MIDI SoundFont (timgm6mb-soundfont)");
    tlv_test::TempDir home;
    OpenGlobalConfig(home.File("settings.ini"));
    enum Kind { kSampler1, kMelodrum, kSampler1OwnBank, kOtherCard };
    struct Case {
        Kind kind;
        bool given;
    };
    for (const Case& c : {Case{kSampler1, true}, Case{kMelodrum, true}, Case{kSampler1OwnBank, false},
                          Case{kOtherCard, false}}) {
        SCOPED_TRACE(int(c.kind));
        TSampler sampler;
        std::unique_ptr<TDSPPLuginX> card;
        if (c.kind == kMelodrum) {
            auto* multi = dynamic_cast<TMIDIMultiChannelSynth*>(*smp::MelodrumRizudUdivMain());
            multi->Sampler = &sampler;
            card.reset(multi);
        } else if (c.kind == kOtherCard) {
            card = std::make_unique<TDSPPLuginX>();
        } else {
            auto* one = new TMirageBase;
            one->Sampler = &sampler;
            one->OwnBankMode = c.kind == kSampler1OwnBank;
            card.reset(one);
        }
        card->Initialize();
        EXPECT_EQ(smp::GiveDefaultBank(*card), c.given);
        EXPECT_EQ(sampler.Banks.Count(), c.given ? 1 : 0);
    }
    // A sampler that holds a bank keeps just that one.
    TSampler sampler;
    ASSERT_GE(sampler.Banks.LoadBank(FindGMSoundFont(), 5, false), 0);
    TMirageBase card;
    card.Sampler = &sampler;
    card.Initialize();
    EXPECT_TRUE(smp::GiveDefaultBank(card));
    EXPECT_EQ(sampler.Banks.Count(), 1);
    EXPECT_EQ(sampler.Banks.BankByNumber(0), nullptr);
    CloseGlobalConfig();
}
