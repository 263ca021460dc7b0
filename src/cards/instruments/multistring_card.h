#pragma once

// Multistring: plucked strings of the Karplus-Strong kind. Each note sounds four recirculating
// delay lines tuned to the note, fed by three shared exciter waves at its start; the loop gain
// alone sets how long a string rings. Up to nine notes live in fixed slots whose lines are
// built when the rate is set, so a note start on the audio thread allocates nothing. Other
// instruments have classes of this name, so it keeps to its own namespace.

#include <array>
#include <cstdint>
#include <vector>

#include "cards/zrp/dc_blocker.h"
#include "dsp/card_random.h"
#include "dsp/start_delay.h"
#include "synthengine/voice_pool.h"

namespace inst::multistring {

inline constexpr int32_t kParameterCount = 202;
inline constexpr int32_t kNotes = 9, kStrings = 4, kExciters = 3, kLfos = 3;
// A string that reads nothing louder than this for more than kQuietRun samples stops.
inline constexpr float kQuietLevel = 0.1f;
inline constexpr int32_t kQuietRun = 2048;
// The lowest pitch a string plays; its period sizes every line.
inline constexpr float kLowestPitch = 0.1f;

// One sounding note; its lines point into its slot's storage.
struct TKSNote {
    std::array<float*, kStrings> Line{};
    std::array<float, kStrings> Pos{}, Delay{}, Step{}, Decay{}, Pan{};
    std::array<int32_t, kStrings> Len{}, AttackLen{}, AttackPos{}, ExCount{}, Silent{};
    std::array<std::array<double, kExciters>, kStrings> ExPhase{};
    std::array<std::array<float, kExciters>, kStrings> ExAmt{};
    std::array<uint8_t, kStrings> Done{}, Fractional{};
    std::array<int16_t, kExciters> ExLen{};
    std::array<double, kExciters> ExInc{};
    uint8_t NoteKey = 0;
    uint8_t NoteOffState = 0; // 0 playing, 1 note-off pending, 2 note-off applied
    uint8_t Started = 0;
    // Where a pending note-off falls in the note's own block (0: at its start); the strings are
    // damped from there, and heard so where each next reads a sample written since.
    int32_t NoteOffFrame = 0;
    int32_t Group = 0;
};

// The notes that started at one frame of their blocks: they render on their own block grid,
// through a DC blocker of their own (its silence test then keeps to their grid), and reach the
// output through one delay, so that a live note sounds from its frame while others play on.
struct NoteGroup {
    bool Active = false;
    int32_t Notes = 0;
    zrp::TStereoDCBlocker DCBlocker;
    dsp::StartDelay Delay;
};
// Every note in a group of its own, and as many whose tails are still on their way.
inline constexpr int32_t kGroups = 2 * kNotes;

struct NoteSlot {
    bool Used = false;
    TKSNote Note;
};

// What the parameters set, in the units the render reads.
struct StringSettings {
    float Transpose = 0, Fine = 0, Amount = 1, Pan = 0.5f, Release = 1, ReleaseScale = 0;
    int32_t Attack = 0;
    uint8_t Fractional = 1;
    std::array<float, kExciters> Excite{};
    std::array<float, kLfos> PitchLfo{}, PanLfo{}, ReleaseLfo{}, AttackLfo{};
    std::array<std::array<float, kLfos>, kExciters> ExciteLfo{};
};
struct ExciterSettings {
    uint8_t Wave = 6;
    double Tone = 0;
    int16_t Length = 1;
    std::array<float, kLfos> ToneLfo{}, LengthLfo{};
};
struct LfoState {
    uint8_t Wave = 6;
    float StepPerBlock = 0, Phase = 0, Output = 0;
};

class TRizudUdivInstrument : public TRizudUdivSynthBase<> {
public:
    TRizudUdivInstrument();
    ~TRizudUdivInstrument() override;

    void ParameterChanged(int32_t Index) override;
    void DeclareParameters() override;
    void Initialize() override;
    void SetInfo(TDSPRateInfo& Record) override;
    void Process() override;
    bool ProcessBlock() override;
    void NoteOn(const TCardMidiEvent& Event) override;
    void NoteOff(const TCardMidiEvent& Event) override;
    void AllVoicesOff() override;

    void SetRandomSeed(uint64_t Seed) { Random.SetSeed(Seed); }
    // Test seam: the delay lines' size, for the pool tests.
    int32_t LineCapacity() const { return Capacity; }

    std::array<StringSettings, kStrings> Strings{};
    std::array<ExciterSettings, kExciters> Exciters{};
    std::array<LfoState, kLfos> Lfos{};
    std::array<NoteGroup, kGroups> Groups{};
    float NoteOffFactor = 0;
    std::array<NoteSlot, kNotes> Slots{};

private:
    // Lines for the lowest pitch at Rate (GUI thread); the notes sounding are dropped.
    void BuildLines(int32_t Rate);
    void StartNote(TKSNote& N);
    // Frames From..To of one string of a note, added into Out.
    void RunString(TKSNote& N, int32_t K, float* Out, int32_t From, int32_t To);
    // A note's block, added into Out; false once it has ended.
    bool RenderNote(TKSNote& N, float* Out, int32_t Frames);
    // The group of the notes that start Offset frames into this block.
    int32_t GroupFor(int32_t Offset);

    // Storage of every slot's four lines, Capacity samples each.
    std::vector<float> Lines;
    int32_t Capacity = 0;
    dsp::CardRandom Random;
};

} // namespace inst::multistring
