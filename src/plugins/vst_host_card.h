#pragma once

// The rack card that runs one external VST 2 plug-in: the plug-in's parameters from 15 on,
// its programs, MIDI and chunks on the card framework, and its editor window.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "plugins/dsp_plugin_x.h"
#include "plugins/record_queue.h"
#include "plugins/vst_plugin.h"

namespace cards {
inline constexpr int32_t kVstGainParameter = 10;
inline constexpr int32_t kVstFirstPluginParameter = 15;
inline constexpr int32_t kVstPluginParameterKind = 35;
inline constexpr int32_t kVstAutomationRequest = 10002;
inline constexpr int32_t kControlRefreshRequest = 10001;
inline constexpr int32_t kShowVstEditorCommand = 8015;

// The global bank-select method ("MIDI" / "GBANKSELECTMETHOD"), kept here by the settings
// owner so that MIDI paths never read the settings file.
extern std::atomic<int32_t> VstBankSelectMethod;

// One parameter edit the plug-in reported, handed to the GUI thread.
struct VstAutomationRecord {
    int32_t Position;
    int32_t Index;
    float Value;
};
static_assert(sizeof(VstAutomationRecord) == 12);
// Edits reported faster than the GUI thread takes them are dropped beyond this.
inline constexpr size_t kVstAutomationQueue = 1024;

// "name:label" unless the label only repeats the name.
std::string VstParameterTitle(const std::string& Name, const std::string& Label);
// The plug-in's name with the characters that files cannot hold replaced by "_".
std::string VstPresetKey(const std::string& Name);
} // namespace cards

class TVSTPluginMaster : public TDSPPLuginX, public cards::VstHostOwner {
public:
    TVSTPluginMaster();
    ~TVSTPluginMaster() override;

    // ---- lifecycle ----
    void Initialize() override;
    void SetInfo(TDSPRateInfo& Record) override;
    void BuildDescriptorKey() override {}
    bool HasEditor() const override { return HasPluginEditor; }
    bool ShowEditorIfAny() override;
    void ShowEditor() override { OpenPluginEditor(); }
    // Opens the plug-in's own editor; false when it has none or it would not open.
    bool OpenPluginEditor();
    int32_t Perform(int32_t Opcode, void* Data, float V1, float V2, float V3) override;
    void IdleTick() override;

    // ---- parameters ----
    void DeclareParameters() override;
    void UpdateAllParameters() override {}
    int32_t GetParameterInt(int32_t Index) const override;
    float GetParameter(int32_t Index) const override;
    float GetParameterNormalized(int32_t Index) const override;
    void SetParameter(int32_t Index, float Value) override;
    void SetParameterValue(int32_t Index, float Value) override;
    void SetParameterNormalized(int32_t Index, float Value) override;
    void RefreshParameter(int32_t Index, bool AtOnce) override;
    void ParameterChanged(int32_t Index) override;
    bool GetParameterDisplay(uint8_t KindCode, int32_t Number, std::string& Text, float X) override;

    // ---- MIDI ----
    void DefaultControllerMap() override;
    void ReceiveMidi(const TCardMidiEvent& Event) override;
    void HandleProgramController(const TCardMidiEvent& Event) override;
    void NoteOn(const TCardMidiEvent& Event) override;
    void NoteOff(const TCardMidiEvent& Event) override;
    void ResetModulation(int32_t Channel) override;
    void AllSoundOff(int32_t Channel) override;
    void AllNotesOff(int32_t Channel) override;

    // ---- programs and state ----
    void SetProgram(int32_t P) override;
    void SetProgramName(int32_t Index, const std::string& Name) override;
    std::string GetProgramName(int32_t Index) const override;
    void FillProgramList(std::vector<std::string>& List) const override;
    void FillBankList(std::vector<std::string>& List) const override;
    int64_t WriteChunk(TStream& Stream, bool SingleProgram) override;
    int64_t ReadChunk(TStream& Stream, int64_t Size, bool SingleProgram) override;
    void WriteBank(TStream& Stream) override;
    int64_t WriteSettings(TStream& Stream) override;
    bool ReadSettings(TStream& Stream) override;
    std::string GetPresetFolder() const override;
    std::string GetPresetKey() const override;
    std::string GetFactoryBankPath() const override;
    void LoadFactoryBank(bool Load) override;
    void GetMidiProgramNames(std::vector<std::string>& List) const override;
    void ProgramsChangedHook() override;
    void RefreshHook() override;
    // effCopyProgram, or a copy of every value and the name by hand; true when the plug-in copied.
    bool CopyCurrentProgramTo(int32_t Destination) override;

    // ---- processing ----
    void Process() override;
    bool ProcessBlock() override;

    // ---- the host's owner ----
    void PluginAutomated(int32_t Index, float Value) override;
    bool SongTime(VstTimeInfo& Time) override;
    int32_t OwnerProgram() const override { return CurrentProgram; }
    void PluginProgramChanged(int32_t Program, bool NameChanged) override;
    void EditorProgramChosen(int32_t Program) override;
    void HandlePostedData(const cards::VstAutomationRecord& Record);

    bool HasPluginEditor = false;
    float GainFactor = 1.0f;
    std::unique_ptr<TVSTPlugin> Host;
    bool MidiPassThrough = false;
    // The card's change event: counted each time a posted edit of the plug-in is handled.
    int32_t ChangeEvents = 0;

private:
    void ConfigurePorts();
    void SetControllerNumbers();
    void HandleDeferred(const PostBackRequest& Request);
    TPostBackHandler Deferred() { return TPostBackHandler::Of<&TVSTPluginMaster::HandleDeferred>(this); }
    int32_t PluginIndex(int32_t Index) const { return Index - cards::kVstFirstPluginParameter; }
    bool IsPluginParameter(int32_t Index) const { return Index >= cards::kVstFirstPluginParameter; }

    // Filled on any thread, the audio thread included, and emptied by one posted request.
    std::unique_ptr<cards::RecordQueue<cards::VstAutomationRecord, cards::kVstAutomationQueue>> automation_;
    std::atomic<bool> automationPosted_{false};
};

// The factory the rack calls for a VST card.
TDSPPLuginX** VSTHostRizudUdivMain();
