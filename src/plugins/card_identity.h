#pragma once

// Who a built-in card is: what every card constructor sets first.

#include <cstdint>

class TDSPPLuginX;

namespace cards {

inline constexpr const char* kBuiltInVendor = "Brenmoor";

struct CardIdentity {
    const char* Name; // also the product text unless Product is given
    const char* Description;
    const char* Id; // the four characters of the unique id; null: the card has none
    int32_t Help;
    int32_t ParameterCount; // 0 keeps the card's count
    // Program and bank files store the version.
    int32_t Version = 1;
    const char* Vendor = kBuiltInVendor;
    const char* Product = nullptr;
};

// Name, product, description, vendor, version, help topic, unique id and parameter count.
// The name is set before the id, which fixes the descriptor key from it; call it from the
// card's own constructor, as the key also holds the class being built.
void SetIdentity(TDSPPLuginX& Card, const CardIdentity& Who);

} // namespace cards
