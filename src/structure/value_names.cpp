/*
 * Converts between the integer codes stored for module settings and the names shown for them. Each
 * setting has a constant row array wrapped in a ValueTable, and the public functions are thin
 * calls into shared helpers: Fill lists names, NameOf and CodeOf look up exact matches, and
 * SelectLine finds a name in a list that is already filled. A caller fills its list first, then
 * passes that list and the current code to the matching Select function. The auto-caption menu and
 * the clearing of old preset records do not use these tables.
 */
#include "structure/value_names.h"

#include <algorithm>
#include <span>
#include <string_view>

#include "foundation/file_utils.h"

namespace {

// Row order is display order. Codes need not be sorted or unique, because lookups scan from the
// top.
struct NameCode {
    const char* Name;
    int32_t Code;
};

// One enumerated setting: its names in display order, what an unknown name and an unknown
// code give, and whether Fill empties the list first.
struct ValueTable {
    std::span<const NameCode> Rows;
    // Need not be a code found in Rows: draw styles use 5 and control looks use 6, which no row
    // has.
    int32_t OtherCode;
    const char* OtherName;
    // False for MIDI types and time units, whose names are appended to what the caller's list
    // already holds, so filling twice gives duplicates.
    bool Clears;
};

constexpr NameCode kMidiTypes[] = {
    {"Controller", 176},        {"RPN", 20}, {"NRPN", 21}, {"Pitchbend Wheel", 224}, {"Key Aftertouch", 160},
    {"Channel Aftertouch", 208}};
constexpr NameCode kTimeUnits[] = {{"Seconds", 1}, {"Milliseconds", 0}};
constexpr NameCode kUndenormalize[] = {
    {"None", 0}, {"Test Bits", 1}, {"Silence", 2}, {"Test And Silence", 3}, {"Add noise", 4}};
constexpr NameCode kVUMethods[] = {{"Periodic", 0}, {"Average", 1}};
constexpr NameCode kDrawStyles[] = {{"Normal", 0}, {"Tile", 1}, {"Stretch", 2}};
// The fader and switch rows are subsets of kAllLooks. A look added to either must be added there
// too, because the name and code lookups use only kAllLooks.
constexpr NameCode kFaderLooks[] = {
    {"Horizontal Fader", 1}, {"Vertical Fader", 2}, {"Knob Point", 3}, {"Knob Line", 8}};
constexpr NameCode kSwitchLooks[] = {{"Switch", 4}};
constexpr NameCode kAllLooks[] = {
    {"Horizontal Fader", 1}, {"Vertical Fader", 2}, {"Knob Point", 3}, {"Knob Line", 8}, {"Switch", 4}};
constexpr NameCode kSizes[] = {{"Small", 0}, {"Default", 1}, {"Large", 2}};
constexpr NameCode kOrientations[] = {{"Horizontal", 0}, {"Vertical", 1}};
constexpr NameCode kMeterStyles[] = {{"Meter", 0}, {"Led", 1}};
constexpr NameCode kColours[] = {{"Red", 0}, {"Green", 1}, {"Blue", 2}};
// "Diatonic" shares the code of "Range", so it reads back as "Range".
constexpr NameCode kDataTypes[] = {
    {"Range", 8},          {"Concave1", 90},     {"Concave2", 91},    {"Concave3", 92},   {"Convex1", 93},
    {"Convex2", 94},       {"Convex3", 95},      {"0..1", 59},        {"-1..1", 60},      {"0.001", 83},
    {"0.01", 46},          {"0.1", 88},          {"DBParam", 75},     {"BiConcave1", 96}, {"BiConcave2", 97},
    {"BiConvex1", 98},     {"BiConvex2", 99},    {"Finetune", 26},    {"Coarse", 25},     {"Percentage", 34},
    {"Waveform Type", 12}, {"Diatonic", 8},      {"Length Unit", 36}, {"Shape", 37},      {"Shape Type", 38},
    {"Off/On Switch", 11}, {"No/Yes Switch", 5}, {"Filter Type", 39}, {"Kilohertz", 49}};

constexpr ValueTable kMidiType{kMidiTypes, 176, "", false};
// An unknown name such as "Minutes" gives 0, the code of "Milliseconds", while an unknown code
// such as 7 gives "Undefined".
constexpr ValueTable kTimeUnit{kTimeUnits, 0, "Undefined", false};
constexpr ValueTable kUndenormalizeKind{kUndenormalize, 0, "Undefined", true};
constexpr ValueTable kVUMethod{kVUMethods, 0, "", true};
constexpr ValueTable kDrawStyle{kDrawStyles, 5, "", true};
constexpr ValueTable kControlLook{kAllLooks, 6, "", true};
constexpr ValueTable kControlSize{kSizes, 1, "", true};
constexpr ValueTable kOrientation{kOrientations, 0, "", true};
constexpr ValueTable kMeterStyle{kMeterStyles, 0, "", true};
constexpr ValueTable kColour{kColours, 0, "", true};
// Both fallbacks point at "Range", so an unknown data type reads the same whether it is looked up
// by name or by code.
constexpr ValueTable kDataType{kDataTypes, 8, "Range", true};

// Module types that decide which items the draw style, look and size lists offer.
constexpr int32_t kFaderType = 26;
constexpr int32_t kSwitchType = 29;
constexpr int32_t kMultiSwitchType = 89;
constexpr int32_t kPictureType = 141;
constexpr int32_t kMeterType = 149;

// Takes the rows apart from the table so that a caller can offer a subset and still follow the
// table's clearing rule.
void Fill(const ValueTable& T, TNameList& List, std::span<const NameCode> Rows)
{
    if (T.Clears) List.clear();
    for (const NameCode& r : Rows)
        List.emplace_back(r.Name);
}
void Fill(const ValueTable& T, TNameList& List) { Fill(T, List, T.Rows); }

// The first row with the code wins, so 8 gives "Range" and never "Diatonic".
std::string NameOf(const ValueTable& T, int32_t Code)
{
    for (const NameCode& r : T.Rows)
        if (r.Code == Code) return r.Name;
    return T.OtherName;
}

// The match is case-sensitive, unlike SelectLine: "tile" is unknown here and gives 5, not 1.
int32_t CodeOf(const ValueTable& T, const std::string& Name)
{
    for (const NameCode& r : T.Rows)
        if (Name == r.Name) return r.Code;
    return T.OtherCode;
}

int32_t SelectLine(const TNameList& Lines, const std::string& Name)
{
    const auto it =
        std::find_if(Lines.begin(), Lines.end(), [&](const std::string& l) { return fnd::EqualNoCase(l, Name); });
    return it == Lines.end() ? 0 : int32_t(it - Lines.begin());
}

// Needs exactly kAutoCaptionCount entries: with fewer the array still compiles, but its tail holds
// null pointers that the menu builder would read as text.
constexpr const char* kAutoCaptions[sct::kAutoCaptionCount] = {
    "Amount",   "Amplitude", "Bandwidth", "Coarse", "Cutoff", "Delay Length", "Dry",        "Filter Type",
    "Finetune", "Frequency", "FRQ",       "Length", "LFO",    "Mix",          "Modulation", "Pitch",
    "Q",        "Resonance", "Speed",     "Tune",   "Type",   "Velocity",     "Volume",     "Wet"};

} // namespace

void FillMidiTypeItems(TNameList& List) { Fill(kMidiType, List); }
std::string MidiTypeName(int32_t Code) { return NameOf(kMidiType, Code); }
int32_t MidiTypeFromName(const std::string& Name) { return CodeOf(kMidiType, Name); }
int32_t SelectMidiType(const TNameList& Lines, int32_t Code) { return SelectLine(Lines, MidiTypeName(Code)); }

void FillTimeUnitItems(TNameList& List) { Fill(kTimeUnit, List); }
std::string TimeUnitName(int32_t Code) { return NameOf(kTimeUnit, Code); }
int32_t TimeUnitFromName(const std::string& Name) { return CodeOf(kTimeUnit, Name); }
int32_t SelectTimeUnit(const TNameList& Lines, int32_t Code) { return SelectLine(Lines, TimeUnitName(Code)); }

void FillUndenormalizeItems(TNameList& List) { Fill(kUndenormalizeKind, List); }
std::string UndenormalizeName(int32_t Code) { return NameOf(kUndenormalizeKind, Code); }
int32_t SelectUndenormalize(const TNameList& Lines, int32_t Code) { return SelectLine(Lines, UndenormalizeName(Code)); }

void FillVUMethodItems(TNameList& List) { Fill(kVUMethod, List); }
std::string VUMethodName(int32_t Code) { return NameOf(kVUMethod, Code); }
int32_t VUMethodFromName(const std::string& Name) { return CodeOf(kVUMethod, Name); }
int32_t SelectVUMethod(const TNameList& Lines, int32_t Code) { return SelectLine(Lines, VUMethodName(Code)); }

void FillDrawStyleItems(TNameList& List, int32_t ModuleType)
{
    // Cleared here because Fill is skipped for other module types, which must end up with no items
    // instead of those of the module shown before.
    List.clear();
    if (ModuleType == kPictureType) Fill(kDrawStyle, List);
}
std::string DrawStyleName(int32_t Code) { return NameOf(kDrawStyle, Code); }
int32_t DrawStyleFromName(const std::string& Name) { return CodeOf(kDrawStyle, Name); }
int32_t SelectDrawStyle(const TNameList& Lines, int32_t Code) { return SelectLine(Lines, DrawStyleName(Code)); }

void FillControlLookItems(TNameList& List, int32_t ModuleType)
{
    List.clear();
    // Faders get four looks and both switch types get one; any other type keeps the empty list.
    if (ModuleType == kFaderType)
        Fill(kControlLook, List, kFaderLooks);
    else if (ModuleType == kSwitchType || ModuleType == kMultiSwitchType)
        Fill(kControlLook, List, kSwitchLooks);
}
std::string ControlLookName(int32_t Code) { return NameOf(kControlLook, Code); }
int32_t ControlLookFromName(const std::string& Name) { return CodeOf(kControlLook, Name); }
int32_t SelectControlLook(const TNameList& Lines, int32_t Code) { return SelectLine(Lines, ControlLookName(Code)); }

void FillControlSizeItems(TNameList& List, int32_t ModuleType)
{
    List.clear();
    // Meters have sizes but no looks, so this test is wider than the one for looks.
    if (ModuleType == kFaderType || ModuleType == kSwitchType || ModuleType == kMultiSwitchType ||
        ModuleType == kMeterType)
        Fill(kControlSize, List);
}
std::string ControlSizeName(int32_t Code) { return NameOf(kControlSize, Code); }
int32_t ControlSizeFromName(const std::string& Name) { return CodeOf(kControlSize, Name); }
int32_t SelectControlSize(const TNameList& Lines, int32_t Code) { return SelectLine(Lines, ControlSizeName(Code)); }

void FillOrientationItems(TNameList& List) { Fill(kOrientation, List); }
std::string OrientationName(int32_t Code) { return NameOf(kOrientation, Code); }
int32_t OrientationFromName(const std::string& Name) { return CodeOf(kOrientation, Name); }
int32_t SelectOrientation(const TNameList& Lines, int32_t Code) { return SelectLine(Lines, OrientationName(Code)); }

void FillMeterStyleItems(TNameList& List) { Fill(kMeterStyle, List); }
std::string MeterStyleName(int32_t Code) { return NameOf(kMeterStyle, Code); }
int32_t MeterStyleFromName(const std::string& Name) { return CodeOf(kMeterStyle, Name); }
int32_t SelectMeterStyle(const TNameList& Lines, int32_t Code) { return SelectLine(Lines, MeterStyleName(Code)); }

void FillColourItems(TNameList& List) { Fill(kColour, List); }
std::string ColourName(int32_t Code) { return NameOf(kColour, Code); }
int32_t ColourFromName(const std::string& Name) { return CodeOf(kColour, Name); }
int32_t SelectColour(const TNameList& Lines, int32_t Code) { return SelectLine(Lines, ColourName(Code)); }

void FillDataTypeItems(TNameList& List) { Fill(kDataType, List); }
std::string DataTypeName(int32_t Code) { return NameOf(kDataType, Code); }
int32_t DataTypeFromName(const std::string& Name) { return CodeOf(kDataType, Name); }
int32_t SelectDataType(const TNameList& Lines, int32_t Code) { return SelectLine(Lines, DataTypeName(Code)); }

TMenuItemModel* BuildAutoCaptionMenu(TMenuItemModel& Menu, const TMenuItemModel::TClick& Click)
{
    auto sub = std::make_unique<TMenuItemModel>();
    sub->Caption = "Auto-caption";
    sub->Tag = -1;
    sub->Hint = "Select a caption from a list of captions";
    for (const char* caption : kAutoCaptions) {
        auto item = std::make_unique<TMenuItemModel>();
        item->Caption = caption;
        // The tag is the same for all captions, so it marks the kind of item; only the caption
        // tells one from another.
        item->Tag = sct::kAutoCaptionTag;
        item->OnClick = Click;
        sub->Add(std::move(item));
    }
    // The submenu is handed over last, because sub is null after the move.
    return Menu.Add(std::move(sub));
}

// Only the text and values go; the records themselves stay, so their number does not change.
void ClearOldPresets(sct::TOldPresets& Records)
{
    for (sct::TOldPresetRecord& r : Records) {
        r.Name.clear();
        r.Values.clear();
    }
}
