// What a change of each of a Melodrum channel's parameters and of each controller the card reads
// does to its sound stays as pinned: its tables and switches may be reshaped, its renders may not.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>

#include "param_pins.h"
#include "sampler/melodrum.h"
#include "sampler/sampler.h"
#include "sampler/sampler_family.h"
#include "sine_bank.h"

namespace {

using namespace smp;

constexpr int16_t kNoteOn = 144, kNoteOff = 128, kCC = 176;
constexpr int16_t kChannel = 2;

struct Player {
    Player(TSampler& Sampler, int32_t Rate)
    {
        C.reset(dynamic_cast<TMIDIMultiChannelSynth*>(*MelodrumRizudUdivMain()));
        C->Sampler = &Sampler;
        C->Initialize();
        C->SetSampleRate(Rate, -1);
        for (int32_t c = 0; c < kMidiChannels; ++c)
            C->SetParameter(ChannelParam(c, 2), float(tlv_test::kSineBankNumber));
    }
    // A note held Blocks blocks and let go, its tail rendered, every second output sample hashed.
    void Note(tlv_test::Fnv& H, int32_t Blocks)
    {
        C->ReceiveMidi({kNoteOn, 64, 100, kChannel});
        Render(H, Blocks);
        C->ReceiveMidi({kNoteOff, 64, 0, kChannel});
        Render(H, Blocks / 2);
    }
    void Render(tlv_test::Fnv& H, int32_t Blocks)
    {
        for (int32_t b = 0; b < Blocks; ++b) {
            C->ProcessBlock();
            for (int32_t port = 0; port < 2; ++port) {
                const float* o = C->OutputBlock(port);
                for (int32_t i = 0; i < 2 * C->Frames(); i += 2) {
                    H.AddReal(o[i]);
                    Loud += std::fabs(o[i]) > 0.01f ? 1 : 0;
                }
            }
        }
    }
    std::unique_ptr<TMIDIMultiChannelSynth> C;
    int64_t Loud = 0; // samples above -40 dBFS
};

// Each of the channel's parameters, then its three extra ones, moved in turn to its own place in
// its range, a note played and the parameter set back; then each controller the card reads, its
// value kept.
uint64_t ChangePin(int32_t Rate)
{
    TSampler sampler;
    tlv_test::AddSineBank(sampler);
    Player p(sampler, Rate);
    tlv_test::Fnv h;
    const int32_t group = ChannelParam(kChannel, 0);
    int32_t step = 0;
    auto move = [&](int32_t Index) {
        // The bank, percussion and program stay on the sine, or the rest would be silent.
        if (Index == group + 2 || Index == group + 3 || Index == group + 4) return;
        const float was = p.C->GetParameter(Index);
        p.C->SetParameterNormalized(Index, std::fmod(0.31f + 0.618f * float(step++), 1.0f));
        p.Note(h, 40);
        p.C->SetParameter(Index, was);
    };
    for (int32_t g = 0; g < kChannelParams; ++g)
        move(group + g);
    for (int32_t x = 0; x < 3; ++x)
        move(kFirstExtraParam + kMidiChannels * x + kChannel);
    for (int16_t cc : {1,  2,  5,  7,  8,  10, 11, 33, 34, 37, 39, 40, 42, 43, 65, 70,
                       71, 72, 73, 74, 75, 76, 77, 78, 79, 88, 89, 90, 91, 92, 93, 95}) {
        p.C->ReceiveMidi({kCC, cc, int16_t(20 + (cc * 37) % 100), kChannel});
        p.Note(h, 40);
    }
    // A pin of silence would pin nothing.
    EXPECT_GT(p.Loud, 60000) << Rate;
    return h.Value();
}

TEST(MelodrumPins, ChangesOfEveryChannelParameterAndControllerSoundAsPinned)
{
    const struct {
        int32_t Rate;
        uint64_t Pin;
    } pins[] = {{44100, 6542846635746866243ull}, {48000, 9622044198176058936ull}, {96000, 16907998963482186920ull}};
    for (const auto& p : pins)
        EXPECT_EQ(ChangePin(p.Rate), p.Pin) << p.Rate;
}

} // namespace
