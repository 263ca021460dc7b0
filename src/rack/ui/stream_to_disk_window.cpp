/*
 * Builds the stream-to-disk window and drives its stream model. The constructor loads the saved
 * settings into the model and fills the controls from them; a click on the start button copies the
 * controls back before the stream starts. A timer that runs from construction calls Pump and
 * redraws the labels and meters when Pump says so. The model's button caption doubles as the
 * running state: the text "Start Streaming" means idle, and both the click handler and
 * EnableControls compare against it. Closing stores the settings unless the model refuses to
 * close.
 */
#include "rack/ui/stream_to_disk_window.h"

#include <QtCore/QTimer>
#include <QtGui/QCloseEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpinBox>

#include "foundation/global_section.h"
#include "platform/qt/qt_canvas.h"
#include "platform/qt/qt_strings.h"
#include "platform/user_interface.h"
#include "plugins/dsp_plugin_x.h"
#include "rack/synth.h"
#include "rack/ui/output_windows.h"

using plat::qt::FromQString;
using plat::qt::ToQString;

namespace {
// Milliseconds between ticks, so about twenty a second.
constexpr int kTimerMs = 50;

// One level meter, painted by its model.
class VUWidget : public QWidget {
public:
    VUWidget(TAudioVUMeter& Meter, const TRelaxedValue<bool>& On, QWidget* Parent)
        : QWidget(Parent), meter_(Meter), on_(On)
    {
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        // Set at each paint, so the meter follows the widget's size without a resize handler.
        meter_.SetBounds(width(), height());
        QPainter p(this);
        plat::qt::QtCanvas canvas(p);
        // Read while painting: the VU button just flips the setting and asks for a repaint.
        if (on_)
            meter_.Paint(canvas);
        else
            meter_.Clear(canvas);
    }

private:
    // Both references point into the form's model_. The form's children are deleted by its QWidget
    // base, after model_ is gone, so a destructor added here must not touch them.
    TAudioVUMeter& meter_;
    const TRelaxedValue<bool>& on_;
};
} // namespace

// Having no parent, the window is not deleted along with another widget; its maker has to see to
// that.
TAForm_StreamToDisk::TAForm_StreamToDisk(TSynth& Rack)
    : QWidget(nullptr, Qt::Window | Qt::WindowStaysOnTopHint), rack_(Rack)
{
    setWindowTitle(QStringLiteral("Stream To Disk"));
    resize(460, 300);
    model_.Settings = rack::LoadStreamSettings();
    const rack::StreamSettings& s = model_.Settings;

    auto* streamTo = new QLabel(QStringLiteral("Stream To File"), this);
    streamTo->setGeometry(8, 8, 120, 18);
    edtStreamFile_ = new QLineEdit(ToQString(s.FileName), this);
    edtStreamFile_->setObjectName(QStringLiteral("edtStreamFile"));
    edtStreamFile_->setGeometry(8, 28, 340, 22);
    // textEdited fires for typing but not for setText, so a name put in by the browse button keeps
    // its NameChosen mark while a typed one loses it.
    connect(edtStreamFile_, &QLineEdit::textEdited, this, [this] { model_.NameChosen = false; });
    btnFilename_ = new QPushButton(QStringLiteral("Browse ..."), this);
    btnFilename_->setObjectName(QStringLiteral("btnFilename"));
    btnFilename_->setGeometry(352, 28, 96, 22);
    connect(btnFilename_, &QPushButton::clicked, this, [this] {
        plat::FileDialogOptions o;
        o.title = "Stream to file";
        o.filter = "Wave files|*.wav";
        o.defaultExt = "wav";
        // Goes in as the dialog's starting name and comes back as the chosen one; a cancelled
        // dialog leaves both the field and NameChosen as they were.
        std::string name = FromQString(edtStreamFile_->text());
        if (!plat::CurrentUserInterface().ChooseSaveFile(o, name)) return;
        edtStreamFile_->setText(ToQString(name));
        model_.NameChosen = true;
    });
    auto* bufferLabel = new QLabel(QStringLiteral("Buffer Size"), this);
    bufferLabel->setGeometry(8, 58, 80, 20);
    aeBufSize_ = new QSpinBox(this);
    aeBufSize_->setObjectName(QStringLiteral("aeBufSize"));
    aeBufSize_->setToolTip(QStringLiteral("Size of buffer used to sum data"));
    // The range has to come before the value: a spin box starts with a maximum of 99 and would cut
    // a stored 4096 down to that. A stored value outside 64 to 1048576 is moved to the nearer end.
    aeBufSize_->setRange(64, 1 << 20);
    aeBufSize_->setValue(s.BufferSize);
    aeBufSize_->setGeometry(90, 58, 90, 20);

    // One row per check box; Target is the address of the member pointer, so the loop below can
    // both create the box and store it.
    struct Box {
        QCheckBox** Target;
        const char* Name;
        const char* Caption;
        const char* Hint;
        bool Checked;
        int Left, Top;
    };
    const Box boxes[] = {
        {&cbxSilentStream_, "cbxSilentStream", "Silent Stream", "The output of the synthesizer will not be audible",
         s.Silent, 8, 84},
        {&cbxOverwrite_, "cbxOverwrite", "Overwrite file",
         "Overwites existing files , or adds audio data to the end of the file . ", s.Overwrite, 8, 104},
        {&cbxCueToProject_, "cbxCueToProject", "Cue to project",
         "Starts and stops streaming when playback starts and stops . Writes loops as one continous file .",
         s.CueToProject, 8, 124},
        {&cbxRamStream_, "cbxRamStream", "Ram Stream", "Stream audio to RAM , then write to disk .", s.RamStream, 8,
         144},
        {&cbxAutoImport_, "cbxAutoImport", "Import into audio files",
         "The wave will be imported into the audio files ready to be used as a clip", s.AutoImport, 200, 84},
        {&cbxAutoEdit_, "cbxAutoEdit", "Edit file after import",
         "If imported, the wave will also be opened for editing", s.AutoEdit, 200, 104},
    };
    for (const Box& b : boxes) {
        auto* box = new QCheckBox(QString::fromUtf8(b.Caption), this);
        box->setObjectName(QString::fromUtf8(b.Name));
        box->setToolTip(QString::fromUtf8(b.Hint));
        box->setChecked(b.Checked);
        box->setGeometry(b.Left, b.Top, 190, 18);
        *b.Target = box;
    }
    // The device stays silent while the stream runs on, the moment the box is clicked.
    rack_.Audible = !s.Silent;
    for (QCheckBox* box : {cbxSilentStream_, cbxAutoImport_, cbxAutoEdit_})
        connect(box, &QCheckBox::clicked, this, [this] { rack_.Audible = !cbxSilentStream_->isChecked(); });
    btnControl_ = new QPushButton(QStringLiteral("Start Streaming"), this);
    btnControl_->setObjectName(QStringLiteral("btnControl"));
    btnControl_->setGeometry(200, 140, 140, 24);
    connect(btnControl_, &QPushButton::clicked, this, [this] {
        if (model_.ButtonCaption() == "Start Streaming") {
            // Start works from model_.Settings, so edits made in the controls must be copied there
            // first.
            ReadControls();
            model_.Start();
        } else {
            model_.Stop();
        }
        EnableControls();
        RefreshLabels();
    });

    QLabel** labels[] = {&lblSamplesWritten_, &lblTimeDone_, &lblNumClipped_, &lblFileSize_};
    const char* names[] = {"lblSamplesWritten", "lblTimeDone", "lblNumClipped", "lblFileSize"};
    // The rows lie 18 pixels apart at 172, 190, 208 and 226, which leaves the line at 250 for the
    // VU button and meters.
    for (int i = 0; i < 4; ++i) {
        *labels[i] = new QLabel(this);
        (*labels[i])->setObjectName(QString::fromUtf8(names[i]));
        (*labels[i])->setGeometry(8, 172 + 18 * i, 440, 16);
    }
    btnVUOnOff_ = new QPushButton(this);
    btnVUOnOff_->setObjectName(QStringLiteral("btnVUOnOff"));
    btnVUOnOff_->setToolTip(QStringLiteral("Turns the VU on or off"));
    btnVUOnOff_->setGeometry(8, 250, 60, 20);
    connect(btnVUOnOff_, &QPushButton::clicked, this, [this] {
        model_.Settings.VUOn = !model_.Settings.VUOn;
        btnVUOnOff_->setText(model_.Settings.VUOn ? QStringLiteral("VU Off") : QStringLiteral("VU On"));
        RefreshLabels();
    });
    // The caption names what a click will do, not the present state: it reads "VU Off" while the
    // meters run.
    btnVUOnOff_->setText(s.VUOn ? QStringLiteral("VU Off") : QStringLiteral("VU On"));
    vuLeft_ = new VUWidget(model_.VULeft, model_.Settings.VUOn, this);
    vuLeft_->setObjectName(QStringLiteral("VULeft"));
    vuLeft_->setGeometry(90, 250, 340, 10);
    vuRight_ = new VUWidget(model_.VURight, model_.Settings.VUOn, this);
    vuRight_->setObjectName(QStringLiteral("vuRight"));
    vuRight_->setGeometry(90, 262, 340, 10);

    // The click handler refreshes the window itself; this covers a stop that the model reports at
    // another time. The callback may hold this because model_ is a member of the form.
    model_.OnStopped = [this] {
        EnableControls();
        RefreshLabels();
    };
    timer_ = new QTimer(this);
    connect(timer_, &QTimer::timeout, this, &TAForm_StreamToDisk::TimerTick);
    timer_->start(kTimerMs);
    // The labels were created empty and would stay so until Pump first asks for a refresh.
    RefreshLabels();
}

TAForm_StreamToDisk::~TAForm_StreamToDisk()
{
    rack::ui::ForgetOutputWindow(this);
    // The silent option may have muted the rack, and with this window gone its check box could no
    // longer bring the sound back.
    rack_.Audible = true;
}

// Binds the model to a card's channel under GlobalSection; the title and the meters are set after
// the lock is released, which keeps widget work out of it.
void TAForm_StreamToDisk::Attach(TDSPPLuginX& Card, int32_t Channel)
{
    {
        std::lock_guard lock(GlobalSection);
        model_.Attach(rack_, Card, Channel);
    }
    setWindowTitle(ToQString(model_.Caption()));
    // A card without Info gets 44100. The right meter takes its rate from the left one, so the two
    // cannot differ.
    model_.VULeft.SetSampleRate(Card.Info ? Card.Info->SampleRate : 44100);
    model_.VURight.SetSampleRate(model_.VULeft.SampleRate());
}

// Copies the edited controls into the model's settings. VUOn is absent because its button writes
// the setting directly.
void TAForm_StreamToDisk::ReadControls()
{
    rack::StreamSettings& s = model_.Settings;
    s.FileName = FromQString(edtStreamFile_->text());
    s.BufferSize = aeBufSize_->value();
    s.Silent = cbxSilentStream_->isChecked();
    s.Overwrite = cbxOverwrite_->isChecked();
    s.CueToProject = cbxCueToProject_->isChecked();
    s.RamStream = cbxRamStream_->isChecked();
    s.AutoImport = cbxAutoImport_->isChecked();
    s.AutoEdit = cbxAutoEdit_->isChecked();
}

// Locks the stream options while a stream runs, since they are read at its start. The start button
// and the VU button stay usable.
void TAForm_StreamToDisk::EnableControls()
{
    const bool idle = model_.ButtonCaption() == "Start Streaming";
    btnControl_->setText(ToQString(model_.ButtonCaption()));
    for (QWidget* w :
         std::initializer_list<QWidget*>{edtStreamFile_, btnFilename_, aeBufSize_, cbxSilentStream_, cbxOverwrite_,
                                         cbxCueToProject_, cbxRamStream_, cbxAutoImport_, cbxAutoEdit_})
        w->setEnabled(idle);
}

void TAForm_StreamToDisk::TimerTick()
{
    if (model_.Pump(cards::SteadyMilliseconds())) RefreshLabels();
}

void TAForm_StreamToDisk::RefreshLabels()
{
    lblSamplesWritten_->setText(ToQString(model_.SamplesWrittenText()));
    lblTimeDone_->setText(ToQString(model_.TimeText()));
    lblNumClipped_->setText(ToQString(model_.ClippedText()));
    lblFileSize_->setText(ToQString(model_.FileSizeText()));
    vuLeft_->update();
    vuRight_->update();
}

// While CanClose refuses, the window stays open and nothing is saved. Otherwise the controls are
// read once more, so options changed without starting a stream are stored too.
void TAForm_StreamToDisk::closeEvent(QCloseEvent* Event)
{
    if (!model_.CanClose()) {
        Event->ignore();
        return;
    }
    ReadControls();
    model_.BeginClose();
    rack::SaveStreamSettings(model_.Settings);
    Event->accept();
}
