#include "structure/design_lists.h"

#include "foundation/stream_helpers.h"
#include "foundation/streams.h"
#include "spmodules/channel_modules.h"
#include "spmodules/sp_base.h"
#include "structure/module_factory.h"
#include "structure/sp_list.h"

namespace {

constexpr int64_t kReservedInfoBytes = 16;
constexpr size_t kPortTextLimit = 32;
// Smallest records, for the counts a list claims.
constexpr int64_t kMinModuleRecord = 60;
constexpr int64_t kMinPortRecord = 60;
constexpr int64_t kConnectionRecord = 16;

void SkipExtension(TStream& S)
{
    const int32_t n = ReadCount(S, 1, "extension");
    S.Seek(n, soCurrent);
}

std::string ReadText(TStream& S, const std::string& Version)
{
    return spm::VersionAtLeast(Version, "1.48") ? ReadLongStr(S) : ReadStr16(S);
}

} // namespace

namespace sct {

void WriteProcessorInfo(TStream& S, const TProcessorInfo& Info)
{
    WriteInt32(S, Info.X);
    WriteInt32(S, Info.Y);
    WriteInt32(S, Info.PanelX);
    WriteInt32(S, Info.PanelY);
    WriteInt32(S, Info.TypeId);
    WriteLongStr(S, Info.Description);
    WriteTrimmedStr16(S, Info.Name);
    WriteInt32(S, Info.ID);
    for (int64_t i = 0; i < kReservedInfoBytes; ++i)
        WriteByte(S, 0);
    WriteInt32(S, 0);
}

void ReadProcessorInfo(TStream& S, TProcessorInfo& Info, const std::string& Version)
{
    Info.X = ReadInt32(S);
    Info.Y = ReadInt32(S);
    Info.PanelX = ReadInt32(S);
    Info.PanelY = ReadInt32(S);
    Info.TypeId = ReadInt32(S);
    Info.Description = ReadText(S, Version);
    Info.Name = ReadStr16(S);
    Info.ID = ReadInt32(S);
    S.Seek(kReservedInfoBytes, soCurrent);
    SkipExtension(S);
    Info.NewProcessor = false;
}

void WritePortRecord(TStream& S, const TSPIOPort& Port)
{
    WriteTrimmedStr16(S, Port.Name.substr(0, kPortTextLimit));
    WriteTrimmedStr16(S, Port.Label.substr(0, kPortTextLimit));
    WriteLongStr(S, Port.Description);
    WriteByte(S, Port.Disabled ? 1 : 0);
    WriteByte(S, Port.Kind);
    WriteByte(S, Port.Visible ? 1 : 0);
    for (float v : {Port.Minimum, Port.Maximum, Port.Default, Port.Step})
        WriteExtended(S, v);
    WriteInt16(S, Port.ValueKind);
    S.WriteBuffer(Port.Stored.data(), int64_t(Port.Stored.size()));
    WriteInt32(S, 0);
}

void ReadPortRecord(TStream& S, TSPIOPort& Port, const std::string& Version)
{
    Port.Name = ReadStr16(S).substr(0, kPortTextLimit);
    Port.Label = ReadStr16(S).substr(0, kPortTextLimit);
    Port.Description = ReadText(S, Version);
    Port.Disabled = ReadByte(S) != 0;
    Port.Kind = ReadByte(S);
    Port.Visible = ReadByte(S) != 0;
    Port.Minimum = ReadExtended(S);
    Port.Maximum = ReadExtended(S);
    Port.Default = ReadExtended(S);
    Port.Step = ReadExtended(S);
    Port.ValueKind = ReadInt16(S);
    S.ReadBuffer(Port.Stored.data(), int64_t(Port.Stored.size()));
    SkipExtension(S);
    Port.ClearFlags();
}

void WriteModuleRecord(TStream& S, TSPBAse& Module)
{
    TProcessorInfo info;
    info.X = Module.BoxLeft;
    info.Y = Module.BoxTop;
    info.PanelX = Module.PanelLeft;
    info.PanelY = Module.PanelTop;
    info.TypeId = Module.ModuleType;
    info.Description = Module.Description;
    info.Name = Module.Name;
    info.ID = Module.ProcessorID;
    WriteProcessorInfo(S, info);
    WriteByte(S, Module.MultiVoice ? 1 : 0);
    WriteByte(S, Module.Disabled ? 1 : 0);
    for (auto* ports : {&Module.Inputs, &Module.Outputs}) {
        WriteInt32(S, int32_t(ports->size()));
        for (const TSPIOPort& p : *ports)
            WritePortRecord(S, p);
    }
    Module.WriteDataToStream(S);
    WriteInt32(S, 0);
}

TSPBAse& ReadModuleRecord(TStream& S, TSPList& Level, const std::string& Version)
{
    TProcessorInfo info;
    ReadProcessorInfo(S, info, Version);
    if (!Level.CreateProcessor(info)) throw EReadError(Level.LastError);
    TSPBAse& m = *info.Processor;
    m.MultiVoice = ReadByte(S) != 0;
    m.Disabled = ReadByte(S) != 0;
    if (!spm::VersionAtLeast(Version, "1.63")) throw EReadError("Module lists before version 1.63 are not read here");
    for (auto* ports : {&m.Inputs, &m.Outputs}) {
        const int32_t n = ReadCount(S, kMinPortRecord, "ports");
        // Records beyond the ports the module has are read and dropped.
        for (int32_t i = 0; i < n; ++i) {
            TSPIOPort spare;
            ReadPortRecord(S, size_t(i) < ports->size() ? (*ports)[size_t(i)] : spare, Version);
        }
    }
    m.ReadDataFromStream(S, Version);
    SkipExtension(S);
    return m;
}

void WriteModules(TStream& S, TSPList& Level, bool SelectedOnly)
{
    const int64_t countAt = S.Position();
    WriteInt32(S, 0);
    int32_t written = 0;
    for (int32_t i = 0; i < Level.ProcessorCount(); ++i) {
        TSPBAse& m = Level.Processor(i);
        if (SelectedOnly && !m.Selected) continue;
        WriteModuleRecord(S, m);
        ++written;
    }
    const int64_t end = S.Position();
    S.SetPosition(countAt);
    WriteInt32(S, written);
    S.SetPosition(end);
}

void ReadModules(TStream& S, TSPList& Level, const std::string& Version)
{
    const int32_t before = Level.ProcessorCount();
    try {
        const int32_t n = ReadCount(S, kMinModuleRecord, "modules");
        for (int32_t i = 0; i < n; ++i)
            ReadModuleRecord(S, Level, Version);
    } catch (...) {
        Level.DropProcessorsFrom(before);
        throw;
    }
}

void WriteConnections(TStream& S, TSPList& Level)
{
    const int64_t countAt = S.Position();
    WriteInt32(S, 0);
    int32_t written = 0;
    for (int32_t i = 0; i < Level.ProcessorCount(); ++i) {
        TSPBAse& m = Level.Processor(i);
        if (m.ModuleType == kInputChannelType) continue;
        for (int16_t in = 0; in < m.InputCount(); ++in) {
            const TSPIOPort& p = m.Input(in);
            if (p.Connections.empty() || !p.Connections.front().Module) continue;
            WriteInt32(S, m.ProcessorID);
            WriteInt32(S, in);
            WriteInt32(S, p.Connections.front().Module->ProcessorID);
            WriteInt32(S, p.Connections.front().Port);
            ++written;
        }
    }
    const int64_t end = S.Position();
    S.SetPosition(countAt);
    WriteInt32(S, written);
    S.SetPosition(end);
}

void ReadConnections(TStream& S, TSPList& Level)
{
    const int32_t n = ReadCount(S, kConnectionRecord, "connections");
    for (int32_t i = 0; i < n; ++i) {
        const int32_t destId = ReadInt32(S);
        const int32_t input = ReadInt32(S);
        const int32_t sourceId = ReadInt32(S);
        const int32_t output = ReadInt32(S);
        TSPBAse* dest = Level.FindProcessorMapped(destId);
        TSPBAse* source = Level.FindProcessorMapped(sourceId);
        if (!dest || !source || input < 0 || input >= dest->InputCount() || output < 0 ||
            output >= source->OutputCount())
            continue;
        dest->ConnectInput(int16_t(input), int16_t(output), source);
    }
}

} // namespace sct
