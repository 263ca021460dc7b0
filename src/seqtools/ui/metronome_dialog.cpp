/*
 * Edits the metronome's settings through a model that holds a shown copy of the values. Two tables
 * tie control names to fields, and the constructor, ShowControls and ReadControls all walk them,
 * so a new row is created, shown and read back without further code. ShowControls goes from
 * Model.Shown to the controls and ReadControls goes back, which must happen before Model.Apply or
 * Model.Ok. Model.SoundChanged is raised here when the wave file is typed, chosen or reset.
 */
#include "seqtools/ui/metronome_dialog.h"

#include <memory>

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QSlider>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QVBoxLayout>

#include "foundation/file_utils.h"
#include "foundation/folders.h"
#include "foundation/music_theory.h"
#include "foundation/settings.h"
#include "foundation/wave_format.h"
#include "platform/qt/qt_strings.h"
#include "platform/user_interface.h"
#include "seqtools/ui/dialog_parts.h"
#include "seqtools/ui/tool_button_row.h"
#include "song/dialog_launcher.h"

using plat::qt::ToQString;
using namespace tools;

namespace {

constexpr int32_t kMetronomeHelp = 1041;

// Ties a check box to a byte field. Name becomes the object name by which findChild finds the box
// again, so it must be unique within the form.
struct FlagRow {
    const char* Name;
    const char* Caption;
    uint8_t TMetronome::*Field;
};
constexpr FlagRow kFlags[] = {
    {"chkPlayback", "Metronome On For Playback", &TMetronome::OnForPlayback},
    {"chkRecording", "Metronome On For Recording", &TMetronome::OnForRecording},
    {"chkNotPlaying", "Metronome On When Not Playing", &TMetronome::OnWhenNotPlaying},
    {"chkAccent", "Accent Every X Beats", &TMetronome::Accent},
    {"chkCountInPlay", "Count In For Playback", &TMetronome::CountInForPlayback},
    {"chkCountInRecord", "Count In For Recording", &TMetronome::CountInForRecording},
    {"chkUseMidiNote", "Use MIDI Note Instead Of Metronome Wave", &TMetronome::UseMidiNote},
};

// Ties a spin box to a field of one of three integer types. Each row sets exactly one of Wide,
// Narrow and Signed; the other two stay null, and the code picks the field by testing them. Min
// and Max must fit the chosen type, since ReadControls narrows the value with a plain cast.
struct NumberRow {
    const char* Name;
    const char* Caption;
    int Min, Max;
    int16_t TMetronome::*Wide;
    uint8_t TMetronome::*Narrow;
    int8_t TMetronome::*Signed = nullptr;
};
constexpr NumberRow kNumbers[] = {
    {"edtAccent", "", 0, 1024, &TMetronome::AccentEvery, nullptr},
    {"edtCountInPlay", "", 0, 1024, &TMetronome::CountInPlayBeats, nullptr},
    {"edtCountInRecord", "", 0, 1024, &TMetronome::CountInRecordBeats, nullptr},
    {"edtNote", "Note", -24, 127, nullptr, nullptr, &TMetronome::Note},
    {"edtVelocity", "Velocity", 0, 127, nullptr, &TMetronome::Velocity},
    {"edtDuration", "Duration", 1, 500, &TMetronome::Duration, nullptr},
    {"edtPort", "Port", 1, 16, nullptr, &TMetronome::Port},
    {"edtChannel", "Channel", 1, 16, nullptr, &TMetronome::Channel},
};

constexpr int kSpeedMax = 400;

// The note shown and typed by name.
class NoteSpinBox : public QSpinBox {
public:
    using QSpinBox::QSpinBox;

protected:
    // Called by QSpinBox whenever it needs the text for a number, so arrows and setValue show note
    // names too.
    QString textFromValue(int value) const override
    {
        std::string text;
        NoteName(value, text);
        return ToQString(text);
    }
    int valueFromText(const QString& text) const override { return NoteNameToNumber(text.toStdString()); }
    // The stock check of QSpinBox would turn down letters, so any text is let through and
    // valueFromText makes a number of it.
    QValidator::State validate(QString&, int&) const override { return QValidator::Acceptable; }
};
constexpr int kVolumeMax = 200;

} // namespace

TAForm_Metronome::TAForm_Metronome(TMetronome& metronome, QWidget* parent) : TQuickForm(parent), Model(metronome)
{
    setWindowTitle("Metronome");
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    // The counter runs on through both loops: the seven flags take rows 0 to 6 and the eight
    // numbers rows 7 to 14.
    int row = 0;
    for (const FlagRow& f : kFlags) {
        auto* box = new QCheckBox(f.Caption, this);
        box->setObjectName(f.Name);
        grid->addWidget(box, row++, 0);
    }
    for (const NumberRow& n : kNumbers) {
        // Signed doubles as the mark of a note field, which gets the spin box that shows names.
        auto* spin = n.Signed ? new NoteSpinBox(this) : new QSpinBox(this);
        spin->setObjectName(n.Name);
        spin->setRange(n.Min, n.Max);
        grid->addWidget(new QLabel(n.Caption, this), row, 1);
        grid->addWidget(spin, row++, 2);
    }
    layout->addLayout(grid);
    layout->addWidget(new QLabel("Metronome Wave File", this));
    edtWaveFile = new QLineEdit(this);
    edtWaveFile->setObjectName("edtWaveFile");
    // textEdited fires for typing but not for setText or clear. ShowControls can therefore fill
    // the edit without marking the sound as changed, while the reset button and ChooseWave have to
    // set the flag themselves.
    connect(edtWaveFile, &QLineEdit::textEdited, this, [this] { Model.SoundChanged = true; });
    layout->addWidget(edtWaveFile);
    // Builds a slider with its value label beside it. The label goes back through the reference,
    // and the bar is the return value.
    const auto slider = [this, layout](const char* name, int max, QLabel*& label) {
        auto* bar = new QSlider(Qt::Horizontal, this);
        bar->setObjectName(name);
        bar->setRange(1, max);
        label = new QLabel(this);
        // The lambda copies the label pointer, as the reference parameter is gone by the time the
        // signal fires. The label is also the context object, so the connection ends with it.
        connect(bar, &QSlider::valueChanged, label, [label](int v) { label->setText(ToQString(HundredthsText(v))); });
        auto* line = new QHBoxLayout;
        line->addWidget(bar);
        line->addWidget(label);
        layout->addLayout(line);
        return bar;
    };
    tbSpeed = slider("tbSpeed", kSpeedMax, lblSpeed);
    tbVolume = slider("tbVolume", kVolumeMax, lblVolume);
    AddToolButtonRow(this, layout,
                     {
                         {"btnCustomWave", "Custom Metronome Wave...", [this] { ChooseWave(); }},
                         {"btnResetWave", "Reset To Normal Wave",
                          [this] {
                              edtWaveFile->clear();
                              Model.SoundChanged = true;
                          }},
                         {"btnPutDefaults", "Put Defaults",
                          [this] {
                              Model.PutDefaults();
                              ShowControls();
                          }},
                         {"btnApply", "Apply",
                          [this] {
                              // The model knows nothing of the controls, so they are read before
                              // it applies the values.
                              ReadControls();
                              Model.Apply();
                          }},
                     });
    AddDialogButtons(this, layout, kMetronomeHelp, [this] { SetModalResult(mrOk); });
    ShowControls();
}

void TAForm_Metronome::ShowControls()
{
    const TMetronome& m = Model.Shown;
    for (const FlagRow& f : kFlags)
        findChild<QCheckBox*>(f.Name)->setChecked(m.*f.Field != 0);
    // setValue clamps to the row's range. A stored Port of 0 is shown as 1, and the next
    // ReadControls writes that 1 back.
    for (const NumberRow& n : kNumbers)
        findChild<QSpinBox*>(n.Name)->setValue(n.Wide ? m.*n.Wide : n.Signed ? m.*n.Signed : m.*n.Narrow);
    edtWaveFile->setText(ToQString(m.WaveFile));
    tbSpeed->setValue(m.WaveSpeed);
    tbVolume->setValue(m.WaveVolume);
    // Set by hand because valueChanged stays silent when the value does not change. setRange has
    // already moved a new slider from 0 to 1, so a stored speed of 1 would otherwise leave the
    // label empty.
    lblSpeed->setText(ToQString(HundredthsText(tbSpeed->value())));
    lblVolume->setText(ToQString(HundredthsText(tbVolume->value())));
}

// Overwrites Model.Shown with what the controls hold, whether or not they were touched.
void TAForm_Metronome::ReadControls()
{
    TMetronome& m = Model.Shown;
    for (const FlagRow& f : kFlags)
        m.*f.Field = findChild<QCheckBox*>(f.Name)->isChecked() ? 1 : 0;
    for (const NumberRow& n : kNumbers) {
        const int v = findChild<QSpinBox*>(n.Name)->value();
        // The casts lose nothing within the ranges of the table: up to 1024 in 16 bits, -24 to 127
        // in a signed byte and up to 127 in an unsigned one.
        if (n.Wide)
            m.*n.Wide = int16_t(v);
        else if (n.Signed)
            m.*n.Signed = int8_t(v);
        else
            m.*n.Narrow = uint8_t(v);
    }
    m.WaveFile = edtWaveFile->text().toStdString();
    m.WaveSpeed = int16_t(tbSpeed->value());
    m.WaveVolume = int16_t(tbVolume->value());
}

void TAForm_Metronome::ChooseWave()
{
    plat::FileDialogOptions options;
    options.title = "Metronome Wave...";
    options.filter = std::string(AudioFileFilter);
    options.mustExist = true;
    // Starts in the folder of the last chosen wave, or in WavesFolder if none is stored.
    options.initialDir = IniReadStr("PATHS", "WAVE", WavesFolder);
    std::string fileName;
    if (!plat::CurrentUserInterface().ChooseOpenFile(options, fileName)) return;
    // Only the folder is remembered here. The file itself reaches the model when ReadControls
    // runs.
    IniWriteStr("PATHS", "WAVE", fnd::ExtractFilePath(fileName));
    edtWaveFile->setText(ToQString(fileName));
    Model.SoundChanged = true;
}

bool tools::RunMetronomeDialog(TMetronome& metronome)
{
    auto form = std::make_unique<TAForm_Metronome>(metronome);
    if (form->ShowModal() != mrOk) return false;
    // The form object outlives its modal run, so the controls can still be read after it has
    // closed.
    form->ReadControls();
    form->Model.Ok();
    return true;
}

void tools::InstallMetronomeDialog() { song::Launcher().ExecuteMetronomeDialog = RunMetronomeDialog; }
