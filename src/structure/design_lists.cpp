/*
 * Stores one design level as a binary stream and builds it again, with a writer and a reader for
 * each kind of record that must agree byte for byte on order and width. WriteModules and
 * ReadModules go through the level's modules, whose records hold processor info, ports and the
 * module's own data. A custom processor's record also contains its whole nested level. Connections
 * form a separate list that names modules by ID, so ReadConnections needs the modules on the level
 * first. Info, port, property and module records end in a length-prefixed extension, which is
 * written empty and skipped on reading.
 */
#include "structure/design_lists.h"

#include "spmodules/decoration_modules.h"

#include "foundation/stream_helpers.h"
#include "foundation/streams.h"
#include "spmodules/channel_modules.h"
#include "spmodules/sp_base.h"
#include "structure/custom_processor.h"
#include "structure/module_factory.h"
#include "structure/structure_files.h"
#include "structure/sp_list.h"

namespace {

constexpr int64_t kReservedInfoBytes = 16;
constexpr size_t kPortTextLimit = 32;
// Smallest records, for the counts a list claims.
constexpr int64_t kMinModuleRecord = 60;
constexpr int64_t kMinPortRecord = 60;
// Four 32-bit integers: destination ID, input, source ID, output.
constexpr int64_t kConnectionRecord = 16;
constexpr int64_t kMinPropertyRecord = 22;

// Shared by the property writer and reader, so both pick the same width for a kind.
bool FourByteKind(int16_t Kind) { return Kind == 2 || (Kind >= 5 && Kind <= 15); }

void SkipExtension(TStream& S)
{
    // The count is a number of bytes. The writers here store 0, which moves nothing; a record with
    // 8 extra bytes is stepped over, and the next read starts at the right place.
    const int32_t n = ReadCount(S, 1, "extension");
    S.Seek(n, soCurrent);
}

// The stored fields of a port record, laid over a port the module made itself.
void CopyPortRecord(const TSPIOPort& From, TSPIOPort& To)
{
    // Connections is left out on purpose of the record format: the stream keeps links in their own
    // list, so the target port retains whatever it already has.
    To.Name = From.Name;
    To.Label = From.Label;
    To.Description = From.Description;
    To.Disabled = From.Disabled;
    To.Kind = From.Kind;
    To.Visible = From.Visible;
    To.Minimum = From.Minimum;
    To.Maximum = From.Maximum;
    To.Default = From.Default;
    To.Step = From.Step;
    To.ValueKind = From.ValueKind;
    To.Stored = From.Stored;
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
    // ReadProcessorInfo seeks over the same number of bytes without looking at them, so both must
    // use the one constant.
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
    Info.Description = ReadVersionedText(S, Version);
    Info.Name = ReadStr16(S);
    Info.ID = ReadInt32(S);
    S.Seek(kReservedInfoBytes, soCurrent);
    SkipExtension(S);
    Info.NewProcessor = false;
}

void WritePortRecord(TStream& S, const TSPIOPort& Port)
{
    // The limit is applied on both sides: a 40-byte name is stored as its first 32, and a longer
    // one found in a stream is cut the same way when read.
    WriteTrimmedStr16(S, Port.Name.substr(0, kPortTextLimit));
    WriteTrimmedStr16(S, Port.Label.substr(0, kPortTextLimit));
    WriteLongStr(S, Port.Description);
    WriteByte(S, Port.Disabled ? 1 : 0);
    WriteByte(S, Port.Kind);
    WriteByte(S, Port.Visible ? 1 : 0);
    // The order minimum, maximum, default, step is fixed by the reader, which takes the four
    // values back one at a time.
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
    Port.Description = sct::ReadVersionedText(S, Version);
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

void WritePropertyRecord(TStream& S, const TPropertyRecord& Property)
{
    WriteTrimmedStr16(S, Property.Name);
    WriteTrimmedStr16(S, Property.Hint);
    WriteInt16(S, Property.Kind);
    // Kind decides how many bytes follow, and a kind outside these branches stores none. Kind 7
    // with value 12.7 is written as the 32-bit integer 12, since the conversion drops the
    // fraction. A branch changed here needs the same change in ReadPropertyRecord, or everything
    // after the value is read from the wrong place.
    if (Property.Kind == 1)
        WriteByte(S, Property.Value != 0 ? 1 : 0);
    else if (FourByteKind(Property.Kind))
        WriteInt32(S, int32_t(Property.Value));
    else if (Property.Kind == 3)
        S.WriteBuffer(&Property.Value, 8);
    else if (Property.Kind == 4)
        WriteTrimmedStr16(S, Property.Text);
    S.WriteBuffer(Property.Stored.data(), int64_t(Property.Stored.size()));
    WriteInt32(S, 0);
}

void ReadPropertyRecord(TStream& S, TPropertyRecord& Property, const std::string& Version)
{
    (void)Version;
    Property.Name = ReadStr16(S);
    Property.Hint = ReadStr16(S);
    Property.Kind = ReadInt16(S);
    // Cleared first so that a reused record of a kind without a value, or with only text, does not
    // keep its earlier content.
    Property.Value = 0;
    Property.Text.clear();
    if (Property.Kind == 1)
        Property.Value = ReadByte(S);
    else if (FourByteKind(Property.Kind))
        Property.Value = ReadInt32(S);
    else if (Property.Kind == 3)
        S.ReadBuffer(&Property.Value, 8);
    else if (Property.Kind == 4)
        Property.Text = ReadStr16(S);
    S.ReadBuffer(Property.Stored.data(), int64_t(Property.Stored.size()));
    SkipExtension(S);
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
    // Inputs come before outputs, each with its own count, as ReadModuleRecord expects.
    for (auto* ports : {&Module.Inputs, &Module.Outputs}) {
        WriteInt32(S, int32_t(ports->size()));
        for (const TSPIOPort& p : *ports)
            WritePortRecord(S, p);
    }
    // The type of the module, not a tag in the stream, selects this part. The reader makes the
    // same casts in the same order on the module it creates from TypeId.
    if (auto* custom = dynamic_cast<TCustomSignalProcessor*>(&Module)) {
        WritePictureBlock(S, custom->Picture, custom->PictureFileName);
        WriteDesignList(S, custom->NestedLevel(), false, false);
    } else if (auto* picture = dynamic_cast<TSPPicture*>(&Module)) {
        WritePictureBlock(S, picture->Picture, picture->PictureFileName);
    }
    Module.WriteDataToStream(S);
    WriteInt32(S, 0);
}

TSPBAse& ReadModuleRecord(TStream& S, TSPList& Level, const std::string& Version)
{
    TProcessorInfo info;
    ReadProcessorInfo(S, info, Version);
    // The module has to exist before the rest is read, because its class decides what the
    // remaining bytes mean. Processor is used only after creation succeeds.
    if (!Level.CreateProcessor(info)) throw EReadError(Level.LastError);
    TSPBAse& m = *info.Processor;
    m.MultiVoice = ReadByte(S) != 0;
    m.Disabled = ReadByte(S) != 0;
    // Records older than 1.63 carry a property list between the flags and the ports: "1.62" enters
    // this block, "3.01" goes straight on to the ports.
    if (!spm::VersionAtLeast(Version, "1.63")) {
        const int32_t n = ReadCount(S, kMinPropertyRecord, "properties");
        std::vector<TSPOldProperty> old;
        for (int32_t i = 0; i < n; ++i) {
            TPropertyRecord p;
            ReadPropertyRecord(S, p, Version);
            // Only value and text are passed on, so a property is known to the module by its
            // position in the list.
            old.push_back({float(p.Value), p.Text});
        }
        if (!old.empty()) m.AssignOldProperties(old);
    }
    auto* custom = dynamic_cast<TCustomSignalProcessor*>(&m);
    // A custom processor's ports come from the port modules of its nested level, so its
    // records wait until that level is read.
    std::vector<TSPIOPort> held[2];
    for (int side = 0; side < 2; ++side) {
        std::vector<TSPIOPort>& ports = side == 0 ? m.Inputs : m.Outputs;
        const int32_t n = ReadCount(S, kMinPortRecord, "ports");
        // Records beyond the ports the module has are read and dropped.
        for (int32_t i = 0; i < n; ++i) {
            // Takes the surplus so the stream still advances: with two ports and three records,
            // the record at index 2 lands here.
            TSPIOPort spare;
            if (custom) {
                ReadPortRecord(S, held[side].emplace_back(), Version);
                continue;
            }
            ReadPortRecord(S, size_t(i) < ports.size() ? ports[size_t(i)] : spare, Version);
        }
    }
    if (custom) {
        if (!ReadPictureBlock(S, custom->Picture, custom->PictureFileName))
            throw EReadError("Custom processor picture is missing");
        std::string nestedVersion;
        // The nested list reports its own version separately; the rest of this record is still
        // read with the outer Version.
        if (!ReadDesignList(S, custom->NestedLevel(), nestedVersion)) throw EReadError(custom->NestedLevel().LastError);
        // Must follow the nested read and precede the copying, which needs the ports it makes.
        // Records are then matched by index, and the shorter of the two lists ends the loop.
        custom->RebuildPorts();
        for (int side = 0; side < 2; ++side) {
            std::vector<TSPIOPort>& ports = side == 0 ? m.Inputs : m.Outputs;
            for (size_t i = 0; i < held[side].size() && i < ports.size(); ++i)
                CopyPortRecord(held[side][i], ports[i]);
        }
    } else if (auto* picture = dynamic_cast<TSPPicture*>(&m)) {
        if (!ReadPictureBlock(S, picture->Picture, picture->PictureFileName))
            throw EReadError("Picture module picture is missing");
    }
    m.ReadDataFromStream(S, Version);
    SkipExtension(S);
    return m;
}

void WriteModules(TStream& S, TSPList& Level, bool SelectedOnly)
{
    // The number of modules is known only after the selection filter, so a zero holds the place
    // and is overwritten later. With two of five modules selected, the count becomes 2. This needs
    // a stream that can seek, and the position must return to the end or the next write would
    // overwrite the records.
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
    // Marks where the new modules begin. If the level held four and the third new record fails,
    // everything from index 4 is dropped and the first four stay. The stream position is not
    // restored.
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
            // An input stores at most one link, its first; an unconnected input stores nothing and
            // is not counted.
            if (p.Connections.empty() || !p.Connections.front().Module) continue;
            // Output 1 of module 3 feeding input 0 of module 7 is stored as 7, 0, 3, 1.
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
        // All four numbers are already consumed, so a dropped record does not shift the next one.
        // The range checks also come before the narrowing to 16 bits below: on a module with two
        // inputs, input 2 is rejected.
        if (!dest || !source || input < 0 || input >= dest->InputCount() || output < 0 ||
            output >= source->OutputCount())
            continue;
        dest->ConnectInput(int16_t(input), int16_t(output), source);
    }
}

} // namespace sct
