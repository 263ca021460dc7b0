/*
 * Passes one group of inputs to the outputs, picked by the position of a panel control. Inputs lie
 * position by position, with one input per section inside each position, and the lookups here rely
 * on that order. While RoutesAtCompile holds, the compile's questions about sources and loops go
 * straight through to the selected input, so a new position needs a recompile. Otherwise the
 * multi-switch gives its engines a pointer for each input, and a new position only changes which
 * set they copy. A property change resizes the ports first and recompiles last.
 */
#include "spmodules/switch_modules.h"

#include <algorithm>
#include <cmath>

#include "dsp/relay_nodes.h"
#include "foundation/conversions.h"
#include "foundation/stream_helpers.h"
#include "themes/gui_control.h"
#include "themes/theme.h"
#include "themes/theme_drawing.h"

namespace {

constexpr int32_t kSwitchHelp = 1164;
constexpr int32_t kMultiSwitchHelp = 1162;
constexpr int32_t kSwitchDataType = 4;
// Designs before this version stored switches 12 pixels higher.
constexpr int32_t kOldSwitchShift = 12;
constexpr float kLowestPositionCount = 2.0f;
// Below this a horizontal switch is a two-position toggle.
constexpr float kToggleLimit = 2.5f;

void SwitchPort(TSPIOPort& Port, const char* Label, const char* Name)
{
    Port.Label = Label;
    Port.Name = Name;
    Port.Minimum = -32768.0f;
    Port.Maximum = 32767.0f;
    Port.Default = 0.0f;
    Port.ValueKind = 8;
    Port.Step = 0.1f;
}

// SetPortCounts has to run first, because Input and Output index their vectors without a check.
// The two inputs match the maximum of "2" that the base constructor sets.
void FirstPorts(TSPBAse& M, const char* OutputLabel)
{
    M.SetPortCounts(2, 1);
    SwitchPort(M.Input(0), "On", "In");
    SwitchPort(M.Input(1), "Off", "In");
    M.Output(0).Label = OutputLabel;
    M.Output(0).Name = "Output";
}

} // namespace

// ---- base ----

TSPSwitchBase::TSPSwitchBase()
{
    InPresets = true;
    Horizontal = false;
    Layer = 2;
    SetMinText("0");
    // The default for switches that compute; TSPSwitch turns it off again in its own constructor.
    HasEngines = true;
    DataType = kSwitchDataType;
    ControlOrder = 0;
    ShowCaption = true;
    ShowValue = true;
    SetMaxText("2");
}

int32_t TSPSwitchBase::Position() const { return RoundF(GetValue(-1)); }

// A position is named after the input of its first section: with 3 sections, position 1 takes the
// name of input 3. Positions without such an input give "Unknown", so callers need no range check.
std::string TSPSwitchBase::PositionName(int32_t K)
{
    const int32_t input = K * Sections();
    if (K < 0 || input >= InputCount()) return "Unknown";
    return Input(int16_t(input)).Name;
}

// Finds the input that feeds a section at the current position: with 2 sections, position 2 and
// section 1 give input 5. Null when the position points past the existing inputs, so callers must
// test the result. The pointer goes into the Inputs vector and does not survive adding or removing
// ports.
TSPIOPort* TSPSwitchBase::SelectedInput(int16_t Section)
{
    const int32_t k = Position() * Sections() + Section;
    if (Section < 0 || k < 0 || k >= InputCount()) return nullptr;
    return &Input(int16_t(k));
}

// Output works both ways: it brings in the section asked for and takes back the port of the source
// found. Source and Output are written only on success, so a caller's values survive a false
// result. An unconnected input, one marked as feedback, or fewer voices than Count ends the
// search.
bool TSPSwitchBase::SelectedSource(bool LiveMark, TSPBAse*& Source, int16_t& Output, int16_t Count)
{
    TSPIOPort* selected = SelectedInput(Output);
    if (!selected) return false;
    TSPIOPort& in = *selected;
    if (in.Connections.empty() || in.Feedback || VoiceCount < Count) return false;
    const TSPConnection& c = in.Connections.front();
    TSPBAse* found = nullptr;
    int16_t port = c.Port;
    if (!c.Module) return false;
    const bool answered =
        LiveMark ? c.Module->GetLiveSource(found, port, Count) : c.Module->GetOutputSource(found, port, Count);
    if (!answered || !found) return false;
    Source = found;
    Output = port;
    // The live mark is set only after the source has answered, so a failed search leaves no mark
    // on the input.
    if (LiveMark) in.Live = true;
    return true;
}

bool TSPSwitchBase::GetLiveSource(TSPBAse*& Source, int16_t& Output, int16_t Count)
{
    return SelectedSource(true, Source, Output, Count);
}

bool TSPSwitchBase::GetOutputSource(TSPBAse*& Source, int16_t& Output, int16_t Count)
{
    return SelectedSource(false, Source, Output, Count);
}

// Follows only the selected input, so a loop through another position is not reported.
bool TSPSwitchBase::MarkFeedbackInputs(TSPBAse* Target, int16_t Output, int32_t& Counter)
{
    if (!RoutesAtCompile()) return TSPGuiController::MarkFeedbackInputs(Target, Output, Counter);
    // Counter is still 0 when the walk starts at Target itself; only coming back to it later
    // counts as a loop.
    if (this == Target && Counter > 0) return true;
    if (Visiting) return false;
    ++Counter;
    TSPIOPort* in = SelectedInput(Output);
    if (!in || in->Connections.empty() || !in->Connections.front().Module) return false;
    const TSPConnection& c = in->Connections.front();
    // Visiting stops the walk from entering this module again through a loop that does not contain
    // Target. It must be cleared after the call, or the next walk would end here at once.
    Visiting = true;
    const bool hit = c.Module->MarkFeedbackInputs(Target, c.Port, Counter);
    Visiting = false;
    if (hit) in->OnLoop = true;
    return hit;
}

// Walks upstream from the selected input of each section, marking those inputs live, and stops on
// reaching Module.
void TSPSwitchBase::PropagateLoopMark(TSPBAse* Module)
{
    if (!RoutesAtCompile()) return TSPGuiController::PropagateLoopMark(Module);
    if (Module == this) return;
    for (int16_t j = 0; j < Sections(); ++j) {
        TSPIOPort* in = SelectedInput(j);
        if (!in || in->Connections.empty() || !in->Connections.front().Module) continue;
        in->Live = true;
        in->Connections.front().Module->PropagateLoopMark(Module);
    }
}

void TSPSwitchBase::ValueChanged()
{
    TSPGuiControl::ValueChanged();
    // With compile-time routing the position is built into the compiled connections, so a new
    // value takes effect only through a recompile. FQuiet holds that back while the code itself
    // sets the value.
    if (RoutesAtCompile() && !FQuiet && Level) Level->Recompile(false);
}

// For corrections made by the code itself, where ValueChanged must not start a recompile of its
// own.
void TSPSwitchBase::SetValueQuietly(float Value)
{
    FQuiet = true;
    SetValue(-1, Value);
    FQuiet = false;
}

std::string TSPSwitchBase::FormatValue(float Value) { return PositionName(RoundF(Value)); }

const TSPThemeControlList* TSPSwitchBase::ThemeList(const TSPTheme& Theme)
{
    return ValueEdit ? &Theme.ValueEdits : &Theme.Switches;
}

void TSPSwitchBase::Paint(TCanvas& Canvas, const TSPTheme& Theme)
{
    // The lower bound of 0 matters for the reserve below, where a negative count would turn into a
    // huge size.
    const int32_t n = std::max(RoundF(Maximum), 0);
    const int32_t current = Position();
    std::vector<std::string> names;
    names.reserve(size_t(n));
    for (int32_t i = 0; i < n; ++i)
        names.push_back(PositionName(i));
    const std::string caption = ShowCaption ? Caption : std::string();
    const bool toggle = Horizontal && float(n) < kToggleLimit;
    PaintThroughStyle(Canvas, ThemeStyle(Theme), [&](TSPThemeControl& Style, KRect& Rect, KRect& Painted) {
        if (ValueEdit) {
            // The value edit shows only the current position's name and leaves ThumbRect as it
            // was.
            DrawButton(Style, Canvas, Rect, false, caption, PositionName(current), Painted);
            return;
        }
        KRect thumb;
        DrawSwitch(Style, Canvas, Rect, toggle, thumb, n, current, caption, names, Painted);
        ThumbRect = {thumb.Left, thumb.Top, thumb.Right, thumb.Bottom};
    });
}

// A two-position horizontal switch flips on release, wherever the pointer is. Otherwise the height
// is split evenly among the positions, and the value changes only if press and release fall in the
// same part. With height 90 and Maximum 3 each part is 30 high: press at 35 and release at 50
// select position 1, while release at 65 changes nothing.
void TSPSwitchBase::ReleasedInRunMode(int32_t Button, int32_t Y, bool Moved)
{
    if (Horizontal && Maximum < kToggleLimit) {
        SetValueFromPanel(GetValue(-1) < 0.5f ? 1.0f : 0.0f);
        return;
    }
    if (Maximum == 0.0f) return;
    const float p = float(ControlHeight) / Maximum;
    if (p == 0.0f) return;
    const int32_t pressed = TruncF(float(PressOffsetY()) / p);
    const int32_t now = TruncF(float(Y - PanelTop) / p);
    if (pressed == now) SetValueFromPanel(float(now));
}

// Ports are dropped and added at the end only, so the remaining inputs keep their indexes and
// connections. SwitchPort follows SetPortDefaults so that the switch's own range and texts stand.
void TSPSwitchBase::FitInputs(int32_t Count, const char* Label, const char* Name)
{
    while (InputCount() > Count)
        RemoveInputPort(int16_t(InputCount() - 1));
    while (InputCount() < Count) {
        Inputs.emplace_back();
        SetPortDefaults(Inputs.back(), kPortKindInput);
        SwitchPort(Inputs.back(), Label, Name);
    }
}

void TSPSwitchBase::ReadDataFromStream(TStream& Stream, const std::string& Version)
{
    // For these versions nothing is read from the stream. The comparison is by text, so "1.5"
    // counts as later than "1.46".
    if (!spm::VersionAtLeast(Version, "1.46")) {
        DataType = kSwitchDataType;
        PanelTop += kOldSwitchShift;
    } else {
        // The stored value must not start a recompile while the module is still being read.
        FQuiet = true;
        TSPGuiControl::ReadDataFromStream(Stream, Version);
        FQuiet = false;
        if (spm::VersionAtLeast(Version, "1.63")) FastUpdate = ReadByte(Stream);
    }
    // Set after reading, so that positions start at 0 whatever minimum was stored.
    SetMinText("0");
}

void TSPSwitchBase::WriteDataToStream(TStream& Stream)
{
    TSPGuiControl::WriteDataToStream(Stream);
    // The FastUpdate byte follows the base data, which is the order ReadDataFromStream expects.
    WriteByte(Stream, FastUpdate);
}

// ---- plain switch ----

TSPSwitch::TSPSwitch()
{
    ModuleType = kSwitchType;
    HasEngines = false;
    OwnsEngines = false;
    FirstPorts(*this, "O");
    Name = "Switch Control";
    Caption = "Switch";
    Description = "Switches signals present at the inputs . All of the inputs must be connected . If the switch is set "
                  "to a disconnected input , the switch will not evaluate , and the output will be undetermined .";
    HelpContext = kSwitchHelp;
    MidiType = spm::kMidiTypeNRPN;
    MidiNumber = -1;
}

void TSPSwitch::NonCriticalInputChanged(TSPPushRecord& Record)
{
    TSPBAse::NonCriticalInputChanged(Record);
    // Only the selected input reaches the output.
    if (Record.Input != Position()) return;
    // PushValue takes a record it may change, so it gets a copy and the caller's record stays as
    // it was.
    TSPPushRecord out = Record;
    PushValue(out, 0);
}

void TSPSwitch::PropertiesChanged()
{
    TSPGuiControl::PropertiesChanged();
    SetMinText("0");
    if (Maximum < kLowestPositionCount) SetMaxText("2");
    // A fractional maximum is rounded up here: 3.2 gives four inputs.
    FitInputs(int32_t(std::ceil(Maximum)), "I", "Input");
    if (Level) Level->Recompile(true);
}

void TSPSwitch::ReadDataFromStream(TStream& Stream, const std::string& Version)
{
    TSPSwitchBase::ReadDataFromStream(Stream, Version);
    SetStepText("1");
}

// The settings are known only by their place in the list. Each is tested against the length, so a
// shorter list leaves the later settings at their current values.
void TSPSwitch::AssignOldProperties(const std::vector<TSPOldProperty>& P)
{
    const size_t n = P.size();
    if (n > 0) SetMaxText(spm::RangeText(int32_t(P[0].Value)));
    if (n > 1) DataType = int32_t(P[1].Value);
    if (n > 2) InPresets = P[2].Value != 0.0f;
    if (n > 3) MidiNumber = int32_t(P[3].Value);
    if (n > 4) MidiType = uint8_t(P[4].Value);
    if (n > 5) SetValue(0, float(int32_t(P[5].Value)));
    if (n > 6) ControlOrder = int32_t(P[6].Value);
    if (n > 7) ShowCaption = P[7].Value != 0.0f;
    if (n > 8) ShowValue = P[8].Value != 0.0f;
}

// ---- multi-switch ----

TSPMultiSwitch::TSPMultiSwitch()
{
    ModuleType = kMultiSwitchType;
    FirstPorts(*this, "Out");
    Name = "Multi-Switch";
    Caption = "MSwitch";
    Description = "Multiswitch object - Each switch position can have multiple sections .";
    HelpContext = kMultiSwitchHelp;
    SetStepText("1");
    MidiType = spm::kMidiTypeRPN;
    MidiNumber = -1;
}

// The control's Step serves as the number of sections. The lower bound of 1 keeps the divisions by
// Sections in SetInputPointer valid.
int16_t TSPMultiSwitch::Sections() const { return int16_t(std::max(RoundF(Step), 1)); }
int16_t TSPMultiSwitch::Positions() const { return int16_t(std::max(RoundF(Maximum), 1)); }

bool TSPMultiSwitch::GetLiveSource(TSPBAse*& Source, int16_t& Output, int16_t Count)
{
    // When the engines do the switching, this module is itself the source, so the base answer is
    // used and the pass-through of TSPSwitchBase is skipped.
    if (!RoutesAtCompile()) return TSPBAse::GetLiveSource(Source, Output, Count);
    return TSPSwitchBase::GetLiveSource(Source, Output, Count);
}

bool TSPMultiSwitch::GetOutputSource(TSPBAse*& Source, int16_t& Output, int16_t Count)
{
    if (!RoutesAtCompile()) return TSPBAse::GetOutputSource(Source, Output, Count);
    return TSPSwitchBase::GetOutputSource(Source, Output, Count);
}

void TSPMultiSwitch::CreateEngine(int16_t Voice) { Engines[size_t(Voice)] = std::make_unique<TDSPMultiSwitch>(); }

void TSPMultiSwitch::EnginesCreated()
{
    const int16_t p = Positions();
    const int16_t s = Sections();
    // The position is brought into range before it is handed to the engines: with 3 positions, a
    // stored 4 becomes 2. It is set quietly so that this step does not ask for another compile.
    if (Position() >= p) SetValueQuietly(float(p - 1));
    for (int16_t v = 0; v < VoiceCount; ++v) {
        auto* e = static_cast<TDSPMultiSwitch*>(Engine(v));
        if (!e) continue;
        e->SetLayout(p, s);
        e->Selected = int16_t(Position());
    }
}

// Splits the flat input index into set and channel: with 2 sections, input 5 is set 2, channel 1.
// A pointer is ignored while the engine's layout has another number of sections, as the split
// would then land in the wrong slot.
void TSPMultiSwitch::SetInputPointer(const float* Pointer, int16_t Input, int16_t Voice)
{
    auto* e = static_cast<TDSPMultiSwitch*>(Engine(Voice));
    const int16_t s = Sections();
    if (!e || Input < 0 || Input / s >= e->SetCount || s != e->ChannelCount) return;
    e->SetInputs[size_t(Input / s)][size_t(Input % s)] = Pointer;
}

bool TSPMultiSwitch::GetOutputPointer(const float*& Pointer, int16_t Output, int16_t Voice)
{
    // Outside a voice region the engine of voice 0 answers for every voice.
    auto* e = static_cast<TDSPMultiSwitch*>(Engine(VoiceRegion ? Voice : int16_t(0)));
    if (!e || Output < 0 || Output >= e->ChannelCount) return false;
    Pointer = e->Output(Output);
    return true;
}

void TSPMultiSwitch::GetOutputBlock(TSPBlockRequest& Request)
{
    auto* e = static_cast<TDSPMultiSwitch*>(Engine(Request.Voice));
    if (!e) return;
    // The inputs are processed only when the counter stands at 0; requests at other counts get the
    // outputs already there. The counter moves on even when the request is then turned down for
    // its block or output.
    if (e->ControlCounter == 0) e->ProcessInputBuffer();
    e->AdvanceControlCounter();
    if (!Request.Block || Request.Output < 0 || Request.Output >= e->ChannelCount) return;
    const dsp::OwnedBlock& out = e->Outputs[size_t(Request.Output)];
    // AllocBlockBytes is in bytes, so 256 means 64 floats. Taking the smaller size keeps the copy
    // inside both blocks.
    const size_t n = std::min(size_t(out.Samples()), size_t(Info->AllocBlockBytes) / sizeof(float));
    std::copy_n(out.Data(), n, Request.Block);
}

void TSPMultiSwitch::NonCriticalUpdate()
{
    const int32_t position = Position();
    // All voices get the new selection first, live or not; a live module leaves the copying to its
    // process list.
    for (int16_t v = 0; v < VoiceCount; ++v)
        if (auto* e = static_cast<TDSPMultiSwitch*>(Engine(v))) e->Selected = int16_t(position);
    if (Live) return;
    // Without a place in a process list the selection is copied here, for pointer readers,
    // and pushed to the others.
    for (int16_t v = 0; v < VoiceCount; ++v) {
        auto* e = static_cast<TDSPMultiSwitch*>(Engine(v));
        if (!e) continue;
        e->ProcessInputBuffer();
        for (int16_t j = 0; j < e->ChannelCount; ++j) {
            PushRecord.Voice = v;
            // Only the first sample of the block is pushed, as the value for the whole block.
            PushRecord.Value = e->Output(j)[0];
            PushValue(PushRecord, j);
        }
    }
}

void TSPMultiSwitch::NonCriticalInputChanged(TSPPushRecord& Record)
{
    TSPBAse::NonCriticalInputChanged(Record);
    // Any input change refreshes all voices and sections, not just the one that changed.
    NonCriticalUpdate();
}

void TSPMultiSwitch::PropertiesChanged()
{
    TSPGuiControl::PropertiesChanged();
    if (Maximum < kLowestPositionCount) SetMaxText("2");
    if (Step < 1.0f) SetStepText("1");
    const int32_t p = RoundF(Maximum);
    const int32_t s = RoundF(Step);
    // 3 positions with 2 sections need 6 inputs and 2 outputs. Existing connections keep their
    // input index, so a new section count regroups them: input 2 is position 1, section 0 with two
    // sections, but position 0, section 2 with three.
    FitInputs(p * s, "In", "");
    while (OutputCount() > s)
        RemoveOutputPort(int16_t(OutputCount() - 1));
    while (OutputCount() < s) {
        Outputs.emplace_back();
        SetPortDefaults(Outputs.back(), kPortKindOutput);
        // The count already includes the new port, so the second output is labelled "O2".
        Outputs.back().Label = "O" + std::to_string(OutputCount());
    }
    // Both corrections are quiet, leaving the single recompile below, which then sees the final
    // ports and position.
    if (GetValue(-1) < 0.0f) SetValueQuietly(0.0f);
    if (Position() >= p) SetValueQuietly(float(p - 1));
    if (Level) Level->Recompile(true);
}

// The same scheme as in TSPSwitch but with other places: the section count comes second and moves
// the following settings on by one, and FastUpdate sits before the two display flags.
void TSPMultiSwitch::AssignOldProperties(const std::vector<TSPOldProperty>& P)
{
    const size_t n = P.size();
    if (n > 0) SetMaxText(spm::RangeText(int32_t(P[0].Value)));
    if (n > 1) SetStepText(spm::RangeText(int32_t(P[1].Value)));
    if (n > 2) DataType = int32_t(P[2].Value);
    if (n > 3) InPresets = P[3].Value != 0.0f;
    if (n > 4) MidiNumber = int32_t(P[4].Value);
    if (n > 5) MidiType = uint8_t(P[5].Value);
    if (n > 6) SetValue(0, float(int32_t(P[6].Value)));
    if (n > 7) ControlOrder = int32_t(P[7].Value);
    if (n > 8) FastUpdate = P[8].Value != 0.0f ? 1 : 0;
    if (n > 9) ShowCaption = P[9].Value != 0.0f;
    if (n > 10) ShowValue = P[10].Value != 0.0f;
}
