// A bank that arrives while the Universal card runs: the first notes of its instrument start
// and sound on the audio thread without a heap allocation, every layer of the note heard.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "../../sampler/sine_bank.h"
#include "cards/pam/pam_state.h"
#include "sampler/instrument_player.h"
#include "sampler/sampler.h"
#include "support/universal_card.h"

using namespace pam;

namespace {

using pam_test::GlobalSamplerScope;

constexpr int kLayers = 3;

struct Arrival {
    const char* name;
    void (*arrive)(TPAMSynth&, TSampler&);
};

TEST(PamFreshBank, TheFirstNoteOfANewlyLoadedBankAllocatesNothingOnTheAudioThread)
{
    const Arrival arrivals[] = {
        {"the card loads its own bank",
         [](TPAMSynth& c, TSampler& sampler) {
             // As the bank menu's load does once the bank is in the sampler.
             tlv_test::AddLayeredSineBank(sampler, kLayers);
             c.LoadedBank = tlv_test::kSineBankNumber;
             c.PamState->SetAllOscBanks();
         }},
        {"the project's banks change",
         [](TPAMSynth& c, TSampler& sampler) {
             // A song's card names its bank; the project loads it afterwards and tells the cards.
             c.LoadedBank = tlv_test::kSineBankNumber;
             tlv_test::AddLayeredSineBank(sampler, kLayers);
             c.Perform(TSampler::kBanksChangedCode, nullptr, 0, 0, 0);
         }},
    };
    for (const Arrival& a : arrivals) {
        SCOPED_TRACE(a.name);
        GlobalSamplerScope global;
        auto c = pam_test::MakeCard(2);
        c->SetParameter(OscParam(0, 2), 1);
        c->SetParameter(OscParam(0, 184), float(kSamplerbank));
        for (int b = 0; b < 20; ++b)
            c->ProcessBlock();

        a.arrive(*c, *GlobalSampler());
        const tlv_test::FirstNotes notes = tlv_test::PlayFirstNotes(*c);
        EXPECT_EQ(notes.allocations, 0u);
        EXPECT_GT(notes.rms, 0.005);
        // Each voice plays the new bank's instrument, all its layers.
        int32_t layers = 0;
        for (int32_t v = 0; v < 2; ++v)
            if (const auto* s = c->PAMVoice(v)->Oscs[0].SamplerVoice.get())
                layers = std::max(layers, int32_t(s->Active.size()));
        EXPECT_EQ(layers, kLayers);
    }
}

} // namespace
