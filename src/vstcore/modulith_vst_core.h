#pragma once

// The effect object of an exported design: finds the design at the end of its own library
// file, takes the plug-in's identity, programs and flags from it, and renders it through
// the rings of the VST side under the render gate.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "foundation/change_queue.h"
#include "structure/design_host.h"
#include "vstcore/dsp_vst_plugin.h"
#include "vstcore/modulith_editor_window.h"

namespace vst {
inline constexpr const char* kDefaultEffectName = "Tolvane FX";
inline constexpr const char* kDefaultVendor = "Tolvane";
inline constexpr char kDefaultUniqueId[5] = "Jx4n";
// An idle design stops being rendered after this much silence.
inline constexpr int32_t kSilenceMs = 2048;
inline constexpr float kAudibleLevel = 0.00001f;
} // namespace vst

namespace vst {
// The process-wide tables the design modules read, made once on the first entry call and
// freed when the host unloads the library.
void SetUpProcessOnce();
void TearDownProcess();
} // namespace vst

class TModulithVSTCore : public sct::TPBPlugin<TDSPVSTPlugin> {
public:
    TModulithVSTCore();
    ~TModulithVSTCore() override;

    void SetAudioMaster(VstHostCallback Master) override { LoadDesign(Master); }
    void LoadDesign(VstHostCallback Master);
    // Empties the programs and takes one per design preset.
    void RebuildPrograms();

    // ---- VST side ----
    void ProcessAudio(float** Inputs, float** Outputs, int32_t Frames, bool Replacing) override;
    intptr_t ProcessEvents(const VstEvents& Events) override;
    void NoteOnEvent(const TCardMidiEvent& Event) override;
    void NoteOffEvent(const TCardMidiEvent& Event) override;
    void SetSampleRate(int32_t Rate) override;
    void AllSoundOff(int32_t Channel) override;
    void AllNotesOff(int32_t Channel) override;
    void BeginUpdate(bool FullUpdate) override;
    void EndUpdate(bool FullUpdate) override;
    void AfterRebuildParameters() override;
    void AnnounceAutomation(int32_t Index, float Value) override;
    intptr_t Dispatch(int32_t Opcode, int32_t Index, intptr_t Value, void* Ptr, float Opt) override;
    void CloseEditor() override;
    // The instance name is the descriptor key; no other key replaces it.
    void BuildDescriptorKey() override {}

    // ---- what the design asks of its card ----
    TDSPRateInfo& RateInfo() override { return Rate; }
    // The plug-in takes any number of output modules, two host outputs each.
    int32_t OutputPortCount() const override { return 0; }
    void AddOutputPort(TSPBAse& Channel) override;
    void AddInputPort(TSPBAse& Channel) override;
    void RemovePortOf(TSPBAse& Channel) override;
    // The audio call compiles it, under the lock that every call into the design holds.
    bool RecompileLater() override
    {
        RecompilePending = true;
        MarkAudioSteps(vst::kStepRecompile);
        return true;
    }

    std::string InstanceName;
    // Set from any thread, taken by the audio call.
    std::atomic<bool> RecompilePending{true};
    // Blocks since the last note, input or audible output.
    int32_t SilentBlocks = 0;
    // Host blocks played as silence because the editor held the design.
    int64_t MissedBlocks = 0;
    // Why the design could not be read, when it could not.
    std::string LoadError;
    std::unique_ptr<TModulithEditorWnd> Editor;
    // Every host block through the rings, as blocks that do not line up go. Test seam: the
    // one-pass path for aligned blocks and the straight path of a synth's long blocks are
    // checked against it.
    bool RingsOnly = false;
    // Why the editor did not open, when it did not.
    std::string EditorError;

private:
    // The host's processReplacing, straight into the audio call: no call through the object's
    // table and no frame of the base's bridge between the host and the design's block.
    static void ProcessReplacingCall(AEffect* Effect, float** Inputs, float** Outputs, int32_t Frames);
    // ProcessAudio's body, inline in both of its callers.
    [[gnu::always_inline]] void AudioCall(float** Inputs, float** Outputs, int32_t Frames, bool Replacing);
    intptr_t OpenEditor(void* HostWindow);
    [[gnu::always_inline]] bool PassGate(bool MayCompile);
    // The audio call that found something to take the process lock for: a call of its own,
    // which the common call's code and registers do without.
    [[gnu::noinline]] void RenderLocked(float** Inputs, float** Outputs, int32_t Frames, bool Replacing);
    // Zeros for the host where the call plays nothing.
    [[gnu::noinline, gnu::cold]] void Silence(float** Outputs, int32_t Frames, bool Replacing);
    // The host's block through the path that fits it, once the gate let it pass.
    [[gnu::always_inline]] void Render(float** Inputs, float** Outputs, int32_t Frames, bool Replacing);
    // The host's block through the rings in parts. A call of its own: the common call keeps
    // its registers and stack for the paths before it.
    [[gnu::noinline]] void RunParts(float** Inputs, float** Outputs, int32_t Frames, bool Replacing);
    // The host's time, once it brought something new, to the master.
    void PassTime();
    // Whether the design compiled last has a module that reads the host's time (tempo, tick
    // length, time signature); a design that gains one gets the host's values at once.
    [[gnu::noinline, gnu::cold]] void TakeTimeReaders();
    void TakeIdentity();
    [[gnu::always_inline]] void RunPart(float** Inputs, float** Outputs, int32_t Offset, int32_t Frames,
                                        bool Replacing);
    bool LinesUp(int32_t Frames) const;
    // A host block of one design block when LinesUp: one pass over held block and outputs.
    void RunAlignedBlock(float** Inputs, float** Outputs, bool Replacing, bool Silent);
    // A synth's host block shorter than what waits and a design block, through the rings as
    // RunPart takes it, with one output pair and no wrap in the delivery; false where that does
    // not hold.
    [[gnu::noinline]] bool RunShortSynthBlock(float** Outputs, int32_t Frames, bool Replacing);
#if defined(__x86_64__)
    // The same where the processor has eight-float registers.
    [[gnu::noinline]] __attribute__((target("avx"), flatten)) bool RunShortSynthBlockWide(float** Outputs,
                                                                                         int32_t Frames,
                                                                                         bool Replacing);
#endif
    // Both of them, on the copies Copies makes.
    template <class Copies> bool ShortSynthBlock(float** Outputs, int32_t Frames, bool Replacing);
    // An effect's host block as RunPart takes it, for one input and one output pair: the input
    // straight into the input module's block, the output from the rings and straight from the
    // block rendered in the call; false where that does not hold. A call of its own: inlined, it
    // slowed the synth's paths before it.
    [[gnu::noinline]] bool RunShortEffectBlock(float** Inputs, float** Outputs, int32_t Frames, bool Replacing);
#if defined(__x86_64__)
    // The same where the processor has eight-float registers.
    [[gnu::noinline]] __attribute__((target("avx"), flatten)) bool
    RunShortEffectBlockWide(float** Inputs, float** Outputs, int32_t Frames, bool Replacing);
#endif
    // Both of them, on the copies Copies makes.
    template <class Copies> bool ShortEffectBlock(float** Inputs, float** Outputs, int32_t Frames, bool Replacing);
    // Puts the frames waiting in the input module's block back into the input rings, where every
    // other path takes them.
    [[gnu::noinline, gnu::cold]] void PutBlockInputBack();
    // Puts the held block back into the output rings, where the next call that does not line
    // up reads it.
    [[gnu::always_inline]] void ReturnHeldBlock();
    // The design's block; Only, where given, is the one output module.
    void RunDesign(bool Silent, TOutPutChannelSum* Only = nullptr);
    [[gnu::always_inline]] void RenderBlock(bool Silent);
    // Frames from the output rings to the host; true when one is audible.
    [[gnu::always_inline]] bool Deliver(float** Outputs, int32_t Offset, int32_t Frames, bool Replacing);
    bool SilentNow() const;
    // The messages that came while the editor held the design, played before the next block.
    void PlayHeldMidi();

    // The input module whose block holds the frames waiting while InputInBlock.
    TInputChannelSum* BlockInput = nullptr;
    // The master's compile the flag below was taken from; none yet.
    int32_t TimeReadersOfCompile = -1;
    // No design that reads none of the host's time asks the host for it at every call.
    bool ReadsHostTime = true;

    // Packed MIDI messages (status, data 1, data 2 from the low byte up).
    TChangeQueue<1024> HeldMidi;

    ERect FEditorRect{};
};
