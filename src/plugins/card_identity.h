#pragma once

// Who a built-in card is: what every card constructor sets first.

#include <cstdint>

class TDSPPLuginX;

namespace cards {

struct CardIdentity {
    const char* Name; // also the product text
    const char* Description;
    const char* Id; // the four characters of the unique id; null: the card has none (it stays 0)
    int32_t Help;
    int32_t ParameterCount; // 0 keeps the card's count
    int32_t Version = 1;
};

// Name, product, description, vendor, version, help topic, unique id and parameter count.
// The name is set before the id, which fixes the descriptor key from it.
void SetIdentity(TDSPPLuginX& Card, const CardIdentity& Who);

} // namespace cards
