/*
 * Runs the dialogs for driver choice, engine options and MIDI devices, and registers the set-up
 * windows as hooks. Each form here keeps a reference to its engine or driver, shows the current
 * values and writes changes back from its click handlers. The main form switches the driver at
 * once and opens the options form itself, while the options and MIDI forms hold their entries in
 * the controls until Ok. Windows opened through the hooks share one course in ShowPrepared:
 * construct, prepare if the form offers it, show modally, and report Ok as true.
 */
#include "soundengine/ui/sound_setup_forms.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include <QtCore/QSignalBlocker>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QVBoxLayout>

#include "platform/user_interface.h"
#include "soundengine/alsa_drivers.h"
#include "soundengine/engine_hooks.h"
#include "soundengine/jack_audio_driver.h"
#include "soundengine/midi_driver.h"
#include "soundengine/sound_engine.h"
#include "soundengine/ui/driver_setup_forms.h"
#include "soundengine/ui/setup_form_parts.h"
#include "widgets/ui/audio_edit.h"
#include "widgets/ui/quick_buttons.h"
#include "widgets/ui/quick_controls.h"
#include "widgets/ui/quick_panel.h"

namespace {

constexpr char kAlsaInactiveText[] =
    "The ALSA audio driver does not seem to be active. If there is a problem, please restart and choose the relevant "
    "devices for the ALSA driver. Would you like to choose the device now?";
constexpr char kChooseDeviceText[] =
    "Click the DRIVER setup button and choose the right device, or just use the Default option.";
constexpr char kNoSoundText[] =
    "The audio driver is not active. You probably do not have a soundcard or on-board sound. Continue anyway?";
constexpr char kNoMidiInText[] =
    "No midi input selected , you will not be able to synchronize or record MIDI . Continue anyway ?";
constexpr char kNoMidiOutText[] =
    "No midi output selected , you will not be able to play Midi events through Midi tracks . Continue anyway ?";
constexpr char kMidiNoteText[] =
    "If you only want to use software synthesizers and not a traditional  MIDI keyboard, just unselect everything "
    "and ignore the warning messages. The MIDI devices are not required as you can probably get better sounds using "
    "internal synths and VST plugins.";
constexpr char kJackTipText[] =
    "If the JACK driver is missing or does not work, start a JACK server (jackd, or the JACK support of PipeWire) "
    "and choose JACK again.";
constexpr char kNoDeviceText[] =
    "No sound device was found: the program runs on the null device and plays no sound. Connect a device or start "
    "a JACK server, then choose it here.";
// The track bar runs from 1 to 10000, so the label reads from 0.00 to 10.00; 2500 shows as 2.50.
constexpr double kDitherLabelScale = 0.001;

TQuickCheckBox* MakeCheck(QWidget* parent, const char* name, const char* caption, const char* hint)
{
    auto* box = new TQuickCheckBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setText(QString::fromLatin1(caption));
    if (hint) box->setToolTip(QString::fromLatin1(hint));
    return box;
}

} // namespace

// ---- Media Server ----

TAForm_SoundSetup::TAForm_SoundSetup(TSPSoundEngine& Engine, QWidget* parent) : TQuickForm(parent), FEngine(Engine)
{
    setObjectName(QStringLiteral("AForm_SoundSetup"));
    setWindowTitle(QStringLiteral("Media Server"));

    GroupBox1 = engine::MakeGroup(this, "GroupBox1", "Audio", "Configure audio setup");
    // The order of these entries is the engine's driver numbering: the index is passed to
    // SetDriverIndex, and FDriverIndex selects the entry. A driver added or moved here must agree
    // with the numbers CheckDriverActive switches on.
    cbxAudioDriver = engine::MakeCombo(GroupBox1, "cbxAudioDriver", {"Default", "ALSA", "JACK"},
                                       "Selects which driver is used to handle audio I/O .");
    Button1 =
        engine::MakeButton(GroupBox1, "Button1", "Driver Setup ...", "Set the properties of the selected driver .");
    QuickLabel1 = engine::MakeLabel(GroupBox1, "QuickLabel1", kJackTipText);
    lblNoDevice = engine::MakeLabel(GroupBox1, "lblNoDevice", kNoDeviceText);
    lblNoDevice->setVisible(false);
    auto* audio = new QGridLayout(GroupBox1);
    audio->addWidget(cbxAudioDriver, 0, 0);
    audio->addWidget(Button1, 0, 1);
    audio->addWidget(QuickLabel1, 1, 0, 1, 2);
    audio->addWidget(lblNoDevice, 2, 0, 1, 2);

    GroupBox2 = engine::MakeGroup(this, "GroupBox2", "Other",
                                  "Configure other parameters of the sound system , like MIDI ports .");
    Label4 = engine::MakeLabel(GroupBox2, "Label4", "Setup MIDI devices .");
    Label5 = engine::MakeLabel(GroupBox2, "Label5", "Other parameters of the sound system.");
    Button2 = engine::MakeButton(GroupBox2, "Button2", "Midi Setup ...");
    Button3 = engine::MakeButton(GroupBox2, "Button3", "Other Options ...");
    auto* other = new QGridLayout(GroupBox2);
    other->addWidget(Label4, 0, 0);
    other->addWidget(Button2, 0, 1);
    other->addWidget(Label5, 1, 0);
    other->addWidget(Button3, 1, 1);

    QuickButtonX1 = engine::MakeButton(this, "QuickButtonX1", "Reset all sound system settings...");
    // MakeButton may have made this one wider than 220 for its caption, and the max keeps that
    // width.
    QuickButtonX1->setFixedWidth(std::max(220, QuickButtonX1->width()));
    Button4 = engine::MakeButton(this, "Button4", "&Ok", "Close panel and return to program");
    Button5 = engine::MakeButton(this, "Button5", "&Help", "View help info for this panel");

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(GroupBox1);
    layout->addWidget(GroupBox2);
    auto* bottom = engine::ButtonRow({Button4, Button5});
    // Index 0 lies before the row's stretch, so the reset button goes to the left edge while Ok
    // and Help stay on the right.
    bottom->insertWidget(0, QuickButtonX1);
    layout->addLayout(bottom);

    // This signal comes from the user's choice and not from setCurrentIndex, so showing the
    // engine's driver does not switch it. It also comes when the current entry is picked again,
    // which the handler filters out.
    QObject::connect(cbxAudioDriver, &QComboBox::activated, this, [this] { rgAudioDriverClick(); });
    // Button and handler names do not pair up: Button1 runs SetupClick for the audio driver, while
    // Button2 runs Button1Click for MIDI.
    engine::OnClick(Button1, [this] { SetupClick(); });
    engine::OnClick(Button2, [this] { Button1Click(); });
    engine::OnClick(Button3, [this] { btnOtherClick(); });
    engine::OnClick(Button4, [this] { btnOkClick(); });
    engine::OnClick(Button5, [] { engine::ShowHelpContext(kHelpContext); });
    engine::OnClick(QuickButtonX1, [this] { QuickButtonX1Click(); });
    engine::CentreOnScreen(*this);
}

void TAForm_SoundSetup::Prepare()
{
    ShowDriverKind();
    lblNoDevice->setVisible(engine::NoSoundDeviceFound());
    // The wave editor's engine has no MIDI driver.
    Button2->setVisible(FEngine.WithMidi());
    Label4->setVisible(FEngine.WithMidi());
    // Return takes the offered set-up, as on any first question.
    Button4->setFocus();
}

void TAForm_SoundSetup::ShowDriverKind()
{
    // Holds back the box's signals until the end of this method, so moving the selection in code
    // does not look like a user's choice.
    const QSignalBlocker block(cbxAudioDriver);
    cbxAudioDriver->setCurrentIndex(FEngine.FDriverIndex);
}

void TAForm_SoundSetup::rgAudioDriverClick()
{
    const int32_t item = cbxAudioDriver->currentIndex();
    // An index of -1 means no entry, and the driver already in use is not set again. The selection
    // is then read back from the engine, so the box shows the driver the engine reports, even if
    // that is not the one picked.
    if (item >= 0 && item != FEngine.FDriverIndex) FEngine.SetDriverIndex(uint8_t(item));
    ShowDriverKind();
}

void TAForm_SoundSetup::SetupClick()
{
    // Saves when the driver's own set-up returns true; a false result or a missing driver saves
    // nothing.
    if (TSPAudioDriver* d = FEngine.AudioDriver(); d && d->ShowSetup()) d->SaveSettings();
}

void TAForm_SoundSetup::Button1Click()
{
    if (!FEngine.WithMidi()) return;
    if (TSPSoundDriver* d = FEngine.MidiDriver(); d && d->ShowSetup()) d->SaveSettings();
}

void TAForm_SoundSetup::btnOtherClick()
{
    // The options form writes its values into the engine when Ok is pressed; saving and restarting
    // happen here, once the modal result is known. On any other result the engine is neither saved
    // nor restarted.
    auto options = std::make_unique<TAForm_EngineOptions>(FEngine, this);
    if (options->ShowModal() != mrOk) return;
    FEngine.SaveSettings();
    FEngine.Restart();
}

// Tells whether the window may close; true does not mean that a driver works. An available output
// passes at once, and JACK without one passes without a question. For the ALSA list, No closes the
// window, while Yes shows advice and keeps it open so a device can be chosen. For other kinds,
// answering No to the warning keeps it open.
bool TAForm_SoundSetup::CheckDriverActive()
{
    TSPAudioDriver* d = FEngine.AudioDriver();
    if (d && d->OutputAvailable()) return true;
    // The form says so already, and there is nothing else to choose.
    if (engine::NoSoundDeviceFound()) return true;
    switch (FEngine.FDriverIndex) {
    case kDriverDeviceList:
        if (!ConfirmYesNo(kAlsaInactiveText)) return true;
        ShowInfoMessage(kChooseDeviceText);
        return false;
    case kDriverJack:
        return true;
    default:
        // Compared with mrNo and not with mrYes, so a dialog that ends with any other result
        // counts as going on.
        return ShowMessageDialog(kNoSoundText, mtConfirmation, mbYes | mbNo) != mrNo;
    }
}

void TAForm_SoundSetup::btnOkClick()
{
    if (CheckDriverActive()) SetModalResult(mrOk);
}

void TAForm_SoundSetup::QuickButtonX1Click()
{
    FEngine.ResetSettings();
    ShowDriverKind();
}

// ---- Media Server Options ----

TAForm_EngineOptions::TAForm_EngineOptions(TSPSoundEngine& Engine, QWidget* parent)
    : TQuickForm(parent), FEngine(Engine)
{
    setObjectName(QStringLiteral("AForm_EngineOptions"));
    setWindowTitle(QStringLiteral("Media Server Options"));

    grpTimers = engine::MakeGroup(this, "grpTimers", "Timers");
    aeTimerInterval = engine::MakeAudioEdit(
        grpTimers, "aeTimerInterval", 1, 100,
        "Period in milliseconds between Midi Timer events . Lower values provide greater accuracy , but use more CPU "
        "time . Adjust this until you are satisfied with the result .");
    aeTimerResolution = engine::MakeAudioEdit(grpTimers, "aeTimerResolution", 1, 50,
                                              "This sets the accuracy at which Midi Timer events must occur .");
    auto* timers = new QGridLayout(grpTimers);
    timers->addWidget(engine::MakeLabel(grpTimers, "lblInterval", "Interval"), 0, 0);
    timers->addWidget(aeTimerInterval, 0, 1);
    timers->addWidget(engine::MakeLabel(grpTimers, "lblResolution", "Resolution"), 1, 0);
    timers->addWidget(aeTimerResolution, 1, 1);

    grpData = engine::MakeGroup(this, "grpData", "Data Conversion");
    cbxQuantizeData = MakeCheck(grpData, "cbxQuantizeData", "Quantize", "Quantize data instead of rounding .");
    cbxDitherData = MakeCheck(grpData, "cbxDitherData", "Dither",
                              "Check this option to add a small amount of white noise to the output signal");
    tbDitherDepth = engine::MakeTrackBar(grpData, "tbDitherDepth", 1, 10000,
                                         "Level of white noise added to signal when dithering during quantize .");
    lblDitherDepth = engine::MakeLabel(grpData, "lblDitherDepth", "");
    auto* data = new QGridLayout(grpData);
    data->addWidget(cbxQuantizeData, 0, 0);
    data->addWidget(cbxDitherData, 0, 1);
    data->addWidget(engine::MakeLabel(grpData, "lblDitherAmt", "Dither Noise Amt"), 1, 0);
    data->addWidget(tbDitherDepth, 1, 1);
    data->addWidget(lblDitherDepth, 1, 2);

    grpEnable = engine::MakeGroup(this, "grpEnable", "Enable");
    cbxAudioEnabled = MakeCheck(grpEnable, "cbxAudioEnabled", "Disable All Audio",
                                "Check this option if you want to disable all audio services .");
    // Hidden, yet still filled from FAudioEnabled and written back on Ok, so the setting passes
    // through the dialog unchanged.
    cbxAudioEnabled->setVisible(false);
    cbxMidiEnabled = MakeCheck(grpEnable, "cbxMidiEnabled", "Disable All Midi",
                               "Check this option if you want to disable all midi services .");
    cbxOPenInputFirst = MakeCheck(grpEnable, "cbxOPenInputFirst", "Open Input Devices First",
                                  "Check this option to open input first . It might help if your audio devices don't "
                                  "start properly . ");
    CheckBox2 = MakeCheck(grpEnable, "CheckBox2", "Start Input First", nullptr);
    CheckBox2->setEnabled(false);
    cbxShowSetupAfterCrash =
        MakeCheck(grpEnable, "cbxShowSetupAfterCrash",
                  "Show sound engine setup at start-up if the program crashed during previous session.",
                  "Prevents problems if your audio hardware crashes the program due to bad settings.");
    auto* enable = new QVBoxLayout(grpEnable);
    for (QWidget* w : {static_cast<QWidget*>(cbxAudioEnabled), static_cast<QWidget*>(cbxMidiEnabled),
                       static_cast<QWidget*>(cbxOPenInputFirst), static_cast<QWidget*>(CheckBox2),
                       static_cast<QWidget*>(cbxShowSetupAfterCrash)})
        enable->addWidget(w);

    Button1 = engine::MakeButton(this, "Button1", "&Ok");
    Button2 = engine::MakeButton(this, "Button2", "&Cancel");
    Button2->SetCancel(true);
    // Cancel needs no handler: this form writes to the engine in Button1Click alone, so closing
    // with mrCancel leaves the settings as they were.
    Button2->SetModalResult(mrCancel);
    Button3 = engine::MakeButton(this, "Button3", "&Help");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(grpTimers);
    layout->addWidget(grpData);
    layout->addWidget(grpEnable);
    layout->addLayout(engine::ButtonRow({Button1, Button2, Button3}));

    aeTimerInterval->SetValue(FEngine.FTimerPeriod);
    aeTimerResolution->SetValue(FEngine.FTimerResolution);
    cbxQuantizeData->setChecked(FEngine.FQuantizeData);
    cbxDitherData->setChecked(FEngine.FDitherData);
    tbDitherDepth->setValue(FEngine.FDitherDepth);
    // The two boxes say Disable while the engine stores Enabled, so both are inverted here and
    // again in Button1Click.
    cbxAudioEnabled->setChecked(!FEngine.FAudioEnabled);
    cbxMidiEnabled->setChecked(!FEngine.FMidiEnabled);
    cbxOPenInputFirst->setChecked(FEngine.FOpenInputFirst);
    cbxShowSetupAfterCrash->setChecked(FEngine.FShowSetupAfterCrash);
    // Called by hand because the slider's signal is not connected yet, and Qt sends none when a
    // new value equals the old.
    tbDitherDepthChange();

    QObject::connect(tbDitherDepth, &QSlider::valueChanged, this, [this] { tbDitherDepthChange(); });
    engine::OnClick(Button1, [this] { Button1Click(); });
    engine::OnClick(Button3, [] { engine::ShowHelpContext(kHelpContext); });
    engine::CentreOnScreen(*this);
}

void TAForm_EngineOptions::tbDitherDepthChange()
{
    lblDitherDepth->SetCaption(QString::number(tbDitherDepth->value() * kDitherLabelScale, 'f', 2).toStdString());
}

void TAForm_EngineOptions::Button1Click()
{
    // The edits can hold fractions while the engine takes whole numbers, so 10.4 becomes 10 and
    // 10.5 becomes 11.
    FEngine.SetTimerPeriod(int32_t(std::lround(aeTimerInterval->Value())));
    FEngine.SetTimerResolution(int32_t(std::lround(aeTimerResolution->Value())));
    FEngine.FQuantizeData = cbxQuantizeData->isChecked();
    FEngine.FDitherData = cbxDitherData->isChecked();
    FEngine.SetDitherDepth(tbDitherDepth->value());
    FEngine.SetAudioEnabled(!cbxAudioEnabled->isChecked());
    FEngine.SetMidiEnabled(!cbxMidiEnabled->isChecked());
    FEngine.SetOpenInputFirst(cbxOPenInputFirst->isChecked());
    FEngine.FShowSetupAfterCrash = cbxShowSetupAfterCrash->isChecked();
    SetModalResult(mrOk);
}

// ---- Midi Setup ----

TAForm_MidiSetup::TAForm_MidiSetup(TSPMidiDriver& Driver, QWidget* parent) : TQuickForm(parent), FDriver(Driver)
{
    setObjectName(QStringLiteral("AForm_MidiSetup"));
    setWindowTitle(QStringLiteral("Midi Setup"));
    MidiInLB =
        engine::MakeListBox(this, "MidiInLB", true,
                            "Midi Input devices , the application will listen for Midi messages on these devices...");
    MidiOutLB = engine::MakeListBox(this, "MidiOutLB", true,
                                    "Midi Ouput devices , these devices will be used when playing Midi data ...");
    Label3 = engine::MakeLabel(this, "Label3", kMidiNoteText);
    btnOk = engine::MakeButton(this, "btnOk", "&Ok");
    Button2 = engine::MakeButton(this, "Button2", "&Cancel");
    Button2->SetCancel(true);
    Button2->SetModalResult(mrCancel);
    Button3 = engine::MakeButton(this, "Button3", "&Help");

    auto* lists = new QGridLayout;
    lists->addWidget(engine::MakeLabel(this, "lblMidiIn", "Midi Input Devices"), 0, 0);
    lists->addWidget(engine::MakeLabel(this, "lblMidiOut", "Midi Output Devices"), 0, 1);
    lists->addWidget(MidiInLB, 1, 0);
    lists->addWidget(MidiOutLB, 1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(lists);
    layout->addWidget(Label3);
    layout->addLayout(engine::ButtonRow({btnOk, Button2, Button3}));

    // Row i of a list stands for device i of its table, and btnOkClick relies on that, so the
    // lists must stay unsorted and unfiltered. A missing device table leaves its list empty.
    for (auto [list, devices] : {std::pair<TQuickListBox*, TSPDEvices*>{MidiInLB, FDriver.InputDevices()},
                                 std::pair<TQuickListBox*, TSPDEvices*>{MidiOutLB, FDriver.OutputDevices()}}) {
        for (int32_t i = 0; devices && i < devices->Count(); ++i) {
            list->addItem(QString::fromStdString(devices->Device(i)->GetName()));
            list->item(i)->setSelected(devices->Device(i)->Selected());
        }
    }
    engine::OnClick(btnOk, [this] { btnOkClick(); });
    engine::OnClick(Button3, [] { engine::ShowHelpContext(kHelpContext); });
    engine::CentreOnScreen(*this);
}

void TAForm_MidiSetup::btnOkClick()
{
    // Both questions come before any device is touched, so answering No leaves the stored
    // selection alone and the window open. A list with no entries raises no question, since there
    // is nothing in it to select.
    if (MidiInLB->count() > 0 && MidiInLB->selectedItems().isEmpty() && !ConfirmYesNo(kNoMidiInText)) return;
    if (MidiOutLB->count() > 0 && MidiOutLB->selectedItems().isEmpty() && !ConfirmYesNo(kNoMidiOutText)) return;
    TSPSoundEngine* engine = FDriver.Engine();
    // Opens an update bracket that EndUpdate closes below; a return added in between would leave
    // it open. Without an engine the choice is still stored and the tables are built, but nothing
    // is broadcast.
    if (engine) engine->BeginUpdate();
    // The loop stops at the shorter of the table and the list, so a device table that changed size
    // while the window was open is not read past its end.
    for (auto [list, devices] : {std::pair<TQuickListBox*, TSPDEvices*>{MidiInLB, FDriver.InputDevices()},
                                 std::pair<TQuickListBox*, TSPDEvices*>{MidiOutLB, FDriver.OutputDevices()}})
        for (int32_t i = 0; devices && i < devices->Count() && i < list->count(); ++i)
            devices->Device(i)->SetSelected(list->item(i)->isSelected());
    // Comes after the selection is set and before the broadcast, so that receivers of
    // SE_MIDIPORTSCHANGED meet tables already built.
    FDriver.BuildPortTables();
    if (engine) {
        engine->Broadcast(MakeEngineMessage(nullptr, SE_MIDIPORTSCHANGED, 0, 0, 0));
        engine->EndUpdate();
    }
    SetModalResult(mrOk);
}

// ---- installation ----

namespace engine {

namespace {

// Builds the form for its target without a parent, shows it and destroys it on return. The
// requires test is settled at compile time, so a form that loads itself in its constructor can
// leave Prepare() out.
template <class Form, class Target> bool ShowPrepared(Target& target)
{
    auto form = std::make_unique<Form>(target);
    if constexpr (requires { form->Prepare(); }) form->Prepare();
    return form->ShowModal() == mrOk;
}

// A driver on the system's default devices gets the form for rates and buffers; otherwise the form
// with the device lists opens.
bool ShowAlsaSetup(TSPAlsaDriver& driver)
{
    return driver.SystemDefault() ? ShowPrepared<TAForm_DefaultSoundSetup>(driver)
                                  : ShowPrepared<TAForm_DirectSound>(driver);
}

} // namespace

// Until this has run, the hooks do not lead to these windows, so call it before a set-up window is
// requested.
void InstallSetupDialogs()
{
    EngineHooks& hooks = Hooks();
    hooks.ShowEngineSetup = ShowPrepared<TAForm_SoundSetup, TSPSoundEngine>;
    hooks.ShowAlsaSetup = ShowAlsaSetup;
    hooks.ShowJackSetup = ShowPrepared<TAForm_ASIOSetup, TSPASIODriver>;
    hooks.ShowMidiSetup = ShowPrepared<TAForm_MidiSetup, TSPMidiDriver>;
}

} // namespace engine
