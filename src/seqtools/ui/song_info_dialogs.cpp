/*
 * Runs two modal dialogs over a song: one gathers time, bank and patch for a program change, the
 * other edits the song's information texts and notes. Each Run function builds a form, calls
 * Prepare to fill the controls, then shows it. The program change form inserts nothing itself; its
 * answers are read from the controls after Ok. The project form moves data through Model: Prepare
 * copies Model to the controls, and StoreInfo copies them back and has Model store them.
 */
#include "seqtools/ui/song_info_dialogs.h"

#include "seqtools/track_params.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QVBoxLayout>

#include "foundation/application.h"
#include "foundation/file_utils.h"
#include "platform/qt/qt_strings.h"
#include "seqtools/program_change.h"
#include "seqtools/ui/button_heights.h"
#include "seqtools/ui/dialog_parts.h"
#include "seqtools/ui/tool_button_row.h"
#include "song/sequencer.h"
#include "song/sequencer_track.h"
#include "song/track_clip.h"
#include "widgets/ui/time_edit.h"

using plat::qt::FromQString;
using plat::qt::ToQString;

namespace {

constexpr int32_t kProjectInfoHelp = 1013;
constexpr int kMaxFieldLength = 255;

struct FieldRow {
    int32_t Field;
    const char* Name;
    const char* Caption;
    bool AuthorPage;
};
// One row makes one line edit. Field is the index into Model.Fields, Name is the object name Edit
// searches for, so it must be unique in the form, and AuthorPage picks the tab. The country isn't
// here because it has a combo box, which Prepare and StoreInfo handle separately.
constexpr FieldRow kFields[] = {
    {tools::kInfoTitle, "edtTitle", "Title", false},
    {tools::kInfoVersion, "edtVersion", "Version", false},
    {tools::kInfoAuthor, "edtAuthor", "Author", true},
    {tools::kInfoEmail, "edtEmail", "E:Mail", true},
    {tools::kInfoWebsite, "edtWebsite", "Website:", true},
    {tools::kInfoTelephone, "edtTelephone", "Telephone", true},
    {tools::kInfoFax, "edtFax", "Fax", true},
    {tools::kInfoStreet, "edtStreet", "Street Address", true},
    {tools::kInfoSuburb, "edtSuburb", "Suburb", true},
    {tools::kInfoCity, "edtCity", "City", true},
    {tools::kInfoPostalCode, "edtPostalCode", "Postal Code", true},
};
constexpr const char* kCountries[] = {
    "Australia", "Argentina",   "Brazil", "Britain",        "Canada",   "Chile",     "China",        "Japan",
    "Mauritius", "New Zealand", "Peru",   "Phillipines",    "Scotland", "Singapore", "South Africa", "Taiwan",
    "Thailand",  "Tunisia",     "Turkey", "United Kingdom", "Uruguay",  "USA"};

} // namespace

// ---- Insert Program Change ----

TAForm_ProgramChange::TAForm_ProgramChange(TSequencer& sequencer, TTrackClip& clip, QWidget* parent)
    : TQuickForm(parent), link_(std::make_unique<tools::SongTimeLink>(sequencer)), clip_(clip)
{
    setWindowTitle("Insert Program Change");
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    edtTime = new TTimeEdit(this);
    edtTime->setObjectName("edtTime");
    edtTime->SetTimeEditType(tetNormal);
    edtTime->SetSequencer(link_.get());
    form->addRow("Insert To Time", edtTime);
    cbBank = new QComboBox(this);
    cbBank->setObjectName("cbBank");
    cbBank->setEditable(true);
    form->addRow("Bank", cbBank);
    cbPatch = new QComboBox(this);
    cbPatch->setObjectName("cbPatch");
    cbPatch->setEditable(true);
    form->addRow("Patch", cbPatch);
    layout->addLayout(form);
    tools::AddToolButtonRow(this, layout, {{"btnToClipStart", "To Clip Start", [this] { SetTime(clip_.Position()); }}});
    // The patch names depend on the bank, so a new bank text, picked or typed, refills the patch
    // list.
    connect(cbBank, &QComboBox::currentTextChanged, this, [this] { FillPatches(); });
    tools::AddDialogButtons(this, layout, 0, [this] { SetModalResult(mrOk); });
    tools::FixButtonHeights(this);
}

// edtTime is a child widget and is deleted by the base class, after the member link_ is gone; it
// must let go of the link first.
TAForm_ProgramChange::~TAForm_ProgramChange() { edtTime->SetSequencer(nullptr); }

void TAForm_ProgramChange::SetTime(int32_t tick)
{
    kit::TimePosition at;
    link_->TicksToBarBeat(tick, at);
    edtTime->SetTimePosition(at);
}

void TAForm_ProgramChange::Prepare(int32_t time, const song::NameSources& names)
{
    names_ = names;
    SetTime(time < 0 ? clip_.Position() : time);
    // Clearing and filling the box would run FillPatches as its text changes. The signals stay
    // blocked to the end of the method, and one direct call does the work.
    const QSignalBlocker block(cbBank);
    cbBank->clear();
    if (const TSequencerTrack* track = clip_.Track())
        for (const std::string& b : tools::TrackBankNames(*track, names_))
            cbBank->addItem(ToQString(b));
    // A clip without a track, or a track without bank names, still needs a bank text to read a
    // number from.
    if (cbBank->count() == 0)
        cbBank->setEditText("0");
    else
        cbBank->setCurrentIndex(0);
    FillPatches();
}

void TAForm_ProgramChange::FillPatches()
{
    // Read before clear empties the box, so the patch number survives a change of bank. If the
    // text reads as patch 5, the new bank's names are listed and the text becomes 5, not the first
    // name added.
    const int32_t patch = Patch();
    const QSignalBlocker block(cbPatch);
    cbPatch->clear();
    if (const TSequencerTrack* track = clip_.Track())
        for (const std::string& p : tools::TrackPatchNames(*track, Bank(), names_))
            cbPatch->addItem(ToQString(p));
    cbPatch->setEditText(QString::number(patch));
}

int32_t TAForm_ProgramChange::Time() { return edtTime->GetTicks(); }
int32_t TAForm_ProgramChange::Bank() const { return tools::ProgramChangeBank(FromQString(cbBank->currentText())); }
int32_t TAForm_ProgramChange::Patch() const { return tools::ProgramChangePatch(FromQString(cbPatch->currentText())); }

// ---- Project Information ----

TAForm_ProjectInfo::TAForm_ProjectInfo(TSequencer& sequencer, QWidget* parent) : TQuickForm(parent), Model(sequencer)
{
    setWindowTitle("Project Information");
    auto* layout = new QVBoxLayout(this);
    Pages = new QTabWidget(this);
    auto* song = new QWidget(Pages);
    auto* author = new QWidget(Pages);
    statistics_ = new QWidget(Pages);
    auto* songForm = new QFormLayout(song);
    auto* authorForm = new QFormLayout(author);
    new QVBoxLayout(statistics_);
    for (const FieldRow& f : kFields) {
        auto* edit = new QLineEdit(f.AuthorPage ? author : song);
        edit->setObjectName(f.Name);
        edit->setMaxLength(kMaxFieldLength);
        (f.AuthorPage ? authorForm : songForm)->addRow(f.Caption, edit);
    }
    cbCountry = new QComboBox(author);
    cbCountry->setObjectName("cbCountry");
    // The list only suggests: a country outside it can be typed and is kept as text.
    cbCountry->setEditable(true);
    for (const char* c : kCountries)
        cbCountry->addItem(c);
    authorForm->addRow("Country", cbCountry);
    memNotes = new QPlainTextEdit(song);
    memNotes->setObjectName("memNotes");
    songForm->addRow("Notes", memNotes);
    auto* noteButtons = new QVBoxLayout;
    tools::AddToolButtonRow(song, noteButtons,
                            {{"btnOpenNotes", "Open Notes",
                              [this] {
                                  // Model doesn't follow the memo while the user types, so the
                                  // shown text is copied before either notes button acts. The memo
                                  // is rewritten only when OpenNotes returns true.
                                  ReadNotes();
                                  if (Model.OpenNotes()) ShowNotes();
                              }},
                             {"btnSaveNotes", "Save Notes", [this] {
                                  ReadNotes();
                                  Model.SaveNotes();
                              }}});
    songForm->addRow(noteButtons);
    chkShowOnLoad = new QCheckBox("Show on load", song);
    chkShowOnLoad->setObjectName("chkShowOnLoad");
    chkNeverShow = new QCheckBox("Never show", song);
    chkNeverShow->setObjectName("chkNeverShow");
    // clicked comes from the user, not from setChecked, so Prepare doesn't call SetNeverShow. The
    // choice reaches Model at once, without waiting for Ok.
    connect(chkNeverShow, &QCheckBox::clicked, this, [this](bool on) { Model.SetNeverShow(on); });
    songForm->addRow(chkShowOnLoad);
    songForm->addRow(chkNeverShow);
    auto* authorButtons = new QVBoxLayout;
    tools::AddToolButtonRow(
        author, authorButtons,
        {{"btnMail", "Mail", [this] { OpenMailLink(FromQString(Edit(tools::kInfoEmail)->text())); }},
         {"btnBrowse", "Browse",
          [this] {
              const std::string site = FromQString(Edit(tools::kInfoWebsite)->text());
              if (!site.empty()) OpenWebLink(site);
          }},
         {"btnSetDefault", "Set As Default", [this] { Model.SetAsDefault(); }},
         {"btnLoadDefault", "Load Default", [this] { Model.LoadDefault(); }}});
    authorForm->addRow(authorButtons);
    Pages->addTab(song, "Song");
    Pages->addTab(author, "Author");
    Pages->addTab(statistics_, "Statistics");
    layout->addWidget(Pages);
    tools::AddDialogButtons(this, layout, kProjectInfoHelp, [this] {
        StoreInfo();
        SetModalResult(mrOk);
    });
    tools::FixButtonHeights(this);
}

// Finds the edit by its object name anywhere below the form, so the tab it lies on doesn't matter.
// The callers use the result unchecked: pass only fields listed in kFields, since kInfoCountry,
// for one, gives null.
QLineEdit* TAForm_ProjectInfo::Edit(int32_t field) const
{
    for (const FieldRow& f : kFields)
        if (f.Field == field) return findChild<QLineEdit*>(f.Name);
    return nullptr;
}

// Call it once for each form: the statistics labels are appended, not replaced.
void TAForm_ProjectInfo::Prepare()
{
    Model.Prepare();
    chkNeverShow->setChecked(Model.NeverShow);
    for (const FieldRow& f : kFields)
        Edit(f.Field)->setText(ToQString(Model.Fields[size_t(f.Field)]));
    // Setting the text instead of an index keeps a stored country that isn't in the list.
    cbCountry->setEditText(ToQString(Model.Fields[tools::kInfoCountry]));
    chkShowOnLoad->setChecked(Model.ShowOnLoad);
    ShowNotes();
    for (const std::string& line : Model.Statistics())
        statistics_->layout()->addWidget(new QLabel(ToQString(line), statistics_));
}

void TAForm_ProjectInfo::ShowNotes()
{
    QStringList lines;
    for (const std::string& l : Model.Notes)
        lines << ToQString(l);
    memNotes->setPlainText(lines.join('\n'));
}

void TAForm_ProjectInfo::ReadNotes()
{
    Model.Notes.clear();
    const QString text = memNotes->toPlainText();
    // Splitting an empty text gives one empty line, but no notes must stay an empty list. Blank
    // lines inside a text are kept: a, a blank line and b give three entries.
    if (text.isEmpty()) return;
    for (const QString& l : text.split('\n'))
        Model.Notes.push_back(FromQString(l));
}

// The controls are copied into Model, notes included, before Model.StoreInfo runs. NeverShow is
// not among them because its click handler has already passed it on.
void TAForm_ProjectInfo::StoreInfo()
{
    for (const FieldRow& f : kFields)
        Model.Fields[size_t(f.Field)] = FromQString(Edit(f.Field)->text());
    Model.Fields[tools::kInfoCountry] = FromQString(cbCountry->currentText());
    Model.ShowOnLoad = chkShowOnLoad->isChecked();
    ReadNotes();
    Model.StoreInfo();
}

namespace tools {

song::NameSources ProgramNameSources(const TTrackClip& clip)
{
    const TSequencerTrack* track = clip.Track();
    return track ? TrackNameSources(*track) : song::NameSources{};
}

// time is read as well as written: a negative one starts the form at the clip's position. bank and
// patch are only written. After Cancel all three keep the caller's values.
bool RunProgramChangeDialog(TSequencer& sequencer, TTrackClip& clip, int32_t& time, int32_t& bank, int32_t& patch)
{
    auto form = std::make_unique<TAForm_ProgramChange>(sequencer, clip);
    form->Prepare(time, ProgramNameSources(clip));
    if (form->ShowModal() != mrOk) return false;
    time = form->Time();
    bank = form->Bank();
    patch = form->Patch();
    return true;
}

bool RunProjectInfoDialog(TSequencer& sequencer)
{
    auto form = std::make_unique<TAForm_ProjectInfo>(sequencer);
    form->Prepare();
    return form->ShowModal() == mrOk;
}

} // namespace tools
