#pragma once

// The PC keyboard played as a MIDI keyboard: the process-wide key map (which virtual-key code
// plays which note offset, and which keys move octave and transpose), its file, and the note
// source that turns key-downs and key-ups into note-on and note-off calls. Qt-free.

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

inline constexpr int32_t kKeyMapEntries = 40;
inline constexpr int32_t kKeyMapNotes = 36;
// The control entries after the note entries.
inline constexpr int32_t kKeyTransposeDown = 36;
inline constexpr int32_t kKeyTransposeUp = 37;
inline constexpr int32_t kKeyOctaveUp = 38;
inline constexpr int32_t kKeyOctaveDown = 39;
// Size of a map file: the count, then the codes.
inline constexpr int32_t kKeyMapFileSize = 4 + 2 * kKeyMapEntries;

using TPCKeyMap = std::array<uint16_t, kKeyMapEntries>;

// The live map every PC-keyboard source and the key-map editor share.
TPCKeyMap& PCKeyMap();

void SetDefaultKeyMap(TPCKeyMap& Map);
// Reads min(count, 40) codes into the first entries; a negative count or a short file reads
// no further and the entries not read keep their values. A missing file gives the defaults.
// False when the file exists but could not be read whole.
bool LoadKeyMap(const std::string& FileName, TPCKeyMap& Map);
// The 84-byte file, written atomically; false (the old file kept) when the write failed.
bool SaveKeyMap(const std::string& FileName, const TPCKeyMap& Map);

// The folder of the key-map presets (*.kbd) in the data folder, created when missing.
std::string KeyMapPresetFolder();

// The note entry 0..35 of a key code in the live map (or the one given), first match from 0;
// Backspace, Enter, Delete and backslash never play.
std::optional<int32_t> KeyToNoteIndex(int32_t Code);
std::optional<int32_t> KeyToNoteIndex(const TPCKeyMap& Map, int32_t Code);

// The character a virtual-key code types on a US layout; empty for keys that type none.
std::string VirtualKeyCharacter(int32_t Code);

// True for the black keys' semitones 1, 3, 6, 8 and 10 of an octave.
inline bool IsBlackKey(int32_t Semitone)
{
    const int32_t s = Semitone % 12;
    return s == 1 || s == 3 || s == 6 || s == 8 || s == 10;
}

// Pitch-class name of a transpose or key offset -11..11 ("C" for anything else).
std::string TransposeNoteName(int32_t N);

// The text shown when the PC keyboard goes back to its root key.
extern const char* const kRootKeyText;

// A key message: the virtual-key code and the modifiers held with it.
struct TKeyMessage {
    int32_t CharCode = 0;
    bool Shift = false;
    bool Ctrl = false;
    bool Alt = false;
};

// Octave and transpose of a PC-keyboard source; both the rack's note source and the
// on-screen keyboard window move them by the map's control keys.
struct TKeyboardPitch {
    int8_t Octave = 4;
    int8_t Transpose = 0;

    int32_t NoteOf(int32_t Index) const { return Index + Octave * 12 + Transpose; }
    // The control entry of the code applied; false when the code is no control key.
    bool ApplyControlKey(const TPCKeyMap& Map, int32_t Code);
};

class TauMidiKeyboard {
public:
    using NoteEvent = std::function<void(int32_t Key, int32_t Velocity)>;

    // Reads the keyboard MIDI channel (KEYBOARD/CHANNEL) into Channel when one is given.
    explicit TauMidiKeyboard(std::atomic<int32_t>* Channel = nullptr);

    // True when the key was used, so that the caller marks the message handled.
    bool KeyDown(const TKeyMessage& Message);
    bool KeyUp(const TKeyMessage& Message);
    // Octave 4, transpose 0, and the information box that says so.
    void ResetRootKey();

    int8_t Octave() const { return Pitch.Octave; }
    int8_t Transpose() const { return Pitch.Transpose; }
    bool Held(int32_t Index) const { return Index >= 0 && Index < kKeyMapNotes && held_[size_t(Index)]; }

    uint32_t Tag1 = 0, Tag2 = 0, Tag3 = 0;
    TKeyboardPitch Pitch;
    NoteEvent OnNoteOn;
    NoteEvent OnNoteOff;

private:
    std::array<bool, kKeyMapNotes> held_{};
};
