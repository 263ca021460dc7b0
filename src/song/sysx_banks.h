#pragma once

// The song's System Exclusive banks, sent by id.

#include <cstdint>
#include <string>

#include "foundation/streams.h"
#include "song/event_record.h"
#include "song/sequencer_list.h"

struct TSoundEngineClient;

struct TSysXBank {
    std::string Name;
    int16_t Id = 0;
    uint8_t Flag = 0;
    uint8_t Port = 1;
    TCharString Bytes;
};

TSysXBank* CloneSysXBank(const TSysXBank* bank);

class TSysXBanks : public TSequencerList {
public:
    using TSequencerList::TSequencerList;
    ~TSysXBanks() override;

    void Clear() override;
    virtual void Assign(const TSysXBanks& other);

    TSysXBank* GetBank(int32_t index) const { return static_cast<TSysXBank*>(Get(index)); }
    TSysXBank* FindById(int32_t id) const;
    void DeleteById(int32_t id);
    void Sort();
    void SendBank(int32_t id);
    void SendAll();
    // The bank dialog as the undoable step "Edit SysX Banks", kept and the song marked
    // modified on Ok; false while no dialog is installed.
    bool Edit();
    // The bank chosen in the dialog, or -1.
    // Kept for its callers: the bank dialog as a chooser.
    int32_t SelectBank();

    int64_t LoadFromStream(TStream& s);
    int64_t SaveToStream(TStream& s);
};

namespace song {

// Where banks are sent: the sound engine's MIDI outputs in the program, a sink in tests.
class SysExOutput {
public:
    virtual ~SysExOutput() = default;
    virtual int32_t PortCount() = 0;
    // 0, or a multimedia error code.
    virtual int32_t SendLong(int32_t port, const uint8_t* bytes, uint32_t count) = 0;
};

class EngineSysExOutput final : public SysExOutput {
public:
    explicit EngineSysExOutput(TSoundEngineClient* client) : client_(client) {}
    int32_t PortCount() override;
    int32_t SendLong(int32_t port, const uint8_t* bytes, uint32_t count) override;

private:
    TSoundEngineClient* client_;
};

// Not owned; nullptr: banks go nowhere, as without output ports.
void SetSysExOutput(SysExOutput* output);
// Test seam: the output set last.
SysExOutput* InstalledSysExOutput();

} // namespace song
