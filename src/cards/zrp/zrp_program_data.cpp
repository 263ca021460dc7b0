/*
 * Holds a program's envelopes, maps and texts in fixed slots and saves or loads them as one tagged
 * block. The writer skips slots that are empty or default, so the stored lists are sparse and each
 * entry carries its slot number. Loading has two steps: ParseProgramBlock reads the whole block
 * into temporary objects, then ApplyProgramBlock puts them into the program, so a read error
 * cannot leave it half changed. Writer and parser must keep the same field order and widths.
 */
#include "cards/zrp/zrp_program_data.h"

#include <vector>

#include "dsp/mp_envelope_data.h"
#include "dsp/value_maps.h"
#include "foundation/stream_helpers.h"
#include "foundation/streams.h"

namespace zrp {

namespace {

// The range test comes first, so a bad index yields null even with Create set and never allocates.
template <class T, size_t N> T* Slot(std::array<std::unique_ptr<T>, N>& List, int32_t I, bool Create)
{
    if (I < 0 || I >= int32_t(N)) return nullptr;
    auto& p = List[size_t(I)];
    if (!p && Create) p = std::make_unique<T>();
    return p.get();
}

template <class T, size_t N> void Free(std::array<std::unique_ptr<T>, N>& List, int32_t I)
{
    if (I >= 0 && I < int32_t(N)) List[size_t(I)].reset();
}

// An entry as read, committed only when the whole block has been read.
template <class T> struct Entry {
    // Kept exactly as read; the range is checked when the entry is applied, so a bad index costs
    // that entry and not the block.
    int32_t Index;
    std::unique_ptr<T> Object;
};

// Looks slots up without Create, so saving adds no objects to D.
void WriteEnvelopes(TStream& S, ProgramData& D, bool Voice)
{
    const int32_t count = Voice ? kVoiceEnvCount : kModEnvCount;
    // The count precedes the entries, so the slots to store are collected first. With shapes in
    // slots 0, 3 and 7 and slot 3 still default, the stream gets 2, then 0 and its shape, then 7
    // and its shape.
    std::vector<int32_t> written;
    for (int32_t i = 0; i < count; ++i) {
        const TMPEnvelopeData* e = Voice ? D.VoiceEnv(i) : D.ModEnv(i);
        if (e && !e->IsDefault()) written.push_back(i);
    }
    WriteInt32(S, int32_t(written.size()));
    for (int32_t i : written) {
        WriteInt32(S, i);
        (Voice ? D.VoiceEnv(i) : D.ModEnv(i))->SaveToStream(S);
    }
}

std::vector<Entry<TMPEnvelopeData>> ReadEnvelopes(TStream& S)
{
    const int32_t count = ReadCount(S, 8, "GZrP block: envelope count beyond the data");
    std::vector<Entry<TMPEnvelopeData>> out;
    for (int32_t k = 0; k < count; ++k) {
        const int32_t index = ReadInt32(S);
        auto e = std::make_unique<TMPEnvelopeData>();
        // A load result of 0 means no shape followed the index; going on would read the next entry
        // from the wrong place.
        if (e->LoadFromStream(S) == 0) throw EReadError("GZrP block: an envelope entry without its shape");
        out.push_back({index, std::move(e)});
    }
    return out;
}

} // namespace

ProgramData::ProgramData() = default;
ProgramData::~ProgramData() = default;

TMPEnvelopeData* ProgramData::ModEnv(int32_t N, bool Create) { return Slot(ModEnvs_, N, Create); }
TSignedValueMap* ProgramData::Map(int32_t N, bool Create) { return Slot(Maps_, N, Create); }
TMPEnvelopeData* ProgramData::VoiceEnv(int32_t N, bool Create) { return Slot(VoiceEnvs_, N, Create); }
template <class T, size_t N> T* Find(const std::array<std::unique_ptr<T>, N>& List, int32_t I)
{
    return I >= 0 && I < int32_t(N) ? List[size_t(I)].get() : nullptr;
}

TMPEnvelopeData* ProgramData::ModEnv(int32_t N) const { return Find(ModEnvs_, N); }
TSignedValueMap* ProgramData::Map(int32_t N) const { return Find(Maps_, N); }
TMPEnvelopeData* ProgramData::VoiceEnv(int32_t N) const { return Find(VoiceEnvs_, N); }
void ProgramData::FreeModEnv(int32_t N) { Free(ModEnvs_, N); }
void ProgramData::FreeMap(int32_t N) { Free(Maps_, N); }
void ProgramData::FreeVoiceEnv(int32_t N) { Free(VoiceEnvs_, N); }

// A group whose flag is off keeps its present content; the texts go with the Extended group.
void ProgramData::CopyFrom(const ProgramData& Source, bool Extended, bool VoiceEnvs)
{
    if (&Source == this) return;
    auto copyEnvelopes = [](auto& To, const auto& From) {
        for (size_t i = 0; i < To.size(); ++i) {
            if (!From[i]) {
                To[i].reset();
                continue;
            }
            // An existing object is reused, so pointers taken from this slot stay valid; where
            // Source has none the object is destroyed and they dangle.
            if (!To[i]) To[i] = std::make_unique<TMPEnvelopeData>();
            To[i]->Assign(From[i].get());
        }
    };
    if (Extended) {
        copyEnvelopes(ModEnvs_, Source.ModEnvs_);
        for (size_t i = 0; i < Maps_.size(); ++i) {
            if (!Source.Maps_[i]) {
                Maps_[i].reset();
                continue;
            }
            if (!Maps_[i]) Maps_[i] = std::make_unique<TSignedValueMap>();
            AssignMap(*Maps_[i], *Source.Maps_[i]);
        }
        Texts = Source.Texts;
    }
    if (VoiceEnvs) copyEnvelopes(VoiceEnvs_, Source.VoiceEnvs_);
}

void ProgramData::Clear(bool Extended, bool VoiceEnvs)
{
    if (Extended) {
        for (auto& e : ModEnvs_)
            e.reset();
        for (auto& m : Maps_)
            m.reset();
        Texts = {};
    }
    if (VoiceEnvs)
        for (auto& e : VoiceEnvs_)
            e.reset();
}

// Each group is preceded by a flag byte that is written even when the group is left out, so the
// parser learns from the stream itself which groups follow.
int64_t WriteProgramBlock(TStream& S, ProgramData& D, bool Extended, bool VoiceEnvs)
{
    const int64_t start = S.Position();
    WriteTag(S, kProgramBlockTag);
    WriteInt16(S, 1);
    WriteByte(S, Extended ? 1 : 0);
    if (Extended) {
        WriteEnvelopes(S, D, false);
        std::vector<int32_t> maps;
        for (int32_t i = 0; i < kValueMapCount; ++i)
            if (const TSignedValueMap* m = D.Map(i); m && !m->IsDefault()) maps.push_back(i);
        WriteInt32(S, int32_t(maps.size()));
        for (int32_t i : maps) {
            WriteInt32(S, i);
            D.Map(i)->WriteToStream(S);
        }
        // The count goes in front once the texts are written.
        const int64_t countAt = S.Position();
        // Reserves the four bytes of the count. With "ab" in slot 1 and "xyz" in slot 4, entries
        // of 8 and 9 bytes follow, and the 0 here is then overwritten with 2.
        WriteInt32(S, 0);
        int32_t texts = 0;
        for (int32_t i = 0; i < kTextSlots; ++i) {
            const std::string& t = D.Texts[size_t(i)];
            if (t.empty()) continue;
            WriteInt16(S, int16_t(i));
            WriteInt32(S, int32_t(t.size()));
            S.WriteBuffer(t.data(), int64_t(t.size()));
            ++texts;
        }
        const int64_t end = S.Position();
        S.SetPosition(countAt);
        WriteInt32(S, texts);
        // Back to the end, or the voice flag would overwrite the first text entry and the returned
        // length would come out short.
        S.SetPosition(end);
    }
    WriteByte(S, VoiceEnvs ? 1 : 0);
    if (VoiceEnvs) WriteEnvelopes(S, D, true);
    return S.Position() - start;
}

// Touches no program: what it reads lives in the returned block, which owns it until it is
// applied.
ParsedProgramBlock ParseProgramBlock(TStream& S)
{
    ParsedProgramBlock b;
    const int64_t start = S.Position();
    if (!ReadTagIf(S, kProgramBlockTag)) return b;
    try {
        ReadInt16(S); // every version so far reads the same
        if (ReadByte(S) != 0) {
            for (auto& e : ReadEnvelopes(S))
                b.Envelopes.emplace_back(e.Index, std::move(e.Object));
            const int32_t mapCount = ReadCount(S, 8, "GZrP block: map count beyond the data");
            for (int32_t k = 0; k < mapCount; ++k) {
                const int32_t index = ReadInt32(S);
                auto m = std::make_unique<TSignedValueMap>();
                if (m->ReadFromStream(S) == 0) throw EReadError("GZrP block: a map entry without its map");
                b.Maps.emplace_back(index, std::move(m));
            }
            // The smallest text entry takes 6 bytes, a 2-byte slot and a 4-byte length, which
            // bounds the count by the data left.
            const int32_t textCount = ReadCount(S, 6, "GZrP block: text count beyond the data");
            for (int32_t k = 0; k < textCount; ++k) {
                const int16_t slot = ReadInt16(S);
                const int32_t length = ReadInt32(S);
                if (length < 0) throw EReadError("GZrP block: negative text length");
                // The length is checked against the stream before the string is allocated, so a
                // damaged value cannot demand a huge buffer.
                S.RequireRemaining(length);
                std::string t(size_t(length), '\0');
                S.ReadBuffer(t.data(), length);
                b.Texts.emplace_back(slot, std::move(t));
            }
        }
        if (ReadByte(S) != 0)
            for (auto& e : ReadEnvelopes(S))
                b.VoiceEnvelopes.emplace_back(e.Index, std::move(e.Object));
    } catch (const EStreamError&) {
        S.SetPosition(start);
        throw;
    }
    // Set only after the last group has been read, so Present stands for a complete block.
    b.Present = true;
    b.Length = S.Position() - start;
    return b;
}

// Slots the block does not name keep what they hold, and since default shapes are not stored, a
// caller wanting exactly the saved state has to clear D first. If an index occurs twice, the later
// entry wins. Texts are moved out of B, so a block can be applied only once.
void ApplyProgramBlock(ParsedProgramBlock& B, ProgramData& D)
{
    // Entries outside their lists are dropped, the rest replace their slots.
    for (auto& [index, object] : B.Envelopes)
        if (TMPEnvelopeData* to = D.ModEnv(index, true)) to->Assign(object.get());
    for (auto& [index, object] : B.Maps)
        if (TSignedValueMap* to = D.Map(index, true)) AssignMap(*to, *object);
    // With six slots, 5 is the last one accepted; 6 or a negative slot is skipped.
    for (auto& [slot, text] : B.Texts)
        if (slot >= 0 && slot < kTextSlots) D.Texts[size_t(slot)] = std::move(text);
    for (auto& [index, object] : B.VoiceEnvelopes)
        if (TMPEnvelopeData* to = D.VoiceEnv(index, true)) to->Assign(object.get());
}

int64_t ReadProgramBlock(TStream& S, ProgramData& D)
{
    // A throw here leaves before D is touched.
    ParsedProgramBlock b = ParseProgramBlock(S);
    if (!b.Present) return 0;
    ApplyProgramBlock(b, D);
    return b.Length;
}

} // namespace zrp
