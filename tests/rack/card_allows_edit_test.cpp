// A card may refuse the song's edits for a while: the rack asks each card with its request
// 8030 before a guarded command runs, and before it resets.
#include <gtest/gtest.h>

#include "support/rack_fixture.h"

using namespace rack_test;

namespace {

class RefusingCard : public cards_test::TestInstrument {
public:
    int32_t Perform(int32_t Opcode, void* Data, float V1, float V2, float V3) override
    {
        if (Opcode == rack::kMayResetOpcode && Refusing) return 0;
        return TestInstrument::Perform(Opcode, Data, V1, V2, V3);
    }
    bool Refusing = true;
};
TDSPPLuginX** MakeRefusing() { return (new RefusingCard)->GetHandle(); }

TEST(CardAllowsEdit, ACardThatRefusesHoldsOffTheSongsEditsUntilItAllowsThem)
{
    RackFixture f;
    f.Add(MakeInstrument, false);
    EXPECT_TRUE(f.Rack->CanEdit());
    auto* card = static_cast<RefusingCard*>(f.Add(&MakeRefusing, false)->Card());
    EXPECT_FALSE(f.Rack->CanEdit());
    EXPECT_FALSE(f.Rack->CanReset());
    card->Refusing = false;
    EXPECT_TRUE(f.Rack->CanEdit());
    EXPECT_TRUE(f.Rack->CanReset());
}

} // namespace
