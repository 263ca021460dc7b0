#pragma once

// The editor pages of the step-sequencer layers as data: where each role's control sits on
// its page, which notebook buttons and sub-preset groups the pages get. The layers copy this
// into the parameter descriptors and the card editor draws it.

#include <cstdint>
#include <string>
#include <vector>

namespace synth {

// Control kinds of the step pages (the framework's value box and choice box).
inline constexpr int32_t kStepKnobControl = 23;
inline constexpr int32_t kStepChoiceControl = 25;

// The gate sequencers' pages live in the lower page group beside the FX pages.
inline constexpr int32_t kGateSeqPageGroup = 10;
inline constexpr int32_t kGateSeqPanelHeight = 150;
inline constexpr int32_t kSeq64PageGroup = 2833;
inline constexpr int32_t kRozuSubPresetGroup = 39;
inline constexpr int32_t kGateSeqSubPresetGroup = 40; // + sequencer
inline constexpr int32_t kSeq64SubPresetGroup = 42;   // + sequencer
inline constexpr int32_t kPageButtonStep = 60;

// Which panel of the multi-arpeggiator's page a control sits on.
enum class StepPanel { Page, RozuArp, RozuStrum };

struct StepControl {
    int32_t Role; // as the page's role list numbers it (see each function)
    StepPanel Panel = StepPanel::Page;
    int32_t Kind = kStepKnobControl;
    int32_t Style = 0; // the control's look flags ("size"); its style is the small value box
    int32_t Top = 0, Left = 0;
    std::string Label;
};

// Gate sequencer Seq (0, 1): its roles of the two-sequencer table (0..157) that have a label.
std::vector<StepControl> GateSeqControls(int32_t Seq);
// One 64-step sequencer: its roles 0..368.
std::vector<StepControl> Seq64Controls();
// The multi-arpeggiator: its roles 0..486.
std::vector<StepControl> RozuControls();

struct PageButton {
    std::string Caption;
    int32_t Page = 0;
    int32_t Left = 0, Top = 0;
};
// The notebook of the 64-step pages: "Rozu" first when there is one, then "Seq64x<n>".
std::vector<PageButton> Seq64PageButtons(int32_t Sequencers, bool Players);
// "Seq1" and "Seq2" of the gate sequencers, then the FX pages' buttons in the same row
// (FXButtons of them, pages 5 on).
std::vector<PageButton> GateSeqPageButtons(int32_t FXButtons);
inline constexpr int32_t kGateSeqFirstPage = 1;

// A sub-preset group as inclusive role ranges of the layer's table.
struct RoleRange {
    int32_t First, Last;
};
struct SubPresetGroupRoles {
    int32_t Key;
    std::string Name;
    std::vector<RoleRange> Roles;
};
SubPresetGroupRoles GateSeqSubPresetGroup(int32_t Seq);

// Where the page buttons of the step pages sit on their panel.
struct ButtonSpot {
    int32_t Left, Top;
};
inline constexpr ButtonSpot kGateSeqComposeButton{641, 2};
inline constexpr ButtonSpot kGateSeqPresetButton{641, 19};
inline constexpr ButtonSpot kSeq64PresetButton{641, 53};
inline constexpr ButtonSpot kRozuPresetButton{598, 59};

} // namespace synth
