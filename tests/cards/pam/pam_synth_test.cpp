// The Universal card: identity, destination lists, voices with their oscillators, glide per
// oscillator and the link to the project's sampler.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>

#include "cards/pam/pam_family.h"
#include "cards/pam/pam_synth.h"
#include "sampler/sampler.h"
#include "sampler/sampler_banks.h"
#include "scripted_user_interface.h"
#include "support/universal_card.h"

using namespace pam;

namespace {

using pam_test::GlobalSamplerScope;

std::unique_ptr<TPAMSynth> MakeCard(int32_t Voices = 3) { return pam_test::MakeCard(Voices); }

TEST(UniversalCard, FactoryMakesTheCardWithItsIdentity)
{
    // Declared before the card in each test, so it is destroyed after it. A card gives up its
    // banks in the global sampler when it is destroyed and needs that sampler to be there still.
    GlobalSamplerScope global;
    EXPECT_EQ(kUniversalLibraryName, "SPUNIVERSALLIBXCV.DLL");
    auto c = MakeCard();
    EXPECT_EQ(c->EffectName, "Universal");
    EXPECT_EQ(c->ProductString, "Universal");
    EXPECT_EQ(c->VendorString, "Brenmoor");
    // The length is given explicitly, so the comparison takes exactly four characters and needs no
    // terminator.
    EXPECT_EQ(std::string(c->UniqueIDChars, 4), "Uv88");
    EXPECT_EQ(c->Version, 4112);
    EXPECT_EQ(c->Kind, cards::kKindInstrument);
    EXPECT_EQ(c->ParameterCount, 10050);
    EXPECT_EQ(c->EditorHeight, 591);
    EXPECT_TRUE(c->HasEditorFlag);
    // rfind with start 0 can match at the very beginning only, which makes this a prefix test; the
    // rest of the description is free to change.
    EXPECT_EQ(c->Description.rfind("8 Oscillator multi-synthesis based synthesizer", 0), 0u);
    EXPECT_EQ(c->ExtraEnvNames[0], "Amp");
    EXPECT_EQ(c->ExtraEnvNames[11], "Synch");
    EXPECT_EQ(c->ExtraEnvOff[1], 0.0f);
    EXPECT_EQ(c->ExtraEnvOff[6], 1.0f);
}

TEST(UniversalCard, VoicesCarryEightOscillatorsOnTheSlotsRecordsInIdentityStageOrder)
{
    GlobalSamplerScope global;
    auto c = MakeCard(3);
    ASSERT_GE(c->Voices.size(), 3u);
    for (int32_t v = 0; v < 3; ++v) {
        TDSPPAMVoice3* voice = c->PAMVoice(v);
        ASSERT_NE(voice, nullptr);
        EXPECT_EQ(voice->OscCount, 8);
        for (int32_t i = 0; i < kOscCount; ++i) {
            const TDSPPAMOsc& o = voice->Oscs[size_t(i)];
            // Compares addresses, not contents: the oscillators at the same position in all voices
            // share one settings record on the card, so a change there reaches each voice without
            // copying.
            EXPECT_EQ(o.Settings, &c->OscSettings[size_t(i)]);
            EXPECT_EQ(o.Settings->FMAmounts, c->FMMatrix[size_t(i)].data());
            // Each oscillator owns a run of 759 parameters, so the eighth starts at 7 * 759 =
            // 5313. The destination numbers in the next test are built on the same bases.
            EXPECT_EQ(o.Settings->ModBase, i * 759);
            for (int32_t k = 0; k < kStageCount; ++k)
                EXPECT_EQ(int32_t(o.Settings->StageOrder[size_t(k)]), k);
        }
    }
}

TEST(UniversalCard, DestinationListsKeepTheirOrderAndNamesFit)
{
    GlobalSamplerScope global;
    auto c = MakeCard();
    const auto& d1 = c->Roles.Dests(1);
    const auto& d2 = c->Roles.Dests(2);
    ASSERT_GT(d1.size(), 4u);
    // Entry 0 is the "no destination" choice with parameter -1. It is not part of UniversalDests1
    // or UniversalDests2, hence the 1 added to both sizes below.
    EXPECT_EQ(d1[0].Param, -1);
    EXPECT_EQ(d1[0].Name, "---");
    EXPECT_EQ(d1[1].Name, "Tune");
    EXPECT_EQ(d1[4].Name, "Osc1Pitch");
    EXPECT_EQ(d1[4].Param, 177);
    // Oscillator 3's pan: base 2 x 759.
    const auto osc3 = std::find_if(d1.begin(), d1.end(), [](const zrp::ModDest& d) { return d.Name == "Osc3Pan"; });
    ASSERT_NE(osc3, d1.end());
    EXPECT_EQ(osc3->Param, 2 * 759 + 175);
    EXPECT_EQ(d1.size(), 1 + UniversalDests1().size());
    EXPECT_EQ(d2.size(), 1 + UniversalDests2().size());
    // Returns the first entry with exactly this name, or the end iterator if there is none; the
    // end iterator must not be dereferenced.
    auto find2 = [&d2](const std::string& Name) {
        return std::find_if(d2.begin(), d2.end(), [&](const zrp::ModDest& d) { return d.Name == Name; });
    };
    const auto pipe = find2("O8-PipeFbkAddOffset");
    ASSERT_NE(pipe, d2.end());
    // Oscillator 8's base plus the offset within its run: 5313 + 558 = 5871.
    EXPECT_EQ(pipe->Param, 7 * 759 + 558);
    ASSERT_NE(find2("Osc1PitchEnv-Spd"), d2.end());
    EXPECT_EQ(find2("Osc1PitchEnv-Spd")->Param, 740 + 17);
    ASSERT_NE(find2("O2PanEnv-Amp"), d2.end());
    // Oscillator 2's base plus the envelope offset: 759 + 790 + 27 = 1576.
    EXPECT_EQ(find2("O2PanEnv-Amp")->Param, 759 + 790 + 27);
    // Two names for one string filter parameter both stay.
    EXPECT_EQ(find2("O1-StrFlt1")->Param, find2("O1-StrFlt1C")->Param);
    for (const auto* list : {&d1, &d2})
        for (const zrp::ModDest& d : *list)
            ASSERT_LE(d.Name.size(), 24u) << d.Name;
    // The first and last names together with the sizes pin both ends of the list. An entry added
    // in the middle would shift the positions of those after it.
    EXPECT_EQ(d2[1].Name, "Pitch");
    EXPECT_EQ(d2.back().Name, "O8PluckEnv-Spd");
    EXPECT_EQ(d2.back().Param, 7 * 759 + 791 + 9 * 15);
}

TEST(UniversalCard, LongDestinationNamesAreCut)
{
    GlobalSamplerScope global;
    auto c = MakeCard();
    // Of the 26 letters the first 24 are kept, so Y and Z go. This is the same limit the lists are
    // checked against in the test above.
    c->AddVoiceModDest2(5, "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    EXPECT_EQ(c->Roles.Dests(2).back().Name, "ABCDEFGHIJKLMNOPQRSTUVWX");
}

TEST(UniversalCard, GlideAmountScalesEachOscillatorsGlide)
{
    GlobalSamplerScope global;
    auto c = MakeCard();
    // Written to the field directly, so the per-oscillator values follow only with the
    // RecomputeGlide call below.
    c->GlideTime = 4410.0f;
    struct Case {
        float Amount, Time, Inv;
    };
    // The amount is a percentage of the card's glide time: 50 % of 4410 is 2205, with 1 / 2205 as
    // its inverse. At 0 % the inverse is 0 as well, so nothing is divided by zero. An Inv of -1 is
    // a marker for "expect the card's own GlideRate", resolved in the loop below.
    const Case cases[] = {{100.0f, 4410.0f, -1.0f}, {0.0f, 0.0f, 0.0f}, {50.0f, 2205.0f, 1.0f / 2205.0f}};
    for (size_t i = 0; i < 3; ++i)
        c->SetParameter(174 + 759 * int32_t(i) + 323, cases[i].Amount); // "GlideAmt"
    c->RecomputeGlide();
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(c->OscSettings[i].GlideTime, cases[i].Time) << i;
        // Read after RecomputeGlide, so at 100 % the oscillator is compared with the card's
        // current rate.
        const float inv = cases[i].Inv < 0.0f ? c->GlideRate : cases[i].Inv;
        EXPECT_FLOAT_EQ(c->OscSettings[i].GlideTimeInv, inv) << i;
    }
}

TEST(UniversalCard, TheFirstCardLoadsTheDefaultBankOnceAndTheSecondReusesIt)
{
    GlobalSamplerScope global;
    TSampler& sampler = *GlobalSampler();
    // An empty start is what lets the single bank counted below be put down to the first card.
    ASSERT_EQ(sampler.Banks.Count(), 0);
    auto first = MakeCard();
    ASSERT_EQ(sampler.Banks.Count(), 1);
    // The address is kept to prove reuse: a bank that was dropped and loaded again could have the
    // same number and still be another object.
    const TSamplerBank* bank = sampler.Banks.BankByNumber(0);
    ASSERT_NE(bank, nullptr);
    auto second = MakeCard();
    EXPECT_EQ(sampler.Banks.Count(), 1);
    EXPECT_EQ(sampler.Banks.BankByNumber(0), bank);
    EXPECT_EQ(first->OscSettings[0].Sampler, &sampler);
    // The second card is still alive here, and the bank must remain the same object for it.
    first.reset();
    EXPECT_EQ(sampler.Banks.BankByNumber(0), bank); // the default bank stays
}

TEST(UniversalCard, ClearingWithoutAnOwnBankSaysSoAndDoesNotAsk)
{
    GlobalSamplerScope global;
    auto c = MakeCard();
    tlv_test::ScriptedUserInterface ui;
    // Scripts the one message expected and the answer to it. A LoadedBank of 0 means that the card
    // has no bank of its own.
    ui.ExpectMessage("Cannot clear default bank.", mrOk);
    c->ClearLoadedBank();
    EXPECT_EQ(c->LoadedBank, 0);
}

TEST(UniversalCard, ClearingTheOwnBankAsksAndNoChangesNothing)
{
    GlobalSamplerScope global;
    TSampler& sampler = *GlobalSampler();
    auto c = MakeCard();
    // Puts the bank in place by hand instead of loading a file. The use count of 1 makes this card
    // its sole user, so that clearing it may free it.
    sampler.Banks.NewBank(5, 0)->UseCount = 1; // as the card's own load leaves it
    c->LoadedBank = 5;
    c->LoadedBankFile = "own.sf2";
    // One oscillator points at the bank, to show that clearing also moves such references.
    c->OscSettings[2].BankNumber = 5;
    {
        // Each answer has its own block, so the first scripted interface is gone before the second
        // one is set up.
        tlv_test::ScriptedUserInterface ui;
        ui.ExpectMessage("Clear loaded bank?", mrNo);
        c->ClearLoadedBank();
    }
    // After "No" the number, the file name and the bank itself must all be as before.
    EXPECT_EQ(c->LoadedBank, 5);
    EXPECT_EQ(c->LoadedBankFile, "own.sf2");
    EXPECT_NE(sampler.Banks.BankByNumber(5), nullptr);
    {
        tlv_test::ScriptedUserInterface ui;
        ui.ExpectMessage("Clear loaded bank?", mrYes);
        c->ClearLoadedBank();
    }
    EXPECT_EQ(c->LoadedBank, 0);
    EXPECT_TRUE(c->LoadedBankFile.empty());
    // The oscillator falls back to the default bank 0; left at 5 it would name a bank that no
    // longer exists.
    EXPECT_EQ(int32_t(c->OscSettings[2].BankNumber), 0);
    EXPECT_EQ(sampler.Banks.BankByNumber(5), nullptr);
    EXPECT_NE(sampler.Banks.BankByNumber(0), nullptr);
}

TEST(UniversalCard, DestroyingACardFreesItsOwnBankWhenUnused)
{
    GlobalSamplerScope global;
    TSampler& sampler = *GlobalSampler();
    auto a = MakeCard(), b = MakeCard();
    sampler.Banks.NewBank(6, 0)->UseCount = 2; // both cards loaded it
    a->LoadedBank = b->LoadedBank = 6;
    // Destroying a card gives back one use: the count goes from 2 to 1 here and the bank stays;
    // the second reset brings it to 0 and the bank is freed.
    a.reset();
    EXPECT_NE(sampler.Banks.BankByNumber(6), nullptr); // still the other card's
    b.reset();
    EXPECT_EQ(sampler.Banks.BankByNumber(6), nullptr);
    // Bank 0 survives even with no card left.
    EXPECT_NE(sampler.Banks.BankByNumber(0), nullptr);
}

TEST(UniversalCard, SlotResourcesAreAppliedForEveryVoice)
{
    GlobalSamplerScope global;
    auto c = MakeCard(2);
    c->OscSettings[1].Enabled = 1;
    c->OscSettings[1].Source = kXFree;
    // One call covers slot 1 in both voices. Slot 0 is not touched, so its PlainOsc stays null.
    c->ApplyOscResources(1);
    for (int32_t v = 0; v < 2; ++v) {
        EXPECT_NE(c->PAMVoice(v)->Oscs[1].PlainOsc, nullptr) << v;
        EXPECT_EQ(c->PAMVoice(v)->Oscs[0].PlainOsc, nullptr) << v;
        // The stale flag has to be down afterwards, otherwise the work would be seen as still
        // pending.
        EXPECT_EQ(c->PAMVoice(v)->Oscs[1].SelectionStale.load(), 0) << v;
    }
    // A sampler source is set up here too; the next render finds nothing left to do.
    TSampler& sampler = *GlobalSampler();
    ASSERT_GT(sampler.Banks.Count(), 0);
    c->OscSettings[1].Source = kSamplerbank;
    for (int32_t v = 0; v < 2; ++v)
        c->PAMVoice(v)->Oscs[1].MarkSamplerReconfigure();
    c->ApplyOscResources(1);
    for (int32_t v = 0; v < 2; ++v) {
        TDSPPAMOsc& o = c->PAMVoice(v)->Oscs[1];
        ASSERT_NE(o.SamplerVoice, nullptr) << v;
        EXPECT_EQ(o.SamplerReconfigure.load(), 0) << v;
        // Changing the source to the sampler also has to release the oscillator left from kXFree.
        EXPECT_EQ(o.PlainOsc, nullptr) << v;
    }
}

TEST(UniversalCard, ANoteStartsEveryOscillatorOfItsVoice)
{
    GlobalSamplerScope global;
    auto c = MakeCard(2);
    c->OscSettings[0].KeyMin = 60; // oscillator 1 plays from key 60 up only
    TCardMidiEvent e;
    // 144 is 0x90, the MIDI note-on status; Number carries the key and Value the velocity.
    e.Kind = 144;
    e.Number = 57;
    e.Value = 100;
    c->NoteOn(e);
    // Picks the voice by its state, because the test does not rely on which of the two the card
    // chooses. One note leaves one voice in use.
    TDSPPAMVoice3* playing = nullptr;
    for (int32_t v = 0; v < 2; ++v)
        if (TDSPPAMVoice3* voice = c->PAMVoice(v); voice && voice->State != kVoiceFree) playing = voice;
    ASSERT_NE(playing, nullptr);
    EXPECT_EQ(playing->Note.Key, 57);
    EXPECT_EQ(playing->Note.Velocity, 100);
    for (int32_t i = 0; i < kOscCount; ++i) {
        const TDSPPAMOsc& o = playing->Oscs[size_t(i)];
        // The oscillators hold no copy of the note; all eight point at the voice's single record.
        EXPECT_EQ(o.Note, &playing->Note);
        EXPECT_EQ(o.FirstBlock, 1) << i; // a new oscillator restarts at its first note
        // Key 57 lies below oscillator 1's lowest key of 60, so its window is closed. It is
        // started all the same, as its FirstBlock shows; the other seven are open.
        EXPECT_EQ(o.KeyWindow, i == 0 ? 0 : 1) << i;
    }
}

} // namespace
