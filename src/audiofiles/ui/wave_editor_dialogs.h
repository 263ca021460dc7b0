/*
 * Declares the dialogs a wave document puts up for recording, pasting, effects, fades, scaling,
 * tags and export, with two free functions that work without naming a form class. The forms share
 * one shape: a constructor that takes the parent widget, public control pointers, and in several a
 * step that loads the settings. No state passes between the forms. The export form alone is tied
 * to outside data, through a reference to its caller's request.
 */
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "audiofiles/wave_dialog_settings.h"
#include "widgets/ui/kit_form.h"

// Forward declarations are enough because these types appear below only as pointers and
// references. A member held by value would need the full header.
class TQuickButtonX;
class TQuickCheckBox;
class TQuickComboBox;
class TQuickEdit;
class TQuickGroupBox;
class TQuickLabel;
class TWaveFile;
class TQuickListBox;
class TQuickRadioGroup;
class TQuickTrackBar;

// Asks what to record from and in which form.
class TfrmWaveRecording : public TQuickForm {
    Q_OBJECT
public:
    static constexpr int32_t kHelpContext = 4120;
    explicit TfrmWaveRecording(QWidget* parent = nullptr);
    void LoadSettings();
    void FillSources();
    void btnRecordClick();

    // The control pointers here and in the forms below have no initialisers, so the constructor
    // has to set each one before any method reads it.
    TQuickGroupBox* grpOptions;
    TQuickComboBox* cbSource;
    TQuickComboBox* cbChannels;
    TQuickComboBox* cbBits;
    TQuickCheckBox* cbxNormalize;
    TQuickGroupBox* grpFolder;
    TQuickButtonX* btnRecord;
    TQuickButtonX* btnCancel;
    TQuickButtonX* btnHelp;
};

// The fades and level matching of an effect applied to a selection.
class TfrmAudioFileFX : public TQuickForm {
    Q_OBJECT
public:
    explicit TfrmAudioFileFX(QWidget* parent = nullptr);
    void LoadSettings();
    void SaveSettings();
    void UpdateFadeControls();
    void SmoothClick();
    void ShortClick();
    void NoFadeClick();

    TQuickCheckBox* cbxFade;
    TQuickLabel* lblFadeIn;
    TQuickLabel* lblFadeOut;
    TQuickLabel* lblFadeInValue;
    TQuickLabel* lblFadeOutValue;
    TQuickTrackBar* tbFadeIn;
    TQuickTrackBar* tbFadeOut;
    TQuickCheckBox* cbxMatchAmp;
    TQuickButtonX* btnSmooth;
    TQuickButtonX* btnShort;
    TQuickButtonX* btnNoFade;
    TQuickButtonX* btnOk;
    TQuickButtonX* btnCancel;
    TQuickButtonX* btnHelp;

private:
    // Sets the fade tick, the match tick and a slider position in one call; a single position
    // argument means both fades get the same one.
    void SetFades(bool fade, bool match, int32_t position);
};

// What to do with a paste, as one choice from a radio group plus a normalize tick that has a group
// box of its own.
class TfrmPasteOptions : public TQuickForm {
    Q_OBJECT
public:
    explicit TfrmPasteOptions(QWidget* parent = nullptr);
    void LoadSettings();
    void btnOkClick();

    TQuickRadioGroup* rgOptions;
    TQuickGroupBox* grpHidden;
    TQuickCheckBox* cbxNormalize;
    TQuickButtonX* btnOk;
    TQuickButtonX* btnCancel;
    TQuickButtonX* btnHelp;
};

// Follows a finished take: a radio group for the mode, with ticks for normalizing and for
// replacing the whole wave.
class TfrmStopRecord : public TQuickForm {
    Q_OBJECT
public:
    explicit TfrmStopRecord(QWidget* parent = nullptr);
    void LoadSettings();
    void btnOkClick();

    TQuickRadioGroup* rgMode;
    TQuickGroupBox* grpOptions;
    TQuickCheckBox* cbxNormalize;
    TQuickCheckBox* cbxReplaceWhole;
    TQuickButtonX* btnOk;
    TQuickButtonX* btnCancel;
    TQuickButtonX* btnHelp;
};

// Where and in which format a document is saved or exported.
class TAForm_SaveAudioFile : public TQuickForm {
    Q_OBJECT
public:
    static constexpr int32_t kHelpContext = 1305;
    TAForm_SaveAudioFile(files::ExportRequest& request, bool saveMode, QWidget* parent = nullptr);
    void Setup();
    void SetFileName(const std::string& name);
    void UpdateFormatList();
    void cbPresetsChange();
    void btnAdvancedClick();
    void btnBrowseClick();
    void btnOkClick();
    bool Validate();
    void StoreRequest();

    TQuickGroupBox* grpFormat;
    TQuickComboBox* cbPresets;
    TQuickListBox* lbFormat;
    TQuickCheckBox* cbxNormalize;
    TQuickButtonX* btnAdvanced;
    TQuickGroupBox* grpFileName;
    TQuickEdit* edFileName;
    TQuickButtonX* btnBrowse;
    TQuickGroupBox* grpExportWhat;
    TQuickRadioGroup* rgExportWhat;
    TQuickCheckBox* cbxForceAllData;
    TQuickButtonX* btnOk;
    TQuickButtonX* btnCancel;
    TQuickButtonX* btnHelp;

private:
    // A reference to the caller's object, not a copy, so the request has to outlive the form.
    files::ExportRequest& request_;
    bool saveMode_;
    int32_t busy_ = 0;
};

// The request is taken by non-const reference so that the choices can travel back through it,
// while the bool is a separate answer.
bool ShowSaveAudioFileDialog(files::ExportRequest& request, bool saveMode);

// The tags written into an Ogg Vorbis file. Only "&Ok": the caller reads the edits.
class TfrmOggVorbisTags : public TQuickForm {
    Q_OBJECT
public:
    static constexpr int32_t kMaxTagLength = 125;
    explicit TfrmOggVorbisTags(QWidget* parent = nullptr);
    void LoadTags();
    void SaveTags();

    TQuickEdit* edTitle;
    TQuickEdit* edArtist;
    TQuickEdit* edAlbum;
    TQuickEdit* edComment;
    TQuickEdit* edGenre;
    TQuickEdit* edEncodedBy;
    TQuickEdit* edDate;
    TQuickButtonX* btnOk;
};

// A start and an end level for each of two channels. The four const readers return them as floats,
// so a caller can ask without touching the sliders.
class TAForm_Fade : public TQuickForm {
    Q_OBJECT
public:
    explicit TAForm_Fade(QWidget* parent = nullptr);
    float LeftStart() const;
    float LeftEnd() const;
    float RightStart() const;
    float RightEnd() const;
    void UpdateLabels();
    void FadeInClick();
    void FadeOutClick();

    TQuickGroupBox* grpLeft;
    TQuickGroupBox* grpRight;
    TQuickTrackBar* tbLeftStart;
    TQuickTrackBar* tbLeftEnd;
    TQuickTrackBar* tbRightStart;
    TQuickTrackBar* tbRightEnd;
    TQuickLabel* lblLeftStart;
    TQuickLabel* lblLeftEnd;
    TQuickLabel* lblRightStart;
    TQuickLabel* lblRightEnd;
    TQuickButtonX* btnFadeIn;
    TQuickButtonX* btnFadeOut;
    TQuickButtonX* btnOk;
    TQuickButtonX* btnCancel;
    TQuickButtonX* btnHelp;
};

// Quantize (mode 0), scale (1) or add noise (2): a strength per channel.
class TAForm_Scale : public TQuickForm {
    Q_OBJECT
public:
    explicit TAForm_Scale(QWidget* parent = nullptr);
    void Setup();
    void LoadSettings();
    void SaveSettings();
    void UpdateLabels();
    float LeftAmount() const;
    float RightAmount() const;
    void done(int result) override;

    // The constructor takes neither of these, so a caller that wants something else sets them on
    // the finished object. Left alone, the form stands for scaling two channels.
    int32_t Mode = 1;
    int32_t ChannelCount = 2;

    TQuickTrackBar* tbLeft;
    TQuickTrackBar* tbRight;
    TQuickLabel* lblLeft;
    TQuickLabel* lblRight;
    TQuickCheckBox* cbxLock;
    TQuickRadioGroup* rgChannels;
    TQuickButtonX* btnOk;
    TQuickButtonX* btnCancel;
    TQuickButtonX* btnHelp;

private:
    void BarChanged(TQuickTrackBar* bar);
    int32_t helpContext_ = 0;
    bool copying_ = false;
};

namespace files {
// The document's Record command asks "Wave Recording" before a take and "Recording Complete"
// after one; what the document already has stays.
void AttachRecordDialogs(TWaveFile& Document);
} // namespace files
