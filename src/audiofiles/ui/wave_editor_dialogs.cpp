/*
 * Builds the modal forms for recording, effect fades, pasting, saving and exporting, Vorbis tags,
 * channel fades and the scale family, and hooks the two recording forms to a document.
 * Constructors create and wire the controls; a form with stored values takes them from a
 * LoadSettings, LoadTags or Setup call made before it is shown. Most OK handlers write the
 * controls back to a settings record or the export request and then set mrOk, while the scale form
 * stores on closing. Guards such as busy_ and copying_ keep changes made by code from being
 * handled as if the user had made them.
 */
#include "audiofiles/ui/wave_editor_dialogs.h"
#include "audiofiles/wave_document.h"

#include <QtWidgets/QApplication>

#include <cstdio>
#include <filesystem>
#include <memory>

#include <QtCore/QDate>
#include <QtCore/QLocale>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QVBoxLayout>

#include "audiofiles/ui/dialog_parts.h"
#include "audiofiles/wave_options.h"
#include "foundation/file_utils.h"
#include "foundation/help_topics.h"
#include "foundation/settings.h"
#include "foundation/wave_format.h"
#include "platform/path_lookup.h"
#include "platform/user_interface.h"
#include "soundengine/recorders.h"
#include "widgets/ui/quick_buttons.h"
#include "widgets/ui/quick_controls.h"
#include "widgets/ui/quick_panel.h"

using files::MakeCheck;
using files::MakeCombo;
using files::MakeLabel;
using files::MakeTrackBar;

namespace {

constexpr int32_t kWideButton = 120;
constexpr int32_t kFadeMax = 100;
constexpr int32_t kSmoothFade = 40;
constexpr int32_t kShortFade = 4;
// Level bars count in thousandths. The top position 10000 times kPositionScale is a factor of
// 10.0, and kUnity gives 1.0, which leaves the level as it is.
constexpr int32_t kLevelMax = 10000;
constexpr int32_t kUnity = 1000;
// One tick for each 250 positions is a step of 0.25 in the factor, so the full bar of 10000 has 40
// such steps.
constexpr int32_t kLevelTicks = 250;
constexpr float kPositionScale = 0.001f;

// This and the next two helpers return plain pointers that the Qt parent owns and deletes, so
// callers must not delete them. Names and titles go through fromLatin1, which would garble UTF-8
// text beyond ASCII.
TQuickGroupBox* MakeGroup(QWidget* parent, const char* name, const char* title)
{
    auto* group = new TQuickGroupBox(parent);
    group->setObjectName(QString::fromLatin1(name));
    group->setTitle(QString::fromLatin1(title));
    return group;
}

TQuickRadioGroup* MakeRadioGroup(QWidget* parent, const char* name, const char* title,
                                 const std::vector<std::string>& items)
{
    auto* group = new TQuickRadioGroup(parent);
    group->setObjectName(QString::fromLatin1(name));
    group->setTitle(QString::fromLatin1(title));
    group->SetItems(items);
    return group;
}

TQuickEdit* MakeEdit(QWidget* parent, const char* name)
{
    auto* edit = new TQuickEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    return edit;
}

// Sets the Dialog window flag and nothing else; no position is computed here. With that flag a
// form that has a parent is still a window of its own.
void Centre(QWidget* form) { form->setWindowFlag(Qt::Dialog); }

// The result is UTF-8, the encoding QString::fromStdString expects, so text survives the way from
// an edit to a request or settings record and back.
std::string EditText(const TQuickEdit* edit) { return edit->text().toStdString(); }

} // namespace

// --- recording ---

TfrmWaveRecording::TfrmWaveRecording(QWidget* parent) : TQuickForm(parent)
{
    setObjectName(QStringLiteral("frmWaveRecording"));
    setWindowTitle(QStringLiteral("Wave Recording"));
    Centre(this);
    auto* layout = new QVBoxLayout(this);
    grpOptions = MakeGroup(this, "grpOptions", "Recording Options");
    auto* rows = new QFormLayout(grpOptions);
    cbSource = MakeCombo(grpOptions, "cbSource", {});
    cbChannels = MakeCombo(grpOptions, "cbChannels", {"Same As Input Source", "Mono", "Stereo"});
    cbBits =
        MakeCombo(grpOptions, "cbBits", {"Same As Input Source", "8", "16", "32 Bit Integer", "32 Bit Floating Point"});
    cbxNormalize = MakeCheck(grpOptions, "cbxNormalize", "Normalize after recording");
    // Although hidden, the box still takes part in LoadSettings and btnRecordClick, so a stored
    // Normalize value passes through the form unchanged.
    cbxNormalize->setVisible(false);
    rows->addRow(QStringLiteral("Record From"), cbSource);
    rows->addRow(QStringLiteral("Channels"), cbChannels);
    rows->addRow(QStringLiteral("Bits"), cbBits);
    rows->addRow(cbxNormalize);
    layout->addWidget(grpOptions);
    grpFolder = MakeGroup(this, "grpFolder", "Recorded Audio Folder");
    grpFolder->setVisible(false);
    layout->addWidget(grpFolder);
    auto* buttons = new QHBoxLayout;
    btnRecord = kit::MakeQuickButtonX(this, "btnRecord", "Record...", kWideButton);
    btnCancel = kit::MakeQuickButtonX(this, "btnCancel", "Cancel...", kWideButton);
    // Cancelling carries only a modal result and no handler, so nothing is stored; btnRecordClick
    // is the one that writes the settings.
    btnCancel->SetCancel(true);
    btnCancel->SetModalResult(mrCancel);
    btnHelp = kit::MakeQuickButtonX(this, "btnHelp", "&Help", kWideButton);
    btnHelp->OnClick = [](kit::QuickButtonBase&) { ApplicationHelpCommand(kHelpCommandContext, kHelpContext); };
    buttons->addStretch();
    buttons->addWidget(btnRecord);
    buttons->addWidget(btnCancel);
    buttons->addWidget(btnHelp);
    layout->addLayout(buttons);
    btnRecord->OnClick = [this](kit::QuickButtonBase&) { btnRecordClick(); };
}

void TfrmWaveRecording::FillSources()
{
    cbSource->clear();
    // The list is rebuilt before it is read, so the combo shows the sources present now. Items are
    // added in the order of RecordSources, which makes the combo index the same as the index into
    // that list.
    RebuildRecordSources();
    for (const TXRecordSource& source : RecordSources)
        cbSource->addItem(QString::fromStdString(source.Name));
}

void TfrmWaveRecording::LoadSettings()
{
    // The sources have to be filled first, because the count of items both selects the branch
    // below and bounds the stored index.
    FillSources();
    files::WaveRecordingSettings s;
    s.Load();
    if (cbSource->count() == 0) {
        // With no source to offer, index 0 is written to the settings straight away, without
        // waiting for the Record button. The combo then gets one disabled message item, so its
        // current index is 0 and not -1.
        s.Source = 0;
        IniWriteInt("WaveRecording", "Source", 0);
        cbSource->addItem(QStringLiteral("NO AUDIO SOURCES AVAILABLE - CHECK SOUND DEVICES SETUP"));
        cbSource->setCurrentIndex(0);
        cbSource->setEnabled(false);
    } else {
        // The stored index may come from a time with more devices, so it goes through the clamp
        // together with the present item count before it reaches the combo.
        cbSource->setCurrentIndex(files::ClampSourceIndex(s.Source, cbSource->count()));
        cbSource->setEnabled(true);
    }
    cbChannels->setCurrentIndex(files::ClampSourceIndex(s.Channels, cbChannels->count()));
    cbBits->setCurrentIndex(files::ClampSourceIndex(s.Bits, cbBits->count()));
    cbxNormalize->setChecked(s.Normalize);
}

void TfrmWaveRecording::btnRecordClick()
{
    files::WaveRecordingSettings s;
    // QComboBox reports -1 when nothing is selected; the lower bound turns that into 0, the first
    // entry. The same holds for the channels and bits below.
    s.Source = std::max(0, cbSource->currentIndex());
    s.Channels = std::max(0, cbChannels->currentIndex());
    s.Bits = std::max(0, cbBits->currentIndex());
    s.Normalize = cbxNormalize->isChecked();
    // The choices leave the form only through the settings, so they must be stored before the
    // modal result lets the caller go on.
    s.Store();
    SetModalResult(mrOk);
}

// --- effect fades ---

TfrmAudioFileFX::TfrmAudioFileFX(QWidget* parent) : TQuickForm(parent)
{
    setObjectName(QStringLiteral("frmAudioFileFX"));
    setWindowTitle(QStringLiteral("Audio File FX"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    auto* layout = new QVBoxLayout(this);
    cbxFade = MakeCheck(this, "cbxFade", "Fade effect in and out");
    lblFadeIn = MakeLabel(this, "lblFadeIn", "Fade in by");
    lblFadeOut = MakeLabel(this, "lblFadeOut", "Fade out by");
    lblFadeInValue = MakeLabel(this, "lblFadeInValue", "0.00");
    lblFadeOutValue = MakeLabel(this, "lblFadeOutValue", "0.00");
    tbFadeIn = MakeTrackBar(this, "tbFadeIn", kFadeMax, 0);
    tbFadeOut = MakeTrackBar(this, "tbFadeOut", kFadeMax, 0);
    cbxMatchAmp = MakeCheck(this, "cbxMatchAmp", "Match amplitude of existing audio");
    layout->addWidget(cbxFade);
    for (auto [label, value, bar] :
         {std::tuple{lblFadeIn, lblFadeInValue, tbFadeIn}, std::tuple{lblFadeOut, lblFadeOutValue, tbFadeOut}}) {
        auto* row = new QHBoxLayout;
        row->addWidget(label);
        row->addWidget(bar, 1);
        row->addWidget(value);
        layout->addLayout(row);
    }
    layout->addWidget(cbxMatchAmp);
    auto* presets = new QHBoxLayout;
    btnSmooth = kit::MakeQuickButtonX(this, "btnSmooth", "Smooth Fade In/Out", kWideButton);
    btnShort = kit::MakeQuickButtonX(this, "btnShort", "Short Fade In/Out", kWideButton);
    btnNoFade = kit::MakeQuickButtonX(this, "btnNoFade", "No Fade", kWideButton);
    for (TQuickButtonX* b : {btnSmooth, btnShort, btnNoFade})
        presets->addWidget(b);
    layout->addLayout(presets);
    // The form's OK button comes from this call, since nothing earlier in the constructor assigns
    // btnOk. The handler for it therefore has to be set further down.
    files::AddFormButtons(this, layout, 0);

    // The clicked signal comes from the user and not from setChecked, so code that sets the box
    // must call UpdateFadeControls itself. The bars differ: valueChanged also fires for setValue,
    // provided the value really changes.
    connect(cbxFade, &QCheckBox::clicked, this, [this] { UpdateFadeControls(); });
    for (TQuickTrackBar* bar : {tbFadeIn, tbFadeOut})
        connect(bar, &QSlider::valueChanged, this, [this] { UpdateFadeControls(); });
    btnSmooth->OnClick = [this](kit::QuickButtonBase&) { SmoothClick(); };
    btnShort->OnClick = [this](kit::QuickButtonBase&) { ShortClick(); };
    btnNoFade->OnClick = [this](kit::QuickButtonBase&) { NoFadeClick(); };
    btnOk->OnClick = [this](kit::QuickButtonBase&) {
        SaveSettings();
        SetModalResult(mrOk);
    };
    // The box starts unchecked, so this first call hides the labels and bars.
    UpdateFadeControls();
}

void TfrmAudioFileFX::LoadSettings()
{
    // The record starts from what the controls show, so any field that Load leaves alone keeps its
    // present state instead of falling to some other default.
    files::AudioFileFxSettings s{cbxMatchAmp->isChecked(), cbxFade->isChecked(), tbFadeIn->value(), tbFadeOut->value()};
    s.Load();
    cbxMatchAmp->setChecked(s.MatchAmp);
    cbxFade->setChecked(s.Fade);
    tbFadeIn->setValue(s.FadeIn);
    tbFadeOut->setValue(s.FadeOut);
    // Needed even after the setters above: setChecked emits no clicked signal, and a bar that
    // already stood at the stored value emits nothing either.
    UpdateFadeControls();
}

void TfrmAudioFileFX::SaveSettings()
{
    files::AudioFileFxSettings{cbxMatchAmp->isChecked(), cbxFade->isChecked(), tbFadeIn->value(), tbFadeOut->value()}
        .Store();
}

void TfrmAudioFileFX::UpdateFadeControls()
{
    const bool on = cbxFade->isChecked();
    // The list type is spelled out because labels and bars are pointers to different classes, from
    // which no common element type can be deduced.
    for (QWidget* w :
         std::initializer_list<QWidget*>{lblFadeIn, lblFadeOut, lblFadeInValue, lblFadeOutValue, tbFadeIn, tbFadeOut})
        w->setVisible(on);
    // While the fade is off the captions may go stale, which does no harm because they are hidden.
    // Turning it on runs this method again, and the lines below refresh them, for example position
    // 40 to 0.40.
    if (!on) return;
    lblFadeInValue->SetCaption(files::FormatFixed(tbFadeIn->value() / 100.0, 2));
    lblFadeOutValue->SetCaption(files::FormatFixed(tbFadeOut->value() / 100.0, 2));
}

// Common path of the three preset buttons; both bars get the same position. The closing call is
// what makes the result visible: if the fade was off and both bars already stood at 40, the smooth
// preset would cause no signal that updates the controls.
void TfrmAudioFileFX::SetFades(bool fade, bool match, int32_t position)
{
    cbxMatchAmp->setChecked(match);
    cbxFade->setChecked(fade);
    tbFadeIn->setValue(position);
    tbFadeOut->setValue(position);
    UpdateFadeControls();
}

void TfrmAudioFileFX::SmoothClick() { SetFades(true, true, kSmoothFade); }
void TfrmAudioFileFX::ShortClick() { SetFades(true, true, kShortFade); }
// Turning the fade off also returns both bars to 0, so ticking the box again starts from 0.00 and
// not from the last preset.
void TfrmAudioFileFX::NoFadeClick() { SetFades(false, true, 0); }

// --- paste and recording complete ---

TfrmPasteOptions::TfrmPasteOptions(QWidget* parent) : TQuickForm(parent)
{
    setObjectName(QStringLiteral("frmPasteOptions"));
    setWindowTitle(QStringLiteral("Paste..."));
    auto* layout = new QVBoxLayout(this);
    rgOptions = MakeRadioGroup(this, "rgOptions", " Options ", {"Paste Insert", "Paste Replace", "Paste Mix"});
    layout->addWidget(rgOptions);
    grpHidden = MakeGroup(this, "grpHidden", "");
    cbxNormalize = MakeCheck(grpHidden, "cbxNormalize", "Normalize recorded file");
    cbxNormalize->setToolTip(QStringLiteral("Specifies to optimize the volume of the recording"));
    (new QVBoxLayout(grpHidden))->addWidget(cbxNormalize);
    // The group is hidden, yet its check box is loaded and stored like a visible one, which keeps
    // the stored Normalize value alive.
    grpHidden->setVisible(false);
    layout->addWidget(grpHidden);
    files::AddFormButtons(this, layout, 0);
    btnOk->OnClick = [this](kit::QuickButtonBase&) { btnOkClick(); };
}

void TfrmPasteOptions::LoadSettings()
{
    files::PasteSettings s;
    s.Load();
    cbxNormalize->setChecked(s.Normalize);
    // Only 0 to 2 match an item of the group. Any other stored mode, 3 for instance, becomes -1
    // and leaves no option selected.
    rgOptions->SetItemIndex(s.Mode >= 0 && s.Mode < 3 ? s.Mode : -1);
}

void TfrmPasteOptions::btnOkClick()
{
    // Both values are stored together. ItemIndex is -1 when no option is selected, and
    // LoadSettings reads that back as no selection.
    files::PasteSettings{cbxNormalize->isChecked(), rgOptions->ItemIndex()}.Store();
    SetModalResult(mrOk);
}

TfrmStopRecord::TfrmStopRecord(QWidget* parent) : TQuickForm(parent)
{
    setObjectName(QStringLiteral("frmStopRecord"));
    setWindowTitle(QStringLiteral("Recording Complete"));
    auto* layout = new QVBoxLayout(this);
    rgMode = MakeRadioGroup(this, "rgMode", "Recording Mode ",
                            {"Insert - Recorded wave inserted at position",
                             "Replace - Overwrite wave with recorded wave at position",
                             "Mix - Mix the existing wave with the recorded wave"});
    layout->addWidget(rgMode);
    grpOptions = MakeGroup(this, "grpOptions", "Options");
    auto* options = new QVBoxLayout(grpOptions);
    cbxNormalize = MakeCheck(grpOptions, "cbxNormalize", "Normalize recorded file (Maximum Amplitude)");
    cbxNormalize->setChecked(true);
    cbxNormalize->setToolTip(QStringLiteral("Specifies to optimize the volume of the recording"));
    cbxReplaceWhole = MakeCheck(grpOptions, "cbxReplaceWhole", "Replace whole wave with recording");
    // This box is neither visible nor enabled, and no handler here reads it; the choice between
    // the modes rests on rgMode alone.
    cbxReplaceWhole->setVisible(false);
    cbxReplaceWhole->setEnabled(false);
    options->addWidget(cbxNormalize);
    options->addWidget(cbxReplaceWhole);
    layout->addWidget(grpOptions);
    files::AddFormButtons(this, layout, 0);
    btnOk->OnClick = [this](kit::QuickButtonBase&) { btnOkClick(); };
}

void TfrmStopRecord::LoadSettings()
{
    files::StopRecordSettings s;
    s.Load();
    cbxNormalize->setChecked(s.Normalize);
    // The mode comes from the shared wave options and not from the dialog's own settings record,
    // which supplies only Normalize. It is unsigned, so the upper bound is the only test needed
    // before it is used as an item index.
    const uint8_t mode = files::WaveOptions().RecordMode;
    rgMode->SetItemIndex(mode < 3 ? mode : -1);
}

void TfrmStopRecord::btnOkClick()
{
    files::StopRecordSettings{cbxNormalize->isChecked()}.Store();
    // With nothing selected the index is -1, which the cast would turn into 255. The test leaves
    // the previous mode in place instead.
    if (rgMode->ItemIndex() >= 0) files::WaveOptions().RecordMode = uint8_t(rgMode->ItemIndex());
    SetModalResult(mrOk);
}

// --- save and export ---

TAForm_SaveAudioFile::TAForm_SaveAudioFile(files::ExportRequest& request, bool saveMode, QWidget* parent)
    : TQuickForm(parent), request_(request), saveMode_(saveMode)
{
    setObjectName(QStringLiteral("AForm_SaveAudioFile"));
    setWindowTitle(QStringLiteral("Save Audio File"));
    auto* layout = new QVBoxLayout(this);
    grpFormat = MakeGroup(this, "grpFormat", "Format");
    auto* format = new QVBoxLayout(grpFormat);
    cbPresets = MakeCombo(grpFormat, "cbPresets", {});
    lbFormat = new TQuickListBox(grpFormat);
    lbFormat->setObjectName(QStringLiteral("lbFormat"));
    lbFormat->setToolTip(QStringLiteral("This is a description of the format of the output file ."));
    cbxNormalize = MakeCheck(grpFormat, "cbxNormalize", "Normalize Output File");
    cbxNormalize->setChecked(true);
    cbxNormalize->setToolTip(
        QStringLiteral("Forces the output file to be at full volume with no clipping or to soft files created."));
    btnAdvanced = kit::MakeQuickButtonX(grpFormat, "btnAdvanced", "Advanced...", kWideButton);
    btnAdvanced->setToolTip(QStringLiteral("Change the format properties of the output file ."));
    format->addWidget(cbPresets);
    format->addWidget(lbFormat);
    format->addWidget(cbxNormalize);
    format->addWidget(btnAdvanced);
    layout->addWidget(grpFormat);

    grpFileName = MakeGroup(this, "grpFileName", "Export Filename");
    auto* name = new QHBoxLayout(grpFileName);
    edFileName = MakeEdit(grpFileName, "edFileName");
    // QLineEdit applies this limit to text set by code as well, so a longer name arriving through
    // SetFileName is cut.
    edFileName->setMaxLength(int(files::kMaxExportFileName));
    edFileName->setToolTip(QStringLiteral("Name of file where audio data will be written"));
    btnBrowse = kit::MakeQuickButtonX(grpFileName, "btnBrowse", "...", 30);
    btnBrowse->setToolTip(QStringLiteral("Browse for new filename"));
    name->addWidget(edFileName, 1);
    name->addWidget(btnBrowse);
    layout->addWidget(grpFileName);

    grpExportWhat = MakeGroup(this, "grpExportWhat", "Export What");
    auto* what = new QVBoxLayout(grpExportWhat);
    rgExportWhat = MakeRadioGroup(grpExportWhat, "rgExportWhat", "", {"Whole Wave", "Marked Selection"});
    cbxForceAllData =
        MakeCheck(grpExportWhat, "cbxForceAllData", "Force compression routines to use all data (OGG, MP3 etc)");
    cbxForceAllData->setToolTip(QStringLiteral(
        "Some compressed formats will not use all the data. Check this to force all the data to be used all though "
        "it make leave a long tail of silence at the end of the compressed file."));
    what->addWidget(rgExportWhat);
    what->addWidget(cbxForceAllData);
    // The group stays hidden, but Setup still loads its controls and StoreRequest still reads
    // them, so the stored choices decide what is exported.
    grpExportWhat->setVisible(false);
    layout->addWidget(grpExportWhat);

    files::AddFormButtons(this, layout, kHelpContext);

    // The activated signal comes only from a user's choice, and also when the same entry is picked
    // again. The handler can therefore reset the index without calling itself.
    connect(cbPresets, &QComboBox::activated, this, [this] { cbPresetsChange(); });
    connect(edFileName, &QLineEdit::editingFinished, this, [this] {
        if (busy_ == 0) UpdateFormatList();
    });
    rgExportWhat->OnClick = [this](TQuickRadioGroup&) {
        if (busy_ == 0) UpdateFormatList();
    };
    btnAdvanced->OnClick = [this](kit::QuickButtonBase&) { btnAdvancedClick(); };
    btnBrowse->OnClick = [this](kit::QuickButtonBase&) { btnBrowseClick(); };
    btnOk->OnClick = [this](kit::QuickButtonBase&) { btnOkClick(); };
}

void TAForm_SaveAudioFile::Setup()
{
    if (!saveMode_) setWindowTitle(QStringLiteral("Export Audio File"));
    // While busy_ is above zero the edit and radio group handlers do nothing. It is a counter and
    // not a flag, so that sections which raise it can nest.
    ++busy_;
    cbPresets->clear();
    // The heading takes index 0, so each real preset sits one place further down in the combo than
    // in the format's own numbering.
    std::vector<std::string> presets{"Pick Format"};
    request_.Format.FillPresetList(presets);
    for (const std::string& p : presets)
        cbPresets->addItem(QString::fromStdString(p));
    cbPresets->setCurrentIndex(0);
    files::SaveAudioFileSettings s;
    s.Load();
    rgExportWhat->SetItemIndex(s.ExportWhat == 0 || s.ExportWhat == 1 ? s.ExportWhat : -1);
    cbxNormalize->setChecked(s.Normalize);
    cbxForceAllData->setChecked(s.ForceAllData);
    SetFileName(request_.FileName);
    // An export starts from the format kept from the last one, a save from the format in the
    // request. The name was set above with the extension of the earlier format; the
    // UpdateFormatList call below adjusts it to the loaded one.
    if (!saveMode_) request_.Format.LoadFromFile(files::ExportFormatFile());
    --busy_;
    UpdateFormatList();
}

// Every name the code puts in the edit passes through here, so its extension is matched to the
// current format. The setText call emits no editingFinished, and so does not start another update.
void TAForm_SaveAudioFile::SetFileName(const std::string& name)
{
    std::string ext;
    request_.Format.FileExtension(ext);
    edFileName->setText(QString::fromStdString(files::AdjustFileExtension(name, ext)));
}

// Rebuilds the description from request_.Format and fits the file name to it. It has to run after
// each change of the format, or the list and the extension would still show the former one.
void TAForm_SaveAudioFile::UpdateFormatList()
{
    ++busy_;
    lbFormat->clear();
    std::vector<std::string> lines{"Export style :- " + TAudioFormat::StyleName(request_.Format.Style)};
    request_.Format.Describe(lines);
    for (const std::string& line : lines)
        lbFormat->addItem(QString::fromStdString(line));
    SetFileName(EditText(edFileName));
    --busy_;
}

void TAForm_SaveAudioFile::cbPresetsChange()
{
    const int index = cbPresets->currentIndex();
    // The last entry opens the advanced choice, and those between it and the heading are presets.
    // With five entries, 1 to 3 apply presets 0 to 2 and entry 4 opens the format chooser.
    if (index == cbPresets->count() - 1) {
        btnAdvancedClick();
    } else if (index > 0) {
        request_.Format.ApplyPreset(index - 1);
        UpdateFormatList();
    }
    // The combo works as a menu of commands: it goes back to the heading after each choice, and
    // the format in force is shown by the list box instead.
    cbPresets->setCurrentIndex(0);
}

void TAForm_SaveAudioFile::btnAdvancedClick()
{
    // The style is tested after ChooseFormat returns, so a LAME format picked just now counts too.
    // Both rates then end up equal, with a nonzero resample rate winning: 44100 in and 0 becomes
    // 44100 for both, while 44100 in and 22050 becomes 22050 for both.
    if (request_.Format.ChooseFormat() && request_.Format.Style == STYLE_LAME) {
        TLameConfig& lame = request_.Format.LameConfig;
        if (lame.ResampleRate != 0)
            lame.InputRate = lame.ResampleRate;
        else
            lame.ResampleRate = lame.InputRate;
    }
    UpdateFormatList();
}

void TAForm_SaveAudioFile::btnBrowseClick()
{
    const std::string current = EditText(edFileName);
    plat::FileDialogOptions options;
    options.filter = std::string(AudioFileFilter);
    options.initialDir = fnd::ExtractFilePath(current);
    options.overwritePrompt = true;
    // The chooser starts with the current name, and the edit is changed only if it returns true;
    // cancelling leaves the name as it was.
    std::string chosen = current;
    if (plat::CurrentUserInterface().ChooseSaveFile(options, chosen)) SetFileName(chosen);
}

bool TAForm_SaveAudioFile::Validate()
{
    // The blank test works on a trimmed copy, so a name of spaces only is refused. It comes before
    // the file test, and the overwrite question is asked only when the file exists.
    const std::string name = fnd::TrimBlanks(EditText(edFileName));
    if (name.empty()) {
        ShowMessageDialog("Must have a filename ...", mtError, mbOK);
        return false;
    }
    if (plat::FileExists(name) &&
        ShowMessageDialog("That file already exists , do you want to overwrite it ?", mtConfirmation, mbYesNo) != mrYes)
        return false;
    return true;
}

// Copies the controls to the settings and the request. The format is not copied here, because
// presets and the advanced choice have already changed request_.Format directly. Only an export
// writes the format to its file, from which the next export's Setup loads it.
void TAForm_SaveAudioFile::StoreRequest()
{
    const int32_t what = rgExportWhat->ItemIndex();
    files::SaveAudioFileSettings{what, cbxNormalize->isChecked(), cbxForceAllData->isChecked()}.Store();
    request_.FileName = EditText(edFileName);
    request_.WholeFile = what == 0;
    request_.Normalize = cbxNormalize->isChecked();
    request_.ForceAllData = cbxForceAllData->isChecked();
    if (!saveMode_) request_.Format.SaveToFile(files::ExportFormatFile());
}

void TAForm_SaveAudioFile::btnOkClick()
{
    // A refused name leaves the modal result unset, so the form stays open for another try and
    // nothing is stored.
    if (!Validate()) return;
    StoreRequest();
    SetModalResult(mrOk);
}

bool ShowSaveAudioFileDialog(files::ExportRequest& request, bool saveMode)
{
    auto form = std::make_unique<TAForm_SaveAudioFile>(request, saveMode);
    // The constructor leaves the presets, file name and description empty; Setup fills them and so
    // must run before the form is shown.
    form->Setup();
    return form->ShowModal() == mrOk;
}

// --- Vorbis tags ---

TfrmOggVorbisTags::TfrmOggVorbisTags(QWidget* parent) : TQuickForm(parent)
{
    setObjectName(QStringLiteral("frmOggVorbisTags"));
    setWindowTitle(QStringLiteral("Vorbis File Info"));
    auto* layout = new QVBoxLayout(this);
    auto* rows = new QFormLayout;
    // The table holds the addresses of the pointer members, since the loop creates the edits and
    // assigns the members through them.
    const std::pair<TQuickEdit**, const char*> edits[] = {
        {&edTitle, "Title"}, {&edArtist, "Artist"},        {&edAlbum, "Album"}, {&edComment, "Comment"},
        {&edGenre, "Genre"}, {&edEncodedBy, "Encoded By"}, {&edDate, "Date"},
    };
    for (auto [edit, caption] : edits) {
        // The object name is built from the caption, and the line after the edit's creation
        // removes the spaces: Encoded By gives edEncodedBy. A new caption thus also fixes the name
        // by which the edit can be found.
        const std::string name = "ed" + std::string(caption);
        *edit = MakeEdit(this, name.c_str());
        (*edit)->setObjectName(QString::fromStdString(name).remove(QLatin1Char(' ')));
        (*edit)->setMaxLength(kMaxTagLength);
        rows->addRow(QString::fromLatin1(caption), *edit);
    }
    layout->addLayout(rows);
    btnOk = files::AddButtonRow(this, layout, -1, false).Ok;
    btnOk->SetModalResult(mrOk);
}

void TfrmOggVorbisTags::LoadTags()
{
    files::AudioTags tags;
    // Load is handed today's date as text in the short format of the system locale, so that text
    // varies from one machine to another.
    tags.Load(QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat).toStdString());
    // The table points into the local tags object, so it is built after Load and used up before
    // the method returns.
    const std::pair<TQuickEdit*, const std::string*> fields[] = {
        {edTitle, &tags.Title}, {edArtist, &tags.Artist},       {edAlbum, &tags.Album}, {edComment, &tags.Comment},
        {edGenre, &tags.Genre}, {edEncodedBy, &tags.EncodedBy}, {edDate, &tags.Date},
    };
    for (auto [edit, value] : fields)
        edit->setText(QString::fromStdString(*value));
}

void TfrmOggVorbisTags::SaveTags()
{
    files::AudioTags tags;
    tags.Artist = EditText(edArtist);
    tags.Album = EditText(edAlbum);
    tags.Comment = EditText(edComment);
    tags.Genre = EditText(edGenre);
    tags.EncodedBy = EditText(edEncodedBy);
    tags.Store();
}

// --- fade ---

TAForm_Fade::TAForm_Fade(QWidget* parent) : TQuickForm(parent)
{
    setObjectName(QStringLiteral("AForm_Fade"));
    setWindowTitle(QStringLiteral("Fade"));
    auto* layout = new QVBoxLayout(this);
    // Builds one channel's group. The bar, label and box parameters are references to the form's
    // pointer members, which are assigned here; the signal handlers capture only this, so they
    // hold no reference to the lambda's parameters once it has returned.
    auto makeChannel = [&](const char* group, const char* title, TQuickGroupBox*& box, const char* startName,
                           TQuickTrackBar*& start, const char* startLabel, TQuickLabel*& startValue,
                           const char* endName, TQuickTrackBar*& end, const char* endLabel, TQuickLabel*& endValue) {
        box = MakeGroup(this, group, title);
        auto* rows = new QFormLayout(box);
        start = MakeTrackBar(box, startName, kLevelMax, kUnity);
        end = MakeTrackBar(box, endName, kLevelMax, 0);
        startValue = MakeLabel(box, startLabel, "");
        endValue = MakeLabel(box, endLabel, "");
        for (auto [bar, value, caption] : {std::tuple{start, startValue, "Start"}, std::tuple{end, endValue, "End"}}) {
            bar->setTickInterval(kLevelTicks);
            bar->setTickPosition(QSlider::TicksBelow);
            auto* row = new QHBoxLayout;
            row->addWidget(bar, 1);
            row->addWidget(value);
            rows->addRow(QString::fromLatin1(caption), row);
            // UpdateLabels reads the bars and labels of both channels, so no bar may change its
            // value before the right channel has been built too.
            connect(bar, &QSlider::valueChanged, this, [this] { UpdateLabels(); });
        }
        layout->addWidget(box);
    };
    makeChannel("grpLeft", "Left Channel", grpLeft, "tbLeftStart", tbLeftStart, "lblLeftStart", lblLeftStart,
                "tbLeftEnd", tbLeftEnd, "lblLeftEnd", lblLeftEnd);
    makeChannel("grpRight", "Right Channel", grpRight, "tbRightStart", tbRightStart, "lblRightStart", lblRightStart,
                "tbRightEnd", tbRightEnd, "lblRightEnd", lblRightEnd);
    auto* fades = new QHBoxLayout;
    btnFadeIn = kit::MakeQuickButtonX(this, "btnFadeIn", "Fade In", kWideButton);
    btnFadeOut = kit::MakeQuickButtonX(this, "btnFadeOut", "Fade Out", kWideButton);
    fades->addWidget(btnFadeIn);
    fades->addWidget(btnFadeOut);
    layout->addLayout(fades);
    files::AddFormButtons(this, layout, 0);
    btnOk->SetModalResult(mrOk);
    btnFadeIn->OnClick = [this](kit::QuickButtonBase&) { FadeInClick(); };
    btnFadeOut->OnClick = [this](kit::QuickButtonBase&) { FadeOutClick(); };
    // The labels were created empty, and no value has changed since the signals were connected, so
    // the first captions have to be set by hand: 100.00 % at the start and 0.00 % at the end.
    UpdateLabels();
}

// The four getters turn a position into a factor, for example 2500 into 2.5. They read the bars
// directly, so the form must still exist when the caller asks for the result.
float TAForm_Fade::LeftStart() const { return float(tbLeftStart->value()) * kPositionScale; }
float TAForm_Fade::LeftEnd() const { return float(tbLeftEnd->value()) * kPositionScale; }
float TAForm_Fade::RightStart() const { return float(tbRightStart->value()) * kPositionScale; }
float TAForm_Fade::RightEnd() const { return float(tbRightEnd->value()) * kPositionScale; }

void TAForm_Fade::UpdateLabels()
{
    const std::pair<TQuickLabel*, float> labels[] = {
        {lblLeftStart, LeftStart()}, {lblLeftEnd, LeftEnd()}, {lblRightStart, RightStart()}, {lblRightEnd, RightEnd()}};
    // The factor is shown as a percentage: position 1000 is 1.0 and reads 100.00 %, and the top of
    // the bar reads 1000.00 %.
    for (auto [label, level] : labels)
        label->SetCaption(files::FormatFixed(double(level) * 100.0, 2) + " %");
}

// Sets both channels to rise from silence to the unchanged level. The captions follow through
// valueChanged for each bar that moves, and the user can still adjust the bars afterwards.
void TAForm_Fade::FadeInClick()
{
    tbLeftStart->setValue(0);
    tbRightStart->setValue(0);
    tbLeftEnd->setValue(kUnity);
    tbRightEnd->setValue(kUnity);
}

void TAForm_Fade::FadeOutClick()
{
    tbLeftStart->setValue(kUnity);
    tbRightStart->setValue(kUnity);
    tbLeftEnd->setValue(0);
    tbRightEnd->setValue(0);
}

// --- the scale family ---

TAForm_Scale::TAForm_Scale(QWidget* parent) : TQuickForm(parent)
{
    setObjectName(QStringLiteral("AForm_Scale"));
    auto* layout = new QVBoxLayout(this);
    auto* rows = new QFormLayout;
    tbLeft = MakeTrackBar(this, "tbLeft", kLevelMax, kUnity);
    tbRight = MakeTrackBar(this, "tbRight", kLevelMax, kUnity);
    tbLeft->setToolTip(QStringLiteral("Percentage strength of operation for  Left channel"));
    tbRight->setToolTip(QStringLiteral("Percentage strength of operation for  Right channel"));
    lblLeft = MakeLabel(this, "lblLeft", "");
    lblRight = MakeLabel(this, "lblRight", "");
    for (auto [bar, label, caption] :
         {std::tuple{tbLeft, lblLeft, "Left Channel"}, std::tuple{tbRight, lblRight, "Right Channel"}}) {
        auto* row = new QHBoxLayout;
        row->addWidget(bar, 1);
        row->addWidget(label);
        rows->addRow(QString::fromLatin1(caption), row);
        // Each handler captures its own bar, because BarChanged must know which side moved in
        // order to copy it to the other one.
        connect(bar, &QSlider::valueChanged, this, [this, bar] { BarChanged(bar); });
    }
    layout->addLayout(rows);
    cbxLock = MakeCheck(this, "cbxLock", "Lock LEFT/RIGHT");
    layout->addWidget(cbxLock);
    rgChannels = MakeRadioGroup(this, "rgChannels", "Channels", {"Both Channels", "Left Channel", "Right Channel"});
    layout->addWidget(rgChannels);
    files::AddFormButtons(this, layout, 0);
    btnOk->SetModalResult(mrOk);
    // The topic is read when the button is clicked, not when the handler is set, so the value that
    // Setup assigns later is the one used.
    btnHelp->OnClick = [this](kit::QuickButtonBase&) { ApplicationHelpCommand(kHelpCommandContext, helpContext_); };
    connect(cbxLock, &QCheckBox::clicked, this, [this](bool on) {
        // Turning the lock on takes the left position for both sides. Only a user's click gets
        // here; restoring a stored lock with setChecked does not level the bars.
        if (on) tbRight->setValue(tbLeft->value());
        UpdateLabels();
    });
}

// Mode and ChannelCount must be set before this call, as the title, help topic, stored settings
// and enabled controls all depend on them.
void TAForm_Scale::Setup()
{
    static constexpr const char* kCaptions[] = {"Quantize waveform data", "Scale waveform data",
                                                "Add noise to waveform data"};
    static constexpr int32_t kHelp[] = {1290, 1292, 1286};
    const int32_t mode = Mode >= 0 && Mode <= 2 ? Mode : 1;
    setWindowTitle(QString::fromLatin1(kCaptions[mode]));
    helpContext_ = kHelp[mode];
    LoadSettings();
    // A channel count of 1 disables the right bar, the channel choice and the lock. They keep
    // their loaded values, and SaveSettings still writes those back.
    const bool stereo = ChannelCount != 1;
    tbRight->setEnabled(stereo);
    rgChannels->setEnabled(stereo);
    cbxLock->setEnabled(stereo);
    UpdateLabels();
}

void TAForm_Scale::LoadSettings()
{
    files::ScaleSettings s;
    s.Load(Mode);
    copying_ = true; // the stored positions stand as they are, lock or not
    // Suppose the lock is already on and 500 and 800 are stored. Without the guard, setting the
    // right bar to 800 would pull the left one from 500 to 800 as well.
    tbLeft->setValue(s.LeftPos);
    tbRight->setValue(s.RightPos);
    copying_ = false;
    cbxLock->setChecked(s.Lock);
    rgChannels->SetItemIndex(s.Channels >= 0 && s.Channels < 3 ? s.Channels : -1);
}

void TAForm_Scale::SaveSettings()
{
    files::ScaleSettings{tbLeft->value(), tbRight->value(), cbxLock->isChecked(), rgChannels->ItemIndex()}.Store(Mode);
}

void TAForm_Scale::done(int result)
{
    // Storing does not depend on the result, so positions are kept for the next time even when the
    // form ends with something other than mrOk. It happens before the base class finishes the
    // dialog.
    SaveSettings();
    TQuickForm::done(result);
}

float TAForm_Scale::LeftAmount() const { return float(tbLeft->value()) * kPositionScale; }
float TAForm_Scale::RightAmount() const { return float(tbRight->value()) * kPositionScale; }

// Keeps the two bars together while the lock is on. If the left bar moves to 700, setting the
// right one fires this method again; copying_ is then true, so the inner call only updates the
// labels and does not copy back.
void TAForm_Scale::BarChanged(TQuickTrackBar* bar)
{
    if (!copying_ && cbxLock->isChecked()) {
        copying_ = true;
        (bar == tbLeft ? tbRight : tbLeft)->setValue(bar->value());
        copying_ = false;
    }
    UpdateLabels();
}

void TAForm_Scale::UpdateLabels()
{
    // Mode 1 shows a percentage and the others a plain factor: position 1000 reads 100.00 % in the
    // first case and 1.000 in the second.
    for (auto [bar, label] : {std::pair{tbLeft, lblLeft}, std::pair{tbRight, lblRight}})
        label->SetCaption(Mode == 1 ? files::FormatFixed(bar->value() * 0.1, 2) + " %"
                                    : files::FormatFixed(bar->value() * 0.001, 3));
}

// Gives the document the two recording forms as its callbacks. A callback that is already set is
// kept, so calling this twice changes nothing and a caller can install its own beforehand.
void files::AttachRecordDialogs(TWaveFile& Document)
{
    if (!Document.OnRecordDialog)
        Document.OnRecordDialog = [](TWaveFile&) {
            // The form lives on the stack for one call and takes the active window as its parent,
            // which may be null if the application has none. The handler returns only whether to
            // record; the chosen source, channels and bits are in the settings written by
            // btnRecordClick.
            TfrmWaveRecording form(QApplication::activeWindow());
            form.LoadSettings();
            return form.ShowModal() == mrOk;
        };
    if (!Document.OnRecordComplete)
        Document.OnRecordComplete = [](TWaveFile&, bool& Normalize) {
            TfrmStopRecord form(QApplication::activeWindow());
            form.LoadSettings();
            // On any other result Normalize is left as the caller passed it. On OK the flag is
            // returned through the reference, while the record mode has already been put into the
            // wave options by btnOkClick.
            if (form.ShowModal() != mrOk) return false;
            Normalize = form.cbxNormalize->isChecked();
            return true;
        };
}
