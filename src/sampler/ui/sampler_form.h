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

#include "sampler/zone_bindings.h"
#include "sampler/zone_commands.h"
#include "song/ui/sequencer_form.h"

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QPushButton;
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

class TAForm_Sampler : public TSequencerMDIForm {
public:
    // Throws EInvalidOperation when the owner has no MDI area.
    TAForm_Sampler(QWidget* owner, TSampler& sampler);
    ~TAForm_Sampler() override;

    TSampler& Sampler() const { return FSampler; }

    // Sample commands of the window's remaining menus; their buttons and entries stay
    // disabled while empty.
    struct SampleCommands {
        std::function<void(TAForm_Sampler&)> Export, Purge, Edit, New;
    };
    SampleCommands Commands;

    // ---- edit bracket and refresh ----
    void BeginModelEdit(bool Suspend);
    void EndModelEdit(bool Suspend);
    void ModelChanged(bool RebuildBankList, bool RebuildSampleList, bool MarkModified);
    void FullRefresh();
    void RefreshBank();
    void RefreshAll();
    void FillBankList();
    void RefreshBanks();
    bool OpenBankFile(const std::string& FileName, int32_t BankNumber);
    void SetBankModified(bool Flag);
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

    // The sequencer's refresh requests show the model again.
    void SetSequencer(TSequencer* sequencer) override;
    void SongReset() override { FullRefresh(); }
    void RefreshView() override { FullRefresh(); }

private:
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
    void NotifyZoneEdit(int32_t Tag);
    // Runs a change inside the edit bracket and refreshes; false when nothing changed.
    smp::ModelEdit Bracket();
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
    std::function<QWidget*(TSampler&)> MdiOwner;
    std::function<TSequencer*(TSampler&)> SequencerOf;
};
// Fills the sampler's "open the sampler window" hook: one window per sampler, created on
// first use, shown and refreshed on every call.
void InstallSamplerWindow(SamplerWindowHost host);
// The open window of a sampler; null when it has none.
TAForm_Sampler* SamplerWindowOf(const TSampler& sampler);
} // namespace smpui
