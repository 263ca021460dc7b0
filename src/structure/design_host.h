#pragma once

// A card whose sound is a design: the design's panel controls become card parameters after
// the card base's own, its presets the card's programs, and program chunks carry the control
// values. Written once over the card base it extends (the rack's effect card, the plug-in
// core's glue); the concrete card supplies the host side (rate, ports, requests).

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <type_traits>

#include "foundation/midi_utils.h"
#include "foundation/stream_helpers.h"
#include "foundation/streams.h"
#include "plugins/dsp_plugin_x.h"
#include "plugins/param_ctrl_map.h"
#include "plugins/param_info.h"
#include "spmodules/fader_module.h"
#include "spmodules/gui_control.h"
#include "spmodules/switch_modules.h"
#include "structure/host_card.h"
#include "structure/sp_list.h"
#include "structure/sp_master.h"

namespace sct {

inline constexpr int32_t kNrpnParameterOffset = 16;
inline constexpr int16_t kProgramChunkVersion = 1;
// Pass-on targets of the default map beyond the controllers.
inline constexpr int32_t kChannelPressureTarget = 128;
inline constexpr int32_t kKeyPressureTarget = 129;
inline constexpr int32_t kPitchBendTarget = 130;
// The card chunk's layout, as the card base writes it.
inline constexpr const char* kCardChunkTag = "DcHnK";
inline constexpr int16_t kCardOptionsSince[4] = {15, 17, 18, 23};
inline constexpr int64_t kMinDesignProgramChunk = 4 + 2 + 4;
// The header of a program file in chunk form; the chunk's length ends it.
inline constexpr int64_t kProgramFileHeader = 60;

inline int32_t BigEndian32(const uint8_t* P)
{
    return int32_t(uint32_t(P[0]) << 24 | uint32_t(P[1]) << 16 | uint32_t(P[2]) << 8 | uint32_t(P[3]));
}

// The kind and integer range of a control's parameter. Old racks store integer values in this
// range, so it follows each control type's own rule: a fader's its data type, a switch's its
// positions.
inline void ControlIntRange(const TSPGuiControl& Control, int16_t& Kind, int32_t& Low, int32_t& High)
{
    Kind = 8;
    Low = 0;
    if (dynamic_cast<const TSPMultiSwitch*>(&Control)) {
        High = int32_t(std::lround(Control.Maximum));
        return;
    }
    if (dynamic_cast<const TSPSwitch*>(&Control)) {
        High = std::max(int32_t(std::ceil(Control.Maximum)), 1) - 1;
        return;
    }
    const bool fader = dynamic_cast<const TSPFader*>(&Control) != nullptr;
    if (fader && Control.DataType > 0) Kind = int16_t(Control.DataType);
    const float r = Control.Step;
    const float s = r != 1.0f && r != 0.0f ? (Control.Maximum - Control.Minimum) / r : 1.0f;
    switch (fader ? Kind : 8) {
    case 8:
    case 25:
        Low = int32_t(std::lround(Control.Minimum * s));
        High = int32_t(std::lround(Control.Maximum * s));
        break;
    case 12:
        High = 127;
        break;
    case 26:
        Low = int32_t(std::lround(Control.Minimum * 100.0f));
        High = int32_t(std::lround(Control.Maximum * 100.0f));
        break;
    default:
        High = 1;
        break;
    }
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
    std::string FormatParameter(int32_t Kind, float Value, float Maximum, float Minimum) override
    {
        if constexpr (std::is_base_of_v<TDSPPLuginX, Base>) {
            std::string Text = cards::FixedText(Value, 2);
            Base::FormatParameterValue(int16_t(Kind), Text, Value, Minimum, Maximum);
            return Text;
        } else {
            return HostCard::FormatParameter(Kind, Value, Maximum, Minimum);
        }
    }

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
        SetDesignParameter(Index, std::round(Value), false);
    }
    void SetParameterValue(int32_t Index, float Value) override
    {
        if (Index < First()) return Base::SetParameterValue(Index, Value);
        SetDesignParameter(Index, Value, false);
    }
    void SetParameterNormalized(int32_t Index, float Value) override
    {
        if (Index < First()) return Base::SetParameterNormalized(Index, Value);
        SetDesignParameter(Index, Value, true);
    }
    void ParameterChanged(int32_t Index) override
    {
        if (Index < First()) return Base::ParameterChanged(Index);
        FMaster->ParameterValueChanged(Index - First());
    }

    // While blocks run elsewhere a design value is stored and posted, and the card's next block
    // runs its change (the module's output, its voices): the window never writes what a block reads.
    void SetDesignParameter(int32_t Index, float Value, bool Normalized)
    {
        const int32_t n = Index - First();
        if constexpr (std::is_base_of_v<TDSPBasePlugin, Base>) {
            // On the render thread too while the design compiles on the window thread.
            const bool rebuilding = cards::OnRenderThread && FMaster->Rebuilding();
            if (rebuilding || (!cards::OnRenderThread && cards::LiveRenders.load(std::memory_order_acquire) > 0)) {
                if (FMaster->StoreParameter(Base::CurrentProgram, n, Value, Normalized)) {
                    Base::PostParameterChange(Index);
                    return;
                }
                // The render thread never waits for the compile: a slot not made yet loses the value.
                if (rebuilding) return;
                // A program slot the control has not made yet grows under the lock.
                cards::PluginLock lock(*this);
                ApplyDesignParameter(n, Value, Normalized);
                return;
            }
        }
        ApplyDesignParameter(n, Value, Normalized);
    }
    // The value set and its change run at once.
    void ApplyDesignParameter(int32_t N, float Value, bool Normalized)
    {
        if (Normalized)
            FMaster->SetParameterNormalized(Base::CurrentProgram, N, Value);
        else
            FMaster->SetParameterValue(Base::CurrentProgram, N, Value);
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

    void PrepareParameters(const std::vector<TSPGuiControl*>& Controls) override
    {
        if constexpr (std::is_base_of_v<TDSPBasePlugin, Base>) {
            auto p = std::make_unique<PreparedTables>();
            const size_t own = size_t(First()), count = own + Controls.size();
            p->Controls = Controls;
            p->Infos.resize(count);
            for (size_t i = 0; i < own && Base::ParamInfos && i < Base::ParamInfos->Items.size(); ++i)
                p->Infos[i] = Base::ParamInfos->Items[i];
            for (size_t i = 0; i < Controls.size(); ++i)
                DescribeInfo(*Controls[i], p->Infos[own + i]);
            // The design's values start at their defaults, as a rebuild has them; the card's
            // own values are taken in the step, as they stand then.
            p->States.resize(count);
            for (size_t i = own; i < count; ++i)
                p->States[i].Value = p->Infos[i].DefaultValue;
            p->Programs.resize(size_t(std::max(Base::ProgramCount, 0)));
            for (size_t j = 0; j < p->Programs.size(); ++j) {
                if (j < Base::Programs.size()) p->Programs[j].Name = Base::Programs[j].Name;
                p->Programs[j].Values.assign(count, 0.0f);
                for (size_t i = own; i < count; ++i)
                    p->Programs[j].Values[i] = p->States[i].Value;
            }
            FPrepared = std::move(p);
        }
    }
    void ReleasePreparedParameters() override { FPrepared.reset(); }

    // The design's panel controls become parameters First().. in control order.
    virtual void RebuildParameters()
    {
        if (TakePreparedParameters()) return;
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
        if (Base::CtrlMap) {
            // The controls' own numbers stay: the defaults only fill what is free.
            FClearMapFirst = false;
            struct Restore {
                bool& Flag;
                ~Restore() { Flag = true; }
            } restore{FClearMapFirst};
            DefaultControllerMap();
        }
        if (Base::CtrlMap) Base::CtrlMap->EndUpdate();
        Base::ResetValuesToDefaults();
        Base::InitPrograms(false);
        Base::ControllerMapChanged();
        AfterRebuildParameters();
    }
    virtual void AfterRebuildParameters() {}

    // Channel messages pass on to the design unless a control took their number.
    void DefaultControllerMap() override
    {
        if (!Base::CtrlMap) return;
        TParamCtrlMap& m = *Base::CtrlMap;
        if (FClearMapFirst) m.Clear();
        m.BeginUpdate();
        struct End {
            TParamCtrlMap& M;
            ~End() { M.EndUpdate(); }
        } end{m};
        for (const int32_t c : {120, 123, 121})
            if (!m.GetController(cards::kKindCC, c)) m.AddMapping(cards::kKindCC, cards::kTargetController, c, c);
        std::string name;
        for (int32_t c = 0; c < 128; ++c) {
            if (c == 120 || c == 121 || c == 123 || m.GetController(cards::kKindCC, c)) continue;
            ControllerName(c, name);
            if (name.empty()) continue;
            m.AddMapping(cards::kKindCC, cards::kTargetAlias, c, c);
            if (TCCMapping* e = m.GetController(cards::kKindCC, c)) e->Label = name;
        }
        struct PassOn {
            int32_t Kind, Target;
            const char* Label;
        };
        for (const PassOn p : {PassOn{cards::kKindPitchBend, kPitchBendTarget, "Pitchbend"},
                               PassOn{cards::kKindKeyPressure, kKeyPressureTarget, "KeyAft"},
                               PassOn{cards::kKindChannelPressure, kChannelPressureTarget, "ChanAft"}}) {
            if (m.GetController(p.Kind, 0)) continue;
            m.AddMapping(p.Kind, cards::kTargetAlias, 0, p.Target);
            if (TCCMapping* e = m.GetController(p.Kind, 0)) e->Label = p.Label;
        }
    }

    // A change made in the card's own editor: set, then reported to whoever records it.
    bool SetParameterAutomated(int32_t Index, float Value) override
    {
        if (Index < First()) {
            Base::SetParameterNormalized(Index, Value);
            return true;
        }
        cards::PluginLock lock(*this);
        BeforeParameterChange();
        SetParameterNormalized(Index, Value);
        AnnounceAutomation(Index, Value);
        return true;
    }
    // The studio marks the song modified here.
    virtual void BeforeParameterChange() {}
    virtual void AnnounceAutomation(int32_t Index, float Value)
    {
        if constexpr (std::is_base_of_v<TDSPPLuginX, Base>) {
            if (Base::Host) Base::CallHost(cards::kHostParameter, float(Index));
        }
    }

    // ---- programs ----
    int64_t WriteProgramChunk(int32_t Program, TStream& Stream) override
    {
        const int64_t start = Stream.Position();
        WriteTag(Stream, "PgCn");
        WriteInt16(Stream, kProgramChunkVersion);
        const std::string name = TrimSpaces(Base::GetProgramName(Program));
        WriteLongStr(Stream, name);
        // An unnamed program is an empty slot, but the current one holds what the musician
        // hears, which must come back with the song.
        if (!name.empty() || Program == Base::CurrentProgram) FMaster->Root().WritePreset(Stream, Program, true);
        return Stream.Position() - start;
    }
    int64_t ReadProgramChunk(int32_t Program, TStream& Stream) override
    {
        const int64_t start = Stream.Position();
        if (!ReadTagIf(Stream, "PgCn")) return 0;
        const int16_t version = ReadInt16(Stream);
        const std::string name = ReadLongStr(Stream);
        Base::SetProgramName(Program, name);
        // The record says itself whether it is there (an unnamed current program has one).
        FMaster->Root().ReadPreset(Stream, Program, true);
        Base::UpgradeProgram(Program, version);
        return Stream.Position() - start;
    }

    // A bank chunk whose programs are read back by the design's own program chunk. A damaged
    // chunk leaves the card as it was.
    int64_t ReadChunk(TStream& Stream, int64_t Size, bool SingleProgram) override
    {
        if (SingleProgram) return Base::ReadChunk(Stream, Size, true);
        const int64_t start = Stream.Position();
        TMemoryStream before;
        Base::WriteChunk(before, false);
        int64_t read = 0;
        const bool ok = WhileLoading([&] {
            TBoundedStream s(Stream, Size > 0 ? std::min(Size, Stream.Remaining()) : Stream.Remaining());
            if (!ReadBankChunk(s)) return false;
            read = s.Position();
            return true;
        });
        if (ok) {
            Stream.SetPosition(start + read);
            if constexpr (std::is_base_of_v<TDSPPLuginX, Base>) {
                // The studio card's sub-presets follow inside the same size.
                const int64_t left = Size > 0 ? std::min(Size - read, Stream.Remaining()) : Stream.Remaining();
                if (left > 0) {
                    TBoundedStream rest(Stream, left);
                    Base::ReadSubPresetChunk(rest, true);
                    read += rest.Position();
                    Stream.SetPosition(start + read);
                }
            }
            return read;
        }
        before.SetPosition(0);
        WhileLoading([&] { return ReadBankChunk(before); });
        Stream.SetPosition(start);
        return 0;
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
    // A program file of the chunk form holds the design's own program chunk; the card base
    // reads every other form. A damaged chunk leaves the program as it was.
    bool ReadProgramFile(TStream& Stream) override
    {
        return WhileLoading([&] {
            const int64_t start = Stream.Position();
            uint8_t h[kProgramFileHeader];
            if (Stream.Remaining() < kProgramFileHeader) return Base::ReadProgramFile(Stream);
            Stream.ReadBuffer(h, kProgramFileHeader);
            if (BigEndian32(h) != FourCC('C', 'c', 'n', 'K') || BigEndian32(h + 8) != FourCC('F', 'P', 'C', 'h')) {
                Stream.SetPosition(start);
                return Base::ReadProgramFile(Stream);
            }
            const int64_t size =
                std::min<int64_t>(uint32_t(BigEndian32(h + kProgramFileHeader - 4)), Stream.Remaining());
            const int32_t program = Base::CurrentProgram;
            TMemoryStream before;
            WriteProgramChunk(program, before);
            int64_t read = 0;
            try {
                TBoundedStream chunk(Stream, size);
                read = ReadProgramChunk(program, chunk);
            } catch (const EStreamError&) {
                read = 0;
            }
            if (read == 0) {
                before.SetPosition(0);
                ReadProgramChunk(program, before);
                Stream.SetPosition(start);
                return false;
            }
            Stream.SetPosition(start + kProgramFileHeader + size);
            Base::ParametersDirty = true;
            return true;
        });
    }

    // Named design presets become the programs of their number.
    void CapturePresets()
    {
        FMaster->BeginLoad();
        Lock();
        const int16_t current = Base::CurrentProgram;
        std::vector<std::string> names = FMaster->Root().PresetsToPrograms([this](int32_t Program) {
            if (!Base::ValidProgram(Program)) return false;
            Base::CurrentProgram = int16_t(Program);
            return true;
        });
        Base::CurrentProgram = current;
        TakePresetPrograms(names);
        Unlock();
        FMaster->EndLoad();
        FMaster->CompileIfPending();
    }
    int32_t ProgramsHeld() const override { return int32_t(Base::Programs.size()); }
    void TakePresetPrograms(std::vector<std::string>& Names) override
    {
        for (size_t i = 0; i < Names.size() && Base::ValidProgram(int32_t(i)); ++i)
            if (!Names[i].empty()) std::swap(Base::Programs[i].Name, Names[i]);
        PresetsCaptured = true;
    }

private:
    // The card chunk's options, controller map and programs; false on damage.
    bool ReadBankChunk(TStream& S)
    {
        try {
            if (!ReadTagIf(S, kCardChunkTag)) return false;
            const int16_t version = ReadInt16(S);
            int16_t options[4] = {int16_t(Base::ResetCCMode), Base::ThemeChoice, Base::TempoSyncMode,
                                  Base::ModResolution};
            for (int i = 0; i < 4; ++i)
                if (version >= kCardOptionsSince[i]) options[i] = ReadInt16(S);
            TParamCtrlMap map(nullptr);
            const bool hasMap = map.Read(S) > 0;
            const int32_t count = ReadCount(S, kMinDesignProgramChunk, "design chunk: program count");
            cards::LoadBracket load(*this);
            Base::ResetCCMode = options[0];
            Base::ThemeChoice = uint8_t(options[1]);
            Base::TempoSyncMode = uint8_t(options[2]);
            Base::ModResolution = uint8_t(options[3]);
            if (hasMap) {
                Base::CtrlMap->BeginUpdate();
                Base::CtrlMap->TakeFrom(map);
                Base::CtrlMap->EndUpdate();
            }
            for (int32_t i = 0; i < count && Base::ValidProgram(i); ++i)
                if (ReadProgramChunk(i, S) == 0) return false;
        } catch (const EStreamError&) {
            return false;
        }
        return true;
    }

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

    void Describe(TSPGuiControl& Control, int32_t Index)
    {
        DescribeInfo(Control, Base::ParamInfo(Index));
        MapControl(Control, Index);
    }
    static void DescribeInfo(const TSPGuiControl& Control, TParamInfo& d)
    {
        d = TParamInfo{};
        d.ProgramIndependent = 1;
        d.Min = Control.Minimum;
        d.Max = Control.Maximum;
        d.Step = 1.0f;
        ControlIntRange(Control, d.Kind, d.IntMin, d.IntMax);
        d.Name = Control.Caption.substr(0, cards::kParamNameLength);
        d.Hint = Control.Description.substr(0, cards::kParamHintLength);
    }
    // The controller numbers that reach the control's parameter.
    void MapControl(const TSPGuiControl& Control, int32_t Index)
    {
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

    // Under the lock, from RebuildParameters: the tables PrepareParameters made for the
    // design's controls as they are numbered now swapped in, the card's own values carried
    // over; false, and nothing changed, when none were made for them.
    bool TakePreparedParameters()
    {
        if constexpr (std::is_base_of_v<TDSPBasePlugin, Base>) {
            PreparedTables* p = FPrepared.get();
            if (!p || p->Taken || p->Controls != FMaster->Parameters()) return false;
            p->Taken = true;
            const size_t own = size_t(First()), count = p->Infos.size();
            for (size_t i = 0; i < own && i < Base::ParamStates.size(); ++i)
                p->States[i] = Base::ParamStates[i];
            for (size_t j = 0; j < p->Programs.size() && j < Base::Programs.size(); ++j)
                for (size_t i = 0; i < own && i < Base::Programs[j].Values.size(); ++i)
                    p->Programs[j].Values[i] = Base::Programs[j].Values[i];
            Base::SetParameterCount(int32_t(count));
            if (Base::CtrlMap) {
                Base::CtrlMap->Clear();
                Base::CtrlMap->BeginUpdate();
            }
            // The same descriptor array while the count stays: its rows are swapped, not copied.
            Base::SetParamInfoCount(int32_t(count));
            Base::ParamInfos->Items.swap(p->Infos);
            Base::ParamStates.swap(p->States);
            Base::Programs.swap(p->Programs);
            for (size_t i = 0; i < p->Controls.size(); ++i)
                MapControl(*p->Controls[i], First() + int32_t(i));
            if (Base::CtrlMap) {
                FClearMapFirst = false;
                DefaultControllerMap();
                FClearMapFirst = true;
                Base::CtrlMap->EndUpdate();
            }
            Base::ControllerMapChanged();
            AfterRebuildParameters();
            return true;
        }
        return false;
    }

    // The parameter tables for a hand-over, made before its lock step; after the step they hold
    // what they replaced, freed outside it.
    struct PreparedTables {
        std::vector<TSPGuiControl*> Controls;
        std::vector<TParamInfo> Infos;
        std::vector<TParamState> States;
        TDSPPluginPrograms Programs;
        bool Taken = false;
    };
    std::unique_ptr<PreparedTables> FPrepared;
    std::unique_ptr<TSPMaster> FMaster;
    // False only while the parameters are rebuilt: the default map then adds to the controls' own.
    bool FClearMapFirst = true;
};

} // namespace sct
