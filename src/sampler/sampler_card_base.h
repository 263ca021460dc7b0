#pragma once

// The base of the synth cards whose voices play sampler banks: the link to a sampler, the
// bank and program all voices play, an optional bank the card owns (its file name stored as
// "Kstl"), the per-channel modulation record the players read and the names shown for banks,
// programs and samples. The subtractive engine layer sits in the chain; its voice section is
// not used by these cards.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "cards/zrp/zrp_synth.h"
#include "foundation/midi_utils.h"
#include "sampler/sampler.h"
#include "sampler/sampler_control.h"
#include "synthengine/fx_rack.h"
#include "synthengine/voices.h"

class TSampler;
struct PostBackRequest;

using TSamplerChannelParams = TChannelParamsRecord;

// A pool voice that owns one sample-playback engine.
class TSamplerVoice : public TVORNVoice {
public:
    explicit TSamplerVoice(std::unique_ptr<TDSPSamplerControl> player);
    void SetInfo(TDSPRateInfo& Record) override;
    void Reset() override;
    void Release() override;
    void NoteStart() override;

    std::unique_ptr<TDSPSamplerControl> Player;
    TSamplerNoteRecord Note;
};

class TSCSamplerBase : public TRizudUdivZRPSynth<TRizududivGFXSynth>, public TSamplerBanksUser {
public:
    using Inherited = TRizudUdivZRPSynth<TRizududivGFXSynth>;
    static constexpr int32_t kNotifyZoneChanged = 8021;
    static constexpr int32_t kNotifyBanksChanged = 8022;
    static constexpr int32_t kHostBankChanged = 8010;
    static constexpr int32_t kLoadBankPostBack = 122210;
    static constexpr int16_t kKindBank = 42, kKindProgram = 43, kKindSample = 58;

    TSCSamplerBase();
    ~TSCSamplerBase() override;

    TSamplerChannelParams ChannelParams{};
    uint8_t ControllerUpdatesOff = 0;
    std::string BankFileName;
    uint8_t SourceMode = 2;
    int32_t OwnBankNumber = 0;
    int32_t SelectedBank = 0, SelectedProgram = 0;
    uint8_t Percussion = 0;
    uint8_t SecondPercussion = 0;
    uint8_t ApplyOnParameterChange = 1;
    uint8_t SourcePending = 0;
    std::atomic<bool> ReselectPosted{false};
    uint8_t NamesFromOwnBank = 0;
    uint8_t OwnBankMode = 0;
    uint8_t PresetByIndexMode = 0;
    uint8_t PresetMode = 1;
    uint8_t ProgramChangeSelectsPreset = 0;
    TSampler* Sampler = nullptr;

    // Where a controller came inside the block, Player plays from its frame (as the voice
    // hears it, Delay frames after the card's) at Pitch() with the values that stood there;
    // the values of the voice's first frame are then in.
    template <class F> void BendAtKeptFrames(TDSPSamplerControl& Player, int32_t Delay, F&& Pitch)
    {
        const int32_t kept = KeptControllerCount();
        if (kept == 0) return;
        for (int32_t k = 0; k < kept; ++k) {
            const int32_t frame = KeptControllerFrame(k);
            if (frame <= Delay) continue;
            PutControllerValuesAt(frame);
            Player.SetPitchFrom(frame - Delay, Pitch());
        }
        PutControllerValuesAt(Delay);
    }

    // ---- selection ----
    virtual void ReloadSource();
    virtual void SetStartPositionAll(float fraction);
    virtual void NotifySource(int32_t bank, int32_t program, int32_t value);
    void ZoneChanged(int32_t Bank, int32_t Program, int32_t Value) override;
    virtual void ApplyProgramSelection() {}
    // Off the render thread while blocks run, the selection is the block's to read: true when
    // it was left to the card's next block, which reads it before that block's notes.
    bool SelectionLeftToBlock();
    void FlushMidiQueue() override;
    virtual void SourceChanged() {}
    virtual void ApplySource();
    virtual void SourceApplied() {}
    int32_t BankNumberForVoices() const { return OwnBankMode ? OwnBankNumber : -1; }
    // What a voice built on the window thread is given. The voice is built without the card
    // lock, and no block waits for a pool being built.
    struct VoiceSelection {
        int32_t Bank = 0, Program = 0, OwnBank = -1;
        uint8_t Percussion = 0, PresetMode = 1, PresetByIndex = 0;
        uint8_t SourceMode = 2, Interpolation = 0;
        // The second player's, on cards with two.
        int32_t SecondBank = 0, SecondProgram = 0;
        uint8_t SecondPercussion = 0;
        TSampler* Sampler = nullptr;
    };
    // Read by whoever owns the fields: the card's block while live blocks run it, else the
    // holder of the card lock.
    virtual VoiceSelection CurrentSelection() const;
    // The fields' owner copies them where a build reads them, under the pool's request lock.
    // A window-thread writer that then asks for a pool publishes first.
    void PublishSelection();
    // While live blocks run the card, the copy its blocks and its window-side writers
    // published: a card hung in its block holds the card lock, and a bank edit that needs
    // new voices would wait on it. The new pool's players take the live selection when a
    // block swaps it in. Otherwise the fields, under the card lock.
    VoiceSelection SelectionForVoices();
    // What the banks' programs need of a player; new voices' players get it too.
    TSamplerPlayRoom PlayRoom;
    // Window thread: measures the banks; a pool whose players lack room for them is built again.
    void PreparePlayers() override;
    TSampler* PlayedSampler() const override { return Sampler; }
    bool LiveBlocksRunIt() const override { return BlocksOwnPool(); }
    void TakeBanksChange() override;
    // Plays another sampler's banks, its players given their room for them here.
    void SetSampler(TSampler* sampler);
    virtual void EachPlayer(const std::function<void(TDSPSamplerControl&)>& fn);

    // ---- own bank ----
    void LoadBankFile(const std::string& fileName);
    std::string LocateBankFile(const std::string& name);
    void ClearBank();
    void HandlePostBack(const PostBackRequest& request);
    void LoadBankClick();
    void ReopenBankClick(const std::string& fileName);
    void ShowBankInfo();
    static void ShowLoadWarning();

    // ---- names ----
    std::string BankDisplayText(int32_t number) const;
    std::string ProgramDisplayText(int32_t bank, int32_t program) const;
    static std::string FilterTypeText(int32_t n);

    // ---- card framework ----
    void Initialize() override;
    // The own bank's items before the inherited ones, in own-bank mode only.
    void FillOptionsMenu(TMenuItemModel& Menu) override;
    void ReceiveMidi(const TCardMidiEvent& Event) override;
    int64_t WriteChunk(TStream& Stream, bool SingleProgram) override;
    int64_t ReadChunk(TStream& Stream, int64_t Size, bool SingleProgram) override;
    int64_t WriteSettings(TStream& Stream) override;
    bool ReadSettings(TStream& Stream) override;
    void ControllerChanged(int32_t Channel, int32_t Controller) override;
    virtual void ResetModulation();
    // Test seam: whether program changes pick the card's own programs, which the menu tests read.
    bool UsesOwnPrograms() const { return OwnBankMode || !ProgramChangeSelectsPreset; }
    bool GetParameterDisplay(uint8_t KindCode, int32_t Number, std::string& Text, float X) override;
    int32_t Perform(int32_t Opcode, void* Data, float V1, float V2, float V3) override;

protected:
    // The sampler voices of the pool, in index order; null for an empty slot.
    TSamplerVoice* SamplerVoice(int32_t Index) const { return static_cast<TSamplerVoice*>(this->Voice(Index)); }
    // A parameter's display for the kinds this base names; false for any other kind.
    bool SamplerParameterDisplay(int32_t Index, float Value, std::string& Text) const;

private:
    // Under RequestLock.
    VoiceSelection publishedSelection_;
    // The last zone notice a block has not taken yet: bank, program and value 16 bits each
    // under a set top bit; 0 for none. One word, so a block never reads half of one.
    std::atomic<uint64_t> zoneNotice_{0};
};

namespace smp {
// The record tags the base appends to the card's settings and chunk streams.
inline constexpr char kSettingsTag[] = "smpB";
inline constexpr char kOwnBankTag[] = "Kstl";
} // namespace smp
