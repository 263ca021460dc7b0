/*
 * Builds the designer's modal dialogs and connects them to plain model structs through the hooks
 * that InstallDesignerDialogs fills. A dialog loads its widgets from the model, runs modally and
 * reports mrOk or mrCancel; the hooks turn that into true or false. The module properties window
 * is made once and reused, so it works on its own copy of the model and sets up its widgets anew
 * for each module. The other dialogs are made for a single showing and hold a reference to the
 * caller's model. Small helpers at the top create the widgets with their names and hints.
 */
#include "structure/ui/designer_dialog_windows.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QPointer>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QVBoxLayout>

#include "foundation/help_topics.h"
#include "platform/qt/qt_strings.h"

namespace sct {

namespace {

using plat::qt::ToQString;

// Widget text goes back to the models as UTF-8, which is what toStdString gives.
std::string Text(const QLineEdit* E) { return E->text().toStdString(); }
std::string Text(const QPlainTextEdit* E) { return E->toPlainText().toStdString(); }

// Returns the widget it was given, with its own type, so that a widget can be made, named and
// assigned in one expression. The object name is what findChild looks for; without a hint no
// tooltip is set.
template <class T> T* Named(T* W, const char* Name, const char* Hint = nullptr)
{
    W->setObjectName(QString::fromLatin1(Name));
    if (Hint) W->setToolTip(QString::fromUtf8(Hint));
    return W;
}

// Adds a captioned row and returns the edit. Label hands out the caption's widget to callers that
// later hide or reword it: hiding an edit by itself would leave its caption standing in the row.
QLineEdit* AddEdit(QFormLayout& Form, const char* Caption, const char* Name, const char* Hint = nullptr,
                   QLabel** Label = nullptr)
{
    auto* label = new QLabel(QString::fromUtf8(Caption));
    auto* edit = Named(new QLineEdit, Name, Hint);
    Form.addRow(label, edit);
    if (Label) *Label = label;
    return edit;
}

QCheckBox* AddCheck(QLayout& Layout, const char* Caption, const char* Name, const char* Hint = nullptr)
{
    auto* box = Named(new QCheckBox(QString::fromUtf8(Caption)), Name, Hint);
    Layout.addWidget(box);
    return box;
}

QComboBox* AddCombo(QFormLayout& Form, const char* Caption, const char* Name, const char* Hint = nullptr,
                    QLabel** Label = nullptr)
{
    auto* label = new QLabel(QString::fromUtf8(Caption));
    auto* combo = Named(new QComboBox, Name, Hint);
    Form.addRow(label, combo);
    if (Label) *Label = label;
    return combo;
}

// Replaces the whole list, so it can be called for one module after another without entries piling
// up. An empty list selects nothing, index -1, whatever Index says; with three names an Index of 2
// selects the last.
void Fill(QComboBox* Combo, const TNameList& Names, int32_t Index)
{
    Combo->clear();
    for (const std::string& n : Names)
        Combo->addItem(ToQString(n));
    Combo->setCurrentIndex(Names.empty() ? -1 : Index);
}

QPushButton* AddButton(QBoxLayout& Layout, const char* Caption, const char* Name)
{
    auto* b = Named(new QPushButton(QString::fromUtf8(Caption)), Name);
    // In a QDialog a push button starts as auto-default and may take Enter pressed in an edit.
    // With that off, Enter acts only where a dialog connects it or names a default button.
    b->setAutoDefault(false);
    Layout.addWidget(b);
    return b;
}

// Makes one panel of the properties window, hidden from the start. A widget hidden explicitly
// stays so when its window is shown, so a section appears only once ShowSection turns it on.
QWidget* Section(QVBoxLayout& Layout, const char* Name)
{
    auto* w = Named(new QWidget, Name);
    Layout.addWidget(w);
    w->hide();
    return w;
}

} // namespace

// ---- module properties ----

TAForm_SPProperties::TAForm_SPProperties()
{
    setWindowTitle(QStringLiteral("Audio Processor Properties"));
    auto* layout = new QVBoxLayout(this);

    FText = Named(new QWidget, "pnlText");
    auto* text = new QFormLayout(FText);
    FName = AddEdit(*text, "Name", "edtName");
    FCaption = AddEdit(*text, "Caption", "edtCaption");
    FDescription = Named(new QPlainTextEdit, "moDescription");
    text->addRow(new QLabel(QStringLiteral("Description")), FDescription);
    layout->addWidget(FText);

    // From here on each section holds the settings of one kind of module. They all exist from the
    // beginning, and Load fills the one that the model names.
    FController = Section(*layout, "pnlSPFader");
    auto* controller = new QVBoxLayout(FController);
    auto* values = new QFormLayout;
    controller->addLayout(values);
    FValue = AddEdit(*values, "Value", "eGValue", "Current value. Always between Min and Max.", &FValueLabel);
    FMin = AddEdit(*values, "Min", "eGMin", "Minimum Value of control.", &FMinLabel);
    FMax = AddEdit(*values, "Max", "eGMax", "Maximum value of control.", &FMaxLabel);
    FIncrement = AddEdit(*values, "Increment", "eGIncrement", "Increment for sliders and knobs.", &FIncrementLabel);
    // AddEdit names the edit but not its label, so the labels that change with the module get
    // their names here.
    FValueLabel->setObjectName(QStringLiteral("lblValue"));
    FMinLabel->setObjectName(QStringLiteral("lblMin"));
    FMaxLabel->setObjectName(QStringLiteral("lblMax"));
    FIncrementLabel->setObjectName(QStringLiteral("lblIncrement"));
    FHorizontal = AddCheck(*controller, "Horizontal", "cbHorizontal");
    FSlider = AddCheck(*controller, "Slider", "cbSlider");
    FValueEdit = AddCheck(*controller, "Value Edit", "cbValueEdit",
                          "Makes fader or switch a value  that can be edited with the mouse.");
    FShowCaption = AddCheck(*controller, "Show Caption", "cbShowCaption");
    FShowValue = AddCheck(*controller, "Show Value", "cbShowValue");
    FFastUpdate = AddCheck(*controller, "Fast Update", "cbFastUpdate",
                           "Specifies to process all inputs of switch so that when switching the design is not "
                           "re-evaluated.");
    // The MIDI and preset settings sit in a box of their own, so that Load can show or hide them
    // with a single call.
    FMidiGroup = Named(new QGroupBox(QStringLiteral("MIDI And Presets")), "gbMidiAndPresets");
    auto* midi = new QFormLayout(FMidiGroup);
    FControlOrder = AddEdit(*midi, "Control Order", "eControlOrder", "Order of the control in the  parameters");
    FMidiNumber = AddEdit(*midi, "Midi Number", "eMidiNumber", "The MIDI controller number");
    FMidiType = AddCombo(*midi, "Midi Type", "cmbxMidiType", "Type of MIDI events which will drive the control.");
    FDataType = AddCombo(*midi, "Data Type", "cmbxGControllerType",
                         "Can be used provide more informative display of the parameter meaning.");
    FInPresets = Named(new QCheckBox(QStringLiteral("In Presets")), "cbxInPresets",
                       "If checked, the control will be in the presets");
    midi->addRow(FInPresets);
    controller->addWidget(FMidiGroup);
    auto* vu = new QFormLayout;
    controller->addLayout(vu);
    FVUMethod = AddCombo(*vu, "VU Method", "cmbxVUMethod", "Mode for determining VU level.", &FVUMethodLabel);
    FVUMethodLabel->setObjectName(QStringLiteral("lblVUMethod"));

    FPicture = Section(*layout, "pnlSPPicture");
    auto* picture = new QFormLayout(FPicture);
    FDrawStyle = AddCombo(*picture, "Draw Style", "cmbxDrawStyle");
    FPictureTransparent = Named(new QCheckBox(QStringLiteral("Picture Transparent")), "cbPictureTransparent");
    picture->addRow(FPictureTransparent);

    FVoiced = Section(*layout, "pnlSPVoicedMidiProcessor");
    auto* voiced = new QFormLayout(FVoiced);
    FMinKey = AddEdit(*voiced, "Minimum Key Value", "edtMinKey");
    FMaxKey = AddEdit(*voiced, "Maximum Key Value", "edtMaxKey");
    voiced->addRow(new QLabel(QStringLiteral(
        "Note will only be processed if pitch is between or equal to minimum  and maximum key values.")));
    FUseVelocity =
        Named(new QCheckBox(QStringLiteral("Use note on velocity as gate signal, otherwise 1")), "cbUseVelocity");
    FNoteOn = Named(new QCheckBox(QStringLiteral("Respond to note on events")), "cbNoteOn");
    FNoteOff = Named(new QCheckBox(QStringLiteral("Respond to note off events")), "cbNoteOff");
    FOnForOff = Named(new QCheckBox(QStringLiteral("Use Note On Velocity for Note Off Velocity")), "cbOnForOff");
    for (QCheckBox* b : {FUseVelocity, FNoteOn, FNoteOff, FOnForOff})
        voiced->addRow(b);

    FMidiController = Section(*layout, "pnlMidiControllerBase");
    auto* cc = new QFormLayout(FMidiController);
    FControllerNumber = AddEdit(*cc, "Controller Number", "edtControllerNumber");
    FControllerMin = AddEdit(*cc, "Controller Min", "edtControllerMin");
    FControllerMax = AddEdit(*cc, "Controller Max", "edtControllerMax");

    FTempo = Section(*layout, "pnlSPTempo");
    auto* tempo = new QVBoxLayout(FTempo);
    FIncludeTempo = AddCheck(*tempo, "Include Tempo Percentange of HOST(If Available)", "cbIncludeTempo");

    FOneNumber = Section(*layout, "pnlSPoneNumber");
    auto* one = new QFormLayout(FOneNumber);
    // The caption starts empty because Load sets it from the model: one section serves various
    // modules that have a single number to edit.
    FNumber = AddEdit(*one, "", "edtNumber", nullptr, &FNumberLabel);
    FNumberLabel->setObjectName(QStringLiteral("lblNumber"));

    FDelay = Section(*layout, "pnlSPOneSampleDelay");
    auto* delay = new QFormLayout(FDelay);
    FInitialValue = AddEdit(*delay, "Initial Value", "edtInitialValue", "Initial value of feedback.");
    FResetForNoteOn = Named(new QCheckBox(QStringLiteral("Reset for note on")), "cbResetForNoteOn",
                            "Each note on resets the feedback loop to start at the initial value. Good for modelling.");
    delay->addRow(FResetForNoteOn);
    FUndenormalize =
        AddCombo(*delay, "Undenormalize", "cmbxUndenormalize", "Type of undenormalization function to use.");

    FNoise = Section(*layout, "pnlSPWhiteNoiseOscillator");
    auto* noise = new QFormLayout(FNoise);
    FRandomSeed = AddEdit(*noise, "Random Seed", "edtRandomSeed");
    FNoiseAverage = AddEdit(*noise, "Noise Average", "edtNoiseAverage");
    FPureRandom = Named(new QCheckBox(QStringLiteral("Reset for note on")), "cbNoiseResetForNoteOn");
    noise->addRow(FPureRandom);

    FAA = Section(*layout, "pnlSPAAOscillator");
    auto* aa = new QFormLayout(FAA);
    FNyquist = AddEdit(*aa, "Nyquist Attenuation", "edtNyquistAttenuation");
    FCutoff = AddEdit(*aa, "Integrator Cutoff", "edtIntegratorCutoff");

    FReduction = Section(*layout, "pnlSPVoiceReduction");
    auto* reduction = new QFormLayout(FReduction);
    FVoiceTimeout = AddEdit(*reduction, "Voice Timeout", "edtVoiceTimeout");

    FCustom = Section(*layout, "pnlSPCustom");
    auto* custom = new QVBoxLayout(FCustom);
    FInParentPanel = AddCheck(*custom, "In Parent Panel", "cbInParentPanel", "Puts this panel int the parent. ");
    FIconTransparent = AddCheck(*custom, "Icon Transparent", "cbIconTransparent");

    FEnvGen = Section(*layout, "pnlSPEnvGen");
    auto* envGen = new QFormLayout(FEnvGen);
    FOnSections = AddEdit(*envGen, "On Sections", "edtOnSections");
    FReleaseSections = AddEdit(*envGen, "Release Sections", "edtReleaseSections");

    FDelayLength = Section(*layout, "pnlSPDelay");
    auto* delayLength = new QFormLayout(FDelayLength);
    FMaxDelay = AddEdit(*delayLength, "Max Delay", "edtMaxDelay", "Max delay in milliseconds");
    FTimeUnit = AddCombo(*delayLength, "Time Unit", "cmbxTimeUnit", "Time unit for the delay length input signal");
    FInterpolate = Named(new QCheckBox(QStringLiteral("Interpolate")), "cbInterpolate", "Does no apply to all delay types");
    FLoop = Named(new QCheckBox(QStringLiteral("Loop")), "cbLoop", "Does not apply to all delay types");
    delayLength->addRow(FInterpolate);
    delayLength->addRow(FLoop);

    FEnvelope = Section(*layout, "pnlSPEnvelope");
    auto* envelope = new QVBoxLayout(FEnvelope);
    FLogarithmic = AddCheck(*envelope, "Logarithmic - Env levels are linear if not checked.", "cbLogarithmic");

    FRamp = Section(*layout, "pnlSPRampOsc");
    auto* ramp = new QFormLayout(FRamp);
    FRampCount = AddEdit(*ramp, "Ramp Count", "edtRampCount");
    FBandlimited = Named(new QCheckBox(QStringLiteral("Bandlimited")), "cbBandlimited");
    FBlend = Named(new QCheckBox(QStringLiteral("Blend")), "cbBlend");
    ramp->addRow(FBandlimited);
    ramp->addRow(FBlend);
    FTableLength = AddEdit(*ramp, "BWLT Length", "edtBWLTLength");
    FOversample = AddEdit(*ramp, "Oversample", "edtOversample");

    FRelay = Section(*layout, "pnlSPmultiRelay");
    auto* relay = new QFormLayout(FRelay);
    FSectionCount = AddEdit(*relay, "Section Count", "edtSectionCount");
    FSync = Named(new QCheckBox(QStringLiteral("Sync")), "cbSync");
    relay->addRow(FSync);
    relay->addRow(new QLabel(
        QStringLiteral("Only passes On inputs for a period of one sample when input crosses threshold")));

    FToolBar = Named(new QWidget, "pnlToolBar");
    auto* bar = new QHBoxLayout(FToolBar);
    // OK goes through OkClick, which may refuse; Cancel ends the dialog at once, and what was
    // typed stays in the widgets without reaching the model.
    connect(AddButton(*bar, "&Ok", "btnOk"), &QPushButton::clicked, this, [this] { OkClick(); });
    connect(AddButton(*bar, "&Cancel", "btnCancel"), &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
    // The help topic is read at the click, from the model being edited, as the same button serves
    // one module after another.
    connect(AddButton(*bar, "&Help", "btnHelp"), &QPushButton::clicked, this,
            [this] { ShowHelpContext(FModel.HelpContext); });
    layout->addWidget(FToolBar);
    // Enter released in the caption acts as OK.
    connect(FCaption, &QLineEdit::returnPressed, this, [this] { OkClick(); });
}

// The one properties window, made at first use. The QPointer turns null when the window is
// deleted, so a later call would make a new one instead of returning a dead object.
TAForm_SPProperties& TAForm_SPProperties::Instance()
{
    static QPointer<TAForm_SPProperties> instance;
    if (!instance) {
        instance = new TAForm_SPProperties;
        // Freed with the program, before the application object goes.
        qAddPostRoutine([] { delete instance.data(); });
    }
    return *instance;
}

// At most one section is visible, as each one is compared with the same S; None hides them all. A
// new section needs its line here as well as its cases in Load and Store.
void TAForm_SPProperties::ShowSection(PropertySection S)
{
    FController->setVisible(S == PropertySection::Controller);
    FPicture->setVisible(S == PropertySection::Picture);
    FVoiced->setVisible(S == PropertySection::VoicedMidi);
    FMidiController->setVisible(S == PropertySection::MidiController);
    FTempo->setVisible(S == PropertySection::Tempo);
    FOneNumber->setVisible(S == PropertySection::OneNumber);
    FDelay->setVisible(S == PropertySection::OneSampleDelay);
    FNoise->setVisible(S == PropertySection::WhiteNoise);
    FAA->setVisible(S == PropertySection::AAOscillator);
    FReduction->setVisible(S == PropertySection::VoiceReduction);
    FCustom->setVisible(S == PropertySection::Custom);
    FEnvGen->setVisible(S == PropertySection::EnvGen);
    FDelayLength->setVisible(S == PropertySection::Delay);
    FEnvelope->setVisible(S == PropertySection::Envelope);
    FRamp->setVisible(S == PropertySection::RampOsc);
    FRelay->setVisible(S == PropertySection::MultiRelay);
    // Comes after the visibility changes, so that the window shrinks or grows to the section now
    // shown.
    adjustSize();
}

// Fills the common fields and then only those of the model's section. The window is reused, so
// what a case leaves unset is still there from an earlier module; a case has to set whatever can
// differ between modules of its kind.
void TAForm_SPProperties::Load(const ProcessorProperties& M)
{
    FName->setText(ToQString(M.Name));
    FCaption->setText(ToQString(M.Caption));
    FDescription->setPlainText(ToQString(M.Description));
    switch (M.Section) {
    case PropertySection::Controller: {
        // The view says which controls this kind of controller shows and how they are worded. A
        // label is shown and hidden together with its edit.
        const ControllerView& v = M.View;
        FValue->setText(ToQString(M.Value));
        FMin->setText(ToQString(M.Min));
        FMax->setText(ToQString(M.Max));
        FIncrement->setText(ToQString(M.Increment));
        // Every control is set for this kind, whatever the window showed before.
        FValue->setVisible(v.ValueShown);
        FValueLabel->setVisible(v.ValueShown);
        FMin->setVisible(v.MinShown);
        FMinLabel->setVisible(v.MinShown);
        // Max has no visibility flag in the view: it is shown for every controller, and only its
        // caption changes.
        FMaxLabel->setText(ToQString(v.MaxLabel));
        FIncrement->setVisible(v.IncrementShown);
        FIncrementLabel->setVisible(v.IncrementShown);
        FIncrementLabel->setText(ToQString(v.IncrementLabel));
        FSlider->setVisible(v.SliderShown);
        FSlider->setText(ToQString(v.SliderCaption));
        FSlider->setToolTip(ToQString(v.SliderHint));
        FHorizontal->setText(ToQString(v.HorizontalCaption));
        FHorizontal->setToolTip(ToQString(v.HorizontalHint));
        FFastUpdate->setVisible(v.FastUpdateShown);
        FMidiGroup->setVisible(v.MidiGroupShown);
        FVUMethod->setVisible(v.VUMethodShown);
        FVUMethodLabel->setVisible(v.VUMethodShown);
        FHorizontal->setChecked(M.Horizontal);
        FSlider->setChecked(M.Slider);
        FValueEdit->setChecked(M.ValueEdit);
        FShowCaption->setChecked(M.ShowCaption);
        FShowValue->setChecked(M.ShowValue);
        FFastUpdate->setChecked(M.FastUpdate);
        FControlOrder->setText(ToQString(M.ControlOrder));
        FMidiNumber->setText(ToQString(M.MidiNumber));
        // The choices come with the model, so each box is filled before its index is set; Store
        // later returns the index, not the text.
        Fill(FMidiType, M.MidiTypes, M.MidiType);
        Fill(FDataType, M.DataTypes, M.DataType);
        Fill(FVUMethod, M.VUMethods, M.VUMethod);
        FInPresets->setChecked(M.InPresets);
        break;
    }
    case PropertySection::Picture:
        Fill(FDrawStyle, M.DrawStyles, M.DrawStyle);
        FPictureTransparent->setChecked(M.PictureTransparent);
        break;
    case PropertySection::VoicedMidi:
        FMinKey->setText(ToQString(M.MinimumKey));
        FMaxKey->setText(ToQString(M.MaximumKey));
        // Gate and velocity modules share this section and differ in what they show. The checks
        // are set even when hidden, because Store reads them back either way and has to return
        // what the model had.
        FUseVelocity->setVisible(M.IsGate);
        FUseVelocity->setChecked(M.UseVelocity);
        for (QCheckBox* b : {FNoteOn, FNoteOff, FOnForOff})
            b->setVisible(M.IsVelocity);
        FNoteOn->setChecked(M.RespondToNoteOn);
        FNoteOff->setChecked(M.RespondToNoteOff);
        FOnForOff->setChecked(M.UseOnForOff);
        break;
    case PropertySection::MidiController:
        FControllerNumber->setText(ToQString(M.ControllerNumber));
        // A number that may not be edited is still shown, but greyed; Store then leaves the
        // model's number alone.
        FControllerNumber->setEnabled(M.ControllerNumberEnabled);
        FControllerMin->setText(ToQString(M.ControllerMin));
        FControllerMax->setText(ToQString(M.ControllerMax));
        break;
    case PropertySection::Tempo:
        FIncludeTempo->setChecked(M.IncludeTempoPercent);
        break;
    case PropertySection::OneNumber:
        FNumberLabel->setText(ToQString(M.NumberLabel));
        FNumber->setText(ToQString(M.NumberText));
        break;
    case PropertySection::OneSampleDelay:
        FInitialValue->setText(ToQString(M.InitialValue));
        FResetForNoteOn->setChecked(M.ResetForNoteOn);
        Fill(FUndenormalize, M.UndenormalizeKinds, M.Undenormalize);
        break;
    case PropertySection::WhiteNoise:
        FRandomSeed->setText(ToQString(M.RandomSeed));
        FNoiseAverage->setText(ToQString(M.NoiseAverage));
        FPureRandom->setChecked(M.PureRandom);
        break;
    case PropertySection::AAOscillator:
        FNyquist->setText(ToQString(M.NyquistAttenuation));
        FCutoff->setText(ToQString(M.IntegratorCutoff));
        break;
    case PropertySection::VoiceReduction:
        FVoiceTimeout->setText(ToQString(M.VoiceTimeout));
        break;
    case PropertySection::Custom:
        FInParentPanel->setChecked(M.InParentPanel);
        FIconTransparent->setChecked(M.IconTransparent);
        break;
    case PropertySection::EnvGen:
        FOnSections->setText(ToQString(M.OnSections));
        FReleaseSections->setText(ToQString(M.ReleaseSections));
        break;
    case PropertySection::Delay:
        FMaxDelay->setText(ToQString(M.MaxDelay));
        Fill(FTimeUnit, M.TimeUnits, M.TimeUnit);
        // Interpolate and Loop are hidden for modules without these options, yet still take the
        // model's values, so an OK returns them unchanged.
        FInterpolate->setVisible(M.DelayOptionsShown);
        FLoop->setVisible(M.DelayOptionsShown);
        FInterpolate->setChecked(M.Interpolate);
        FLoop->setChecked(M.Loop);
        break;
    case PropertySection::Envelope:
        FLogarithmic->setChecked(M.Logarithmic);
        break;
    case PropertySection::RampOsc:
        FRampCount->setText(ToQString(M.RampCount));
        FBandlimited->setChecked(M.Bandlimited);
        FBlend->setChecked(M.Blend);
        FTableLength->setText(ToQString(M.TableLength));
        FOversample->setText(ToQString(M.Oversample));
        break;
    case PropertySection::MultiRelay:
        FSectionCount->setText(ToQString(M.SectionCount));
        FSync->setChecked(M.Sync);
        break;
    // A module without settings of its own gets just the name, caption and description.
    case PropertySection::None:
        break;
    }
    // Shown last, when its fields are filled and the parts it does not use are hidden, so the size
    // is worked out from the final contents.
    ShowSection(M.Section);
}

// Reads back every section, not just the one on screen. Fields outside M.Section therefore hold
// whatever their widgets last held, perhaps from another module; only the common fields and those
// of M.Section speak for the module being edited.
void TAForm_SPProperties::Store(ProcessorProperties& M) const
{
    M.Name = Text(FName);
    M.Caption = Text(FCaption);
    M.Description = Text(FDescription);
    M.Value = Text(FValue);
    M.Min = Text(FMin);
    M.Max = Text(FMax);
    M.Increment = Text(FIncrement);
    M.Horizontal = FHorizontal->isChecked();
    M.Slider = FSlider->isChecked();
    M.ValueEdit = FValueEdit->isChecked();
    M.ShowCaption = FShowCaption->isChecked();
    M.ShowValue = FShowValue->isChecked();
    M.FastUpdate = FFastUpdate->isChecked();
    M.ControlOrder = Text(FControlOrder);
    M.MidiNumber = Text(FMidiNumber);
    // The boxes give an index into the lists the model brought along, or -1 when nothing is
    // selected.
    M.MidiType = FMidiType->currentIndex();
    M.DataType = FDataType->currentIndex();
    M.VUMethod = FVUMethod->currentIndex();
    M.InPresets = FInPresets->isChecked();
    M.DrawStyle = FDrawStyle->currentIndex();
    M.PictureTransparent = FPictureTransparent->isChecked();
    M.MinimumKey = Text(FMinKey);
    M.MaximumKey = Text(FMaxKey);
    M.UseVelocity = FUseVelocity->isChecked();
    M.RespondToNoteOn = FNoteOn->isChecked();
    M.RespondToNoteOff = FNoteOff->isChecked();
    M.UseOnForOff = FOnForOff->isChecked();
    // With the edit disabled, the number already in M is kept rather than parsed back from the
    // screen.
    if (M.ControllerNumberEnabled) M.ControllerNumber = Text(FControllerNumber);
    M.ControllerMin = Text(FControllerMin);
    M.ControllerMax = Text(FControllerMax);
    M.IncludeTempoPercent = FIncludeTempo->isChecked();
    M.NumberText = Text(FNumber);
    M.InitialValue = Text(FInitialValue);
    M.ResetForNoteOn = FResetForNoteOn->isChecked();
    M.Undenormalize = FUndenormalize->currentIndex();
    M.RandomSeed = Text(FRandomSeed);
    M.NoiseAverage = Text(FNoiseAverage);
    M.PureRandom = FPureRandom->isChecked();
    M.NyquistAttenuation = Text(FNyquist);
    M.IntegratorCutoff = Text(FCutoff);
    M.VoiceTimeout = Text(FVoiceTimeout);
    M.InParentPanel = FInParentPanel->isChecked();
    M.IconTransparent = FIconTransparent->isChecked();
    M.OnSections = Text(FOnSections);
    M.ReleaseSections = Text(FReleaseSections);
    M.MaxDelay = Text(FMaxDelay);
    M.TimeUnit = FTimeUnit->currentIndex();
    M.Interpolate = FInterpolate->isChecked();
    M.Loop = FLoop->isChecked();
    M.Logarithmic = FLogarithmic->isChecked();
    M.RampCount = Text(FRampCount);
    M.Bandlimited = FBandlimited->isChecked();
    M.Blend = FBlend->isChecked();
    M.TableLength = Text(FTableLength);
    M.Oversample = Text(FOversample);
    M.SectionCount = Text(FSectionCount);
    M.Sync = FSync->isChecked();
}

// Reads the widgets into a copy and takes it over only if it passes. On a refusal the window stays
// open with the typed text in place and FModel as it was, so the user can correct the entry or
// still cancel.
void TAForm_SPProperties::OkClick()
{
    // Starting from FModel keeps the fields that no widget holds, such as the section, the name
    // lists and the visibility flags.
    ProcessorProperties typed = FModel;
    Store(typed);
    if (!typed.Validate()) return;
    FModel = std::move(typed);
    SetModalResult(mrOk);
}

// Runs one edit from start to end: copies the model in, shows the window and copies the result out
// after OK alone. The window and FModel are shared, so one edit has to finish before the next
// begins.
bool TAForm_SPProperties::Edit(ProcessorProperties& Model)
{
    FModel = Model;
    Load(FModel);
    const bool ok = ShowModal() == mrOk;
    // The sections are hidden again so that the next module does not begin with this one's on
    // display.
    ShowSection(PropertySection::None);
    hide();
    // The caller's model is written only here; after Cancel it is exactly what was passed in.
    if (ok) Model = FModel;
    return ok;
}

// ---- port properties ----

TAForm_SPIOProperties::TAForm_SPIOProperties(PortProperties& Model) : FModel(Model)
{
    // The model is held by reference and has to outlive the dialog. It is made anew for each port,
    // so the fields are filled once, here.
    setWindowTitle(QStringLiteral("IO Properties"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    layout->addLayout(form);
    FName = AddEdit(*form, "Name", "edtName");
    FLabel = AddEdit(*form, "Label", "edtLabel");
    FDescription = Named(new QPlainTextEdit, "moDescription");
    form->addRow(new QLabel(QStringLiteral("Description")), FDescription);
    FType = AddEdit(*form, "Type", "edtType");
    // The type is shown for information; OkClick does not read it back.
    FType->setReadOnly(true);
    auto* bar = new QHBoxLayout;
    layout->addLayout(bar);
    connect(AddButton(*bar, "&Ok", "btnOk"), &QPushButton::clicked, this, [this] { OkClick(); });
    connect(AddButton(*bar, "&Cancel", "btnCancel"), &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
    // Enter in the label edit acts as OK, like Enter in the caption of the module properties.
    connect(FLabel, &QLineEdit::returnPressed, this, [this] { OkClick(); });
    FName->setText(ToQString(Model.Name));
    FLabel->setText(ToQString(Model.Label));
    FDescription->setPlainText(ToQString(Model.Description));
    FType->setText(ToQString(Model.TypeText));
}

// Changes a copy first, so a name or label that Validate turns down never reaches the caller's
// model and the dialog stays open.
void TAForm_SPIOProperties::OkClick()
{
    PortProperties typed = FModel;
    typed.Name = Text(FName);
    typed.Label = Text(FLabel);
    typed.Description = Text(FDescription);
    if (!typed.Validate()) return;
    FModel = typed;
    SetModalResult(mrOk);
}

// ---- design information ----

TAForm_SCDesignInfo::TAForm_SCDesignInfo(DesignInfo& Model) : FModel(Model)
{
    // Loads the model at the end of the constructor, once all the edits exist; OkClick writes them
    // back.
    setWindowTitle(QStringLiteral("Design Info"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    layout->addLayout(form);
    FDesigner = AddEdit(*form, "Author", "edtDesigner", "Name of Rizududiv Design Designer (The Author/Programmer).");
    FEmail = AddEdit(*form, "E-Mail", "edtEmail", "Email address of designer");
    FWebsite = AddEdit(*form, "Website", "edtWebsite", "Designers website - get more designs here");
    FCaption = AddEdit(*form, "Caption", "edtCaption",
                       "This is the caption that will be applied to rizududivs when the design is loaded .");
    FInfo = Named(new QPlainTextEdit, "moInfo1", "Extra information / instructions");
    form->addRow(new QLabel(QStringLiteral("Info")), FInfo);
    QLabel* idLabel = nullptr;
    FVSTId = AddEdit(*form, "VST Id", "edtVSTid", nullptr, &idLabel);
    auto* note =
        Named(new QLabel(QStringLiteral("A four letter ID for your plugin when saved as VST. Only change it if "
                                        "there is a specific need to. The default was randomally generated.")),
              "lblVSTidNote");
    note->setWordWrap(true);
    form->addRow(note);
    // The ID's edit, caption and note appear or vanish together. The casts give the list one
    // element type, as a braced list of different pointer types would not compile.
    for (QWidget* w : {static_cast<QWidget*>(FVSTId), static_cast<QWidget*>(idLabel), static_cast<QWidget*>(note)})
        w->setVisible(Model.ShowVSTId);
    auto* bar = new QHBoxLayout;
    layout->addLayout(bar);
    connect(AddButton(*bar, "&Ok", "btnOk"), &QPushButton::clicked, this, [this] { OkClick(); });
    connect(AddButton(*bar, "&Cancel", "btnCancel"), &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
    AddButton(*bar, "&Help", "btnHelp");
    FDesigner->setText(ToQString(Model.Designer));
    FEmail->setText(ToQString(Model.Email));
    FWebsite->setText(ToQString(Model.Website));
    FCaption->setText(ToQString(Model.Caption));
    FInfo->setPlainText(ToQString(Model.Info));
    FVSTId->setText(ToQString(Model.VSTId));
}

// Takes the fields as typed, with no check, and always closes. A hidden VST ID comes back as the
// text it was loaded with, so designs that do not show it keep theirs.
void TAForm_SCDesignInfo::OkClick()
{
    FModel.Designer = Text(FDesigner);
    FModel.Email = Text(FEmail);
    FModel.Website = Text(FWebsite);
    FModel.Caption = Text(FCaption);
    FModel.Info = Text(FInfo);
    FModel.VSTId = Text(FVSTId);
    SetModalResult(mrOk);
}

// ---- design settings ----

TAForm_SCDSettings::TAForm_SCDSettings(DesignSettings& Model) : FModel(Model)
{
    setWindowTitle(QStringLiteral("Rizududiv Design Settings"));
    auto* layout = new QVBoxLayout(this);
    // Makes a titled pair of radio buttons whose position is the stored value: the first stands
    // for 0, the second for 1. The object names follow the same rule, so the buttons of
    // rgFeedbackMethod are rgFeedbackMethod0 and rgFeedbackMethod1.
    auto group = [&](const char* Caption, const char* Name, const char* A, const char* B, QRadioButton** Buttons) {
        // Radio buttons exclude each other among siblings, so each pair needs its own box; in a
        // common parent a choice of feedback would clear the other setting.
        auto* box = Named(new QGroupBox(QString::fromUtf8(Caption)), Name);
        auto* inner = new QVBoxLayout(box);
        Buttons[0] = Named(new QRadioButton(QString::fromUtf8(A)), (std::string(Name) + "0").c_str());
        Buttons[1] = Named(new QRadioButton(QString::fromUtf8(B)), (std::string(Name) + "1").c_str());
        inner->addWidget(Buttons[0]);
        inner->addWidget(Buttons[1]);
        layout->addWidget(box);
    };
    group("Feedback", "rgFeedbackMethod", "Calculate feedback for every sample - slower",
          "Calculate feedback as buffer - not accurate", FFeedback);
    group("Feedback Un-Denormalization", "rgUndenormalizationMethod", "Test Bits", "Add Noise", FUndenormalization);
    auto* bar = new QHBoxLayout;
    layout->addLayout(bar);
    connect(AddButton(*bar, "Ok", "btnOk"), &QPushButton::clicked, this, [this] {
        // Testing the second button is enough, since one of the two is always checked after Show.
        FModel.FeedbackMethod = FFeedback[1]->isChecked() ? 1 : 0;
        FModel.UndenormalizationMethod = FUndenormalization[1]->isChecked() ? 1 : 0;
        SetModalResult(mrOk);
    });
    connect(AddButton(*bar, "Cancel", "btnCancel"), &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
    // Only the buttons move: the defaults reach the model with OK, and Cancel still leaves the old
    // settings.
    connect(AddButton(*bar, "Defaults", "btnDefaults"), &QPushButton::clicked, this, [this] {
        DesignSettings defaults;
        defaults.Defaults();
        Show(defaults);
    });
    Show(Model);
}

// Puts settings on the buttons, for the model at the start and for the defaults later. Any value
// other than 0 selects the second button, so a stored 2 is shown like 1 and is written back as 1
// on OK.
void TAForm_SCDSettings::Show(const DesignSettings& M)
{
    FFeedback[M.FeedbackMethod != 0 ? 1 : 0]->setChecked(true);
    FUndenormalization[M.UndenormalizationMethod != 0 ? 1 : 0]->setChecked(true);
}

// ---- custom sample rate ----

TfrmCustomSamplerate::TfrmCustomSamplerate(CustomSampleRate& Model) : FModel(Model)
{
    // The edit, the list and the step buttons all work on one rate, FModel.Text. That is the
    // caller's model, so it changes with each step or choice; after Cancel the caller has to go by
    // the answer, not by the text.
    setWindowTitle(QStringLiteral("Custom Samplerate..."));
    auto* layout = new QVBoxLayout(this);
    FRate = Named(new QLineEdit(ToQString(Model.Text)), "edtSamplerate");
    layout->addWidget(FRate);
    // Shows the model's rates in their own order, because the row number is what ChooseRate is
    // given.
    FRates = Named(new QListWidget, "lbRate");
    for (const std::string& r : Model.Rates)
        FRates->addItem(ToQString(r));
    layout->addWidget(FRates);
    for (const char* text :
         {"The unit is Hertz(Hz). 44100 is the rate for CD's. You can get a much brighter sound with higher rates up "
          "to "
          "the MegaHertz range if your PC can handle the overload.",
          "Sound is processed at the specified rate, then converted to the soundcard rate at the output. ",
          "More memory and CPU power is required for higher rates. Example: 880 Khz will not work to good with less "
          "than 1 Gig of RAM and 3Ghz of CPU speed, while 192 Khz will overload a 1Ghz CPU using multiple plugins."}) {
        auto* label = new QLabel(QString::fromUtf8(text));
        label->setWordWrap(true);
        layout->addWidget(label);
    }
    auto* bar = new QHBoxLayout;
    layout->addLayout(bar);
    // The three buttons differ only in the model method they pass to Step.
    connect(AddButton(*bar, "X 2", "btnX2"), &QPushButton::clicked, this, [this] { Step(&CustomSampleRate::Times2); });
    connect(AddButton(*bar, "X 0.5", "btnX05"), &QPushButton::clicked, this, [this] { Step(&CustomSampleRate::Half); });
    connect(AddButton(*bar, "X 1.5", "btnX15"), &QPushButton::clicked, this,
            [this] { Step(&CustomSampleRate::TimesOneAndAHalf); });
    // Follows the keyboard as well as the mouse, as it reacts to the current row and not to a
    // click. The row is -1 when the list has no current item.
    connect(FRates, &QListWidget::currentRowChanged, this, [this](int Row) {
        FModel.ChooseRate(Row);
        FRate->setText(ToQString(FModel.Text));
    });
    // The edit is copied to the model first, as it may hold a typed rate that no button or row has
    // set. If Ok turns it down the dialog stays open.
    connect(AddButton(*bar, "&Ok", "btnOk"), &QPushButton::clicked, this, [this] {
        FModel.Text = Text(FRate);
        if (FModel.Ok()) SetModalResult(mrOk);
    });
    connect(AddButton(*bar, "&Cancel", "btnCancel"), &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
}

// Applies one of the model's changes to the rate on screen. The text is read before the change, so
// a rate just typed is what gets multiplied, and written after it, so that pressing the button
// again goes on from the result.
void TfrmCustomSamplerate::Step(void (CustomSampleRate::*Change)())
{
    FModel.Text = Text(FRate);
    (FModel.*Change)();
    FRate->setText(ToQString(FModel.Text));
}

// ---- about box ----

TAForm_AboutCard::TAForm_AboutCard(const std::string& Name, const std::string& Author, const std::string& Version,
                                   const std::string& About)
{
    setWindowTitle(QStringLiteral("About ..."));
    auto* layout = new QVBoxLayout(this);
    // Adds a line of text that also closes the box when clicked: the form filters the label's
    // events, and eventFilter looks for the press.
    auto label = [&](const std::string& Text, const char* ObjectName, const char* Hint) {
        auto* l = Named(new QLabel(ToQString(Text)), ObjectName, Hint);
        l->installEventFilter(this);
        layout->addWidget(l);
    };
    label(Name, "lblName", "Name of the Rizududiv");
    label("Author : " + Author, "lblAuthor", "Author");
    label("Version : " + Version, "lblVersion", "Version of Rizududiv");
    auto* memo = Named(new QPlainTextEdit(ToQString(About)), "moAbout");
    memo->setReadOnly(true);
    // Return goes to the dialog's default button, not into the memo.
    memo->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(memo);
    auto* bar = new QHBoxLayout;
    bar->addStretch();
    layout->addLayout(bar);
    QPushButton* ok = AddButton(*bar, "&Ok", "btnOk");
    // AddButton turns auto-default off, so the button is made the default explicitly for Return to
    // reach it.
    ok->setDefault(true);
    ok->setFocus();
    connect(ok, &QPushButton::clicked, this, [this] { SetModalResult(mrOk); });
}

// Escape is answered here with mrCancel, so the modal loop ends by the same route as with OK;
// other keys go on to the base form.
void TAForm_AboutCard::keyPressEvent(QKeyEvent* Event)
{
    if (Event->key() == Qt::Key_Escape) {
        SetModalResult(mrCancel);
        return;
    }
    KitForm::keyPressEvent(Event);
}

// Sees the labels' events before the labels do. A press of whichever mouse button closes the box
// and is consumed by the true answer; everything else, such as the events behind the tooltips,
// passes through.
bool TAForm_AboutCard::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Event->type() == QEvent::MouseButtonPress) {
        SetModalResult(mrOk);
        return true;
    }
    return KitForm::eventFilter(Watched, Event);
}

// A press on the bare form closes the box just as one on a label does.
void TAForm_AboutCard::mousePressEvent(QMouseEvent*) { SetModalResult(mrOk); }

// Returns once the box is closed. Its result is dropped, because there is nothing to accept or
// undo.
void ShowCardAbout(const std::string& Name, const std::string& Author, const std::string& Version,
                   const std::string& About)
{
    TAForm_AboutCard form(Name, Author, Version, About);
    form.ShowModal();
}

// Each hook shows its dialog and answers true only for mrOk, so closing a dialog in another way
// counts as a refusal.
void InstallDesignerDialogs()
{
    DesignerDialogWindows& w = DialogWindows();
    // The properties window is the shared one, fetched when a module is first edited and not at
    // installation, so start-up makes no window.
    w.ProcessorProperties = [](ProcessorProperties& M) { return TAForm_SPProperties::Instance().Edit(M); };
    // The dialog here and in the hooks below is a temporary that lives until the comparison is
    // done; its OK handler has written to M by then.
    w.PortProperties = [](PortProperties& M) { return TAForm_SPIOProperties(M).ShowModal() == mrOk; };
    w.DesignInfo = [](DesignInfo& M) { return TAForm_SCDesignInfo(M).ShowModal() == mrOk; };
    w.DesignSettings = [](DesignSettings& M) { return TAForm_SCDSettings(M).ShowModal() == mrOk; };
    w.CustomSampleRate = [](CustomSampleRate& M) { return TfrmCustomSamplerate(M).ShowModal() == mrOk; };
}

} // namespace sct
