// The PC keyboard's key map and note source: defaults, the map file against an outside
// reader, partial and damaged files, and the octave, transpose and held-key rules.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "foundation/settings.h"
#include "widgets/pc_key_map.h"
#include "widgets/virtual_keys.h"
#include "fuzz_files.h"
#include "require_tools.h"
#include "scripted_user_interface.h"
#include "test_files.h"

namespace {

// One note event as the keyboard sent it. The comparison lets a test check a whole sequence, order
// included, in one step.
struct Played {
    bool On;
    int32_t Key, Velocity;
    friend bool operator==(const Played&, const Played&) = default;
};

// A keyboard on the default map that logs what it plays.
struct Keys : testing::Test {
    Keys()
    {
        // The map is shared by the whole program, and some tests overwrite its entries. It is
        // reset here and again in the destructor, so neither earlier nor later tests see a changed
        // map.
        SetDefaultKeyMap(PCKeyMap());
        keyboard.OnNoteOn = [this](int32_t k, int32_t v) { played.push_back({true, k, v}); };
        keyboard.OnNoteOff = [this](int32_t k, int32_t v) { played.push_back({false, k, v}); };
    }
    ~Keys() override { SetDefaultKeyMap(PCKeyMap()); }
    bool Down(int32_t code, bool shift = false) { return keyboard.KeyDown({code, shift, false, false}); }
    bool Up(int32_t code) { return keyboard.KeyUp({code}); }
    int32_t NoteOf(int32_t code)
    {
        // Clears the log first, so after a call it holds this key's events alone. -1000 stands for
        // silence; a small negative number would not do, as low octaves give real notes such as
        // -24.
        played.clear();
        Down(code);
        Up(code);
        return played.empty() ? -1000 : played.front().Key;
    }

    TauMidiKeyboard keyboard;
    std::vector<Played> played;
};

TEST_F(Keys, TheDefaultMapPlaysOneOctaveFromZAndTheNextFromQ)
{
    const struct {
        int32_t Code, Note;
    } cases[] = {{'Z', 48}, {'S', 49}, {'X', 50}, {'M', 59}, {'Q', 60}, {'P', 76}, {VK_OEM_6, 79}};
    for (const auto& c : cases)
        EXPECT_EQ(NoteOf(c.Code), c.Note) << c.Code;
    // Only the last key's events are left, since NoteOf clears the log. A note is sent at velocity
    // 100 and released at 0.
    EXPECT_EQ(played, (std::vector<Played>{{true, 79, 100}, {false, 79, 0}}));
}

TEST_F(Keys, OctaveAndTransposeKeysMoveThePitchWithinTheirLimits)
{
    EXPECT_TRUE(Down(VK_UP));
    EXPECT_TRUE(Down(VK_UP));
    // Two octaves up from the default: 48 + 2 * 12 = 72.
    EXPECT_EQ(NoteOf('Z'), 72);

    // Puts octave and transpose back to their defaults; otherwise the two steps up would still
    // count.
    keyboard.Pitch = {};
    for (int i = 0; i < 6; ++i)
        EXPECT_TRUE(Down(VK_DOWN)); // stops at -2, still consumed
    EXPECT_EQ(keyboard.Octave(), -2);
    // The key is consumed although the transpose cannot move, so it does not fall through to other
    // handling.
    EXPECT_TRUE(Down(VK_LEFT));
    EXPECT_EQ(keyboard.Transpose(), 0) << "no downward transpose at octave -2";
    EXPECT_EQ(NoteOf('Z'), -24);

    EXPECT_TRUE(Down(VK_UP)); // octave -1
    for (int i = 0; i < 14; ++i)
        Down(VK_LEFT);
    EXPECT_EQ(keyboard.Transpose(), -12);
    // Fourteen presses stop at -12, and octave -1 adds another -12: -24, the same lowest note as
    // at octave -2 without transpose.
    EXPECT_EQ(NoteOf('Z'), -24);
    EXPECT_TRUE(Down(VK_DOWN)); // to -2: the negative transpose goes
    EXPECT_EQ(keyboard.Transpose(), 0);

    // Octave first, then transpose. Starting at the upper octave limit, the Up key below is
    // consumed but changes nothing.
    keyboard.Pitch = {10, 0};
    for (int i = 0; i < 14; ++i)
        Down(VK_RIGHT);
    EXPECT_TRUE(Down(VK_UP));
    EXPECT_EQ(keyboard.Octave(), 10);
    EXPECT_EQ(keyboard.Transpose(), 12);
    // 29 is the key's position in the map, so the note is 161. That is beyond MIDI's 127, and
    // whoever receives the notes has to deal with it.
    EXPECT_EQ(NoteOf(VK_OEM_4), 29 + 120 + 12) << "the keyboard itself does not clamp";
    EXPECT_FALSE(Down(VK_F1));
}

TEST_F(Keys, AHeldKeySendsOneNoteOnAndReleasesAtTheCurrentPitch)
{
    EXPECT_TRUE(Down('Z'));
    EXPECT_FALSE(Down('Z')) << "auto-repeat is not consumed";
    EXPECT_TRUE(keyboard.Held(0));
    EXPECT_TRUE(Down(VK_UP));
    EXPECT_TRUE(Up('Z'));
    // The release works out its note from the octave at that moment, so the key that began at 48
    // ends with a note-off for 60.
    EXPECT_EQ(played, (std::vector<Played>{{true, 48, 100}, {false, 60, 0}}));
    // Held takes the position in the map, not the key code; 'Z' is at 0.
    EXPECT_FALSE(keyboard.Held(0));
}

TEST_F(Keys, ModifiersAndStepKeysNeverPlay)
{
    EXPECT_FALSE(Down('Z', true));
    EXPECT_FALSE(keyboard.KeyDown({'Z', false, true, false}));
    EXPECT_FALSE(keyboard.KeyUp({'Z', false, false, true}));
    for (int32_t step : {VK_RETURN, VK_BACK, VK_DELETE, VK_OEM_5}) {
        // Puts the key into the map on purpose: even when mapped, these keys must not give a note.
        PCKeyMap()[3] = uint16_t(step);
        EXPECT_FALSE(KeyToNoteIndex(step)) << step;
        EXPECT_FALSE(Down(step)) << step;
    }
    EXPECT_TRUE(played.empty());
    // 0 marks an empty entry, so looking up code 0 must not find it.
    PCKeyMap()[5] = 0;
    EXPECT_FALSE(KeyToNoteIndex(0));
    PCKeyMap()[20] = 'Z'; // the first match wins
    EXPECT_EQ(KeyToNoteIndex('Z'), 0);
}

TEST(KeyMapFile, AnOutsideReaderSeesTheCountAndTheFortyCodesAndTheFileRoundTrips)
{
    TLV_NEED(tlv_test::HaveProgram(tlv_test::kSystemPython), "/usr/bin/python3");
    tlv_test::TempDir dir;
    TPCKeyMap map;
    SetDefaultKeyMap(map);
    // Neither value fits in a byte, and 0xFFFF would turn negative as a signed number, so the file
    // must keep full unsigned 16-bit codes.
    map[33] = 999;
    map[39] = 0xFFFF;
    const std::string file = dir.File("KVKEYBOARDMAP.KBM");
    ASSERT_TRUE(SaveKeyMap(file, map));
    std::string out;
    // Reads the file with Python so that a mistake shared by SaveKeyMap and LoadKeyMap cannot
    // hide. The layout is a little-endian 32-bit count and 40 unsigned 16-bit codes: 4 + 40 * 2 =
    // 84 bytes.
    ASSERT_EQ(tlv_test::RunProgram({tlv_test::kSystemPython, "-c",
                                    "import struct,sys\n"
                                    "b=open(sys.argv[1],'rb').read()\n"
                                    "assert len(b)==84, len(b)\n"
                                    "print(' '.join(map(str,struct.unpack('<i40H',b))))",
                                    file},
                                   &out),
              0);
    std::string expected = "40";
    for (uint16_t c : map)
        expected += " " + std::to_string(c);
    // Cuts off the line end that print adds.
    EXPECT_EQ(out.substr(0, out.find_last_not_of("\r\n") + 1), expected);

    // Starts out as zeros, so a match can only come from the file.
    TPCKeyMap back{};
    ASSERT_TRUE(LoadKeyMap(file, back));
    EXPECT_EQ(back, map);
}

TEST(KeyMapFile, ShortCountsAndShortFilesChangeOnlyWhatTheyHold)
{
    tlv_test::TempDir dir;
    TPCKeyMap defaults;
    SetDefaultKeyMap(defaults);
    // Writes a count and a number of codes that need not agree. The codes run from 200 up, at most
    // to 239 here, so they fit in the low byte and differ from the default at the same position.
    const auto file = [&](int32_t count, int codes) {
        std::vector<uint8_t> b{uint8_t(count), uint8_t(count >> 8), uint8_t(count >> 16), uint8_t(count >> 24)};
        for (int i = 0; i < codes; ++i)
            b.insert(b.end(), {uint8_t(200 + i), 0});
        // Both numbers go into the name, so that no case overwrites another's file.
        const std::string path = dir.File("m" + std::to_string(count) + "_" + std::to_string(codes) + ".kbd");
        tlv_test::WriteFileBytes(path, b);
        return path;
    };
    const struct {
        int32_t Count;
        int Codes, Changed;
        // The expected return value: false when the file ends before the codes its count promises,
        // with those already read kept. 40 with 7 codes changes seven entries and fails; 1000
        // stops at the map's 40 and succeeds; -5 reads nothing and still succeeds.
        bool Whole;
    } cases[] = {{10, 40, 10, true}, {-5, 40, 0, true}, {40, 7, 7, false}, {1000, 40, 40, true}, {40, 0, 0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Count << "/" << c.Codes);
        TPCKeyMap map = defaults;
        EXPECT_EQ(LoadKeyMap(file(c.Count, c.Codes), map), c.Whole);
        for (int i = 0; i < kKeyMapEntries; ++i)
            EXPECT_EQ(map[size_t(i)], i < c.Changed ? 200 + i : defaults[size_t(i)]) << i;
    }
    TPCKeyMap map{};
    // A missing file is no failure: it returns true and fills the zeroed map with the defaults.
    EXPECT_TRUE(LoadKeyMap(dir.File("missing.kbd"), map));
    EXPECT_EQ(map, defaults);
    EXPECT_FALSE(SaveKeyMap(dir.File("no/such/folder/x.kbd"), map));
}

TEST(KeyMapFile, DamagedFilesNeverCrashOrOverrun)
{
    tlv_test::TempDir dir;
    const std::string good = dir.File("good.kbd");
    TPCKeyMap map;
    SetDefaultKeyMap(map);
    ASSERT_TRUE(SaveKeyMap(good, map));
    const std::string path = dir.File("bad.kbd");
    tlv_test::FuzzInChild(tlv_test::ReadFileBytes(good), 75, tlv_test::FuzzRounds(200),
                          [&](const std::vector<uint8_t>& bytes) {
                              tlv_test::WriteFileBytes(path, bytes);
                              TPCKeyMap m{};
                              // The result is ignored on purpose. Damaged bytes may load or be
                              // refused; what counts is that the call comes back.
                              LoadKeyMap(path, m);
                              return true;
                          });
}

TEST(KeyMapNames, TransposeNamesWrapAroundTheOctave)
{
    // Negative numbers count down from C, so -1 is B and -11 is C#. In C++, -1 % 12 is -1, so a
    // plain remainder would not do as an index into the names.
    const struct {
        int32_t N;
        const char* Name;
    } cases[] = {{0, "C"}, {1, "C#"}, {-11, "C#"}, {-1, "B"}, {11, "B"}, {6, "F#"}, {-6, "F#"}, {12, "C"}, {-12, "C"}};
    for (const auto& c : cases)
        EXPECT_EQ(TransposeNoteName(c.N), c.Name) << c.N;
}

TEST(KeyMapNames, KeyCodesShowTheCharacterTheyType)
{
    // The character is the one typed without Shift, hence "=" for VK_OEM_PLUS. Keys that type
    // nothing give an empty text.
    const struct {
        int32_t Code;
        const char* Text;
    } cases[] = {{'Q', "Q"}, {'7', "7"}, {VK_OEM_4, "["}, {VK_OEM_PLUS, "="}, {VK_OEM_7, "'"}, {VK_F1, ""}, {0, ""}};
    for (const auto& c : cases)
        EXPECT_EQ(VirtualKeyCharacter(c.Code), c.Text) << c.Code;
}

TEST(KeyMapRootKey, ResetGoesBackToC4AndSaysSo)
{
    tlv_test::FakeHome home;
    TauMidiKeyboard keyboard;
    // Moves both values off their defaults, so the checks at the end can see the reset.
    keyboard.Pitch = {7, -3};
    tlv_test::ScriptedUserInterface ui;
    // The answer has to be scripted before ResetRootKey, which shows its message during the call.
    ui.ExpectMessage("PC Keyboard set to root key of C4 . The \"Z\" key is now C4 , and the \"X\" key is D4 etc "
                     "...\r\n\r\nUp arrow = OCTAVE UP\r\nDown Arrow = OCTAVE DOWN\r\nRight Arrow = SEMI-TONE "
                     "UP\r\nLeft Arrow = SEMI-TONE DOWN",
                     mrOk, mtInformation);
    keyboard.ResetRootKey();
    EXPECT_EQ(keyboard.Octave(), 4);
    EXPECT_EQ(keyboard.Transpose(), 0);
}

TEST(KeyMapChannel, TheKeyboardReadsItsMidiChannelFromTheSettings)
{
    tlv_test::TempDir dir;
    OpenGlobalConfig(dir.File("KVSCONFIG.INI"));
    // Has to be written before the keyboard is built, as the channel is read in its constructor.
    // The atomic starts at 0, so the 9 can only come from the settings.
    IniWriteInt("KEYBOARD", "CHANNEL", 9);
    std::atomic<int32_t> channel{0};
    // The keyboard is given a pointer, so the atomic is declared first and outlives it.
    TauMidiKeyboard keyboard(&channel);
    EXPECT_EQ(channel.load(), 9);
    // The settings are shared, so they are closed here, before the temporary folder that holds the
    // file goes away.
    CloseGlobalConfig();
}

} // namespace
