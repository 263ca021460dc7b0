// The Universal card's whole-oscillator commands: the .mosc preset with its clipboard file,
// dialogs and folder menu, the matrix levels and algorithms, the PAM peak commands.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "cards/pam/pam_presets.h"
#include "dsp/mp_envelope_data.h"
#include "dsp/value_maps.h"
#include "foundation/application.h"
#include "foundation/folders.h"
#include "foundation/streams.h"
#include "platform/path_lookup.h"
#include "fuzz_files.h"
#include "sampler/sampler.h"
#include "scripted_user_interface.h"
#include "test_files.h"
#include "support/universal_card.h"

using namespace pam;

namespace {

using pam_test::GlobalSamplerScope;

// Points the global DataFolder at a test's own folder and puts the old value back at the end. The
// initializer of saved runs before the constructor body, so it still sees the old value. Scopes
// that overlap have to end in reverse order.
struct DataFolderScope {
    std::string saved = DataFolder;
    explicit DataFolderScope(const std::string& folder) { DataFolder = folder + "/"; }
    ~DataFolderScope() { DataFolder = saved; }
};

// The member order matters: quiet has to exist before its address is installed by the initializer
// of previous. The destructor body runs before the members are destroyed, so the old interface is
// back before quiet goes away.
struct QuietUserInterface {
    plat::HeadlessUserInterface quiet;
    plat::UserInterface* previous = plat::InstallUserInterface(&quiet);
    ~QuietUserInterface() { plat::InstallUserInterface(previous); }
};

using pam_test::MakeCard;

// Index of the first cell of the first matrix. The three matrices lie 64 indexes apart, so cell i
// of matrix m is kFM + 64 * m + i, and the last one is 6285 + 191 = 6476.
constexpr int32_t kFM = 6285;

// Natural units need a range; until the card declares its table the tests give the ones the
// commands rely on.
void EnsureRange(TPAMSynth& Card, int32_t Index, float Min, float Max)
{
    TParamInfo& info = Card.ParamInfo(Index);
    // A range that already covers the wanted one stays. Otherwise both ends are replaced, not
    // merged: -10 to 50 with 0 to 92 wanted becomes 0 to 92.
    if (info.Min <= Min && info.Max >= Max) return;
    info.Min = Min;
    info.Max = Max;
}

// Members are built from top to bottom and destroyed in reverse. The folder therefore exists
// before DataFolder names it, the card is built with both scopes in force, and state, which is
// made from the card, ends before it.
struct PamPresetsTest : testing::Test {
    tlv_test::TempDir home;
    DataFolderScope data{home.Path()};
    GlobalSamplerScope global;
    std::unique_ptr<TPAMSynth> card = MakeCard();
    TPAMState state{*card};

    void SetUp() override
    {
        for (int32_t m = 0; m < 3; ++m)
            for (int32_t i = 0; i < 64; ++i)
                EnsureRange(*card, kFM + 64 * m + i, -1502, 1502);
        for (int32_t o = 0; o < kOscCount; ++o) {
            EnsureRange(*card, OscParam(o, 183), 0, 1000);
            for (int32_t k = 0; k < 8; ++k)
                EnsureRange(*card, OscParam(o, 469 + k), 0, 92);
        }
    }

    // The preset as bytes, made in memory by the writer itself. Comparing two of these compares
    // the values and the drawn data of two oscillators in one step.
    std::vector<uint8_t> PresetBytes(int32_t Osc)
    {
        TMemoryStream m;
        WriteOscPreset(state, Osc, m);
        return m.Bytes();
    }
    void SetOscValues(int32_t Osc, float Seed)
    {
        // Values are 64ths, which a float holds exactly, so they can be compared with ==. With
        // seed 0.3, offset 1 gets (7 + 30) % 64 = 37, so 37 / 64. As 7 and 64 share no factor, any
        // 64 neighbouring offsets all get different values.
        for (int32_t k = 0; k < kOscPresetValueCount; ++k)
            card->SetParameterNormalized(OscParam(Osc, k), float((k * 7 + int32_t(Seed * 100)) % 64) / 64.0f);
    }
};

TEST_F(PamPresetsTest, PresetFileRoundTripsValuesAndDrawnDataByteExact)
{
    SetOscValues(1, 0.3f);
    // The last argument true creates the envelope or value map if there is none. Without drawn
    // data the file would test the plain values only.
    state.GetEnvelope(0, 1, 20, true)->AddPoint(0.2f, 120.0f);
    state.GetValueMap(0, 1, 2, true)->Values[4] = 0.75f;
    const std::string file = home.File("pad.mosc");
    ASSERT_TRUE(SaveOscPresetFile(state, 1, file));
    const std::vector<uint8_t> written = tlv_test::ReadFileBytes(file);
    EXPECT_EQ(written, PresetBytes(1));
    ASSERT_EQ(std::string(written.begin(), written.begin() + 4), "mosc");

    LoadOscPresetFile(state, 5, file);
    for (int32_t k = 0; k < kOscPresetValueCount; ++k)
        ASSERT_EQ(card->GetParameterNormalized(OscParam(5, k)), card->GetParameterNormalized(OscParam(1, k))) << k;
    EXPECT_EQ(card->UpdateCount, 0);
    // A preset loaded into oscillator 5 writes the same bytes as the one saved from oscillator 1,
    // so the format must not hold the number of the oscillator it came from.
    EXPECT_EQ(PresetBytes(5), written);
    EXPECT_NE(state.Envelope(0, 5, 20), nullptr);
}

// Values k/8 in turn, but the twelve stage orders hold each position once (the default order):
// orders that collide are swapped apart on load, so they could not come back as stored.
TEST_F(PamPresetsTest, HandBuiltPresetLoadsAndWritesBackByteForByte)
{
    const std::vector<uint8_t> fixture = tlv_test::ReadFileBytes(tlv_test::TestDataPath("pam_state/eighths.mosc"));
    // The value count is a 4-byte number at offset 6 and the 759 floats start at offset 10. The
    // last 14 bytes are the drawn data part, here without an envelope for this oscillator.
    ASSERT_EQ(fixture.size(), 4u + 2 + 4 + 759 * 4 + 14);
    // Planted so that the load has something to remove: the preset brings no such envelope, and
    // one left over from the earlier sound must be gone afterwards.
    state.GetEnvelope(0, 7, 0, true)->AddPoint(0.5f, 50.0f);
    TMemoryStream in(fixture);
    EXPECT_EQ(ReadOscPreset(state, 7, in), int64_t(fixture.size()));
    // Offset 3 holds 3 / 8.
    EXPECT_EQ(card->GetParameterNormalized(OscParam(7, 3)), 0.375f);
    EXPECT_EQ(state.Envelope(0, 7, 0), nullptr);
    EXPECT_EQ(PresetBytes(7), fixture);
}

TEST_F(PamPresetsTest, CopyAndPasteGoThroughTheClipboardFileAndPasteWaitsForIt)
{
    // The menu is filled anew on each call, because the Enabled state of Paste is settled while
    // filling and an older menu wouldn't show a new clipboard file.
    const auto pasteEnabled = [&] {
        TMenuItemModel menu;
        FillOscPresetMenu(state, menu, 0);
        EXPECT_EQ(menu.Items.back()->Caption, "Paste");
        return menu.Items.back()->Enabled;
    };
    EXPECT_FALSE(pasteEnabled());
    SetOscValues(2, 0.7f);
    // Commands are numbered like the menu entries after the separator: 0 Load, 1 Save, 2 Copy, 3
    // Paste.
    OscPresetCommand(state, 2, 2);
    EXPECT_EQ(OscClipboardFile(*card), home.Path() + "/data/mosc/moscClipboard.tmp");
    EXPECT_TRUE(pasteEnabled());
    OscPresetCommand(state, 3, 4);
    EXPECT_EQ(PresetBytes(4), PresetBytes(2));
}

TEST_F(PamPresetsTest, AMissingPresetFileLoadsNothingButClosesTheBracket)
{
    SetOscValues(0, 0.1f);
    const auto before = PresetBytes(0);
    LoadOscPresetFile(state, 0, home.File("gone.mosc"));
    EXPECT_EQ(PresetBytes(0), before);
    // A count other than 0 would mean that the load began an update and returned early without
    // ending it.
    EXPECT_EQ(card->UpdateCount, 0);
}

TEST_F(PamPresetsTest, DamagedPresetFilesAreReportedAndChangeNothing)
{
    SetOscValues(3, 0.2f);
    // Gives the preset an envelope, so that the last case below cuts into drawn data that is
    // really there.
    state.GetEnvelope(0, 3, 1, true)->AddPoint(0.6f, 90.0f);
    const std::vector<uint8_t> good = PresetBytes(3);
    struct Case {
        const char* what;
        size_t at;
        std::vector<uint8_t> value;
        size_t keep;
    };
    // Numbers are stored low byte first: f6 02 is 758, one less than the 759 values expected, and
    // 00 00 c0 7f is a float NaN. Keeping 400 bytes leaves 390 after the header, which is 97 whole
    // values and half of the next.
    const Case cases[] = {
        {"count 758", 6, {0xf6, 0x02, 0, 0}, good.size()},
        {"count huge", 6, {0xff, 0xff, 0xff, 0x7f}, good.size()},
        {"a value not a number", 10, {0, 0, 0xc0, 0x7f}, good.size()},
        {"cut in the values", 0, {}, 400},
        {"cut in the drawn data", 0, {}, good.size() - 3},
    };
    // Seeds 0.2 and 0.9 give values 6 / 64 apart at every offset, so even one value taken over
    // from a damaged file would show in the bytes.
    SetOscValues(6, 0.9f);
    const auto before = PresetBytes(6);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bytes(good.begin(), good.begin() + int64_t(c.keep));
        // The bytes are cut first and patched afterwards, so at plus the patch length has to stay
        // within keep. The two cut cases patch nothing.
        std::copy(c.value.begin(), c.value.end(), bytes.begin() + int64_t(c.at));
        const std::string file = home.File("bad.mosc");
        tlv_test::WriteFileBytes(file, bytes);
        tlv_test::ScriptedUserInterface ui;
        ui.ExpectMessage("Could not read " + file, mrOk);
        LoadOscPresetFile(state, 6, file);
        EXPECT_EQ(PresetBytes(6), before);
        EXPECT_EQ(card->UpdateCount, 0);
    }
    QuietUserInterface quiet;
    tlv_test::FuzzInChild(good, 3307, tlv_test::FuzzRounds(150), [&](const std::vector<uint8_t>& bytes) {
        TMemoryStream in(bytes);
        // Taken anew in every round, since a changed input that still reads as a valid preset may
        // alter oscillator 6.
        const auto was = PresetBytes(6);
        try {
            ReadOscPreset(state, 6, in);
            return true;
        } catch (const EReadError&) {
            // A refused input must leave the oscillator as it was and the stream back at its
            // start. An accepted one may have any content, and an exception of another type isn't
            // caught here.
            return PresetBytes(6) == was && in.Position() == 0;
        }
    });
}

TEST_F(PamPresetsTest, LoadAndSaveDialogsStartInThePresetFolderAndLoadTheChosenFile)
{
    SetOscValues(0, 0.4f);
    const std::string file = home.File("chosen.mosc");
    {
        // This scope ends the first scripted interface before the second one is set up for the
        // load.
        tlv_test::ScriptedUserInterface ui;
        ui.ExpectSaveFile(true, file);
        OscPresetCommand(state, 1, 0);
        EXPECT_TRUE(ui.AllAnswered());
    }
    // Shows that the save really wrote the file, so the load below can't pass on a leftover.
    ASSERT_TRUE(plat::FileExists(file));
    tlv_test::ScriptedUserInterface ui;
    ui.ExpectOpenFile(true, file);
    OscPresetCommand(state, 0, 3);
    EXPECT_EQ(PresetBytes(3), PresetBytes(0));
    EXPECT_TRUE(ui.AllAnswered());
}

TEST_F(PamPresetsTest, PresetMenuListsOnlyPresetFilesSortedAndSkipsEmptyFolders)
{
    const std::string root = OscPresetFolder(*card);
    // "Empty" gets no file and must not appear. "lead" has no preset of its own either, but stays
    // because one lies deeper inside it. The names are appended directly, so root has to end in a
    // separator.
    for (const char* folder : {"bass", "Empty", "lead/deep"})
        std::filesystem::create_directories(root + folder);
    // One byte is no valid preset, so the listing has to go by the file name alone. "A.MOSC"
    // counts in spite of its capitals, while "c.mosc.bak" doesn't, as only the last extension
    // matters.
    for (const char* file : {"b.mosc", "A.MOSC", "notes.txt", "c.mosc.bak", "bass/sub.mosc", "lead/deep/saw.mosc"})
        tlv_test::WriteFileBytes(root + file, {1});
    TMenuItemModel menu;
    FillOscPresetMenu(state, menu, 0);
    ASSERT_GE(menu.Items.size(), 6u);
    EXPECT_EQ(menu.Items[0]->Caption, "Presets");
    std::vector<std::string> captions;
    for (const auto& i : menu.Items)
        captions.push_back(i->Caption);
    EXPECT_EQ(captions, (std::vector<std::string>{"Presets", "-", "Load", "Save", "Copy", "Paste"}));
    const TMenuItemModel& presets = *menu.Items[0];
    std::vector<std::string> top;
    for (const auto& i : presets.Items)
        top.push_back(i->Caption);
    // Folders come before files, and captions drop the extension.
    EXPECT_EQ(top, (std::vector<std::string>{"bass", "lead", "A", "b"}));
    EXPECT_EQ(presets.Items[1]->Items[0]->Caption, "deep");
    EXPECT_EQ(presets.Items[1]->Items[0]->Items[0]->Caption, "saw");
    // The caption has lost the extension, so the hint carries the full path with the file's own
    // spelling.
    EXPECT_EQ(presets.Items[2]->Hint, root + "A.MOSC");
}

// Cell (carrier, modulator) values as set by an algorithm: links 1000, feedback 100.
TEST_F(PamPresetsTest, SixOscillatorAlgorithmsSetLinksFeedbackAndOutputs)
{
    struct Case {
        int32_t algorithm;
        std::vector<std::pair<int32_t, int32_t>> links; // modulator > carrier
        // Number of the oscillator that modulates itself. 0 means none, as oscillators count from
        // 1 here. Algorithm 4 has 0 because its loop runs over three oscillators, 4 to 6 to 5 and
        // back to 4, and is written as plain links.
        int32_t feedback;
        std::set<int32_t> outputs;
    };
    const Case cases[] = {
        {1, {{2, 1}, {4, 3}, {5, 4}, {6, 5}}, 6, {1, 3}},
        {4, {{2, 1}, {3, 2}, {5, 4}, {6, 5}, {4, 6}}, 0, {1, 4}},
        {19, {{2, 1}, {3, 2}, {6, 4}, {6, 5}, {4, 1}, {5, 1}}, 6, {1, 4, 5}},
        {32, {}, 6, {1, 2, 3, 4, 5, 6}},
    };
    for (int32_t m = 0; m < 3; ++m)
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(m) + "/" + std::to_string(c.algorithm));
            // Fills every cell first, so that a cell the algorithm should clear but skips stays at
            // 500 and is noticed.
            for (int32_t i = 0; i < 64; ++i)
                card->SetParameter(kFM + 64 * m + i, 500);
            // The seventh and eighth oscillators take no part in a six-oscillator algorithm. They
            // start switched off at level 250 and have to stay so, although their matrix cells are
            // cleared with the rest.
            for (int32_t o : {6, 7}) {
                card->SetParameterNormalized(OscParam(o, 2), 0.0f);
                card->SetParameter(OscParam(o, 183), 250);
            }
            ApplyAlgorithm(*card, m, c.algorithm);
            for (int32_t carrier = 1; carrier <= 8; ++carrier)
                for (int32_t mod = 1; mod <= 8; ++mod) {
                    int32_t expected = 0;
                    for (const auto& [lm, lc] : c.links)
                        if (lm == mod && lc == carrier) expected = 1000;
                    // Feedback lies on the diagonal of the matrix, where carrier and modulator are
                    // the same oscillator.
                    if (carrier == mod && mod == c.feedback) expected = 100;
                    EXPECT_EQ(card->GetParameterInt(MatrixParam(m, carrier, mod)), expected) << carrier << "<-" << mod;
                }
            // OscParam counts oscillators from 0, the algorithms from 1. All six are switched on,
            // but only the outputs get level 1000; the others go to 0 and are heard only through
            // what they modulate.
            for (int32_t o = 1; o <= 6; ++o) {
                EXPECT_EQ(card->GetParameterInt(OscParam(o - 1, 183)), c.outputs.count(o) ? 1000 : 0) << o;
                EXPECT_EQ(card->GetParameterNormalized(OscParam(o - 1, 2)), 1.0f) << o;
            }
            for (int32_t o : {6, 7}) {
                EXPECT_EQ(card->GetParameterNormalized(OscParam(o, 2)), 0.0f);
                EXPECT_EQ(card->GetParameterInt(OscParam(o, 183)), 250);
            }
        }
}

TEST_F(PamPresetsTest, LevelCommandsKeepTheMatrixInItsRange)
{
    // Starts two units inside the limits of -1502 and 1502, so a step that isn't held back at the
    // limit would leave the range in the first rounds.
    for (int32_t i = 0; i < 64; ++i)
        card->SetParameter(kFM + 64 + i, i % 2 ? 1500 : -1500);
    for (int32_t round = 0; round < 20; ++round) {
        std::vector<int32_t> was;
        for (int32_t i = 0; i < 64; ++i)
            was.push_back(card->GetParameterInt(kFM + 64 + i));
        // Alter moves each cell from where it stands, by 101 units at most per call, so the old
        // values have to be read again in every round.
        MatrixCommand(*card, 1, 2);
        for (int32_t i = 0; i < 64; ++i) {
            const int32_t v = card->GetParameterInt(kFM + 64 + i);
            ASSERT_LE(std::abs(v), 1502);
            ASSERT_LE(std::abs(v - was[size_t(i)]), 101);
        }
    }
    // Randomizing stays within -1000 to 1000, narrower than the range that altering may reach.
    MatrixCommand(*card, 1, 1);
    for (int32_t i = 0; i < 64; ++i)
        EXPECT_LE(std::abs(card->GetParameterInt(kFM + 64 + i)), 1000);
    MatrixCommand(*card, 1, 0);
    for (int32_t i = 0; i < 64; ++i)
        EXPECT_EQ(card->GetParameterInt(kFM + 64 + i), 0);
    tlv_test::ScriptedUserInterface ui;
    ui.ExpectMessage("Example: Col2->Row3 is how much Osc3 modulates Osc2.", mrOk);
    MatrixCommand(*card, 1, 3);
}

TEST_F(PamPresetsTest, MatrixMenuOffersTheCommandsAndThirtyTwoAlgorithmsInThreeColumns)
{
    TMenuItemModel menu;
    FillMatrixMenu(*card, menu, 2);
    std::vector<std::string> captions;
    for (const auto& i : menu.Items)
        captions.push_back(i->Caption);
    EXPECT_EQ(captions,
              (std::vector<std::string>{"Reset Levels", "Randomize Levels", "Alter Levels", "6x6 Algorithm", "Tip?"}));
    const TMenuItemModel& algorithms = *menu.Items[3];
    ASSERT_EQ(algorithms.Items.size(), 32u);
    for (int32_t n = 1; n <= 32; ++n) {
        EXPECT_EQ(algorithms.Items[size_t(n - 1)]->Caption, std::to_string(n));
        // Breaks before 13 and 25 give columns of 12, 12 and 8 entries.
        EXPECT_EQ(algorithms.Items[size_t(n - 1)]->Break, n == 13 || n == 25) << n;
    }
    // The click has to carry both the algorithm and the matrix the menu was filled for: algorithm
    // 32 sets feedback on oscillator 6, and matrix 2 is where it must arrive.
    algorithms.Items[31]->OnClick(*algorithms.Items[31]);
    EXPECT_EQ(card->GetParameterInt(MatrixParam(2, 6, 6)), 100);
}

TEST_F(PamPresetsTest, PeakCommandsTouchOnlyTheirGroupOfTheMenuOscillator)
{
    // Both oscillators start at zero over the whole block of 72 offsets, so anything a command
    // writes stands out, in the wrong group as well as in the wrong oscillator.
    for (int32_t o : {2, 3})
        for (int32_t k = 469; k <= 540; ++k)
            card->SetParameterNormalized(OscParam(o, k), 0.0f);
    RandomizePeaks(*card, 2, 15); // coarse: phase, amp, frq, len, DC
    int32_t changed = 0;
    for (int32_t k = 477; k <= 508; ++k)
        changed += card->GetParameterNormalized(OscParam(2, k)) != 0.0f;
    // More than half of the 32 is asked for, not all of them, because a random value may happen to
    // be zero.
    EXPECT_GT(changed, 16);
    for (int32_t k = 469; k <= 476; ++k)
        EXPECT_EQ(card->GetParameterNormalized(OscParam(2, k)), 0.0f) << "wave " << k;
    for (int32_t k = 509; k <= 532; ++k)
        EXPECT_EQ(card->GetParameterNormalized(OscParam(2, k)), 0.0f) << "mod " << k;
    for (int32_t k = 469; k <= 540; ++k)
        EXPECT_EQ(card->GetParameterNormalized(OscParam(3, k)), 0.0f) << "other oscillator " << k;

    SetPeakWaves(*card, 3, 46);
    for (int32_t k = 469; k <= 476; ++k)
        EXPECT_EQ(card->GetParameterInt(OscParam(3, k)), 46);
    // Command 21 covers all 72 offsets. The wave offsets were just set to 46 and the rest to zero,
    // so a group left out would show wherever its default differs.
    ResetPeaks(*card, 3, 21);
    // DefaultValue is already a fraction of the range, so it compares directly with the normalized
    // value.
    for (int32_t k = 469; k <= 540; ++k)
        EXPECT_EQ(card->GetParameterNormalized(OscParam(3, k)), card->ParamInfo(OscParam(3, k)).DefaultValue) << k;

    TMenuItemModel compose, reset;
    FillComposeMenu(*card, compose, 2);
    FillPeakResetMenu(*card, reset, 2);
    ASSERT_EQ(compose.Items.size(), 20u);
    EXPECT_EQ(compose.Items[0]->Caption, "Fine");
    EXPECT_EQ(compose.Items[3]->Caption, "-");
    EXPECT_EQ(compose.Items[19]->Caption, "Len Coarse");
    ASSERT_EQ(reset.Items.size(), 8u);
    EXPECT_EQ(reset.Items[7]->Caption, "Mod");
}

} // namespace
