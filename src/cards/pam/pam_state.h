#pragma once

// What the Universal card keeps beyond its parameter values: per program and oscillator the
// 23 drawn slots (envelopes 0..18, wave shapes 19..22) and the four value maps, with their
// stored forms: the "osCd" block of one oscillator, the "PamX" block after a program's chunk
// and the "xcHk" block after the card state (the pictures and the card's own sampler bank).
// Readers refuse a damaged block as a whole: they throw EReadError with the stream back where
// the block began and the card's data untouched.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "cards/pam/pam_synth.h"
#include "foundation/post_back.h"

class TStream;
class TMPEnvelopeData;
class TValueMap;
struct TMenuItemModel;

namespace pam {

inline constexpr int32_t kValueMapSlots = 4;
// Parameter index of offset Offset (0..758) of oscillator slot Osc (0..7).
inline constexpr int32_t kOscBlockFirst = 174;
inline constexpr int32_t OscParam(int32_t Osc, int32_t Offset)
{
    return kOscBlockFirst + kOscParamStride * Osc + Offset;
}
inline constexpr int32_t kFirstWaveSlot = 19;
inline constexpr int32_t kWaveTableSize = 256;
// The post-back that re-opens the card's sampler bank after a state read.
inline constexpr int32_t kBankReopenRequest = 122210;

// One "osCd" block as read, before it replaces an oscillator's objects.
struct TOscDataBlock {
    std::vector<std::pair<int32_t, std::unique_ptr<TMPEnvelopeData>>> Envelopes;
    std::vector<std::pair<int32_t, std::unique_ptr<TValueMap>>> Maps;
};

// One "PamX" block as read, before it replaces a program's objects and text.
struct TProgramDataBlock {
    bool Present = false;
    std::string Text;
    std::array<TOscDataBlock, kOscCount> Oscs;
};

// Parses a "PamX" block. False with the position unchanged when the tag is not there; a damaged
// block throws EReadError with the position back where it began.
bool ParseProgramBlock(TStream& S, TProgramDataBlock& Block);

// A new, reset object of the kind slot Slot holds.
std::unique_ptr<TMPEnvelopeData> NewSlotEnvelope(int32_t Slot);
std::unique_ptr<TValueMap> NewSlotValueMap(int32_t Slot);

// Parses an "osCd" block. False with the position unchanged when the tag is not there.
bool ParseOscData(TStream& S, TOscDataBlock& Block);

// The 256 points of wave slot 19..22 for the oscillator's tables: the drawn object over its
// whole length, or without one (or, for the formant waves, with a kind other than 0 "User")
// the slot's basic wave: all 1.0 for the string position, else the basic wave of that kind.
void RenderOscWaveTable(int32_t Slot, const TMPEnvelopeData* Object, int32_t FormantKind, float* Table);

class TPAMState {
public:
    explicit TPAMState(TPAMSynth& Card);
    ~TPAMState();
    TPAMState(const TPAMState&) = delete;
    TPAMState& operator=(const TPAMState&) = delete;

    TPAMSynth& Card() const { return card_; }

    // ---- object slots ----
    TMPEnvelopeData* Envelope(int32_t Program, int32_t Osc, int32_t Slot) const;
    // With Create an empty slot gets a new object, which is then attached.
    TMPEnvelopeData* GetEnvelope(int32_t Program, int32_t Osc, int32_t Slot, bool Create);
    void ClearEnvelope(int32_t Program, int32_t Osc, int32_t Slot);
    TValueMap* ValueMap(int32_t Program, int32_t Osc, int32_t Slot) const;
    TValueMap* GetValueMap(int32_t Program, int32_t Osc, int32_t Slot, bool Create);
    void ClearValueMap(int32_t Program, int32_t Osc, int32_t Slot);

    // The current program's object (or none) to oscillator Osc of every voice.
    void AttachEnvelope(int32_t Osc, int32_t Slot);
    void AttachValueMap(int32_t Osc, int32_t Slot);
    // Every slot of the current program, under the card lock.
    void ApplyProgramData();
    // Frees the program's objects and its text; the framework's part is the card's.
    void ClearProgramData(int32_t Program);
    // Deep copies of From's objects and text into To; objects From lacks are freed in To.
    void CopyProgramData(int32_t From, int32_t To);

    // Called after a wave slot (19..22) was attached, to rebuild the oscillator's tables, and
    // after a value map was attached; the card sets them.
    std::function<void(int32_t Osc, int32_t Slot)> OnWaveSlotAttached;
    std::function<void(int32_t Osc)> OnValueMapAttached;

    // ---- stored forms; all return bytes written or read ----
    int64_t WriteOscData(int32_t Program, int32_t Osc, TStream& S) const;
    // 0 with the objects unchanged when the tag is not there.
    // Reader of WriteOscData's block; no stored form reads it yet (its tests reach it).
    int64_t ReadOscData(int32_t Program, int32_t Osc, TStream& S);
    // Replaces the oscillator's objects by the block's (slots it lacks end up empty).
    void CommitOscData(int32_t Program, int32_t Osc, TOscDataBlock&& Block);
    // "PamX": nothing for a program whose name is blank.
    int64_t WriteProgramBlock(int32_t Program, TStream& S) const;
    int64_t ReadProgramBlock(int32_t Program, TStream& S);
    // Replaces program Program's text and objects by a parsed block's.
    void CommitProgramBlock(int32_t Program, TProgramDataBlock&& Block);
    // "xcHk": the pictures and the bank file; a read queues the bank's re-open.
    int64_t WriteStateBlock(TStream& S) const;
    int64_t ReadStateBlock(TStream& S);

    // ---- the card's own sampler bank ----
    void OpenSamplerBank(const std::string& FileName);
    // A full path or empty.
    std::string LocateSamplerBank(const std::string& FileName);
    // Every oscillator slot on the card's bank, its sampler voices configured anew.
    void SetAllOscBanks();
    // Stops the sampler voices and releases the card's bank (the card is then on bank 0).
    void ReleaseOwnBank();
    // The card's part of its options menu: load, re-open, clear, the current bank, the warning.
    void FillBankMenu(TMenuItemModel& Menu);
    void HandlePostBack(const PostBackRequest& Request);

private:
    size_t EnvIndex(int32_t Program, int32_t Osc, int32_t Slot) const;
    size_t MapIndex(int32_t Program, int32_t Osc, int32_t Slot) const;
    void SetEnvelope(int32_t Program, int32_t Osc, int32_t Slot, std::unique_ptr<TMPEnvelopeData> Object);
    void SetValueMap(int32_t Program, int32_t Osc, int32_t Slot, std::unique_ptr<TValueMap> Object);
    TPostBackHandler Handler() { return TPostBackHandler::Of<&TPAMState::HandlePostBack>(this); }

    TPAMSynth& card_;
    std::vector<std::unique_ptr<TMPEnvelopeData>> envelopes_;
    std::vector<std::unique_ptr<TValueMap>> maps_;
};

// The steps that bring a program stored by an older chunk version up to date; Inherited runs
// the family's own upgrade between them.
void UpgradeUniversalProgram(TPAMSynth& Card, int32_t Program, int32_t Version, const std::function<void()>& Inherited);

} // namespace pam
