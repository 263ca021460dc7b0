#pragma once

// A card's controller map: for each incoming controller (CC, RPN, NRPN, channel or key
// pressure, pitch bend) the targets it drives, each with its own range and response curve.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "plugins/controller_state.h"

class TDSPBasePlugin;
class TStream;

namespace cards {
enum ControllerKind : int32_t {
    kKindRPN = 20,
    kKindNRPN = 21,
    kKindKeyPressure = 160,
    kKindCC = 176,
    kKindChannelPressure = 208,
    kKindPitchBend = 224,
};
// An event of one of those kinds (not a note or a program change).
constexpr bool IsControllerKind(int32_t Kind)
{
    return Kind == kKindRPN || Kind == kKindNRPN || Kind == kKindKeyPressure || Kind == kKindCC ||
           Kind == kKindChannelPressure || Kind == kKindPitchBend;
}
enum TargetKind : uint8_t { kTargetParameter = 0, kTargetController = 1, kTargetAlias = 2, kTargetSubTarget = 3 };
// RPN and NRPN numbers a free-number search may hand out.
inline constexpr int32_t kMaxFreeNumberSpace = 16372;
inline constexpr int32_t kMaxRPNNumber = 16383;
inline constexpr size_t kControllerLabelLength = 64;
inline constexpr int16_t kCtrlMapVersion = 2;

// The response curve s(x) of curve code Curve.
float CtrlCurve(uint8_t Curve, float x);
} // namespace cards

struct TParamCtrl {
    uint8_t TargetKind = 0;
    int32_t Target = -1;
    int32_t SubTarget = 0;
    int32_t Extra = 0;
    int16_t RangeMin = 0;
    int16_t RangeMax = 4000;
    uint8_t Curve = 1;
    int16_t CurveAmount = 0;
    int16_t CurveSpeed = 1000;
    uint8_t Automatic = 0;
    uint8_t MapAsInteger = 0;
    float MinF = 0;
    float MaxF = 1;
    float SpeedF = 0.25f;
    float AmountF = 0;

    bool Active() const { return Target >= 0; }
    bool DefaultCurve() const
    {
        return Curve == 1 && RangeMin == 0 && RangeMax == 4000 && CurveAmount == 0 && CurveSpeed == 1000;
    }
    void ComputeFloats();
    // The target value for controller input x in 0..1, limited to 0..1.
    float Map(float x) const;
};
using TParamCtrlArray = std::vector<TParamCtrl>;

struct TCCMapping {
    std::string Label;
    TParamCtrlArray Targets;
};
using TCCMappings = std::vector<std::unique_ptr<TCCMapping>>;

struct TUsedCCIndex {
    int32_t Number;
    int32_t Index;
};
using TUsedCCIndexArray = std::vector<TUsedCCIndex>;

class TParamCtrlMap {
public:
    explicit TParamCtrlMap(TDSPBasePlugin* Owner);
    virtual ~TParamCtrlMap() = default;
    TParamCtrlMap(const TParamCtrlMap&) = delete;
    TParamCtrlMap& operator=(const TParamCtrlMap&) = delete;

    virtual void Reset() { Clear(); }
    virtual void Initialize() { Clear(); }
    virtual void Clear();
    virtual void Changed();

    void BeginUpdate() { ++UpdateCount; }
    void EndUpdate();
    void Rebuild(bool Notify);

    // The mapping of (TargetKind, Target) in the entry, created with defaults when missing;
    // nullptr for an unknown kind or a number outside the kind's range. Valid until the next change.
    TParamCtrl* AddMapping(int32_t Kind, uint8_t TargetKind, int32_t Number, int32_t Target);
    TParamCtrl* AddSubMapping(int32_t Kind, uint8_t TargetKind, int32_t Number, int32_t Target, int32_t SubTarget);
    TCCMapping* GetController(int32_t Kind, int32_t Number) const;
    // Kept for its callers: one target of a controller, beside GetController.
    TParamCtrl* GetMapping(int32_t Kind, int32_t Number, int32_t Index) const;
    void ClearController(int32_t Kind, int32_t Number);
    void DeleteMapping(int32_t Kind, int32_t Number, int32_t Index);
    // Asks before replacing an entry at the destination; false when nothing moved.
    bool MoveController(int32_t Kind, int32_t Number, int32_t NewKind, int32_t NewNumber);
    int32_t FirstFreeNumber(int32_t Kind);
    int32_t MapToFreeNRPN(uint8_t TargetKind, int32_t Target)
    {
        return MapToFree(cards::kKindNRPN, TargetKind, Target);
    }
    // Kept for its callers: the RPN member of the MapToFree family.
    int32_t MapToFreeRPN(uint8_t TargetKind, int32_t Target) { return MapToFree(cards::kKindRPN, TargetKind, Target); }

    // The "PcMp" chunk. Read restores the position and returns 0 without the tag; a damaged
    // chunk throws EReadError with the map unchanged.
    int64_t Read(TStream& Stream);
    int64_t Write(TStream& Stream) const;
    bool LoadFromFile(const std::string& Path);
    bool SaveToFile(const std::string& Path) const;
    // The file dialog of a map file; remembers its folder.
    static bool ChooseMapFile(bool ForSaving, std::string& File);
    bool LoadDialog();
    bool SaveDialog();

    std::string DescribeTarget(const TCCMapping& Entry) const;
    // Kept for its callers: the names of the mapped controllers of a kind.
    void ListControllers(int32_t Kind, std::vector<std::string>& Strings) const;

    // Controller input in 0..1 for an event of one of the mapped kinds.
    static float EventInput(const TCardMidiEvent& Event);
    // Drives every mapping of the event's entry; an entry without mappings goes to the
    // owner's HandleProgramController.
    void ApplyEvent(const TCardMidiEvent& Event);
    // Moves every entry of Other (a staged, already validated map) into this one.
    void TakeFrom(TParamCtrlMap& Other);

    int32_t UpdateCount = 0;
    TDSPBasePlugin* Owner;
    TCCMappings CCs, RPNs, NRPNs;
    std::unique_ptr<TCCMapping> KeyPressure, ChannelPressure, PitchBend;
    TUsedCCIndexArray UsedCCs, UsedRPNs, UsedNRPNs;

private:
    TCCMappings* Numbered(int32_t Kind);
    const TCCMappings* Numbered(int32_t Kind) const;
    std::unique_ptr<TCCMapping>* Single(int32_t Kind);
    const std::unique_ptr<TCCMapping>* Single(int32_t Kind) const;
    // The place of (Kind, Number), grown to cover Number; nullptr outside the kind's numbers.
    std::unique_ptr<TCCMapping>* Place(int32_t Kind, int32_t Number, bool Grow);
    int32_t MapToFree(int32_t Kind, uint8_t TargetKind, int32_t Target);
    void ParseBody(TStream& Stream, int16_t Version);
};
