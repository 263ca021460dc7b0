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
#include "sampler/ui/select_samples_form.h"
#include "sampler/ui/sound_font_info_form.h"
#include "song/rack_interface.h"
#include "song/sequencer.h"
#include "song/song_hooks.h"
#include "widgets/ui/audio_edit.h"
#include "widgets/ui/quick_controls.h"

namespace {

using smp::ZoneControlKind;
using smp::ZoneLevel;
using smp::ZonePage;

// Counts a routine that writes controls, so their change events are ignored meanwhile.
class Updating {
public:
    explicit Updating(int32_t& counter) : counter_(counter) { ++counter_; }
    ~Updating() { --counter_; }
    Updating(const Updating&) = delete;
    Updating& operator=(const Updating&) = delete;

private:
    int32_t& counter_;
};

constexpr int32_t kFormWidth = 804, kFormHeight = 552;
constexpr int32_t kSampleScaleMin = 1000, kSampleScaleMax = 32768;
// A sample's scale is shown as this over the track bar's position.
constexpr double kSampleScaleFull = 32768;
constexpr int32_t kMaxUsingSampleName = 42;
constexpr int32_t kNoteEditMin = -24, kNoteEditMax = 127;
constexpr const char* kReadOnlyNotice =
    "The current bank is a read-only or soundfont editing is disabled. If you need to edit this bank, then save it as "
    "another file and edit that file. It can still be played.";

// What an empty zone editor shows in its main controls.
struct ClearedControl {
    int32_t Tag, Position;
};
// clang-format off
constexpr std::array<ClearedControl, 15> kClearedControls = {{
    {160, 0}, {161, 0}, {162, 127}, {263, 0}, {264, 127}, {smp::kTagPresetBank, 0}, {smp::kTagPresetProgram, 0},
    {52, 500}, {51, 500}, {53, 0}, {54, 0}, {55, 0}, {57, 0}, {56, 0}, {58, 0}}};
// clang-format on

QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text = {})
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    return l;
}

// Empty labels, one a line, each stored in its field.
void AddLabels(QBoxLayout& layout, QWidget* parent, std::initializer_list<std::pair<QLabel**, const char*>> labels)
{
    for (auto [field, name] : labels) {
        *field = MakeLabel(parent, name);
        layout.addWidget(*field);
    }
}

QPushButton* MakeButton(QWidget* parent, const char* name, const char* text, const char* hint = nullptr)
{
    auto* b = new QPushButton(QString::fromUtf8(text), parent);
    b->setObjectName(name);
    if (hint) b->setToolTip(QString::fromUtf8(hint));
    return b;
}

QString Q(const std::string& s) { return QString::fromStdString(s); }

std::string Formatted(const char* format, double v)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, format, v);
    return buf;
}

TSBZone* ZoneAt(TSBInstrument* instrument, TSBPreset* preset, int32_t index)
{
    if (preset) return preset->Get(index);
    return instrument ? instrument->Get(index) : nullptr;
}

// The names a selection dialog lists.
std::vector<std::string> SampleNames(const TSamplerBank& bank)
{
    std::vector<std::string> names;
    for (int32_t i = 0; i < bank.Samples.Count(); ++i)
        names.push_back(bank.Samples.Get(i)->Name());
    return names;
}

std::vector<std::string> InstrumentNames(const TSamplerBank& bank)
{
    std::vector<std::string> names;
    for (int32_t i = 0; i < bank.Instruments.Count(); ++i)
        names.push_back(bank.Instruments.Get(i)->Name);
    return names;
}

int32_t ZoneCount(TSBInstrument* instrument, TSBPreset* preset)
{
    if (preset) return preset->Count();
    return instrument ? instrument->Count() : 0;
}

// Settings the window reads and writes itself.
constexpr const char* kSamplerSection = "SAMPLER";
constexpr const char* kAllowSaveSF2 = "ALLOWSAVESF2";
constexpr const char* kWarnSaveSF2 = "WARNSAVESF2";
constexpr int32_t kHelpContext = 1082;
constexpr int32_t kWavePitch = 60;
constexpr int32_t kTagRootKey = 901, kTagLoopType = 902, kTagLoopStart = 903, kTagLoopEnd = 904, kTagScale = 905;

bool MdiMainWindows() { return !TheApplication || TheApplication->Settings.MDIMainWindows; }

std::unordered_map<const TSampler*, QPointer<TAForm_Sampler>>& OpenWindows()
{
    static std::unordered_map<const TSampler*, QPointer<TAForm_Sampler>> windows;
    return windows;
}

} // namespace

// The wave view's paint box: it fills its scroll box, so the whole sample always fits.
class TSamplerWaveBox : public QWidget {
public:
    using QWidget::QWidget;
    std::function<int32_t(TCanvas&, int32_t, int32_t)> Paint;
    int32_t ScrollRange = 0;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        plat::qt::QtCanvas canvas(painter);
        if (Paint) ScrollRange = Paint(canvas, width(), height());
    }
};

// ---- construction ----

TAForm_Sampler::TAForm_Sampler(QWidget* owner, TSampler& sampler) : TSequencerMDIForm(owner), FSampler(sampler)
{
    setObjectName("AForm_Sampler");
    setWindowTitle("Sampler");
    // The pages do not cover every pixel.
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    setAutoFillBackground(true);
    resize(kFormWidth, kFormHeight);
    auto* main = new QVBoxLayout(this);
    BuildNoBankNotice();
    main->addWidget(pnlSampler);
    Panel13 = new QWidget(this);
    Panel13->setObjectName("Panel13");
    BuildBankBar(Panel13);
    main->addWidget(Panel13);
    PC_Banks = new QTabWidget(this);
    PC_Banks->setObjectName("PC_Banks");
    PC_Banks->addTab(BuildInfoPage(), "Bank");
    PC_Banks->addTab(BuildSamplesPage(), "Samples");
    PC_Banks->addTab(BuildInstrumentsPage(), "Instruments And Presets");
    PC_Banks->hide();
    main->addWidget(PC_Banks, 1);
    if (!MdiMainWindows()) {
        // A window of its own, hidden until shown; the main window still owns it.
        QWidget* top = owner ? owner->window() : nullptr;
        if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) {
            sub->setWidget(nullptr);
            delete sub;
        }
        setParent(top, Qt::Window);
        hide();
    }
    OpenWindows()[&FSampler] = this;
    Commands.Export = [](TAForm_Sampler& w) { w.btnExportSampleClick(); };
    Commands.Purge = [](TAForm_Sampler& w) { w.btnPurgeSamplesClick(); };
    Commands.Edit = [](TAForm_Sampler& w) { w.btnEditSampleClick(); };
    Commands.New = [](TAForm_Sampler& w) { w.btnNewSampleClick(); };
    FSampler.AuditionNote = [this](int32_t key, int32_t velocity, int32_t on) { SendAuditionNote(key, velocity, on); };
    FSampler.AuditionEvent = [this](int32_t kind, int32_t number, int32_t value) {
        SendAuditionEvent(kind, number, value);
    };
    connect(PC_Banks, &QTabWidget::currentChanged, this, [this] { SelectAuditionSource(); });
    FillReopenMenu();
    FullRefresh();
}

TAForm_Sampler::~TAForm_Sampler()
{
    auto& windows = OpenWindows();
    if (auto it = windows.find(&FSampler); it != windows.end() && it->second == this) windows.erase(it);
    FSampler.AuditionNote = nullptr;
    FSampler.AuditionEvent = nullptr;
    FSampler.EditorClosed();
}

void TAForm_Sampler::BuildNoBankNotice()
{
    pnlSampler = new QWidget(this);
    pnlSampler->setObjectName("pnlSampler");
    auto* l = new QVBoxLayout(pnlSampler);
    l->addWidget(MakeLabel(pnlSampler, "lblNoFonts", "Sampler - No Fonts Loaded"));
    auto* text = MakeLabel(pnlSampler, "lblNoFontsText",
                           "There is no SoundFont bank loaded. You must load banks to use as waves and instruments for "
                           "Sampler plugins.");
    text->setWordWrap(true);
    l->addWidget(text);
    auto* open = MakeButton(pnlSampler, "QuickButton2", "Click here to open a Soundfont...");
    connect(open, &QPushButton::clicked, this, [this] { OpenBankFile({}, -1); });
    l->addWidget(open);
    l->addStretch(1);
}

QAction* TAForm_Sampler::AddMenuEntry(QMenu* menu, const char* text, std::function<void()> handler)
{
    QAction* a = menu->addAction(QString::fromUtf8(text));
    if (handler)
        connect(a, &QAction::triggered, this, [h = std::move(handler)] { h(); });
    else
        a->setEnabled(false); // its command belongs to a later part of the window
    return a;
}

void TAForm_Sampler::BuildBankBar(QWidget* parent)
{
    auto* bar = new QHBoxLayout(parent);
    bar->addWidget(MakeLabel(parent, "lblChooseBank", "Choose Bank..."));
    SpeedButton3 = new QToolButton(parent);
    SpeedButton3->setObjectName("SpeedButton3");
    SpeedButton3->setText("Sampler Menu");
    SpeedButton3->setPopupMode(QToolButton::InstantPopup);
    pmSampler = new QMenu(this);
    pmSampler->setObjectName("pmSampler");
    QMenu* newBank = pmSampler->addMenu("New Sampler Bank...");
    newBank->setObjectName("miNewBank");
    AddMenuEntry(newBank, "SoundFont (.sf2)", [this] { btnNewBankClick(1); })->setData(1);
    AddMenuEntry(newBank, "Lyrabank (.lb2)", [this] { btnNewBankClick(0); })->setData(0);
    AddMenuEntry(pmSampler, "Open Sampler Bank", [this] { btnOpenBankClick(); });
    miReOpenMenu = pmSampler->addMenu("Re-open");
    miReOpenMenu->setObjectName("miReOpen");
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
    for (QAction* a : {miAllowSaveSF2, miWarnSaveSF2})
        a->setCheckable(true);
    AddMenuEntry(options, "Why warn before saving?", [] {
        ShowInfoMessage("Saved SoundFonts might not contain all the original data from a SoundFont file, for example, "
                        "zone modulator information. This is to protect your files from accidentally being "
                        "overwritten.");
    });
    AddMenuEntry(pmSampler, "Help", [] { ApplicationHelpCommand(kHelpCommandContext, kHelpContext); });
    connect(pmSampler, &QMenu::aboutToShow, this, [this] { UpdateMenus(); });
    SpeedButton3->setMenu(pmSampler);
    bar->addWidget(SpeedButton3);
    cbBanks = new QComboBox(parent);
    cbBanks->setObjectName("cbBanks");
    cbBanks->setToolTip("List of banks that are loaded into the sampler . To use the banks , use the sampler "
                        "rizududivs in the synth .");
    connect(cbBanks, &QComboBox::currentIndexChanged, this, [this] {
        if (FUpdating == 0) cbBanksChange();
    });
    bar->addWidget(cbBanks, 1);
}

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
    moComments->setReadOnly(true);
    l->addWidget(moComments, 1);
    auto* details = MakeButton(page, "QuickButton1", "Edit Soundfont Details...");
    connect(details, &QPushButton::clicked, this, [this] { EditBankDetails(); });
    l->addWidget(details);
    return page;
}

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
    lbSamples->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(lbSamples, &QListWidget::currentRowChanged, this, [this] {
        if (FUpdating == 0) lbSamplesClick();
    });
    left->addWidget(lbSamples, 1);
    pmSamples = new QMenu(this);
    pmSamples->setObjectName("pmSamples");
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
    lbSamples->installEventFilter(this);
    connect(lbSamples, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { pmSamples->popup(lbSamples->viewport()->mapToGlobal(p)); });

    Panel10 = new QWidget(page);
    Panel10->setObjectName("Panel10");
    auto* props = new QVBoxLayout(Panel10);
    edtSampleName = new QLineEdit(Panel10);
    edtSampleName->setObjectName("edtSampleName");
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
    cbxLoopType->addItems({"None", "Forward", "Backward", "Ping-Pong"});
    props->addWidget(cbxLoopType);
    const auto edit = [&](const char* name, TAudioEditKind kind, double lo, double hi) {
        auto* e = new TAudioEdit(Panel10);
        e->setObjectName(name);
        e->SetAudioEditKind(kind);
        e->SetMinValue(lo);
        e->SetMaxValue(hi);
        props->addWidget(e);
        return e;
    };
    aeLoopStart = edit("aeLoopStart", aekInteger, 0, 0);
    aeLoopEnd = edit("aeLoopEnd", aekInteger, 0, 0);
    props->addWidget(MakeLabel(Panel10, "lblRootKey", "Root Key"));
    aeRootKey = edit("aeRootKey", aekNote, kNoteEditMin, kNoteEditMax);
    tbsSampleScale = new TQuickTrackBar(Panel10);
    tbsSampleScale->setObjectName("tbsSampleScale");
    tbsSampleScale->setOrientation(Qt::Horizontal);
    tbsSampleScale->setRange(kSampleScaleMin, kSampleScaleMax);
    props->addWidget(tbsSampleScale);
    lblSampleScale = MakeLabel(Panel10, "lblSampleScale");
    props->addWidget(lblSampleScale);
    props->addStretch(1);
    // The sample's property controls open no context menu.
    for (QWidget* w :
         std::initializer_list<QWidget*>{edtSampleName, cbxLoopType, aeLoopStart, aeLoopEnd, aeRootKey, tbsSampleScale})
        w->setContextMenuPolicy(Qt::PreventContextMenu);
    aeRootKey->OnChange = [this](TAudioEdit&) { SamplePropertyChange(kTagRootKey); };
    connect(cbxLoopType, &QComboBox::activated, this, [this] { SamplePropertyChange(kTagLoopType); });
    aeLoopStart->OnChange = [this](TAudioEdit&) { SamplePropertyChange(kTagLoopStart); };
    aeLoopEnd->OnChange = [this](TAudioEdit&) { SamplePropertyChange(kTagLoopEnd); };
    connect(tbsSampleScale, &QSlider::valueChanged, this, [this] { SamplePropertyChange(kTagScale); });

    sbwave1 = new QScrollArea(page);
    sbwave1->setObjectName("sbwave1");
    sbwave1->setWidgetResizable(true);
    sbwave1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    sbwave1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    pbwave1 = new TSamplerWaveBox;
    pbwave1->setObjectName("pbwave1");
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
    for (QWidget* w : {static_cast<QWidget*>(btnPlaySample), static_cast<QWidget*>(btnStopSample),
                       static_cast<QWidget*>(aeWavePitch)})
        play->addWidget(w);
    connect(btnPlaySample, &QPushButton::clicked, this, [this] { btnPlaySampleClick(); });
    connect(btnStopSample, &QPushButton::clicked, this, [this] { btnStopSampleClick(); });
    row->addWidget(Panel10, 1);
    return page;
}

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
    connect(btnMoveUp, &QPushButton::clicked, this, [this] { MoveZones(1); });
    connect(btnMoveDown, &QPushButton::clicked, this, [this] { MoveZones(-1); });
    connect(btnAddSample, &QPushButton::clicked, this, [this] { btnAddSampleClick(); });
    connect(btnRemoveSample, &QPushButton::clicked, this, [this] { btnRemoveSampleClick(); });
    connect(btnDuplicateISample, &QPushButton::clicked, this, [this] { btnDuplicateISampleClick(); });
    lbISamples = new QListWidget(page);
    lbISamples->setObjectName("lbISamples");
    lbISamples->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lbISamples->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(lbISamples, &QListWidget::currentRowChanged, this, [this] {
        if (FUpdating == 0) lbISamplesClick();
    });
    left->addWidget(lbISamples, 1);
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
    lblDLSEdit->hide();
    right->addWidget(lblDLSEdit);
    lblUsingSample = MakeLabel(pnlISample, "lblUsingSample");
    right->addWidget(lblUsingSample);
    PG_InstrSample = new QTabWidget(pnlISample);
    PG_InstrSample->setObjectName("PG_InstrSample");
    BuildZoneEditor(PG_InstrSample);
    connect(PG_InstrSample, &QTabWidget::currentChanged, this, [this] { ShowZoneLabels(); });
    right->addWidget(PG_InstrSample, 1);
    body->addWidget(pnlISample, 3);
    return page;
}

void TAForm_Sampler::BuildZoneEditor(QWidget* notebook)
{
    std::array<QGridLayout*, smp::kZonePageCount> grids{};
    for (int32_t i = 0; i < smp::kZonePageCount; ++i) {
        auto* page = new QWidget;
        page->setObjectName(smp::ZonePageName(ZonePage(i)));
        grids[size_t(i)] = new QGridLayout(page);
        FPages[size_t(i)] = page;
        static_cast<QTabWidget*>(notebook)->addTab(page, smp::ZonePageCaption(ZonePage(i)));
    }
    for (const smp::ZoneBinding& b : smp::ZoneBindings()) {
        QWidget* page = FPages[size_t(b.Page)];
        QGridLayout* grid = grids[size_t(b.Page)];
        const int row = grid->rowCount();
        ZoneControl c;
        c.Binding = &b;
        if (b.Kind != ZoneControlKind::CheckBox) {
            c.Caption = MakeLabel(page, "", QString::fromUtf8(b.Caption));
            grid->addWidget(c.Caption, row, 0);
        }
        switch (b.Kind) {
        case ZoneControlKind::TrackBar: {
            auto* bar = new TQuickTrackBar(page);
            bar->setOrientation(Qt::Horizontal);
            bar->setRange(b.Min, b.Max);
            bar->Tag = b.Tag;
            connect(bar, &QSlider::valueChanged, this, [this, bar] { tbiVolChange(bar); });
            connect(bar, &QSlider::sliderPressed, this, [this, bar] { tbiVolMouseDown(bar); });
            connect(bar, &QSlider::sliderReleased, this, [this, bar] { tbiVolMouseUp(bar); });
            c.Control = bar;
            break;
        }
        case ZoneControlKind::NumberEdit:
        case ZoneControlKind::NoteEdit: {
            auto* e = new TAudioEdit(page);
            e->SetAudioEditKind(b.Kind == ZoneControlKind::NoteEdit ? aekNote : aekInteger);
            e->SetMinValue(b.Min);
            e->SetMaxValue(b.Max);
            e->Tag = b.Tag;
            e->OnChange = [this](TAudioEdit& sender) { tbiVolChange(&sender); };
            c.Control = e;
            break;
        }
        case ZoneControlKind::CheckBox: {
            auto* box = new TQuickCheckBox(page);
            box->setText(QString::fromUtf8(b.Caption));
            box->Tag = b.Tag;
            connect(box, &QCheckBox::clicked, this, [this, box] { tbiVolChange(box); });
            c.Control = box;
            break;
        }
        case ZoneControlKind::Combo: {
            auto* combo = new TQuickComboBox(page);
            if (b.Tag == 251)
                combo->addItems({"None", "Forward", "Backward", "Ping-Pong"});
            else
                combo->addItems({"Add", "Scale"});
            combo->Tag = b.Tag;
            connect(combo, &QComboBox::activated, this, [this, combo] { tbiVolChange(combo); });
            c.Control = combo;
            break;
        }
        case ZoneControlKind::NameEdit: {
            auto* edit = new QLineEdit(page);
            edit->setMaxLength(int(smp::kMaxBankItemName));
            connect(edit, &QLineEdit::textEdited, this, [this, edit] { tbiVolChange(edit); });
            c.Control = edit;
            break;
        }
        }
        c.Control->setObjectName(b.Control);
        grid->addWidget(c.Control, row, 1);
        if (b.Label) {
            c.Value = MakeLabel(page, b.Label, ".....");
            grid->addWidget(c.Value, row, 2);
        }
        FControlIndex[c.Control] = FZoneControls.size();
        FZoneControls.push_back(c);
    }
    for (auto [view, page, name] :
         {std::tuple{&env1Graph, ZonePage::Env1, "env1Graph"}, std::tuple{&env2Graph, ZonePage::Env2, "env2Graph"}}) {
        QGridLayout* grid = grids[size_t(page)];
        *view = new TSamplerEnvelopeView(FPages[size_t(page)]);
        (*view)->setObjectName(name);
        grid->addWidget(*view, grid->rowCount(), 0, 1, 3);
    }
    for (QGridLayout* grid : grids)
        grid->setRowStretch(grid->rowCount(), 1);
}

// ---- edit bracket and refresh ----

void TAForm_Sampler::BeginModelEdit(bool Suspend)
{
    (void)Suspend;
    StopAudition();
}

void TAForm_Sampler::EndModelEdit(bool Suspend)
{
    (void)Suspend;
    // Notes that start from now on play the edit; sounding ones finish on what they started on.
    FSampler.PublishBanks();
}

smp::ModelEdit TAForm_Sampler::Bracket(bool RebuildSampleList, bool MarkModified)
{
    return [this, RebuildSampleList, MarkModified](const std::function<void()>& change) {
        BeginModelEdit(true);
        change();
        ModelChanged(false, RebuildSampleList, MarkModified);
        EndModelEdit(true);
    };
}

smp::ModelEditIf TAForm_Sampler::BracketIf(bool RebuildSampleList)
{
    return [this, RebuildSampleList](const std::function<bool()>& change) {
        BeginModelEdit(true);
        const bool changed = change();
        if (changed) ModelChanged(false, RebuildSampleList, true);
        EndModelEdit(true);
        return changed;
    };
}

void TAForm_Sampler::ModelChanged(bool RebuildBankList, bool RebuildSampleList, bool MarkModified)
{
    FSampleListStale = RebuildSampleList;
    if (TSamplerBank* bank = CurrentBank()) {
        bank->Refresh();
        FSampler.Banks.RebuildGlobalMap();
    }
    if (RebuildBankList) FillBankList();
    RefreshBank();
    if (TSamplerBank* bank = CurrentBank(); bank && MarkModified) bank->SetModified(true);
    FSampler.BanksChanged();
    SelectAuditionSource();
    RepaintWave();
}

void TAForm_Sampler::FullRefresh()
{
    BeginModelEdit(true);
    ModelChanged(true, true, false);
    EndModelEdit(true);
}

void TAForm_Sampler::FillBankList()
{
    const Updating updating(FUpdating);
    const int32_t keep = cbBanks->currentIndex();
    cbBanks->clear();
    for (int32_t i = 0; i < FSampler.Banks.Count(); ++i) {
        const TSamplerBank* bank = FSampler.Banks.Get(i);
        std::string text = std::to_string(bank->RootBank) + "-" + std::filesystem::path(bank->FileName).stem().string();
        if (bank->IsReadOnly()) text += " [Read Only]";
        cbBanks->addItem(Q(text));
    }
    cbBanks->setCurrentIndex(keep >= 0 && keep < cbBanks->count() ? keep : cbBanks->count() > 0 ? 0 : -1);
}

void TAForm_Sampler::RefreshBanks()
{
    FillBankList();
    RefreshAll();
    cbBanks->update();
}

void TAForm_Sampler::RefreshAll()
{
    FSampleListStale = true;
    RefreshBank();
    if (CurrentBank()) {
        if (cbInstr->currentIndex() < 0 && cbInstr->count() > 0) {
            const Updating updating(FUpdating);
            cbInstr->setCurrentIndex(0);
        }
        cbInstrChange();
    }
}

void TAForm_Sampler::RefreshBank()
{
    const Updating updating(FUpdating);
    const bool anyBank = FSampler.Banks.Count() > 0;
    pnlSampler->setVisible(!anyBank);
    Panel13->setVisible(anyBank);
    TSamplerBank* bank = CurrentBank();
    if (!bank) {
        PC_Banks->hide();
        return;
    }
    const bool readOnly = bank->IsReadOnly();
    const int32_t sampleIndex = lbSamples->currentRow();
    const int32_t zoneIndex = lbISamples->currentRow();
    EnableBankInfo(true);
    EnableSampleList(true);
    lbISamples->clear();
    cbInstr->setEnabled(true);
    for (QPushButton* b : {btnAddSample, btnRemoveSample, btnDuplicateISample})
        b->setEnabled(!readOnly);
    lbISamples->setEnabled(!readOnly);

    moComments->setPlainText(Q(bank->Comment));
    lblSoundFontAuthor->setText(Q("Author - " + bank->Author));
    lblSoundFontName->setText(Q("Name - " + bank->BankName));
    lblCopyright->setText(Q("Copyright - " + bank->Copyright));
    lblDateCreated->setText(Q("Date Created - " + bank->CreationDate));
    lblEditor->setText(Q("Editor - " + bank->Software));
    lblFileVersion->setText(Q("File Version - " + bank->VersionText()));
    lblSoundEngine->setText(Q("Sound Engine - " + bank->Engine));

    if (FSampleListStale) {
        lbSamples->clear();
        for (int32_t i = 0; i < bank->Samples.Count(); ++i)
            lbSamples->addItem(Q(bank->Samples.Get(i)->Name()));
        FSampleListStale = false;
    }
    if (const int32_t n = lbSamples->count(); n > 0)
        lbSamples->setCurrentRow(sampleIndex < 0 ? 0 : std::min(sampleIndex, n - 1));

    const TSBSample* sample = CurrentSample();
    if (!sample || bank->Samples.Count() == 0) {
        EnableSampleControls(false);
    } else {
        EnableSampleControls(true);
        const TSBSampleHeader& h = sample->Header;
        const TSBWaveHeader& w = sample->Wave.Header;
        edtSampleName->setText(Q(sample->Name()));
        aeRootKey->SetValue(h.RootKey);
        cbxLoopType->setCurrentIndex(h.LoopMode < cbxLoopType->count() ? h.LoopMode : -1);
        // Loop points count frames, as the players and the sample import do.
        const double frames = double(h.Length) / std::max(1, sample->Channels());
        for (TAudioEdit* e : {aeLoopStart, aeLoopEnd}) {
            e->SetMinValue(0);
            e->SetMaxValue(frames);
        }
        aeLoopStart->SetValue(h.LoopStart);
        aeLoopEnd->SetValue(h.LoopEnd);
        const int32_t position =
            h.Scale == 0 ? tbsSampleScale->minimum() : int32_t(std::nearbyint(1.0 / double(h.Scale)));
        tbsSampleScale->setValue(position);
        lblSampleScale->setText(
            Q("Scale - " + Formatted("%.2f", kSampleScaleFull / std::max(1, tbsSampleScale->value()))));
        lblSamplerate->setText(Q("Samplerate: " + std::to_string(w.SampleRate) + "Hz"));
        lblBitSize->setText(Q("Bits: " + std::to_string(w.BitsPerSample)));
        lblChannels->setText(Q("Channels: " + std::to_string(w.Channels)));
        lblAlign->setText(Q("Align: " + std::to_string(w.BlockAlign)));
        lblSize->setText(Q("Size: " + std::to_string(uint64_t(h.Length) * 2) + " bytes"));
        lblLength->setText(Q("Length: " + std::to_string(h.Length) + " samples"));
    }

    const bool presets = Level() == ZoneLevel::Presets;
    cbInstr->clear();
    if (presets) {
        for (int32_t i = 0; i < bank->Presets.Count(); ++i) {
            const TSBPreset* p = bank->Presets.Get(i);
            char number[16];
            std::snprintf(number, sizeof number, "%.3d-%.3d", int(p->MidiBank), int(p->Program));
            cbInstr->addItem(Q(std::string(number) + " " + p->Name));
        }
    } else {
        for (int32_t i = 0; i < bank->Instruments.Count(); ++i)
            cbInstr->addItem(Q(std::to_string(i) + "-" + bank->Instruments.Get(i)->Name));
    }
    const int32_t remembered = presets ? bank->SelectedPreset : bank->SelectedInstrument;
    const int32_t choice = remembered >= 0 && remembered < cbInstr->count() ? remembered
                           : cbInstr->count() > 0                           ? 0
                                                                            : -1;
    cbInstr->setCurrentIndex(choice);

    const int32_t listCount = presets ? bank->Presets.Count() : bank->Instruments.Count();
    if (cbInstr->currentIndex() < 0 || listCount == 0) {
        for (QPushButton* b : {btnAddSample, btnRemoveSample, btnDuplicateISample})
            b->setEnabled(false);
        EnableZoneControls(false);
        return;
    }
    if (!readOnly && bank->Samples.Count() == 0)
        for (QPushButton* b : {btnAddSample, btnRemoveSample, btnDuplicateISample})
            b->setEnabled(false);
    TSBInstrument* instrument = CurrentInstrument();
    TSBPreset* preset = CurrentPreset();
    const int32_t zones = ZoneCount(instrument, preset);
    if (zones > 0) {
        EnableZoneControls(true);
        for (int32_t i = 0; i < zones; ++i) {
            const std::string& name = ZoneAt(instrument, preset, i)->Name;
            lbISamples->addItem(Q(name.empty() ? "Untitled Zone" : name));
        }
        lbISamples->setEnabled(!readOnly);
        if (zoneIndex >= 0) {
            const int32_t focused = std::min(zoneIndex, zones - 1);
            lbISamples->setCurrentRow(focused, QItemSelectionModel::ClearAndSelect);
        }
        ShowZone();
    } else {
        btnRemoveSample->setEnabled(false);
        btnDuplicateISample->setEnabled(false);
        lbISamples->setEnabled(false);
        EnableZoneControls(false);
    }
    cbInstr->setCurrentIndex(choice < 0 ? 0 : choice);
}

void TAForm_Sampler::SetBankModified(bool Flag)
{
    if (TSamplerBank* bank = CurrentBank()) bank->SetModified(Flag);
}

void TAForm_Sampler::SetSampleCommandEnabled(QPushButton* button, QAction* entry, bool enable,
                                             const std::function<void(TAForm_Sampler&)>& command)
{
    const bool on = enable && command != nullptr;
    if (button) button->setEnabled(on);
    if (entry) entry->setEnabled(on);
}

void TAForm_Sampler::EnableBankInfo(bool Enable)
{
    const Updating updating(FUpdating);
    moComments->setEnabled(Enable);
    if (!Enable) {
        for (QLabel* l : {lblFileVersion, lblSoundEngine, lblDateCreated, lblEditor})
            l->clear();
        moComments->clear();
    }
    for (QAction* a : {miClearBank, miSaveBank, miSaveBankAs})
        a->setEnabled(Enable);
    PC_Banks->setVisible(Enable);
    if (const TSamplerBank* bank = CurrentBank(); bank && miSaveBank->isEnabled())
        miSaveBank->setEnabled(!bank->IsReadOnly());
}

void TAForm_Sampler::EnableSampleList(bool Enable)
{
    const TSamplerBank* bank = CurrentBank();
    const bool writable = Enable && !(bank && bank->IsReadOnly());
    lbSamples->setEnabled(Enable);
    Panel10->setEnabled(writable);
    btnOpenSample->setEnabled(writable);
    btnDeleteSample->setEnabled(writable);
    for (QAction* a : {miImportSamples, miDeleteSample, miReplaceSample})
        a->setEnabled(writable);
    SetSampleCommandEnabled(btnExportSample, nullptr, Enable, Commands.Export);
    SetSampleCommandEnabled(nullptr, miExportSamples, writable, Commands.Export);
    SetSampleCommandEnabled(btnPurgeSamples, miPurgeSamples, writable, Commands.Purge);
    SetSampleCommandEnabled(btnEditSample, miEditSample, writable, Commands.Edit);
    SetSampleCommandEnabled(btnNewSample, miNewSample, writable, Commands.New);
}

void TAForm_Sampler::EnableSampleControls(bool Enable)
{
    const Updating updating(FUpdating);
    if (!Enable) {
        edtSampleName->clear();
        for (QLabel* l : {lblSamplerate, lblBitSize, lblChannels, lblAlign, lblSize, lblLength})
            l->clear();
        aeRootKey->SetValue(0);
        cbxLoopType->setCurrentIndex(-1);
        aeLoopStart->SetValue(0);
        aeLoopEnd->SetValue(0);
        tbsSampleScale->setValue(0);
    }
    SetSampleCommandEnabled(btnExportSample, nullptr, Enable, Commands.Export);
    btnDeleteSample->setEnabled(Enable);
    edtSampleName->setEnabled(Enable);
    aeRootKey->SetEnabled(Enable);
    cbxLoopType->setEnabled(Enable);
    aeLoopStart->SetEnabled(Enable);
    aeLoopEnd->SetEnabled(Enable);
    tbsSampleScale->setEnabled(Enable);
    const TSamplerBank* bank = CurrentBank();
    if (!bank) return;
    const bool writable = !bank->IsReadOnly();
    Panel10->setEnabled(writable);
    btnOpenSample->setEnabled(writable);
    if (!writable) btnDeleteSample->setEnabled(false);
    SetSampleCommandEnabled(btnPurgeSamples, nullptr, writable, Commands.Purge);
    SetSampleCommandEnabled(btnEditSample, nullptr, writable, Commands.Edit);
    SetSampleCommandEnabled(btnNewSample, nullptr, writable, Commands.New);
}

// ---- selection ----

TSamplerBank* TAForm_Sampler::CurrentBank() const { return FSampler.Banks.Get(cbBanks->currentIndex()); }

ZoneLevel TAForm_Sampler::Level() const
{
    return cbZoneLevel->currentIndex() == 1 ? ZoneLevel::Presets : ZoneLevel::Instruments;
}

TSBInstrument* TAForm_Sampler::CurrentInstrument() const
{
    const TSamplerBank* bank = CurrentBank();
    return bank && Level() == ZoneLevel::Instruments ? bank->Instruments.Get(cbInstr->currentIndex()) : nullptr;
}

TSBPreset* TAForm_Sampler::CurrentPreset() const
{
    const TSamplerBank* bank = CurrentBank();
    return bank && Level() == ZoneLevel::Presets ? bank->Presets.Get(cbInstr->currentIndex()) : nullptr;
}

TSBSample* TAForm_Sampler::CurrentSample() const
{
    const TSamplerBank* bank = CurrentBank();
    return bank ? bank->Samples.Get(lbSamples->currentRow()) : nullptr;
}

std::vector<int32_t> TAForm_Sampler::SelectedZones() const
{
    std::vector<int32_t> rows;
    for (int32_t i = 0; i < lbISamples->count(); ++i)
        if (lbISamples->item(i)->isSelected()) rows.push_back(i);
    return rows;
}

void TAForm_Sampler::cbBanksChange() { RefreshAll(); }

void TAForm_Sampler::cbInstrChange() { ListChoiceChanged(true); }

void TAForm_Sampler::cbZoneLevelChange() { ListChoiceChanged(false); }

void TAForm_Sampler::ListChoiceChanged(bool Remember)
{
    BeginModelEdit(true);
    if (TSamplerBank* bank = CurrentBank(); Remember && bank && cbInstr->currentIndex() >= 0) {
        if (Level() == ZoneLevel::Presets)
            bank->SelectedPreset = cbInstr->currentIndex();
        else
            bank->SelectedInstrument = cbInstr->currentIndex();
    }
    RefreshBank();
    if (lbISamples->count() > 0) {
        if (lbISamples->currentRow() < 0) {
            const Updating updating(FUpdating);
            lbISamples->setCurrentRow(0, QItemSelectionModel::ClearAndSelect);
        }
        ShowZone();
    }
    SelectAuditionSource();
    EndModelEdit(true);
}

void TAForm_Sampler::lbSamplesClick()
{
    SelectAuditionSource();
    RepaintWave();
    if (CurrentSample()) {
        // The list keeps its scroll position through the refresh.
        QScrollBar* scroll = lbSamples->verticalScrollBar();
        const int top = scroll->value();
        RefreshBank();
        if (isVisible()) lbSamples->setFocus();
        scroll->setValue(top);
    }
    lbSamples->update();
}

void TAForm_Sampler::lbISamplesClick()
{
    ShowZone();
    if (!PG_InstrSample->isHidden() && lbISamples->isEnabled()) lbISamples->setFocus();
}

// ---- bank and sample commands ----

bool TAForm_Sampler::EditAllowed()
{
    TSequencer* s = Sequencer();
    return !s || CheckStoppedEditAllowed(*s);
}

bool TAForm_Sampler::OpenBankFile(const std::string& FileName, int32_t BankNumber)
{
    if (!EditAllowed()) return false;
    TSamplerBank* bank = FSampler.Banks.OpenBank(FileName, BankNumber);
    if (!bank) return false;
    {
        FillBankList();
        FSampleListStale = true;
        RefreshBank();
        const Updating updating(FUpdating);
        cbBanks->setCurrentIndex(FSampler.Banks.IndexOf(bank));
    }
    RefreshAll();
    bank->SetUntitled(false);
    bank->SetModified(false);
    FillReopenMenu();
    return true;
}

void TAForm_Sampler::btnNewBankClick(int32_t Kind)
{
    if (!EditAllowed()) return;
    BeginModelEdit(true);
    TSamplerBank* bank = FSampler.Banks.NewBank(FSampler.Banks.FirstFreeNumber(0), Kind);
    if (bank) {
        FillBankList();
        {
            const Updating updating(FUpdating);
            cbBanks->setCurrentIndex(FSampler.Banks.IndexOf(bank));
        }
        ModelChanged(true, true, true);
        bank->SetUntitled(true);
        bank->SetModified(false);
    }
    EndModelEdit(true);
}

void TAForm_Sampler::SaveBank(bool SaveAs)
{
    TSamplerBank* bank = CurrentBank();
    if (!bank || !bank->Save(SaveAs)) return;
    // A save may split or rescale a SoundFont's samples, or load the bank again.
    FSampler.PublishBanks();
    FillBankList();
    RefreshBanks();
    RefreshBank();
    bank->SetUntitled(false);
    bank->SetModified(false);
    FillReopenMenu();
}

void TAForm_Sampler::btnDeleteBankClick()
{
    if (!EditAllowed()) return;
    TSamplerBank* bank = CurrentBank();
    if (!bank) return;
    const char* question = bank->HasUnsavedChanges() ? "The bank has been edited. Changes will be lost. Continue?"
                                                     : "Clear Bank, continue?";
    if (ShowMessageDialog(question, mtConfirmation, mbYesNo) == mrNo) return;
    if (!EditAllowed() || CurrentBank() != bank) return;
    BeginModelEdit(true);
    if (FSampler.Banks.CloseBank(bank)) {
        FSampler.Banks.Rebuild();
        ModelChanged(true, true, false);
    }
    EndModelEdit(true);
}

void TAForm_Sampler::btnOpenWaveTableClick()
{
    if (!EditAllowed() || !FSampler.OpenConfiguration()) return;
    BeginModelEdit(true);
    ModelChanged(true, true, true);
    if (TSamplerBank* bank = CurrentBank()) {
        bank->SetModified(false);
        bank->SetUntitled(false);
    }
    EndModelEdit(true);
}

void TAForm_Sampler::btnSaveWk()
{
    if (!FSampler.SaveConfigurationAs()) return;
    BeginModelEdit(true);
    ModelChanged(true, true, true);
    if (TSamplerBank* bank = CurrentBank()) {
        bank->SetModified(false);
        bank->SetUntitled(false);
    }
    EndModelEdit(true);
}

void TAForm_Sampler::btnOpenSampleClick()
{
    TSamplerBank* bank = CurrentBank();
    if (!bank || !smp::ImportSamples(*bank, nullptr)) return;
    SamplesChanged();
}

void TAForm_Sampler::SamplesChanged()
{
    BeginModelEdit(true);
    ModelChanged(false, true, true);
    lbSamplesClick();
    EndModelEdit(true);
}

void TAForm_Sampler::btnEditSampleClick()
{
    if (!EditAllowed()) return;
    TSamplerBank* bank = CurrentBank();
    if (!bank || !CurrentSample() || !smp::EditSample(*bank, lbSamples->currentRow(), nullptr)) return;
    SamplesChanged();
}

void TAForm_Sampler::btnNewSampleClick()
{
    if (!EditAllowed()) return;
    TSamplerBank* bank = CurrentBank();
    if (!bank || !smp::RecordSample(*bank, nullptr)) return;
    SamplesChanged();
}

void TAForm_Sampler::btnDeleteSampleClick()
{
    if (!EditAllowed()) return;
    TSamplerBank* bank = CurrentBank();
    TSBSample* sample = CurrentSample();
    if (!bank || !sample || !ConfirmYesNo("Delete Sample?")) return;
    BeginModelEdit(true);
    if (bank->Samples.DeleteSample(sample)) ModelChanged(false, true, true);
    EndModelEdit(true);
}

void TAForm_Sampler::ReplaceSample1Click()
{
    if (!EditAllowed()) return;
    TSamplerBank* bank = CurrentBank();
    TSBSample* sample = CurrentSample();
    if (!bank || !sample) return;
    BeginModelEdit(true);
    if (smp::ReplaceSample(*bank, *sample, nullptr)) ModelChanged(false, true, true);
    EndModelEdit(true);
}

// ---- zone editor ----

double TAForm_Sampler::ControlPosition(const ZoneControl& c) const
{
    switch (c.Binding->Kind) {
    case ZoneControlKind::TrackBar:
        return static_cast<QSlider*>(c.Control)->value();
    case ZoneControlKind::NumberEdit:
    case ZoneControlKind::NoteEdit:
        return std::nearbyint(static_cast<TAudioEdit*>(c.Control)->Value());
    case ZoneControlKind::CheckBox:
        return static_cast<QCheckBox*>(c.Control)->isChecked() ? 1 : 0;
    case ZoneControlKind::Combo:
        return static_cast<QComboBox*>(c.Control)->currentIndex();
    case ZoneControlKind::NameEdit:
        break;
    }
    return 0;
}

void TAForm_Sampler::ShowControl(const ZoneControl& c, int32_t Position, bool Indeterminate)
{
    switch (c.Binding->Kind) {
    case ZoneControlKind::TrackBar: {
        auto* bar = static_cast<TQuickTrackBar*>(c.Control);
        bar->setValue(Position);
        bar->SetIndeterminate(Indeterminate);
        break;
    }
    case ZoneControlKind::NumberEdit:
    case ZoneControlKind::NoteEdit: {
        auto* e = static_cast<TAudioEdit*>(c.Control);
        e->SetValue(Position);
        e->SetIndeterminate(Indeterminate);
        break;
    }
    case ZoneControlKind::CheckBox: {
        auto* box = static_cast<TQuickCheckBox*>(c.Control);
        box->setChecked(Position == 1);
        box->SetIndeterminate(Indeterminate);
        break;
    }
    case ZoneControlKind::Combo: {
        auto* combo = static_cast<TQuickComboBox*>(c.Control);
        combo->setCurrentIndex(Position >= 0 && Position < combo->count() ? Position : -1);
        combo->SetIndeterminate(Indeterminate);
        break;
    }
    case ZoneControlKind::NameEdit:
        break;
    }
}

void TAForm_Sampler::NotifyZoneEdit(int32_t Tag)
{
    if (FSampler.Synth)
        FSampler.Synth->NotifyCards(smp::kZoneChangedCode, float(Tag), float(cbInstr->currentIndex()),
                                    float(cbBanks->currentIndex()));
}

void TAForm_Sampler::tbiVolChange(QWidget* Sender)
{
    if (FUpdating > 0) return;
    TSamplerBank* bank = CurrentBank();
    TSBInstrument* instrument = CurrentInstrument();
    TSBPreset* preset = CurrentPreset();
    const auto found = FControlIndex.find(Sender);
    if (!bank || (!instrument && !preset) || found == FControlIndex.end()) return;
    const ZoneControl& c = FZoneControls[found->second];
    const smp::ZoneBinding& b = *c.Binding;
    {
        const int32_t count = ZoneCount(instrument, preset);
        const int32_t focused = lbISamples->currentRow();
        const TSBZone* focusedZone = ZoneAt(instrument, preset, focused);
        smp::ZoneChange change{
            bank, instrument, preset,
            smp::ZoneChangeTargets(count, SelectedZones(), focused, focusedZone && focusedZone->Global == 1)};
        std::string text;
        if (b.Kind == ZoneControlKind::TrackBar) static_cast<TQuickTrackBar*>(Sender)->SetIndeterminate(false);
        if (b.Kind == ZoneControlKind::NameEdit) {
            if (count == 0) return;
            text = static_cast<QLineEdit*>(Sender)->text().toStdString();
            const Updating updating(FUpdating);
            if (QListWidgetItem* item = lbISamples->item(focused)) item->setText(Q(text));
            for (int32_t i : change.Targets)
                if (QListWidgetItem* item = lbISamples->item(i); item && !item->isSelected()) item->setSelected(true);
        }
        smp::ApplyZoneControl(change, b, ControlPosition(c), text, [this, bank] {
            BeginModelEdit(true);
            bank->Refresh();
            FSampler.Banks.RebuildGlobalMap();
            EndModelEdit(true);
        });
        // A zone value leaves the samples' values as they are: the copy shares them unchecked.
        FSampler.PublishBanks(false);
        ShowZoneLabels();
        NotifyZoneEdit(b.Tag);
    }
    if (!FDraggedBar) ShowZone();
}

void TAForm_Sampler::tbiVolMouseDown(QWidget* Sender)
{
    if (auto* bar = qobject_cast<QSlider*>(Sender)) FDraggedBar = bar;
}

void TAForm_Sampler::tbiVolMouseUp(QWidget*)
{
    FDraggedBar = nullptr;
    ShowZone();
}

void TAForm_Sampler::ShowZone()
{
    if (PG_InstrSample->isHidden()) return;
    const Updating updating(FUpdating);
    TSBInstrument* instrument = CurrentInstrument();
    TSBPreset* preset = CurrentPreset();
    const TSBZone* zone = ZoneAt(instrument, preset, lbISamples->currentRow());
    if (!CurrentBank() || !zone) return;
    QScrollBar* scroll = lbISamples->verticalScrollBar();
    const int top = scroll->value();
    const bool presetZone = preset != nullptr;
    for (const ZoneControl& c : FZoneControls) {
        const smp::ZoneBinding& b = *c.Binding;
        if (b.Tag == smp::kTagPresetBank || b.Tag == smp::kTagPresetProgram) {
            if (preset) ShowControl(c, b.Tag == smp::kTagPresetBank ? preset->MidiBank : preset->Program, false);
        } else if (b.Kind == ZoneControlKind::NameEdit) {
            static_cast<QLineEdit*>(c.Control)->setText(Q(zone->Name));
        } else {
            const smp::ZoneShown shown = smp::ShowZoneControl(b, zone->Params, presetZone);
            ShowControl(c, shown.Position, shown.Indeterminate);
        }
    }
    if (presetZone) {
        const TSBInstrument* played = static_cast<const TSBPresetZone*>(zone)->Instrument();
        lblUsingSample->setText(played ? Q("Instr -> " + played->Name) : QString("Global Zone (No Instr)"));
    } else {
        const TSBSample* played = static_cast<const TSBInstrumentZone*>(zone)->Sample();
        lblUsingSample->setText(played ? Q("Sample -> " + played->Name().substr(0, kMaxUsingSampleName))
                                       : QString("Global Zone (No Sample)"));
    }
    ShowZoneLabels();
    if (PC_Banks->currentWidget() && PC_Banks->currentWidget()->objectName() == "PG_Instruments") scroll->setValue(top);
}

void TAForm_Sampler::ShowZoneLabels()
{
    TSBInstrument* instrument = CurrentInstrument();
    TSBPreset* preset = CurrentPreset();
    const TSBZone* zone = ZoneAt(instrument, preset, lbISamples->currentRow());
    if (!CurrentBank() || lbSamples->currentRow() < 0 || !zone) return;
    const int32_t showing = PG_InstrSample->currentIndex();
    for (const ZoneControl& c : FZoneControls) {
        if (!c.Value) continue;
        const auto page = int32_t(c.Binding->Page);
        if (page != int32_t(ZonePage::Main) && page != showing) continue;
        c.Value->setText(Q(smp::ZoneLabelText(*c.Binding, zone->Params, preset != nullptr)));
    }
    for (auto [view, page] : {std::pair{env1Graph, ZonePage::Env1}, std::pair{env2Graph, ZonePage::Env2}}) {
        if (int32_t(page) != showing) continue;
        view->setVisible(!preset);
        if (!preset) ShowEnvelope(*view, zone->Params, page == ZonePage::Env2);
    }
}

void TAForm_Sampler::ShowEnvelope(TSamplerEnvelopeView& view, const TSBZoneParams& p, bool second)
{
    TSamplerInstrEnvGraph& g = view.Graph;
    g.SetWait(second ? p.Env2Wait : p.Env1Wait);
    g.SetAttack(second ? p.Env2Attack : p.Env1Attack);
    g.SetHold0(second ? p.Env2Hold0 : p.Env1Hold0);
    g.SetDecay(second ? p.Env2Decay : p.Env1Decay);
    g.SetHold(second ? p.Env2Hold : p.Env1Hold);
    g.SetAttack2(second ? p.Env2Attack2 : p.Env1Attack2);
    g.SetDecay2(second ? p.Env2Decay2 : p.Env1Decay2);
    g.SetHold2(second ? p.Env2Hold2 : p.Env1Hold2);
    g.SetSustainLevel(second ? p.Env2Sustain : p.Env1Sustain);
    g.SetLogCount(second ? p.Env2Log : p.Env1Log);
    g.SetRelease(second ? p.Env2Release : p.Env1Release);
    g.SetShowSustain((second ? p.Env2SustainOn : p.SustainOn) == 1);
    g.SetDBScale((second ? p.Env2dBLog : p.Env1dBLog) == 1);
}

void TAForm_Sampler::EnableZoneControls(bool Enable)
{
    const Updating updating(FUpdating);
    const TSamplerBank* bank = CurrentBank();
    if (!Enable) {
        lblUsingSample->clear();
        const int32_t showing = PG_InstrSample->currentIndex();
        for (const ZoneControl& c : FZoneControls) {
            if (c.Binding->Kind == ZoneControlKind::NameEdit) static_cast<QLineEdit*>(c.Control)->clear();
            const bool onPage = int32_t(c.Binding->Page) == showing;
            if (onPage &&
                (c.Binding->Kind == ZoneControlKind::TrackBar || c.Binding->Kind == ZoneControlKind::CheckBox))
                ShowControl(c, 0, false);
            const auto cleared = std::find_if(kClearedControls.begin(), kClearedControls.end(),
                                              [&](const ClearedControl& k) { return k.Tag == c.Binding->Tag; });
            if (cleared != kClearedControls.end()) ShowControl(c, cleared->Position, false);
            if (onPage && c.Value) c.Value->clear();
        }
        if (showing == int32_t(ZonePage::Env1)) env1Graph->Graph.Reset();
        if (showing == int32_t(ZonePage::Env2)) env2Graph->Graph.Reset();
    }
    const bool soundFont = bank && bank->FileKind() == 1;
    EnableExtendedZoneControls(!soundFont);
    for (QAction* a : pmInstr->actions())
        a->setEnabled(Enable);
    PG_InstrSample->setEnabled(Enable);
    lblDLSEdit->setEnabled(Enable);
    const bool presets = Level() == ZoneLevel::Presets;
    for (const ZoneControl& c : FZoneControls) {
        const uint8_t flags = c.Binding->Flags;
        if (!(flags & (smp::kZoneLoopGroup | smp::kZonePresetOnly))) continue;
        const bool show = (flags & smp::kZonePresetOnly) ? presets : !presets;
        for (QWidget* w : {c.Control, static_cast<QWidget*>(c.Caption)})
            if (w) w->setVisible(show);
    }
    if (QWidget* reset = PG_InstrSample->findChild<QWidget*>("cbxLFO3Reset"); reset && soundFont) reset->hide();
    const bool readOnly = bank && bank->IsReadOnly();
    lblDLSEdit->setVisible(readOnly);
    PG_InstrSample->setVisible(!readOnly);
}

void TAForm_Sampler::EnableExtendedZoneControls(bool Enable)
{
    for (const ZoneControl& c : FZoneControls) {
        const ZonePage page = c.Binding->Page;
        const bool soundFontPage = page == ZonePage::LFO3 || page == ZonePage::Shape || page == ZonePage::Flt2 ||
                                   page == ZonePage::Dist || page == ZonePage::Pitch;
        for (QWidget* w : {c.Control, static_cast<QWidget*>(c.Caption), static_cast<QWidget*>(c.Value)}) {
            if (!w) continue;
            if (soundFontPage)
                w->setVisible(Enable);
            else if (c.Binding->Flags & smp::kZoneSf2Off)
                w->setEnabled(Enable);
        }
    }
}

// ---- instrument, preset and zone commands ----

void TAForm_Sampler::NewInstrumentOrPreset()
{
    TSamplerBank* bank = CurrentBank();
    if (!bank) return;
    SelectInstrumentOrPreset(smp::NewInstrumentOrPreset(*bank, Level(), Bracket()));
}

void TAForm_Sampler::SelectInstrumentOrPreset(int32_t Index)
{
    if (Index < 0 || Index >= cbInstr->count()) return;
    {
        const Updating updating(FUpdating);
        cbInstr->setCurrentIndex(Index);
    }
    cbInstrChange();
}

void TAForm_Sampler::DeleteInstrumentOrPreset()
{
    TSamplerBank* bank = CurrentBank();
    if (!bank || !EditAllowed()) return;
    smp::DeleteInstrumentOrPreset(*bank, Level(), cbInstr->currentIndex(), Bracket());
}

void TAForm_Sampler::RenameInstrumentOrPreset()
{
    if (TSamplerBank* bank = CurrentBank())
        smp::RenameInstrumentOrPreset(*bank, Level(), cbInstr->currentIndex(), Bracket());
}

void TAForm_Sampler::btnAddSampleClick()
{
    TSBInstrument* instrument = CurrentInstrument();
    TSBPreset* preset = CurrentPreset();
    TSamplerBank* bank = CurrentBank();
    if (!bank || (!instrument && !preset)) return;
    const auto dialog = std::make_unique<TAForm_Samples>(this);
    if (lbSamples->count() == 0) return;
    dialog->SetNames(preset ? InstrumentNames(*bank) : SampleNames(*bank));
    const int32_t focused = lbISamples->currentRow();
    if (dialog->List()->count() > 0) dialog->List()->setCurrentRow(0);
    if (dialog->ShowModal() != mrOk) return;
    const std::vector<int32_t> chosen = dialog->Selected();
    if (chosen.empty()) return;
    Bracket()([&] {
        if (preset)
            smp::AddInstrumentZones(*preset, chosen);
        else
            smp::AddSampleZones(*instrument, chosen);
    });
    if (lbISamples->count() > 0) {
        {
            const Updating updating(FUpdating);
            lbISamples->setCurrentRow(std::clamp(focused, 0, lbISamples->count() - 1),
                                      QItemSelectionModel::ClearAndSelect);
        }
        ShowZone();
    }
}

void TAForm_Sampler::btnRemoveSampleClick()
{
    if (!EditAllowed()) return;
    TSBInstrument* instrument = CurrentInstrument();
    TSBPreset* preset = CurrentPreset();
    if ((!instrument && !preset) || !ConfirmYesNo("Delete zone/s?")) return;
    const std::vector<int32_t> selected = SelectedZones();
    Bracket()([&] {
        if (preset)
            smp::RemoveZones(*preset, selected);
        else
            smp::RemoveZones(*instrument, selected);
    });
}

void TAForm_Sampler::btnDuplicateISampleClick()
{
    TSBInstrument* instrument = CurrentInstrument();
    TSBPreset* preset = CurrentPreset();
    const std::vector<int32_t> selected = SelectedZones();
    if (!CurrentBank() || (!instrument && !preset) || lbISamples->currentRow() < 0 || selected.empty()) return;
    Bracket()([&] {
        if (preset)
            smp::DuplicateZones(*preset, selected);
        else
            smp::DuplicateZones(*instrument, selected);
    });
}

void TAForm_Sampler::NumberZonesSequentially()
{
    if (TSBInstrument* i = CurrentInstrument()) smp::AskNumberZonesSequentially(*i, SelectedZones(), Bracket());
}

void TAForm_Sampler::TuneZonesSequentially()
{
    if (TSBInstrument* i = CurrentInstrument()) smp::AskTuneZonesSequentially(*i, SelectedZones(), Bracket());
}

void TAForm_Sampler::TuneZones()
{
    if (TSBInstrument* i = CurrentInstrument()) smp::AskTuneZones(*i, SelectedZones(), Bracket());
}

void TAForm_Sampler::ScaleZoneVolumes()
{
    TSamplerBank* bank = CurrentBank();
    if (TSBInstrument* i = CurrentInstrument(); bank && i)
        smp::AskScaleZoneVolumes(*i, SelectedZones(), bank->FileKind() == 1, Bracket());
}

void TAForm_Sampler::AdjustZoneFinetune()
{
    if (TSBInstrument* i = CurrentInstrument()) smp::AskAdjustZoneFinetune(*i, SelectedZones(), Bracket());
}

void TAForm_Sampler::SetZoneDefaults()
{
    TSamplerBank* bank = CurrentBank();
    if (!bank) return;
    const std::vector<int32_t> selected = SelectedZones();
    if (TSBPreset* p = CurrentPreset())
        Bracket()([&] { smp::SetDefaults(*p, selected); });
    else if (TSBInstrument* i = CurrentInstrument())
        Bracket()([&] { smp::SetDefaults(*i, selected, bank->FileKind() == 1); });
}

void TAForm_Sampler::SetSequencer(TSequencer* sequencer)
{
    TSequencerMDIForm::SetSequencer(sequencer);
    FullRefresh();
}

void TAForm_Sampler::RefreshView()
{
    UpdateMenus();
    aeWavePitch->SetValue(kWavePitch);
    FullRefresh();
}

void TAForm_Sampler::closeEvent(QCloseEvent* event)
{
    if (MdiMainWindows()) {
        event->ignore();
        return;
    }
    event->ignore();
    hide();
    FSampler.EditorClosed();
}

bool TAForm_Sampler::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == edtSampleName && event->type() == QEvent::MouseButtonPress) {
        edtSampleNameClick();
        return true;
    }
    if (watched == lbSamples && event->type() == QEvent::KeyPress) {
        // Typed characters never move the selection; arrows and paging keys are no characters.
        const QString text = static_cast<QKeyEvent*>(event)->text();
        if (!text.isEmpty() && text.at(0).isPrint() && text != "&" && text != "(") return true;
    }
    return TSequencerMDIForm::eventFilter(watched, event);
}

// ---- window commands ----

smp::SamplerSelection TAForm_Sampler::Selection() const
{
    return {CurrentBank(), Level(), CurrentInstrument(), CurrentPreset()};
}

void TAForm_Sampler::UpdateMenus()
{
    miAllowSaveSF2->setChecked(!IniReadBool(kSamplerSection, kAllowSaveSF2, true));
    miWarnSaveSF2->setChecked(IniReadBool(kSamplerSection, kWarnSaveSF2, true));
    const smp::CommandMenuState m = smp::MenuState(Selection());
    for (QAction* a : FBankCommands)
        a->setEnabled(m.BankCommands);
    miRetunePI->setVisible(m.RetuneVisible);
    miRenamePI->setVisible(m.RenameVisible);
    miDeletePI->setVisible(m.DeleteVisible);
    miNewPI->setVisible(m.NewVisible);
    miCopyPI->setEnabled(m.CopyEnabled);
    miPasteIntoReplace->setVisible(m.PasteIntoVisible);
    miPasteInto->setVisible(m.PasteIntoVisible);
    miPasteNew->setVisible(m.PasteNewVisible);
    miPasteInsert->setVisible(m.PasteNewVisible);
    miCopyPI->setText(Q(m.CopyCaption));
    miNewPI->setText(Q(m.NewCaption));
    miDeletePI->setText(Q(m.DeleteCaption));
    miRenamePI->setText(Q(m.RenameCaption));
    miRetunePI->setText(Q(m.RetuneCaption));
    if (m.PasteNewVisible) {
        miPasteIntoReplace->setText("Paste Replace");
        miPasteInto->setText("Paste Mix");
        miPasteNew->setText("Paste New");
        miPasteInsert->setText("Paste Insert");
    }
}

void TAForm_Sampler::btnExportSampleClick()
{
    if (const TSamplerBank* bank = CurrentBank()) smp::ExportSamples(bank->Samples, lbSamples->currentRow());
}

void TAForm_Sampler::btnPurgeSamplesClick()
{
    if (TSamplerBank* bank = CurrentBank()) smp::PurgeUnusedSamples(*bank, BracketIf(true));
}

void TAForm_Sampler::SetScaleForAllSamples()
{
    if (TSamplerBank* bank = CurrentBank())
        smp::SetScaleForAll(bank->Samples, [this](const std::function<void()>& write) {
            write();
            FSampler.PublishBanks(false);
        });
}

void TAForm_Sampler::NameZonesFromSamples()
{
    if (TSamplerBank* bank = CurrentBank()) bank->Instruments.NameZonesFromSamples(Bracket(true, false));
}

void TAForm_Sampler::SortSamplesByName()
{
    if (TSamplerBank* bank = CurrentBank()) Bracket(true)([&] { bank->Samples.SortByName(); });
}

void TAForm_Sampler::MoveZones(int32_t Direction)
{
    if (!EditAllowed() || !CurrentBank()) return;
    int32_t focus = lbISamples->currentRow();
    // The focus moves with its zone before the refresh, which keeps it.
    const smp::ModelEditIf edit = [&](const std::function<bool()>& change) {
        BeginModelEdit(true);
        const bool moved = change();
        if (moved) {
            {
                const Updating updating(FUpdating);
                lbISamples->setCurrentRow(focus, QItemSelectionModel::ClearAndSelect);
            }
            ModelChanged(false, false, true);
        }
        EndModelEdit(true);
        return moved;
    };
    if (smp::MoveZones(CurrentInstrument(), CurrentPreset(), SelectedZones(), Direction, focus, edit)) ShowZone();
}

void TAForm_Sampler::PutGlobalZone()
{
    if (CurrentBank()) smp::PutGlobalZone(CurrentInstrument(), CurrentPreset(), Bracket());
}

void TAForm_Sampler::ChangeSample()
{
    TSamplerBank* bank = CurrentBank();
    TSBInstrument* instrument = CurrentInstrument();
    if (!bank || !instrument) {
        ShowInfoMessage(smp::kNotForPresets);
        return;
    }
    const auto dialog = std::make_unique<TAForm_Samples>(this);
    dialog->setWindowTitle("Choose Replacement Sample");
    dialog->SetNames(SampleNames(*bank));
    if (dialog->List()->count() > 0) dialog->List()->setCurrentRow(0);
    if (dialog->ShowModal() != mrOk) return;
    const std::vector<int32_t> chosen = dialog->Selected();
    TSBSample* sample = chosen.empty() ? nullptr : bank->Samples.Get(chosen.front());
    if (!sample) return;
    smp::ChangeSample(*instrument, SelectedZones(), *sample, Bracket(true));
}

void TAForm_Sampler::RetuneInstrument() { smp::RetuneInstrument(CurrentInstrument(), Bracket()); }

void TAForm_Sampler::CopyItem()
{
    if (TSBInstrument* i = CurrentInstrument())
        smp::CopyToClipboard(i);
    else if (TSBPreset* p = CurrentPreset())
        smp::CopyToClipboard(p);
}

void TAForm_Sampler::PasteIntoCurrent(bool Replace)
{
    const smp::SamplerSelection s = Selection();
    if (!s.Bank || !s.HasCurrentItem() || smp::Clipboard().Empty() || !EditAllowed()) return;
    smp::PasteIntoCurrent(s, Replace, Bracket(true));
}

void TAForm_Sampler::PasteAsNew(bool Insert)
{
    const smp::SamplerSelection s = Selection();
    if (!s.Bank || smp::Clipboard().Empty() || !EditAllowed()) return;
    const int32_t made = smp::PasteAsNew(s, Insert ? cbInstr->currentIndex() : -1, Bracket(true));
    SelectInstrumentOrPreset(made);
}

void TAForm_Sampler::SortPresetsByBankAndPatch()
{
    if (TSamplerBank* bank = CurrentBank()) Bracket()([&] { bank->Presets.SortByBankAndProgram(); });
}

void TAForm_Sampler::SortPresetsByName()
{
    if (TSamplerBank* bank = CurrentBank()) Bracket()([&] { bank->Presets.SortByName(); });
}

void TAForm_Sampler::SortInstrumentsByName()
{
    if (TSamplerBank* bank = CurrentBank()) Bracket()([&] { bank->Instruments.SortByName(); });
}

void TAForm_Sampler::NormalizeVolumes()
{
    if (TSamplerBank* bank = CurrentBank()) smp::NormalizeVolumes(*bank, Bracket(true));
}

void TAForm_Sampler::RenumberPresets()
{
    if (TSamplerBank* bank = CurrentBank()) smp::RenumberPresets(*bank, Bracket());
}

void TAForm_Sampler::BuildPresetsFromInstruments()
{
    if (TSamplerBank* bank = CurrentBank()) Bracket()([&] { bank->BuildPresetsFromInstruments(); });
}

void TAForm_Sampler::CreatePresetsForInstruments()
{
    TSamplerBank* bank = CurrentBank();
    if (!bank) {
        ShowInfoMessage(smp::kNoSoundfont);
        return;
    }
    if (Level() == ZoneLevel::Instruments) {
        const std::vector<int32_t> chosen =
            smpui::SelectSamples(TSBInstruments::kCreateForSamplesCaption, SampleNames(*bank), -1, this);
        if (!chosen.empty()) smp::CreateInstrumentsForSamples(*bank, chosen, BracketIf(true));
        return;
    }
    if (!CurrentPreset()) return;
    const auto dialog = std::make_unique<TAForm_Samples>(this);
    if (lbSamples->count() == 0) return;
    dialog->SetNames(InstrumentNames(*bank));
    if (dialog->List()->count() > 0) dialog->List()->setCurrentRow(0);
    if (dialog->ShowModal() != mrOk) return;
    const std::vector<int32_t> chosen = dialog->Selected();
    if (chosen.empty()) return;
    Bracket()([&] {
        for (int32_t i : chosen) {
            TSBInstrument* instrument = bank->Instruments.Get(i);
            TSBPreset* p = instrument ? bank->Presets.AddPreset() : nullptr;
            if (!p) continue;
            TSBPresetZone* z = p->AddZone();
            z->SetInstrument(instrument);
            z->SetName(instrument->Name);
            p->SetName(instrument->Name);
        }
    });
    if (lbISamples->count() > 0) ShowZone();
}

void TAForm_Sampler::EditBankDetails()
{
    TSamplerBank* bank = CurrentBank();
    if (!bank) {
        ShowInfoMessage(smp::kNoSoundfont);
        return;
    }
    if (!bank->EditInfo()) return;
    Bracket()([] {});
}

void TAForm_Sampler::PurgeUnusedInstruments() { smp::PurgeUnusedInstruments(CurrentBank(), BracketIf(true)); }

void TAForm_Sampler::ClearAllBanks()
{
    if (!EditAllowed() || !CurrentBank()) return;
    smp::ClearAllBanks(FSampler.Banks, [this](const std::function<void()>& change) {
        BeginModelEdit(true);
        change();
        ModelChanged(true, true, false);
        EndModelEdit(true);
    });
}

void TAForm_Sampler::FillReopenMenu()
{
    miReOpenMenu->clear();
    for (const files::HistoryMenuItem& item : FillFileHistoryMenu(SamplerHistoryFile)) {
        QAction* a = miReOpenMenu->addAction(Q(item.Caption));
        a->setToolTip(Q(item.Hint));
        connect(a, &QAction::triggered, this, [this, path = item.Hint] { OpenBankFile(path, -1); });
    }
    miReOpen->setVisible(!miReOpenMenu->isEmpty());
}

void TAForm_Sampler::ToggleAllowSaveSF2() { ToggleSetting(kAllowSaveSF2); }

void TAForm_Sampler::ToggleWarnSaveSF2() { ToggleSetting(kWarnSaveSF2); }

void TAForm_Sampler::ToggleSetting(const char* Key)
{
    // Both settings are on by default.
    IniWriteBool(kSamplerSection, Key, !IniReadBool(kSamplerSection, Key, true));
    UpdateMenus();
    // The bank list's read-only marks and the zone editor follow at once.
    BeginModelEdit(true);
    ModelChanged(true, true, false);
    EndModelEdit(true);
}

void TAForm_Sampler::edtSampleNameClick()
{
    if (FUpdating > 0 || !CurrentBank()) return;
    const std::optional<std::string> name = smp::AskSampleName(edtSampleName->text().toStdString());
    if (!name) return;
    {
        const Updating updating(FUpdating);
        edtSampleName->setText(Q(*name));
    }
    if (TSBSample* sample = CurrentSample()) {
        sample->SetName(name->substr(0, smp::kMaxSampleName));
        const int32_t row = lbSamples->currentRow();
        if (QListWidgetItem* item = lbSamples->item(row)) item->setText(Q(sample->Name()));
        CurrentBank()->SetModified(true);
    }
    FSampler.PublishBanks(false);
}

void TAForm_Sampler::SamplePropertyChange(int32_t Tag)
{
    TSamplerBank* bank = CurrentBank();
    if (FUpdating > 0 || !bank) return;
    const Updating updating(FUpdating);
    if (TSBSample* sample = CurrentSample()) {
        TSBSampleHeader& h = sample->Header;
        const auto start = int32_t(std::lround(aeLoopStart->Value()));
        const auto end = int32_t(std::lround(aeLoopEnd->Value()));
        switch (Tag) {
        case kTagRootKey:
            h.RootKey = uint8_t(std::clamp(int32_t(std::lround(aeRootKey->Value())), 0, kNoteEditMax));
            break;
        case kTagLoopType:
            h.LoopMode = uint8_t(std::max(0, cbxLoopType->currentIndex()));
            break;
        case kTagLoopStart:
            aeLoopStart->SetValue(smp::CheckedLoopStart(start, end));
            h.LoopStart = uint32_t(std::max(0, int32_t(std::lround(aeLoopStart->Value()))));
            RepaintWave();
            break;
        case kTagLoopEnd:
            aeLoopEnd->SetValue(smp::CheckedLoopEnd(start, end));
            h.LoopEnd = uint32_t(std::max(0, int32_t(std::lround(aeLoopEnd->Value()))));
            RepaintWave();
            break;
        case kTagScale:
            smp::SetSampleScale(*sample, tbsSampleScale->value());
            lblSampleScale->setText(Q(smp::SampleScaleText(tbsSampleScale->value())));
            break;
        default:
            break;
        }
        bank->SetModified(true);
    }
    FSampler.PublishBanks(false);
}

// ---- audition and wave view ----

TMirageBase* TAForm_Sampler::AuditionCard() const
{
    return smp::Hooks().AuditionCard ? smp::Hooks().AuditionCard(FSampler) : nullptr;
}

void TAForm_Sampler::SelectAuditionSource()
{
    TSamplerBank* bank = CurrentBank();
    if (!bank) return;
    const auto dest = [](int32_t d) {
        if (smp::Hooks().SetKeyboardDest) smp::Hooks().SetKeyboardDest(d);
    };
    TMirageBase* card = AuditionCard();
    if (PC_Banks->currentWidget() && PC_Banks->currentWidget()->objectName() == "PG_Samples") {
        dest(smp::kKeyboardDestSample);
        smp::SelectAuditionSource(card, bank->RootBank, smp::AuditionSource::Sample, lbSamples->currentRow());
    } else if (CurrentPreset()) {
        dest(smp::kKeyboardDestPreset);
        smp::SelectAuditionSource(card, bank->RootBank, smp::AuditionSource::Preset, cbInstr->currentIndex());
    } else if (CurrentInstrument()) {
        dest(smp::kKeyboardDestInstrument);
        smp::SelectAuditionSource(card, bank->RootBank, smp::AuditionSource::Instrument, cbInstr->currentIndex());
    }
}

void TAForm_Sampler::StopAudition() { smp::StopAudition(AuditionCard()); }

void TAForm_Sampler::SendAuditionNote(int32_t Key, int32_t Velocity, int32_t On)
{
    if (CurrentBank()) smp::SendAuditionNote(AuditionCard(), Key, Velocity, On);
}

void TAForm_Sampler::SendAuditionEvent(int32_t Kind, int32_t Number, int32_t Value)
{
    if (CurrentBank()) smp::SendAuditionEvent(AuditionCard(), Kind, Number, Value);
}

void TAForm_Sampler::btnPlaySampleClick()
{
    if (!CurrentBank() || !CurrentSample()) return;
    SelectAuditionSource();
    SendAuditionNote(int32_t(std::lround(aeWavePitch->Value())), smp::kAuditionVelocity, 1);
}

void TAForm_Sampler::RepaintWave()
{
    if (pbwave1) pbwave1->update();
}

// ---- installation ----

namespace smpui {

void InstallSamplerWindow(SamplerWindowHost host)
{
    smp::Hooks().EditBankInfo = [](smp::BankInfoTexts& texts) {
        return EditBankInfo(texts, QApplication::activeWindow());
    };
    smp::Hooks().SelectSamples = [](const std::string& caption, const std::vector<std::string>& names,
                                    int32_t preselect) {
        return SelectSamples(caption, names, preselect, QApplication::activeWindow());
    };
    smp::Hooks().ChooseSampleFiles = [](const std::string& title, const std::string& folder) {
        return ChooseSampleFiles(title, folder, QApplication::activeWindow());
    };
    smp::Hooks().SelectBankNumber = [](const TSBGlobalMIDIBanks& banks) {
        return SelectBankNumber(banks, QApplication::activeWindow());
    };
    // The song's "sampler refresh" shows every open window's model again.
    song::Hooks().SamplerRefresh = [] {
        for (auto& [sampler, window] : OpenWindows())
            if (window) window->FullRefresh();
    };
    smp::Hooks().ShowEditor = [host = std::move(host)](TSampler& sampler) {
        TAForm_Sampler* window = SamplerWindowOf(sampler);
        if (!window) {
            QWidget* owner = host.MdiOwner ? host.MdiOwner(sampler) : nullptr;
            if (!owner) return;
            try {
                window = new TAForm_Sampler(owner, sampler);
            } catch (const EInvalidOperation& e) {
                ShowErrorMessage(e.what());
                return;
            }
            window->SetSequencer(host.SequencerOf ? host.SequencerOf(sampler) : nullptr);
        }
        window->ShowWindow();
        window->FullRefresh();
    };
}

TAForm_Sampler* SamplerWindowOf(const TSampler& sampler)
{
    auto& windows = OpenWindows();
    const auto it = windows.find(&sampler);
    return it == windows.end() ? nullptr : it->second.data();
}

} // namespace smpui
