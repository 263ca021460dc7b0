/*
 * Shows the set-up dialogs of three sound drivers: the default device, the list of ALSA devices,
 * and JACK. The two ALSA dialogs copy the settings of the driver's output and input lists into
 * widgets, recompute latency and size figures on each watched change, and write the widgets back
 * on Ok inside an engine update bracket. In both, the FLoading flag keeps changes made by code
 * from being treated as changes by the user. The JACK dialog instead opens a client of its own to
 * ask the running server for ports, rate and buffer size. It stays empty until Prepare is called,
 * and a server chosen there is applied at once rather than on Ok.
 */
#include "soundengine/ui/driver_setup_forms.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QVBoxLayout>

#include "foundation/text_conversions.h"
#include "foundation/wave_format.h"
#include "platform/user_interface.h"
#include "soundengine/alsa_drivers.h"
#include "soundengine/jack_audio_driver.h"
#include "soundengine/sound_engine.h"
#include "soundengine/ui/setup_form_parts.h"
#include "widgets/ui/audio_edit.h"
#include "widgets/ui/quick_buttons.h"
#include "widgets/ui/quick_controls.h"
#include "widgets/ui/quick_panel.h"

namespace {

// The smallest and largest size offered, 17 entries in all. A combo entry and its size differ by
// kFirstBufferSize, so entry 0 means 4 and entry 16 means 20; the same two limits bound the lock
// length slider of the ALSA dialog.
constexpr int32_t kFirstBufferSize = 4;
constexpr int32_t kLastBufferSize = 20;
constexpr int32_t kMissingBufferSizeEntry = 2; // "6"
// Both ALSA dialogs store their output as 16-bit stereo. The default-device dialog uses the same
// pair for its input as well, since it has no boxes for channels or bits.
constexpr int32_t kOutputChannels = 2;
constexpr int32_t kOutputBits = 16;
constexpr int32_t kDefaultHelpContext = 0;

constexpr char kLatencyHint[] = "Time between when a sound is created and when you hear it. Adjust this to a short "
                                "time for playing live and a long time for sequencing.";
constexpr char kNoOutputText[] = "No output device selected ! Continue anyway?";
constexpr char kNoInputText[] = "No input device selected ! Continue anyway?";
constexpr char kBitsNote[] =
    "Do not adjust the bits unless you are sure your soundcard supports the new value. Leave at 16 always if not sure.";
constexpr char kJackTip[] =
    "If no JACK server runs, start one (jackd, or the JACK support of PipeWire) and choose the driver again.";

// Latency and duration share this conversion and differ just in the count passed: the latency
// buffers for one, all buffers of the ring for the other. Size, rate and channels must describe
// the same side.
std::string Ms(int32_t count, int32_t size, int32_t rate, int32_t channels)
{
    return std::to_string(BuffersToMs(count, size, rate, channels)) + " ms";
}

std::string Thousands(int32_t n)
{
    std::string text;
    FormatThousands(n, text);
    return text;
}

// The figures of one side: latency, duration, length and size of the ring.
struct Figures {
    // The order of the fields matters: MakeFigures and both UpdateFigures methods fill this struct
    // by position, so a swapped pair would put figures under the wrong labels without a compile
    // error. The labels belong to their Qt parent, not to this struct.
    TQuickLabel* Latency;
    TQuickLabel* Duration;
    TQuickLabel* Length;
    TQuickLabel* Size;
};

// Works from the values in the widgets, not from the driver, so the user sees the effect before
// pressing Ok. The byte figure takes 2 bytes for each unit of count times size: a count of 100 and
// a size of 6 show 600 as the length and twice that, 1200, as the size.
void ShowOutputFigures(const Figures& f, const std::string& latencyPrefix, int32_t latency, int32_t size, int32_t count,
                       int32_t rate)
{
    f.Latency->SetCaption(latencyPrefix + Ms(latency, size, rate, kOutputChannels));
    f.Duration->SetCaption("Buffer Duration :- " + Ms(count, size, rate, kOutputChannels));
    f.Length->SetCaption("Length(samples)-" + std::to_string(count * size));
    f.Size->SetCaption("Size(bytes)-" + Thousands(count * size * 2));
}

// Unlike the output side, the input may have other sample widths and channel counts, so both are
// passed in. The byte size follows the bits: the same count and size take a different number of
// bytes at 8 than at 32. The cast to uint8_t fits the widths the dialogs offer, 8, 16 and 32.
void ShowInputFigures(const Figures& f, int32_t latency, int32_t size, int32_t count, int32_t rate, int32_t channels,
                      int32_t bits)
{
    f.Latency->SetCaption("Latency :- " + Ms(latency, size, rate, channels));
    f.Duration->SetCaption("Total Duration :- " + Ms(count, size, rate, channels));
    f.Size->SetCaption("Size (bytes) :- " + Thousands(count * size * BytesPerSample(uint8_t(bits))));
    f.Length->SetCaption("Length (Samples) :- " + std::to_string(size * count));
}

// The labels start empty; their text first appears when LoadSettings ends with a call to Changed,
// which runs UpdateFigures.
Figures MakeFigures(QWidget* parent, const char* latency, const char* duration, const char* length, const char* size)
{
    return {engine::MakeLabel(parent, latency, ""), engine::MakeLabel(parent, duration, ""),
            engine::MakeLabel(parent, length, ""), engine::MakeLabel(parent, size, "")};
}

// Takes two grid rows, row and row + 1. Callers pass the grid's current row count, so the block
// lands below what is already there.
void AddFigures(QGridLayout& grid, int32_t row, const Figures& f)
{
    grid.addWidget(f.Latency, row, 0);
    grid.addWidget(f.Duration, row, 1);
    grid.addWidget(f.Length, row + 1, 0);
    grid.addWidget(f.Size, row + 1, 1);
}

// A caption beside its control, one row of a grid.
void AddRow(QGridLayout& grid, QWidget* parent, const char* name, const char* caption, QWidget* control)
{
    // Read once, before the label is added, because adding it grows the grid and a second call
    // would put the control one row lower. QGridLayout reports one row even when empty, so the
    // first pair goes to row 1 and row 0 stays free; the ALSA dialog puts its latency note there.
    const int32_t row = grid.rowCount();
    grid.addWidget(engine::MakeLabel(parent, name, caption), row, 0);
    grid.addWidget(control, row, 1);
}

// Entries are added in ascending order without gaps, which is what lets SelectBufferSize and the
// readers of currentIndex convert between entry and size by plain addition.
TQuickComboBox* MakeBufferSizeBox(QWidget* parent, const char* name)
{
    auto* box = engine::MakeCombo(parent, name, {});
    for (int32_t size = kFirstBufferSize; size <= kLastBufferSize; ++size)
        box->addItem(QString::number(size));
    return box;
}

void SelectBufferSize(TQuickComboBox& box, int32_t size)
{
    // Size 10 gives entry 6. Size 3 gives -1 and size 21 gives 17, one past the last entry, so
    // both fall back to entry 2. The stored size is then replaced by 6 if the user presses Ok.
    const int32_t entry = size - kFirstBufferSize;
    box.setCurrentIndex(entry >= 0 && entry < box.count() ? entry : kMissingBufferSizeEntry);
}

// Runs after every user change, not while the dialog loads.
void Watch(QObject* context, std::initializer_list<QObject*> controls, const std::function<void()>& changed)
{
    // The signal is chosen by the control's Qt class, and a control that is none of the three is
    // passed over silently, so a new kind of control needs a branch here. These signals also fire
    // when code sets a value, which is why the Changed methods check FLoading. Passing the form as
    // context ends the connections when the form is destroyed.
    for (QObject* c : controls) {
        if (auto* bar = qobject_cast<QSlider*>(c))
            QObject::connect(bar, &QSlider::valueChanged, context, changed);
        else if (auto* box = qobject_cast<QComboBox*>(c))
            QObject::connect(box, &QComboBox::currentIndexChanged, context, changed);
        else if (auto* list = qobject_cast<QListWidget*>(c))
            QObject::connect(list, &QListWidget::itemSelectionChanged, context, changed);
    }
}

// Audio edits report through an OnChange member instead of a Qt signal, so they need their own way
// in. Assigning it replaces a handler set before. The lambda copies the function because the
// reference may be to a temporary that ends with this call.
void WatchEdits(std::initializer_list<TAudioEdit*> edits, const std::function<void()>& changed)
{
    for (TAudioEdit* e : edits)
        e->OnChange = [changed](TAudioEdit&) { changed(); };
}

// Finds the entry in a box filled with "8", "16", "32". A width that the box does not have, such
// as 24, selects entry 1, which is "16".
int32_t BitsEntry(int32_t bits) { return bits == 8 ? 0 : bits == 32 ? 2 : 1; }

// Applies the settings inside one stop and restart of the engine.
template <class F> void InEngineUpdate(TSPSoundEngine* engine, F&& apply, int32_t notice)
{
    // Without an engine the settings are still written to the driver; just the bracket and the
    // notice are left out. The notice goes out after the settings are in place and before
    // EndUpdate closes the bracket, and it carries no sender. The function object runs before this
    // returns, so it may capture the form's this pointer.
    if (engine) engine->BeginUpdate();
    apply();
    if (engine) {
        engine->Broadcast(MakeEngineMessage(nullptr, notice, 0, 0, 0));
        engine->EndUpdate();
    }
}

// Overwrites the format that the list itself holds, through the pointer GetFormat returns. The
// copy comes first, so channels and bits are already the new ones when SetSampleRate is called
// with the same rate.
void SetListFormat(TAlsaDevices& list, const TWaveFormatEx& format)
{
    *list.GetFormat() = format;
    list.SetSampleRate(int32_t(format.nSamplesPerSec), 1);
}

} // namespace

// ---- default devices ----

TAForm_DefaultSoundSetup::TAForm_DefaultSoundSetup(TSPAlsaDriver& Driver, QWidget* parent)
    : TQuickForm(parent), FDriver(Driver)
{
    // Builds the widgets, then fills the rate boxes, loads the settings and connects the handlers,
    // in that order. The object names are set explicitly on the form and on its parts.
    setObjectName(QStringLiteral("AForm_DefaultSoundSetup"));
    setWindowTitle(QStringLiteral("Default Sound Driver Setup"));

    auto* out = engine::MakeGroup(this, "grpOutput", "Audio Output Settings");
    cmbxOutputRate = engine::MakeCombo(out, "cmbxOutputRate", {});
    tbLatencyBuffers = engine::MakeTrackBar(out, "tbLatencyBuffers", 2, 64000, kLatencyHint);
    auto* outGrid = new QGridLayout(out);
    AddRow(*outGrid, out, "lblOutRate", "Sample Rate", cmbxOutputRate);
    AddRow(*outGrid, out, "lblOutLatency", "Latency ", tbLatencyBuffers);
    // Kept in a local first because the grid needs the labels as a group; the form's members are
    // set from it further down.
    const Figures outFigures = MakeFigures(out, "lblLatency", "lblBufferDuration", "lblBufferLength", "lblBufferSize");
    AddFigures(*outGrid, outGrid->rowCount(), outFigures);

    auto* in = engine::MakeGroup(this, "grpInput", "Audio Input Settings");
    cmbxInputRate = engine::MakeCombo(in, "cmbxInputRate", {});
    tbInLatencyBuffers = engine::MakeTrackBar(in, "tbInLatencyBuffers", 2, 64000);
    auto* inGrid = new QGridLayout(in);
    AddRow(*inGrid, in, "lblInRate", "Sample Rate", cmbxInputRate);
    AddRow(*inGrid, in, "lblInLatency", "Latency ", tbInLatencyBuffers);
    const Figures inFigures =
        MakeFigures(in, "lblInputLatency", "lblInBufferDuration", "lblInBufferLength", "lblInBufferSize");
    AddFigures(*inGrid, inGrid->rowCount(), inFigures);

    auto* advanced = engine::MakeGroup(this, "grpAdvanced", "Advanced");
    tbBufCount = engine::MakeTrackBar(advanced, "tbBufCount", 0, 64000);
    tbInBufCount = engine::MakeTrackBar(advanced, "tbInBufCount", 0, 64000);
    lblOutBufCount = engine::MakeLabel(advanced, "lblOutBufCount", "");
    lblInBufCount = engine::MakeLabel(advanced, "lblInBufCount", "");
    cmBufSize = MakeBufferSizeBox(advanced, "cmBufSize");
    cmInBufSize = MakeBufferSizeBox(advanced, "cmInBufSize");
    auto* advGrid = new QGridLayout(advanced);
    AddRow(*advGrid, advanced, "lblOutCoarse", "Buffer Coarse", tbBufCount);
    // AddRow has just added a row, so rowCount() - 1 is that row. The count label goes in column
    // 2, to the right of the slider it belongs to.
    advGrid->addWidget(lblOutBufCount, advGrid->rowCount() - 1, 2);
    AddRow(*advGrid, advanced, "lblOutFine", "Buffer Fine", cmBufSize);
    AddRow(*advGrid, advanced, "lblInCoarse", "Buffer Coarse", tbInBufCount);
    advGrid->addWidget(lblInBufCount, advGrid->rowCount() - 1, 2);
    AddRow(*advGrid, advanced, "lblInFine", "Buffer Fine", cmInBufSize);

    // UpdateFigures needs these labels long after the local structs are gone, so the pointers are
    // copied to members.
    lblLatency = outFigures.Latency;
    lblBufferDuration = outFigures.Duration;
    lblBufferLength = outFigures.Length;
    lblBufferSize = outFigures.Size;
    lblInputLatency = inFigures.Latency;
    lblInBufferDuration = inFigures.Duration;
    lblInBufferLength = inFigures.Length;
    lblInBufferSize = inFigures.Size;

    Button1 = engine::MakeButton(this, "Button1", "&Ok");
    Button2 = engine::MakeButton(this, "Button2", "&Cancel");
    // Cancel needs no undo: the widgets' values do not reach the driver before Button1Click, so
    // closing the form drops them.
    Button2->SetCancel(true);
    Button2->SetModalResult(mrCancel);
    Button3 = engine::MakeButton(this, "Button3", "&Help");
    btnDefaults = engine::MakeButton(this, "btnDefaults", "&Defaults");
    btnDefaults->setVisible(false);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(out);
    layout->addWidget(in);
    layout->addWidget(advanced);
    layout->addLayout(engine::ButtonRow({btnDefaults, Button1, Button2, Button3}));

    // The rate boxes must have their entries before LoadSettings asks SelectRate to pick one of
    // them.
    engine::FillRates(*cmbxOutputRate);
    engine::FillRates(*cmbxInputRate);
    LoadSettings();
    // Connected after the first load, so filling the widgets raises no calls to Changed. The list
    // names each control that the figures or the latency limit depend on.
    Watch(this,
          {cmbxOutputRate, cmbxInputRate, tbLatencyBuffers, tbInLatencyBuffers, tbBufCount, tbInBufCount, cmBufSize,
           cmInBufSize},
          [this] { Changed(); });
    engine::OnClick(Button1, [this] { Button1Click(); });
    engine::OnClick(Button3, [] { engine::ShowHelpContext(kDefaultHelpContext); });
    engine::CentreOnScreen(*this);
}

void TAForm_DefaultSoundSetup::LoadSettings()
{
    // Setting several widgets one after another would otherwise run Changed on a half-loaded
    // dialog if this is called once the handlers are connected. For example, a latency could be
    // limited by a buffer count that belongs to the previous settings.
    FLoading = true;
    // Each direction is loaded on its own: when the driver has no list for one, its widgets keep
    // the values they had and the other direction still loads.
    if (TAlsaDevices* out = FDriver.OutputList()) {
        engine::SelectRate(*cmbxOutputRate, int32_t(out->GetFormat()->nSamplesPerSec));
        tbBufCount->setValue(out->BufferCount());
        tbLatencyBuffers->setValue(out->LatencyBuffers());
        SelectBufferSize(*cmBufSize, out->BufferSize());
    }
    if (TAlsaDevices* in = FDriver.InputList()) {
        engine::SelectRate(*cmbxInputRate, int32_t(in->GetFormat()->nSamplesPerSec));
        tbInBufCount->setValue(in->BufferCount());
        tbInLatencyBuffers->setValue(in->LatencyBuffers());
        SelectBufferSize(*cmInBufSize, in->BufferSize());
    }
    FLoading = false;
    // The changes above were not acted on, so the latency limits and the figures are brought up to
    // date once here, after FLoading is cleared; while it is set, Changed returns at once.
    Changed();
}

void TAForm_DefaultSoundSetup::Changed()
{
    // Setting a slider below emits valueChanged, which calls this method again. The flag makes
    // that inner call return here, so the figures are computed once per change and there is no
    // recursion.
    if (FLoading) return;
    FLoading = true;
    // The latency is held against the number of buffers, so lowering the buffer count can move the
    // latency slider too. The limit is applied again after either one changes, because both are
    // watched.
    tbLatencyBuffers->setValue(engine::LimitLatency(tbLatencyBuffers->value(), tbBufCount->value()));
    tbInLatencyBuffers->setValue(engine::LimitLatency(tbInLatencyBuffers->value(), tbInBufCount->value()));
    FLoading = false;
    UpdateFigures();
}

void TAForm_DefaultSoundSetup::UpdateFigures()
{
    lblOutBufCount->SetCaption(std::to_string(tbBufCount->value()));
    lblInBufCount->SetCaption(std::to_string(tbInBufCount->value()));
    // The order of the labels follows the fields of Figures. The entry number becomes a size by
    // adding 4, so entry 2 counts as 6. The prefix is empty because the row already has a
    // "Latency" caption.
    ShowOutputFigures({lblLatency, lblBufferDuration, lblBufferLength, lblBufferSize}, "", tbLatencyBuffers->value(),
                      cmBufSize->currentIndex() + kFirstBufferSize, tbBufCount->value(),
                      engine::ChosenRate(*cmbxOutputRate));
    // The input of this dialog has a fixed format, so channels and bits are the same constants
    // that Button1Click stores; the figures therefore match what Ok will set.
    ShowInputFigures({lblInputLatency, lblInBufferDuration, lblInBufferLength, lblInBufferSize},
                     tbInLatencyBuffers->value(), cmInBufSize->currentIndex() + kFirstBufferSize, tbInBufCount->value(),
                     engine::ChosenRate(*cmbxInputRate), kOutputChannels, kOutputBits);
}

void TAForm_DefaultSoundSetup::Button1Click()
{
    // Both directions are written within one bracket, so the engine handles them as a single
    // update rather than one for each list.
    InEngineUpdate(
        FDriver.Engine(),
        [this] {
            // A direction without a list is skipped, as in LoadSettings. The latency needs no
            // check here, since Changed has already limited it to the buffer count shown.
            if (TAlsaDevices* out = FDriver.OutputList()) {
                out->SetLatencyBuffers(tbLatencyBuffers->value());
                out->SetBufferCount(tbBufCount->value());
                // The box holds positions, not sizes, so the first size is added back: entry 16 is
                // stored as 20. This must stay the reverse of SelectBufferSize.
                out->SetBufferSize(cmBufSize->currentIndex() + kFirstBufferSize);
                SetListFormat(*out,
                              engine::PcmFormat(kOutputChannels, kOutputBits, engine::ChosenRate(*cmbxOutputRate)));
            }
            if (TAlsaDevices* in = FDriver.InputList()) {
                in->SetLatencyBuffers(tbInLatencyBuffers->value());
                in->SetBufferCount(tbInBufCount->value());
                in->SetBufferSize(cmInBufSize->currentIndex() + kFirstBufferSize);
                SetListFormat(*in, engine::PcmFormat(kOutputChannels, kOutputBits, engine::ChosenRate(*cmbxInputRate)));
            }
        },
        SE_AUDIOSETTINGSCHANGED);
    // Set last, after the driver has its new settings, so code that sees mrOk can rely on them
    // being stored.
    SetModalResult(mrOk);
}

// ---- ALSA devices ----

TAForm_DirectSound::TAForm_DirectSound(TSPAlsaDriver& Driver, QWidget* parent) : TQuickForm(parent), FDriver(Driver)
{
    // Builds three pages, output, input and about, and then follows the same order as the
    // default-device dialog: fill the rate boxes, load, connect.
    setObjectName(QStringLiteral("AForm_DirectSound"));
    setWindowTitle(QStringLiteral("ALSA Setup"));
    Pages = new QTabWidget(this);
    Pages->setObjectName(QStringLiteral("Pages"));

    // Output page.
    auto* outPage = new TQuickPanel(Pages);
    outPage->setObjectName(QStringLiteral("tsOutput"));
    Pages->addTab(outPage, QStringLiteral("ALSA Output"));
    // The output list allows one selected device and the input list below allows several, which is
    // why LoadSettings stops at the first selected output but sets the selection of every input.
    lbOutput = engine::MakeListBox(outPage, "lbOutput", false,
                                   "This is a list of ALSA devices . One must be selected in order for you to hear "
                                   "anything .");
    auto* latencyGroup = engine::MakeGroup(outPage, "grpLatency", "Latency settings");
    tbBufCount = engine::MakeTrackBar(latencyGroup, "tbBufCount", 0, 64000,
                                      "Number of periods of \"LOCK LENGTH\" for the ALSA buffer. You should'nt need "
                                      "to adjust this.");
    // This slider holds the size itself, from 4 to 20, unlike the combo boxes of the
    // default-device dialog, so its value is used without adding kFirstBufferSize.
    tbBufSize = engine::MakeTrackBar(latencyGroup, "tbBufSize", kFirstBufferSize, kLastBufferSize,
                                     "The length of time the driver stops and reads audio to the soundcard. You "
                                     "should'nt need to adjust this.");
    tbLatencyBuffers = engine::MakeTrackBar(latencyGroup, "tbLatencyBuffers", 2, 64000, kLatencyHint);
    auto* latGrid = new QGridLayout(latencyGroup);
    latGrid->addWidget(engine::MakeLabel(latencyGroup, "lblLatencyNote",
                                         "The latency is the time beween when the sound is created, and the time you "
                                         "hear it."),
                       0, 0, 1, 2);
    AddRow(*latGrid, latencyGroup, "lblLockCount", "Lock Count", tbBufCount);
    AddRow(*latGrid, latencyGroup, "lblLockLength", "Lock Length", tbBufSize);
    AddRow(*latGrid, latencyGroup, "lblLatencyCaption", "Latency ", tbLatencyBuffers);
    const Figures outFigures =
        MakeFigures(latencyGroup, "lblLatency", "lblBufferDuration", "lblBufferLength", "lblBufferSize");
    AddFigures(*latGrid, latGrid->rowCount(), outFigures);
    latGrid->addWidget(engine::MakeLabel(latencyGroup, "lblLatencyNote2",
                                         "Basically if the sound takes to long to play, adjust the latency slider to "
                                         "the left. If  sound has glitches, adjust latency slider to right."),
                       latGrid->rowCount(), 0, 1, 2);
    latGrid->addWidget(engine::MakeLabel(latencyGroup, "lblLatencyNote3",
                                         "You should not need to adjust the Lock Length and the Lock count initially. "
                                         "Just choose a device and adjust the latency slider."),
                       latGrid->rowCount(), 0, 1, 2);

    auto* pollGroup = engine::MakeGroup(outPage, "grpPollTimer", "Poll Timer",
                                        "ALSA is polled with a Timer that runs in it's own thread . ");
    aeTimerInterval = engine::MakeAudioEdit(pollGroup, "aeTimerInterval", 1, 100,
                                            "The interval is the time between Timer events , or how often the Driver "
                                            "tries to read and write data .");
    aeTimerResolution = engine::MakeAudioEdit(pollGroup, "aeTimerResolution", 0, 50,
                                              "Lower resolution values give greater accuracy , but some systems might "
                                              "not support very low resolutions .");
    auto* pollGrid = new QGridLayout(pollGroup);
    AddRow(*pollGrid, pollGroup, "lblInterval", "Interval", aeTimerInterval);
    AddRow(*pollGrid, pollGroup, "lblResolution", "Resolution", aeTimerResolution);

    auto* formatGroup = engine::MakeGroup(outPage, "grpOutputFormat", "Output Format");
    cbxOutputRate = engine::MakeCombo(formatGroup, "cbxOutputRate", {});
    // The order of the entries matters: LoadSettings selects by position. The choice made here is
    // not stored, see Button3Click.
    cbOutBits = engine::MakeCombo(formatGroup, "cbOutBits", {"8", "16", "32"});
    cbxExclusive = new TQuickCheckBox(formatGroup);
    cbxExclusive->setObjectName(QStringLiteral("cbxExclusive"));
    cbxExclusive->setText(QStringLiteral("Exclusive"));
    cbxExclusive->setVisible(false);
    cbxExclusive->setEnabled(false);
    auto* formatGrid = new QGridLayout(formatGroup);
    AddRow(*formatGrid, formatGroup, "lblRate", "Rate", cbxOutputRate);
    AddRow(*formatGrid, formatGroup, "lblBits", "Bits", cbOutBits);
    formatGrid->addWidget(engine::MakeLabel(formatGroup, "lblBitsNote", kBitsNote), formatGrid->rowCount(), 0, 1, 2);

    auto* outLayout = new QGridLayout(outPage);
    outLayout->addWidget(engine::MakeLabel(outPage, "lblOutputDevices", "ALSA Output Devices"), 0, 0);
    outLayout->addWidget(lbOutput, 1, 0);
    outLayout->addWidget(latencyGroup, 0, 1, 2, 1);
    outLayout->addWidget(pollGroup, 2, 0);
    outLayout->addWidget(formatGroup, 2, 1);

    // Input page.
    auto* inPage = new TQuickPanel(Pages);
    inPage->setObjectName(QStringLiteral("tsInput"));
    Pages->addTab(inPage, QStringLiteral("ALSA Input"));
    lbInput = engine::MakeListBox(inPage, "lbInput", true,
                                  "This is a list of ALSA input devices , one must be selected in order for you to "
                                  "record audio .");
    auto* captureGroup = engine::MakeGroup(inPage, "grpCaptureBuffer", "ALSA Capture Buffer",
                                           "Only one buffer is created , and is divided up into small segments when "
                                           "reading recorded data .");
    aeInBufCount =
        engine::MakeAudioEdit(captureGroup, "aeInBufCount", 10, 4096, "Number of times to lock buffer and read data .");
    aeInBufSize = engine::MakeAudioEdit(captureGroup, "aeInBufSize", 1, 32768,
                                        "Length in samples of portion of buffer to lock while reading recorded data "
                                        "from buffer .");
    aeInLatencyBuffers = engine::MakeAudioEdit(captureGroup, "aeInLatencyBuffers", 1, 4096,
                                               "Number of buffers recorded before data is sent to clients .");
    auto* capGrid = new QGridLayout(captureGroup);
    AddRow(*capGrid, captureGroup, "lblInLockCount", "Lock Count", aeInBufCount);
    AddRow(*capGrid, captureGroup, "lblInLockLength", "Lock Length", aeInBufSize);
    AddRow(*capGrid, captureGroup, "lblInLatencyOffset", "Latency Offset", aeInLatencyBuffers);
    const Figures inFigures =
        MakeFigures(captureGroup, "lblInputLatency", "lblInBufferDuration", "lblInBufferLength", "lblInBufferSize");
    AddFigures(*capGrid, capGrid->rowCount(), inFigures);

    auto* inPoll = engine::MakeGroup(inPage, "grpInPollTimer", "Poll Timer");
    aeInTimerInterval = engine::MakeAudioEdit(inPoll, "aeInTimerInterval", 1, 100);
    aeInTimerResolution = engine::MakeAudioEdit(inPoll, "aeInTimerResolution", 0, 50);
    auto* inPollGrid = new QGridLayout(inPoll);
    AddRow(*inPollGrid, inPoll, "lblInInterval", "Interval", aeInTimerInterval);
    AddRow(*inPollGrid, inPoll, "lblInResolution", "Resolution", aeInTimerResolution);

    auto* inFormat = engine::MakeGroup(inPage, "grpInputFormat", "Input Format");
    cbxInputRate = engine::MakeCombo(inFormat, "cbxInputRate", {});
    cbInBitrate = engine::MakeCombo(inFormat, "cbInBitrate", {"8", "16", "32"});
    // Entry 0 is Mono and entry 1 is Stereo, so the channel count is the entry plus 1. Readers of
    // this box depend on that order.
    cbChannels = engine::MakeCombo(inFormat, "cbChannels", {"Mono", "Stereo"});
    auto* inFormatGrid = new QGridLayout(inFormat);
    AddRow(*inFormatGrid, inFormat, "lblInRate", "Rate", cbxInputRate);
    AddRow(*inFormatGrid, inFormat, "lblInBits", "Bits", cbInBitrate);
    AddRow(*inFormatGrid, inFormat, "lblChannels", "Channels", cbChannels);
    inFormatGrid->addWidget(engine::MakeLabel(inFormat, "lblInBitsNote", kBitsNote), inFormatGrid->rowCount(), 0, 1, 2);

    auto* inLayout = new QGridLayout(inPage);
    inLayout->addWidget(engine::MakeLabel(inPage, "lblInputDevices", "ALSA Input Devices"), 0, 0);
    inLayout->addWidget(lbInput, 1, 0);
    inLayout->addWidget(captureGroup, 0, 1, 2, 1);
    inLayout->addWidget(inPoll, 2, 0);
    inLayout->addWidget(inFormat, 2, 1);

    // About page.
    auto* aboutPage = new TQuickPanel(Pages);
    aboutPage->setObjectName(QStringLiteral("tsAbout"));
    Pages->addTab(aboutPage, QStringLiteral("About"));
    auto* aboutLayout = new QVBoxLayout(aboutPage);
    aboutLayout->addWidget(engine::MakeLabel(
        aboutPage, "lblAbout",
        "ALSA is a software library that controls audio devices like soundcards . It uses one large buffer wich is "
        "read and written to very often . ALSA can be used to achieve really low latencies provided the hardware is "
        "fast enough ."));
    aboutLayout->addWidget(
        engine::MakeLabel(aboutPage, "lblGoodDriver", "This is a good driver to use with Mirel SP."));
    aboutLayout->addStretch();

    lblLatency = outFigures.Latency;
    lblBufferDuration = outFigures.Duration;
    lblBufferLength = outFigures.Length;
    lblBufferSize = outFigures.Size;
    lblInputLatency = inFigures.Latency;
    lblInBufferDuration = inFigures.Duration;
    lblInBufferLength = inFigures.Length;
    lblInBufferSize = inFigures.Size;

    // The button names do not mean the same as in the other two dialogs: here Button1 is Help and
    // Button3 is Ok, while there Button1 is Ok and Button3 is Help. Button2 is Cancel in all
    // three.
    Button1 = engine::MakeButton(this, "Button1", "&Help");
    Button2 = engine::MakeButton(this, "Button2", "&Cancel");
    Button2->SetCancel(true);
    Button2->SetModalResult(mrCancel);
    Button3 = engine::MakeButton(this, "Button3", "&Ok");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Pages, 1);
    layout->addLayout(engine::ButtonRow({Button3, Button2, Button1}));

    engine::FillRates(*cbxOutputRate);
    engine::FillRates(*cbxInputRate);
    LoadSettings();
    // The timer fields, the output bits and the device names have no part in the figures. The two
    // device lists are watched all the same, so a new selection also refreshes the labels.
    Watch(this,
          {lbOutput, lbInput, tbBufCount, tbBufSize, tbLatencyBuffers, cbxOutputRate, cbxInputRate, cbChannels,
           cbInBitrate},
          [this] { Changed(); });
    // These three feed the input figures and the latency limit. The timer edits are left out
    // because no figure depends on them.
    WatchEdits({aeInBufCount, aeInBufSize, aeInLatencyBuffers}, [this] { Changed(); });
    engine::OnClick(Button3, [this] { Button3Click(); });
    // The pages have help of their own.
    engine::OnClick(Button1, [this] {
        // The About page uses the general help context, and so does an index outside 0 to 2;
        // QTabWidget gives -1 when it has no current page, which must not index the table.
        static constexpr int32_t kPageHelp[] = {1352, 1353, kHelpContext};
        const int32_t page = Pages->currentIndex();
        engine::ShowHelpContext(page >= 0 && page < 3 ? kPageHelp[page] : kHelpContext);
    });
    engine::CentreOnScreen(*this);
}

void TAForm_DirectSound::LoadSettings()
{
    // Expects empty device lists: names are appended without clearing first, so a second call
    // would show each device twice. The constructor calls it once.
    FLoading = true;
    if (TAlsaDevices* out = FDriver.OutputList()) {
        // Row i of the list box stands for device i of the driver's list. Button3Click writes the
        // selection back by that number, so the rows must not be sorted or filtered.
        for (int32_t i = 0; i < out->Count(); ++i)
            lbOutput->addItem(QString::fromStdString(out->Device(i)->GetName()));
        for (int32_t i = 0; i < out->Count(); ++i)
            if (out->Device(i)->Selected()) {
                // The first selected device wins, as the box shows a single choice. When no device
                // is selected, no row is picked here, and Ok then asks before going on.
                lbOutput->setCurrentRow(i);
                break;
            }
        tbBufCount->setValue(out->BufferCount());
        tbBufSize->setValue(out->BufferSize());
        tbLatencyBuffers->setValue(out->LatencyBuffers());
        aeTimerInterval->SetValue(out->TimerPeriod());
        aeTimerResolution->SetValue(out->TimerResolution());
        engine::SelectRate(*cbxOutputRate, int32_t(out->GetFormat()->nSamplesPerSec));
        cbOutBits->setCurrentIndex(out->GetFormat()->wBitsPerSample / 8 - 1);
        cbxExclusive->setChecked(out->Exclusive());
    }
    if (TAlsaDevices* in = FDriver.InputList()) {
        for (int32_t i = 0; i < in->Count(); ++i) {
            lbInput->addItem(QString::fromStdString(in->Device(i)->GetName()));
            // The item must already be in the list before it can be selected, so each name is
            // added and marked in the same pass.
            lbInput->item(i)->setSelected(in->Device(i)->Selected());
        }
        aeInBufCount->SetValue(in->BufferCount());
        aeInBufSize->SetValue(in->BufferSize());
        aeInLatencyBuffers->SetValue(in->LatencyBuffers());
        aeInTimerInterval->SetValue(in->TimerPeriod());
        aeInTimerResolution->SetValue(in->TimerResolution());
        engine::SelectRate(*cbxInputRate, int32_t(in->GetFormat()->nSamplesPerSec));
        cbInBitrate->setCurrentIndex(BitsEntry(in->GetFormat()->wBitsPerSample));
        // A format with one channel shows as Mono; a higher count shows as Stereo, the last entry
        // there is.
        cbChannels->setCurrentIndex(in->GetFormat()->nChannels == 1 ? 0 : 1);
    }
    FLoading = false;
    Changed();
}

void TAForm_DirectSound::Changed()
{
    // The same guard as in the default-device dialog: the two corrections below can report a
    // change themselves, and that nested call ends here.
    if (FLoading) return;
    FLoading = true;
    tbLatencyBuffers->setValue(engine::LimitLatency(tbLatencyBuffers->value(), tbBufCount->value()));
    // For the input the latency is a number of recorded buffers, so it is limited by the lock
    // count of the capture buffer in the same way as on the output side.
    aeInLatencyBuffers->SetValue(engine::LimitLatency(aeInLatencyBuffers->GetIntValue(), aeInBufCount->GetIntValue()));
    FLoading = false;
    UpdateFigures();
}

void TAForm_DirectSound::UpdateFigures()
{
    ShowOutputFigures({lblLatency, lblBufferDuration, lblBufferLength, lblBufferSize}, "", tbLatencyBuffers->value(),
                      tbBufSize->value(), tbBufCount->value(), engine::ChosenRate(*cbxOutputRate));
    // The bits are read from the entry's text, because 8, 16 and 32 do not follow from the
    // positions 0, 1 and 2 by a simple step. The channels do: Mono is 0 + 1 and Stereo is 1 + 1.
    ShowInputFigures({lblInputLatency, lblInBufferDuration, lblInBufferLength, lblInBufferSize},
                     aeInLatencyBuffers->GetIntValue(), aeInBufSize->GetIntValue(), aeInBufCount->GetIntValue(),
                     engine::ChosenRate(*cbxInputRate), cbChannels->currentIndex() + 1,
                     cbInBitrate->currentText().toInt());
}

void TAForm_DirectSound::Button3Click()
{
    // Both questions come before the engine update starts. Answering no to either leaves the
    // dialog open with the engine and the stored settings untouched. A list with no devices at all
    // also counts as nothing selected.
    if (lbOutput->selectedItems().isEmpty() && !ConfirmYesNo(kNoOutputText)) return;
    if (lbInput->selectedItems().isEmpty() && !ConfirmYesNo(kNoInputText)) return;
    InEngineUpdate(
        FDriver.Engine(),
        [this] {
            if (TAlsaDevices* out = FDriver.OutputList()) {
                // Every device gets its flag set or cleared, so an earlier choice does not stay
                // selected beside the new one. The loop stops at the shorter of the two lists, so
                // a device list whose length has changed since the dialog loaded is not read past
                // its end.
                for (int32_t i = 0; i < out->Count() && i < lbOutput->count(); ++i)
                    out->Device(i)->SetSelected(lbOutput->item(i)->isSelected());
                out->SetBufferCount(tbBufCount->value());
                out->SetBufferSize(tbBufSize->value());
                out->SetLatencyBuffers(tbLatencyBuffers->value());
                out->SetTimerPeriod(aeTimerInterval->GetIntValue());
                out->SetTimerResolution(aeTimerResolution->GetIntValue());
                // The bits box only shows: output stays 16-bit.
                SetListFormat(*out,
                              engine::PcmFormat(kOutputChannels, kOutputBits, engine::ChosenRate(*cbxOutputRate)));
            }
            if (TAlsaDevices* in = FDriver.InputList()) {
                for (int32_t i = 0; i < in->Count() && i < lbInput->count(); ++i)
                    in->Device(i)->SetSelected(lbInput->item(i)->isSelected());
                in->SetBufferCount(aeInBufCount->GetIntValue());
                in->SetBufferSize(aeInBufSize->GetIntValue());
                in->SetLatencyBuffers(aeInLatencyBuffers->GetIntValue());
                in->SetTimerPeriod(aeInTimerInterval->GetIntValue());
                in->SetTimerResolution(aeInTimerResolution->GetIntValue());
                // On this side the chosen channels and bits are used, unlike the output. Stereo,
                // "32" and 48000, for instance, become a format with 2 channels, 32 bits and that
                // rate.
                SetListFormat(*in, engine::PcmFormat(cbChannels->currentIndex() + 1, cbInBitrate->currentText().toInt(),
                                                     engine::ChosenRate(*cbxInputRate)));
            }
        },
        SE_AUDIOSETTINGSCHANGED);
    SetModalResult(mrOk);
}

// ---- JACK ----

namespace {

// Keeps the order in which the ports are returned and shortens just the text to display. The
// number of names is the number of ports, which Refresh uses for its channel counts.
std::vector<std::string> PhysicalPortNames(jack_client_t* client, bool capture)
{
    std::vector<std::string> names = engine::PhysicalJackPorts(client, capture);
    for (std::string& name : names)
        name = engine::ShortJackPortName(name);
    return names;
}

// Ports in pairs; an output pair without its right port still says so.
void FillPairs(TQuickListBox& list, const std::vector<std::string>& names, bool markLone)
{
    // Row r holds ports 2r and 2r + 1, and that row number is what the driver keeps as its output
    // channel. Three names a, b, c give "a / b" and then "c / " when markLone is set, or plain "c"
    // when it is not. No names leave the list empty.
    list.clear();
    for (std::size_t i = 0; i < names.size(); i += 2) {
        std::string entry = names[i];
        if (i + 1 < names.size())
            entry += " / " + names[i + 1];
        else if (markLone)
            entry += " / ";
        list.addItem(QString::fromStdString(entry));
    }
}

std::string ServerName(const TSPASIODriver& driver)
{
    const auto& list = driver.DriverList();
    const int32_t i = driver.DriverIndex;
    // The index may be -1 or beyond a list that has become shorter. Both give an empty name; the
    // sign is tested first, since -1 cast to size_t would be a huge number.
    return i >= 0 && std::size_t(i) < list.size() ? list[std::size_t(i)] : std::string();
}

} // namespace

TAForm_ASIOSetup::TAForm_ASIOSetup(TSPASIODriver& Driver, QWidget* parent) : TQuickForm(parent), FDriver(Driver)
{
    // Builds and connects the widgets without asking the driver or the server for anything;
    // Prepare must be called before the dialog has contents.
    setObjectName(QStringLiteral("AForm_ASIOSetup"));
    setWindowTitle(QStringLiteral("JACK Setup"));
    setWindowFlag(Qt::Tool);

    cbxDrivers = engine::MakeCombo(this, "cbxDrivers", {}, "This is a list of available JACK servers .");
    grpInfo = engine::MakeGroup(this, "grpInfo", "   JACK Driver Information   ",
                                "This is information for the selected JACK driver .");
    lblName = engine::MakeLabel(grpInfo, "lblName", "name :");
    lblVersion = engine::MakeLabel(grpInfo, "lblVersion", "version : ");
    lblInputChannels = engine::MakeLabel(grpInfo, "lblInputChannels", "input channels : ");
    lblOutputChannels = engine::MakeLabel(grpInfo, "lblOutputChannels", "output channels : ");
    auto* info = new QVBoxLayout(grpInfo);
    for (QWidget* w : {lblName, lblVersion, lblInputChannels, lblOutputChannels})
        info->addWidget(w);

    lbrates = engine::MakeListBox(this, "lbrates", false,
                                  "These are the available sample rates for the JACK driver . To change the "
                                  "samplerate , go to the setup panel for the selected driver by clicking on "
                                  "\"Driver Setup\"");
    lbIn = engine::MakeListBox(this, "lbIn", true, "Available inputs. You can select multiple.");
    lbOut = engine::MakeListBox(this, "lbOut", false);
    lblOutputLatency = engine::MakeLabel(this, "lblOutputLatency", "",
                                         "This is the real output latency of the JACK driver . The time between "
                                         "pressing a key on your keyboard , and the time that you hear the note .");
    lbBuffers = engine::MakeListBox(this, "lbBuffers", false);
    lbBuffers->setVisible(false);
    Button4 = engine::MakeButton(this, "Button4", "Driver Setup...", "Click here to change JACK driver settings .");
    Button1 = engine::MakeButton(this, "Button1", "Ok");
    Button2 = engine::MakeButton(this, "Button2", "Cancel");
    Button2->SetCancel(true);
    Button2->SetModalResult(mrCancel);
    Button3 = engine::MakeButton(this, "Button3", "Help");

    auto* grid = new QGridLayout;
    grid->addWidget(engine::MakeLabel(this, "lblDriver", "JACK Driver"), 0, 0);
    grid->addWidget(cbxDrivers, 0, 1);
    grid->addWidget(Button4, 0, 2);
    grid->addWidget(grpInfo, 1, 0, 1, 2);
    grid->addWidget(engine::MakeLabel(this, "lblRates", "Supported Samplerates"), 2, 0);
    grid->addWidget(lbrates, 3, 0);
    grid->addWidget(engine::MakeLabel(this, "lblInputs", "Inputs"), 2, 1);
    grid->addWidget(lbIn, 3, 1);
    grid->addWidget(engine::MakeLabel(this, "lblOutputs", "Outputs"), 2, 2);
    grid->addWidget(lbOut, 3, 2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(lblOutputLatency);
    layout->addWidget(engine::MakeLabel(this, "lblJackTip", kJackTip));
    layout->addLayout(engine::ButtonRow({Button1, Button2, Button3}));

    // The activated signal comes from a choice by the user, not from setCurrentIndex, so filling
    // the box in Prepare does not apply a driver. It also comes when the same entry is picked
    // again, which lets the user retry after starting a server.
    QObject::connect(cbxDrivers, &QComboBox::activated, this, [this] { cbxDriversChange(); });
    engine::OnClick(Button4, [this] { Button4Click(); });
    engine::OnClick(Button1, [this] { Button1Click(); });
    engine::OnClick(Button3, [] { engine::ShowHelpContext(kHelpContext); });
    engine::CentreOnScreen(*this);
}

// The client is let go in the destructor's body, before the members are destroyed. Its xrun
// callback holds a pointer to this form and writes to FXruns, so it must not outlive them.
TAForm_ASIOSetup::~TAForm_ASIOSetup() { FInfo.reset(); }

// JACK calls this with the pointer given at registration, outside the GUI thread, so it does no
// more than raise an atomic counter and touches no widget. Relaxed order is enough because no
// other data depends on the count. Returning 0 tells JACK that the callback succeeded.
int TAForm_ASIOSetup::CountXrun(void* self)
{
    static_cast<TAForm_ASIOSetup*>(self)->FXruns.fetch_add(1, std::memory_order_relaxed);
    return 0;
}

void TAForm_ASIOSetup::Prepare()
{
    // Cleared first, so the dialog can be prepared more than once without repeating the names.
    cbxDrivers->clear();
    for (const std::string& name : FDriver.DriverList())
        cbxDrivers->addItem(QString::fromStdString(name));
    // A combo box selects its first entry by itself when items are added. An index past the end is
    // therefore turned into -1, so that no server appears chosen when the driver's index matches
    // none.
    cbxDrivers->setCurrentIndex(FDriver.DriverIndex < cbxDrivers->count() ? FDriver.DriverIndex : -1);
    Refresh();
}

void TAForm_ASIOSetup::Refresh()
{
    // The client is opened once and kept for later refreshes. As long as there is none, each
    // refresh tries again, so a server started while the dialog is open can still be found. With
    // no server in the driver's list, no attempt is made.
    if (!FInfo && !FDriver.DriverList().empty()) {
        FInfo = engine::OpenJackClient(std::string(engine::kJackClientName) + "-setup");
        if (FInfo) {
            // The callback has to be registered before jack_activate, as JACK does not accept it
            // on an active client. Xruns are counted from this point on, for as long as the dialog
            // keeps the client.
            jack_set_xrun_callback(FInfo.get(), CountXrun, this);
            jack_activate(FInfo.get());
        }
    }
    lbrates->clear();
    lbBuffers->clear();
    // Without a client there is nothing to ask, so the labels return to their bare headings and
    // the port lists are emptied. Otherwise they would go on showing what an earlier refresh
    // found.
    if (!FInfo) {
        lblName->SetCaption("name :");
        lblVersion->SetCaption("version : ");
        lblInputChannels->SetCaption("input channels : ");
        lblOutputChannels->SetCaption("output channels : ");
        lbIn->clear();
        lbOut->clear();
        return;
    }
    jack_client_t* c = FInfo.get();
    const std::vector<std::string> inputs = PhysicalPortNames(c, true);
    const std::vector<std::string> outputs = PhysicalPortNames(c, false);
    lblName->SetCaption("name : " + ServerName(FDriver));
    lblVersion->SetCaption(std::string("version : ") + jack_get_version_string());
    lblInputChannels->SetCaption("input channels : " + std::to_string(inputs.size()));
    lblOutputChannels->SetCaption("output channels : " + std::to_string(outputs.size()));
    // The server runs at its own rate and refuses requests for another.
    lbrates->addItem(QString::number(jack_get_sample_rate(c)));
    // Selects the one rate in the list. Button1Click reads the selected row, so without this it
    // would fall back to 44100 even with a server at another rate.
    lbrates->setCurrentRow(0);
    FillPairs(*lbIn, inputs, false);
    FillPairs(*lbOut, outputs, true);
    // The output channel is a row number of pairs: 1 selects the third and fourth port. A channel
    // stored when more ports existed may be past the end and then selects nothing. As the list was
    // just refilled, the row shown is the driver's stored one, not a choice still waiting for Ok.
    if (FDriver.OutputChannel >= 0 && FDriver.OutputChannel < lbOut->count())
        lbOut->setCurrentRow(FDriver.OutputChannel);
    // A negative latency is shown as 0.
    lblOutputLatency->SetCaption("Actual Output Latency : " + std::to_string(std::max(0, FDriver.GetOutputLatency())) +
                                 "ms");
    // A JACK server has one buffer size at a time, so the same number stands for minimum, maximum
    // and preferred: at 1024 frames all three lines show 1024.
    const std::string frames = std::to_string(jack_get_buffer_size(c));
    for (const char* caption : {"Minimum : ", "Maximum : ", "Preferred : "})
        lbBuffers->addItem(QString::fromStdString(caption + frames));
    lbBuffers->addItem(QStringLiteral("Granularity : 0"));
}

void TAForm_ASIOSetup::cbxDriversChange()
{
    const int32_t i = cbxDrivers->currentIndex();
    // The index is -1 while the box has no current entry, and that must not reach the driver.
    if (i < 0) return;
    // The index is set before the driver is applied, and Refresh comes last because it reads the
    // name, channel and latency from the driver. This takes effect at once; Cancel does not bring
    // back the previous server.
    FDriver.SetDriverIndex(i);
    FDriver.ApplyDriver();
    Refresh();
}

void TAForm_ASIOSetup::Button4Click()
{
    // Gives a server that was started after the dialog opened a chance to be found, so the message
    // below reflects the present state.
    Refresh();
    if (!FInfo) {
        ShowInfoMessage("No JACK server is running.");
    } else {
        jack_client_t* c = FInfo.get();
        ShowInfoMessage("JACK server \"" + ServerName(FDriver) +
                        "\"\r\nSample rate : " + std::to_string(jack_get_sample_rate(c)) +
                        " Hz\r\nBuffer size : " + std::to_string(jack_get_buffer_size(c)) +
                        " frames\r\nReal-time : " + (jack_is_realtime(c) ? "yes" : "no") +
                        "\r\nXruns : " + std::to_string(FXruns.load(std::memory_order_relaxed)));
    }
    // Closing the message box can leave another window in front, so the dialog is brought forward
    // and made active again.
    raise();
    activateWindow();
}

void TAForm_ASIOSetup::Button1Click()
{
    TSPSoundEngine* engine = FDriver.Engine();
    // The channel, the rate and the driver are changed within one update bracket, so the engine
    // handles them together. Without an engine the driver still receives its settings.
    if (engine) engine->BeginUpdate();
    // A list can have a current row that is not selected, so both are checked. The row test comes
    // first because currentItem is null when there is no current row. With nothing selected the
    // driver keeps its channel.
    if (lbOut->currentRow() >= 0 && lbOut->currentItem()->isSelected()) FDriver.SetOutputChannel(lbOut->currentRow());
    const QList<QListWidgetItem*> rate = lbrates->selectedItems();
    // The list holds the server's own rate as text, so a server at 48000 yields 48000. When no
    // client could be opened the list is empty and 44100 is used.
    FDriver.SetSampleRate(rate.isEmpty() ? 44100 : rate.front()->text().toInt(), 1);
    // Called after the channel and the rate are set, so both are in place when the driver is
    // applied, and before EndUpdate closes the bracket.
    FDriver.ApplyDriver();
    if (engine) engine->EndUpdate();
    SetModalResult(mrOk);
}
