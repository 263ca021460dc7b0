#pragma once

// Test cards a stored rack names, a rack that creates them by name, and helpers to take a
// rack's section as bytes.

#include <cstdint>
#include <string>
#include <vector>

#include "rack/rack_config.h"
#include "rack_fixture.h"

namespace rack_test {

inline constexpr const char* kInstrumentName = "TESTINSTR.DLL";
inline constexpr const char* kEffectName = "TESTFX.DLL";
inline constexpr const char* kBigStateName = "TESTBIG.DLL";
inline constexpr size_t kBigStateBytes = 30000;

// A gain effect with two file slots and a MIDI output whose state carries a long block of
// its own.
class BigStateEffect : public cards_test::TestEffect {
public:
    BigStateEffect();
    int64_t WriteSettings(TStream& Stream) override;
    bool ReadSettings(TStream& Stream) override;
    std::vector<uint8_t> Blob;
};

// The factory of a test card's stored name; null for any other.
rack::CardFactory TestCardFactory(const std::string& Name);

// A rack that finds the test cards by their stored names.
class NamedRack : public RackFixture {
public:
    NamedRack();
    TDSPPLuginX* AddNamed(const std::string& Name, int32_t Top = -1000, int32_t Left = -1000);
};

std::vector<uint8_t> SectionBytes(const TSynthConfig& Config);
std::vector<uint8_t> SectionBytes(TSynth& Rack);

// Appends little-endian fields to hand-built sections.
struct Bytes {
    std::vector<uint8_t> Data;
    Bytes& I16(int32_t V);
    Bytes& I32(int32_t V);
    Bytes& Raw(const std::string& S);
    // A stored text: count, length byte and characters.
    Bytes& Str16(const std::string& S);
    Bytes& Zeros(size_t N);
};

} // namespace rack_test
