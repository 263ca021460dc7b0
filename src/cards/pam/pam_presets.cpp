/*
 * Saves and loads single oscillators as presets, edits the modulation matrices, and randomizes or
 * resets an oscillator's peaks, along with the menus for all this. Menu items hand a command
 * number to a function, which acts on it through a switch or looks it up in a constant table that
 * names the parameters to change. Files, dialogs and the clipboard share one stream format, and a
 * preset is parsed completely before the card is changed. Oscillators count from 0 in the function
 * arguments, but from 1 in matrix cells and algorithm strings.
 */
#include "cards/pam/pam_presets.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <random>
#include <vector>

#include "cards/pam/pam_param_table.h"
#include "dsp/preset_files.h"
#include "foundation/file_utils.h"
#include "foundation/settings.h"
#include "foundation/stream_helpers.h"
#include "foundation/streams.h"
#include "foundation/system_utils.h"
#include "platform/path_lookup.h"
#include "platform/user_interface.h"
#include "plugins/menu_items.h"

namespace pam {

namespace {

// Checked before anything else is read, so files written with another tag are refused.
constexpr char kPresetTag[] = "mosc";
constexpr int16_t kPresetVersion = 1;
// Compared with a lower-cased file ending, so it must stay in lower case and keep its dot.
constexpr char kPresetExtension[] = ".mosc";
// The different ending keeps the clipboard file out of the preset menu, which lists just
// kPresetExtension.
constexpr char kClipboardName[] = "moscClipboard.tmp";

// ---- matrices ----

constexpr std::array<int32_t, 3> kMatrixFirst = {Off(CardParam::FMMatrix), Off(CardParam::RMMatrix),
                                                 Off(CardParam::SynchMatrix)};
constexpr int32_t kMatrixCells = kOscCount * kOscCount;
// Bounds the Alter command alone; Randomize stays within kRandomLevel.
constexpr float kMatrixLimit = 1502.0f;
constexpr float kRandomLevel = 1000.0f;
constexpr float kAlterSpread = 100.0f;
constexpr float kLinkLevel = 1000.0f;
constexpr float kFeedbackLevel = 100.0f;
constexpr float kOutLevel = 1000.0f;
constexpr int32_t kOutOffset = Off(OscOffset::Out);
constexpr int32_t kEnabledOffset = Off(OscOffset::Enabled);
// The algorithms use the first six oscillators, whatever kOscCount is.
constexpr int32_t kAlgorithmOscs = 6;

// Links as modulator-carrier digit pairs ("21": oscillator 2 modulates oscillator 1), the
// oscillator fed back into itself (0: none) and the oscillators heard.
struct Algorithm {
    const char* Links;
    int32_t Feedback;
    const char* Outputs;
};

// Indexed by algorithm number less one. The first row reads: 2 modulates 1, 4 modulates 3, 5
// modulates 4, 6 modulates 5, 6 feeds itself, and 1 and 3 are heard. There must be kAlgorithmCount
// rows, since a missing one would hold null strings that ApplyAlgorithm reads through.
constexpr Algorithm kAlgorithms[kAlgorithmCount] = {
    {"21 43 54 65", 6, "13"},
    {"21 43 54 65", 2, "13"},
    {"21 32 54 65", 6, "14"},
    {"21 32 54 65 46", 0, "14"},
    {"21 43 65", 6, "135"},
    {"21 43 65 56", 0, "135"},
    {"21 43 53 65", 6, "13"},
    {"21 43 53 65", 4, "13"},
    {"21 43 53 65", 2, "13"},
    {"64 54 32 21", 3, "41"},
    {"64 54 32 21", 6, "41"},
    {"43 53 63 21", 2, "31"},
    {"43 53 63 21", 6, "31"},
    {"21 43 64 54", 6, "31"},
    {"21 43 54 64", 2, "31"},
    {"21 31 51 43 65", 6, "1"},
    {"21 31 43 51 65", 2, "1"},
    {"21 31 41 54 65", 3, "1"},
    {"21 32 64 65 41 51", 6, "145"},
    {"31 32 54 64", 3, "124"},
    {"31 32 64 65", 3, "1245"},
    {"21 63 64 65", 6, "1345"},
    {"32 64 65", 6, "1245"},
    {"63 64 65", 6, "12345"},
    {"64 65", 6, "12345"},
    {"32 54 64", 6, "124"},
    {"32 54 64", 3, "124"},
    {"21 43 54", 5, "136"},
    {"43 65", 6, "1235"},
    {"43 54", 5, "1236"},
    {"65", 6, "12345"},
    {"", 6, "123456"},
};

constexpr const char* kMatrixTip =
    "Each column represents each carrier oscillator. Each row is each modulator oscillator. Think of all the rows in "
    "a column as being what is going into or modulating that columns oscillator index.\r\n\r\n"
    "Example: Col1->Row2 is how much Osc2 modulates Osc1.\r\n\r\n"
    "Example: Col1->Row3 is how much Osc3 modulates Osc1.\r\n\r\n"
    "Example: Col2->Row3 is how much Osc3 modulates Osc2.";

// ---- peaks ----

constexpr int32_t kPeakWave = Off(OscOffset::PAM1Wave), kPeakFrq = Off(OscOffset::PAM1Frq),
                  kPeakAmp = Off(OscOffset::PAM1Amp), kPeakPhase = Off(OscOffset::PAM1Phase),
                  kPeakDC = Off(OscOffset::PAM1YOffset), kPeakMod = Off(OscOffset::PAM1Mod1),
                  kPeakLen = Off(OscOffset::PAM1Len);
constexpr int32_t kPeakModCount = 24;

// The centre is CentreRandom x r + CentreFixed, r drawn once per command.
struct PeakRandomizer {
    int32_t Command;
    const char* Caption;
    int32_t Group;
    float Spread;
    // With 0.4 here and 0.2 as the fixed part the centre falls between 0.2 and 0.6. With 0 here
    // the centre is the same at each use.
    float CentreRandom;
    float CentreFixed;
};

constexpr float kAmpCentre = 0.76631159f;
constexpr float kAmpCoarse = 0.33288947f;
constexpr float kWaveSpread = 46.0f / 255.0f;

// The peak commands of the "Compose" popup and the reset buttons, as the menus carry them.
enum PeakCommand : int32_t {
    kRandomPhaseFine = 1,
    kRandomPhaseMedium = 2,
    kRandomPhaseCoarse = 3,
    kRandomAmpFine = 4,
    kRandomAmpMedium = 5,
    kRandomAmpCoarse = 6,
    kRandomFrqFine = 7,
    kRandomFrqMedium = 8,
    kRandomFrqCoarse = 9,
    kRandomWave = 10,
    kRandomLenFine = 12,
    kRandomLenMedium = 13,
    kRandomLenCoarse = 14,
    // Numbers 15 to 17 name combinations, which RandomizePeaks looks up before the single
    // randomizers. A number used in both tables would hide the single one.
    kComposeCoarse = 15,
    kComposeMedium = 16,
    kComposeFine = 17,
    kRandomDCFine = 18,
    kRandomDCMedium = 19,
    kRandomDCCoarse = 20,
    kResetAll = 21,
    kResetWave = 22,
    kResetFrq = 23,
    kResetAmp = 24,
    kResetPhase = 25,
    kResetDC = 26,
    kResetLen = 27,
    kResetMod = 28,
};

constexpr PeakRandomizer kPeakRandomizers[] = {
    {kRandomPhaseFine, "Phase Fine", kPeakPhase, 0.125f, 1, 0},
    {kRandomPhaseMedium, "Phase Medium", kPeakPhase, 0.25f, 1, 0},
    {kRandomPhaseCoarse, "Phase Coarse", kPeakPhase, 0.5f, 0, 0.5f},
    {kRandomAmpFine, "Amp Fine", kPeakAmp, 0.05f, 0, kAmpCentre},
    {kRandomAmpMedium, "Amp Medium", kPeakAmp, 0.1f, 0, kAmpCentre},
    {kRandomAmpCoarse, "Amp Coarse", kPeakAmp, kAmpCoarse, 0, 0.5f},
    {kRandomFrqFine, "Frq Fine", kPeakFrq, 0.125f, 0.4f, 0.2f},
    {kRandomFrqMedium, "Frq Medium", kPeakFrq, 0.25f, 0.4f, 0.2f},
    {kRandomFrqCoarse, "Frq Coarse", kPeakFrq, 0.5f, 0, 0.5f},
    {kRandomWave, "Wave", kPeakWave, kWaveSpread, 0, kWaveSpread},
    {kRandomLenFine, "Len Fine", kPeakLen, 0.1f, 0.1f, 0},
    {kRandomLenMedium, "Len Medium", kPeakLen, 0.2f, 0.2f, 0},
    {kRandomLenCoarse, "Len Coarse", kPeakLen, 0.3f, 0.3f, 0},
    {kRandomDCFine, "DC Fine", kPeakDC, 0.125f, 1, 0},
    {kRandomDCMedium, "DC Medium", kPeakDC, 0.25f, 1, 0},
    {kRandomDCCoarse, "DC Coarse", kPeakDC, 0.5f, 0, 0.5f},
};

// A command that runs five others in order. Each step goes back through RandomizePeaks and draws
// its own centre, so a combination must not list itself or it would recurse without end. Waves are
// in none of the combinations and change through their own command.
struct PeakCombination {
    int32_t Command;
    const char* Caption;
    std::array<int32_t, 5> Steps;
};

constexpr PeakCombination kPeakCombinations[] = {
    {kComposeCoarse,
     "Coarse",
     {kRandomPhaseCoarse, kRandomAmpCoarse, kRandomFrqCoarse, kRandomLenCoarse, kRandomDCCoarse}},
    {kComposeMedium,
     "Medium",
     {kRandomPhaseMedium, kRandomAmpMedium, kRandomFrqMedium, kRandomLenMedium, kRandomDCMedium}},
    {kComposeFine, "Fine", {kRandomPhaseFine, kRandomAmpFine, kRandomFrqFine, kRandomLenFine, kRandomDCFine}},
};

// The "Compose" popup; 0 is the separator.
constexpr int32_t kComposeMenu[] = {kComposeFine,       kComposeMedium,     kComposeCoarse,   0,
                                    kRandomWave,        kRandomFrqFine,     kRandomFrqMedium, kRandomFrqCoarse,
                                    kRandomAmpFine,     kRandomAmpMedium,   kRandomAmpCoarse, kRandomPhaseFine,
                                    kRandomPhaseMedium, kRandomPhaseCoarse, kRandomDCFine,    kRandomDCMedium,
                                    kRandomDCCoarse,    kRandomLenFine,     kRandomLenMedium, kRandomLenCoarse};

struct PeakReset {
    int32_t Command;
    const char* Caption;
    // An offset within one oscillator's parameters, which OscParam turns into a card parameter.
    int32_t First;
    // 0 marks the entry that stands for all the others.
    int32_t Count;
};

constexpr PeakReset kPeakResets[] = {
    {kResetAll, "All", 0, 0},
    {kResetWave, "Wave", kPeakWave, kPeakCount},
    {kResetFrq, "Frq", kPeakFrq, kPeakCount},
    {kResetAmp, "Amp", kPeakAmp, kPeakCount},
    {kResetPhase, "Phase", kPeakPhase, kPeakCount},
    {kResetDC, "DC", kPeakDC, kPeakCount},
    {kResetLen, "Len", kPeakLen, kPeakCount},
    {kResetMod, "Mod", kPeakMod, kPeakModCount},
};

bool ValidOsc(int32_t Osc) { return Osc >= 0 && Osc < kOscCount; }

// Gives each command a new generator. The cast keeps the low 32 bits of the tick count, which
// change fastest; two calls within one tick would draw the same numbers.
std::mt19937 ClockSeeded()
{
    return std::mt19937(uint32_t(std::chrono::steady_clock::now().time_since_epoch().count()));
}

float Uniform(std::mt19937& Random) { return std::uniform_real_distribution<float>(0.0f, 1.0f)(Random); }

// Loading and saving share this setup, so both use the same settings section, folder and filter
// and differ in the title alone.
dsp::RememberedFileDialog PresetDialog(const TPAMSynth& Card, const char* Title)
{
    dsp::RememberedFileDialog d;
    d.iniFile = GlobalConfigFile ? GlobalConfigFile->FileName() : std::string();
    d.section = "MULTIOSC";
    d.defaultDir = OscPresetFolder(Card);
    d.title = Title;
    d.filter = "Multi-Osc(*.mosc)|*.mosc";
    d.defaultExt = "mosc";
    return d;
}

// Names that differ only in case compare equal and may come out in either order.
void SortNoCase(std::vector<std::string>& Names)
{
    std::sort(Names.begin(), Names.end(),
              [](const std::string& a, const std::string& b) { return fnd::LowerCase(a) < fnd::LowerCase(b); });
}

} // namespace

// ---- oscillator presets ----

std::string OscPresetFolder(const TPAMSynth& Card)
{
    const std::string data = Card.GetDataFolder();
    // Without a data folder there is no preset folder; the empty result makes the menu stay empty
    // and the clipboard unavailable.
    if (data.empty()) return {};
    const std::string folder = fnd::IncludeSlash(data) + "mosc/";
    // The folder is created when first asked for, so building a menu is enough to make it exist.
    // The result ends in a slash and callers append names directly.
    fnd::ForceFolders(folder);
    return folder;
}

// One file serves all oscillators of the cards that share a data folder, which is what lets a copy
// from one be pasted into another. Empty when there is no folder.
std::string OscClipboardFile(const TPAMSynth& Card)
{
    const std::string folder = OscPresetFolder(Card);
    return folder.empty() ? std::string() : folder + kClipboardName;
}

// Writes tag, 16-bit version, 32-bit value count, the normalized values and then the oscillator's
// data block. ReadOscPreset relies on this exact order. Returns the bytes written, or 0 for an
// oscillator out of range.
int64_t WriteOscPreset(TPAMState& State, int32_t Osc, TStream& S)
{
    if (!ValidOsc(Osc)) return 0;
    const TPAMSynth& card = State.Card();
    const int64_t start = S.Position();
    WriteTag(S, kPresetTag);
    WriteInt16(S, kPresetVersion);
    WriteInt32(S, kOscPresetValueCount);
    for (int32_t k = 0; k < kOscPresetValueCount; ++k)
        WriteFloat(S, card.GetParameterNormalized(OscParam(Osc, k)));
    State.WriteOscData(card.CurrentProgram, Osc, S);
    return S.Position() - start;
}

// Returns the bytes read, or 0 when the oscillator is out of range or the tag does not match. A
// damaged preset throws instead, and by then no parameter has been touched, because values and
// data are first gathered in locals.
int64_t ReadOscPreset(TPAMState& State, int32_t Osc, TStream& S)
{
    const int64_t start = S.Position();
    if (!ValidOsc(Osc) || !ReadTagIf(S, kPresetTag)) return 0;
    std::array<float, kOscPresetValueCount> values{};
    TOscDataBlock block;
    bool hasData = false;
    try {
        ReadInt16(S); // every version so far reads the same
        // The values have no names in the stream, just their position, so another count could not
        // be matched to parameters.
        if (ReadInt32(S) != kOscPresetValueCount) throw EReadError("oscillator preset: value count other than 759");
        for (float& v : values) {
            v = ReadFloat(S);
            if (!std::isfinite(v)) throw EReadError("oscillator preset: a value that is not a number");
        }
        // Parsed ahead of the lock, so reading the data does not keep the plug-in locked.
        hasData = ParseOscData(S, block);
    } catch (const EStreamError&) {
        // The caller gets the stream back where it was and can try to read it as something else.
        S.SetPosition(start);
        throw;
    }
    TPAMSynth& card = State.Card();
    // Parameters and data change under one lock, so other holders of it do not see half a preset.
    // LoadOscPresetFile already holds the lock when it gets here, so PluginLock has to allow
    // nesting on one thread.
    cards::PluginLock lock(card);
    for (int32_t k = 0; k < kOscPresetValueCount; ++k)
        card.SetParameterNormalized(OscParam(Osc, k), values[size_t(k)]);
    // A preset without a data block sets the values and skips this commit.
    if (hasData) State.CommitOscData(card.CurrentProgram, Osc, std::move(block));
    return S.Position() - start;
}

bool SaveOscPresetFile(TPAMState& State, int32_t Osc, const std::string& FileName)
{
    if (FileName.empty()) return false;
    // The preset is put together in memory first, so the card is read completely before the file
    // is written.
    TMemoryStream m;
    WriteOscPreset(State, Osc, m);
    return m.SaveToFile(FileName);
}

// Loads a preset file and tells the user about failures itself, so callers get no result. An empty
// name or a missing file is no error: nothing is read, but the update and the refresh still
// happen.
void LoadOscPresetFile(TPAMState& State, int32_t Osc, const std::string& FileName)
{
    TPAMSynth& card = State.Card();
    std::string error;
    TMemoryStream m;
    const bool exists = !FileName.empty() && plat::FileExists(FileName);
    try {
        // Read before the lock is taken, so a slow disk does not hold up the audio thread.
        if (exists) m.LoadFromFile(FileName);
    } catch (const EStreamError& e) {
        error = e.what();
    }
    {
        cards::PluginLock lock(card);
        card.BeginUpdate(true);
        try {
            // A result of 0 means no exception but also no preset, so it needs a message of its
            // own.
            if (exists && error.empty() && ReadOscPreset(State, Osc, m) == 0) error = "not an oscillator preset";
        } catch (const EStreamError& e) {
            // Caught inside the update, so that a damaged preset still reaches EndUpdate and the
            // pair stays balanced.
            error = e.what();
        }
        // Applies the oscillators again, also when nothing was read.
        card.EndUpdate(true);
    }
    card.PostRefresh();
    // Reported outside the lock: the audio thread must not wait for the user.
    if (!error.empty()) ShowErrorMessage("Could not read " + FileName + ": " + error);
}

bool LoadOscPresetDialog(TPAMState& State, int32_t Osc)
{
    const bool loaded =
        dsp::OpenWithRememberedDialog(PresetDialog(State.Card(), "Load Oscillator"),
                                      [&](const std::string& FileName) { LoadOscPresetFile(State, Osc, FileName); });
    if (loaded) State.Card().MarkModified();
    return loaded;
}

// The result of the write travels back through the dialog helper, unlike loading, where the
// callback returns nothing.
bool SaveOscPresetDialog(TPAMState& State, int32_t Osc)
{
    return dsp::SaveWithRememberedDialog(
        PresetDialog(State.Card(), "Save Oscillator"),
        [&](const std::string& FileName) { return SaveOscPresetFile(State, Osc, FileName); });
}

// Command is the index of the caption in FillOscPresetMenu: 0 loads, 1 saves, 2 copies, 3 pastes.
// Changing the order of one means changing the other; other numbers do nothing.
void OscPresetCommand(TPAMState& State, int32_t Command, int32_t Osc)
{
    switch (Command) {
    case 0:
        LoadOscPresetDialog(State, Osc);
        break;
    case 1:
        SaveOscPresetDialog(State, Osc);
        break;
    case 2:
        // Without a data folder the name is empty, the save returns false and the user gets the
        // message.
        if (const std::string file = OscClipboardFile(State.Card()); !SaveOscPresetFile(State, Osc, file))
            ShowErrorMessage("Could not save " + file + ".");
        break;
    case 3:
        LoadOscPresetFile(State, Osc, OscClipboardFile(State.Card()));
        break;
    default:
        break;
    }
}

// Adds subfolders first, each filled by a recursive call, then the preset files, both sorted
// without regard to case. Open is called with the full path of the chosen file.
void FillOscPresetFolderMenu(TMenuItemModel& Menu, const std::string& Folder,
                             const std::function<void(const std::string& Path)>& Open)
{
    if (Folder.empty()) return;
    const std::string dir = fnd::IncludeSlash(Folder);
    if (!plat::FolderExists(dir)) return;
    std::vector<std::string> names;
    ListSubFolders(names, dir);
    SortNoCase(names);
    for (const std::string& raw : names) {
        const std::string name = fnd::TrimBlanks(raw);
        if (name.empty()) continue;
        auto sub = std::make_unique<TMenuItemModel>();
        sub->Caption = name;
        // The path uses the raw folder name and the caption the trimmed one, since a folder with
        // blanks in its name could not be found by the trimmed name.
        FillOscPresetFolderMenu(*sub, dir + raw, Open);
        // A folder without presets at any depth comes back empty and is left out.
        if (!sub->Items.empty()) Menu.Add(std::move(sub));
    }
    names.clear();
    ListFilesShort(names, dir + "*" + kPresetExtension);
    SortNoCase(names);
    for (const std::string& name : names) {
        const size_t dot = name.rfind('.');
        // Checks the ending again in case the listing matches more loosely: "Bass.MOSC" is kept,
        // "Bass.mosc2" is not.
        if (dot == std::string::npos || fnd::LowerCase(name.substr(dot)) != kPresetExtension) continue;
        const std::string path = dir + name;
        // Open and path are captured by copy, because the item is clicked after this function has
        // returned.
        cards::AddItem(Menu, ShortFileNameNoExt(name), [Open, path] { Open(path); })->Hint = path;
    }
}

// The items hold State by reference, so it has to outlive the menu.
void FillOscPresetMenu(TPAMState& State, TMenuItemModel& Menu, int32_t Osc)
{
    TMenuItemModel* presets = cards::AddItem(Menu, "Presets");
    FillOscPresetFolderMenu(*presets, OscPresetFolder(State.Card()),
                            [&State, Osc](const std::string& Path) { LoadOscPresetFile(State, Osc, Path); });
    cards::AddSeparator(Menu);
    // The position in this list is the number OscPresetCommand expects.
    static constexpr const char* kCommands[] = {"Load", "Save", "Copy", "Paste"};
    for (int32_t c = 0; c < 4; ++c)
        cards::AddItem(Menu, kCommands[c], [&State, c, Osc] { OscPresetCommand(State, c, Osc); });
    const std::string clipboard = OscClipboardFile(State.Card());
    // The last item is Paste, so nothing may be added between the loop and this line. It is
    // enabled if a copy exists at the moment the menu is built.
    Menu.Items.back()->Enabled = !clipboard.empty() && plat::FileExists(clipboard);
}

// ---- matrices ----

int32_t MatrixParam(int32_t Matrix, int32_t Carrier, int32_t Modulator)
{
    // Cells lie carrier by carrier and both numbers start at 1: carrier 1 with modulator 2 is one
    // past the first cell, carrier 2 with modulator 1 is kOscCount past it. The arguments are not
    // checked here.
    return kMatrixFirst[size_t(Matrix)] + kOscCount * (Carrier - 1) + (Modulator - 1);
}

// Commands 0 to 2 follow the captions in FillMatrixMenu and cover the complete matrix, 3 shows the
// tip. A matrix out of range is ignored.
void MatrixCommand(TPAMSynth& Card, int32_t Matrix, int32_t Command)
{
    if (Matrix < 0 || Matrix >= int32_t(kMatrixFirst.size())) return;
    const int32_t first = kMatrixFirst[size_t(Matrix)];
    std::mt19937 random = ClockSeeded();
    switch (Command) {
    case 0:
        for (int32_t i = first; i < first + kMatrixCells; ++i)
            Card.SetParameter(i, 0.0f);
        break;
    case 1:
        for (int32_t i = first; i < first + kMatrixCells; ++i)
            Card.SetParameter(i, (Uniform(random) * 2 - 1) * kRandomLevel);
        break;
    case 2:
        for (int32_t i = first; i < first + kMatrixCells; ++i) {
            // Starts from the level as a whole number and moves it by up to 100 either way. A
            // level of 1480 with a draw of +90 would be 1570 and is clamped to 1502.
            const float v = float(Card.GetParameterInt(i)) + (Uniform(random) * 2 - 1) * kAlterSpread;
            Card.SetParameter(i, std::clamp(v, -kMatrixLimit, kMatrixLimit));
        }
        break;
    case 3:
        ShowInfoMessage(kMatrixTip);
        break;
    default:
        break;
    }
}

void ApplyAlgorithm(TPAMSynth& Card, int32_t Matrix, int32_t Number)
{
    if (Matrix < 0 || Matrix >= int32_t(kMatrixFirst.size()) || Number < 1 || Number > kAlgorithmCount) return;
    const Algorithm& a = kAlgorithms[Number - 1];
    // The complete matrix is cleared first, including cells outside the six oscillators, so no
    // older link is mixed into the algorithm.
    MatrixCommand(Card, Matrix, 0);
    // The six are silenced but enabled, as a modulator has to run without being heard. Further
    // oscillators keep their output level and state.
    for (int32_t o = 0; o < kAlgorithmOscs; ++o) {
        Card.SetParameter(OscParam(o, kOutOffset), 0.0f);
        Card.SetParameter(OscParam(o, kEnabledOffset), 1.0f);
    }
    // Steps over two digits and a blank, or over the digits alone at the end, so p stops on the
    // terminator and never passes it. "21" sets carrier 1, modulator 2; an empty string sets
    // nothing.
    for (const char* p = a.Links; p[0] && p[1]; p += p[2] ? 3 : 2)
        Card.SetParameter(MatrixParam(Matrix, p[1] - '0', p[0] - '0'), kLinkLevel);
    // Feedback is a cell on the diagonal, where carrier and modulator are the same oscillator.
    if (a.Feedback > 0) Card.SetParameter(MatrixParam(Matrix, a.Feedback, a.Feedback), kFeedbackLevel);
    // Runs after the loop that sets all six outputs to 0. OscParam counts from 0, hence the '1'
    // taken off here, while MatrixParam above takes the digit as it is.
    for (const char* p = a.Outputs; *p; ++p)
        Card.SetParameter(OscParam(*p - '1', kOutOffset), kOutLevel);
    Card.MarkModified();
}

void FillMatrixMenu(TPAMSynth& Card, TMenuItemModel& Menu, int32_t Matrix)
{
    static constexpr const char* kCommands[] = {"Reset Levels", "Randomize Levels", "Alter Levels"};
    for (int32_t c = 0; c < 3; ++c)
        cards::AddItem(Menu, kCommands[c], [&Card, Matrix, c] { MatrixCommand(Card, Matrix, c); });
    TMenuItemModel* algorithms = cards::AddItem(Menu, "6x6 Algorithm");
    // Three columns of twelve, twelve and eight.
    for (int32_t n = 1; n <= kAlgorithmCount; ++n)
        cards::AddItem(*algorithms, std::to_string(n), [&Card, Matrix, n] { ApplyAlgorithm(Card, Matrix, n); })->Break =
            n == 13 || n == 25;
    // The tip is command 3, outside the loop, because the algorithm submenu stands between it and
    // the level commands.
    cards::AddItem(Menu, "Tip?", [&Card, Matrix] { MatrixCommand(Card, Matrix, 3); });
}

// ---- peaks ----

void RandomizePeaks(TPAMSynth& Card, int32_t Osc, int32_t Command)
{
    if (!ValidOsc(Osc)) return;
    for (const PeakCombination& c : kPeakCombinations)
        if (c.Command == Command) {
            for (int32_t step : c.Steps)
                RandomizePeaks(Card, Osc, step);
            // A combination is finished once its steps have run; its number is not in the table of
            // single randomizers.
            return;
        }
    const auto* r = std::find_if(std::begin(kPeakRandomizers), std::end(kPeakRandomizers),
                                 [&](const PeakRandomizer& p) { return p.Command == Command; });
    // Unknown numbers, the reset commands among them, change nothing.
    if (r == std::end(kPeakRandomizers)) return;
    std::mt19937 random = ClockSeeded();
    // One centre is drawn for the whole group, so its peaks move around a common point. For "Frq
    // Medium" a draw of 0.5 gives 0.4 x 0.5 + 0.2 = 0.4.
    const float centre = r->CentreRandom * Uniform(random) + r->CentreFixed;
    Card.RandomizeParameters(OscParam(Osc, r->Group), kPeakCount, centre, r->Spread);
}

void ResetPeaks(TPAMSynth& Card, int32_t Osc, int32_t Command)
{
    if (!ValidOsc(Osc)) return;
    for (const PeakReset& r : kPeakResets) {
        if (r.Command != Command) continue;
        // "All" walks the same table and skips its own entry, whose count is 0. A new group added
        // to the table is therefore part of "All" without further work.
        if (r.Count == 0) {
            for (const PeakReset& each : kPeakResets)
                if (each.Count > 0) Card.ResetParameterRange(OscParam(Osc, each.First), each.Count);
        } else {
            Card.ResetParameterRange(OscParam(Osc, r.First), r.Count);
        }
        return;
    }
}

// Gives all peaks of the oscillator the same wave. Wave is passed on as it comes, with no range
// check here.
void SetPeakWaves(TPAMSynth& Card, int32_t Osc, int32_t Wave)
{
    if (!ValidOsc(Osc)) return;
    for (int32_t k = 0; k < kPeakCount; ++k)
        Card.SetParameter(OscParam(Osc, kPeakWave + k), float(Wave));
}

void FillComposeMenu(TPAMSynth& Card, TMenuItemModel& Menu, int32_t Osc)
{
    // Finds the caption in the tables the commands run from, so menu and action cannot name
    // different things. The returned pointers are string literals and stay valid after the menu is
    // built.
    const auto caption = [](int32_t Command) -> const char* {
        for (const PeakCombination& c : kPeakCombinations)
            if (c.Command == Command) return c.Caption;
        for (const PeakRandomizer& r : kPeakRandomizers)
            if (r.Command == Command) return r.Caption;
        return "";
    };
    for (int32_t command : kComposeMenu) {
        if (command == 0) {
            cards::AddSeparator(Menu);
            continue;
        }
        // The command is both captured for the click and passed as the item's number.
        cards::AddItem(
            Menu, caption(command), [&Card, Osc, command] { RandomizePeaks(Card, Osc, command); }, false, command);
    }
}

void FillPeakResetMenu(TPAMSynth& Card, TMenuItemModel& Menu, int32_t Osc)
{
    // The menu follows the order of the table, with "All" on top. The command is copied into the
    // item, which then needs no reference to the table entry.
    for (const PeakReset& r : kPeakResets)
        cards::AddItem(
            Menu, r.Caption, [&Card, Osc, c = r.Command] { ResetPeaks(Card, Osc, c); }, false, r.Command);
}

} // namespace pam
