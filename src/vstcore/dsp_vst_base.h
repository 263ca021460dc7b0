#pragma once

// The VST 2 side of the plug-in core: the AEffect record and its entry bridges, the answers
// to the host's questions, per-channel rings that adapt the host's blocks to the design's
// fixed block, and decoding of the host's MIDI. The design side comes from the classes above.

#include <atomic>
#include <cstdint>
#include <new>
#include <string>
#include <vector>

#include "dsp/rate_info.h"
#include "foundation/global_section.h"
#include "foundation/midi_message_handler.h"
#include "platform/fpu_state.h"
#include "plugins/dsp_base_plugin.h"
#include "plugins/record_queue.h"
#include "plugins/vst_abi.h"
#include "vstcore/audio_claim.h"

namespace vst {

inline constexpr int32_t kRingLength = 8096;
inline constexpr size_t kHostTextLength = 24;
inline constexpr int32_t kVstVersion = 2400;
inline constexpr int32_t effGetOutputProperties = 34;
inline constexpr int32_t effGetInputProperties = 33;
inline constexpr int32_t kPlugCategEffect = 1;
inline constexpr int32_t kPlugCategSynth = 2;
inline constexpr int32_t kVstPinIsActive = 1;
inline constexpr int32_t kVstPinIsStereo = 2;
// The time the render gate asks for: tempo and time signature.
inline constexpr intptr_t kTimeRequest = kVstTempoValid | kVstTimeSigValid;

struct VstPinProperties {
    char label[64];
    int32_t flags;
    int32_t arrangementType;
    char shortLabel[8];
    char future[48];
};
static_assert(sizeof(VstPinProperties) == 128);
static_assert(offsetof(VstPinProperties, flags) == 64);
static_assert(offsetof(VstPinProperties, shortLabel) == 72);

// Every call from the host runs with all floating-point exceptions masked; audio calls also
// flush denormals, as every audio callback of ours does. A host whose word is ours already
// (many audio threads flush denormals too) pays no switch, in either direction.
class HostCallGuard {
public:
    explicit HostCallGuard(uint32_t Word) : saved_(plat::ReadMxcsr()), switched_((saved_ & ~0x3Fu) != Word)
    {
        if (switched_) [[unlikely]]
            plat::WriteMxcsr(Word);
    }
    ~HostCallGuard()
    {
        if (switched_) [[unlikely]]
            plat::WriteMxcsr(saved_);
    }
    HostCallGuard(const HostCallGuard&) = delete;
    HostCallGuard& operator=(const HostCallGuard&) = delete;

private:
    uint32_t saved_;
    bool switched_;
};
inline constexpr uint32_t kCoreControlWord = plat::kMxcsrAllMasked;
inline constexpr uint32_t kAudioControlWord =
    kCoreControlWord | plat::kMxcsrFlushToZero | plat::kMxcsrDenormalsAreZero;

// The steps an audio call has to take the process lock for, bits of the core's AudioSteps word:
// a poster sets its step's bit after what it posted (release); the call clears the word under
// the lock before it looks (acquire), so a post racing the look leaves its bit for the next call.
inline constexpr uint32_t kStepHeldMidi = 1;   // messages held while another thread had the design
inline constexpr uint32_t kStepLateValues = 2; // parameter sets held so
inline constexpr uint32_t kStepRecompile = 4;  // a compile asked for
inline constexpr uint32_t kStepFirstCall = 8;  // the first call, which compiles

// A host's parameter set that came on the audio thread while another thread held the design.
struct LateParameter {
    int32_t Index;
    float Value;
};

// Memory on whole cache lines. The rings and the held block are copied eight floats at a time
// from positions that move in steps of eight at the common rates: on a line's start, no copy
// spans two lines, where the heap's 16-byte start made some instances pay that on every copy.
template <class T> struct LineAllocator {
    using value_type = T;
    static constexpr std::align_val_t kLine{64};
    LineAllocator() = default;
    template <class U> LineAllocator(const LineAllocator<U>&) noexcept {}
    T* allocate(size_t N) { return static_cast<T*>(::operator new(N * sizeof(T), kLine)); }
    void deallocate(T* P, size_t) noexcept { ::operator delete(P, kLine); }
    template <class U> bool operator==(const LineAllocator<U>&) const noexcept { return true; }
};
using LineFloats = std::vector<float, LineAllocator<float>>;

struct Ring {
    LineFloats Buffer;
    int32_t Write = 0;
    int32_t Read = 0;
};

} // namespace vst

class TDSPVSTBase : public TDSPBasePlugin {
public:
    TDSPVSTBase();
    ~TDSPVSTBase() override;
    TDSPVSTBase(const TDSPVSTBase&) = delete;
    TDSPVSTBase& operator=(const TDSPVSTBase&) = delete;

    AEffect* Effect() { return &FEffect; }
    static TDSPVSTBase* Of(AEffect* Effect) { return static_cast<TDSPVSTBase*>(Effect->object); }

    // ---- host ----
    virtual void HandleMidiEvent(const TMidiDecodedEvent& Event);
    virtual void SetAudioMaster(VstHostCallback Master);
    intptr_t CallHost(int32_t Opcode, int32_t Index = 0, intptr_t Value = 0, void* Ptr = nullptr, float Opt = 0)
    {
        return FMaster ? FMaster(&FEffect, Opcode, Index, Value, Ptr, Opt) : 0;
    }
    virtual intptr_t Dispatch(int32_t Opcode, int32_t Index, intptr_t Value, void* Ptr, float Opt);
    virtual void ProcessAudio(float** Inputs, float** Outputs, int32_t Frames, bool Replacing) = 0;
    virtual intptr_t ProcessEvents(const VstEvents& Events);
    // A decoded event as a card event, to the card's receive operation.
    virtual void ReceiveEvent(const TCardMidiEvent& Event) {}
    virtual void SetSampleRate(int32_t Rate);
    virtual void SuspendAudio();
    virtual void ResumeAudio();
    // effClose: the editor goes first.
    virtual void CloseEditor() {}
    // The card requests that the studio's card base answers; the core has none.
    virtual int32_t Perform(int32_t Opcode, void* Data, float V1, float V2, float V3) { return 0; }
    // True when the host's record brought something the last read did not. Inline: hosts answer
    // at every block, and most blocks bring the very values the last one did.
    bool ReadTimeInfo()
    {
        const auto* t = reinterpret_cast<const VstTimeInfo*>(CallHost(audioMasterGetTime, 0, vst::kTimeRequest));
        if (t && t->tempo == FLastTime.Tempo && (t->flags & vst::kTimeRequest) == FLastTime.Flags &&
            t->timeSigNumerator == FLastTime.Numerator && t->timeSigDenominator == FLastTime.Denominator)
            [[likely]]
            return false;
        return TakeTimeInfo(t);
    }

    // The host's setParameter and getParameter, from any thread.
    void HostSetParameter(int32_t Index, float Value);
    float HostGetParameter(int32_t Index);

    // ---- rings ----
    void SetNumInputs(int32_t N);
    void SetNumOutputs(int32_t N);
    void ResetRings();

    std::string HelpFilePath() const;

    // ---- who holds the design ----
    // The host's audio calls hold it as the audio side, every other call as another thread.
    vst::TAudioClaim Claim;
    // The thread of the latest audio call: a call from it is on the audio side. Threads are told
    // apart by their thread pointer, one register read where an id would be a library call.
    static uintptr_t ThisThread() { return reinterpret_cast<uintptr_t>(__builtin_thread_pointer()); }
    std::atomic<uintptr_t> AudioThread{0};
    bool OnAudioThread() const { return AudioThread.load(std::memory_order_relaxed) == ThisThread(); }
    // Runs Call holding the design: inside an audio call as it, on the audio thread as the audio
    // side (Refused instead when another thread holds the design), elsewhere as another thread.
    template <class F, class G> auto WithDesign(F&& Call, G&& Refused)
    {
        if (!OnAudioThread()) {
            const std::lock_guard claim(Claim);
            return Call();
        }
        // The host called back from inside an audio call, which holds the design already.
        if (Claim.AudioHeld()) return Call();
        if (!Claim.TryAudioFor(kRealTimeLockTry)) return Refused();
        struct Leave {
            vst::TAudioClaim& C;
            ~Leave() { C.LeaveAudio(); }
        } leave{Claim};
        return Call();
    }
    // Values the audio thread could not set at once, set by the next audio call.
    cards::RecordQueue<vst::LateParameter, 256> LateParameters;
    std::atomic<bool> LatePending{false};
    // What the next audio call takes the lock for (vst::kStep...): one look for the common call.
    std::atomic<uint32_t> AudioSteps{vst::kStepFirstCall | vst::kStepRecompile};
    // Any thread, after what it posted.
    void MarkAudioSteps(uint32_t Steps) { AudioSteps.fetch_or(Steps, std::memory_order_release); }
    void SetLateParameters();

    std::string OwnPath;
    TDSPRateInfo Rate;
    int32_t HostBlockSize = 0;
    std::vector<vst::Ring> InputRings, OutputRings;
    // While host blocks are one design block long, the block rendered last waits here, one
    // design block per output, instead of at the end of the output rings (Holding): a small
    // block stays in the cache where the rings' running positions would not.
    vst::LineFloats Held;
    bool Holding = false;
    float* HeldBlock(size_t Output) { return Held.data() + Output * size_t(Rate.SamplesPerMs); }
    // While an effect's host blocks are shorter than a design block, the input of the block being
    // filled waits in the input module's block instead of the input rings, which then hold none:
    // two copies of every frame fewer.
    bool InputInBlock = false;
    // Rendered and not yet delivered (P), received and not yet delivered (R).
    int32_t Processed = 0;
    int32_t Received = 0;
    bool Suspended = false;
    bool Started = false;
    TMidiMessageHandler MidiHandler;
    double HostTempo = 120.0;
    float HostTickMs = 0.0f;
    // HostTickMs belongs to HostTempo.
    bool TickMsOfTempo = false;
    float HostTempoPercent = 100.0f;
    int32_t HostBeatsPerMeasure = 4;
    int32_t HostBeatValue = 4;
    bool TempoValid = false;
    bool SignatureValid = false;

protected:
    AEffect FEffect{};

private:
    bool TakeTimeInfo(const VstTimeInfo* Time);

    // The fields of the record the last read compared; Flags -1 before the first.
    struct LastTime {
        double Tempo = 0.0;
        int32_t Flags = -1;
        int32_t Numerator = 0;
        int32_t Denominator = 0;
    } FLastTime;
    VstHostCallback FMaster = nullptr;
    std::vector<uint8_t> FChunk;
    intptr_t Text(void* Ptr, const std::string& Value);
};
