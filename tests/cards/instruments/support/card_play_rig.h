#pragma once

// A card made by its library name and played offline note by note: its own render, block
// after block (before the card base's volume and pan).

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "render_scope.h"
#include "support/light_rig.h"

namespace inst_test {

template <class Card = TDSPPLuginX> struct CardRig {
    explicit CardRig(std::string_view Library)
    {
        C.reset(static_cast<Card*>(MakeCard(Library)));
        C->Initialize();
    }
    void On(int16_t Key, int16_t Velocity = 127)
    {
        TCardMidiEvent e;
        e.Kind = 144;
        e.Number = Key;
        e.Value = Velocity;
        C->NoteOn(e);
    }
    void Off(int16_t Key)
    {
        TCardMidiEvent e;
        e.Kind = 128;
        e.Number = Key;
        C->NoteOff(e);
    }
    std::vector<float> Render(int32_t N)
    {
        std::vector<float> out;
        for (int32_t b = 0; b < N; ++b) {
            C->Process();
            const float* o = C->OutputBlock(0);
            out.insert(out.end(), o, o + 2 * C->Frames());
        }
        return out;
    }
    // N blocks with nothing kept, for render scopes.
    void Run(int32_t N)
    {
        for (int32_t b = 0; b < N; ++b)
            C->Process();
    }
    void Set(int32_t Index, float Natural) { C->SetParameter(Index, Natural); }

    std::unique_ptr<Card> C;
};

// One row of a card's parameter table as declared.
struct ParamRow {
    int32_t Index;
    const char* Name;
    int16_t Kind;
    float Min, Max, Default;
    uint8_t Random;
};

inline void ExpectParamRow(const TDSPPLuginX& C, const ParamRow& W)
{
    SCOPED_TRACE(W.Index);
    const TParamInfo& p = C.ParamInfo(W.Index);
    EXPECT_EQ(p.Name, W.Name);
    EXPECT_EQ(p.Kind, W.Kind);
    EXPECT_FLOAT_EQ(p.Min, W.Min);
    EXPECT_FLOAT_EQ(p.Max, W.Max);
    EXPECT_NEAR(C.GetParameter(W.Index), W.Default, 0.5f);
    EXPECT_EQ(p.Randomizable, W.Random);
}

// Sixteen notes started, rendered, released and rendered again without a heap allocation.
template <class Card> void ExpectRenderWithoutAllocation(CardRig<Card>& R)
{
    R.Run(2);
    tlv_test::RenderScope scope;
    for (int16_t k = 50; k < 66; ++k)
        R.On(k);
    R.Run(20);
    for (int16_t k = 50; k < 66; ++k)
        R.Off(k);
    R.Run(20);
    EXPECT_EQ(scope.Allocations(), 0u);
}

} // namespace inst_test
