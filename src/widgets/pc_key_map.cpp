/*
 * Turns PC key codes into notes and pitch changes through an editable table of key codes. PCKeyMap
 * holds the shared table, while LoadKeyMap and SaveKeyMap move a table from and to a file.
 * TauMidiKeyboard looks a key up as a note first, combines the index with Pitch to get the note
 * number, and passes other keys to ApplyControlKey. held_ remembers which notes are down, so key
 * repeat doesn't sound them again.
 */
#include "widgets/pc_key_map.h"

#include <algorithm>
#include <fstream>

#include "foundation/file_utils.h"
#include "foundation/folders.h"
#include "foundation/settings.h"
#include "platform/atomic_file.h"
#include "platform/user_interface.h"
#include "widgets/virtual_keys.h"

namespace {

// The position in the table is the meaning and the value is the key: entry 0, the lowest note, is
// 90, the Z key. A value of 0 leaves the entry without a key.
constexpr TPCKeyMap kDefaultKeyMap = {90,          83,       88, 68, 67, 86, 71,      66,       72,    78,
                                      74,          77,       81, 50, 87, 51, 69,      82,       53,    84,
                                      54,          89,       55, 85, 73, 57, 79,      48,       80,    VK_OEM_4,
                                      VK_OEM_PLUS, VK_OEM_6, 0,  0,  0,  0,  VK_LEFT, VK_RIGHT, VK_UP, VK_DOWN};

// The step keys of the clip editor's step entry.
bool IsStepKey(int32_t Code) { return Code == VK_BACK || Code == VK_RETURN || Code == VK_DELETE || Code == VK_OEM_5; }

} // namespace

const char* const kRootKeyText =
    "PC Keyboard set to root key of C4 . The \"Z\" key is now C4 , and the \"X\" key is D4 "
    "etc ...\r\n\r\nUp arrow = OCTAVE UP\r\nDown Arrow = OCTAVE DOWN\r\nRight Arrow = "
    "SEMI-TONE UP\r\nLeft Arrow = SEMI-TONE DOWN";

TPCKeyMap& PCKeyMap()
{
    static TPCKeyMap map = kDefaultKeyMap;
    return map;
}

void SetDefaultKeyMap(TPCKeyMap& Map) { Map = kDefaultKeyMap; }

// A missing file counts as success and gives the defaults. A file that ends early gives false, yet
// entries already read stay in Map, so a caller that needs the old map must keep a copy.
bool LoadKeyMap(const std::string& FileName, TPCKeyMap& Map)
{
    std::ifstream in(FileName, std::ios::binary);
    if (!in) {
        SetDefaultKeyMap(Map);
        return true;
    }
    // Never more than the map holds, whatever count the file claims.
    uint8_t bytes[kKeyMapFileSize];
    in.read(reinterpret_cast<char*>(bytes), kKeyMapFileSize);
    const auto got = int32_t(in.gcount());
    if (got < 4) return false;
    const int32_t count =
        int32_t(uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24);
    const int32_t wanted = count < 0 ? 0 : std::min(count, kKeyMapEntries);
    int32_t i = 0;
    // A 10-byte file that claims 5 entries has room for (10 - 4) / 2 = 3, so the loop stops at 3
    // and the result is false.
    for (; i < wanted && 4 + 2 * i + 2 <= got; ++i)
        Map[size_t(i)] = uint16_t(bytes[4 + 2 * i] | bytes[5 + 2 * i] << 8);
    return i == wanted;
}

bool SaveKeyMap(const std::string& FileName, const TPCKeyMap& Map)
{
    std::string bytes(size_t(kKeyMapFileSize), '\0');
    // The count goes into the lowest of four header bytes and the others stay zero, matching the
    // low-byte-first order LoadKeyMap reads. This holds only while the count fits one byte.
    bytes[0] = char(kKeyMapEntries);
    for (size_t i = 0; i < Map.size(); ++i) {
        bytes[4 + 2 * i] = char(Map[i] & 0xFF);
        bytes[5 + 2 * i] = char(Map[i] >> 8);
    }
    return plat::WriteFileAtomically(FileName, bytes);
}

std::string KeyMapPresetFolder()
{
    // The program folder is read-only: the presets live in the user's data folder.
    const std::string folder = fnd::DataPath("PCKeyboardMaps") + "/";
    fnd::ForceFolders(folder);
    return folder;
}

std::optional<int32_t> KeyToNoteIndex(const TPCKeyMap& Map, int32_t Code)
{
    // Step keys are refused even when the map gives them a note, and code 0 would otherwise match
    // an entry without a key.
    if (Code == 0 || IsStepKey(Code)) return std::nullopt;
    // The lowest entry wins when a code is entered twice.
    for (int32_t i = 0; i < kKeyMapNotes; ++i)
        if (Map[size_t(i)] == Code) return i;
    return std::nullopt;
}

std::optional<int32_t> KeyToNoteIndex(int32_t Code) { return KeyToNoteIndex(PCKeyMap(), Code); }

std::string VirtualKeyCharacter(int32_t Code)
{
    // These key codes equal the ASCII codes of their characters, so a cast is enough.
    if ((Code >= '0' && Code <= '9') || (Code >= 'A' && Code <= 'Z') || Code == VK_SPACE)
        return std::string(1, char(Code));
    if (Code >= VK_NUMPAD0 && Code <= VK_NUMPAD0 + 9) return std::string(1, char('0' + Code - VK_NUMPAD0));
    static constexpr struct {
        int32_t Code;
        char Character;
    } kPunctuation[] = {{VK_MULTIPLY, '*'},  {VK_ADD, '+'},        {VK_SUBTRACT, '-'}, {VK_DECIMAL, '.'},
                        {VK_DIVIDE, '/'},    {VK_OEM_1, ';'},      {VK_OEM_PLUS, '='}, {VK_OEM_COMMA, ','},
                        {VK_OEM_MINUS, '-'}, {VK_OEM_PERIOD, '.'}, {VK_OEM_2, '/'},    {VK_OEM_3, '`'},
                        {VK_OEM_4, '['},     {VK_OEM_5, '\\'},     {VK_OEM_6, ']'},    {VK_OEM_7, '\''}};
    for (const auto& p : kPunctuation)
        if (p.Code == Code) return std::string(1, p.Character);
    return {};
}

std::string TransposeNoteName(int32_t N)
{
    static const char* const kNames[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    if (N < -11 || N > 11) return "C";
    // Adding 12 keeps the remainder from going negative: -1 becomes 11, which is B. A full octave
    // either way has already returned C.
    return kNames[(N + 12) % 12];
}

bool TKeyboardPitch::ApplyControlKey(const TPCKeyMap& Map, int32_t Code)
{
    if (Code == 0) return false;
    // Below octave -2 a downward transpose would leave the reachable range.
    const auto keepInRange = [this] {
        if (Octave == -2 && Transpose < 0) Transpose = 0;
    };
    if (Code == Map[kKeyTransposeDown]) {
        // The limit is tested before the step, so Transpose can reach -12; Octave, tested the same
        // way below, can reach -2.
        if (Transpose >= -11) --Transpose;
        keepInRange();
    } else if (Code == Map[kKeyTransposeUp]) {
        if (Transpose < 12) ++Transpose;
    } else if (Code == Map[kKeyOctaveUp]) {
        if (Octave < 10) ++Octave;
    } else if (Code == Map[kKeyOctaveDown]) {
        if (Octave >= -1) --Octave;
        keepInRange();
    } else {
        return false;
    }
    return true;
}

TauMidiKeyboard::TauMidiKeyboard(std::atomic<int32_t>* Channel)
{
    if (Channel) *Channel = IniReadInt("KEYBOARD", "CHANNEL", 0);
}

bool TauMidiKeyboard::KeyDown(const TKeyMessage& Message)
{
    if (Message.Ctrl || Message.Alt || Message.Shift) return false;
    if (const auto i = KeyToNoteIndex(Message.CharCode)) {
        // Auto-repeat: the note is already playing.
        if (held_[size_t(*i)]) return false;
        held_[size_t(*i)] = true;
        if (OnNoteOn) OnNoteOn(Pitch.NoteOf(*i), 100);
        return true;
    }
    // Only a key without a note gets here, so a note wins over a control key with the same code.
    // Control keys have no held flag and step again on key repeat.
    return Pitch.ApplyControlKey(PCKeyMap(), Message.CharCode);
}

bool TauMidiKeyboard::KeyUp(const TKeyMessage& Message)
{
    if (Message.Ctrl || Message.Alt || Message.Shift) return false;
    const auto i = KeyToNoteIndex(Message.CharCode);
    if (!i) return false;
    // Clearing the flag lets the next press sound; while it is set, KeyDown takes the key for a
    // repeat.
    held_[size_t(*i)] = false;
    if (OnNoteOff) OnNoteOff(Pitch.NoteOf(*i), 0);
    return true;
}

void TauMidiKeyboard::ResetRootKey()
{
    // Octave and transpose go back to their starting values before the message appears.
    Pitch = {};
    ShowInfoMessage(kRootKeyText);
}
