// A bank that arrives while the sampler cards run: the first notes of its programs start and
// sound on the audio thread without a heap allocation, every layer of the note heard.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "render_scope.h"
#include "sampler/instrument_player.h"
#include "sampler/kestrel2_card.h"
#include "sampler/melodrum.h"
#include "sampler/mirage_base.h"
#include "sampler/multi_channel_synth.h"
#include "sampler/sampler.h"
#include "sampler/sampler_family.h"
#include "sampler/sampler_osc_cards.h"
#include "sine_bank.h"

namespace {

using namespace smp;

constexpr float kSineBank = float(tlv_test::kSineBankNumber);
constexpr int kLayers = 3;

struct CardCase {
    const char* name;
    TDSPPLuginX** (*make)();
    // The settings that select the sine bank's first program.
    std::vector<std::pair<int32_t, float>> settings;
};

std::vector<CardCase> Cases()
{
    std::vector<std::pair<int32_t, float>> melodrum = {{TMIDIMultiChannelSynth::kVoices, 4}};
    for (int32_t c = 0; c < kMidiChannels; ++c) {
        melodrum.emplace_back(ChannelParam(c, ChannelOffset::Bank), kSineBank);
        melodrum.emplace_back(ChannelParam(c, ChannelOffset::IsPerc), 0.0f);
    }
    return {
        {"Sampler1", Sampler1RizudUdivMain, {{TMirageBase::kBank, kSineBank}, {TMirageBase::kInstrument, 0}}},
        {"Sampler2", Sampler2RizudUdivMain, {{14, 4}, {20, -13160}, {kOcBank, kSineBank}, {kOcProgram, 0}}},
        {"Kestrel2", Kestrel2RizudUdivMain, {{14, 4}, {20, -13160}, {18, kSineBank}, {19, kSineBank}}},
        {"Melodrum", MelodrumRizudUdivMain, melodrum},
    };
}

void Attach(TDSPPLuginX& card, TSampler& sampler)
{
    if (auto* s = dynamic_cast<TSCSamplerBase*>(&card)) s->Sampler = &sampler;
    if (auto* m = dynamic_cast<TMIDIMultiChannelSynth*>(&card)) m->Sampler = &sampler;
    if (auto* k = dynamic_cast<TKestrel2*>(&card)) {
        // On the studio's banks, not a bank file of its own.
        k->OwnBankMode = 0;
        k->NamesFromOwnBank = 0;
    }
}

// A card running on an empty sampler, its pool built; Arrive then brings it the layered bank,
// and its first notes must sound without allocating.
void PlayAfterArrival(const CardCase& c, const std::function<void(TDSPPLuginX&, TSampler&)>& arrive)
{
    SCOPED_TRACE(c.name);
    TSampler empty;
    std::unique_ptr<TDSPPLuginX> card(*c.make());
    Attach(*card, empty);
    card->Initialize();
    if (auto* z = dynamic_cast<TSCSamplerBase*>(card.get())) z->RequestPolyphony(z->GetVoiceCount(), z->ExtraVoices);
    for (auto [p, v] : c.settings)
        card->SetParameter(p, v);
    for (int b = 0; b < 20; ++b)
        card->ProcessBlock();

    arrive(*card, empty);
    const tlv_test::FirstNotes notes = tlv_test::PlayFirstNotes(*card);
    EXPECT_EQ(notes.allocations, 0u);
    EXPECT_GT(notes.rms, 0.005);
}

TEST(FreshBank, TheFirstNoteOfANewlyLoadedBankAllocatesNothingOnTheAudioThread)
{
    for (const CardCase& c : Cases())
        PlayAfterArrival(c, [](TDSPPLuginX& card, TSampler& sampler) {
            // The bank arrives as a load makes it: filled, then every card is told.
            tlv_test::AddLayeredSineBank(sampler, kLayers);
            card.Perform(TSampler::kBanksChangedCode, nullptr, 0, 0, 0);
        });
}

TEST(FreshBank, ACardGivenAnotherSamplerPlaysItsBanksWithoutAllocating)
{
    TSampler project;
    tlv_test::AddLayeredSineBank(project, kLayers);
    for (const CardCase& c : Cases())
        PlayAfterArrival(c, [&project](TDSPPLuginX& card, TSampler&) {
            // As the rack hands a card the project's sampler.
            if (auto* s = dynamic_cast<TSCSamplerBase*>(&card)) s->SetSampler(&project);
            if (auto* m = dynamic_cast<TMIDIMultiChannelSynth*>(&card)) m->SetSampler(&project);
        });
}

TEST(FreshBank, TheRoomCountsTheZonesOfAProgramAndTheLayersOfOneKey)
{
    TSampler sampler;
    tlv_test::AddLayeredSineBank(sampler, kLayers);
    TSamplerBank* bank = sampler.Banks.BankByNumber(tlv_test::kSineBankNumber);
    TSBInstrument* split = bank->Instruments.AddInstrument();
    // Four zones side by side over the keys and one over all of them: two sound at once.
    for (int k = 0; k < 4; ++k) {
        TSBInstrumentZone* z = split->AddZoneForSample(bank->Samples.Get(0));
        FillInstrumentZoneDefaults(z->Params);
        z->Params.KeyLow = uint8_t(32 * k);
        z->Params.KeyHigh = uint8_t(32 * k + 31);
    }
    FillInstrumentZoneDefaults(split->AddZoneForSample(bank->Samples.Get(0))->Params);
    const TSamplerPlayRoom room = TDSPSamplerInstr::PrepareBanks(sampler);
    EXPECT_EQ(room.Zones, 5);
    EXPECT_EQ(room.Layers, kLayers);

    TDSPSamplerInstr player;
    player.Reserve(room);
    EXPECT_EQ(int32_t(player.Parts.size()), kLayers);
    EXPECT_GE(player.Candidates.capacity(), 5u);
    // The preset's zones have their combined parameters before any note needs them.
    TSBPresetZone* pz = bank->Presets.Get(0)->Get(0);
    ASSERT_EQ(int32_t(pz->Cache.size()), kLayers);
    for (const TInstrZoneValues& v : pz->Cache)
        EXPECT_TRUE(v.Block && !v.Stale);
}

} // namespace
