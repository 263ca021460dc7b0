#pragma once

// The three "Compose Settings..." dialogs: the two-sequencer layer's eight compose values, and
// the riff composer settings of the 64-step sequencers and of the Rozu with their preset files.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "synthengine/compose_presets.h"
#include "widgets/ui/kit_form.h"

class TQuickButton;
class TQuickComboBox;
class TQuickLabel;
class TQuickTrackBar;
class QGridLayout;

// The two-sequencer layer's dialog: its caller sets the controls and reads them back.
class TfrmSeqCompose : public TQuickForm {
    Q_OBJECT
public:
    explicit TfrmSeqCompose(QWidget* parent = nullptr);
    ~TfrmSeqCompose() override;

    void PrepareDialog();
    void UpdateValueLabels();
    void SetDefaultPositions();

    TQuickTrackBar *tbMin, *tbMax, *tbChance, *tbChordChance, *tbTieChance, *tbOffChance, *tbAlter;
    TQuickComboBox* cmChord;
    TQuickButton *QuickButton1, *QuickButton2, *QuickButton3;

private:
    std::vector<std::pair<TQuickTrackBar*, TQuickLabel*>> labels_;
};

// What the two preset dialogs share: track bars and lists bound to fields of Settings.
class TComposePresetForm : public TQuickForm {
    Q_OBJECT
public:
    explicit TComposePresetForm(QWidget* parent = nullptr);
    ~TComposePresetForm() override;

    virtual void PrepareDialog() = 0;
    void SettingsToControls();
    void ControlsToSettings();
    void UpdateValueLabels();
    virtual void ResetToDefaults() = 0;

    void QuickButton1Click(); // "Ok"
    void QuickButton2Click(); // "Cancel"
    void QuickButton3Click(); // "Default"
    void QuickButton4Click(); // "Save"
    void QuickButton5Click(); // "Open"

    // Where "Ok" writes the "ACurrent" file; the file choosers' default folder.
    std::string PresetFolder;
    TQuickComboBox *cmChord, *cmRiffType, *cmMisses, *cmRiffOrder, *cmRiffApply;
    TQuickButton *QuickButton1, *QuickButton2, *QuickButton3, *QuickButton4, *QuickButton5;

    // The bar of a caption, inside a group box captioned Group (empty: outside the groups).
    TQuickTrackBar* Bar(const std::string& Group, const std::string& Caption) const;
    std::string ValueText(const TQuickTrackBar* Bar) const;

protected:
    struct Binding {
        TQuickTrackBar* Bar;
        TQuickLabel* Value;
        bool Percent;
        std::string Group, Caption;
        // Filled where each is made.
        std::function<int32_t()> Get;
        std::function<void(int32_t)> Set;
    };
    struct ListBinding {
        TQuickComboBox* List;
        // Filled where each is made.
        std::function<int32_t()> Get;
        std::function<void(int32_t)> Set;
    };
    // What a concrete dialog tells the shared code.
    struct Kind {
        const char* Extension;   // "seq64"
        const char* Section;     // "SEQ64"
        const char* CurrentName; // "ACurrent.seq64"
    };
    template <int N>
    void Build(synth::ComposeSettings<N>** Settings, const char* const (&Groups)[N], const int16_t (&Lo)[N],
               const int16_t (&Hi)[N], int32_t PitchGroup, int32_t LenGroup, const Kind& K);
    void FillChordList();
    virtual bool WriteSettings(const std::string& Path) = 0;
    virtual bool ReadSettings(const std::string& Path) = 0;
    virtual void FixOrder() = 0;

    std::vector<Binding> bars_;
    std::vector<ListBinding> lists_;
    Kind kind_{};
    bool filling_ = false;
};

class TfrmSeq64Compose : public TComposePresetForm {
    Q_OBJECT
public:
    explicit TfrmSeq64Compose(QWidget* parent = nullptr);
    void PrepareDialog() override;
    void ResetToDefaults() override;

    synth::Seq64ComposeSettings Own{};
    synth::Seq64ComposeSettings* Settings = &Own;

private:
    bool WriteSettings(const std::string& Path) override;
    bool ReadSettings(const std::string& Path) override;
    void FixOrder() override;
};

class TfrmRozuCompose : public TComposePresetForm {
    Q_OBJECT
public:
    explicit TfrmRozuCompose(QWidget* parent = nullptr);
    void PrepareDialog() override;
    void ResetToDefaults() override;

    synth::RozuComposeSettings Own{};
    synth::RozuComposeSettings* Settings = &Own;

private:
    bool WriteSettings(const std::string& Path) override;
    bool ReadSettings(const std::string& Path) override;
    void FixOrder() override;
};

namespace synth {
// Fills the compose dialog hooks with these dialogs.
void InstallComposeDialogs();
} // namespace synth
