/*
 * Owns the song's SysEx banks as plain pointers in a list, stores them as a tagged chunk and sends
 * them by id. Sending looks a bank up, fits its port to the outputs present and hands the bytes to
 * one output shared by the process. That output is installed through SetSysExOutput, is not owned
 * here and has to outlive its use. Until one is installed, sending does nothing.
 */
#include "song/sysx_banks.h"

#include <algorithm>
#include <atomic>

#include "foundation/stream_helpers.h"
#include "platform/user_interface.h"
#include "song/chunk_fields.h"
#include "soundengine/media_errors.h"
#include "soundengine/midi_driver.h"
#include "soundengine/sound_engine_types.h"

namespace {

constexpr int32_t kSYSxVersion = 1;
// Atomic because SendBank may load it on the audio thread while another thread installs an output.
// This covers the pointer, not the life of the object behind it.
std::atomic<song::SysExOutput*> gOutput{nullptr};

} // namespace

void song::SetSysExOutput(SysExOutput* output) { gOutput.store(output); }

song::SysExOutput* song::InstalledSysExOutput() { return gOutput.load(); }

int32_t song::EngineSysExOutput::PortCount()
{
    // A gap anywhere in the chain counts as no ports, on which SendBank gives up quietly.
    return client_ && client_->Ports && client_->Ports->MidiOut ? client_->Ports->MidiOut->Count : 0;
}

int32_t song::EngineSysExOutput::SendLong(int32_t port, const uint8_t* bytes, uint32_t count)
{
    return EngineMidiOutLongEntry(client_, port, bytes, count);
}

TSysXBank* CloneSysXBank(const TSysXBank* bank) { return bank ? new TSysXBank(*bank) : nullptr; }

namespace {
// The initialiser runs at program start and registers how a bank is copied for rlSysXBanks; the
// constant itself exists just to make that call happen.
[[maybe_unused]] const bool kBanksCopy = RegisterRecordCopy(
    rlSysXBanks, [](const void* bank) -> void* { return CloneSysXBank(static_cast<const TSysXBank*>(bank)); });
}

TSysXBanks::~TSysXBanks()
{
    FDestroying = true;
    TSysXBanks::Clear();
}

void TSysXBanks::Clear()
{
    fnd::FreeItemsBackToFront<TSysXBank>(*this, [](TSysXBank* b) { delete b; });
    TList::Clear();
}

void TSysXBanks::Assign(const TSysXBanks& other)
{
    // The other list must not be this one, which is emptied before the copying starts.
    Clear();
    for (int32_t i = 0; i < other.Count(); ++i)
        Add(CloneSysXBank(other.GetBank(i)));
}

TSysXBank* TSysXBanks::FindById(int32_t id) const
{
    for (int32_t i = 0; i < Count(); ++i)
        if (GetBank(i) && GetBank(i)->Id == id) return GetBank(i);
    return nullptr;
}

void TSysXBanks::DeleteById(int32_t id)
{
    TSysXBank* b = FindById(id);
    if (!b) return;
    // The slot goes while the pointer can still be looked up, then the record is freed. With
    // duplicate ids only the first match goes.
    Delete(IndexOf(b));
    delete b;
}

void TSysXBanks::Sort()
{
    // The stable order keeps banks with equal ids in sequence, so FindById still finds the same
    // one first.
    std::stable_sort(Items(), Items() + Count(),
                     [](void* a, void* b) { return static_cast<TSysXBank*>(a)->Id < static_cast<TSysXBank*>(b)->Id; });
}

void TSysXBanks::SendBank(int32_t id)
{
    const TSysXBank* bank = FindById(id);
    song::SysExOutput* out = gOutput.load();
    if (!bank || !out) return;
    const int32_t ports = out->PortCount();
    if (ports <= 0 || bank->Bytes.empty()) return;
    // Wraps the stored port into the outputs present: with two outputs port 3 goes to 1, and with
    // a single one the default port 1 goes to 0.
    const int32_t port = bank->Port % ports;
    const int32_t error = out->SendLong(port, bank->Bytes.data(), uint32_t(bank->Bytes.size()));
    // The play clock sends the song's SysEx events from the audio thread, which must not
    // build a message box; there a refused send is dropped.
    if (error && plat::IsGuiThread()) ReportMMError("MidiOutLongMsg", uint32_t(error));
}

void TSysXBanks::SendAll()
{
    for (int32_t i = 0; i < Count(); ++i)
        if (GetBank(i)) SendBank(GetBank(i)->Id);
}

int64_t TSysXBanks::SaveToStream(TStream& s)
{
    const int64_t start = s.Position();
    WriteTag(s, "SYSx");
    WriteUInt16(s, kSYSxVersion);
    WriteInt32(s, Count());
    for (int32_t i = 0; i < Count(); ++i) {
        const TSysXBank* b = GetBank(i);
        WriteLongStr(s, b->Name);
        WriteInt16(s, b->Id);
        WriteByte(s, b->Flag);
        WriteByte(s, b->Port);
        WriteInt32(s, int32_t(b->Bytes.size()));
        if (!b->Bytes.empty()) s.WriteBuffer(b->Bytes.data(), int64_t(b->Bytes.size()));
    }
    return s.Position() - start;
}

int64_t TSysXBanks::LoadFromStream(TStream& s)
{
    const int64_t start = s.Position();
    song::ListUpdate u(*this);
    Clear();
    // The list is already empty at this point, so a stream without the chunk leaves no banks and
    // returns 0.
    if (!ReadTagIf(s, "SYSx")) return 0;
    // A chunk cut short ends the loading without an error: banks read in full stay, and the
    // half-read one is freed by its unique_ptr.
    try {
        ReadUInt16(s);
        const int32_t count = ReadInt32(s);
        for (int32_t i = 0; i < count; ++i) {
            auto bank = std::make_unique<TSysXBank>();
            bank->Name = song::StoredName(ReadLongStr(s));
            bank->Id = ReadInt16(s);
            bank->Flag = ReadByte(s);
            bank->Port = ReadByte(s);
            const int32_t size = ReadInt32(s);
            if (size > 0) {
                // Comes before the resize, so a damaged size is refused before memory is taken for
                // it.
                s.RequireRemaining(size);
                bank->Bytes.resize(size_t(size));
                s.ReadBuffer(bank->Bytes.data(), size);
            }
            Add(bank.release());
        }
    } catch (const EReadError&) {
    }
    return s.Position() - start;
}
