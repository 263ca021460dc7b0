/*
 * Keeps the envelopes and value maps of every program's oscillators, and copies, stores and
 * restores them along with the card's pictures and sampler bank name. The objects are owned here
 * in flat arrays, while the card and its voices hold plain pointers to them, so replacing one in
 * the current program must be followed by an attach that repoints the voices. Reading has two
 * steps: a parse builds new objects apart from the card, then a commit swaps them in under the
 * plugin lock. A restored bank is opened later, through a posted request. The last function moves
 * and resets parameters of older program versions.
 */
#include "cards/pam/pam_state.h"

#include <algorithm>
#include <array>

#include "audiofiles/audio_files_history.h"
#include "cards/pam/pam_param_table.h"
#include "cards/pam/pam_placement.h"
#include "dsp/mp_envelope_data.h"
#include "dsp/picture_source.h"
#include "dsp/value_maps.h"
#include "foundation/file_utils.h"
#include "foundation/folders.h"
#include "foundation/paths.h"
#include "foundation/stream_helpers.h"
#include "foundation/streams.h"
#include "foundation/system_utils.h"
#include "platform/path_lookup.h"
#include "platform/user_interface.h"
#include "plugins/menu_items.h"
#include "sampler/sampler.h"
#include "sampler/sampler_banks.h"
#include "sampler/sampler_card_base.h"
#include "sampler/instrument_player.h"
#include "synthengine/seq64_roles.h"

namespace pam {

namespace {

constexpr char kOscDataTag[] = "osCd";
constexpr char kProgramTag[] = "PamX";
constexpr char kStateTag[] = "xcHk";
constexpr int16_t kBlockVersion = 1;
// A counted entry holds at least its Int32 slot and a 4-byte tag.
constexpr int64_t kMinEntryBytes = 8;
// A picture block holds at least its tag, version and two flags.
constexpr int64_t kMinImageBytes = 8;
constexpr int32_t kStringPositionSlot = 19;
constexpr uint8_t kSineWave = 1;
// The wave-bank list of the paths setup.
constexpr int32_t kWaveBankPathKind = 1;

bool ValidOsc(int32_t Osc) { return Osc >= 0 && Osc < kOscCount; }
bool ValidProgram(int32_t Program) { return Program >= 0 && Program < kProgramCount; }

// Writes a placeholder count, then the entries, then the count they came to.
template <class F> void WriteCounted(TStream& S, F&& WriteEntries)
{
    // The count is not known beforehand because the writers leave out default objects. The stream
    // must be able to seek: the count is patched in afterwards, and the position then returns to
    // the end so that later writes append.
    const int64_t at = S.Position();
    WriteInt32(S, 0);
    const int32_t n = WriteEntries();
    const int64_t end = S.Position();
    S.SetPosition(at);
    WriteInt32(S, n);
    S.SetPosition(end);
}

// Stored names may carry "\" folders.
std::string BareFileName(const std::string& path)
{
    const size_t at = path.find_last_of("/\\");
    return at == std::string::npos ? path : path.substr(at + 1);
}

} // namespace

// Parsing, creating on demand and copying between programs all get their objects here, so a slot
// holds the same class in every program. CopyProgramData relies on that when it assigns one object
// to another.
std::unique_ptr<TMPEnvelopeData> NewSlotEnvelope(int32_t Slot)
{
    if (Slot < kFirstWaveSlot) return std::make_unique<TMPEnvelopeData>();
    return std::make_unique<TMPOscWaveData>();
}

std::unique_ptr<TValueMap> NewSlotValueMap(int32_t Slot)
{
    // The harmonics' levels, then their DC offsets, fine tunings and phases.
    enum ValueMapSlot : int32_t { kLevelsSlot = 0, kDCSlot = 1, kFineSlot = 2, kPhaseSlot = 3 };
    switch (Slot) {
    case kLevelsSlot:
        return std::make_unique<THarmonicsValueMap>();
    case kPhaseSlot:
        return std::make_unique<TUnsignedValueMap>();
    default:
        return std::make_unique<TSignedValueMap>();
    }
}

// Returns false when the tag is not there and throws on broken data, with the stream set back to
// the block's start. Block is assigned only after the last entry was read, so a failed read leaves
// the caller's copy as it was.
bool ParseOscData(TStream& S, TOscDataBlock& Block)
{
    const int64_t start = S.Position();
    if (!ReadTagIf(S, kOscDataTag)) return false;
    TOscDataBlock in;
    try {
        ReadInt16(S); // every version so far reads the same
        // A count is checked against the smallest size its entries can have: 100 entries need at
        // least 800 bytes after the count. This stops a damaged count before the loop starts.
        const int32_t n = ReadCount(S, kMinEntryBytes, "osCd block: envelope count beyond the data");
        for (int32_t k = 0; k < n; ++k) {
            const int32_t slot = ReadInt32(S);
            if (slot >= kOscEnvCount) ShowInfoMessage("Err: Env index to high");
            if (slot < 0 || slot >= kOscEnvCount) throw EReadError("osCd block: envelope slot out of range");
            auto e = NewSlotEnvelope(slot);
            if (e->LoadFromStream(S) == 0) throw EReadError("osCd block: an envelope entry without its envelope");
            // A slot that occurs twice is kept twice here; the commit stores the entries in order,
            // so the last one wins.
            in.Envelopes.emplace_back(slot, std::move(e));
        }
        const int32_t m = ReadCount(S, kMinEntryBytes, "osCd block: map count beyond the data");
        for (int32_t k = 0; k < m; ++k) {
            const int32_t slot = ReadInt32(S);
            if (slot < 0 || slot >= kValueMapSlots) throw EReadError("osCd block: value-map slot out of range");
            auto map = NewSlotValueMap(slot);
            if (map->ReadFromStream(S) == 0) throw EReadError("osCd block: a map entry without its map");
            in.Maps.emplace_back(slot, std::move(map));
        }
    } catch (const EStreamError&) {
        S.SetPosition(start);
        throw;
    }
    Block = std::move(in);
    return true;
}

bool ParseProgramBlock(TStream& S, TProgramDataBlock& Block)
{
    const int64_t start = S.Position();
    if (!ReadTagIf(S, kProgramTag)) return false;
    TProgramDataBlock in;
    try {
        ReadInt16(S); // every version so far reads the same
        const int32_t length = ReadInt32(S);
        if (length > 0) {
            // The check comes before the resize, so a damaged length fails here instead of asking
            // for a huge string. A zero or negative length leaves the text empty.
            S.RequireRemaining(length);
            in.Text.resize(size_t(length));
            S.ReadBuffer(in.Text.data(), length);
        }
        if (ReadInt16(S) != kOscCount) throw EReadError("PamX block: oscillator count other than 8");
        // The count promises the blocks: a missing one means the data is not ours.
        for (TOscDataBlock& block : in.Oscs)
            if (!ParseOscData(S, block)) throw EReadError("PamX block: an oscillator without its block");
    } catch (const EStreamError&) {
        // A failing oscillator block has already set the stream back to its own start; this goes
        // further back, to the start of the whole program block.
        S.SetPosition(start);
        throw;
    }
    // Tells a parsed block from an empty default one; CommitProgramBlock ignores a block without
    // it, so such a block cannot wipe a program.
    in.Present = true;
    Block = std::move(in);
    return true;
}

// Fills kWaveTableSize samples and always leaves a usable table. The string position slot falls
// back to a flat 1.0. The user wave slot, and other slots with FormantKind 0, render their object
// or fall back to a sine. A FormantKind of 3 on such another slot gives basic wave 3, even if an
// object exists.
void RenderOscWaveTable(int32_t Slot, const TMPEnvelopeData* Object, int32_t FormantKind, float* Table)
{
    if (Slot == kStringPositionSlot) {
        if (Object)
            Object->RenderToArray(kWaveTableSize, Table);
        else
            std::fill(Table, Table + kWaveTableSize, 1.0f);
        return;
    }
    const bool drawn = Slot == kUserWaveSlot || FormantKind == 0;
    if (drawn && Object)
        Object->RenderToArray(kWaveTableSize, Table);
    else
        FillBasicWave(drawn ? kSineWave : uint8_t(FormantKind), kWaveTableSize, Table);
}

// ---- TPAMState ----

TPAMState::TPAMState(TPAMSynth& Card) : card_(Card)
{
    // Each program, oscillator and slot has its place from the start, filled with null. A null
    // entry means that nothing was set, and the writers skip it just like a default object.
    envelopes_.resize(size_t(kProgramCount * kOscCount * kOscEnvCount));
    maps_.resize(size_t(kProgramCount * kOscCount * kValueMapSlots));
}

// The objects are freed with the member arrays after this body has run, so the pointers in the
// voices and in the card's link arrays have to be cleared inside it.
TPAMState::~TPAMState()
{
    // A reopen request still waiting would otherwise be delivered to a destroyed handler.
    CancelPostBacks(Handler());
    // No voice or link may keep an object freed here.
    cards::PluginLock lock(card_);
    for (int32_t v = 0; v < int32_t(card_.Voices.size()); ++v)
        if (TDSPPAMVoice3* voice = card_.PAMVoice(v))
            for (TDSPPAMOsc& o : voice->Oscs) {
                for (TMPEnvState& e : o.EnvStates)
                    e.Envelope = nullptr;
                o.ValueMaps.fill(nullptr);
            }
    std::fill(card_.ProgramEnvelopes.begin(), card_.ProgramEnvelopes.end(), nullptr);
    std::fill(card_.ProgramValueMaps.begin(), card_.ProgramValueMaps.end(), nullptr);
}

// Slots of one oscillator lie side by side, then oscillators, then programs: program 2, oscillator
// 3 starts at (2 * 8 + 3) * kOscEnvCount. Nothing is range-checked here, so the caller must have
// done it.
size_t TPAMState::EnvIndex(int32_t Program, int32_t Osc, int32_t Slot) const
{
    return size_t((Program * kOscCount + Osc) * kOscEnvCount + Slot);
}

size_t TPAMState::MapIndex(int32_t Program, int32_t Osc, int32_t Slot) const
{
    return size_t((Program * kOscCount + Osc) * kValueMapSlots + Slot);
}

// Null stands both for an index out of range and for an empty slot. The pointer stays owned by the
// array and is valid only until that slot is set again.
TMPEnvelopeData* TPAMState::Envelope(int32_t Program, int32_t Osc, int32_t Slot) const
{
    if (!ValidProgram(Program) || !ValidOsc(Osc) || Slot < 0 || Slot >= kOscEnvCount) return nullptr;
    return envelopes_[EnvIndex(Program, Osc, Slot)].get();
}

TValueMap* TPAMState::ValueMap(int32_t Program, int32_t Osc, int32_t Slot) const
{
    if (!ValidProgram(Program) || !ValidOsc(Osc) || Slot < 0 || Slot >= kValueMapSlots) return nullptr;
    return maps_[MapIndex(Program, Osc, Slot)].get();
}

// Frees the slot's old object and updates the card's link, but not the voices. The caller checks
// the indices, holds the plugin lock and, for the current program, attaches the slot afterwards.
void TPAMState::SetEnvelope(int32_t Program, int32_t Osc, int32_t Slot, std::unique_ptr<TMPEnvelopeData> Object)
{
    const size_t i = EnvIndex(Program, Osc, Slot);
    envelopes_[i] = std::move(Object);
    // The card's links, which new voices take their objects from.
    if (i < card_.ProgramEnvelopes.size()) card_.ProgramEnvelopes[i] = envelopes_[i].get();
}

void TPAMState::SetValueMap(int32_t Program, int32_t Osc, int32_t Slot, std::unique_ptr<TValueMap> Object)
{
    const size_t i = MapIndex(Program, Osc, Slot);
    maps_[i] = std::move(Object);
    if (i < card_.ProgramValueMaps.size()) card_.ProgramValueMaps[i] = maps_[i].get();
}

// With Create false an empty slot gives null and nothing changes. With Create true the slot gets a
// new object of its class, and the voices are told only if the program is the current one.
TMPEnvelopeData* TPAMState::GetEnvelope(int32_t Program, int32_t Osc, int32_t Slot, bool Create)
{
    if (Slot >= kOscEnvCount) {
        ShowInfoMessage("Err: Env index to high");
        return nullptr;
    }
    if (!ValidProgram(Program) || !ValidOsc(Osc) || Slot < 0) return nullptr;
    if (TMPEnvelopeData* e = Envelope(Program, Osc, Slot); e || !Create) return e;
    {
        // The lock may end before the attach because the slot was empty: no voice can be pointing
        // at an object that this call frees.
        cards::PluginLock lock(card_);
        SetEnvelope(Program, Osc, Slot, NewSlotEnvelope(Slot));
    }
    if (Program == card_.CurrentProgram) AttachEnvelope(Osc, Slot);
    return Envelope(Program, Osc, Slot);
}

void TPAMState::ClearEnvelope(int32_t Program, int32_t Osc, int32_t Slot)
{
    if (!Envelope(Program, Osc, Slot)) return;
    // The lock has to span both calls, since the first frees the object that the voices still
    // point to until the second. AttachEnvelope locks again inside, so PluginLock must allow
    // nesting on one thread.
    cards::PluginLock lock(card_);
    SetEnvelope(Program, Osc, Slot, nullptr);
    if (Program == card_.CurrentProgram) AttachEnvelope(Osc, Slot);
}

TValueMap* TPAMState::GetValueMap(int32_t Program, int32_t Osc, int32_t Slot, bool Create)
{
    if (!ValidProgram(Program) || !ValidOsc(Osc) || Slot < 0 || Slot >= kValueMapSlots) return nullptr;
    if (TValueMap* m = ValueMap(Program, Osc, Slot); m || !Create) return m;
    {
        cards::PluginLock lock(card_);
        SetValueMap(Program, Osc, Slot, NewSlotValueMap(Slot));
    }
    if (Program == card_.CurrentProgram) AttachValueMap(Osc, Slot);
    return ValueMap(Program, Osc, Slot);
}

void TPAMState::ClearValueMap(int32_t Program, int32_t Osc, int32_t Slot)
{
    if (!ValueMap(Program, Osc, Slot)) return;
    cards::PluginLock lock(card_);
    SetValueMap(Program, Osc, Slot, nullptr);
    if (Program == card_.CurrentProgram) AttachValueMap(Osc, Slot);
}

// Points every voice at the current program's object for this slot. An empty slot sends null,
// which is how an object of the former program is dropped from the voices.
void TPAMState::AttachEnvelope(int32_t Osc, int32_t Slot)
{
    if (!ValidOsc(Osc) || Slot < 0 || Slot >= kOscEnvCount) return;
    TMPEnvelopeData* e = Envelope(card_.CurrentProgram, Osc, Slot);
    {
        cards::PluginLock lock(card_);
        // Wave slots have no play settings, so only slots below kFirstWaveSlot are tied to the
        // card's settings record.
        if (e && Slot < kFirstWaveSlot) e->AttachSettings(&card_.OscEnvSettings[size_t(Osc)][size_t(Slot)]);
        for (int32_t v = 0; v < int32_t(card_.Voices.size()); ++v)
            if (TDSPPAMVoice3* voice = card_.PAMVoice(v)) voice->Oscs[size_t(Osc)].EnvStates[size_t(Slot)].Envelope = e;
    }
    // The hook runs after this method's own lock has ended, but callers such as ClearEnvelope or
    // ApplyProgramData still hold theirs, so it can run under the lock.
    if (Slot >= kFirstWaveSlot && OnWaveSlotAttached) OnWaveSlotAttached(Osc, Slot);
}

void TPAMState::AttachValueMap(int32_t Osc, int32_t Slot)
{
    if (!ValidOsc(Osc) || Slot < 0 || Slot >= kValueMapSlots) return;
    TValueMap* m = ValueMap(card_.CurrentProgram, Osc, Slot);
    {
        cards::PluginLock lock(card_);
        for (int32_t v = 0; v < int32_t(card_.Voices.size()); ++v)
            if (TDSPPAMVoice3* voice = card_.PAMVoice(v)) voice->Oscs[size_t(Osc)].ValueMaps[size_t(Slot)] = m;
    }
    // The hook gets no slot number, so attaching a whole oscillator calls it once for each
    // value-map slot.
    if (OnValueMapAttached) OnValueMapAttached(Osc);
}

void TPAMState::ApplyProgramData()
{
    // One lock covers all slots, so no block plays with part of the old program's objects and part
    // of the new one's.
    cards::PluginLock lock(card_);
    for (int32_t o = 0; o < kOscCount; ++o) {
        for (int32_t e = 0; e < kOscEnvCount; ++e)
            AttachEnvelope(o, e);
        for (int32_t m = 0; m < kValueMapSlots; ++m)
            AttachValueMap(o, m);
    }
}

void TPAMState::ClearProgramData(int32_t Program)
{
    if (!ValidProgram(Program)) return;
    // Clearing frees objects that voices may be using if this is the current program; the lock is
    // held until ApplyProgramData has replaced those pointers with null.
    cards::PluginLock lock(card_);
    for (int32_t o = 0; o < kOscCount; ++o) {
        for (int32_t m = 0; m < kValueMapSlots; ++m)
            SetValueMap(Program, o, m, nullptr);
        for (int32_t e = 0; e < kOscEnvCount; ++e)
            SetEnvelope(Program, o, e, nullptr);
    }
    card_.ProgramTexts[size_t(Program)].clear();
    if (Program == card_.CurrentProgram) ApplyProgramData();
}

void TPAMState::CopyProgramData(int32_t From, int32_t To)
{
    // Copying a program onto itself stops here, before any object would be assigned to itself.
    if (!ValidProgram(From) || !ValidProgram(To) || From == To) return;
    cards::PluginLock lock(card_);
    card_.ProgramTexts[size_t(To)] = card_.ProgramTexts[size_t(From)];
    for (int32_t o = 0; o < kOscCount; ++o) {
        for (int32_t e = 0; e < kOscEnvCount; ++e) {
            const TMPEnvelopeData* source = Envelope(From, o, e);
            // An empty source slot must empty the target too, or the target would keep an envelope
            // of its own among the copied ones.
            if (!source) {
                SetEnvelope(To, o, e, nullptr);
                continue;
            }
            // A target object that exists is kept and overwritten, so pointers to it stay valid;
            // only an empty slot gets a new one.
            if (!Envelope(To, o, e)) SetEnvelope(To, o, e, NewSlotEnvelope(e));
            Envelope(To, o, e)->Assign(source);
        }
        for (int32_t m = 0; m < kValueMapSlots; ++m) {
            const TValueMap* source = ValueMap(From, o, m);
            if (!source) {
                SetValueMap(To, o, m, nullptr);
                continue;
            }
            if (!ValueMap(To, o, m)) SetValueMap(To, o, m, NewSlotValueMap(m));
            AssignMap(*ValueMap(To, o, m), *source);
        }
    }
    // Slots may have been freed or newly created above, so the voices are repointed before the
    // lock ends.
    if (To == card_.CurrentProgram) ApplyProgramData();
}

// ---- stored forms ----

int64_t TPAMState::WriteOscData(int32_t Program, int32_t Osc, TStream& S) const
{
    const int64_t start = S.Position();
    WriteTag(S, kOscDataTag);
    WriteInt16(S, kBlockVersion);
    // With only slots 2 and 5 changed this writes count 2, then 2 and its envelope, then 5 and its
    // envelope. Slots left out read back as empty, because the commit clears every slot first.
    WriteCounted(S, [&] {
        int32_t n = 0;
        for (int32_t slot = 0; slot < kOscEnvCount; ++slot)
            if (const TMPEnvelopeData* e = Envelope(Program, Osc, slot); e && !e->IsDefault()) {
                WriteInt32(S, slot);
                e->SaveToStream(S);
                ++n;
            }
        return n;
    });
    WriteCounted(S, [&] {
        int32_t n = 0;
        for (int32_t slot = 0; slot < kValueMapSlots; ++slot)
            if (const TValueMap* m = ValueMap(Program, Osc, slot); m && !m->IsDefault()) {
                WriteInt32(S, slot);
                m->WriteToStream(S);
                ++n;
            }
        return n;
    });
    return S.Position() - start;
}

// Takes the objects out of the block. The slot numbers are used unchecked, as ParseOscData has
// already refused those out of range; a block built in another way must keep to the same ranges.
void TPAMState::CommitOscData(int32_t Program, int32_t Osc, TOscDataBlock&& Block)
{
    if (!ValidProgram(Program) || !ValidOsc(Osc)) return;
    cards::PluginLock lock(card_);
    // All slots are emptied first, because the block names only those that differ from the
    // default. Without this the old program's envelopes would show through.
    for (int32_t e = 0; e < kOscEnvCount; ++e)
        SetEnvelope(Program, Osc, e, nullptr);
    for (auto& [slot, object] : Block.Envelopes)
        SetEnvelope(Program, Osc, slot, std::move(object));
    for (int32_t m = 0; m < kValueMapSlots; ++m)
        SetValueMap(Program, Osc, m, nullptr);
    for (auto& [slot, object] : Block.Maps)
        SetValueMap(Program, Osc, slot, std::move(object));
    // Another program's objects are not played by the voices, so only the current program needs
    // the attach.
    if (Program != card_.CurrentProgram) return;
    for (int32_t e = 0; e < kOscEnvCount; ++e)
        AttachEnvelope(Osc, e);
    for (int32_t m = 0; m < kValueMapSlots; ++m)
        AttachValueMap(Osc, m);
}

// Kept for its callers: one oscillator's data read on its own, which no reader of the program
// files asks for yet (they read the whole program).
int64_t TPAMState::ReadOscData(int32_t Program, int32_t Osc, TStream& S)
{
    const int64_t start = S.Position();
    TOscDataBlock block;
    // 0 means that no block was found. With an invalid program or oscillator the block is still
    // read and its size returned, but the commit drops it.
    if (!ParseOscData(S, block)) return 0;
    CommitOscData(Program, Osc, std::move(block));
    return S.Position() - start;
}

int64_t TPAMState::WriteProgramBlock(int32_t Program, TStream& S) const
{
    // A program with a blank name writes no bytes at all, so a caller that must find its programs
    // again has to note the result of 0.
    if (!ValidProgram(Program) || fnd::TrimBlanks(card_.GetProgramName(Program)).empty()) return 0;
    const int64_t start = S.Position();
    WriteTag(S, kProgramTag);
    WriteInt16(S, kBlockVersion);
    WriteLongStr(S, card_.ProgramTexts[size_t(Program)]);
    WriteInt16(S, int16_t(kOscCount));
    // All oscillators are written, even those with nothing but defaults, since the reader expects
    // exactly kOscCount blocks in a row.
    for (int32_t o = 0; o < kOscCount; ++o)
        WriteOscData(Program, o, S);
    return S.Position() - start;
}

int64_t TPAMState::ReadProgramBlock(int32_t Program, TStream& S)
{
    const int64_t start = S.Position();
    TProgramDataBlock block;
    // Nothing in the card changes until the whole block has been parsed; an exception from the
    // parse leaves the program as it was.
    if (!ParseProgramBlock(S, block)) return 0;
    CommitProgramBlock(Program, std::move(block));
    return S.Position() - start;
}

void TPAMState::CommitProgramBlock(int32_t Program, TProgramDataBlock&& Block)
{
    if (!ValidProgram(Program) || !Block.Present) return;
    // Held across all oscillators, so the text and the eight sets of objects change as one step.
    cards::PluginLock lock(card_);
    card_.ProgramTexts[size_t(Program)] = std::move(Block.Text);
    for (int32_t o = 0; o < kOscCount; ++o)
        CommitOscData(Program, o, std::move(Block.Oscs[size_t(o)]));
}

int64_t TPAMState::WriteStateBlock(TStream& S) const
{
    const int64_t start = S.Position();
    WriteTag(S, kStateTag);
    WriteInt16(S, kBlockVersion);
    // ReadStateBlock refuses a block with more than kImageCount pictures, so the writer must not
    // go beyond that number.
    const int32_t n = std::min(int32_t(card_.Images.size()), kImageCount);
    WriteInt32(S, n);
    for (int32_t i = 0; i < n; ++i)
        card_.Images[size_t(i)]->WriteToStream(S);
    WriteLongStr(S, fnd::TrimBlanks(card_.LoadedBankFile));
    return S.Position() - start;
}

int64_t TPAMState::ReadStateBlock(TStream& S)
{
    const int64_t start = S.Position();
    if (!ReadTagIf(S, kStateTag)) return 0;
    // Pictures and bank name are gathered in locals first, so a block that breaks halfway leaves
    // the card's own ones in place.
    std::vector<TVORNImage> images;
    std::string bank;
    try {
        ReadInt16(S); // every version so far reads the same
        const int32_t n = ReadCount(S, kMinImageBytes, "xcHk block: picture count beyond the data");
        if (n > kImageCount) throw EReadError("xcHk block: more than six pictures");
        images.resize(size_t(n));
        for (TVORNImage& image : images)
            if (image.ReadFromStream(S) == 0) throw EReadError("xcHk block: a picture entry without its picture");
        bank = fnd::TrimBlanks(ReadLongStr(S));
    } catch (const EStreamError&) {
        S.SetPosition(start);
        throw;
    }
    {
        cards::PluginLock lock(card_);
        // The shorter list sets the limit: if 4 pictures were stored and the card has 6, the last
        // two stay as they are.
        for (size_t i = 0; i < images.size() && i < card_.Images.size(); ++i) {
            TVORNImage& to = *card_.Images[i];
            // The card's change hooks stay with its pictures.
            auto before = std::move(to.OnBeforeChange);
            auto after = std::move(to.OnAfterChange);
            // Moving the picture replaces the whole object, hooks included, so they are taken out
            // before and put back after.
            to = std::move(images[i]);
            to.OnBeforeChange = std::move(before);
            to.OnAfterChange = std::move(after);
        }
        // Must be set before the request is posted, because HandlePostBack takes the file to open
        // from here.
        card_.LoadedBankFile = bank;
    }
    // Opening files and asking belong on the GUI thread, not in the stream read.
    PostBack(kBankReopenRequest, nullptr, 0, 0, Handler());
    return S.Position() - start;
}

// ---- sampler bank ----

void TPAMState::HandlePostBack(const PostBackRequest& Request)
{
    if (Request.Code != kBankReopenRequest) return;
    // A picture whose file moved is asked for here, not in the read: otherwise its
    // oscillators play silence without a word.
    for (const auto& image : card_.Images)
        image->ResolveMissingPicture();
    // A stored bank name leads to OpenSamplerBank, which releases the old bank itself. Without a
    // name only a bank still held needs work: it is released and the oscillators go to number 0.
    if (!card_.LoadedBankFile.empty()) {
        OpenSamplerBank(card_.LoadedBankFile);
        return;
    }
    // A state on the default bank: a bank the card held before the read is not its any more.
    if (card_.LoadedBank > 0) {
        ReleaseOwnBank();
        SetAllOscBanks();
    }
}

void TPAMState::ReleaseOwnBank()
{
    // Number 0 is the default bank, which this card does not own and so must not release.
    if (card_.LoadedBank <= 0 || !card_.Sampler) return;
    {
        // No sampler voice may read the bank's zones once it is released.
        cards::PluginLock lock(card_);
        for (int32_t v = 0; v < int32_t(card_.Voices.size()); ++v)
            if (TDSPPAMVoice3* voice = card_.PAMVoice(v))
                for (TDSPPAMOsc& o : voice->Oscs)
                    if (o.SamplerVoice) {
                        // The note is ended before the source is cleared, in every oscillator of
                        // every voice, as a voice still sounding would go on reading the zones.
                        o.SamplerVoice->EndNote();
                        o.SamplerVoice->ClearSource();
                    }
    }
    // The banks are the window thread's (blocks play their published copy): freed unlocked.
    card_.Sampler->Banks.ReleaseBank(card_.LoadedBank);
    // A second call now returns at once. The oscillator settings still hold the old number, so
    // callers follow up with SetAllOscBanks.
    card_.LoadedBank = 0;
}

void TPAMState::FillBankMenu(TMenuItemModel& Menu)
{
    // The menu entries capture this object, so the menu must not outlive it.
    cards::AddItem(Menu, "Load Soundfont...", [this] {
        const std::string name = fnd::TrimBlanks(TSamplerBanks::BrowseBankFile());
        if (name.empty() || !plat::FileExists(name)) return;
        if (!SamplerHistoryFile.empty()) AddFileToHistory(name, SamplerHistoryFile);
        OpenSamplerBank(name);
    });
    const auto history =
        SamplerHistoryFile.empty() ? std::vector<files::HistoryMenuItem>() : FillFileHistoryMenu(SamplerHistoryFile);
    // Without a history file, or with an empty one, there is no Re-Open entry at all.
    if (!history.empty()) {
        TMenuItemModel& reopen = *cards::AddItem(Menu, "Re-Open");
        // The path is copied into the entry, because the history list ends with this method. The
        // hint is preferred, and the caption serves as the path when the hint is empty.
        for (const files::HistoryMenuItem& h : history)
            cards::AddItem(reopen, h.Caption, [this, file = h.Hint.empty() ? h.Caption : h.Hint] {
                // A file that is gone is passed over silently here, whereas OpenSamplerBank would
                // search for it and might ask the user.
                if (plat::FileExists(file)) OpenSamplerBank(file);
            });
    }
    cards::AddItem(Menu, "Clear Loaded SoundFont", [this] { card_.ClearLoadedBank(); });
    const std::string& file = card_.LoadedBankFile;
    // The caption shows the bank at the time the menu is filled; the message reads the name again
    // when the entry is clicked.
    cards::AddItem(Menu, "Current Bank: " + (file.empty() ? std::string("Default Bank") : BareFileName(file)), [this] {
        ShowInfoMessage(card_.LoadedBankFile.empty() ? "Currently using default built in bank. Click load SoundFont to "
                                                       "load a SoundFont into the plugin."
                                                     : card_.LoadedBankFile);
    });
    cards::AddItem(Menu, "Load Soundfont - WARNING", [] { TSCSamplerBase::ShowLoadWarning(); });
}

void TPAMState::SetAllOscBanks()
{
    // Copies the number in LoadedBank, 0 for the default bank, into each oscillator, so it has to
    // be called after that number was changed.
    for (TPAMOscSettings& s : card_.OscSettings)
        s.BankNumber = card_.LoadedBank;
    if (card_.UpdateCount > 0) return; // the bracket's end applies the oscillators
    // Measured and set up here, not at the next note on the audio thread.
    card_.SetAllOscBanks();
}

void TPAMState::OpenSamplerBank(const std::string& FileName)
{
    std::string name = fnd::TrimBlanks(FileName);
    if (name.empty() || !card_.Sampler) return;
    // A path that no longer exists is looked for by its bare name, first under SamplerBanksFolder
    // and then by LocateSamplerBank, which may ask. If that fails too, the method returns before
    // any change: the current bank and the stored name both stay.
    if (!plat::FileExists(name)) {
        std::string found = FindFileInFolders(BareFileName(name), SamplerBanksFolder);
        if (!plat::FileExists(found)) found = LocateSamplerBank(name);
        if (found.empty() || !plat::FileExists(found)) return;
        name = found;
    }
    TSamplerBanks& banks = card_.Sampler->Banks;
    try {
        // The file is read without the card lock, so no block waits for the disk.
        ReleaseOwnBank();
        // Only a number above 0 is a loaded bank. The old bank is gone by now, so the failure
        // branch falls back to the default one and forgets the name.
        const int32_t number = banks.AcquireBank(name);
        if (number <= 0) {
            ShowErrorMessage("There was some problem opening the sampler bank: " + name);
            card_.LoadedBank = 0;
            card_.LoadedBankFile.clear();
        } else {
            card_.LoadedBank = number;
            card_.LoadedBankFile = name;
        }
        // Needed after failure as well, because the oscillators still name the bank that
        // ReleaseOwnBank gave back.
        SetAllOscBanks();
    } catch (const EStreamError&) {
        // A bank file that breaks while loading leaves the card on the default bank.
        card_.LoadedBank = 0;
        card_.LoadedBankFile.clear();
        SetAllOscBanks();
    }
}

// Tries the path itself, then the bare name in each folder of the paths setup in list order, then
// in ProgramFolder, and only then asks the user. Returns an empty string if the user declines or
// picks no existing file.
std::string TPAMState::LocateSamplerBank(const std::string& FileName)
{
    if (plat::FileExists(FileName)) return FileName;
    const std::string f = BareFileName(FileName);
    if (const TPaths* paths = GlobalPaths())
        if (const std::vector<std::string>* list = paths->GetList(kWaveBankPathKind))
            for (const std::string& folder : *list)
                if (const std::string c = fnd::IncludeSlash(folder) + f; plat::FileExists(c)) return c;
    if (!ProgramFolder.empty())
        if (const std::string c = fnd::IncludeSlash(ProgramFolder) + f; plat::FileExists(c)) return c;
    const std::string question =
        "Samplerbank \"" + f + "\" cannot be found . " + "Either you do not have it on your disk , or it is not " +
        "in a path specified in your paths setup . Would you like to try to find it yourself ?";
    if (ShowMessageDialog(question, mtError, mbYesNo) != mrYes) return {};
    const std::string chosen = TSamplerBanks::BrowseBankFile();
    return !chosen.empty() && plat::FileExists(chosen) ? chosen : std::string();
}

// ---- upgrade ----

void UpgradeUniversalProgram(TPAMSynth& Card, int32_t Program, int32_t Version, const std::function<void()>& Inherited)
{
    // Version 19 inserted 40 parameters before the sequencer block.
    constexpr int32_t kSeqFirst = 8047, kSeqLast = 10009, kSeqShift = 40;
    constexpr int32_t kQuality = 194, kNNMode = 324, kVModX = 325;
    const auto reset = [&](int32_t First, int32_t Last) {
        // Both ends are included, and a range whose first index is above its last resets nothing.
        for (int32_t i = First; i <= Last; ++i)
            Card.ResetParameterInProgram(Program, i);
    };
    const auto resetOsc = [&](int32_t Offset) {
        for (int32_t o = 0; o < kOscCount; ++o)
            Card.ResetParameterInProgram(Program, OscParam(o, Offset));
    };
    // Moves 10009 - 8047 + 1 = 1963 values to 8087..10049. The ranges overlap, so the copy must
    // cope with that. It runs before Inherited, which therefore already finds the sequencer values
    // in their new place.
    if (Version < 19) Card.CopyProgramParameters(Program, kSeqFirst, kSeqLast - kSeqFirst + 1, kSeqFirst + kSeqShift);
    if (Inherited) Inherited();
    // The steps add up: a version 23 program goes through only the last two, while one of version
    // 6 goes through all of them in rising order. This one sets a fixed 0 instead of the
    // parameter's default.
    if (Version < 7)
        for (int32_t o = 0; o < kOscCount; ++o)
            Card.SetProgramParameter(Program, OscParam(o, kQuality), 0.0f);
    // The roles 101..108 the card places on every editor preparation, by role.
    const auto extra = [](int32_t Role) { return int32_t(zrp::InRun(EngineRun::XnnMode, zrp::kRoleXnnMode, Role)); };
    const int32_t optional = int32_t(EngineRun::Optional);
    // These parameters are reset because whatever an older program holds at their indices was not
    // stored for them.
    if (Version < 12)
        for (int32_t i : {extra(zrp::kRoleXnnMode), optional, optional + 1})
            reset(i, i);
    if (Version < 19) {
        for (int32_t role :
             {zrp::kRoleEnvContXFadeLen, zrp::kRoleMdwToEnvCont, zrp::kRoleEnvContAmt, zrp::kRoleVelToEnvCont,
              zrp::kRoleKeyToEnvCont, zrp::kRoleLegatoPattern, zrp::kRoleLegatoMode})
            reset(extra(role), extra(role));
        // Clears the gap that the move left behind, from just after MPEcMDW up to the first player
        // parameter. It has to follow the move, which reads part of its values from the old
        // positions.
        reset(Off(CardParam::MPEcMDW) + 1, kFirstSeq64Player - 1);
        // The fourth sequencer, to the end of the moved block.
        reset(kFirstSeq64 + 3 * synth::kSeq64RolesPerSeq, kSeqLast + kSeqShift);
    }
    if (Version < 21) reset(Off(CardParam::MPEc1), Off(CardParam::MPEcMDW));
    if (Version < 22) resetOsc(kNNMode);
    if (Version < 26) resetOsc(kVModX);
    // Programs older than 19 have had this one reset above already; the second reset gives the
    // same value and is meant for versions 19 to 26.
    if (Version < 27) reset(extra(zrp::kRoleEnvContXFadeLen), extra(zrp::kRoleEnvContXFadeLen));
}

} // namespace pam
