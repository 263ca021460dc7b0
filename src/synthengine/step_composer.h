#pragma once

// The riff composer and the whole-table step commands of the 64-step sequencers and the Rozu.
// Everything is written through the card's parameter setter, so values are clamped to their
// parameter's range and reach every voice at once. GUI thread (or under the card lock).

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "synthengine/compose_presets.h"
#include "synthengine/seq64_roles.h"

class TDSPBasePlugin;
class TUndoManager;
class TundoRedo;

namespace synth {

inline constexpr int32_t kComposeSteps = 64;

// One step table of a card: 64 steps of Values values each from parameter First on, and the
// table's setting parameters from SettingFirst on.
struct StepTable {
    TDSPBasePlugin* Card = nullptr;
    int32_t First = -1;
    int32_t Values = kSeq64Components;
    int32_t SettingFirst = -1;
    int32_t SettingCount = 0;
    int32_t Param(int32_t Step, int32_t Value) const { return First + Values * Step + Value; }
    int32_t Count() const { return kComposeSteps * Values; }
    bool Valid() const { return Card && First >= 0; }
};

// Uniform in [0, 1).
using RandomDraw = std::function<float()>;

// The nearest note at or above Note (up to 127), else below it (down to 0), that belongs to
// chord Chord rooted at 60; Note itself when there is none.
int32_t SnapToChord(int32_t Chord, int32_t Note);

void ComposeSeq64(const StepTable& Table, const Seq64ComposeSettings& Settings, const RandomDraw& Draw);
void ComposeRozu(const StepTable& Table, const RozuComposeSettings& Settings, const RandomDraw& Draw);
// The simpler per-step composer of the Rozu.
void LegacyComposeRozu(const StepTable& Table, const RozuComposeSettings& Settings, const RandomDraw& Draw);

// ---- commands ----
// Rotates the first Count steps |Amount| times; negative moves toward step 1.
void RotateSteps(const StepTable& Table, int32_t Amount, int32_t Count);
// Moves value Value of all 64 steps by Amount in single steps, each kept inside Lo..Hi.
void TransposeSteps(const StepTable& Table, int32_t Value, int32_t Amount, int32_t Lo, int32_t Hi);
void SetAllSteps(const StepTable& Table, int32_t Value, float Constant);
enum class ResetScope { Sequencer, Steps, Settings };
void ResetSteps(const StepTable& Table, ResetScope Scope);
// Spread and base of a groove of a 64-step sequencer's value.
void GrooveSteps(const StepTable& Table, int32_t Value, const RandomDraw& Draw);
void XGrooveSteps(const StepTable& Table, int32_t Value, const RandomDraw& Draw);
// Moves the level offset of steps by up to the alter strength, each with the step chance.
void AlterSteps(const StepTable& Table, const Seq64ComposeSettings& Settings, const RandomDraw& Draw);

// The LenX, Curve/Center and Amp values of the sequencer "Cmd" submenus, by item.
int32_t LenXItemValue(int32_t Item);  // 0..27
int32_t CurveItemValue(int32_t Item); // 0..20
inline constexpr std::array<int32_t, 23> kAmpItemValues{0,    450,  600,  750,  800,  900,  950, 1000,
                                                        1060, 1100, 1150, 1200, 600,  750,  800, 900,
                                                        950,  1000, 1060, 1100, 1150, 1200, 450};

// Process-wide step clipboards (GUI thread only): normalised values of a whole table.
struct StepClipboard {
    std::array<float, kComposeSteps * kRozuComponents> Values{};
    int32_t Count = 0;
    bool Filled = false;
};
StepClipboard& Seq64StepClipboard();
StepClipboard& RozuStepClipboard();
void CopySteps(const StepTable& Table, StepClipboard& Clip);
// False (and nothing written) when the clipboard is empty or of another table size.
bool CanPasteSteps(const StepTable& Table, const StepClipboard& Clip);
bool PasteSteps(const StepTable& Table, const StepClipboard& Clip);

// The undo history of one step table, kept in memory: each step holds the table's values
// before and after as rounded natural values.
class StepHistory {
public:
    StepHistory();
    ~StepHistory();
    // Opens a step with the before image; the manager is made on first use.
    void Begin(const StepTable& Table, const std::string& Caption, int16_t Kind);
    // Writes the after image and appends the step.
    void End();
    bool CanUndo() const;
    bool CanRedo() const;
    bool Undo();
    bool Redo();
    void Clear();
    TUndoManager* Manager() const { return manager_.get(); }

private:
    std::unique_ptr<TUndoManager> manager_;
    std::unique_ptr<TundoRedo> open_;
    StepTable table_;
};

// Begin in the constructor, End in the destructor.
class StepUndoScope {
public:
    StepUndoScope(StepHistory* History, const StepTable& Table, const std::string& Caption, int16_t Kind);
    ~StepUndoScope();
    StepUndoScope(const StepUndoScope&) = delete;
    StepUndoScope& operator=(const StepUndoScope&) = delete;

private:
    StepHistory* history_;
};

} // namespace synth
