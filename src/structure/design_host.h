#pragma once

// A card whose sound is a design: the design's panel controls become card parameters after
// the card base's own, its presets the card's programs, and program chunks carry the control
// values. Written once over the card base it extends (the rack's effect card, the plug-in
// core's glue); the concrete card supplies the host side (rate, ports, requests).

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "foundation/stream_helpers.h"
#include "foundation/streams.h"
#include "plugins/param_ctrl_map.h"
#include "plugins/param_info.h"
#include "spmodules/gui_control.h"
#include "structure/host_card.h"
#include "structure/sp_list.h"
#include "structure/sp_master.h"

namespace sct {

inline constexpr int32_t kNrpnParameterOffset = 16;
inline constexpr int16_t kProgramChunkVersion = 1;

// The integer range of a control parameter's descriptor.
inline void ControlIntRange(const TSPGuiControl& Control, int32_t& Low, int32_t& High)
{
    const float r = Control.Step;
    const float s = r != 1.0f && r != 0.0f ? (Control.Maximum - Control.Minimum) / r : 1.0f;
    Low = int32_t(std::lround(Control.Minimum * s));
    High = int32_t(std::lround(Control.Maximum * s));
}

template <class Base> class TPBPlugin : public Base, public HostCard {
public:
    explicit TPBPlugin(uint8_t ParameterBase) : FMaster(std::make_unique<TSPMaster>(this))
    {
        FMaster->ParameterBase = ParameterBase;
        FMaster->OnPresetsToPrograms = [this] { CapturePresets(); };
        // Each design card declares its own parameters: no type shares its descriptors.
        Base::DescriptorKey = "Design#" + std::to_string(reinterpret_cast<uintptr_t>(this));
    }
    ~TPBPlugin() override { FMaster.reset(); }

    TSPMaster& Master() { return *FMaster; }
    int32_t First() const { return FMaster->ParameterBase; }
    bool PresetsCaptured = false;

    void Lock() override { Base::Lock(); }
    void Unlock() override { Base::Unlock(); }
    int32_t CurrentProgram() const override { return Base::CurrentProgram; }
    // The host side, for the concrete card to widen; the master still calls these while
    // it is freed, after the concrete card is gone.
    TDSPRateInfo& RateInfo() override { return *Base::Info; }
    int32_t OutputPortCount() const override { return 0; }
    void AddOutputPort(TSPBAse&) override {}
    void AddInputPort(TSPBAse&) override {}
    void RemovePortOf(TSPBAse&) override {}
    void Perform(int32_t) override {}
    using Base::Perform;

    // ---- parameters: below the base the card's own, above it the design's ----
    int32_t GetParameterInt(int32_t Index) const override
    {
        if (Index < First()) return Base::GetParameterInt(Index);
        return int32_t(std::lround(GetParameter(Index)));
    }
    float GetParameter(int32_t Index) const override
    {
        if (Index < First()) return Base::GetParameter(Index);
        return FMaster->GetParameterValue(Base::CurrentProgram, Index - First());
    }
    float GetParameterNormalized(int32_t Index) const override
    {
        if (Index < First()) return Base::GetParameterNormalized(Index);
        return FMaster->GetParameterNormalized(Base::CurrentProgram, Index - First());
    }
    void SetParameter(int32_t Index, float Value) override
    {
        if (Index < First()) return Base::SetParameter(Index, Value);
        FMaster->SetParameterValue(Base::CurrentProgram, Index - First(), std::round(Value));
    }
    void SetParameterValue(int32_t Index, float Value) override
    {
        if (Index < First()) return Base::SetParameterValue(Index, Value);
        FMaster->SetParameterValue(Base::CurrentProgram, Index - First(), Value);
    }
    void SetParameterNormalized(int32_t Index, float Value) override
    {
        if (Index < First()) return Base::SetParameterNormalized(Index, Value);
        FMaster->SetParameterNormalized(Base::CurrentProgram, Index - First(), Value);
    }
    void ParameterChanged(int32_t Index) override
    {
        if (Index < First()) return Base::ParameterChanged(Index);
        FMaster->ParameterValueChanged(Index - First());
    }

    // Controllers, parameter numbers and pitch bend after the map reach the design.
    void HandleProgramController(const TCardMidiEvent& Event) override
    {
        Base::HandleProgramController(Event);
        switch (Event.Kind) {
        case cards::kKindRPN:
            FMaster->RPNChanged(Event.Number, Event.Value);
            break;
        case cards::kKindNRPN:
            FMaster->NRPNChanged(Event.Number, Event.Value);
            break;
        case cards::kKindCC:
            FMaster->ControllerChanged(Event.Number, Event.Value);
            break;
        case cards::kKindPitchBend:
            FMaster->SetPitchBend(float(Event.Value));
            break;
        default:
            break;
        }
    }

    // The design's panel controls become parameters First().. in control order.
    virtual void RebuildParameters()
    {
        Base::SetParameterCount(First());
        if (Base::CtrlMap) {
            Base::CtrlMap->Clear();
            Base::CtrlMap->BeginUpdate();
        }
        FMaster->NumberParameters();
        const auto& controls = FMaster->Parameters();
        const int32_t count = First() + int32_t(controls.size());
        Base::SetParameterCount(count);
        Base::SetParamInfoCount(count);
        for (size_t i = 0; i < controls.size(); ++i)
            Describe(*controls[i], First() + int32_t(i));
        if (Base::CtrlMap) Base::CtrlMap->EndUpdate();
        Base::InitPrograms(false);
        AfterRebuildParameters();
    }
    virtual void AfterRebuildParameters() {}

    // ---- programs ----
    int64_t WriteProgramChunk(int32_t Program, TStream& Stream) override
    {
        const int64_t start = Stream.Position();
        WriteTag(Stream, "PgCn");
        WriteInt16(Stream, kProgramChunkVersion);
        const std::string name = Trimmed(Base::GetProgramName(Program));
        WriteLongStr(Stream, name);
        if (!name.empty()) FMaster->Root().WritePreset(Stream, Program, true);
        return Stream.Position() - start;
    }
    int64_t ReadProgramChunk(int32_t Program, TStream& Stream) override
    {
        const int64_t start = Stream.Position();
        if (!ReadTagIf(Stream, "PgCn")) return 0;
        const int16_t version = ReadInt16(Stream);
        const std::string name = ReadLongStr(Stream);
        Base::SetProgramName(Program, name);
        if (!name.empty()) FMaster->Root().ReadPreset(Stream, Program, true);
        Base::UpgradeProgram(Program, version);
        return Stream.Position() - start;
    }

    // Loads keep the design from compiling until their end.
    void BeginUpdate(bool FullUpdate) override
    {
        Base::BeginUpdate(FullUpdate);
        FMaster->BeginLoad();
    }
    void EndUpdate(bool FullUpdate) override
    {
        FMaster->EndLoad();
        FMaster->CompileIfPending();
        Base::EndUpdate(FullUpdate);
    }
    bool ReadBank(TStream& Stream, int32_t Version) override
    {
        return WhileLoading([&] { return Base::ReadBank(Stream, Version); });
    }
    bool ReadProgramFile(TStream& Stream) override
    {
        return WhileLoading([&] { return Base::ReadProgramFile(Stream); });
    }

    // Named design presets become the programs of their number.
    void CapturePresets()
    {
        FMaster->BeginLoad();
        Lock();
        const int16_t current = Base::CurrentProgram;
        TSPXPresets& presets = FMaster->Root().Presets();
        for (int32_t i = 0; i < presets.Count() && Base::ValidProgram(i); ++i) {
            const std::string name = Trimmed(presets.Get(i).Name);
            if (name.empty()) continue;
            Base::CurrentProgram = int16_t(i);
            FMaster->Root().ApplyPreset(i);
            Base::Programs[size_t(i)].Name = name;
        }
        Base::CurrentProgram = current;
        Unlock();
        FMaster->EndLoad();
        FMaster->CompileIfPending();
        PresetsCaptured = true;
    }

private:
    template <class F> bool WhileLoading(F Read)
    {
        FMaster->BeginLoad();
        struct End {
            TSPMaster& M;
            ~End() { M.EndLoad(); }
        };
        bool read = false;
        {
            End end{*FMaster};
            read = Read();
        }
        FMaster->CompileIfPending();
        return read;
    }

    static std::string Trimmed(const std::string& Text)
    {
        const size_t a = Text.find_first_not_of(' ');
        if (a == std::string::npos) return {};
        return Text.substr(a, Text.find_last_not_of(' ') - a + 1);
    }

    void Describe(TSPGuiControl& Control, int32_t Index)
    {
        TParamInfo& d = Base::ParamInfo(Index);
        d = TParamInfo{};
        d.ProgramIndependent = 1;
        d.Min = Control.Minimum;
        d.Max = Control.Maximum;
        d.Step = 1.0f;
        d.Kind = 8;
        ControlIntRange(Control, d.IntMin, d.IntMax);
        d.Name = Control.Caption.substr(0, cards::kParamNameLength);
        d.Hint = Control.Description.substr(0, cards::kParamHintLength);
        if (!Base::CtrlMap) return;
        const int32_t n = Index - First() + kNrpnParameterOffset;
        if (n <= 16383) Base::CtrlMap->AddMapping(cards::kKindNRPN, cards::kTargetParameter, n, Index);
        if (Control.MidiNumber < 0) return;
        if (Control.MidiType == spm::kMidiTypeController && Control.MidiNumber <= 127) {
            // A controller that is mapped already keeps its entry.
            if (!Base::CtrlMap->GetController(cards::kKindCC, Control.MidiNumber))
                Base::CtrlMap->AddMapping(cards::kKindCC, cards::kTargetParameter, Control.MidiNumber, Index);
        } else if (Control.MidiType == spm::kMidiTypeRPN && Control.MidiNumber <= 16383) {
            Base::CtrlMap->AddMapping(cards::kKindRPN, cards::kTargetParameter, Control.MidiNumber, Index);
        }
    }

    std::unique_ptr<TSPMaster> FMaster;
};

} // namespace sct
