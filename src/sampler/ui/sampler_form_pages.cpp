// The pages and the bank bar the sampler window is built of.

#include "sampler/ui/sampler_form.h"

#include <QApplication>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <tuple>

#include <QCheckBox>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QPainter>
#include <QScrollArea>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "audiofiles/audio_files_history.h"
#include "foundation/application.h"
#include "foundation/settings.h"
#include "platform/qt/qt_canvas.h"
#include "platform/user_interface.h"
#include "sampler/sample_io.h"
#include "sampler/sampler.h"
#include "foundation/help_topics.h"
#include "sampler/sampler_hooks.h"
#include "sampler/wave_view.h"
#include "sampler/ui/envelope_graph_view.h"
#include "sampler/ui/midi_bank_form.h"
#include "sampler/ui/sample_files_dialog.h"
#include "sampler/ui/sampler_form_helpers.h"
#include "sampler/ui/select_samples_form.h"
#include "sampler/ui/sound_font_info_form.h"
#include "song/rack_interface.h"
#include "song/sequencer.h"
#include "song/song_hooks.h"
#include "widgets/ui/audio_edit.h"
#include "widgets/ui/quick_controls.h"

using namespace smpui::form;

namespace {

// Builds the widgets of the sampler window: the notice for when no bank is loaded, the bank bar
// with its menu, and the info, samples and instruments pages. Each builder creates its widgets,
// keeps those needed later in fields of the form and ties their signals to the form's handlers.
// The page builders return a page without a parent, so the caller has to place it. Handlers of
// lists and combos that code also refills stay quiet while FUpdating is not 0. The instruments
// page hosts the zone editor, which BuildZoneEditor fills before the tab signal is connected.
constexpr int32_t kSampleScaleMin = 1000, kSampleScaleMax = 32768;
// Shown in lblDLSEdit. EnableZoneControls brings it up in place of the zone tabs when the current
// bank is read-only.
constexpr const char* kReadOnlyNotice =
    "The current bank is a read-only or soundfont editing is disabled. If you need to edit this bank, then save it as "
    "another file and edit that file. It can still be played.";

// Empty labels, one a line, each stored in its field.
void AddLabels(QBoxLayout& layout, QWidget* parent, std::initializer_list<std::pair<QLabel**, const char*>> labels)
{
    // Each pair holds the address of a label field, so writing through it sets the form's own
    // member although the pair itself is a copy. The order of the list is the order on the page.
    for (auto [field, name] : labels) {
        *field = MakeLabel(parent, name);
        layout.addWidget(*field);
    }
}

// The caption goes through fromUtf8 because some buttons use symbols outside ASCII, such as the
// zone buttons. A null hint leaves the button without a tooltip. The parent owns the button, but
// the caller still has to add it to a layout.
QPushButton* MakeButton(QWidget* parent, const char* name, const char* text, const char* hint = nullptr)
{
    auto* b = new QPushButton(QString::fromUtf8(text), parent);
    b->setObjectName(name);
    if (hint) b->setToolTip(QString::fromUtf8(hint));
    return b;
}

// The topic number that the Help entry of the sampler menu passes along with kHelpCommandContext.
constexpr int32_t kHelpContext = 1082;

} // namespace

// Builds pnlSampler as a direct child of the window. It is put in no layout here, so placing it
// and switching it with the bank pages is up to the rest of the form.
void TAForm_Sampler::BuildNoBankNotice()
{
    pnlSampler = new QWidget(this);
    pnlSampler->setObjectName("pnlSampler");
    auto* l = new QVBoxLayout(pnlSampler);
    l->addWidget(MakeLabel(pnlSampler, "lblNoFonts", "Sampler - No Fonts Loaded"));
    auto* text = MakeLabel(pnlSampler, "lblNoFontsText",
                           "There is no SoundFont bank loaded. You must load banks to use as waves and instruments for "
                           "Sampler plugins.");
    // Without wrapping, the label would ask for the full width of its long sentence and force the
    // window to be at least that wide.
    text->setWordWrap(true);
    l->addWidget(text);
    auto* open = MakeButton(pnlSampler, "QuickButton2", "Click here to open a Soundfont...");
    connect(open, &QPushButton::clicked, this, [this] { OpenBankFile({}, -1); });
    l->addWidget(open);
    // The stretch takes the spare height, so the texts and the button stay together at the top.
    l->addStretch(1);
}

// Adds an entry that runs the handler when triggered and returns the action, which the menu owns.
// An empty handler gives a greyed entry instead of one that would throw when called. The form is
// the context object of the connection, so the handler can't run once the form is gone.
QAction* TAForm_Sampler::AddMenuEntry(QMenu* menu, const char* text, std::function<void()> handler)
{
    QAction* a = menu->addAction(QString::fromUtf8(text));
    if (handler)
        connect(a, &QAction::triggered, this, [h = std::move(handler)] { h(); });
    else
        a->setEnabled(false); // its command belongs to a later part of the window
    return a;
}

// Lays out the bar inside the given parent, which must not have a layout yet: a caption, the menu
// button and the bank combo. The menu actions whose state changes later are kept in fields, the
// others are only wired up.
void TAForm_Sampler::BuildBankBar(QWidget* parent)
{
    auto* bar = new QHBoxLayout(parent);
    bar->addWidget(MakeLabel(parent, "lblChooseBank", "Choose Bank..."));
    SpeedButton3 = new QToolButton(parent);
    SpeedButton3->setObjectName("SpeedButton3");
    SpeedButton3->setText("Sampler Menu");
    // With InstantPopup a plain click opens the menu; the button has no action of its own.
    SpeedButton3->setPopupMode(QToolButton::InstantPopup);
    // A tool button doesn't take ownership of the menu set on it, so the window as parent is what
    // deletes it.
    pmSampler = new QMenu(this);
    pmSampler->setObjectName("pmSampler");
    QMenu* newBank = pmSampler->addMenu("New Sampler Bank...");
    newBank->setObjectName("miNewBank");
    // The handler's argument and the action's data carry the same number, 1 for SoundFont and 0
    // for Lyrabank. EnableZoneControls tests a bank's FileKind() against the same 1, so these
    // numbers have to stay in step.
    AddMenuEntry(newBank, "SoundFont (.sf2)", [this] { btnNewBankClick(1); })->setData(1);
    AddMenuEntry(newBank, "Lyrabank (.lb2)", [this] { btnNewBankClick(0); })->setData(0);
    AddMenuEntry(pmSampler, "Open Sampler Bank", [this] { btnOpenBankClick(); });
    miReOpenMenu = pmSampler->addMenu("Re-open");
    miReOpenMenu->setObjectName("miReOpen");
    // The submenu starts empty. Its own action is kept as well, so that the whole "Re-open" entry
    // can be enabled or hidden apart from what it contains.
    miReOpen = miReOpenMenu->menuAction();
    miSaveBank = AddMenuEntry(pmSampler, "Save Bank", [this] { btnSaveBankClick(); });
    miSaveBankAs = AddMenuEntry(pmSampler, "Save Bank As", [this] { btnSaveBankAsClick(); });
    miClearBank = AddMenuEntry(pmSampler, "Clear Bank", [this] { btnDeleteBankClick(); });
    miClearAllBanks = AddMenuEntry(pmSampler, "Clear All Banks", [this] { ClearAllBanks(); });
    AddMenuEntry(pmSampler, "Open Sampler Config", [this] { btnOpenWaveTableClick(); });
    AddMenuEntry(pmSampler, "Save Sampler Config", [this] { btnSaveWk(); });
    QMenu* options = pmSampler->addMenu("Options");
    options->setObjectName("miOptions");
    miAllowSaveSF2 = AddMenuEntry(options, "Disable editing and saving of all (SoundFont) SF2 files",
                                  [this] { ToggleAllowSaveSF2(); });
    miWarnSaveSF2 = AddMenuEntry(options, "Warn before saving SoundFont(SF2) files", [this] { ToggleWarnSaveSF2(); });
    // Qt flips the tick of a checkable action before it emits triggered, so the two toggle
    // handlers run when the tick has already changed.
    for (QAction* a : {miAllowSaveSF2, miWarnSaveSF2})
        a->setCheckable(true);
    AddMenuEntry(options, "Why warn before saving?", [] {
        ShowInfoMessage("Saved SoundFonts might not contain all the original data from a SoundFont file, for example, "
                        "zone modulator information. This is to protect your files from accidentally being "
                        "overwritten.");
    });
    AddMenuEntry(pmSampler, "Help", [] { ApplicationHelpCommand(kHelpCommandContext, kHelpContext); });
    // aboutToShow comes right before the menu appears, so UpdateMenus gets its turn at each
    // opening and the entries need no refresh at each change in between.
    connect(pmSampler, &QMenu::aboutToShow, this, [this] { UpdateMenus(); });
    SpeedButton3->setMenu(pmSampler);
    bar->addWidget(SpeedButton3);
    cbBanks = new QComboBox(parent);
    cbBanks->setObjectName("cbBanks");
    cbBanks->setToolTip("List of banks that are loaded into the sampler . To use the banks , use the sampler "
                        "rizududivs in the synth .");
    // currentIndexChanged also fires when code fills the combo or sets its index, not just when
    // the user picks a bank. Code that does so has to raise FUpdating first, or cbBanksChange runs
    // in the middle of the refill.
    connect(cbBanks, &QComboBox::currentIndexChanged, this, [this] {
        if (FUpdating == 0) cbBanksChange();
    });
    bar->addWidget(cbBanks, 1);
}

// Builds the page with the bank's details. The labels are created empty and kept in fields to be
// filled later.
QWidget* TAForm_Sampler::BuildInfoPage()
{
    auto* page = new QWidget;
    page->setObjectName("PG_BankInfo");
    auto* l = new QVBoxLayout(page);
    l->addWidget(MakeLabel(page, "lblFontDetails", "Sampler Font Details"));
    AddLabels(*l, page,
              {{&lblSoundFontAuthor, "lblSoundFontAuthor"},
               {&lblSoundFontName, "lblSoundFontName"},
               {&lblCopyright, "lblCopyright"},
               {&lblFileVersion, "lblFileVersion"},
               {&lblSoundEngine, "lblSoundEngine"},
               {&lblDateCreated, "lblDateCreated"},
               {&lblEditor, "lblEditor"}});
    l->addWidget(MakeLabel(page, "lblComments", "Comments"));
    moComments = new QPlainTextEdit(page);
    moComments->setObjectName("moComments");
    // The comments can only be read here; changing them goes through EditBankDetails, like the
    // other details.
    moComments->setReadOnly(true);
    l->addWidget(moComments, 1);
    auto* details = MakeButton(page, "QuickButton1", "Edit Soundfont Details...");
    connect(details, &QPushButton::clicked, this, [this] { EditBankDetails(); });
    l->addWidget(details);
    return page;
}

// Builds the page in two halves of equal stretch. The left one stacks the tool buttons, the sample
// list, the wave and the play row; the right one, Panel10, holds the properties of the current
// sample.
QWidget* TAForm_Sampler::BuildSamplesPage()
{
    auto* page = new QWidget;
    page->setObjectName("PG_Samples");
    auto* row = new QHBoxLayout(page);
    auto* left = new QVBoxLayout;
    row->addLayout(left, 1);
    auto* tools = new QHBoxLayout;
    left->addLayout(tools);
    btnOpenSample = MakeButton(page, "btnOpenSample", "Import", "Import a wave file");
    btnExportSample = MakeButton(page, "btnExportSample", "Export");
    btnDeleteSample = MakeButton(page, "btnDeleteSample", "Delete");
    btnPurgeSamples = MakeButton(page, "btnPurgeSamples", "Purge");
    btnEditSample = MakeButton(page, "btnEditSample", "Edit", "Edit samples using SYLPH");
    btnNewSample = MakeButton(page, "btnNewSample", "New", "Create a new sample using SYLPH");
    for (QPushButton* b :
         {btnOpenSample, btnExportSample, btnDeleteSample, btnPurgeSamples, btnEditSample, btnNewSample})
        tools->addWidget(b);
    connect(btnOpenSample, &QPushButton::clicked, this, [this] { btnOpenSampleClick(); });
    connect(btnDeleteSample, &QPushButton::clicked, this, [this] { btnDeleteSampleClick(); });
    // Makes a click handler for a member of Commands. The member is looked up at click time, not
    // here, so a command may be set or replaced after the page is built. An empty one makes the
    // click do nothing. For example, run(&SampleCommands::Edit) ends up calling Commands.Edit with
    // this form. The inner lambda copies what it needs, as it outlives this function.
    const auto run = [this](std::function<void(TAForm_Sampler&)> SampleCommands::*command) {
        return [this, command] {
            if (const auto& c = Commands.*command) c(*this);
        };
    };
    connect(btnExportSample, &QPushButton::clicked, this, run(&SampleCommands::Export));
    connect(btnPurgeSamples, &QPushButton::clicked, this, run(&SampleCommands::Purge));
    connect(btnEditSample, &QPushButton::clicked, this, run(&SampleCommands::Edit));
    connect(btnNewSample, &QPushButton::clicked, this, run(&SampleCommands::New));

    lbSamples = new QListWidget(page);
    lbSamples->setObjectName("lbSamples");
    // Needed for the list to emit customContextMenuRequested, which opens pmSamples below.
    lbSamples->setContextMenuPolicy(Qt::CustomContextMenu);
    // Clearing or refilling the list changes the current row too, so the FUpdating test keeps
    // lbSamplesClick from running for rows the user never chose.
    connect(lbSamples, &QListWidget::currentRowChanged, this, [this] {
        if (FUpdating == 0) lbSamplesClick();
    });
    left->addWidget(lbSamples, 1);
    pmSamples = new QMenu(this);
    pmSamples->setObjectName("pmSamples");
    // The handler passed is the wrapper made by run, which is never empty. AddMenuEntry therefore
    // leaves the entry enabled even when the command behind it is not set.
    miNewSample = AddMenuEntry(pmSamples, "New", run(&SampleCommands::New));
    miEditSample = AddMenuEntry(pmSamples, "Edit", run(&SampleCommands::Edit));
    miImportSamples = AddMenuEntry(pmSamples, "Import Sample/s", [this] { btnOpenSampleClick(); });
    miExportSamples = AddMenuEntry(pmSamples, "Export Sample/s", run(&SampleCommands::Export));
    miPurgeSamples = AddMenuEntry(pmSamples, "Clear Unused Samples", run(&SampleCommands::Purge));
    miDeleteSample = AddMenuEntry(pmSamples, "Delete Sample", [this] { btnDeleteSampleClick(); });
    miReplaceSample = AddMenuEntry(pmSamples, "Replace Sample", [this] { ReplaceSample1Click(); });
    AddMenuEntry(pmSamples, "Set Scale For All Samples", [this] { SetScaleForAllSamples(); });
    AddMenuEntry(pmSamples, "Name Zones From Samples", [this] { NameZonesFromSamples(); });
    AddMenuEntry(pmSamples, "Sort Samples By Name", [this] { SortSamplesByName(); });
    // Routes the list's events through the form's eventFilter before the list sees them; the name
    // edit below does the same.
    lbSamples->installEventFilter(this);
    // A scrolling widget such as this list reports the position relative to its viewport, not to
    // its frame, so the viewport has to do the mapping. popup returns at once, without waiting for
    // a choice.
    connect(lbSamples, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { pmSamples->popup(lbSamples->viewport()->mapToGlobal(p)); });

    Panel10 = new QWidget(page);
    Panel10->setObjectName("Panel10");
    auto* props = new QVBoxLayout(Panel10);
    edtSampleName = new QLineEdit(Panel10);
    edtSampleName->setObjectName("edtSampleName");
    // The name can't be typed over until other code lifts the read-only flag. The length limit is
    // the same one the zone editor puts on zone names.
    edtSampleName->setReadOnly(true);
    edtSampleName->setMaxLength(int(smp::kMaxBankItemName));
    edtSampleName->installEventFilter(this);
    props->addWidget(edtSampleName);
    AddLabels(*props, Panel10,
              {{&lblSamplerate, "lblSamplerate"},
               {&lblBitSize, "lblBitSize"},
               {&lblChannels, "lblChannels"},
               {&lblAlign, "lblAlign"},
               {&lblSize, "lblSize"},
               {&lblLength, "lblLength"}});
    props->addWidget(MakeLabel(Panel10, "lblLoop", "Loop"));
    cbxLoopType = new QComboBox(Panel10);
    cbxLoopType->setObjectName("cbxLoopType");
    // The order matters, as a choice is identified by its index: 0 is "None" and 3 is "Ping-Pong".
    // The zone editor's combo with tag 251 lists the same four in the same order.
    cbxLoopType->addItems({"None", "Forward", "Backward", "Ping-Pong"});
    props->addWidget(cbxLoopType);
    // Creates a number or note edit and appends it to the panel, so the order of the calls is the
    // order from top to bottom. It captures by reference and must not be kept beyond this
    // function.
    const auto edit = [&](const char* name, TAudioEditKind kind, double lo, double hi) {
        auto* e = new TAudioEdit(Panel10);
        e->setObjectName(name);
        e->SetAudioEditKind(kind);
        e->SetMinValue(lo);
        e->SetMaxValue(hi);
        props->addWidget(e);
        return e;
    };
    // Both loop edits start with the range 0 to 0, because their upper limit depends on a sample
    // and none is read while the page is built.
    aeLoopStart = edit("aeLoopStart", aekInteger, 0, 0);
    aeLoopEnd = edit("aeLoopEnd", aekInteger, 0, 0);
    props->addWidget(MakeLabel(Panel10, "lblRootKey", "Root Key"));
    aeRootKey = edit("aeRootKey", aekNote, kNoteEditMin, kNoteEditMax);
    tbsSampleScale = new TQuickTrackBar(Panel10);
    tbsSampleScale->setObjectName("tbsSampleScale");
    tbsSampleScale->setOrientation(Qt::Horizontal);
    // Raising the minimum to 1000 moves the slider from its initial 0 to 1000 and emits
    // valueChanged. The signal is connected further down, so this first jump doesn't reach
    // SamplePropertyChange.
    tbsSampleScale->setRange(kSampleScaleMin, kSampleScaleMax);
    props->addWidget(tbsSampleScale);
    lblSampleScale = MakeLabel(Panel10, "lblSampleScale");
    props->addWidget(lblSampleScale);
    props->addStretch(1);
    // The sample's property controls open no context menu.
    for (QWidget* w :
         std::initializer_list<QWidget*>{edtSampleName, cbxLoopType, aeLoopStart, aeLoopEnd, aeRootKey, tbsSampleScale})
        w->setContextMenuPolicy(Qt::PreventContextMenu);
    // All the property controls report to SamplePropertyChange, each with its own tag, so the tag
    // alone tells the handler which property changed.
    aeRootKey->OnChange = [this](TAudioEdit&) { SamplePropertyChange(kTagRootKey); };
    // activated fires only for a choice by the user, so setting the index from code stays silent.
    connect(cbxLoopType, &QComboBox::activated, this, [this] { SamplePropertyChange(kTagLoopType); });
    aeLoopStart->OnChange = [this](TAudioEdit&) { SamplePropertyChange(kTagLoopStart); };
    aeLoopEnd->OnChange = [this](TAudioEdit&) { SamplePropertyChange(kTagLoopEnd); };
    // Unlike activated above, valueChanged also fires when code moves the slider, so showing
    // another sample's scale can end up in SamplePropertyChange too.
    connect(tbsSampleScale, &QSlider::valueChanged, this, [this] { SamplePropertyChange(kTagScale); });

    sbwave1 = new QScrollArea(page);
    sbwave1->setObjectName("sbwave1");
    // The wave box is resized with the area, and both scroll bars are off, so the wave is drawn to
    // fit the area rather than scrolled.
    sbwave1->setWidgetResizable(true);
    sbwave1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    sbwave1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Created without a parent, because setWidget below hands it to the scroll area, which then
    // owns it.
    pbwave1 = new TSamplerWaveBox;
    pbwave1->setObjectName("pbwave1");
    // The bank, the sample and the colours are fetched at each paint and none is stored in the
    // box. After a change of sample a repaint is enough, and no pointer to a deleted sample can
    // linger here.
    pbwave1->Paint = [this](TCanvas& canvas, int32_t w, int32_t h) {
        return smp::PaintWave(canvas, CurrentBank() != nullptr, CurrentSample(), w, h, smp::CurrentWaveColors());
    };
    sbwave1->setWidget(pbwave1);
    left->addWidget(sbwave1, 1);
    auto* play = new QHBoxLayout;
    left->addLayout(play);
    btnPlaySample = MakeButton(page, "btnPlaySample", "Play");
    btnStopSample = MakeButton(page, "btnStopSample", "Stop");
    aeWavePitch = new TAudioEdit(page);
    aeWavePitch->setObjectName("aeWavePitch");
    aeWavePitch->SetAudioEditKind(aekNote);
    aeWavePitch->SetMinValue(kNoteEditMin);
    aeWavePitch->SetMaxValue(kNoteEditMax);
    aeWavePitch->SetValue(kWavePitch);
    aeWavePitch->setToolTip("Base pitch at which the sample will be played");
    // The casts give the braced list a single element type; with mixed pointer types the loop
    // would not compile.
    for (QWidget* w : {static_cast<QWidget*>(btnPlaySample), static_cast<QWidget*>(btnStopSample),
                       static_cast<QWidget*>(aeWavePitch)})
        play->addWidget(w);
    connect(btnPlaySample, &QPushButton::clicked, this, [this] { btnPlaySampleClick(); });
    connect(btnStopSample, &QPushButton::clicked, this, [this] { btnStopSampleClick(); });
    row->addWidget(Panel10, 1);
    return page;
}

// Builds the page for instruments and presets alike; cbZoneLevel chooses which of the two cbInstr
// and the zone list show. The zone list stands on the left, the zone editor on the right.
QWidget* TAForm_Sampler::BuildInstrumentsPage()
{
    auto* page = new QWidget;
    page->setObjectName("PG_Instruments");
    auto* main = new QVBoxLayout(page);
    auto* top = new QHBoxLayout;
    main->addLayout(top);
    btnCommand = MakeButton(page, "btnCommand", "Command");
    pmCommand = new QMenu(this);
    pmCommand->setObjectName("pmCommand");
    miNewPI = AddMenuEntry(pmCommand, "New", [this] { NewInstrumentOrPreset(); });
    miDeletePI = AddMenuEntry(pmCommand, "Delete", [this] { DeleteInstrumentOrPreset(); });
    miRenamePI = AddMenuEntry(pmCommand, "Rename", [this] { RenameInstrumentOrPreset(); });
    miRetunePI = AddMenuEntry(pmCommand, "Retune", [this] { RetuneInstrument(); });
    miCopyPI = AddMenuEntry(pmCommand, "Copy", [this] { CopyItem(); });
    miPasteIntoReplace = AddMenuEntry(pmCommand, "Paste Into", [this] { PasteIntoCurrent(true); });
    miPasteInto = AddMenuEntry(pmCommand, "Paste Into", [this] { PasteIntoCurrent(false); });
    miPasteNew = AddMenuEntry(pmCommand, "Paste As New", [this] { PasteAsNew(false); });
    miPasteInsert = AddMenuEntry(pmCommand, "Paste Insert", [this] { PasteAsNew(true); });
    QMenu* other = pmCommand->addMenu("Other");
    other->setObjectName("miOther");
    // A braced list is evaluated from left to right, so these five entries appear in the menu in
    // this order. The three added after it are not in FBankCommands, so code that goes through
    // that list doesn't touch them.
    FBankCommands = {
        AddMenuEntry(other, "Sort Presets By Bank And Patch", [this] { SortPresetsByBankAndPatch(); }),
        AddMenuEntry(other, "Sort Presets By Name", [this] { SortPresetsByName(); }),
        AddMenuEntry(other, "Sort Instruments By Name", [this] { SortInstrumentsByName(); }),
        AddMenuEntry(other, "Normalize Volume For Instruments And Samples", [this] { NormalizeVolumes(); }),
        AddMenuEntry(other, "Auto Number Preset Bank And Patch Numbers", [this] { RenumberPresets(); })};
    AddMenuEntry(other, "Clear Presets And Create A Preset For Each Instrument",
                 [this] { BuildPresetsFromInstruments(); });
    AddMenuEntry(other, "Create Instruments For Samples...", [this] { CreatePresetsForInstruments(); });
    AddMenuEntry(other, "Purge Unused Instruments", [this] { PurgeUnusedInstruments(); });
    // Both menus share UpdateMenus, which therefore has to cover the entries of each.
    connect(pmCommand, &QMenu::aboutToShow, this, [this] { UpdateMenus(); });
    btnCommand->setMenu(pmCommand);
    top->addWidget(btnCommand);
    cbInstr = new QComboBox(page);
    cbInstr->setObjectName("cbInstr");
    cbInstr->setToolTip("Instruments or Presets  for active bank.");
    connect(cbInstr, &QComboBox::currentIndexChanged, this, [this] {
        if (FUpdating == 0) cbInstrChange();
    });
    top->addWidget(cbInstr, 1);
    cbZoneLevel = new QComboBox(page);
    cbZoneLevel->setObjectName("cbZoneLevel");
    // Index 0 stands for instruments and 1 for presets. The items are added before the signal is
    // connected, so cbZoneLevelChange doesn't run while the page is half built.
    cbZoneLevel->addItems({"Instruments", "Presets"});
    cbZoneLevel->setCurrentIndex(0);
    connect(cbZoneLevel, &QComboBox::currentIndexChanged, this, [this] {
        if (FUpdating == 0) cbZoneLevelChange();
    });
    top->addWidget(cbZoneLevel);

    auto* body = new QHBoxLayout;
    main->addLayout(body, 1);
    auto* left = new QVBoxLayout;
    body->addLayout(left);
    auto* zoneButtons = new QHBoxLayout;
    left->addLayout(zoneButtons);
    // Symbols in place of the original picture-font glyphs.
    btnAddSample = MakeButton(page, "btnAddSample", "\u271A", "Add zones");
    btnRemoveSample = MakeButton(page, "btnRemoveSample", "\u2716", "Delete selected zones");
    btnDuplicateISample = MakeButton(page, "btnDuplicateISample", "\u2750", "Duplicate selected zones");
    btnMoveUp = MakeButton(page, "btnISampleUp", "\u25B2", "Move zones up");
    btnMoveDown = MakeButton(page, "btnISampleDown", "\u25BC", "Move zones down");
    for (QPushButton* b : {btnAddSample, btnRemoveSample, btnDuplicateISample, btnMoveUp, btnMoveDown})
        zoneButtons->addWidget(b);
    // The argument is 1 for up and -1 for down, the reverse of the way row numbers grow in the
    // list.
    connect(btnMoveUp, &QPushButton::clicked, this, [this] { MoveZones(1); });
    connect(btnMoveDown, &QPushButton::clicked, this, [this] { MoveZones(-1); });
    connect(btnAddSample, &QPushButton::clicked, this, [this] { btnAddSampleClick(); });
    connect(btnRemoveSample, &QPushButton::clicked, this, [this] { btnRemoveSampleClick(); });
    connect(btnDuplicateISample, &QPushButton::clicked, this, [this] { btnDuplicateISampleClick(); });
    lbISamples = new QListWidget(page);
    lbISamples->setObjectName("lbISamples");
    // Several zones can be selected at once. tbiVolChange passes the whole selection on as
    // possible targets of an edit, while the editor shows the values of the current row only.
    lbISamples->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lbISamples->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(lbISamples, &QListWidget::currentRowChanged, this, [this] {
        if (FUpdating == 0) lbISamplesClick();
    });
    left->addWidget(lbISamples, 1);
    // EnableZoneControls enables or disables all the actions of this menu together. A new entry is
    // covered without further work, but a state of its own would be overwritten there.
    pmInstr = new QMenu(this);
    pmInstr->setObjectName("pmInstr");
    AddMenuEntry(pmInstr, "Number Sequentially (Key Splits)", [this] { NumberZonesSequentially(); });
    AddMenuEntry(pmInstr, "Tune Sequentially", [this] { TuneZonesSequentially(); });
    AddMenuEntry(pmInstr, "Tune", [this] { TuneZones(); });
    AddMenuEntry(pmInstr, "Scale Volumes", [this] { ScaleZoneVolumes(); });
    AddMenuEntry(pmInstr, "Adjust Finetune", [this] { AdjustZoneFinetune(); });
    AddMenuEntry(pmInstr, "Default Values", [this] { SetZoneDefaults(); });
    AddMenuEntry(pmInstr, "Put Global Zone", [this] { PutGlobalZone(); });
    AddMenuEntry(pmInstr, "Change Sample", [this] { ChangeSample(); });
    connect(lbISamples, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { pmInstr->popup(lbISamples->viewport()->mapToGlobal(p)); });

    pnlISample = new QWidget(page);
    pnlISample->setObjectName("pnlISample");
    auto* right = new QVBoxLayout(pnlISample);
    lblDLSEdit = MakeLabel(pnlISample, "lblDLSEdit", kReadOnlyNotice);
    lblDLSEdit->setWordWrap(true);
    // Hidden until EnableZoneControls finds a read-only bank; the notice and the tabs below it
    // then change places.
    lblDLSEdit->hide();
    right->addWidget(lblDLSEdit);
    lblUsingSample = MakeLabel(pnlISample, "lblUsingSample");
    right->addWidget(lblUsingSample);
    PG_InstrSample = new QTabWidget(pnlISample);
    PG_InstrSample->setObjectName("PG_InstrSample");
    // Has to come before the connect: adding the first tab changes the current index from -1 to 0
    // and emits currentChanged, which would call ShowZoneLabels with the editor half built.
    BuildZoneEditor(PG_InstrSample);
    // ShowZoneLabels skips the labels of hidden tabs other than the main one, so a newly opened
    // tab would show old values without this call.
    connect(PG_InstrSample, &QTabWidget::currentChanged, this, [this] { ShowZoneLabels(); });
    right->addWidget(PG_InstrSample, 1);
    // The left column has no stretch, so the zone editor takes the spare width.
    body->addWidget(pnlISample, 3);
    return page;
}
