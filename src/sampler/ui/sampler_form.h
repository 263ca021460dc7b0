#pragma once

// The sampler window: the current bank of the project's sampler on three pages (bank
// information; samples; instruments and presets with the zone editor) and the bank, sample,
// instrument, preset and zone commands. Every model change runs inside BeginModelEdit and
// EndModelEdit: the sequencer lock, then the engine client held off, then card locks.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "sampler/audition.h"
#include "sampler/window_commands.h"
#include "sampler/zone_bindings.h"
#include "sampler/zone_commands.h"
#include "song/ui/sequencer_form.h"

class QAction;
class QCloseEvent;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QSlider;
class QTabWidget;
class QToolButton;
class TAudioEdit;
class TSampler;
class TSamplerBank;
class TSamplerEnvelopeView;
class TSBInstrument;
class TSBPreset;
class TSBSample;
class TMirageBase;
class TSamplerWaveBox;

class TAForm_Sampler : public TSequencerMDIForm {
public:
    // Throws EInvalidOperation when the owner has no MDI area.
    TAForm_Sampler(QWidget* owner, TSampler& sampler);
    ~TAForm_Sampler() override;

    TSampler& Sampler() const { return FSampler; }

    // Sample commands that open other windows (the wave editor); their buttons and entries
    // stay disabled while empty. All four are filled with the window's own.
    struct SampleCommands {
        std::function<void(TAForm_Sampler&)> Export, Purge, Edit, New;
    };
    SampleCommands Commands;

    // ---- edit bracket and refresh ----
    void BeginModelEdit(bool Suspend);
    void EndModelEdit(bool Suspend);
    void ModelChanged(bool RebuildBankList, bool RebuildSampleList, bool MarkModified);
    // The model shown again after the song changed under the window: the cards are told.
    void FullRefresh();
    // The model shown as the window opens, no bank changed: the cards are not told.
    void OpenRefresh();
    void RefreshBank();
    void RefreshAll();
    void FillBankList();
    void RefreshBanks();
    bool OpenBankFile(const std::string& FileName, int32_t BankNumber);
    void SetBankModified(bool Flag);
    void ToggleSetting(const char* Key);
    void EnableBankInfo(bool Enable);
    void EnableSampleList(bool Enable);
    void EnableSampleControls(bool Enable);

    // ---- selection ----
    TSamplerBank* CurrentBank() const;
    smp::ZoneLevel Level() const;
    TSBInstrument* CurrentInstrument() const;
    TSBPreset* CurrentPreset() const;
    TSBSample* CurrentSample() const;
    // The selected entries of the zone list, in list order.
    std::vector<int32_t> SelectedZones() const;
    void cbBanksChange();
    void cbInstrChange();
    void cbZoneLevelChange();
    void lbSamplesClick();
    void lbISamplesClick();

    // ---- bank and sample commands ----
    void btnNewBankClick(int32_t Kind);
    void btnOpenBankClick() { OpenBankFile({}, -1); }
    void btnSaveBankClick() { SaveBank(false); }
    void btnSaveBankAsClick() { SaveBank(true); }
    void btnDeleteBankClick();
    void btnOpenWaveTableClick();
    void btnSaveWk();
    void btnOpenSampleClick();
    // The selected sample edited in the wave editor, and a new one made there.
    void btnEditSampleClick();
    void btnNewSampleClick();
    void btnDeleteSampleClick();
    void ReplaceSample1Click();

    // ---- zone editor ----
    void tbiVolChange(QWidget* Sender);
    void tbiVolMouseDown(QWidget* Sender);
    void tbiVolMouseUp(QWidget* Sender);
    void ShowZone();
    void ShowZoneLabels();
    void EnableZoneControls(bool Enable);
    void EnableExtendedZoneControls(bool Enable);

    // ---- instrument, preset and zone commands ----
    void NewInstrumentOrPreset();
    void DeleteInstrumentOrPreset();
    void RenameInstrumentOrPreset();
    void SelectInstrumentOrPreset(int32_t Index);
    void btnAddSampleClick();
    void btnRemoveSampleClick();
    void btnDuplicateISampleClick();
    void NumberZonesSequentially();
    void TuneZonesSequentially();
    void TuneZones();
    void ScaleZoneVolumes();
    void AdjustZoneFinetune();
    void SetZoneDefaults();

    // ---- window commands ----
    smp::SamplerSelection Selection() const;
    void UpdateMenus();
    void btnExportSampleClick();
    void btnPurgeSamplesClick();
    void SetScaleForAllSamples();
    void NameZonesFromSamples();
    void SortSamplesByName();
    // Direction 1 moves the selected zones up, -1 down.
    void MoveZones(int32_t Direction);
    void PutGlobalZone();
    void ChangeSample();
    void RetuneInstrument();
    void CopyItem();
    void PasteIntoCurrent(bool Replace);
    void PasteAsNew(bool Insert);
    void SortPresetsByBankAndPatch();
    void SortPresetsByName();
    void SortInstrumentsByName();
    void NormalizeVolumes();
    void RenumberPresets();
    void BuildPresetsFromInstruments();
    void CreatePresetsForInstruments();
    void PurgeUnusedInstruments();
    void EditBankDetails();
    void ClearAllBanks();
    void FillReopenMenu();
    void ToggleAllowSaveSF2();
    void ToggleWarnSaveSF2();
    void edtSampleNameClick();
    // One handler for root key (901), loop type (902), loop start (903), loop end (904) and
    // scale (905).
    void SamplePropertyChange(int32_t Tag);

    // ---- audition and wave view ----
    void SelectAuditionSource();
    void StopAudition();
    void SendAuditionNote(int32_t Key, int32_t Velocity, int32_t On);
    void SendAuditionEvent(int32_t Kind, int32_t Number, int32_t Value);
    void btnPlaySampleClick();
    void btnStopSampleClick() { StopAudition(); }

    // The sequencer's refresh requests show the model again.
    void SetSequencer(TSequencer* sequencer) override;
    void SongReset() override { FullRefresh(); }
    void RefreshView() override;

protected:
    // Refused while the main panels are MDI children: the window stays open.
    void closeEvent(QCloseEvent* event) override;
    // The sample name opens its input box on a click; the sample list drops typed characters.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // TellCards false: the banks are only shown, not changed.
    void ShowModel(bool RebuildBankList, bool RebuildSampleList, bool MarkModified, bool TellCards);
    struct ZoneControl {
        const smp::ZoneBinding* Binding = nullptr;
        QWidget* Control = nullptr;
        QLabel* Caption = nullptr;
        QLabel* Value = nullptr;
    };
    void BuildBankBar(QWidget* parent);
    void BuildNoBankNotice();
    QWidget* BuildInfoPage();
    QWidget* BuildSamplesPage();
    QWidget* BuildInstrumentsPage();
    void BuildZoneEditor(QWidget* parent);
    QAction* AddMenuEntry(QMenu* menu, const char* text, std::function<void()> handler);
    bool EditAllowed();
    // The instrument or preset list or the level changed; Remember stores the choice in the bank.
    void ListChoiceChanged(bool Remember);
    void SaveBank(bool SaveAs);
    // The refresh after a sample came in or changed its data.
    void SamplesChanged();
    // After the configuration was opened or saved: the lists show it and its bank is in step with its file.
    void ConfigurationInStep();
    // Runs a change inside the edit bracket and refreshes; false when nothing changed.
    smp::ModelEdit Bracket(bool RebuildSampleList = false, bool MarkModified = true);
    smp::ModelEditIf BracketIf(bool RebuildSampleList = true);
    TMirageBase* AuditionCard() const;
    void RepaintWave();
    void ShowEnvelope(TSamplerEnvelopeView& view, const TSBZoneParams& p, bool second);
    void ShowControl(const ZoneControl& c, int32_t Position, bool Indeterminate);
    double ControlPosition(const ZoneControl& c) const;
    void SetSampleCommandEnabled(QPushButton* button, QAction* entry, bool enable,
                                 const std::function<void(TAForm_Sampler&)>& command);

    TSampler& FSampler;
    int32_t FUpdating = 0;
    bool FSampleListStale = true;
    QSlider* FDraggedBar = nullptr;

    QWidget* pnlSampler = nullptr;
    QWidget* Panel13 = nullptr;
    QComboBox* cbBanks = nullptr;
    QToolButton* SpeedButton3 = nullptr;
    QMenu* pmSampler = nullptr;
    QAction* miSaveBank = nullptr;
    QAction* miSaveBankAs = nullptr;
    QAction* miClearBank = nullptr;
    QTabWidget* PC_Banks = nullptr;

    QPlainTextEdit* moComments = nullptr;
    QLabel* lblSoundFontAuthor = nullptr;
    QLabel* lblSoundFontName = nullptr;
    QLabel* lblCopyright = nullptr;
    QLabel* lblFileVersion = nullptr;
    QLabel* lblSoundEngine = nullptr;
    QLabel* lblDateCreated = nullptr;
    QLabel* lblEditor = nullptr;

    QListWidget* lbSamples = nullptr;
    QMenu* pmSamples = nullptr;
    QPushButton* btnOpenSample = nullptr;
    QPushButton* btnExportSample = nullptr;
    QPushButton* btnDeleteSample = nullptr;
    QPushButton* btnPurgeSamples = nullptr;
    QPushButton* btnEditSample = nullptr;
    QPushButton* btnNewSample = nullptr;
    QAction* miNewSample = nullptr;
    QAction* miEditSample = nullptr;
    QAction* miImportSamples = nullptr;
    QAction* miExportSamples = nullptr;
    QAction* miPurgeSamples = nullptr;
    QAction* miDeleteSample = nullptr;
    QAction* miReplaceSample = nullptr;
    QWidget* Panel10 = nullptr;
    QLineEdit* edtSampleName = nullptr;
    QLabel* lblSamplerate = nullptr;
    QLabel* lblBitSize = nullptr;
    QLabel* lblChannels = nullptr;
    QLabel* lblAlign = nullptr;
    QLabel* lblSize = nullptr;
    QLabel* lblLength = nullptr;
    QComboBox* cbxLoopType = nullptr;
    TAudioEdit* aeLoopStart = nullptr;
    TAudioEdit* aeLoopEnd = nullptr;
    TAudioEdit* aeRootKey = nullptr;
    QSlider* tbsSampleScale = nullptr;
    QLabel* lblSampleScale = nullptr;
    QScrollArea* sbwave1 = nullptr;
    TSamplerWaveBox* pbwave1 = nullptr;
    QPushButton* btnPlaySample = nullptr;
    QPushButton* btnStopSample = nullptr;
    TAudioEdit* aeWavePitch = nullptr;
    QAction* miReOpen = nullptr;
    QMenu* miReOpenMenu = nullptr;
    QAction* miClearAllBanks = nullptr;
    QAction* miAllowSaveSF2 = nullptr;
    QAction* miWarnSaveSF2 = nullptr;
    QAction* miNewPI = nullptr;
    QAction* miDeletePI = nullptr;
    QAction* miRenamePI = nullptr;
    QAction* miRetunePI = nullptr;
    QAction* miCopyPI = nullptr;
    QAction* miPasteIntoReplace = nullptr;
    QAction* miPasteInto = nullptr;
    QAction* miPasteNew = nullptr;
    QAction* miPasteInsert = nullptr;
    std::vector<QAction*> FBankCommands;

    QComboBox* cbInstr = nullptr;
    QComboBox* cbZoneLevel = nullptr;
    QPushButton* btnCommand = nullptr;
    QMenu* pmCommand = nullptr;
    QPushButton* btnAddSample = nullptr;
    QPushButton* btnRemoveSample = nullptr;
    QPushButton* btnDuplicateISample = nullptr;
    QPushButton* btnMoveUp = nullptr;
    QPushButton* btnMoveDown = nullptr;
    QListWidget* lbISamples = nullptr;
    QMenu* pmInstr = nullptr;
    QWidget* pnlISample = nullptr;
    QLabel* lblDLSEdit = nullptr;
    QLabel* lblUsingSample = nullptr;
    QTabWidget* PG_InstrSample = nullptr;
    std::array<QWidget*, smp::kZonePageCount> FPages{};
    TSamplerEnvelopeView* env1Graph = nullptr;
    TSamplerEnvelopeView* env2Graph = nullptr;
    std::vector<ZoneControl> FZoneControls;
    std::unordered_map<QWidget*, size_t> FControlIndex;
};

namespace smpui {
// Where a sampler's window lives: the main window holding the MDI area and the sequencer of
// the sampler's project. Either may be null (no window then, or one without a sequencer).
struct SamplerWindowHost {
    // Filled where it is made: the studio hands both in when it installs the window.
    std::function<QWidget*(TSampler&)> MdiOwner;
    std::function<TSequencer*(TSampler&)> SequencerOf;
};
// Fills the sampler's "open the sampler window" hook: one window per sampler, created on
// first use, shown and refreshed on every call.
void InstallSamplerWindow(SamplerWindowHost host);
// The open window of a sampler; null when it has none.
TAForm_Sampler* SamplerWindowOf(const TSampler& sampler);
} // namespace smpui
