/*
 * Declares dialogs that edit a caller's audio format or encoder settings, and the launcher
 * functions that open such dialogs and report whether they closed with OK. Each dialog takes its
 * settings object by reference in the constructor and keeps only that reference, so the object
 * must outlive the dialog. The controls are public raw pointers, which lets code outside a class
 * reach them by name. The PCM dialogs add a step that updates the float box; the encoder dialogs
 * work on their own configuration types instead.
 */
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <QtCore/QRect>

#include "audiofiles/audio_format.h"
#include "widgets/ui/kit_form.h"

// The members below are pointers, so the class names are enough here. Code that calls into a
// control has to include that control's own header.
class QLabel;
class TQuickButtonX;
class TQuickCheckBox;
class TQuickComboBox;
class TQuickListBox;
class TQuickMemo;
class TQuickRadioGroup;
class TQuickLabel;

// The format of new files: rate, channels, bits, integer or float.
class TAForm_GetFormatEx : public TQuickForm {
    Q_OBJECT
public:
    // The help context has no default, so this constructor needs two arguments and cannot act as
    // an implicit conversion.
    TAForm_GetFormatEx(TWaveFormatEx& format, int32_t helpContext, QWidget* parent = nullptr);
    void UpdateFloat();
    void btnOkClick();

    // These pointers have no initialisers, so they must be assigned during construction before a
    // method reads them.
    TQuickComboBox* cbSamplerate;
    TQuickComboBox* cbBitsize;
    TQuickComboBox* cbChannels;
    TQuickCheckBox* cbxFloat;
    TQuickButtonX* btnOk;
    TQuickButtonX* btnCancel;
    TQuickButtonX* btnHelp;

private:
    // Bound once and never rebound: a write through it changes the caller's object directly, and
    // the member also makes the dialog non-assignable.
    TWaveFormatEx& format_;
    // Held by value, unlike the format, so the caller's variable may go away.
    int32_t helpContext_;
};

// The PCM path's format of an export.
class TAForm_AudioFileFormat : public TQuickForm {
    Q_OBJECT
public:
    // Explicit because the parent has a default; without it a TWaveFormatEx could silently convert
    // to a dialog.
    explicit TAForm_AudioFileFormat(TWaveFormatEx& format, QWidget* parent = nullptr);
    void UpdateFloat();
    void btnOkClick();

    TQuickComboBox* cbxFormat;
    TQuickComboBox* cbxSamplerate;
    TQuickComboBox* cbxChannels;
    // The bit depth is a radio group here, while the other two PCM dialogs use a combo box, so
    // code that reads it cannot be shared unchanged.
    TQuickRadioGroup* rgBits;
    TQuickCheckBox* cbxFloat;
    TQuickButtonX* btnOptions;
    TQuickButtonX* btnOk;
    TQuickButtonX* btnCancel;
    TQuickButtonX* btnHelp;

private:
    TWaveFormatEx& format_;
};

// The target of the editor's sample-type conversion.
class TAForm_ConvertFormat : public TQuickForm {
    Q_OBJECT
public:
    explicit TAForm_ConvertFormat(TWaveFormatEx& format, QWidget* parent = nullptr);
    void UpdateFloat();
    void btnOkClick();

    TQuickComboBox* cbSamplerate;
    TQuickComboBox* cbBitsize;
    TQuickComboBox* cbChannels;
    TQuickCheckBox* cbxFloat;
    TQuickLabel* lblFromFormat;
    TQuickButtonX* btnOk;
    TQuickButtonX* btnCancel;
    TQuickButtonX* btnHelp;

private:
    TWaveFormatEx& format_;
};

// Works on a TBladeConfig. It has no float box, and so declares no UpdateFloat as the PCM dialogs
// do.
class TAForm_MP3FormatOptions : public TQuickForm {
    Q_OBJECT
public:
    explicit TAForm_MP3FormatOptions(TBladeConfig& config, QWidget* parent = nullptr);
    void btnOkClick();

    TQuickLabel* lblDllVersion;
    TQuickLabel* lblVersion;
    TQuickLabel* lblDate;
    TQuickLabel* lblHomepage;
    TQuickComboBox* cbSamplerate;
    TQuickComboBox* cbBitrate;
    TQuickComboBox* cbMode;
    TQuickCheckBox* cbxPrivate;
    TQuickCheckBox* cbxCRC;
    TQuickCheckBox* cbxOriginal;
    TQuickCheckBox* cbxCopyright;
    TQuickButtonX* btnOk;
    TQuickButtonX* btnCancel;
    TQuickButtonX* btnHelp;

private:
    TBladeConfig& config_;
};

// Works on a TLameConfig. The variable bit rate switch comes with its own quality and maximum bit
// rate boxes beside the plain bit rate box.
class TAForm_LameOptions : public TQuickForm {
    Q_OBJECT
public:
    explicit TAForm_LameOptions(TLameConfig& config, QWidget* parent = nullptr);
    void btnOkClick();

    TQuickLabel* lblDllVersion;
    TQuickLabel* lblVersion;
    TQuickLabel* lblDate;
    TQuickLabel* lblHomepage;
    TQuickCheckBox* cbxPrivate;
    TQuickCheckBox* cbxCRC;
    TQuickCheckBox* cbxOriginal;
    TQuickCheckBox* cbxCopyright;
    TQuickCheckBox* cbxVBR;
    TQuickCheckBox* cbxVBRHeader;
    TQuickComboBox* cbVBRQuality;
    TQuickComboBox* cbResample;
    TQuickComboBox* cbMode;
    TQuickComboBox* cbPreset;
    TQuickComboBox* cbBitrate;
    TQuickComboBox* cbMaxBitrate;
    TQuickButtonX* btnOk;
    TQuickButtonX* btnCancel;
    TQuickButtonX* btnHelp;

private:
    TLameConfig& config_;
};

// Works on a TVorbisOptions, with a quality box next to separate minimum, nominal and maximum bit
// rates.
class TAForm_OggVorbis : public TQuickForm {
    Q_OBJECT
public:
    explicit TAForm_OggVorbis(TVorbisOptions& options, QWidget* parent = nullptr);
    void btnOkClick();

    TQuickLabel* lblDllVersion;
    TQuickLabel* lblVersion;
    TQuickLabel* lblDate;
    TQuickLabel* lblHomepage;
    TQuickComboBox* cbChannels;
    TQuickComboBox* cbSamplerate;
    TQuickComboBox* cbQuality;
    TQuickComboBox* cbMinBitrate;
    TQuickComboBox* cbNomBitrate;
    TQuickComboBox* cbMaxBitrate;
    TQuickButtonX* btnOk;
    TQuickButtonX* btnCancel;
    TQuickButtonX* btnHelp;

private:
    TVorbisOptions& options_;
};

// Works on a TSndFileInfo, with a choice in two levels: a major format and a subtype. The boxes
// show text, and the code vectors translate an entry back to a number.
class TAForm_SndFileFmt : public TQuickForm {
    Q_OBJECT
public:
    explicit TAForm_SndFileFmt(TSndFileInfo& info, QWidget* parent = nullptr);
    void Setup();
    void FillSubtypes();
    void btnOkClick();

    TQuickComboBox* cbMajor;
    TQuickComboBox* cbSubtype;
    TQuickComboBox* cbChannels;
    TQuickComboBox* cbSamplerate;
    TQuickLabel* lblVersion;
    TQuickLabel* lblHomepage;
    TQuickButtonX* btnOk;
    TQuickButtonX* btnCancel;
    TQuickButtonX* btnHelp;

    // The format codes behind the two boxes' entries.
    std::vector<int32_t> MajorCodes;
    // Goes with cbSubtype as MajorCodes goes with cbMajor. A box and its vector must be refilled
    // together and in the same order, or an entry would stand for another entry's code.
    std::vector<int32_t> SubtypeCodes;

private:
    // Const, so asking for the selected rate or channel count cannot alter the dialog's own
    // members.
    int32_t SelectedRate() const;
    int32_t SelectedChannels() const;
    TSndFileInfo& info_;
    // Set to zero before the constructor's body runs, so code called while the dialog is still
    // being built reads a defined value.
    int32_t guard_ = 0;
};

// Picks the export's style and shows what it writes.
class TAForm_ExportFormat : public TQuickForm {
    Q_OBJECT
public:
    explicit TAForm_ExportFormat(TAudioFormat& format, QWidget* parent = nullptr);
    void Refresh();
    void cbStyleChange();
    void btnOptionsClick();
    void btnOkClick();

    TQuickComboBox* cbStyle;
    TQuickListBox* lbFormat;
    TQuickMemo* moStyleInfo;
    TQuickButtonX* btnOptions;
    TQuickButtonX* btnOk;
    TQuickButtonX* btnCancel;
    TQuickButtonX* btnHelp;

private:
    void SelectStyleName();
    TAudioFormat& format_;
};

namespace files {

// The compressed WAV format chooser ("Select Format For Export").
class AcmFormatChooser : public TQuickForm {
    Q_OBJECT
public:
    explicit AcmFormatChooser(TWaveFormatEx& format, QWidget* parent = nullptr);
    void btnOkClick();

    TQuickComboBox* cbTag;
    TQuickComboBox* cbChannels;
    TQuickComboBox* cbSamplerate;
    TQuickButtonX* btnOk;
    TQuickButtonX* btnCancel;

private:
    TWaveFormatEx& format_;
};

// Lets the export formats open these dialogs.
void InstallAudioFormatDialogs();

} // namespace files

// Launchers: true when the dialog closed with OK.
bool ShowFormatDialog(TWaveFormatEx& format, int32_t helpContext);
// The launchers take non-const references, so the caller passes a live object that the dialog can
// change, and tells the outcome from the result.
bool ShowAudioFileFormat(TWaveFormatEx& format);
bool ShowConvertFormat(TWaveFormatEx& format);
bool ShowBladeOptions(TBladeConfig& config);
// A placement whose left and top are not -1 gives the dialog its position and size.
bool ShowLameOptions(TLameConfig& config, const QRect& placement = QRect(-1, -1, 0, 0));
bool ShowOggOptions(TVorbisOptions& options);
bool ShowSndFileFormat(TSndFileInfo& info);
