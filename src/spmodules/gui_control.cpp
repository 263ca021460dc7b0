/*
 * Keeps a panel control's values, range, MIDI binding and stored data, and asks for its repaints.
 * Values are held normalised as 0..1, one per preset slot, and are converted through Minimum and
 * Maximum at the edges. SetNormalized grows the slot array, stores through StoreNormalized and
 * then runs ValueChanged, while StoreNormalized alone only writes a slot that exists. A repaint is
 * posted by Invalidate and run later by HandlePostBack, with RepaintPending letting one request
 * through at a time. The stream reader follows the writer's field order and branches on the
 * version for older layouts.
 */
#include "spmodules/gui_control.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>

#include "foundation/application.h"
#include "foundation/stream_helpers.h"
#include "foundation/text_conversions.h"
#include "platform/user_interface.h"
#include "themes/theme.h"

namespace {

// Preset slots kept without reallocation, so a parameter change on the audio thread for an
// ordinary program number grows nothing on the heap.
constexpr size_t kReservedSlots = 128;
// Program numbers come from hosts and files; one beyond any real program list reads and
// writes slot 0 rather than growing the array to it.
constexpr int32_t kSlotLimit = 32768;

std::string Cut(const std::string& Text, size_t Length) { return Text.substr(0, Length); }

float ToNormalized(float Value, float Minimum, float Maximum)
{
    // Equal bounds give 0 instead of a division by zero. In the range 0..20 the value 5 gives
    // 0.25, and a reversed range works too: 2.5 in 10..0 gives 0.75. Nothing is clamped here;
    // StoreNormalized does that.
    return Maximum == Minimum ? 0.0f : (Value - Minimum) * (1.0f / (Maximum - Minimum));
}

} // namespace

namespace spm {

std::string RangeText(double Value)
{
    char buf[64];
    // A float widened to double shows its rounding at 15 digits: 0.1f becomes 0.100000001490116.
    std::snprintf(buf, sizeof buf, "%.15g", Value);
    return Cut(buf, kRangeTextLength);
}

int32_t LowestUnusedMidiNumber(const std::vector<int32_t>& Used)
{
    // One flag for each number from 0 to kHighestMidiNumber. Entries outside that range, such as
    // the unassigned -1, are skipped, and duplicates just set the same flag again.
    std::vector<bool> Taken(size_t(kHighestMidiNumber) + 1, false);
    for (int32_t n : Used)
        if (n >= 0 && n <= kHighestMidiNumber) Taken[size_t(n)] = true;
    const auto Free = std::find(Taken.begin(), Taken.end(), false);
    // The index of the first clear flag is the number itself: with 0, 1 and 3 used the result is
    // 2.
    return Free == Taken.end() ? 1 : int32_t(Free - Taken.begin());
}

int32_t DesignerGridSize() { return TheApplication ? TheApplication->Settings.GridSize : 4; }

} // namespace spm

TSPGuiControl::TSPGuiControl()
{
    PanelControl = true;
    HasEngines = false;
    FValues.reserve(kReservedSlots);
    // Slot 0 exists from the start, because every slot that is not there yet falls back to it.
    FValues.push_back(0.0f);
}

// Posted repaints carry a handler bound to this object, so they are cancelled before it goes away.
TSPGuiControl::~TSPGuiControl() { CancelPostBacks(RepaintHandler()); }

const void* TSPGuiControl::GetThemeControl(const TSPTheme& Theme)
{
    const TSPThemeControlList* list = ThemeList(Theme);
    return list ? list->GetControl(StyleIndex) : nullptr;
}

bool TSPGuiControl::GetOutputPointer(const float*& Pointer, int16_t Output, int16_t Voice)
{
    // Output and Voice are ignored: every reader gets the same block.
    Pointer = OwnBlock(0);
    return true;
}

int32_t TSPGuiControl::Notify(spm::DesignLevel* DesignLevel, int32_t Code, int32_t A1, int32_t A2, int32_t A3)
{
    // Set before the base handles the code, so that an Invalidate made during the reset can
    // already post.
    if (Code == spm::kNotifyResetRuntime) RepaintPending = true;
    const int32_t Result = TSignalProcessor::Notify(DesignLevel, Code, A1, A2, A3);
    if (Code == spm::kNotifyControlHook) NotifyHook();
    return Result;
}

// ---- values ----

int32_t TSPGuiControl::ChooseSlot(int32_t Slot) const
{
    // A control outside the presets has one value for all programs, in slot 0. Otherwise a
    // negative slot means the current program, and without a Level, or from kSlotLimit upwards,
    // slot 0 is taken again.
    if (!InPresets) return 0;
    if (Slot < 0) Slot = Level ? Level->CurrentProgram() : -1;
    return Slot < 0 || Slot >= kSlotLimit ? 0 : Slot;
}

float TSPGuiControl::GetNormalized(int32_t Slot) const
{
    size_t s = size_t(ChooseSlot(Slot));
    // A slot that was never written reads as slot 0, the same value SetNormalized fills in when it
    // grows the array.
    if (s >= FValues.size()) s = 0;
    return FValues.empty() ? 0.0f : std::atomic_ref<const float>(FValues[s]).load(std::memory_order_relaxed);
}

float TSPGuiControl::GetValue(int32_t Slot) const { return Minimum + (Maximum - Minimum) * GetNormalized(Slot); }

void TSPGuiControl::SetNormalized(int32_t Slot, float Value)
{
    const size_t s = size_t(ChooseSlot(Slot));
    if (FValues.empty()) FValues.push_back(0.0f);
    // Writing slot 5 while only slot 0 exists creates slots 1 to 5 as copies of slot 0, so the
    // skipped ones read as before. Growth beyond the reserve moves the array, which is why it must
    // not run beside a reader.
    if (s >= FValues.size()) FValues.resize(s + 1, FValues[0]);
    StoreNormalized(Slot, Value);
    ValueChanged();
}

bool TSPGuiControl::StoreNormalized(int32_t Slot, float Value)
{
    const size_t s = size_t(ChooseSlot(Slot));
    if (s >= FValues.size()) return false;
    // std::clamp passes NaN through, since its comparisons are all false, so NaN becomes 0 first.
    if (std::isnan(Value)) Value = 0.0f;
    // The audio thread reads the slot while the window stores it.
    std::atomic_ref<float>(FValues[s]).store(std::clamp(Value, 0.0f, 1.0f), std::memory_order_relaxed);
    return true;
}

bool TSPGuiControl::StoreValue(int32_t Slot, float Value)
{
    return StoreNormalized(Slot, ToNormalized(Value, Minimum, Maximum));
}

void TSPGuiControl::SetValue(int32_t Slot, float Value) { SetNormalized(Slot, ToNormalized(Value, Minimum, Maximum)); }

void TSPGuiControl::SetValueFromPanel(float Value)
{
    // The panel's change goes through the Level as a parameter change and not straight into the
    // slot. Without a Level it is dropped.
    if (Level) Level->SetParameterFromPanel(*this, ParameterIndex, ToNormalized(Value, Minimum, Maximum));
}

void TSPGuiControl::ValueChanged()
{
    TSignalProcessor::ValueChanged();
    NonCriticalUpdate();
    Invalidate(false);
}

void TSPGuiControl::SetMinText(const std::string& Text)
{
    // The number is parsed from the text after the cut, so the two agree. The slots stay
    // normalised and are not rescaled: a stored 0.5 reads as 0.5 in 0..1 and as 50 once the
    // maximum is 100.
    FMinText = Cut(Text, spm::kRangeTextLength);
    Minimum = SafeStrToFloat(FMinText);
}

void TSPGuiControl::SetMaxText(const std::string& Text)
{
    FMaxText = Cut(Text, spm::kRangeTextLength);
    Maximum = SafeStrToFloat(FMaxText);
}

void TSPGuiControl::SetStepText(const std::string& Text)
{
    FStepText = Cut(Text, spm::kRangeTextLength);
    Step = SafeStrToFloat(FStepText);
}

void TSPGuiControl::SetStyleIndex(int32_t Index)
{
    if (Index == StyleIndex) return;
    StyleIndex = Index;
    Invalidate(true);
}

void TSPGuiControl::SnapToGrid(int32_t Grid)
{
    if (Grid < 1) return;
    const auto Up = [Grid](int32_t& v) {
        // The second modulo makes the remainder of a negative coordinate positive, so rounding
        // goes upwards on both sides of zero: with a grid of 4, 10 becomes 12 and -5 becomes -4.
        const int32_t r = ((v % Grid) + Grid) % Grid;
        if (r != 0) v += Grid - r;
    };
    Up(PanelLeft);
    Up(PanelTop);
    Up(ControlHeight);
    Up(ControlWidth);
}

void TSPGuiControl::AskWebLink()
{
    std::string Link = WebLink;
    if (AskText("Web address", "Enter WWW or E-Mail address .", Link)) WebLink = Cut(Link, spm::kWebLinkLength);
}

std::string TSPGuiControl::OwnerCaption() const
{
    if (!Level || Level->ShowsOwnPanel()) return {};
    return Level->OwnerCaption();
}

// ---- properties ----

void TSPGuiControl::PropertiesChanged()
{
    TSignalProcessor::PropertiesChanged();
    // This range serves controllers and unknown types. RPN widens it to kHighestMidiNumber, and
    // pitch bend leaves 0 as the only valid number.
    int32_t Low = 0;
    int32_t High = 127;
    switch (MidiType) {
    case spm::kMidiTypeController:
        break;
    case spm::kMidiTypeNRPN:
    case spm::kMidiTypeKeyAftertouch:
    case spm::kMidiTypeChannelAftertouch:
        // The member itself is changed, so these types are also written to design files as RPN
        // from here on.
        MidiType = spm::kMidiTypeRPN;
        [[fallthrough]];
    case spm::kMidiTypeRPN:
        High = spm::kHighestMidiNumber;
        break;
    case spm::kMidiTypePitchBend:
        High = 0;
        break;
    default:
        break;
    }
    // A number within the range is kept even when another control uses it; only one outside, such
    // as the initial -1, is replaced.
    if (MidiNumber >= Low && MidiNumber <= High) return;

    std::vector<int32_t> Used;
    if (Level) Level->CollectControlMidiNumbers(Used);
    MidiNumber = spm::LowestUnusedMidiNumber(Used);
}

void TSPGuiControl::AssignNames(const TSPBAse& Other)
{
    TSignalProcessor::AssignNames(Other);
    if (const auto* Control = dynamic_cast<const TSPGuiControl*>(&Other)) WebLink = Control->WebLink;
}

// ---- repaint ----

void TSPGuiControl::Invalidate(bool Full)
{
    // The exchange tests and clears the flag in one step, so of several threads asking at once
    // just one posts.
    if (!RepaintPending.exchange(false)) return;
    // A full queue drops the request; leave the next Invalidate free to post again.
    if (!PostBack(spm::kRepaintRequest, nullptr, Full ? 1.0f : 0.0f, 0.0f, RepaintHandler())) RepaintPending = true;
}

void TSPGuiControl::HandlePostBack(const PostBackRequest& Request)
{
    if (Request.Code != spm::kRepaintRequest) return;
    // Set before painting, so that a change arriving while the control is painted can post the
    // next repaint.
    RepaintPending = true;
    if (Level) Level->PaintControlOnPanels(*this, std::lround(Request.Value) != 0);
}

// ---- presets ----

void TSPGuiControl::WritePresetData(TStream& Stream, int16_t Preset)
{
    if (InPresets) WriteFloat(Stream, GetNormalized(Preset));
}

// Takes the full change path: the slot is created if needed, the value clamped and ValueChanged
// run.
void TSPGuiControl::ReadPresetData(TStream& Stream, int16_t Preset) { SetNormalized(Preset, ReadFloat(Stream)); }

void TSPGuiControl::ReadOldPresetData(TStream& Stream, int16_t Preset) { SetValue(Preset, ReadFloat(Stream)); }

// ---- design files ----

void TSPGuiControl::WriteDataToStream(TStream& Stream)
{
    // The order and width of these fields are the file format. ReadDataFromStream must take them
    // in the same order, and both depend on IsValueBearing and IsController giving the same
    // answers on writing and reading.
    WriteInt32(Stream, ControlHeight);
    WriteInt32(Stream, ControlWidth);
    if (IsValueBearing()) {
        WriteFloat(Stream, GetNormalized(0));
        WriteShortStr(Stream, FMinText);
        WriteShortStr(Stream, FMaxText);
        WriteShortStr(Stream, FStepText);
        for (bool b : {ShowCaption, ShowValue, Slider, Horizontal, ValueEdit})
            WriteByte(Stream, b ? 1 : 0);
    }
    if (IsController()) {
        WriteInt32(Stream, MidiNumber);
        WriteByte(Stream, MidiType);
        WriteInt32(Stream, ControlOrder);
        WriteByte(Stream, InPresets ? 1 : 0);
        WriteInt32(Stream, DataType);
    }
    WriteInt32(Stream, StyleIndex);
}

void TSPGuiControl::ReadOlderLayout(TStream& Stream)
{
    // Only the web link at the end is kept. The other reads step over fields, and each must keep
    // its width, or everything after it is read from the wrong place.
    for (int i = 0; i < 2; ++i) {
        ReadInt32(Stream);
        ReadByte(Stream);
    }
    ReadInt16(Stream);
    ReadInt32(Stream);
    ReadInt16(Stream);
    ReadInt32(Stream);
    for (int i = 0; i < 8; ++i)
        ReadInt16(Stream);
    FontSpec Font;
    ReadFontBlock(Stream, Font);
    ReadFontBlock(Stream, Font);
    for (int i = 0; i < 4; ++i)
        ReadByte(Stream);
    ReadInt32(Stream);
    ReadInt16(Stream);
    ReadInt32(Stream);
    ReadInt16(Stream);
    for (int i = 0; i < 2; ++i)
        ReadInt16(Stream);
    for (int i = 0; i < 4; ++i)
        ReadByte(Stream);
    for (int i = 0; i < 2; ++i)
        ReadInt16(Stream);
    for (int i = 0; i < 4; ++i)
        ReadInt32(Stream);
    WebLink = ReadStr16(Stream);
}

void TSPGuiControl::ReadDataFromStream(TStream& Stream, const std::string& Version)
{
    using spm::VersionAtLeast;
    // Nothing is read from older data, so the control keeps the values it has.
    if (!VersionAtLeast(Version, "1.45")) return;
    ControlHeight = ReadInt32(Stream);
    ControlWidth = ReadInt32(Stream);
    if (!VersionAtLeast(Version, "1.63")) {
        ReadOlderLayout(Stream);
        return;
    }
    if (IsValueBearing()) {
        if (!VersionAtLeast(Version, "1.72")) {
            const float Value = ReadFloat(Stream);
            const float Min = ReadFloat(Stream);
            const float Max = ReadFloat(Stream);
            const float Inc = ReadFloat(Stream);
            SetMinText(spm::RangeText(Min));
            SetMaxText(spm::RangeText(Max));
            SetStepText(spm::RangeText(Inc));
            // The value is in range units and needs the new Minimum and Maximum, so it is set
            // after the texts. Slot 0 is hit whatever InPresets holds, since that flag is read
            // further down.
            SetValue(0, Value);
        } else {
            // From 1.72 up to 2.03 the value is a text in range units, and from 2.03 a normalised
            // float. Either form stands before the range texts in the stream, so it waits in a
            // local until the range is set.
            const bool Normalized = VersionAtLeast(Version, "2.03");
            std::string ValueText;
            float Value = 0.0f;
            if (Normalized)
                Value = ReadFloat(Stream);
            else
                ValueText = ReadShortStr(Stream);
            std::string Min = ReadShortStr(Stream);
            if (Min == "-") Min = "0";
            SetMinText(Min);
            SetMaxText(ReadShortStr(Stream));
            SetStepText(ReadShortStr(Stream));
            if (Normalized)
                SetNormalized(0, Value);
            else
                SetValue(0, SafeStrToFloat(ValueText));
        }
        // The flags follow both value layouts; the value-edit flag came with 1.66.
        ShowCaption = ReadByte(Stream) != 0;
        ShowValue = ReadByte(Stream) != 0;
        Slider = ReadByte(Stream) != 0;
        Horizontal = ReadByte(Stream) != 0;
        if (VersionAtLeast(Version, "1.66")) ValueEdit = ReadByte(Stream) != 0;
    }
    if (IsController()) {
        MidiNumber = ReadInt32(Stream);
        MidiType = ReadByte(Stream);
        ControlOrder = ReadInt32(Stream);
        InPresets = ReadByte(Stream) != 0;
        DataType = ReadInt32(Stream);
    }
    StyleIndex = ReadInt32(Stream);
}
