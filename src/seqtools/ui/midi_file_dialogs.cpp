/*
 * Holds the forms for converting a MIDI file, exporting to MIDI and watching an audio export, and
 * installs them as hooks so that song code can call them without knowing the widgets. The two
 * option forms share one pattern: Prepare loads the stored settings, the form runs modally, its Ok
 * button stores them, and the hook copies the choices out. The progress window is not modal; the
 * export drives it through four hooks, which share one window pointer and one input block held in
 * function-local statics.
 */
#include "seqtools/ui/midi_file_dialogs.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QPointer>
#include <QtGui/QCloseEvent>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>

#include "audiofiles/audio_files_history.h"
#include "foundation/file_utils.h"
#include "foundation/folders.h"
#include "foundation/settings.h"
#include "foundation/text_conversions.h"
#include "platform/colour.h"
#include "platform/path_lookup.h"
#include "platform/qt/qt_strings.h"
#include "platform/user_interface.h"
#include "playback/audio_export.h"
#include "rack/midi_conversion.h"
#include "seqtools/ui/dialog_parts.h"
#include "widgets/ui/quick_buttons.h"
#include "widgets/ui/window_input_block.h"

namespace {

using plat::qt::FromQString;
using plat::qt::ToQString;

constexpr int32_t kHelpImportMidi = 1333;
constexpr const char* kImportSection = "IMPORTMIDI";
constexpr const char* kExportSection = "MIDIEXPORT";
constexpr const char* kExportKey = "EXPORT_TRACKS_TYPE";
constexpr int32_t kProgressSteps = 1000;
constexpr int kButtonWidth = 90;

// The order is fixed: a button's index is stored under HOW and cast straight to
// song::MidiConvertMode.
constexpr const char* kModeCaptions[] = {"Create one multi-channel plugin, and link all tracks to it",
                                         "Create a sampler plugin for each track",
                                         "Link each track to the external MIDI device or soundcard"};

// The check boxes of "Convert Midi File": key, read default and "Defaults" value.
struct CheckRow {
    // Points to the form's member that holds the box, so one loop can create the boxes and others
    // can load, reset and store them.
    QCheckBox* TfrmImportMidiFile::*box;
    const char* name;
    const char* caption;
    const char* key;
    // The two can differ. With nothing stored, cbNoRecreateQD starts unticked, yet the "Defaults"
    // button ticks it.
    bool read, reset;
};
constexpr CheckRow kChecks[] = {
    {&TfrmImportMidiFile::IncludeBlank, "cbIncludeBlank", "Include tracks with no events", "IncludeBlank", false,
     false},
    {&TfrmImportMidiFile::Connect, "cbConnect", "Connect any created plugins to master plugin", "Connect", true, true},
    {&TfrmImportMidiFile::SearchPatches, "cbSearchPatches", "Search for program change controllers at start of track",
     "SearchPatches", false, true},
    {&TfrmImportMidiFile::NoClearSampler, "cbNoClearSampler", "Only load the SoundFont if none already loaded",
     "NoClearSampler", false, false},
    {&TfrmImportMidiFile::ClearSynth, "cbClearSynth", "Clear All Plugins From Synth", "ClearSynth", true, true},
    {&TfrmImportMidiFile::NoRecreate, "cbNoRecreateQD", "Dont create a Melodrum plugin if one is already loaded",
     "NoRecreateQD", false, true},
    {&TfrmImportMidiFile::RemoveSystemCC, "cbRemoveSystemCC",
     "Remove system controllers like \"Reset All Controllers\" And \"All Sound Off\"", "RemoveSystemCC", true, true},
};

// Pairs of caption and patterns parted by bars; semicolons part the patterns within a pair.
constexpr const char* kBankFilter = "Sampler Fonts(*.sf2,*.dls,*.lb2)|*.sf2;*.dls;*.lb2;*.wbf|SoundFonts(*.sf2)|*.sf2|"
                                    "Lyrabanks(*.lb2,*.wbf)|*.wbf;*.lb2";

} // namespace

TfrmImportMidiFile::TfrmImportMidiFile(QWidget* parent) : TQuickForm(parent)
{
    // Where the sampler keeps it (its bank history), so that both list the same banks.
    if (!DataFolder.empty()) RecentBanksFile = fnd::IncludeSlash(DataFolder) + "SamplerConfig/samplerFiles.txt";
    setWindowTitle("Convert Midi File");
    auto* layout = new QVBoxLayout(this);
    auto* modes = new QGroupBox("Import Mode", this);
    auto* modeLayout = new QVBoxLayout(modes);
    for (int i = 0; i < 3; ++i) {
        Modes[i] = new QRadioButton(kModeCaptions[i], modes);
        Modes[i]->setObjectName(QString("rbMode%1").arg(i));
        modeLayout->addWidget(Modes[i]);
        // No button is ticked in the constructor, so UpdateEnabled cannot run before OptionsGroup
        // and the controls in it exist. The first tick comes from Prepare.
        connect(Modes[i], &QRadioButton::toggled, this, [this] { UpdateEnabled(); });
    }
    layout->addWidget(modes);

    OptionsGroup = new QGroupBox("Options", this);
    OptionsGroup->setObjectName("gbOptions");
    auto* grid = new QGridLayout(OptionsGroup);
    grid->addWidget(new QLabel("General MIDI SoundFont (for example gm.sf2, GeneralUser.sf2):", OptionsGroup), 0, 0, 1,
                    3);
    BankEdit = new QLineEdit(OptionsGroup);
    BankEdit->setObjectName("edtSoundFont");
    grid->addWidget(BankEdit, 1, 0);
    auto* browse = kit::MakeQuickButtonX(OptionsGroup, "btnBrowse", "...", 30);
    browse->OnClick = [this](kit::QuickButtonBase&) { ChooseBank(); };
    grid->addWidget(browse, 1, 1);
    auto* recent = kit::MakeQuickButtonX(OptionsGroup, "btnRecent", "Choose Recent...", kButtonWidth);
    // The button is passed along because the menu opens at its position.
    recent->OnClick = [this, recent](kit::QuickButtonBase&) { ChooseRecent(recent); };
    grid->addWidget(recent, 1, 2);
    NoSoundFont = new QLabel(ToQString(rack::NoConversionSoundFontText()), OptionsGroup);
    NoSoundFont->setObjectName("lblNoSoundFont");
    NoSoundFont->setWordWrap(true);
    NoSoundFont->hide();
    grid->addWidget(NoSoundFont, 2, 0, 1, 3);
    grid->addWidget(new QLabel("Percussion channel", OptionsGroup), 3, 0);
    DrumChannel = new QSpinBox(OptionsGroup);
    DrumChannel->setObjectName("seDrumChannel");
    DrumChannel->setRange(1, 16);
    grid->addWidget(DrumChannel, 3, 1);
    int row = 4;
    for (const CheckRow& c : kChecks) {
        auto* box = new QCheckBox(c.caption, OptionsGroup);
        box->setObjectName(c.name);
        // Stores the new box in the member that the row names; Options and UpdateEnabled use these
        // members directly.
        this->*c.box = box;
        grid->addWidget(box, row++, 0, 1, 3);
        connect(box, &QCheckBox::toggled, this, [this] { UpdateEnabled(); });
    }
    layout->addWidget(OptionsGroup);

    auto* extra = new QHBoxLayout;
    auto* hint = kit::MakeQuickButtonX(this, "btnHint", "Hint...", kButtonWidth);
    hint->OnClick = [](kit::QuickButtonBase&) {
        ShowInfoMessage("A small General MIDI SoundFont is enough to hear an imported song; larger General MIDI "
                        "SoundFonts sound better. Debian packages such as fluid-soundfont-gm install one.");
    };
    auto* defaults = kit::MakeQuickButtonX(this, "btnDefaults", "Defaults", kButtonWidth);
    defaults->OnClick = [this](kit::QuickButtonBase&) { SetDefaults(); };
    extra->addWidget(hint);
    extra->addWidget(defaults);
    extra->addStretch();
    layout->addLayout(extra);
    tools::AddDialogButtons(this, layout, kHelpImportMidi, [this] { Accept(); });
}

// Gives the index of the ticked button, or 0 when none is ticked, as before Prepare has run.
int32_t TfrmImportMidiFile::Mode() const
{
    for (int i = 0; i < 3; ++i)
        if (Modes[i]->isChecked()) return i;
    return 0;
}

// Must run before the form is shown, since the constructor leaves the modes unticked and the bank
// empty.
void TfrmImportMidiFile::Prepare()
{
    // Each setChecked below may fire toggled. The flag holds UpdateEnabled back until all controls
    // are loaded, and then it runs once.
    loading_ = true;
    const std::string stored = IniReadStr(kImportSection, "SoundFont", "");
    const std::string found = rack::ConversionSoundFont();
    // A stored bank wins over the one found on the machine. The notice depends on the found one
    // alone, so it can show beside a stored path.
    BankEdit->setText(ToQString(stored.empty() ? found : stored));
    NoSoundFont->setVisible(found.empty());
    // The clamp keeps a damaged setting inside the array: 7 becomes 2 and -1 becomes 0. With
    // nothing stored, the external device mode is ticked.
    Modes[std::clamp(IniReadInt(kImportSection, "HOW", 2), 0, 2)]->setChecked(true);
    DrumChannel->setValue(IniReadInt(kImportSection, "DRUMCHANNEL", 10));
    for (const CheckRow& c : kChecks)
        (this->*c.box)->setChecked(IniReadBool(kImportSection, c.key, c.read));
    loading_ = false;
    UpdateEnabled();
}

// Changes the controls only. The stored settings stay as they are until Accept, so cancelling
// afterwards still keeps the old ones.
void TfrmImportMidiFile::SetDefaults()
{
    loading_ = true;
    const std::string found = rack::ConversionSoundFont();
    BankEdit->setText(ToQString(found));
    NoSoundFont->setVisible(found.empty());
    Modes[0]->setChecked(true);
    DrumChannel->setValue(10);
    for (const CheckRow& c : kChecks)
        (this->*c.box)->setChecked(c.reset);
    loading_ = false;
    UpdateEnabled();
}

void TfrmImportMidiFile::UpdateEnabled()
{
    // Prepare and SetDefaults call again once they have cleared the flag.
    if (loading_) return;
    // The options concern plugins, so the external device mode hides the whole group.
    const bool cards = Mode() != int32_t(song::MidiConvertMode::ExternalDevice);
    // isVisibleTo asks whether the group would show if the form did. isVisible would be false for
    // as long as the form is not yet on screen, as during Prepare, and the comparison would go
    // wrong.
    if (OptionsGroup->isVisibleTo(this) != cards) {
        OptionsGroup->setVisible(cards);
        // The form fits its shown parts again, or the buttons are squeezed to nothing.
        adjustSize();
    }
    for (QWidget* w : std::initializer_list<QWidget*>{BankEdit, IncludeBlank, Connect})
        w->setEnabled(cards);
}

void TfrmImportMidiFile::ChooseBank()
{
    plat::FileDialogOptions o;
    o.title = "Choose A GM SoundFont";
    o.filter = kBankFilter;
    o.initialDir = IniReadStr("PATHS", "SAMPLER", "");
    o.mustExist = true;
    std::string file;
    if (!plat::CurrentUserInterface().ChooseOpenFile(o, file)) return;
    // Recorded as soon as a file is picked, so it stays in the history even if the form is then
    // cancelled.
    if (!RecentBanksFile.empty()) AddFileToHistory(file, RecentBanksFile);
    // Keeps the folder with its slash: "/banks/gm.sf2" gives "/banks/". For a name without a
    // slash, npos + 1 wraps to 0 and the result is empty.
    IniWriteStr("PATHS", "SAMPLER", file.substr(0, file.find_last_of('/') + 1));
    BankEdit->setText(ToQString(file));
}

void TfrmImportMidiFile::ChooseRecent(QWidget* button)
{
    TAudioFilesHistory history;
    // A missing file is normal before the first bank is used; the history is then left empty.
    if (!RecentBanksFile.empty() && plat::FileExists(RecentBanksFile)) history.LoadFromFile(RecentBanksFile);
    std::vector<std::pair<std::string, std::string>> entries; // path and hint
    // Tag is the entry's index in xFiles, which holds the path that goes into the edit.
    for (const files::HistoryMenuItem& item : history.BuildMenu())
        entries.emplace_back(history.xFiles[size_t(item.Tag)], item.Hint);
    // The SoundFont installed on the machine is offered too, used or not.
    if (const std::string found = rack::ConversionSoundFont();
        !found.empty() && std::none_of(entries.begin(), entries.end(), [&](const auto& e) { return e.first == found; }))
        entries.emplace_back(found, found);
    if (entries.empty()) {
        ShowInfoMessage("No soundfonts used yet!");
        return;
    }
    // Not modal: the form stays in charge; the menu goes when it closes.
    auto* menu = new QMenu(this);
    menu->setObjectName("pmRecentBanks");
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (const auto& [file, hint] : entries) {
        const QString path = ToQString(file);
        QAction* a = menu->addAction(path);
        a->setToolTip(ToQString(hint));
        // The path is captured by value because popup returns at once, and entries is gone before
        // an item can be clicked.
        connect(a, &QAction::triggered, this, [this, path] { BankEdit->setText(path); });
    }
    menu->popup(button->mapToGlobal(QPoint(0, 0)));
}

// Reads the controls as they stand and checks nothing; Accept has tested the bank before the form
// can end with mrOk.
song::MidiConvertOptions TfrmImportMidiFile::Options() const
{
    song::MidiConvertOptions o;
    o.Mode = song::MidiConvertMode(Mode());
    o.BankFile = FromQString(BankEdit->text());
    o.PercussionChannel = DrumChannel->value();
    o.IncludeEmptyTracks = IncludeBlank->isChecked();
    o.ConnectToMaster = Connect->isChecked();
    o.ClearRack = ClearSynth->isChecked();
    o.OnlyLoadBankWhenNone = NoClearSampler->isChecked();
    o.ReuseMultiChannelCard = NoRecreate->isChecked();
    o.RemoveSystemControllers = RemoveSystemCC->isChecked();
    return o;
}

// Checks first and stores afterwards, so a refused bank leaves the settings untouched and the form
// open.
void TfrmImportMidiFile::Accept()
{
    const std::string bank = FromQString(BankEdit->text());
    // The external device mode needs no SoundFont, so there an empty or missing path passes and is
    // stored as it is.
    if (Mode() != int32_t(song::MidiConvertMode::ExternalDevice) && (bank.empty() || !plat::FileExists(bank))) {
        ShowErrorMessage("The specified SoundFont does not exist!");
        return;
    }
    IniWriteStr(kImportSection, "SoundFont", bank);
    IniWriteInt(kImportSection, "HOW", Mode());
    IniWriteInt(kImportSection, "DRUMCHANNEL", DrumChannel->value());
    for (const CheckRow& c : kChecks)
        IniWriteBool(kImportSection, c.key, (this->*c.box)->isChecked());
    SetModalResult(mrOk);
}

TfrmExportMIDI::TfrmExportMIDI(QWidget* parent) : TQuickForm(parent)
{
    setWindowTitle("Export to MIDI");
    auto* layout = new QVBoxLayout(this);
    auto* group = new QGroupBox("Specify how to export the tracks", this);
    auto* inner = new QVBoxLayout(group);
    // The stored number is the enum value from Mode, and Prepare uses it as an index into Types.
    // The order here therefore has to match the values of song::MidiExportMode.
    const char* captions[] = {"Make one track for each channel", "Just export the tracks as they are"};
    for (int i = 0; i < 2; ++i) {
        Types[i] = new QRadioButton(captions[i], group);
        Types[i]->setObjectName(QString("rbType%1").arg(i));
        inner->addWidget(Types[i]);
    }
    layout->addWidget(group);
    tools::AddDialogButtons(this, layout, 0, [this] {
        IniWriteInt(kExportSection, kExportKey, int32_t(Mode()));
        SetModalResult(mrOk);
    });
}

// Falls back to index 1, the tracks as they are. The clamp keeps other stored numbers inside the
// array.
void TfrmExportMIDI::Prepare() { Types[std::clamp(IniReadInt(kExportSection, kExportKey, 1), 0, 1)]->setChecked(true); }

song::MidiExportMode TfrmExportMIDI::Mode() const
{
    // Anything but the first button, even none ticked, counts as AsTheyAre.
    return Types[0]->isChecked() ? song::MidiExportMode::PerChannel : song::MidiExportMode::AsTheyAre;
}

TAForm_ExportProgress::TAForm_ExportProgress(QWidget* parent) : TQuickForm(parent)
{
    setWindowTitle("Export To Audio File");
    SetColor(clBlack);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel("Exporting Audio - Please Hold", this));
    auto* grid = new QGridLayout;
    // Adds a line with the caption on the left and returns the empty label on the right, which
    // UpdateProgress or SetFormat fills.
    const auto row = [&](int r, const char* caption, const char* name) {
        grid->addWidget(new QLabel(caption, this), r, 0);
        auto* value = new QLabel(this);
        value->setObjectName(name);
        grid->addWidget(value, r, 1);
        return value;
    };
    TimeDoneLabel = row(0, "Time Done", "lblTimeDone");
    TimeTakenLabel = row(1, "Actual Time Taken", "lblTimeTaken");
    BytesDoneLabel = row(2, "Bytes Done", "lblBytesDone");
    FormatLabel = row(3, "Format", "lblFormat");
    layout->addLayout(grid);
    Bar = new QProgressBar(this);
    Bar->setObjectName("pbProgress");
    Bar->setRange(0, kProgressSteps);
    layout->addWidget(Bar);
    auto* stop = kit::MakeQuickButtonX(this, "btnStop", "Stop", kButtonWidth);
    // Only raises a flag. The export has to ask for it through the StopRequested hook, and the
    // window stays until HideProgress.
    stop->OnClick = [this](kit::QuickButtonBase&) { StopRequested = true; };
    layout->addWidget(stop);
}

void TAForm_ExportProgress::SetFormat(const std::string& text) { FormatLabel->setText(ToQString(": " + text)); }

void TAForm_ExportProgress::UpdateProgress()
{
    // After a stop the figures and the bar freeze at their last state.
    if (StopRequested) return;
    std::string text;
    FormatThousands(BytesDone, text);
    BytesDoneLabel->setText(ToQString(": " + text));
    MsToTimeText(TimeDone, text);
    TimeDoneLabel->setText(ToQString(": " + text));
    MsToTimeText(TimeTaken, text);
    TimeTakenLabel->setText(ToQString(": " + text));
    // Keeps the bar and the colour sums in range even if the export reports slightly more than 1.
    const float f = std::clamp(Fraction, 0.0f, 1.0f);
    Bar->setValue(int(std::lround(f * kProgressSteps)));
    const int a = int(std::lround(f * 127));
    // Shifts the background from grey to blue as the export advances. At 0 it is 128, 128, 128. At
    // one half a is 64, which gives 136, 132, 192; at the end a is 127, which gives 143, 135, 255.
    // No sum passes 255, so the casts do not wrap.
    SetColor(RGB(uint8_t(128 + ((a >> 3) & 31)), uint8_t(128 + ((a >> 4) & 15)), uint8_t(128 + a)));
    update();
}

// The window cannot be closed while the export runs, unless Stop was pressed first. HideProgress
// is not affected, as deleting a widget sends no close event.
void TAForm_ExportProgress::closeEvent(QCloseEvent* event)
{
    if (StopRequested)
        TQuickForm::closeEvent(event);
    else
        event->ignore();
}

namespace {

// QPointer turns null by itself when the window is destroyed, so the hooks can test it and never
// hold a dangling pointer.
QPointer<TAForm_ExportProgress>& ProgressWindowCell()
{
    static QPointer<TAForm_ExportProgress> window;
    return window;
}

// While the export renders, the windows behind the progress window take no input: the song
// must not change under the render. They keep their look and stay where they are.
std::unique_ptr<kit::WindowInputBlock>& ProgressBlockCell()
{
    static std::unique_ptr<kit::WindowInputBlock> block;
    return block;
}

} // namespace

namespace tools {

void InstallExportProgressWindow()
{
    auto& hooks = song::ExportAudioHooks();
    hooks.ShowProgress = [](const std::string& Format) {
        // Removes a window left from an earlier export; deleting null does nothing.
        delete ProgressWindowCell().data();
        // The window has no parent to delete it, so HideProgress or the next ShowProgress does.
        auto* window = new TAForm_ExportProgress;
        window->setObjectName("AForm_ExportProgress");
        window->SetFormat(Format);
        ProgressBlockCell() = std::make_unique<kit::WindowInputBlock>(window);
        window->show();
        window->UpdateProgress();
        ProgressWindowCell() = window;
    };
    hooks.UpdateProgress = [](const song::ExportProgress& Progress) {
        TAForm_ExportProgress* window = ProgressWindowCell();
        // Updates that come when no window exists are dropped.
        if (!window) return;
        window->Fraction = Progress.Fraction;
        window->TimeDone = Progress.TimeDone;
        window->TimeTaken = Progress.TimeTaken;
        window->BytesDone = Progress.BytesDone;
        window->UpdateProgress();
        // Lets Qt repaint and deliver a click on Stop while the export keeps this thread busy. A
        // handler may run here, so the window is not touched afterwards.
        QCoreApplication::processEvents();
    };
    hooks.StopRequested = [] {
        TAForm_ExportProgress* window = ProgressWindowCell();
        // Without a window the answer is false, so an export that shows none is not stopped.
        return window && window->StopRequested;
    };
    hooks.HideProgress = [] {
        // The block was built around the window, so it is released while that window still exists.
        ProgressBlockCell().reset();
        delete ProgressWindowCell().data();
    };
}

// Null when no progress window is open.
TAForm_ExportProgress* ExportProgressWindow() { return ProgressWindowCell(); }

void InstallMidiFileDialogs()
{
    auto& hooks = song::MidiHooks();
    // Returning false means cancelled, and options is then left as the caller passed it.
    hooks.ExportOptions = [](song::MidiExportOptions& options) {
        auto form = std::make_unique<TfrmExportMIDI>();
        form->Prepare();
        if (form->ShowModal() != mrOk) return false;
        options.Mode = form->Mode();
        return true;
    };
    hooks.ConvertOptions = [](song::MidiConvertOptions& options) {
        auto form = std::make_unique<TfrmImportMidiFile>();
        form->Prepare();
        if (form->ShowModal() != mrOk) return false;
        // Replaces the whole struct, so values the caller had set in it before do not survive an
        // Ok.
        options = form->Options();
        return true;
    };
}

} // namespace tools
