#pragma once

// A document's effect: one card loaded by name, heard live while the document plays, applied
// offline to the selection with undo, and the Effects menu that drives it.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "audiofiles/wave_document.h"
#include "foundation/post_back.h"
#include "waveapp/audio_file_plugin.h"

struct TMenuItemModel;

namespace wave {

// The values of the effect dialog.
struct EffectApplyOptions {
    bool MatchAmp = false;
    bool Fade = false;
    int32_t FadeIn = 0; // percent of the selection
    int32_t FadeOut = 0;
};

// What the offline apply did, for tests and benchmarks.
struct EffectApplyStats {
    int32_t FlushBlocks = 0;
    int32_t RenderBlocks = 0;
    int64_t PastedFrames = 0;
    float Gain = 1.0f; // the level match's factor
};

class DocumentEffectHost final : public IDocumentEffectHost {
public:
    explicit DocumentEffectHost(TWaveFile& document);
    ~DocumentEffectHost() override;
    DocumentEffectHost(const DocumentEffectHost&) = delete;
    DocumentEffectHost& operator=(const DocumentEffectHost&) = delete;

    void SyncRate() override;
    void Idle() override;
    // Audio thread, under the process-wide lock: the block in card-sized pieces, in place.
    void ProcessLive(float* block, int32_t values);
    // Sizes the live scratch block for the card's rate; GUI thread.
    void PrepareLive();

    TAudioFilePlugin Plugin;
    // The effect timer: off while an effect is applied.
    bool TimerEnabled = true;

private:
    void HandlePostBack(const PostBackRequest& request);
    TPostBackHandler Handler() { return TPostBackHandler::Of<&DocumentEffectHost::HandlePostBack>(this); }
    TWaveFile& doc_;
    std::vector<float> scratch_;
};

// The engine's output rate; 0 when no engine runs.
int32_t EngineOutputRate();
// Test seam: tests replace the source of the engine's rate.
void SetEngineRateSource(std::function<int32_t()> source);

DocumentEffectHost* EffectHostOf(TWaveFile& document);
TAudioFilePlugin* EffectPluginOf(TWaveFile& document);
DocumentEffectHost& CreateEffectHost(TWaveFile& document);
void SyncEffectRate(TWaveFile& document);
// Makes a host and loads the effect: with an editor it shows it and remembers the name; without
// a card or an editor no host is left.
bool LoadEffect(TWaveFile& document, const std::string& name);
// Test seam: the same with a card the caller made (tests' own cards).
bool LoadEffectCard(TWaveFile& document, TDSPPLuginX** handle, const std::string& name);

// Renders the selection through the host's card and replaces it, as one undo step. False and
// the document as it was when there is no card or selection, or a file could not be written.
bool ApplyEffect(TWaveFile& document, const EffectApplyOptions& options, EffectApplyStats* stats = nullptr);
// "Apply Effect...": the 32-bit question, the dialog, the apply; the host is freed afterwards.
bool ApplyEffectCommand(TWaveFile& document);
// One document's host's idle work. Kept for its callers: the editor's effect timer ticks every
// host through EffectIdleAll.
void EffectIdle(TWaveFile& document);
// The effect timer's tick: every document's host.
void EffectIdleAll();

bool ReloadLastEffect(TWaveFile& document);
bool LoadVstCommand(TWaveFile& document);
// Asks, then deletes the saved effect presets (the folder's files only).
bool ClearSavedFxPresets();
std::string VstHistoryFile();

// The effect dialog; false when cancelled. None installed: nothing is applied.
struct EffectDialogs {
    std::function<bool(TWaveFile&, EffectApplyOptions&)> Apply;
};
EffectDialogs& CurrentEffectDialogs();

void BuildEffectsMenu(TWaveFile& document, TMenuItemModel& parent);

} // namespace wave
