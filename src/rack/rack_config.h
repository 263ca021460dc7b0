#pragma once

// The rack section in memory: one record per card with its identity, place, library name,
// files, properties, state and its four connection lists, as rack files and projects store it.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/streams.h"
#include "plugins/dsp_plugin_x.h"

struct TParamInfo;

namespace rack {

inline constexpr int64_t kStatePiece = 24000;
inline constexpr char kRackVersion[] = "3.01";
inline constexpr int32_t kNoEditorPosition = -10000;

// {port, card id, port, card id, level × 127}: the source side first in input lists, the
// own side first in output lists.
struct ConnectionEntry {
    int16_t FirstPort = 0;
    int16_t FirstCard = 0;
    int16_t SecondPort = 0;
    int16_t SecondCard = 0;
    int16_t Level = 127;
    friend bool operator==(const ConnectionEntry&, const ConnectionEntry&) = default;
};

// Property kinds whose values are not plain numbers; kinds 5 to 16 choose from a list.
inline constexpr int16_t kBooleanProperty = 1, kIntegerProperty = 2, kRealProperty = 3, kTextProperty = 4,
                         kControllerProperty = 9, kItemProperty = 16;
// The kinds whose value the stored record keeps in four bytes. Kind 16 keeps none there, as
// stored racks have it: its choice is not saved.
constexpr bool StoresFourBytes(int32_t Kind) { return Kind == kIntegerProperty || (Kind >= 5 && Kind <= 15); }

// A card property as stored: the value's bytes by kind (a number, or a text for kind 4).
struct PropertyEntry {
    std::string Name, Hint;
    int16_t Kind = 0;
    int64_t Number = 0;
    std::string Text;
    std::array<uint8_t, 12> Reserved{};
};

void WritePropertyRecord(TStream& Stream, const PropertyEntry& Record);
void ReadPropertyRecord(TStream& Stream, PropertyEntry& Record);
// A card's property as the rack section stores it, and back.
PropertyEntry StoredProperty(const TDSPPLuginX::Property& Property);
TDSPPLuginX::Property CardProperty(const PropertyEntry& Entry);

// Versions compare as four-character texts.
using VersionText = std::array<char, 4>;
VersionText MakeVersion(const char* Text);
bool VersionBelow(const VersionText& Version, const char* Other);

// The answers of the old-controller question.
enum class OldControllerChoice { TakeNoAction = 0, MapAsItWas = 1, ConvertUsedOnly = 2 };
OldControllerChoice AskOldControllerChoice();

// The normalised value of a value stored by a rack before "1.67" (not yet limited to 0..1).
float LegacyParameterValue(const TParamInfo& Info, int32_t Value, bool DesignCard, bool Scaling152, bool Version152);
// The parameter a stored legacy position lands on; -1 when it has none.
int32_t LegacyParameterIndex(int32_t Position, bool DesignCard, int32_t ParameterCount);

} // namespace rack

struct TSynthConfigParms {
    std::string Caption;
    std::string LibraryName;
    int32_t Spare = 0;
    int32_t Id = 0;
    int32_t Top = 0, Left = 0;
    int32_t EditorTop = rack::kNoEditorPosition, EditorLeft = rack::kNoEditorPosition;
    std::vector<int32_t> LegacyValues;
    std::vector<std::string> Files;
    std::vector<rack::ConnectionEntry> AudioInputs, AudioOutputs, MidiInputs, MidiOutputs;
    std::vector<rack::PropertyEntry> Properties;
    std::unique_ptr<TMemoryStream> State = std::make_unique<TMemoryStream>();
    rack::VersionText Version = rack::MakeVersion(rack::kRackVersion);
    std::array<uint8_t, 28> Reserved{};
};
using TSynthConfig = std::vector<TSynthConfigParms>;

int32_t WriteRackConfig(TStream& Stream, const TSynthConfig& Config);
// Parses the whole section; throws EReadError when a count, text or state does not fit in
// what is left, so nothing is allocated that the stream merely claims.
int32_t ReadRackConfig(TStream& Stream, TSynthConfig& Config);
// Frees every record with its lists and state stream, and the records' storage.
// Kept for its callers: the rack frees its configuration through its own destructor so far.
void FreeRackConfig(TSynthConfig& Config);
