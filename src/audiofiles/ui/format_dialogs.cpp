/*
 * Builds and runs the modal dialogs that edit audio formats and encoder options. Each form works
 * on the caller's own record: the constructor lays out the controls and shows the record in them,
 * and the OK handler writes the choices back and sets mrOk. The wave and encoder forms write only
 * on OK, while the export style form changes its record as soon as a style is picked. The Show
 * functions run a form through RunModal and return true for OK. InstallAudioFormatDialogs puts
 * them into the file hooks, through which the rest of the program asks its questions.
 */
#include "audiofiles/ui/format_dialogs.h"

#include <cmath>
#include <cstdio>
#include <memory>

#include <QtWidgets/QFormLayout>
#include <QtWidgets/QVBoxLayout>

#include "audiofiles/file_hooks.h"
#include "audiofiles/ui/dialog_parts.h"
#include "platform/user_interface.h"
#include "widgets/ui/quick_buttons.h"
#include "widgets/ui/quick_controls.h"
#include "widgets/ui/quick_panel.h"

using files::MakeCheck;
using files::MakeCombo;
using files::MakeLabel;
using files::NumberOf;
using files::SelectText;
using files::Text;

namespace {

// The position carries meaning: ShowChannels and StoreFormat take the index plus one as the
// channel count.
const std::vector<std::string> kChannelTexts = {"Mono", "Stereo"};
// The order matters too: TAForm_AudioFileFormat tests for index 3 to recognise 32 bits.
const std::vector<std::string> kBitTexts = {"8", "16", "24", "32"};
// Parallel to kModes in TAForm_MP3FormatOptions::btnOkClick, which turns the index into the
// encoder's mode number.
const std::vector<std::string> kBladeModes = {"Stereo", "Dual Channel", "Mono"};
// Here the index itself is the stored mode, and the same holds for the presets below, so
// reordering either list changes what gets saved.
const std::vector<std::string> kLameModes = {"STEREO", "JOINT STEREO", "DUAL CHANNEL", "MONO"};
const std::vector<std::string> kLamePresets = {"Normal", "Low", "High", "Voice"};
const std::vector<std::string> kOggChannels = {"MONO", "STEREO"};
// The index is the style number given to TAudioFormat::SetStyle, so the entries must keep the
// order of the styles.
const std::vector<std::string> kStyleNames = {"PCM", "ACM WAV", "BLADE MP3", "LAME MP3", "OGG VORBIS", "OTHER"};

constexpr int32_t kFormatHelp = 0;

// "0" to "9", so an entry's index equals its digit and the Lame form can store the index as the
// VBR quality.
std::vector<std::string> Digits()
{
    std::vector<std::string> d;
    for (int i = 0; i <= 9; ++i)
        d.push_back(std::to_string(i));
    return d;
}

// "0.1" to "1.0" in steps of a tenth: i = 4 gives "0.4", and 10 is spelled out because the prefix
// would make it "0.10".
std::vector<std::string> OggQualities()
{
    std::vector<std::string> q;
    for (int i = 1; i <= 10; ++i)
        q.push_back(i == 10 ? "1.0" : "0." + std::to_string(i));
    return q;
}

void AddRow(QFormLayout* form, const char* caption, QWidget* field)
{
    form->addRow(QString::fromLatin1(caption), field);
}

// The boxes every wave-format dialog shows, set from the record.
void ShowRate(TQuickComboBox* box, uint32_t rate, bool fallBack)
{
    if (!SelectText(box, std::to_string(rate)) && fallBack) SelectText(box, "44100");
}

void ShowChannels(TQuickComboBox* box, uint16_t channels)
{
    // Only mono and stereo have an entry; a record with 6 channels shows none (-1).
    box->setCurrentIndex(channels == 1 ? 0 : channels == 2 ? 1 : -1);
}

// What OK writes: the float tag only while 32 bits leave the box enabled.
void StoreFormat(TWaveFormatEx& f, const TQuickCheckBox* floatBox, int32_t channelIndex, int32_t bits, int32_t rate)
{
    // A disabled box can still be checked: after choosing 32 bits with float and then 16 bits, the
    // tick remains but the tag must be PCM. This relies on UpdateFloat having run after the last
    // change of bits.
    f.wFormatTag = floatBox->isEnabled() && floatBox->isChecked() ? WAVE_FORMAT_IEEE_FLOAT : WAVE_FORMAT_PCM;
    if (channelIndex >= 0) f.nChannels = uint16_t(channelIndex + 1);
    if (bits > 0) f.wBitsPerSample = uint16_t(bits);
    // A rate the box does not show leaves the record's own.
    if (rate > 0) f.nSamplesPerSec = uint32_t(rate);
    // Comes last, when the record holds the new channels and bits.
    files::RecomputeBlockAlign(f);
}

QVBoxLayout* Column(QWidget* form)
{
    auto* layout = new QVBoxLayout(form);
    return layout;
}

// The rate, bits and channel boxes and the float box of the format and convert dialogs,
// showing the record; each change runs the form's UpdateFloat.
template <class Form>
void AddWaveBoxes(Form* form, QVBoxLayout* layout, const char* floatCaption, const TWaveFormatEx& f)
{
    auto* rows = new QFormLayout;
    form->cbSamplerate = MakeCombo(form, "cbSamplerate", files::SampleRateTexts());
    form->cbBitsize = MakeCombo(form, "cbBitsize", kBitTexts);
    form->cbChannels = MakeCombo(form, "cbChannels", kChannelTexts);
    form->cbxFloat = MakeCheck(form, "cbxFloat", floatCaption);
    AddRow(rows, "Sample rate", form->cbSamplerate);
    AddRow(rows, "Bits", form->cbBitsize);
    AddRow(rows, "Channels", form->cbChannels);
    layout->addLayout(rows);
    layout->addWidget(form->cbxFloat);
    ShowRate(form->cbSamplerate, f.nSamplesPerSec, true);
    ShowChannels(form->cbChannels, f.nChannels);
    SelectText(form->cbBitsize, std::to_string(f.wBitsPerSample));
    form->cbxFloat->setChecked(f.wFormatTag == WAVE_FORMAT_IEEE_FLOAT);
    // Connected only after the record is shown, so that filling the boxes does not trigger
    // UpdateFloat on a form still under construction. The form is the context object, so the
    // connections end with it.
    for (TQuickComboBox* box : {form->cbSamplerate, form->cbBitsize, form->cbChannels})
        QObject::connect(box, &QComboBox::currentIndexChanged, form, [form] { form->UpdateFloat(); });
    QObject::connect(form->cbxFloat, &QCheckBox::toggled, form, [form] { form->UpdateFloat(); });
}

// Takes over the form and destroys it on return. The answers survive because the OK handler has
// already written them into the caller's record.
template <class Form> bool RunModal(std::unique_ptr<Form> form) { return form->ShowModal() == mrOk; }

} // namespace

// --- wave formats ---

TAForm_GetFormatEx::TAForm_GetFormatEx(TWaveFormatEx& format, int32_t helpContext, QWidget* parent)
    : TQuickForm(parent), format_(format), helpContext_(helpContext)
{
    setObjectName(QStringLiteral("AForm_GetFormatEx"));
    setWindowTitle(QStringLiteral("Format"));
    auto* layout = Column(this);
    AddWaveBoxes(this, layout, "Floating point (fractional samples)", format_);
    files::AddFormButtons(this, layout, helpContext_);
    UpdateFloat();
    // The row leaves the OK result to the handler, so btnOkClick must set it or the dialog stays
    // open. btnOk exists only after AddFormButtons.
    btnOk->OnClick = [this](kit::QuickButtonBase&) { btnOkClick(); };
}

// Float samples are offered for 32 bits only. The tick itself is left alone, so it returns when
// the user goes back to 32 bits.
void TAForm_GetFormatEx::UpdateFloat() { cbxFloat->setEnabled(Text(cbBitsize) == "32"); }

void TAForm_GetFormatEx::btnOkClick()
{
    StoreFormat(format_, cbxFloat, cbChannels->currentIndex(), NumberOf(cbBitsize, 0), NumberOf(cbSamplerate, 0));
    // A cbSize of 0 says that no extra format bytes follow the header, as fits plain PCM and
    // float.
    format_.cbSize = 0;
    SetModalResult(mrOk);
}

TAForm_AudioFileFormat::TAForm_AudioFileFormat(TWaveFormatEx& format, QWidget* parent)
    : TQuickForm(parent), format_(format)
{
    setObjectName(QStringLiteral("AForm_AudioFileFormat"));
    setWindowTitle(QStringLiteral("Audio File Format"));
    auto* layout = Column(this);
    auto* rows = new QFormLayout;
    cbxFormat = MakeCombo(this, "cbxFormat", {"PCM Wave"});
    cbxFormat->setCurrentIndex(0);
    cbxSamplerate = MakeCombo(this, "cbxSamplerate", files::SampleRateTexts());
    // The user may type a rate that is not in the list; the OK handler reads whatever number the
    // box shows.
    cbxSamplerate->setEditable(true);
    cbxChannels = MakeCombo(this, "cbxChannels", kChannelTexts);
    AddRow(rows, "Format", cbxFormat);
    AddRow(rows, "Sample rate", cbxSamplerate);
    AddRow(rows, "Channels", cbxChannels);
    layout->addLayout(rows);
    rgBits = new TQuickRadioGroup(this);
    rgBits->setObjectName(QStringLiteral("rgBits"));
    rgBits->setTitle(QStringLiteral("Bits"));
    rgBits->SetItems(kBitTexts);
    layout->addWidget(rgBits);
    cbxFloat = MakeCheck(this, "cbxFloat", "Floating point ( fractional ) ");
    layout->addWidget(cbxFloat);
    btnOptions = kit::MakeQuickButtonX(this, "btnOptions", "Options", 80);
    layout->addWidget(btnOptions);
    files::AddFormButtons(this, layout, kFormatHelp);

    // No fallback here: an unlisted rate is not replaced by 44100, and if the box shows no number
    // on OK, the record's rate survives.
    ShowRate(cbxSamplerate, format_.nSamplesPerSec, false);
    ShowChannels(cbxChannels, format_.nChannels);
    // With a bit size outside the list, such as 12, no button gets selected here.
    for (std::size_t i = 0; i < kBitTexts.size(); ++i)
        if (kBitTexts[i] == std::to_string(format_.wBitsPerSample)) rgBits->SetItemIndex(int32_t(i));
    cbxFloat->setChecked(format_.wFormatTag == WAVE_FORMAT_IEEE_FLOAT);
    UpdateFloat();
    // Set after the record is shown; the direct call above has already brought the float box up to
    // date.
    rgBits->OnClick = [this](TQuickRadioGroup&) { UpdateFloat(); };
    btnOk->OnClick = [this](kit::QuickButtonBase&) { btnOkClick(); };
}

// Index 3 is the "32" entry of kBitTexts.
void TAForm_AudioFileFormat::UpdateFloat() { cbxFloat->setEnabled(rgBits->ItemIndex() == 3); }

void TAForm_AudioFileFormat::btnOkClick()
{
    const int32_t index = rgBits->ItemIndex();
    // The button's text is the number itself: index 2 gives "24" and so 24. With no button
    // selected, 0 tells StoreFormat to keep the record's bits.
    const int32_t bits = index >= 0 ? std::stoi(kBitTexts[std::size_t(index)]) : 0;
    StoreFormat(format_, cbxFloat, cbxChannels->currentIndex(), bits, NumberOf(cbxSamplerate, 0));
    format_.cbSize = 0;
    SetModalResult(mrOk);
}

TAForm_ConvertFormat::TAForm_ConvertFormat(TWaveFormatEx& format, QWidget* parent) : TQuickForm(parent), format_(format)
{
    setObjectName(QStringLiteral("AForm_ConvertFormat"));
    setWindowTitle(QStringLiteral("Convert Sample Type"));
    auto* layout = Column(this);
    // Created empty; UpdateFloat fills it before the dialog shows.
    lblFromFormat = MakeLabel(this, "lblFromFormat", "");
    layout->addWidget(lblFromFormat);
    AddWaveBoxes(this, layout, "Floating Point", format_);
    files::AddFormButtons(this, layout, kFormatHelp);
    UpdateFloat();
    btnOk->OnClick = [this](kit::QuickButtonBase&) { btnOkClick(); };
}

// Also writes the source format into the label. The numbers come from the record and not from the
// boxes, and the record changes only on OK, so the label keeps showing the format being converted
// from while the user picks another.
void TAForm_ConvertFormat::UpdateFloat()
{
    cbxFloat->setEnabled(Text(cbBitsize) == "32");
    lblFromFormat->SetCaption(std::to_string(format_.nSamplesPerSec) + " khz , " + std::to_string(format_.nChannels) +
                              " channels , at " + std::to_string(format_.wBitsPerSample) + " bps");
}

void TAForm_ConvertFormat::btnOkClick()
{
    StoreFormat(format_, cbxFloat, cbChannels->currentIndex(), NumberOf(cbBitsize, 0), NumberOf(cbSamplerate, 0));
    SetModalResult(mrOk);
}

// --- encoders ---

TAForm_MP3FormatOptions::TAForm_MP3FormatOptions(TBladeConfig& config, QWidget* parent)
    : TQuickForm(parent), config_(config)
{
    setObjectName(QStringLiteral("AForm_MP3FormatOptions"));
    setWindowTitle(QStringLiteral("BladeEnc MP3 Encoder Options"));
    auto* layout = Column(this);
    // Passes an empty EncoderVersion, as no version record is asked for here, unlike in the Lame
    // and Vorbis forms.
    files::AddVersionLabels(this, layout, files::EncoderVersion{}, lblDllVersion, lblVersion, lblDate, lblHomepage);
    auto* rows = new QFormLayout;
    cbSamplerate = MakeCombo(this, "cbSamplerate", files::NumberTexts(files::kBladeRates));
    cbBitrate = MakeCombo(this, "cbBitrate", files::NumberTexts(files::kMp3BitRates));
    cbMode = MakeCombo(this, "cbMode", kBladeModes);
    AddRow(rows, "Sample rate", cbSamplerate);
    AddRow(rows, "Bit rate", cbBitrate);
    AddRow(rows, "Mode", cbMode);
    layout->addLayout(rows);
    cbxPrivate = MakeCheck(this, "cbxPrivate", "Private");
    cbxCRC = MakeCheck(this, "cbxCRC", "CRC Checksums");
    cbxOriginal = MakeCheck(this, "cbxOriginal", "Original");
    cbxCopyright = MakeCheck(this, "cbxCopyright", "Copyright");
    for (TQuickCheckBox* box : {cbxPrivate, cbxCRC, cbxOriginal, cbxCopyright})
        layout->addWidget(box);
    files::AddFormButtons(this, layout, kFormatHelp);

    ShowRate(cbSamplerate, uint32_t(config_.SampleRate), true);
    // An unlisted bit rate shows as 128, which OK then stores.
    if (!SelectText(cbBitrate, std::to_string(config_.BitRate))) SelectText(cbBitrate, "128");
    // The stored modes 0, 2 and 3 sit at indexes 0, 1 and 2; any other value, such as 1, shows as
    // the first entry. kModes in btnOkClick is the reverse table and must change together with
    // this line.
    cbMode->setCurrentIndex(config_.Mode == 2 ? 1 : config_.Mode == 3 ? 2 : 0);
    cbxPrivate->setChecked(config_.Private != 0);
    cbxCRC->setChecked(config_.Crc != 0);
    cbxOriginal->setChecked(config_.Original != 0);
    cbxCopyright->setChecked(config_.Copyright != 0);
    btnOk->OnClick = [this](kit::QuickButtonBase&) { btnOkClick(); };
}

void TAForm_MP3FormatOptions::btnOkClick()
{
    static constexpr uint8_t kModes[] = {0, 2, 3};
    // A box that shows no number leaves the setting as it was.
    config_.SampleRate = NumberOf(cbSamplerate, config_.SampleRate);
    config_.BitRate = uint16_t(NumberOf(cbBitrate, config_.BitRate));
    // Mode 3 was shown at index 2 and comes back as kModes[2] = 3. An index of -1 would read
    // before the table, so it is raised to 0.
    config_.Mode = kModes[std::max(0, cbMode->currentIndex())];
    config_.Private = cbxPrivate->isChecked();
    config_.Crc = cbxCRC->isChecked();
    config_.Original = cbxOriginal->isChecked();
    config_.Copyright = cbxCopyright->isChecked();
    SetModalResult(mrOk);
}

TAForm_LameOptions::TAForm_LameOptions(TLameConfig& config, QWidget* parent) : TQuickForm(parent), config_(config)
{
    setObjectName(QStringLiteral("AForm_LameOptions"));
    setWindowTitle(QStringLiteral("Lame MP3 Encoder Options"));
    auto* layout = Column(this);
    files::AddVersionLabels(this, layout, files::LameVersion(), lblDllVersion, lblVersion, lblDate, lblHomepage);
    cbxPrivate = MakeCheck(this, "cbxPrivate", "Private");
    cbxCRC = MakeCheck(this, "cbxCRC", "CRC Checksums");
    cbxOriginal = MakeCheck(this, "cbxOriginal", "Original");
    cbxCopyright = MakeCheck(this, "cbxCopyright", "Copyright");
    cbxVBR = MakeCheck(this, "cbxVBR", "VBR");
    cbxVBRHeader = MakeCheck(this, "cbxVBRHeader", "Write VBR header");
    for (TQuickCheckBox* box : {cbxPrivate, cbxCRC, cbxOriginal, cbxCopyright, cbxVBR, cbxVBRHeader})
        layout->addWidget(box);
    auto* rows = new QFormLayout;
    std::vector<std::string> resample = files::NumberTexts(files::kLameResampleRates);
    // Replaces the text of the first rate, so the list must not be empty. The word holds no
    // number, which makes the OK handler store 0 for it.
    resample[0] = "default";
    cbVBRQuality = MakeCombo(this, "cbVBRQuality", Digits());
    cbResample = MakeCombo(this, "cbResample", resample);
    cbMode = MakeCombo(this, "cbMode", kLameModes);
    cbPreset = MakeCombo(this, "cbPreset", kLamePresets);
    cbBitrate = MakeCombo(this, "cbBitrate", files::NumberTexts(files::kMp3BitRates));
    cbMaxBitrate = MakeCombo(this, "cbMaxBitrate", files::NumberTexts(files::kMp3BitRates));
    AddRow(rows, "VBR quality", cbVBRQuality);
    AddRow(rows, "Resample", cbResample);
    AddRow(rows, "Mode", cbMode);
    AddRow(rows, "Quality", cbPreset);
    AddRow(rows, "Bit rate", cbBitrate);
    AddRow(rows, "Highest bit rate", cbMaxBitrate);
    layout->addLayout(rows);
    files::AddFormButtons(this, layout, kFormatHelp);

    // Any non-zero flag counts as set, so both 1 and the -1 that the OK handler writes show as a
    // tick.
    cbxPrivate->setChecked(config_.Private != 0);
    cbxCRC->setChecked(config_.Crc != 0);
    cbxOriginal->setChecked(config_.Original != 0);
    cbxCopyright->setChecked(config_.Copyright != 0);
    cbxVBR->setChecked(config_.EnableVbr != 0);
    cbxVBRHeader->setChecked(config_.WriteVbrHeader != 0);
    SelectText(cbVBRQuality, std::to_string(config_.VbrQuality));
    // A rate without an entry, including the 0 stored for "default", selects the first entry, and
    // so comes back as 0 when nothing is changed.
    if (!SelectText(cbResample, std::to_string(config_.ResampleRate))) cbResample->setCurrentIndex(0);
    // The numbers come from saved settings and may lie outside the list; such a value shows no
    // entry instead of a wrong one.
    cbMode->setCurrentIndex(config_.Mode >= 0 && config_.Mode < cbMode->count() ? config_.Mode : -1);
    cbPreset->setCurrentIndex(config_.Preset >= 0 && config_.Preset < cbPreset->count() ? config_.Preset : -1);
    // An unlisted bit rate shows the first entry of the list, and OK stores that one.
    if (!SelectText(cbBitrate, std::to_string(config_.BitRate))) cbBitrate->setCurrentIndex(0);
    if (!SelectText(cbMaxBitrate, std::to_string(config_.MaxBitRate))) cbMaxBitrate->setCurrentIndex(0);
    btnOk->OnClick = [this](kit::QuickButtonBase&) { btnOkClick(); };
}

void TAForm_LameOptions::btnOkClick()
{
    // Set flags are stored as -1, not 1, so code reading them should test for non-zero.
    auto flag = [](const TQuickCheckBox* box) { return box->isChecked() ? -1 : 0; };
    config_.ResampleRate = NumberOf(cbResample, 0);
    // Looks the shown text up again; a blank box is not found and gives mode 0. The preset and the
    // VBR quality below behave differently: with nothing selected they keep their old values.
    const int mode = cbMode->findText(cbMode->currentText());
    config_.Mode = mode >= 0 ? mode : 0;
    if (cbPreset->currentIndex() >= 0) config_.Preset = cbPreset->currentIndex();
    if (cbVBRQuality->currentIndex() >= 0) config_.VbrQuality = cbVBRQuality->currentIndex();
    config_.BitRate = NumberOf(cbBitrate, config_.BitRate);
    config_.MaxBitRate = NumberOf(cbMaxBitrate, config_.MaxBitRate);
    config_.Private = flag(cbxPrivate);
    config_.Crc = flag(cbxCRC);
    config_.Original = flag(cbxOriginal);
    config_.Copyright = flag(cbxCopyright);
    config_.EnableVbr = flag(cbxVBR);
    config_.WriteVbrHeader = flag(cbxVBRHeader);
    SetModalResult(mrOk);
}

TAForm_OggVorbis::TAForm_OggVorbis(TVorbisOptions& options, QWidget* parent) : TQuickForm(parent), options_(options)
{
    setObjectName(QStringLiteral("AForm_OggVorbis"));
    setWindowTitle(QStringLiteral("Ogg Vorbis"));
    auto* layout = Column(this);
    files::AddVersionLabels(this, layout, files::VorbisVersion(), lblDllVersion, lblVersion, lblDate, lblHomepage);
    auto* rows = new QFormLayout;
    cbChannels = MakeCombo(this, "cbChannels", kOggChannels);
    cbSamplerate = MakeCombo(this, "cbSamplerate", files::SampleRateTexts());
    cbQuality = MakeCombo(this, "cbQuality", OggQualities());
    cbMinBitrate = MakeCombo(this, "cbMinBitrate", {});
    cbNomBitrate = MakeCombo(this, "cbNomBitrate", {});
    cbMaxBitrate = MakeCombo(this, "cbMaxBitrate", {});
    AddRow(rows, "Channels", cbChannels);
    AddRow(rows, "Sample rate", cbSamplerate);
    AddRow(rows, "Quality", cbQuality);
    AddRow(rows, "Minimum bit rate", cbMinBitrate);
    AddRow(rows, "Nominal bit rate", cbNomBitrate);
    AddRow(rows, "Maximum bit rate", cbMaxBitrate);
    layout->addLayout(rows);
    files::AddFormButtons(this, layout, kFormatHelp);

    // A count other than 1 or 2 leaves the box blank, and OK then stores stereo.
    cbChannels->setCurrentIndex(options_.Channels == 1 ? 0 : options_.Channels == 2 ? 1 : -1);
    ShowRate(cbSamplerate, uint32_t(options_.SampleRate), true);
    // The quality is compared as text with one decimal, the form OggQualities uses: 0.4 finds
    // "0.4", while 0 gives "0.0", which is not listed, and shows "0.1".
    if (!SelectText(cbQuality, files::FormatFixed(options_.Quality, 1))) SelectText(cbQuality, "0.1");
    btnOk->OnClick = [this](kit::QuickButtonBase&) { btnOkClick(); };
}

void TAForm_OggVorbis::btnOkClick()
{
    // Anything but "MONO", a blank box included, counts as stereo.
    options_.Channels = Text(cbChannels) == "MONO" ? 1 : 2;
    options_.SampleRate = NumberOf(cbSamplerate, options_.SampleRate);
    bool ok = false;
    // QString::toFloat reads the decimal point the same way in every locale. A text that is no
    // number leaves the quality unchanged.
    const float q = cbQuality->currentText().toFloat(&ok);
    if (ok) options_.Quality = q;
    SetModalResult(mrOk);
}

TAForm_SndFileFmt::TAForm_SndFileFmt(TSndFileInfo& info, QWidget* parent) : TQuickForm(parent), info_(info)
{
    setObjectName(QStringLiteral("AForm_SndFileFmt"));
    setWindowTitle(QStringLiteral("libSndFile Formats"));
    auto* layout = Column(this);
    auto* rows = new QFormLayout;
    cbMajor = MakeCombo(this, "cbMajor", {});
    cbSubtype = MakeCombo(this, "cbSubtype", {});
    cbChannels = MakeCombo(this, "cbChannels", kChannelTexts);
    cbSamplerate = MakeCombo(this, "cbSamplerate", files::SampleRateTexts());
    AddRow(rows, "Format", cbMajor);
    AddRow(rows, "Sub-type", cbSubtype);
    AddRow(rows, "Channels", cbChannels);
    AddRow(rows, "Sample rate", cbSamplerate);
    layout->addLayout(rows);
    lblVersion = MakeLabel(this, "lblVersion", "");
    lblHomepage = MakeLabel(this, "lblHomepage", "");
    layout->addWidget(lblVersion);
    layout->addWidget(lblHomepage);
    files::AddFormButtons(this, layout, kFormatHelp);

    // The accepted sub-types depend on the major format, the channels and the rate, so a change of
    // any of the three refills the list. The sub-type box is not among them, as it influences
    // nothing else.
    for (TQuickComboBox* box : {cbMajor, cbChannels, cbSamplerate})
        connect(box, &QComboBox::currentIndexChanged, this, [this] {
            // guard_ is above zero while Setup changes the boxes itself, which would otherwise
            // refill the list at each step, even with the codes only partly loaded.
            if (guard_ == 0) FillSubtypes();
        });
    btnOk->OnClick = [this](kit::QuickButtonBase&) { btnOkClick(); };
    // Must come after the connections and the buttons, since it works on finished controls and
    // relies on the guard to keep the handlers quiet.
    Setup();
}

int32_t TAForm_SndFileFmt::SelectedRate() const { return NumberOf(cbSamplerate, 44100); }

// Reads the box and not the record, because FillSubtypes has to ask about what is currently shown.
// Anything but the first entry is stereo.
int32_t TAForm_SndFileFmt::SelectedChannels() const { return cbChannels->currentIndex() == 0 ? 1 : 2; }

// Loads the major formats and shows the record. The order is fixed: major format, channels and
// rate must be set before FillSubtypes asks for the matching sub-types, and only then can the
// record's sub-type be found in the list.
void TAForm_SndFileFmt::Setup()
{
    ++guard_;
    const int previous = cbMajor->currentIndex();
    cbMajor->clear();
    MajorCodes.clear();
    for (const files::SndFormat& m : files::SndMajorFormats()) {
        // MajorCodes runs parallel to the box: entry i of the box has its code at index i, and the
        // OK handler relies on that.
        MajorCodes.push_back(m.code);
        cbMajor->addItem(QString::fromStdString(m.name + " (" + m.extension + ")"));
    }
    // Keeps the earlier position when it is still valid, otherwise takes the first entry, or none
    // in an empty list. The record's own format, if listed, overrides this below.
    cbMajor->setCurrentIndex(previous >= 0 && previous < cbMajor->count() ? previous : (cbMajor->count() ? 0 : -1));
    cbChannels->setCurrentIndex(info_.Channels == 1 ? 0 : 1);
    ShowRate(cbSamplerate, uint32_t(info_.SampleRate), true);
    // Format holds two codes in one number. For 0x10002 the upper mask leaves 0x10000, the major
    // format, and the lower mask leaves 2, the sub-type.
    for (std::size_t i = 0; i < MajorCodes.size(); ++i)
        if (MajorCodes[i] == (info_.Format & 0x0FFF0000)) cbMajor->setCurrentIndex(int(i));
    FillSubtypes();
    for (std::size_t i = 0; i < SubtypeCodes.size(); ++i)
        if (SubtypeCodes[i] == (info_.Format & 0xFFFF)) cbSubtype->setCurrentIndex(int(i));
    --guard_;
    lblVersion->SetCaption("Version : " + files::SndVersionText());
    lblHomepage->SetCaption("Homepage : ");
}

void TAForm_SndFileFmt::FillSubtypes()
{
    // Read before clear, which resets the index. The position is carried over, not the code: with
    // index 2 remembered, a new list of two entries falls back to 0, and an empty one to -1.
    const int remembered = cbSubtype->currentIndex();
    cbSubtype->clear();
    SubtypeCodes.clear();
    const int major = cbMajor->currentIndex();
    // Without a valid major format the list stays empty, and the OK handler refuses it.
    if (major >= 0 && major < int(MajorCodes.size()))
        for (const files::SndFormat& s :
             files::SndAcceptedSubtypes(MajorCodes[std::size_t(major)], SelectedRate(), SelectedChannels())) {
            SubtypeCodes.push_back(s.code);
            cbSubtype->addItem(QString::fromStdString(s.name + " (" + s.extension + ")"));
        }
    cbSubtype->setCurrentIndex(remembered >= 0 && remembered < cbSubtype->count() ? remembered
                                                                                  : (cbSubtype->count() ? 0 : -1));
}

void TAForm_SndFileFmt::btnOkClick()
{
    // Without a sub-type there is no complete format code to build, and an index of -1 must not
    // reach the code lists below. Returning without a modal result keeps the dialog open, so the
    // user can try other channels or another rate.
    if (cbSubtype->count() == 0 || cbSubtype->currentIndex() < 0 || cbMajor->currentIndex() < 0) {
        ShowInfoMessage("The major format has no sub-types. Choose a major format with at least one sub-type. Try "
                        "change the channels or samplerate if no sub-types show for the format you want.");
        return;
    }
    info_.Channels = SelectedChannels();
    info_.SampleRate = SelectedRate();
    // Joins the halves that Setup splits: 0x10000 | 2 gives 0x10002.
    info_.Format =
        MajorCodes[std::size_t(cbMajor->currentIndex())] | SubtypeCodes[std::size_t(cbSubtype->currentIndex())];
    SetModalResult(mrOk);
}

// --- the export's style ---

TAForm_ExportFormat::TAForm_ExportFormat(TAudioFormat& format, QWidget* parent) : TQuickForm(parent), format_(format)
{
    setObjectName(QStringLiteral("AForm_ExportFormat"));
    setWindowTitle(QStringLiteral("Audio Format"));
    auto* layout = Column(this);
    cbStyle = MakeCombo(this, "cbStyle", kStyleNames);
    lbFormat = new TQuickListBox(this);
    lbFormat->setObjectName(QStringLiteral("lbFormat"));
    moStyleInfo = new TQuickMemo(this);
    moStyleInfo->setObjectName(QStringLiteral("moStyleInfo"));
    moStyleInfo->setReadOnly(true);
    btnOptions = kit::MakeQuickButtonX(this, "btnOptions", "Options ...", 80);
    layout->addWidget(cbStyle);
    layout->addWidget(lbFormat);
    layout->addWidget(moStyleInfo);
    layout->addWidget(btnOptions);
    files::AddFormButtons(this, layout, kFormatHelp);

    // Shows the record before the signals are connected; Refresh fills the list and the memo from
    // it.
    SelectStyleName();
    Refresh();
    // activated is emitted only for a choice by the user, so the setCurrentIndex inside
    // cbStyleChange does not call it again.
    connect(cbStyle, &QComboBox::activated, this, [this] { cbStyleChange(); });
    btnOptions->OnClick = [this](kit::QuickButtonBase&) { btnOptionsClick(); };
    btnOk->OnClick = [this](kit::QuickButtonBase&) { btnOkClick(); };
}

void TAForm_ExportFormat::SelectStyleName()
{
    // A style number beyond the names, 6 or more, shows as the first entry.
    cbStyle->setCurrentIndex(format_.Style < kStyleNames.size() ? format_.Style : 0);
}

// The record describes itself: both texts are asked for anew, so this must run after each change
// of style or options.
void TAForm_ExportFormat::Refresh()
{
    lbFormat->clear();
    std::vector<std::string> lines;
    format_.Describe(lines);
    for (const std::string& line : lines)
        lbFormat->addItem(QString::fromStdString(line));
    std::string info;
    format_.StyleInfoText(info);
    moStyleInfo->setPlainText(QString::fromStdString(info));
}

void TAForm_ExportFormat::cbStyleChange()
{
    const int index = cbStyle->findText(cbStyle->currentText());
    // The style goes into the record right away, because the description and the options button
    // work from the record. A text that is not found gives style 0.
    format_.SetStyle(uint8_t(index > 0 ? index : 0));
    // Shows the style the record holds after SetStyle, not the one that was clicked.
    SelectStyleName();
    Refresh();
}

void TAForm_ExportFormat::btnOptionsClick()
{
    // The options belong to the record's current style; the texts are refreshed afterwards because
    // they may have changed.
    format_.EditOptions();
    Refresh();
}

void TAForm_ExportFormat::btnOkClick()
{
    // Applies the shown style once more, so the record and the box agree when the dialog closes.
    const int index = cbStyle->findText(cbStyle->currentText());
    format_.SetStyle(uint8_t(index > 0 ? index : 0));
    SetModalResult(mrOk);
}

namespace files {

AcmFormatChooser::AcmFormatChooser(TWaveFormatEx& format, QWidget* parent) : TQuickForm(parent), format_(format)
{
    setObjectName(QStringLiteral("AcmFormatChooser"));
    setWindowTitle(QStringLiteral("Select Format For Export"));
    auto* layout = Column(this);
    auto* rows = new QFormLayout;
    std::vector<std::string> names;
    for (const AcmCodec& c : AcmCodecs())
        names.emplace_back(c.name);
    cbTag = MakeCombo(this, "cbTag", names);
    cbChannels = MakeCombo(this, "cbChannels", kChannelTexts);
    cbSamplerate = MakeCombo(this, "cbSamplerate", SampleRateTexts());
    AddRow(rows, "Format", cbTag);
    AddRow(rows, "Channels", cbChannels);
    AddRow(rows, "Sample rate", cbSamplerate);
    layout->addLayout(rows);
    // This form does not keep the Help button, so it takes the row directly instead of using
    // AddFormButtons.
    const ButtonRow buttons = AddButtonRow(this, layout, kFormatHelp);
    btnOk = buttons.Ok;
    btnCancel = buttons.Cancel;

    const AcmCodec* current = FindAcmCodec(format_.wFormatTag);
    // The distance from the start of the table is the index, which works because the box lists the
    // codecs in table order and FindAcmCodec points into that same table. An unknown tag selects
    // the first codec.
    cbTag->setCurrentIndex(current ? int(current - AcmCodecs().data()) : 0);
    ShowChannels(cbChannels, format_.nChannels);
    ShowRate(cbSamplerate, format_.nSamplesPerSec, true);
    btnOk->OnClick = [this](kit::QuickButtonBase&) { btnOkClick(); };
}

void AcmFormatChooser::btnOkClick()
{
    const int tag = cbTag->currentIndex();
    // Clears the whole record, so nothing of the earlier format remains beside the new tag,
    // channels and rate. The choices therefore come from the boxes, and the rate falls back to
    // 44100 and not to the old value.
    format_ = {};
    // With nothing selected the first codec is taken, so the table must have at least one entry.
    format_.wFormatTag = AcmCodecs()[std::size_t(std::max(0, tag))].tag;
    format_.nChannels = uint16_t(cbChannels->currentIndex() == 0 ? 1 : 2);
    format_.nSamplesPerSec = uint32_t(NumberOf(cbSamplerate, 44100));
    SetModalResult(mrOk);
}

// Each hook gets the record by reference and returns true when the user pressed OK. The lambdas
// also supply the arguments the hooks do not carry, such as the help context 0 for a new file and
// the default placement of the Lame form.
void InstallAudioFormatDialogs()
{
    FileHooks& d = Hooks();
    d.AudioFileFormat = [](TWaveFormatEx& f) { return ShowAudioFileFormat(f); };
    d.NewFileFormat = [](TWaveFormatEx& f) { return ShowFormatDialog(f, 0); };
    d.ConvertFormat = [](TWaveFormatEx& f) { return ShowConvertFormat(f); };
    d.BladeOptions = [](TBladeConfig& c) { return ShowBladeOptions(c); };
    d.LameOptions = [](TLameConfig& c) { return ShowLameOptions(c); };
    d.OggOptions = [](TVorbisOptions& o) { return ShowOggOptions(o); };
    d.SndFileFormat = [](TSndFileInfo& s) { return ShowSndFileFormat(s); };
    d.AcmChooser = [](TWaveFormatEx& f) { return RunModal(std::make_unique<AcmFormatChooser>(f)); };
    d.ExportFormat = [](TAudioFormat& f) { return RunModal(std::make_unique<TAForm_ExportFormat>(f)); };
}

} // namespace files

bool ShowFormatDialog(TWaveFormatEx& format, int32_t helpContext)
{
    return RunModal(std::make_unique<TAForm_GetFormatEx>(format, helpContext));
}

bool ShowAudioFileFormat(TWaveFormatEx& format) { return RunModal(std::make_unique<TAForm_AudioFileFormat>(format)); }

bool ShowConvertFormat(TWaveFormatEx& format) { return RunModal(std::make_unique<TAForm_ConvertFormat>(format)); }

bool ShowBladeOptions(TBladeConfig& config) { return RunModal(std::make_unique<TAForm_MP3FormatOptions>(config)); }

bool ShowLameOptions(TLameConfig& config, const QRect& placement)
{
    auto form = std::make_unique<TAForm_LameOptions>(config);
    // A left or top of -1 means no remembered position, and the form then keeps its default place
    // and size; both must differ from -1 for the rectangle to be used.
    if (placement.left() != -1 && placement.top() != -1) form->setGeometry(placement);
    return RunModal(std::move(form));
}

bool ShowOggOptions(TVorbisOptions& options) { return RunModal(std::make_unique<TAForm_OggVorbis>(options)); }

bool ShowSndFileFormat(TSndFileInfo& info) { return RunModal(std::make_unique<TAForm_SndFileFmt>(info)); }
