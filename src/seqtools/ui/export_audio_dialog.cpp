#include "seqtools/ui/export_audio_dialog.h"
#include "seqtools/ui/midi_file_dialogs.h"

#include <algorithm>
#include <filesystem>

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QSlider>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QVBoxLayout>

#include "foundation/file_utils.h"
#include "foundation/settings.h"
#include "platform/qt/qt_strings.h"
#include "platform/user_interface.h"
#include "seqtools/song_time_link.h"
#include "seqtools/ui/dialog_parts.h"
#include "song/sequencer.h"
#include "song/sequencer_track.h"
#include "widgets/ui/quick_buttons.h"
#include "widgets/ui/time_edit.h"

namespace {

constexpr const char* kPickFormat = "Pick Format";
constexpr const char* kAudioFilter = "Audio Files|*.wav;*.aif;*.aiff;*.flac;*.mp3;*.ogg;*.au;*.voc|All Files|*.*";

QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QString& s) { return s.toStdString(); }

QCheckBox* Check(QWidget* parent, const char* name, const char* caption)
{
    auto* box = new QCheckBox(caption, parent);
    box->setObjectName(name);
    return box;
}

QComboBox* Combo(QWidget* parent, const char* name)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(name);
    return box;
}

// The last tick of the song: the end of its last clip.
int32_t SongEnd(TSequencer& seq)
{
    int32_t end = 0;
    for (int32_t i = 0; i < seq.Tracks().Count(); ++i)
        end = std::max(end, seq.Tracks().GetTrack(i)->ContentEnd);
    return end;
}

} // namespace

TAForm_ExportToAudioFile::TAForm_ExportToAudioFile(TSequencer& sequencer, ExportAudioOptions& options, QWidget* parent)
    : TQuickForm(parent), seq_(sequencer), options_(options), link_(std::make_unique<tools::SongTimeLink>(sequencer))
{
    setWindowTitle("Export To Audio File");
    auto* outer = new QVBoxLayout(this);
    auto* columns = new QHBoxLayout;
    auto* layout = new QVBoxLayout;
    auto* right = new QVBoxLayout;
    columns->addLayout(layout);
    columns->addLayout(right);
    outer->addLayout(columns);

    cmbFormat = Combo(this, "cmbFormat");
    layout->addWidget(cmbFormat);
    lstDescription = new QListWidget(this);
    lstDescription->setObjectName("lstDescription");
    // A few lines of text: the format's description is short.
    lstDescription->setMaximumHeight(100);
    layout->addWidget(lstDescription);
    auto* fileRow = new QHBoxLayout;
    edtFileName = new QLineEdit(this);
    edtFileName->setObjectName("edtFileName");
    fileRow->addWidget(edtFileName);
    btnBrowse = kit::MakeQuickButtonX(this, "btnBrowse", "...", 24);
    btnBrowse->OnClick = [this](kit::QuickButtonBase&) { Browse(); };
    fileRow->addWidget(btnBrowse);
    layout->addLayout(fileRow);
    chkUseProjectFn = Check(this, "chkUseProjectFn", "Use Project Filename");
    layout->addWidget(chkUseProjectFn);

    cmbExportWhat = Combo(this, "cmbExportWhat");
    cmbExportWhat->addItems({"Whole Song", "Loop", "Sample Selection"});
    layout->addWidget(cmbExportWhat);
    auto* tailRow = new QHBoxLayout;
    tailRow->addWidget(new QLabel("Export Tail Size", this));
    edtTail = new QLineEdit(this);
    edtTail->setObjectName("edtTail");
    tailRow->addWidget(edtTail);
    lblTail = new QLabel(this);
    lblTail->setObjectName("lblTail");
    tailRow->addWidget(lblTail);
    layout->addLayout(tailRow);

    grpLoop = new QGroupBox("Export Loop Begin / End", this);
    grpLoop->setObjectName("grpLoop");
    auto* loop = new QVBoxLayout(grpLoop);
    teStart = new TTimeEdit(grpLoop);
    teStart->setObjectName("teStart");
    teEnd = new TTimeEdit(grpLoop);
    teEnd->setObjectName("teEnd");
    loop->addWidget(teStart);
    loop->addWidget(teEnd);
    chkPrePlay = Check(grpLoop, "chkPrePlay",
                       "Loop Pre-Play (For parts with effects where you need the effects on at loop start)");
    loop->addWidget(chkPrePlay);
    auto* preRow = new QHBoxLayout;
    preRow->addWidget(new QLabel("Pre-Play % Of Loop", grpLoop));
    tbPrePlay = new QSlider(Qt::Horizontal, grpLoop);
    tbPrePlay->setObjectName("tbPrePlay");
    tbPrePlay->setRange(0, 100);
    preRow->addWidget(tbPrePlay);
    lblPrePlay = new QLabel(grpLoop);
    lblPrePlay->setObjectName("lblPrePlay");
    preRow->addWidget(lblPrePlay);
    loop->addLayout(preRow);
    right->addWidget(grpLoop);

    grpSample = new QGroupBox("Sample Selection Options", this);
    grpSample->setObjectName("grpSample");
    auto* sample = new QFormLayout(grpSample);
    cmbSpacing = Combo(grpSample, "cmbSpacing");
    cmbSamplerBank = Combo(grpSample, "cmbSamplerBank");
    cmbTranspose = Combo(grpSample, "cmbTranspose");
    spnKeyMin = new QSpinBox(grpSample);
    spnKeyMin->setObjectName("spnKeyMin");
    spnKeyMax = new QSpinBox(grpSample);
    spnKeyMax->setObjectName("spnKeyMax");
    for (QSpinBox* s : {spnKeyMin, spnKeyMax})
        s->setRange(tools::kKeyLowest, tools::kKeyHighest);
    chkSamplerDelete = Check(grpSample, "chkSamplerDelete", "Delete After Import");
    sample->addRow("Spacing", cmbSpacing);
    sample->addRow("Import to sampler bank", cmbSamplerBank);
    sample->addRow("Tranpose", cmbTranspose);
    sample->addRow("Key Min", spnKeyMin);
    sample->addRow("Key Max", spnKeyMax);
    sample->addRow(chkSamplerDelete);
    right->addWidget(grpSample);
    right->addStretch();

    chkNormalize = Check(this, "chkNormalize", "Normalize Output File");
    chkAutoImport = Check(this, "chkAutoImport", "Import file into audio files when done");
    chkAutoEdit = Check(this, "chkAutoEdit", "Open in editor after import");
    chkForceAllData = Check(this, "chkForceAllData", "Force compression routines to use all data (OGG, MP3 etc)");
    for (QCheckBox* c : {chkNormalize, chkAutoImport, chkAutoEdit, chkForceAllData})
        layout->addWidget(c);
    layout->addStretch();
    tools::AddDialogButtons(this, outer, tools::kExportHelpContext, [this] { Accept(); });

    const auto refresh = [this] {
        if (!opening_) Refresh();
    };
    connect(cmbExportWhat, &QComboBox::currentIndexChanged, this, refresh);
    connect(edtTail, &QLineEdit::textChanged, this, refresh);
    connect(chkPrePlay, &QCheckBox::toggled, this, refresh);
    connect(tbPrePlay, &QSlider::valueChanged, this, refresh);
    connect(chkAutoImport, &QCheckBox::toggled, this, refresh);
    connect(chkAutoEdit, &QCheckBox::toggled, this, refresh);
    connect(edtFileName, &QLineEdit::editingFinished, this, refresh);
    connect(cmbFormat, &QComboBox::activated, this, [this](int index) { FormatChosen(index); });
    connect(chkUseProjectFn, &QCheckBox::clicked, this, [this] { SetFileName(); });
}

TAForm_ExportToAudioFile::~TAForm_ExportToAudioFile() = default;

void TAForm_ExportToAudioFile::Open()
{
    opening_ = true;
    for (int32_t i = 1; i <= tools::kSpacingItems; ++i)
        cmbSpacing->addItem(QString::number(i));
    cmbSamplerBank->addItem("No sampler import");
    for (int32_t i = 0; i < tools::kSamplerBankItems - 1; ++i)
        cmbSamplerBank->addItem(QString::number(i));
    for (int32_t i = 0; i < tools::kTransposeItems; ++i)
        cmbTranspose->addItem(QString::number(i - tools::kTransposeZeroIndex));
    cmbFormat->addItem(kPickFormat);
    std::vector<std::string> formats;
    options_.Format.FillPresetList(formats);
    for (const std::string& f : formats)
        cmbFormat->addItem(Q(f));
    cmbFormat->setCurrentIndex(0);
    for (auto [edit, tick] : {std::pair{teStart, seq_.LoopStart}, std::pair{teEnd, seq_.LoopEnd}}) {
        edit->SetTimeEditType(tetNormal);
        edit->SetSequencer(link_.get());
        kit::TimePosition p;
        link_->TicksToBarBeat(tick, p);
        edit->SetTimePosition(p);
    }
    ShowState(tools::LoadExportDialogState());
    SetFileName();
    tools::LoadExportFormat(options_.Format);
    opening_ = false;
    Refresh();
}

void TAForm_ExportToAudioFile::ShowState(const tools::ExportDialogState& s)
{
    chkNormalize->setChecked(s.Normalize);
    cmbExportWhat->setCurrentIndex(s.ExportWhat);
    edtTail->setText(Q(s.TailText));
    tbPrePlay->setValue(s.PrePlayPercent);
    chkPrePlay->setChecked(s.PrePlay);
    chkAutoImport->setChecked(s.AutoImport);
    chkAutoEdit->setChecked(s.AutoEdit);
    chkForceAllData->setChecked(s.ForceAllData);
    chkUseProjectFn->setChecked(s.UseProjectFileName);
    edtFileName->setText(Q(s.FileName));
    spnKeyMin->setValue(s.KeyMin);
    spnKeyMax->setValue(s.KeyMax);
    cmbSamplerBank->setCurrentIndex(s.SamplerBankIndex);
    cmbSpacing->setCurrentIndex(s.SpacingIndex);
    cmbTranspose->setCurrentIndex(s.TransposeIndex);
    chkSamplerDelete->setChecked(s.SamplerDelete);
}

tools::ExportDialogState TAForm_ExportToAudioFile::ReadState() const
{
    tools::ExportDialogState s;
    s.Normalize = chkNormalize->isChecked();
    s.ExportWhat = cmbExportWhat->currentIndex();
    s.TailText = S(edtTail->text());
    s.PrePlayPercent = tbPrePlay->value();
    s.PrePlay = chkPrePlay->isChecked();
    s.AutoImport = chkAutoImport->isChecked();
    s.AutoEdit = chkAutoEdit->isChecked();
    s.ForceAllData = chkForceAllData->isChecked();
    s.UseProjectFileName = chkUseProjectFn->isChecked();
    s.FileName = S(edtFileName->text());
    s.KeyMin = spnKeyMin->value();
    s.KeyMax = spnKeyMax->value();
    s.SamplerBankIndex = cmbSamplerBank->currentIndex();
    s.SpacingIndex = cmbSpacing->currentIndex();
    s.TransposeIndex = cmbTranspose->currentIndex();
    s.SamplerDelete = chkSamplerDelete->isChecked();
    return s;
}

void TAForm_ExportToAudioFile::SetFileName()
{
    const std::string name = chkUseProjectFn->isChecked() ? options_.FileName
                                                          : IniReadStr(tools::kExportAudioSection, "EXPORTFN",
                                                                       tools::ExportWaveFolder() + "untitled.wav");
    edtFileName->setText(Q(tools::FixExtension(name, options_.Format)));
}

void TAForm_ExportToAudioFile::Refresh()
{
    lstDescription->clear();
    lstDescription->addItem(Q(tools::StyleLine(options_.Format)));
    std::vector<std::string> lines;
    options_.Format.Describe(lines);
    for (const std::string& l : lines)
        lstDescription->addItem(Q(l));
    edtFileName->setText(Q(tools::FixExtension(S(edtFileName->text()), options_.Format)));
    lblPrePlay->setText(QString::number(tbPrePlay->value()) + " %");
    lblTail->setText(QString::number(tools::TailSeconds(S(edtTail->text()))) + " secs");
    const int what = cmbExportWhat->currentIndex();
    grpLoop->setVisible(what != tools::kExportWholeSong);
    grpSample->setVisible(what == tools::kExportSampleSelection);
    chkAutoEdit->setVisible(chkAutoImport->isChecked());
}

void TAForm_ExportToAudioFile::FormatChosen(int index)
{
    if (opening_) return;
    if (index == cmbFormat->count() - 1) {
        Advanced();
    } else if (index > 0) {
        options_.Format.ApplyPreset(index - 1);
        Refresh();
    }
    cmbFormat->setCurrentIndex(0);
}

void TAForm_ExportToAudioFile::Advanced()
{
    if (!options_.Format.ChooseFormat()) return;
    TLameConfig& lame = options_.Format.LameConfig;
    if (options_.Format.Style == STYLE_LAME) {
        // The encoder here does not convert rates: what it takes is what it writes.
        if (lame.ResampleRate != 0)
            lame.InputRate = lame.ResampleRate;
        else
            lame.ResampleRate = lame.InputRate;
    }
    Refresh();
}

void TAForm_ExportToAudioFile::Browse()
{
    const std::string current = S(edtFileName->text());
    plat::FileDialogOptions o;
    o.title = "Export To Audio File";
    o.filter = kAudioFilter;
    o.initialDir = IniReadStr("PATHS", "WAVE", fnd::ExtractFilePath(current));
    o.overwritePrompt = true;
    std::string chosen = fnd::ExtractFileName(current);
    if (!plat::CurrentUserInterface().ChooseSaveFile(o, chosen)) return;
    edtFileName->setText(Q(tools::FixExtension(chosen, options_.Format)));
    IniWriteStr("PATHS", "WAVE", fnd::ExtractFilePath(chosen));
}

void TAForm_ExportToAudioFile::Accept()
{
    tools::ExportDialogState s = ReadState();
    const int32_t start = teStart->GetTicks(), end = teEnd->GetTicks();
    const bool exists = !fnd::TrimBlanks(s.FileName).empty() && std::filesystem::exists(s.FileName);
    const bool overwrite = exists && ConfirmYesNo("That file already exists, do you want to overwrite it?");
    switch (tools::CheckExport(s, options_.Format, exists, overwrite, start, end, seq_.TicksPerQuarter())) {
    case tools::ExportCheck::NeedName:
        ShowErrorMessage("Must have a filename ...");
        return;
    case tools::ExportCheck::KeepOpen:
        return;
    case tools::ExportCheck::NeedPcmForSampler:
        ShowInfoMessage("Can only import PCM waves into the sampler. Change the format to PCM.");
        return;
    case tools::ExportCheck::AskLongRange:
        if (!ConfirmYesNo("The loop is possibly to long for sampling. Continue anyway?")) return;
        break;
    case tools::ExportCheck::Accept:
        break;
    }
    tools::SaveExportDialogState(s);
    tools::FillExportOptions(s, start, end, SongEnd(seq_), seq_.TicksPerQuarter(), options_);
    options_.Format.SaveToFile(tools::ExportFormatPath());
    SetModalResult(mrOk);
}

bool ExecuteExportAudioDialog(TSequencer& sequencer, ExportAudioOptions& options)
{
    auto form = std::make_unique<TAForm_ExportToAudioFile>(sequencer, options);
    form->Open();
    return form->ShowModal() == mrOk;
}

void tools::InstallExportAudioDialog()
{
    song::ExportAudioHooks().ExportDialog = &ExecuteExportAudioDialog;
    InstallExportProgressWindow();
}
