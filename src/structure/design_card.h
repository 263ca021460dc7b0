#pragma once

// The rack card that plays a design: the design lives in the project ("plBd" settings) or in
// its own design file, its output and input modules are the card's audio ports, and the
// design and panel windows are opened through hooks the GUI fills at start-up.

#include <array>
#include <atomic>
#include <functional>
#include <string>

#include "plugins/effect_bases.h"
#include "structure/design_card_factory.h"
#include "structure/design_host.h"

class TRizudUdivDesignHost;

namespace sct {

inline constexpr int32_t kShowDesignWindow = 8013;
inline constexpr int32_t kShowPanelWindow = 8014;
inline constexpr int32_t kRequestPitchBend = 8027;
inline constexpr int32_t kRequestIsDesignCard = 8030;
inline constexpr int32_t kRequestUnmodified = 8032;
// The rack's request to re-read a card's parameter list.
inline constexpr int32_t kRackRefreshParameters = 8009;
inline constexpr int16_t kDesignSettingsVersion = 4;
inline constexpr const char* kDesignSettingsTag = "plBd";
inline constexpr std::string_view kLegacyDesignTag = "FxModulithForge";
inline constexpr int32_t kDesignCardVersion = 1205;

inline constexpr const char* kPanelOpenMessage = "Not while panel is open . Close the panel first ...";
inline constexpr const char* kDesignOpenMessage =
    "Not while modulith is open! Use the view panel function in the modulith instead.";
inline constexpr const char* kMissingDesignMessage =
    "Error while loading! A linked Modulith plugin file was not found. The file was :";
inline constexpr const char* kUnlinkMessage =
    "When you un-link a plugin design like this, you must choose a filename where the plugin can be saved "
    "each time the project is saved. Click OK to proceed.";
inline constexpr const char* kUnlinkedSavedLaterMessage = "The file will only be saved when you save the project.";

// The windows of a design card. The GUI sets these at start-up; without them (headless, the
// plug-in core) a request to open a window is refused quietly.
struct DesignCardWindows {
    // Shows the window (making it when needed); false when none can be shown.
    std::function<bool(TRizudUdivDesignHost& Card)> ShowDesignWindow;
    std::function<bool(TRizudUdivDesignHost& Card)> ShowPanelWindow;
    // The card is going: its windows are freed.
    std::function<void(TRizudUdivDesignHost& Card)> FreeWindows;
};
DesignCardWindows& DesignCardWindowHooks();

} // namespace sct

// Final: its block calls the card base's steps directly.
class TRizudUdivDesignHost final : public sct::TPBPlugin<TRizududivFX> {
public:
    TRizudUdivDesignHost();
    ~TRizudUdivDesignHost() override;

    void Initialize() override;
    uint8_t GetKind() const override;
    bool HasEditor() const override { return true; }
    bool ShowEditorIfAny() override;
    void UpdatePanels() override;
    void BuildDescriptorKey() override {}
    void DefaultControllerMap() override {}

    // ---- the design's ports ----
    TDSPRateInfo& RateInfo() override { return *Info; }
    int32_t OutputPortCount() const override { return int32_t(AudioOutputs.size()); }
    void AddOutputPort(TSPBAse& Channel) override;
    void AddInputPort(TSPBAse& Channel) override;
    void RemovePortOf(TSPBAse& Channel) override;
    void ReplacePorts(const std::vector<TSPBAse*>& Old, const std::vector<TSPBAse*>& Outputs,
                      const std::vector<TSPBAse*>& Inputs, bool KeepWires) override;
    void KeepPorts(sct::KeptPorts& Into) override;
    void PutBackPorts(const std::vector<TSPBAse*>& Old, const std::vector<TSPBAse*>& Outputs,
                      const std::vector<TSPBAse*>& Inputs, const sct::KeptPorts& Kept) override;
    bool SetParameterAutomated(int32_t Index, float Value) override;
    void KeepConnections() override;
    void RestoreConnections() override;
    void SetDisplayName(const std::string& Name) override { ProductString = Name; }
    bool CompilesBesideBlocks() const override;

    // ---- host requests ----
    void Perform(int32_t Request) override;
    int32_t Perform(int32_t Opcode, void* Data, float V1, float V2, float V3) override;

    // ---- stored state ----
    int64_t WriteSettings(TStream& Stream) override;
    // False with the card as it was when the stream is damaged.
    bool ReadSettings(TStream& Stream) override;
    // Banks carry the design's program chunks: read back as they were written.
    int64_t ReadChunk(TStream& Stream, int64_t Size, bool SingleProgram) override;
    // The rack's "Save Plugin In Song": false when the user cancelled an un-link.
    bool SetLinked(bool InSong);
    void StorePresets();
    // Keeps the card's own parameters (values, descriptors, program values) across the rebuild.
    void RebuildParameters() override;
    void AfterRebuildParameters() override;
    bool GetParameterDisplay(uint8_t KindCode, int32_t Number, std::string& Text, float X) override;

    // ---- processing ----
    bool ProcessBlock() override;
    void NoteOn(const TCardMidiEvent& Event) override;
    void NoteOff(const TCardMidiEvent& Event) override;
    void AllSoundOff(int32_t Channel) override;
    void AllNotesOff(int32_t Channel) override;
    void SetInfo(TDSPRateInfo& Record) override;
    void TempoChanged() override;
    void KeyChanged() override;
    void MeterChanged() override;
    void ProgramsChangedHook() override;
    void SetProgram(int32_t P) override;

    bool InSong = true;
    bool DesignWindowOpen = false;
    bool PanelWindowOpen = false;
    int32_t SilentBlocks = 0;
    bool Sounding = false;
    // Controllers 7, 10 and 11 that the design handles itself.
    bool DesignHandlesVolume = false, DesignHandlesPan = false, DesignHandlesExpression = false;
    int32_t VendorVersion = 1;

private:
    // Runs the design's output lists and makes the ports' blocks with the output gain when they
    // sound; SteadyLast the last frame of its one port's block when the gain pass made it whole.
    bool RenderOutputs(const float*& SteadyLast);
    // The block's rare parts, kept out of its steady path: several ports, a ramp, another
    // block length or a design that interleaves itself; a block while the design compiles; the
    // notes ended during a compile; the ramp out or in around one.
    [[gnu::cold]] void FinishPorts(bool Sound);
    // A block with a compile around it: asked to fade out, held, or cut in without a fade.
    [[gnu::cold]] bool BlockAroundCompile(bool Cut, uint8_t Rebuild);
    [[gnu::cold]] bool HeldBlock(bool Cut);
    // The block that plays the design; AroundCompile with the fades a compile asks for.
    template <bool AroundCompile> bool PlayBlock(TSPMaster& M, bool Cut, bool FadeOut);
    // The design's block, or silence once an instrument has been silent its timeout.
    bool PlayDesign(TSPMaster& M, const float*& SteadyLast);
    [[gnu::cold]] void EndPendingNotes();
    [[gnu::cold]] void FadeBlock(bool Out, bool Sound);
    bool HasInputModules() const { return !AudioInputs.empty(); }
    // Loads an existing design file and takes its texts; false (empty design) when it fails.
    bool LoadDesignFile(const std::string& FileName);
    void TakeDesignTexts();
    bool SaveDesignFile();
    // The linked file, or one of its name in the data folder; empty when neither exists.
    std::string FindDesignFile(const std::string& FileName) const;
    void ReadDesignBody(TStream& Stream, bool DesignInSong);
    void ReadPanelBounds(TStream& Stream);
    void ReadLegacy(TStream& Stream);
    void WriteDesignState(TStream& Stream);
    void DropAudioPorts();
    // The ports of the channels given, in their order, with no wires.
    void SetPorts(const std::vector<TSPBAse*>& Outputs, const std::vector<TSPBAse*>& Inputs);
    // Changes the port list (Removed: the index of the port it takes away on that side, or -1)
    // with the card's audio wires kept.
    void ChangePorts(bool Input, int32_t Removed, const std::function<void()>& Change);
    std::vector<sct::KeptPorts::Wire> AudioWires();
    // Puts Wires back with the card's own port indices mapped (-1: the wire is dropped).
    void PutBackWires(const std::vector<sct::KeptPorts::Wire>& Wires, const std::function<int16_t(int16_t)>& Output,
                      const std::function<int16_t(int16_t)>& Input);
    void DesignParametersChanged();
    bool Restoring = false;
    // Until the design replaces them, the ports are the base's own and go with it.
    bool DesignPorts = false;
    // Notes ended on the render thread while the design compiled, for the next block to end:
    // 1 let go, 2 silenced.
    std::atomic<uint8_t> FNotesOffPending{0};
    // The block's own: the design was held off for a compile, and the next block ramps in.
    bool FFadeIn = false;
    // The block's own: each port's last frame as heard, for a block that fades from it.
    static constexpr size_t kTailPorts = 16;
    std::array<float, 2 * kTailPorts> FLastFrame{};
    // The ports whose last frame FLastFrame holds; the slots past them are zero.
    size_t FLastFramePorts = 0;
    // Plays a fade from the last frame to silence into each port's block, added to what is there
    // or in place of it.
    [[gnu::cold]] void FadeFromLastFrame(bool Add);
    // SteadyLast: the last frame of the block's one port, which came whole from the gain pass and
    // was left as it made it; null for any other block.
    void KeepLastFrame(bool Sound, const float* SteadyLast);
    TRizudUdivConnections FKeptConnections;
};
