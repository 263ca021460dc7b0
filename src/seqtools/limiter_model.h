#pragma once

// What the event limiter dialog does, without its window: the controls' state as a criteria
// record, the enable rules of each tool, the buttons and the criteria presets of all tools.

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/limiter_criteria.h"
#include "seqtools/tool_presets.h"

namespace tools {

// "Randomize" ... "Force To Key"; empty for a number without a title.
std::string ToolTitle(int32_t tool);
// Tools whose dialog offers notes only.
bool NotesOnlyTool(int32_t tool);

// The include boxes whose first range box follows them.
enum class EventGroup { Notes, KeyAftertouch, Controllers, Programs, ChannelAftertouch, RPN, NRPN, PitchBend };

class LimiterModel {
public:
    int32_t Tool = 0;
    // The check boxes and number edits, the working note table and chord sequence.
    LimiterCriteria Controls{};
    // Filled by Ok; the launcher copies it to the caller.
    LimiterCriteria Result{};
    std::string PresetText;
    std::vector<std::string> PresetNames;
    TEventRangerFile LimitFile;
    // The groups other than notes, channel, beat, tick, note table and chord sequence.
    bool OtherGroupsEnabled = true;
    bool RandomizeToKeyEnabled = false;

    std::string Caption() const { return "Event Limiter - " + ToolTitle(Tool); }

    // Opens on the caller's record for a tool.
    void Open(int32_t tool, const LimiterCriteria& record);
    void LoadControls(const LimiterCriteria& record);
    void StoreControls(LimiterCriteria& record) const;
    // Caption, presets of every tool read again, the current tool's names listed, the rules.
    void Prepare();
    void ApplyEnableRules();

    void AllEvents();
    void NoEvents();
    void SetInclude(EventGroup group, bool on);
    // The two "use" boxes exclude each other.
    void ClickUseNoteTable(bool on);
    void ClickUseChords(bool on);

    bool SavePreset();
    bool DeletePreset();
    bool SelectPreset(const std::string& name);
    void Ok();

private:
    void ListPresets();
};

} // namespace tools
