#pragma once

// The instrument layer under every built-in instrument card and the master card: a stereo
// rack of seven effect engines in a user-set order between pre and post gain/shift stages,
// six FX LFOs with a modulation matrix, the output stage (filter, gain, limiter), the tuner
// tone and its "GFXi" state block. FX parameters are named by role; the concrete card places
// each role at a parameter index of its own in PrepareEditor.

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dsp/distortion.h"
#include "dsp/equalisers.h"
#include "dsp/multi_filter.h"
#include "dsp/owned_block.h"
#include "dsp/reverb_x.h"
#include "dsp/stereo_delay.h"
#include "dsp/x_filter.h"
#include "plugins/dsp_plugin_x.h"
#include "synthengine/effect_lfo_engines.h"
#include "synthengine/fx_placement.h"
#include "synthengine/fx_roles.h"

class TSPThemeGUIButton;
class TSPThemeGUITextEditor;
class TSPThemeGUIOscImageEditor;
class TSPThemeGUIMultiController;
class TSPThemeGUIValueArrayEditor;
class TSPThemeGUIEnvelopeEditor;

namespace synth {

enum EngineKind : int32_t { kReverb, kDistortion, kChorus, kXFilter, kDelay, kPhaser, kEQ, kEngineCount };
// Send blocks of the six send effects, in their storage order.
enum SendIndex : int32_t {
    kSendReverb,
    kSendChorus,
    kSendDelay,
    kSendDistortion,
    kSendPhaser,
    kSendXFilter,
    kSendCount
};

inline constexpr int32_t kMinTailBlocks = 375;
inline constexpr int32_t kTailMarginBlocks = 100;
// A block whose every value stays within this of zero holds nothing any output can carry (far
// below a 24-bit step): only then does a card count it idle. Quiet notes and long tails above
// it keep the card working and go out as they are.
inline constexpr float kSoundLevel = 1e-8f;
inline constexpr float kScaledSoundLevel = 0.001f;
inline constexpr int32_t kDefaultTunerNote = 72;

// A delay line that shifts one channel by a whole number of samples.
struct ShiftLine {
    dsp::OwnedBlock Line;
    int32_t Position = 0;
    int32_t Length = 0;
};

} // namespace synth

class TRizududivGFXSynth : public TDSPPLuginX {
public:
    TRizududivGFXSynth();
    ~TRizududivGFXSynth() override;

    // ---- rack ----
    virtual void ProcessFXRack();
    virtual void ProcessOutputStage();
    virtual void RunFXChain();
    void RunFXSerial();
    void RunFXParallel();
    void ProcessFXSends();
    void ClearFXSends();
    void MoveEffectInChain(TDSPStereoEffect* Engine, int32_t Position);
    void RecreateEffects(bool Reapply);
    void ApplyRateInfo();
    void PushTempoToEffects();
    void NotifyEffectsEnabledChanged();
    void UpdateShiftLengths();
    void ScaleOutputAndDetectSound(int32_t Port);
    void AddTunerTone();

    // ---- roles ----
    void BuildFXParamMap();
    void ReapplyModDestinations(int32_t FirstRole, int32_t LastRole);
    int32_t RoleIndex(int32_t Role) const { return RoleParam[size_t(Role)]; }
    int32_t ParamRoleOf(int32_t Index) const
    {
        return Index >= 0 && size_t(Index) < ParamRole.size() ? ParamRole[size_t(Index)] : -1;
    }

    // ---- modulation ----
    void UpdateFXModulation();
    // The setter of a destination role: base × (1 + m), following the channel link.
    void ApplyModulated(int32_t Role, float M);
    // Sets the engine target of a role to an already converted value.
    void SetTarget(int32_t Role, float X);

    // ---- card base ----
    void SetInfo(TDSPRateInfo& Record) override;
    void BuffersChanged() override;
    void ReleaseBuffers() override;
    void FillOptionsMenu(TMenuItemModel& Menu) override;
    void TempoChanged() override;
    void ParameterChanged(int32_t Index) override;
    void DefaultControllerMap() override { MapControllers(); }
    // The inherited default map, then the FX parameters' NRPN numbers.
    void MapControllers();
    int64_t ReadChunk(TStream& Stream, int64_t Size, bool SingleProgram) override;
    int64_t WriteChunk(TStream& Stream, bool SingleProgram) override;
    void BeginUpdate(bool FullUpdate) override;
    bool GetParameterDisplay(uint8_t KindCode, int32_t Number, std::string& Text, float X) override;
    void DeclareParameters() override;
    // The display text of a parameter's natural value, after the card base resolved it.
    std::string ParameterDisplay(int32_t Index, float Value);
    void ResetAllLFOs() override;

    // ---- FX editor pages ----
    void CreatePanels() override;
    void LayoutPanels() override;
    void UpdatePanels() override;
    virtual void CreateFXPanels(TSPThemeGUIControl* Parent);
    void AddRolesToSubPresetGroup(int32_t Group, int32_t FirstRole, int32_t LastRole);
    void ShowDelayBeatMenu(TMenuItemModel& Items);
    void ApplyDelayBeat(const TMenuItemModel& Item);
    // Lays the FX pages over one area and the strip panels of the "FX Out" page inside it.
    void LayoutFXPages(int16_t Left, int16_t Top, int16_t Width, int16_t Height);
    // The card's panel that holds a page's controls; -1 without the FX pages.
    int32_t FXPanelIndex(synth::FXPanel Panel) const;
    // Writes the control fields of every placed role's descriptor.
    void PlaceFXControls();
    // The role sits at a parameter of the card's own.
    bool RolePlaced(int32_t Role) const;

    // ---- editor controls for subclasses: each lands on panel PanelIndex, or null without it ----
    using ControlNotify = std::function<void(TSPThemeGUIControl* Sender)>;
    using ControlData = std::function<void(TSPThemeGUIControl* Sender, void*& Data, int32_t Flag)>;
    TSPThemeGUIButton* AddButton(int32_t PanelIndex, const std::string& Caption, int32_t Kind, int32_t Top,
                                 int32_t Left, ControlNotify OnClick);
    TSPThemeGUITextEditor* AddTextEditor(int32_t PanelIndex, int32_t Kind, const std::string& Caption, int32_t Top,
                                         int32_t Left, int32_t Width, int32_t Height, ControlNotify OnChange,
                                         ControlData OnGetData);
    TSPThemeGUIOscImageEditor* AddOscImageEditor(int32_t PanelIndex, int32_t Kind, const std::string& Caption,
                                                 int32_t Top, int32_t Left, int32_t Width, int32_t Height,
                                                 ControlNotify OnChange, ControlData OnGetData);
    TSPThemeGUIMultiController* AddMultiController(int32_t PanelIndex, int32_t Kind, const std::string& Caption,
                                                   int32_t Top, int32_t Left, int32_t Width, int32_t Height,
                                                   ControlNotify OnChange, ControlData OnGetData, uint8_t Mode);
    TSPThemeGUIValueArrayEditor* AddValueArrayEditor(int32_t PanelIndex, int32_t Kind, const std::string& Caption,
                                                     int32_t Top, int32_t Left, int32_t Width, int32_t Height,
                                                     ControlNotify OnChange, ControlData OnGetData);
    // Its edits run under the card's plug-in lock; a GridWidth above 0 replaces the editor's own.
    TSPThemeGUIEnvelopeEditor* AddEnvelopeEditor(int32_t PanelIndex, int32_t Kind, const std::string& Caption,
                                                 int32_t Top, int32_t Left, int32_t Width, int32_t Height,
                                                 ControlNotify OnChange, ControlData OnGetData, int32_t GridWidth);
    bool FXPanelsWanted = true;
    int32_t FXHostPanel = -1, FXExtraPanel = -1;
    int32_t FXOutPanel = -1, FXModPanel = -1, LimiterPanel = -1, OutFilterPanel = -1, ReverbPanel = -1,
            ChorusPanel = -1, DistPanel = -1, XFilterPanel = -1, PhaserPanel = -1, FXPagePanel = -1, DelayPanel = -1,
            EQPanel = -1;
    std::array<TSPThemeGUISubPresetsButton*, 8> FXPresetButtons{};
    std::array<TSPThemeGUINoteBookButton*, 10> FXNoteBookButtons{};
    TSPThemeGUIPopupButton* DelayBeatButton = nullptr;

    // ---- rack fields ----
    int32_t ShiftCapacity = 5000;
    bool ChainGuard = false;
    synth::ShiftLine PreShiftL, PostShiftL, PreShiftR, PostShiftR;
    dsp::OwnedBlock ParallelSumL, ParallelSumR, ParallelWorkL, ParallelWorkR;
    dsp::OwnedBlock MixL, MixR, AuxL, AuxR;
    std::array<dsp::OwnedBlock, synth::kSendCount> SendL, SendR;
    int32_t ProcessType = 0;
    bool FXOn = true;
    float PreGain = 1.0f, PostGain = 1.0f;
    bool PreGainActive = false, PostGainActive = false;

    TDSPReverbX* Reverb = nullptr;
    TVORNChorus* Chorus = nullptr;
    TVORNDelay* Delay = nullptr;
    TVORNPhaser* Phaser = nullptr;
    TVORNDistortion* Distortion = nullptr;
    TVORNXFilter* XFilter = nullptr;
    TVORNEq* EQ = nullptr;
    std::array<TDSPStereoEffect*, synth::kEngineCount> Chain{};

    // ---- role fields ----
    uint8_t DistChannelMode = 0, ChorusChannelMode = 0, XFilterChannelMode = 0, DelayChannelMode = 0,
            PhaserChannelMode = 0, EQChannelMode = 0;
    std::array<int16_t, synth::kRoleCount> RoleParam{};
    std::vector<int16_t> ParamRole;
    bool FXRolesPlaced = false;

    // ---- modulation fields ----
    bool FXModActive = false;
    int32_t ModDestCount = 0;
    std::array<TDSPOscillator, synth::kFXLFOCount> FXLFO;
    std::vector<int16_t> ModDestRoles;
    std::vector<std::string> ModDestNames;
    std::vector<uint8_t> ModDestTouched;
    std::array<float, synth::kRoleCount> ModSums{};
    std::array<int16_t, synth::kRoleCount> LastModDest{};
    // Converted value of each destination role's own parameter.
    std::array<float, synth::kRoleCount> ModBase{};
    // Per role: it is a registered destination.
    std::array<uint8_t, synth::kRoleCount> DestRole{};

    // ---- output stage fields ----
    bool LimiterOn = false;
    float LimEnvFast = 0, LimEnvSlow = 0;
    float LimThreshold = 0.75f;
    float LimRatio = 0;
    float LimAttackCoef = 1, LimReleaseCoef = 1;
    float OutGain = 1.0f;
    bool OutGainActive = false;
    TDSPMultiFilter OutFilterL, OutFilterR;
    bool OutFilterOn = false;
    float TunerPhase = 0;
    // Changed by the menu on the GUI thread, read by the audio thread.
    std::atomic<int32_t> TunerNote{synth::kDefaultTunerNote};
    std::atomic<int32_t> TunerShape{0};
    std::atomic<bool> TunerOn{false};

protected:
    // The converted value a right-side role takes: its left counterpart's under channel mode 1.
    float SideValue(int32_t Role);
    uint8_t& ChannelMode(int32_t ModeRole);
    bool Linked(int32_t Role);
    void HandleRole(int32_t Role, int32_t Index);
    void HandleMatrixChange(int32_t Role, int32_t Index);
    void HandleOutputRole(int32_t Role, int32_t Index);
    void RunShift(synth::ShiftLine& Left, synth::ShiftLine& Right, bool WithGain, float Gain);
    void SetShift(int32_t Value, synth::ShiftLine& Left, synth::ShiftLine& Right);
    TDSPStereoEffect* EngineOfOrderRole(int32_t Role) const;
    // The chain as the seven order parameters give it, when they form a permutation; false
    // leaves the chain as it was.
    bool ChainFromOrderParameters();
    int32_t OrderRoleOf(const TDSPStereoEffect* Engine) const;
    float RoleValue(int32_t Role) const;
    int32_t RoleInt(int32_t Role) const;

private:
    std::array<std::unique_ptr<TDSPStereoEffect>, synth::kEngineCount> FEngines;
};
