#pragma once

// A user-drawn envelope of breakpoints, used as envelope, enveloped LFO, sequencer shape or
// (TMPOscWaveData) drawn oscillator wave. Saves itself as the "MpeD" block, which is also
// the .mnv file. Evaluation in a voice: mp_envelope_playback.h.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "dsp/mp_envelope_playback.h"
#include "foundation/application.h"
#include "foundation/lists.h"
#include "foundation/streams.h"

class TMPEBreakPoint {
public:
    uint8_t StageMark = 2; // 0 none, 1 attack, 2 decay/sustain, 3 release (derived)
    uint8_t CurveKind = 1; // 0 linear, 1 curve 1, 2 curve 2 (derived)
    int32_t Time = 0;
    float Level = 1.0f;
    float CurveAmount = 0.5f;
    uint8_t CurveType = 0; // 0 default, 1 curve 1, 2 curve 2
    bool LoopStart = false;
    bool DecayPoint = false;
    bool SustainPoint = false;

    void Reset() { *this = TMPEBreakPoint(); }
    void Assign(const TMPEBreakPoint& source) { *this = source; }
};

class TMPEnvelopeData : public TFastList {
public:
    static constexpr int32_t kMaxZoom = 3840;
    static constexpr std::size_t kMaxFixedText = 36;
    static constexpr std::size_t kMaxCaption = 24;

    TMPEnvelopeData();
    ~TMPEnvelopeData() override;

    void Clear() override;
    // A new, reset envelope of the same class.
    virtual std::unique_ptr<TMPEnvelopeData> Create() const { return std::make_unique<TMPEnvelopeData>(); }

    void ResetAll();
    void ResetLFO();
    void ResetPoints();
    void Assign(const TMPEnvelopeData* source);
    void BeginUpdate() { ++UpdateCount; }
    void EndUpdate();
    bool IsDefault() const;

    // ---- points ----
    TMPEBreakPoint* GetPoint(int32_t index) const { return static_cast<TMPEBreakPoint*>(Get(index)); }
    TMPEBreakPoint* NextPoint(const TMPEBreakPoint* point) const;
    TMPEBreakPoint* AddPoint(float level, float time);
    void MovePoint(TMPEBreakPoint* point, float time, float level);
    void DeletePoint(int32_t index);
    bool CanDeletePoint(int32_t index) const { return index != 0 && Count() > 2; }
    TMPEBreakPoint* FindPointNear(float tolerance, float level, float time) const;
    TMPEBreakPoint* FindSegmentNear(float tolerance, float level, float time);
    bool CanSetDecayPoint(int32_t index) const;
    bool CanSetLoopStart(int32_t index) const;
    bool CanSetSustainPoint(int32_t index) const;
    void ToggleDecayPoint(int32_t index);
    void ToggleLoopStart(int32_t index);
    void ToggleSustainPoint(int32_t index);
    void SetCurveAmounts(float x);
    void SetCurveTypes(uint8_t type);
    void ScaleLevels(float factor);
    void ScaleTimes(float factor);
    void SetAllLevels(float value);
    void ComposeRandom(int32_t roughness);
    // Asks for the riff settings (riff_composer.h) and, when confirmed, replaces every point
    // by the riff. True when the envelope was replaced.
    bool ComposeRiff();
    void UpdateStageMarks();
    // The snap rule of adding and moving points.
    int32_t SnapTime(int32_t time) const;

    // ---- setters ----
    void SetViewOffset(int32_t v) { ViewOffset = v; }
    void SetZoom(int32_t v) { Zoom = v; }
    void SetZoomFraction(float x);
    float GetZoomFraction() const;
    void SetMode(uint8_t v);
    void SetLoopDirection(uint8_t v);
    void SetContinueMode(uint16_t v);
    void SetContinueMods(uint8_t v);
    void SetCurveMode(uint8_t v);
    void SetCurveOverride(bool v);
    void SetSlidePoints(bool v) { SlidePoints = v; }
    void SetSyncToTempo(bool v) { SyncToTempo = v; }
    void SetSnap(int32_t v) { Snap = v; }
    void SetAllowRelease(bool v) { AllowRelease = v; }
    void SetRange(int32_t v) { Range = v; }
    void SetSigned(bool v) { Signed = v; }
    void SetReleaseMode(int32_t v) { ReleaseMode = v; }
    void SetMaintainState(bool v) { MaintainState = v; }
    void SetKeyMin(uint8_t v) { KeyMin = v; }
    void SetKeyMax(uint8_t v) { KeyMax = v; }
    void SetVelocityMin(uint8_t v) { VelocityMin = v; }
    void SetVelocityMax(uint8_t v) { VelocityMax = v; }
    void SetLFOSpeed(float x);
    void SetLFOPhase(float x) { LFOPhase = x; }
    void SetLFOSkew(float x) { LFOSkew = x; }
    void SetLFOCurve(float x) { LFOCurve = x; }
    void SetLFOPulseWidth(float x) { LFOPulseWidth = x; }
    void SetSmoothing(uint8_t n);
    void SetCaption(const std::string& text) { Caption = text.substr(0, kMaxCaption); }
    void SetFixedOffset(const std::string& text);
    void SetFixedSpeed(const std::string& text);
    void SetFixedAmp(const std::string& text);

    // ---- streams and files ----
    int64_t SaveToStream(TStream& stream) const;
    // Throws EReadError on a damaged block; the envelope is then unchanged.
    int64_t LoadFromStream(TStream& stream);
    // False when the file could not be written.
    bool SaveToFile(const std::string& fileName) const;
    // A missing file changes nothing; a damaged one throws (EReadError, EFOpenError).
    void LoadFromFile(const std::string& fileName);
    bool OpenWithDialog();
    bool SaveWithDialog();
    bool CopyToClipboard() const;
    void PasteFromClipboard();

    // ---- playback (mp_envelope_playback.cpp) ----
    void AttachSettings(TMPEnvSettings* settings);
    void SetPosition(TMPEnvState& state, float x) const;
    void ComputeValue(TMPEnvState& state) const;
    void ResetState(TMPEnvState& state) const;
    void StartNote(TMPEnvState* state, const TVoiceNoteStart& trigger) const;
    void ContinueState(TMPEnvState* previous, TMPEnvState* state, const TVoiceNoteStart& trigger) const;
    void TakeOverState(TMPEnvState* previous, TMPEnvState* state, const TVoiceNoteStart& trigger) const;
    void ReleaseState(TMPEnvState& state) const;
    bool InKeyRange(int16_t key, int16_t velocity) const;
    bool IsLooping() const { return Settings->LoopKind == 3; }
    int32_t AttackSpan() const;
    void RenderToArray(int32_t n, float* values) const;

    // ---- fields ----
    float SmoothingCoefficient = -1.0f;
    uint8_t Smoothing = 0;
    bool MaintainState = false;
    std::string FixedAmpText = "1";
    float FixedAmp = 1.0f;
    uint16_t ContinueMode = 0;
    uint8_t ContinueModifiers = 0;
    float FixedOffset = 0.0f;
    float FixedSpeed = 1.0f;
    int32_t UpdateCount = 0;
    std::function<void()> OnBeforeChange;
    std::function<void()> OnAfterChange;
    TMPEnvState* DefaultState;
    TMPEnvSettings* Settings;
    float LFOSpeed = 0.0f; // 0.125 after construction; starts apart so the settings record gets its increment
    float LFOPhase = 0.0f;
    float LFOSkew = 0.5f;
    float LFOCurve = 0.5f;
    float LFOPulseWidth = 0.5f;
    bool AllowRelease = true;
    int32_t ViewOffset = 0;
    int32_t Zoom = 250;
    uint8_t Mode = 0;
    uint8_t LoopDirection = 0;
    bool SlidePoints = true;
    bool SyncToTempo = false;
    int32_t Snap = 0;
    uint8_t CurveMode = 0;
    bool CurveOverride = false;
    bool DefaultSigned = false;
    int32_t DefaultRange = 1;
    int32_t DefaultZoom = 250;
    int32_t DefaultReleaseMode = 2;
    int32_t DefaultLength = 1000;
    bool Signed = false;
    int32_t Range = 1;
    int32_t ReleaseMode = 2;
    uint8_t KeyMin = 0;
    uint8_t VelocityMax = 127;
    uint8_t VelocityMin = 0;
    uint8_t KeyMax = 127;
    std::string Caption;
    std::string FixedOffsetText = "0";
    std::string FixedSpeedText = "1";

protected:
    // Copies the properties (class defaults excepted) through their setters.
    void AssignProperties(const TMPEnvelopeData& source);

private:
    void ToggleFlag(int32_t index, bool TMPEBreakPoint::*flag);
    // Evaluates at position x on a local state with the running flag cleared.
    float EvaluateAt(float x) const;
};

// A drawn oscillator wave: a signed line from 0 to 256.
class TMPOscWaveData : public TMPEnvelopeData {
public:
    TMPOscWaveData();
    std::unique_ptr<TMPEnvelopeData> Create() const override { return std::make_unique<TMPOscWaveData>(); }
};

// Folder of envelope presets and "mpenv.ini" (with a final "/"); empty until the card
// framework sets it.
extern std::string EnvelopeFolder;
extern std::string EnvelopeClipboardFile;
bool EnvelopeClipboardHasData();

// Fills the "Presets" menu from the folder tree; each file item's hint is its full path.
void BuildEnvelopePresetMenu(TMenuItemModel& parent, const TMenuItemModel::TClick& onClick, const std::string& folder);

namespace dsp {
// Sets the clipboard file below the user's cache folder (creating "temp/"); the finaliser
// clears both folder texts.
void InitMPEnvelopeUnit();
void FinalizeMPEnvelopeUnit();
void SetEnvelopeFolder(const std::string& folder);
} // namespace dsp
