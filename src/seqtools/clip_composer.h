#pragma once

// The clip composer's model: an ordered list of compose parts (each a run of steps with its
// own pitch, rhythm, follow, humanize, strum and controller settings), five globals, and the
// groove of the last composition; with their ".ccm" / ".cgv" files and the composition that
// fills a MIDI clip from them.

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "foundation/streams.h"

class TComposeParts;
class TSequencer;
class TTrackClip;
class TTrackMaster;
struct TMenuItemModel;

// One controller slot of a part ("CC1" .. "CC6"); percentages are of the controller's half range.
struct TComposeController {
    uint8_t Chance = 100;
    uint8_t Kind = 0;     // 0 None, 1 PitchBend, 2 ChanAft, 3 Controller, 4 NRPN, 5 RPN
    uint8_t Mode = 0;     // 0 Any, 1 Fixed, 2 Curves, 3 +Curves, 4 -Curves, 5 Double Curves
    uint8_t StepMode = 1; // 0 Each Step, 1 Whole Note
    int16_t Number = 0;
    int16_t Center = 0;
    int16_t Max = 50;
    int16_t Min = -50;
    int16_t ModSpeed = 50;
    uint8_t ModChance = 0;
    uint8_t ModKind = 0;
    uint8_t ModPhase = 0;
    uint8_t ModSpeedRange = 100;
    uint8_t LengthAmount = 30;
    uint8_t LengthRange = 70;
    bool ResetToCenter = true; // saved and edited; the composition always writes a centre event
    bool AllowOffs = false;

    friend bool operator==(const TComposeController&, const TComposeController&) = default;
};

inline constexpr int32_t kComposeControllers = 6;
inline constexpr int16_t kComposePartVersion = 10;

// The names of the step lengths, index = StepLength (8 and above: the last).
inline constexpr std::array<const char*, 9> kComposeStepLengthNames = {"Whole",
                                                                       "Half",
                                                                       "Quarter",
                                                                       "Eighth",
                                                                       "Eight Triplet",
                                                                       "Sixteenth",
                                                                       "Sixteenth Triplet",
                                                                       "Thirty Second",
                                                                       "Thirty Second Triplet"};
// Ticks of one step of that length index at the song's ticks per quarter note.
int32_t ComposeStepTicks(uint8_t stepLength, int32_t tpqn);

class TComposePart {
public:
    explicit TComposePart(TComposeParts& owner) : FOwner(&owner) {}

    void SetDefaults() { *this = TComposePart(*FOwner); }
    // Every field, the controller slots included; the owner stays.
    void Assign(const TComposePart& other);
    // A copy of this part placed right after it.
    TComposePart* Duplicate();
    void MoveUp();
    void MoveDown();
    // A foreign tag leaves the part at what it holds, the stream where it was; false then.
    bool ReadFromStream(TStream& s);
    void WriteToStream(TStream& s) const;

    void SetTieChance(uint8_t v) { TieChance = std::min<uint8_t>(v, 100); }
    void SetChordChance(uint8_t v) { ChordChance = std::min<uint8_t>(v, 100); }
    void SetOffChance(uint8_t v) { OffChance = std::min<uint8_t>(v, 100); }
    void SetVelocityRange(int8_t v) { VelocityRange = std::max<int8_t>(v, 0); }
    void SetRootKey(int8_t v) { RootKey = std::max<int8_t>(v, 0); }
    void SetVelocity(int8_t v) { Velocity = std::max<int8_t>(v, 0); }
    void SetChord(int16_t v) { Chord = std::max<int16_t>(v, 0); }
    void SetStepCount(int32_t v) { StepCount = std::max(v, 0); }
    void SetDiatonicChance(uint8_t v) { DiatonicChance = std::min<uint8_t>(v, 100); }
    void SetLengthRange(uint8_t v) { LengthRange = std::min<uint8_t>(v, 100); }
    void SetLengthPercent(uint8_t v) { LengthPercent = std::min<uint8_t>(v, 100); }

    TComposeParts& Owner() const { return *FOwner; }

    uint8_t TieChance = 0;
    uint8_t ChordChance = 100;
    uint8_t OffChance = 0;
    int8_t VelocityRange = 0;
    int8_t RootKey = 60;
    int8_t Velocity = 100;
    int8_t KeyRange = 12;
    int16_t Chord = 0;
    int32_t StepCount = 16;
    uint8_t DiatonicChance = 100;
    bool Diatonic = true;
    uint8_t StepLength = 5;
    uint8_t LengthRange = 40;
    uint8_t LengthPercent = 50;
    bool AllowOverlap = false;
    int16_t FollowSkip = 0;
    int16_t FollowFromStep = 0;
    int16_t FollowForSteps = 16;
    uint8_t FollowChance = 0;
    uint8_t FollowCCChance = 50;
    uint8_t FollowPitchChance = 100;
    uint8_t FollowHumanizeChance = 80;
    uint8_t FollowVelocityChance = 100;
    uint8_t FollowOffTieChance = 100;
    uint8_t FollowLengthChance = 100;
    bool FollowAll = true;
    uint8_t HumanizeAmount = 10;
    uint8_t HumanizeChance = 0;
    uint8_t HumanizeMode = 0; // 0 Dual, 1 Before, 2 After
    uint8_t FollowStrumChance = 100;
    uint8_t StrumDiatonicChance = 100;
    uint8_t StrumDownChance = 0;
    uint8_t StrumChord = 0; // 0 none, 1 random, n >= 2 chord table entry n - 1
    uint8_t StrumChance = 100;
    uint8_t StrumItems = 2;
    uint8_t StrumItemsRange = 0;
    int16_t StrumSpacing = 0;
    int16_t StrumSpacingRange = 2;
    std::array<TComposeController, kComposeControllers> Controllers{};

private:
    TComposeParts* FOwner;
};

struct TComposeGrooveEntry {
    bool Off = false;
    bool Tie = false;
    float LengthRatio = 0;
    float TimingOffset = 0; // quarter notes
    int16_t Velocity = 0;
    int16_t Pitch = 0; // from the part's root key

    friend bool operator==(const TComposeGrooveEntry&, const TComposeGrooveEntry&) = default;
};

// The rhythm, timing and velocity of every step of one composition.
class TComposeGroove {
public:
    void Clear() { FEntries.clear(); }
    int32_t Count() const { return int32_t(FEntries.size()); }
    // Keeps the entries that stay.
    void SetCount(int32_t n) { FEntries.resize(size_t(std::max(n, 0))); }
    void Assign(const TComposeGroove& other) { FEntries = other.FEntries; }
    TComposeGrooveEntry& Entry(int32_t i) { return FEntries[size_t(i)]; }
    const TComposeGrooveEntry& Entry(int32_t i) const { return FEntries[size_t(i)]; }

    // A missing or damaged file leaves the groove as it was; false then.
    bool LoadFromFile(const std::string& fileName);
    // A foreign tag leaves the groove and the position unchanged (false); a short stream throws.
    bool ReadFromStream(TStream& s);
    bool SaveToFile(const std::string& fileName) const;
    void WriteToStream(TStream& s) const;
    // Asks for a file in the composer's folder; true when saved.
    bool SaveAs(const std::string& composerFolder) const;

private:
    std::vector<TComposeGrooveEntry> FEntries;
};

namespace tools {

// The uniform draws of a composition, in [0, 1); seeded once per composition.
class ComposeRandom {
public:
    virtual ~ComposeRandom() = default;
    virtual void Seed(uint64_t seed) = 0;
    virtual double Next() = 0;
};

class ClockComposeRandom : public ComposeRandom {
public:
    void Seed(uint64_t seed) override { engine_.seed(seed); }
    double Next() override { return std::uniform_real_distribution<double>(0.0, 1.0)(engine_); }

private:
    std::mt19937_64 engine_;
};

inline constexpr const char* kComposeSection = "SEQUENCERCOMPOSE";
inline constexpr const char* kComposeFolderKey = "CLIPCOMPOSEXDIR";
inline constexpr const char* kComposeStateFile = "CurrentState.fx1";
inline constexpr const char* kLastGrooveFile = "lastgroove.tmp";
inline constexpr int16_t kUndoComposeClip = 66;
inline constexpr int32_t kPresetMenuColumn = 24;

// Fills parent with a menu of the folder's files of that extension (".ccm"), sub-folders
// first as submenus (empty ones left out); every 24th file item after the first starts a
// new column. A click on a file item calls open with its path.
void BuildFileTreeMenu(TMenuItemModel& parent, const std::string& folder, const std::string& extension,
                       const std::function<void(const std::string& path)>& open);

// The window's compose command: one song edit and one undo step "Compose Clip" around the
// composition; argument empty (a new groove), "last" (the last groove) or a groove file's
// path. False, with the song and its history unchanged, when nothing was composed.
bool ComposeClipCommand(TTrackMaster& master, TComposeParts& parts, TTrackClip* clip, const std::string& argument);
// "Compose Clip - " and what the window composes.
std::string ComposeCaption(TSequencer& sequencer, const TTrackClip* clip);
// A line of the part list: "PART1: C 5, 16 step".
std::string ComposePartLine(int32_t index, const TComposePart& part);

} // namespace tools

class TComposeParts {
public:
    // composerFolder holds "lastgroove.tmp", read now; the globals come from the settings.
    explicit TComposeParts(std::string composerFolder);
    // Saves the globals and the last groove.
    ~TComposeParts();
    TComposeParts(const TComposeParts&) = delete;
    TComposeParts& operator=(const TComposeParts&) = delete;

    int32_t Count() const { return int32_t(FParts.size()); }
    TComposePart* GetPart(int32_t index) const;
    int32_t IndexOf(const TComposePart* part) const;
    void Clear() { FParts.clear(); }
    TComposePart* AddPart();
    void DeletePart(int32_t index);
    void Exchange(int32_t a, int32_t b);
    void ResetParts();

    void SetDefaultGlobals();
    void LoadGlobals();
    void SaveGlobals() const;
    void SetKeyAdd(int8_t v) { KeyAdd = v; }
    void SetRepeat(int16_t v) { Repeat = v; }
    void SetKeySig(uint8_t v) { KeySig = v; }
    void SetCCPrecision(uint8_t v) { CCPrecision = v; }
    void SetGrooveChance(uint8_t v) { GrooveChance = v; }

    // A missing, foreign or damaged file leaves the parts as they were; false then.
    bool LoadFromFile(const std::string& fileName);
    // Clears the list; a foreign tag leaves it empty with the stream where it was.
    void LoadFromStream(TStream& s);
    bool SaveToFile(const std::string& fileName) const;
    void SaveToStream(TStream& s) const;
    bool OpenPreset();
    bool SavePreset() const;
    void BuildPresetMenu(TMenuItemModel& menu);

    // Replaces the clip's events by a new composition (groove may be null).
    bool Compose(TTrackClip& clip, const TComposeGroove* groove);
    bool ComposeWithLastGroove(TTrackClip& clip);
    bool ComposeWithGrooveFile(TTrackClip& clip, const std::string& path);

    // Test seam: the folder the composer reads its files from.
    const std::string& ComposerFolder() const { return FFolder; }
    TComposeGroove& LastGroove() { return FLastGroove; }
    // The draws of every composition.
    // Test seam: fixed draws for reproducible compositions.
    void SetRandom(std::unique_ptr<tools::ComposeRandom> random) { FRandom = std::move(random); }
    // The clock seeds the draws unless this is set. Test seam: tests fix the seed.
    std::function<uint64_t()> SeedSource;

    int8_t KeyAdd = 0;
    int16_t Repeat = 1;
    uint8_t KeySig = 0;
    uint8_t CCPrecision = 4;
    uint8_t GrooveChance = 100;
    std::function<void()> OnChange;

private:
    friend class TComposePart;
    std::string FFolder;
    std::vector<std::unique_ptr<TComposePart>> FParts;
    TComposeGroove FLastGroove;
    std::unique_ptr<tools::ComposeRandom> FRandom;
};
