/*
 * Runs the window that edits a list of compose parts and composes into one clip. Each part control
 * is tied by a Binding to a getter and a setter: a change by the user goes through
 * PartControlChanged to the selected parts, and Refresh then reads parts_ back into the controls.
 * refreshing_ counts the fills in progress, so that handlers ignore changes the window makes
 * itself. Globals, part buttons and menus work on the same parts_. The hooks at the end keep one
 * window for each track master, create it on first use and delete it on release.
 */
#include "seqtools/ui/compose_clip_window.h"

#include <algorithm>
#include <map>
#include <set>

#include <QtCore/QPointer>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QMenu>
#include <QtWidgets/QVBoxLayout>

#include "foundation/application.h"
#include "foundation/conversions.h"
#include "foundation/file_utils.h"
#include "foundation/folders.h"
#include "foundation/help_topics.h"
#include "foundation/music_theory.h"
#include "platform/path_lookup.h"
#include "platform/user_interface.h"
#include "song/sequencer.h"
#include "song/song_hooks.h"
#include "song/track_clip.h"
#include "song/track_master.h"
#include "themes/ui/theme_gui_window.h"
#include "widgets/ui/audio_edit.h"
#include "widgets/ui/popup_chooser.h"
#include "widgets/ui/quick_buttons.h"
#include "widgets/ui/quick_controls.h"
#include "widgets/ui/quick_notebook.h"

namespace {

constexpr int32_t kButtonWidth = 64;
constexpr int32_t kPercent = 100;

// Lists the chord table's names in table order, starting at the given entry. The choosers store
// the item index, so this order ties a stored number to its chord. A start past the end gives an
// empty list.
std::vector<std::string> ChordNames(int32_t from)
{
    std::vector<std::string> names;
    const auto& table = ChordTable();
    for (size_t i = size_t(from); i < table.size(); ++i)
        names.push_back(table[i].Name);
    return names;
}

// The list index is what gets stored as the key signature: 0 is Default, 1 is -7, 8 is 0 and 15 is
// +7.
std::vector<std::string> KeySigNames()
{
    std::vector<std::string> names{"Default"};
    for (int8_t sharps = -7; sharps <= 7; ++sharps) {
        std::string text;
        KeySignatureText(sharps, text);
        names.push_back(text);
    }
    return names;
}

TAudioEdit* MakeEdit(QWidget* parent, const std::string& name, int32_t lo, int32_t hi)
{
    auto* edit = new TAudioEdit(parent);
    edit->setObjectName(QString::fromStdString(name));
    edit->SetAudioEditKind(aekInteger);
    edit->SetMinValue(lo);
    edit->SetMaxValue(hi);
    return edit;
}

TQuickPopupCombo* MakeChooser(QWidget* parent, const std::string& name, std::vector<std::string> items)
{
    auto* box = new TQuickPopupCombo(parent);
    box->setObjectName(QString::fromStdString(name));
    box->SetItems(std::move(items));
    return box;
}

// A titled group of label and control pairs, added to the column.
QGridLayout* Group(QWidget* page, QBoxLayout* column, const char* title)
{
    auto* group = new QGroupBox(title, page);
    column->addWidget(group);
    // Installing the grid on the group makes parentWidget() return the group, which is how
    // AddEdit, AddChooser and AddCheck find the parent for their controls.
    return new QGridLayout(group);
}

std::unique_ptr<TMenuItemModel> Item(const std::string& caption, std::function<void()> click, bool enabled = true)
{
    auto item = std::make_unique<TMenuItemModel>();
    item->Caption = caption;
    item->Enabled = enabled;
    // Adapts a plain callback to the menu model's signature. The callback is moved into the item,
    // so whatever it captures must live as long as the menu can be used.
    item->OnClick = [click = std::move(click)](const TMenuItemModel&) { click(); };
    return item;
}

// A part field reached through a slot of the part's controllers.
template <typename F> auto SlotGet(int32_t slot, F field)
{
    // Slot and member pointer are captured by value, while the part is passed in at each call. One
    // getter therefore serves whichever part is focused.
    return [slot, field](const TComposePart& p) { return int32_t(p.Controllers[size_t(slot)].*field); };
}
template <typename F> auto SlotSet(int32_t slot, F field)
{
    return [slot, field](TComposePart& p, int32_t v) {
        auto& target = p.Controllers[size_t(slot)].*field;
        // The value is narrowed to the field's own type without a range check, so the control's
        // limits must fit the field. In an 8-bit unsigned field 300 would become 44.
        target = static_cast<std::remove_reference_t<decltype(target)>>(v);
    };
}
template <typename F> auto PartGet(F field)
{
    // Brings numbers, flags and enumerations alike to int32_t, the one type the bindings pass
    // around.
    return [field](const TComposePart& p) { return int32_t(p.*field); };
}
// Writes straight into the field and runs no setter of the part. Where the part has a setter that
// should be used, the caller passes its own lambda instead.
template <typename F> auto PartSet(F field)
{
    return [field](TComposePart& p, int32_t v) {
        auto& target = p.*field;
        target = static_cast<std::remove_reference_t<decltype(target)>>(v);
    };
}

} // namespace

// Ties one control to one value of a part. kind must match the real class of control, because
// Refresh picks its static_cast by it.
struct TfrmComposeClip::Binding {
    enum Kind { Edit, Chooser, Check } kind;
    QWidget* control;
    std::function<int32_t(const TComposePart&)> get;
    std::function<void(TComposePart&, int32_t)> set;
};

TfrmComposeClip::TfrmComposeClip(TTrackMaster& master, QWidget* parent) : TQuickForm(parent), master_(master)
{
    setObjectName("frmComposeClip");
    setWindowTitle("Compose Clip");
    setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint);
    setSizeGripEnabled(true);
    // Raised while the controls are built, so that a handler set off by an initial value returns
    // before it reaches controls that do not exist yet.
    ++refreshing_;
    // An empty data folder leaves folder_ empty, and the saved state is then neither read nor
    // written.
    folder_ = DataFolder.empty() ? std::string() : fnd::IncludeSlash(fnd::DataPath("SeqPresets/compose"));
    if (!folder_.empty()) fnd::ForceFolders(folder_);
    parts_ = std::make_unique<TComposeParts>(folder_);
    // A preset may hold no part; the list is never left empty.
    parts_->OnChange = [this] {
        if (parts_->Count() == 0) parts_->AddPart();
        Refresh();
    };
    // A part is added only if the list is really empty: after a failed load that still left parts,
    // those are kept.
    if (folder_.empty() || !parts_->LoadFromFile(folder_ + tools::kComposeStateFile) || parts_->Count() == 0) {
        if (parts_->Count() == 0) parts_->AddPart();
    }
    BuildControls();
    --refreshing_;
    // Needs the finished controls. The counter is back at zero by now, so handlers work from here
    // on.
    Refresh();
}

TfrmComposeClip::~TfrmComposeClip()
{
    // Writes the same file the constructor reads, so the parts carry over to the next window. A
    // failed write is reported but does not stop the destruction.
    if (!folder_.empty() && !parts_->SaveToFile(folder_ + tools::kComposeStateFile))
        ShowErrorMessage("Could not write " + folder_ + tools::kComposeStateFile);
    // Ends the parts here, ahead of the other members and the child widgets.
    parts_.reset();
}

// The label goes in col and the edit in col + 1, so a second set of pairs in the same grid starts
// at column 2.
QWidget* TfrmComposeClip::AddEdit(QGridLayout* grid, int row, int col, const std::string& name, const char* caption,
                                  int32_t lo, int32_t hi, std::function<int32_t(const TComposePart&)> get,
                                  std::function<void(TComposePart&, int32_t)> set, bool note)
{
    QWidget* page = grid->parentWidget();
    grid->addWidget(new QLabel(caption, page), row, col);
    TAudioEdit* edit = MakeEdit(page, name, lo, hi);
    // Replaces the integer kind set by MakeEdit; the limits stay the same.
    if (note) edit->SetAudioEditKind(aekNote);
    grid->addWidget(edit, row, col + 1);
    bindings_.push_back(std::make_unique<Binding>(Binding{Binding::Edit, edit, std::move(get), std::move(set)}));
    // The handler keeps this raw pointer for the life of the control. It stays valid as bindings_
    // grows, because the vector moves only the unique_ptr and not the Binding it points to.
    const Binding* b = bindings_.back().get();
    edit->OnChange = [this, b](TAudioEdit& e) { PartControlChanged(*b, RoundD(e.Value())); };
    return edit;
}

// The item index itself is the stored value, so the order of the items is part of the data: moving
// an entry would change what saved parts mean.
void TfrmComposeClip::AddChooser(QGridLayout* grid, int row, int col, const std::string& name, const char* caption,
                                 std::vector<std::string> items, std::function<int32_t(const TComposePart&)> get,
                                 std::function<void(TComposePart&, int32_t)> set)
{
    QWidget* page = grid->parentWidget();
    grid->addWidget(new QLabel(caption, page), row, col);
    TQuickPopupCombo* box = MakeChooser(page, name, std::move(items));
    grid->addWidget(box, row, col + 1);
    bindings_.push_back(std::make_unique<Binding>(Binding{Binding::Chooser, box, std::move(get), std::move(set)}));
    const Binding* b = bindings_.back().get();
    box->OnChange = [this, b](TQuickPopupCombo& c) { PartControlChanged(*b, c.ItemIndex()); };
}

void TfrmComposeClip::AddCheck(QGridLayout* grid, int row, int col, const std::string& name, const char* caption,
                               std::function<int32_t(const TComposePart&)> get,
                               std::function<void(TComposePart&, int32_t)> set)
{
    auto* box = new TQuickCheckBox(grid->parentWidget());
    box->setObjectName(QString::fromStdString(name));
    box->setText(caption);
    // The box carries its own text and so spans both the label and the control column.
    grid->addWidget(box, row, col, 1, 2);
    bindings_.push_back(std::make_unique<Binding>(Binding{Binding::Check, box, std::move(get), std::move(set)}));
    const Binding* b = bindings_.back().get();
    // toggled is also sent when Refresh calls setChecked; PartControlChanged drops those calls by
    // looking at refreshing_.
    connect(box, &QCheckBox::toggled, this, [this, b](bool on) { PartControlChanged(*b, on ? 1 : 0); });
}

QVBoxLayout* TfrmComposeClip::BuildPartList()
{
    auto* left = new QVBoxLayout;
    left->addWidget(new QLabel("COMPOSE PARTS", this));
    lbParts = new TQuickListBox(this);
    lbParts->setObjectName("lbParts");
    // Several parts can be selected while one row is current. Edits in the pages go to all
    // selected parts, whereas the buttons below act on the current one.
    lbParts->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // A click can change the selection without changing the current row, which currentRowChanged
    // would not report. If a Ctrl-click deselects the current row, Refresh selects it again.
    connect(lbParts, &QListWidget::itemClicked, this, [this] { Refresh(); });
    connect(lbParts, &QListWidget::itemDoubleClicked, this, [this] { Refresh(); });
    connect(lbParts, &QListWidget::currentRowChanged, this, [this] {
        // RefreshPartList sets the current row itself, and without this check that would start
        // another Refresh inside the running one.
        if (!refreshing_) Refresh();
    });
    left->addWidget(lbParts);
    auto* partButtons = new QHBoxLayout;
    const struct {
        const char* name;
        const char* caption;
        std::function<void(int32_t)> action;
    } buttons[] = {
        {"btnAdd", "+", [this](int32_t) { parts_->AddPart(); }},
        {"btnDelete", "-",
         [this](int32_t focused) {
             // The last part cannot be deleted, since the pages need a part to show.
             if (parts_->Count() > 1) parts_->DeletePart(focused);
         }},
        {"btnUp", "<",
         [this](int32_t focused) {
             // Refresh restores the selection by row number, not by part. Clearing it first keeps
             // the old rows from staying selected after the parts have changed places.
             lbParts->clearSelection();
             parts_->GetPart(focused)->MoveUp();
             // The focus follows the moved part: from row 2 to row 1, while row 0 stays at 0.
             lbParts->setCurrentRow(std::max(focused - 1, 0));
         }},
        {"btnDown", ">",
         [this](int32_t focused) {
             lbParts->clearSelection();
             parts_->GetPart(focused)->MoveDown();
             // With four parts, row 2 goes to 3 and row 3 stays there, as min(4, 3) is 3.
             lbParts->setCurrentRow(std::min(focused + 1, parts_->Count() - 1));
         }},
        {"btnDuplicate", "++",
         [this](int32_t focused) {
             lbParts->clearSelection();
             parts_->GetPart(focused)->Duplicate();
         }},
    };
    for (const auto& b : buttons) {
        TQuickButtonX* button = kit::MakeQuickButtonX(this, b.name, b.caption, 28);
        // The action is copied into the handler because the buttons array is local and gone by the
        // time of a click.
        button->OnClick = [this, action = b.action](kit::QuickButtonBase&) { PartButton(action); };
        partButtons->addWidget(button);
    }
    left->addLayout(partButtons);
    return left;
}

// Pitch and humanize, steps, follow, in three columns.
void TfrmComposeClip::BuildBasicPage(QWidget* basicPage)
{
    auto* basicColumns = new QHBoxLayout(basicPage);
    auto* firstColumn = new QVBoxLayout;
    basicColumns->addLayout(firstColumn);
    QGridLayout* basic = Group(basicPage, firstColumn, "Step Pitch");
    int r = 0;
    // The edit limits what can be typed, while the clamp protects the cast to the setter's type:
    // unclamped, 200 would turn into -56 as an int8_t. The percentages below do the same for
    // uint8_t, where 300 becomes 255 and not 44.
    AddEdit(
        basic, r++, 0, "edtKey", "Key", -24, 127, PartGet(&TComposePart::RootKey),
        [](TComposePart& p, int32_t v) { p.SetRootKey(int8_t(std::clamp(v, -128, 127))); }, true);
    AddEdit(basic, r++, 0, "edtKeyRange", "Key Range", 0, 127, PartGet(&TComposePart::KeyRange),
            PartSet(&TComposePart::KeyRange));
    // Starts at table entry 0, so the item index equals the chord number in the part.
    AddChooser(basic, r++, 0, "cmbChord", "Chord", ChordNames(0), PartGet(&TComposePart::Chord),
               [](TComposePart& p, int32_t v) { p.SetChord(int16_t(v)); });
    AddEdit(basic, r++, 0, "edtChordChance", "Chord%", 0, kPercent, PartGet(&TComposePart::ChordChance),
            [](TComposePart& p, int32_t v) { p.SetChordChance(uint8_t(std::clamp(v, 0, 255))); });
    AddCheck(basic, r++, 0, "chkDiatonic", "Diatonic", PartGet(&TComposePart::Diatonic),
             PartSet(&TComposePart::Diatonic));
    AddEdit(basic, r++, 0, "edtDiatonicChance", "Diatonic%", 0, kPercent, PartGet(&TComposePart::DiatonicChance),
            [](TComposePart& p, int32_t v) { p.SetDiatonicChance(uint8_t(std::clamp(v, 0, 255))); });
    basic = Group(basicPage, firstColumn, "Humanize");
    r = 0;
    AddEdit(basic, r++, 0, "edtHumanizeChance", "%", 0, kPercent, PartGet(&TComposePart::HumanizeChance),
            PartSet(&TComposePart::HumanizeChance));
    AddEdit(basic, r++, 0, "edtHumanizeAmount", "Amt", 0, kPercent, PartGet(&TComposePart::HumanizeAmount),
            PartSet(&TComposePart::HumanizeAmount));
    AddChooser(basic, r++, 0, "cmbHumanizeMode", "Mode", {"Dual", "Before", "After"},
               PartGet(&TComposePart::HumanizeMode), PartSet(&TComposePart::HumanizeMode));
    basic = Group(basicPage, basicColumns, "Steps");
    r = 0;
    AddEdit(basic, r++, 0, "edtCount", "Count", 0, 4096, PartGet(&TComposePart::StepCount),
            [](TComposePart& p, int32_t v) { p.SetStepCount(v); });
    // The names come from the shared array, so its order defines the numbers kept in StepLength.
    AddChooser(basic, r++, 0, "cmbLength", "Length", {kComposeStepLengthNames.begin(), kComposeStepLengthNames.end()},
               PartGet(&TComposePart::StepLength), PartSet(&TComposePart::StepLength));
    AddEdit(basic, r++, 0, "edtLenPercent", "Len%", 0, kPercent, PartGet(&TComposePart::LengthPercent),
            [](TComposePart& p, int32_t v) { p.SetLengthPercent(uint8_t(std::clamp(v, 0, 255))); });
    AddEdit(basic, r++, 0, "edtLenRange", "Len Range", 0, kPercent, PartGet(&TComposePart::LengthRange),
            [](TComposePart& p, int32_t v) { p.SetLengthRange(uint8_t(std::clamp(v, 0, 255))); });
    AddCheck(basic, r++, 0, "chkAllowOverlap", "Allow Overlap", PartGet(&TComposePart::AllowOverlap),
             PartSet(&TComposePart::AllowOverlap));
    AddEdit(basic, r++, 0, "edtOffChance", "Off%", 0, kPercent, PartGet(&TComposePart::OffChance),
            [](TComposePart& p, int32_t v) { p.SetOffChance(uint8_t(std::clamp(v, 0, 255))); });
    AddEdit(basic, r++, 0, "edtTieChance", "Tie%", 0, kPercent, PartGet(&TComposePart::TieChance),
            [](TComposePart& p, int32_t v) { p.SetTieChance(uint8_t(std::clamp(v, 0, 255))); });
    AddEdit(basic, r++, 0, "edtVelocity", "Vel", 0, 127, PartGet(&TComposePart::Velocity),
            [](TComposePart& p, int32_t v) { p.SetVelocity(int8_t(std::clamp(v, -128, 127))); });
    AddEdit(basic, r++, 0, "edtVelocityRange", "Range", 0, 127, PartGet(&TComposePart::VelocityRange),
            [](TComposePart& p, int32_t v) { p.SetVelocityRange(int8_t(std::clamp(v, -128, 127))); });
    basic = Group(basicPage, basicColumns, "Follow");
    r = 0;
    AddEdit(basic, r++, 0, "edtFromStep", "From Step", 0, 1024, PartGet(&TComposePart::FollowFromStep),
            PartSet(&TComposePart::FollowFromStep));
    AddEdit(basic, r++, 0, "edtForSteps", "For Steps", 0, 1024, PartGet(&TComposePart::FollowForSteps),
            PartSet(&TComposePart::FollowForSteps));
    AddEdit(basic, r++, 0, "edtSkip", "Skip", 0, 1024, PartGet(&TComposePart::FollowSkip),
            PartSet(&TComposePart::FollowSkip));
    AddCheck(basic, r++, 0, "chkFollowAll", "Follow All", PartGet(&TComposePart::FollowAll),
             PartSet(&TComposePart::FollowAll));
    // These chances share one type and one range, so a row in this table is enough to add another.
    // A field of a type other than uint8_t does not fit the member pointer and needs its own call.
    const struct {
        const char* name;
        const char* caption;
        uint8_t TComposePart::*field;
    } follow[] = {
        {"edtFollowChance", "Follow%", &TComposePart::FollowChance},
        {"edtFollowPitch", "Pitch%", &TComposePart::FollowPitchChance},
        {"edtFollowLength", "Len%", &TComposePart::FollowLengthChance},
        {"edtFollowOffTie", "Off/Tie%", &TComposePart::FollowOffTieChance},
        {"edtFollowVelocity", "Vel%", &TComposePart::FollowVelocityChance},
        {"edtFollowCC", "CC%", &TComposePart::FollowCCChance},
        {"edtFollowHumanize", "Humanize%", &TComposePart::FollowHumanizeChance},
        {"edtFollowStrum", "Strum%", &TComposePart::FollowStrumChance},
    };
    for (const auto& f : follow)
        AddEdit(basic, r++, 0, f.name, f.caption, 0, kPercent, PartGet(f.field), PartSet(f.field));
}

// One controller slot.
void TfrmComposeClip::BuildControllerPage(int32_t slot)
{
    // Page 0 is the Basic page, so slot 0 lives on page 1, titled CC1.
    auto* grid = new QGridLayout(nbPages->GetPage(slot + 1));
    const std::string n = std::to_string(slot + 1);
    // Appends the slot number counted from 1, which keeps object names distinct across the
    // controller pages: slot 0 has edtMin1, slot 1 has edtMin2.
    const auto name = [&](const char* base) { return base + n; };
    using C = TComposeController;
    int row = 0;
    AddChooser(grid, row++, 0, name("cmbCCKind"), "CC Kind",
               {"None", "PitchBend", "ChanAft", "Controller", "NRPN", "RPN"}, SlotGet(slot, &C::Kind),
               SlotSet(slot, &C::Kind));
    // Negative numbers become 0, and the upper limit of 16383 fits an int16_t, so the cast loses
    // nothing.
    AddEdit(grid, row++, 0, name("edtCCNumber"), "CC Number", 0, 16383, SlotGet(slot, &C::Number),
            [slot](TComposePart& p, int32_t v) { p.Controllers[size_t(slot)].Number = int16_t(std::max(v, 0)); });
    AddChooser(grid, row++, 0, name("cmbCCMode"), "CC Mode",
               {"Any", "Fixed", "Curves", "+Curves", "-Curves", "Double Curves"}, SlotGet(slot, &C::Mode),
               SlotSet(slot, &C::Mode));
    AddChooser(grid, row++, 0, name("cmbStepMode"), "Step Mode", {"Each Step", "Whole Note"},
               SlotGet(slot, &C::StepMode), SlotSet(slot, &C::StepMode));
    AddEdit(grid, row++, 0, name("edtCenter"), "Center", -100, 100, SlotGet(slot, &C::Center),
            SlotSet(slot, &C::Center));
    AddEdit(grid, row++, 0, name("edtMin"), "Min", -100, 100, SlotGet(slot, &C::Min), SlotSet(slot, &C::Min));
    AddEdit(grid, row++, 0, name("edtMax"), "Max", -100, 100, SlotGet(slot, &C::Max), SlotSet(slot, &C::Max));
    // Starts again at the top for the second set of pairs, in columns 2 and 3.
    row = 0;
    AddEdit(grid, row++, 2, name("edtCCChance"), "CC%", 0, kPercent, SlotGet(slot, &C::Chance),
            SlotSet(slot, &C::Chance));
    AddEdit(grid, row++, 2, name("edtLenAmt"), "Len Amt", 0, kPercent, SlotGet(slot, &C::LengthAmount),
            SlotSet(slot, &C::LengthAmount));
    AddEdit(grid, row++, 2, name("edtCCLenRange"), "Len Range", 0, kPercent, SlotGet(slot, &C::LengthRange),
            SlotSet(slot, &C::LengthRange));
    AddCheck(grid, row++, 2, name("chkResetToCenter"), "Reset To Center When Unused", SlotGet(slot, &C::ResetToCenter),
             SlotSet(slot, &C::ResetToCenter));
    AddCheck(grid, row++, 2, name("chkAllowOffs"), "Allow Offs", SlotGet(slot, &C::AllowOffs),
             SlotSet(slot, &C::AllowOffs));
    auto* mod = new QGroupBox("Mod (LFO*)", nbPages->GetPage(slot + 1));
    auto* modGrid = new QGridLayout(mod);
    int m = 0;
    AddChooser(modGrid, m++, 0, name("cmbModKind"), "Mod Kind", {"DEFAULT"}, SlotGet(slot, &C::ModKind),
               SlotSet(slot, &C::ModKind));
    AddEdit(modGrid, m++, 0, name("edtModSpeed"), "Mod Spd", 1, 200, SlotGet(slot, &C::ModSpeed),
            SlotSet(slot, &C::ModSpeed));
    AddEdit(modGrid, m++, 0, name("edtModChance"), "Mod%", 0, kPercent, SlotGet(slot, &C::ModChance),
            SlotSet(slot, &C::ModChance));
    AddEdit(modGrid, m++, 0, name("edtModPhase"), "Mod Phase", 0, kPercent, SlotGet(slot, &C::ModPhase),
            SlotSet(slot, &C::ModPhase));
    AddEdit(modGrid, m++, 0, name("edtSpdRange"), "Spd Range", 0, 200, SlotGet(slot, &C::ModSpeedRange),
            SlotSet(slot, &C::ModSpeedRange));
    // row now counts the five controls of the second set, so the group spans five rows beside
    // them. A control added there makes it taller by itself.
    grid->addWidget(mod, 0, 4, row, 1);
    // Columns 1 and 3 hold the controls and share the spare width; the labels keep their natural
    // size.
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    mod->setMinimumWidth(200);
}

void TfrmComposeClip::BuildStrumPage(QWidget* page)
{
    auto* strum = new QGridLayout(page);
    int r = 0;
    // Two extra entries stand before the chords, and the chords start at table entry 1. Item 2 is
    // therefore table entry 1, and in general a chord's item index is its table index plus one.
    std::vector<std::string> strumChords{"No Strum", "Random"};
    for (const std::string& chord : ChordNames(1))
        strumChords.push_back(chord);
    AddEdit(strum, r++, 0, "edtStrumChance", "Strum Chance", 0, kPercent, PartGet(&TComposePart::StrumChance),
            PartSet(&TComposePart::StrumChance));
    AddChooser(strum, r++, 0, "cmbStrumChord", "Strum Chord", std::move(strumChords),
               PartGet(&TComposePart::StrumChord), PartSet(&TComposePart::StrumChord));
    AddEdit(strum, r++, 0, "edtSpacing", "Spacing", 0, 100, PartGet(&TComposePart::StrumSpacing),
            PartSet(&TComposePart::StrumSpacing));
    AddEdit(strum, r++, 0, "edtSpaceRange", "Space Range", 0, 100, PartGet(&TComposePart::StrumSpacingRange),
            PartSet(&TComposePart::StrumSpacingRange));
    // The remaining pairs go beside the first four, from the top of columns 2 and 3.
    r = 0;
    AddEdit(strum, r++, 2, "edtItems", "Items", 0, 100, PartGet(&TComposePart::StrumItems),
            PartSet(&TComposePart::StrumItems));
    AddEdit(strum, r++, 2, "edtItemsRange", "Items Range", 0, 100, PartGet(&TComposePart::StrumItemsRange),
            PartSet(&TComposePart::StrumItemsRange));
    AddEdit(strum, r++, 2, "edtDownStrum", "Down Strum%", 0, kPercent, PartGet(&TComposePart::StrumDownChance),
            PartSet(&TComposePart::StrumDownChance));
    AddEdit(strum, r++, 2, "edtStrumDiatonic", "Diatonic%", 0, kPercent, PartGet(&TComposePart::StrumDiatonicChance),
            PartSet(&TComposePart::StrumDiatonicChance));
}

QWidget* TfrmComposeClip::BuildGlobals()
{
    auto* globals = new QGroupBox("Globals", this);
    globals->setObjectName("grpGlobals");
    auto* g = new QGridLayout(globals);
    // Globals belong to the whole list and not to a part, so they get no Binding. Each edit calls
    // GlobalsChanged, which reads all five controls. The caption sits above its control, in rows 0
    // and 1.
    const auto globalEdit = [&](int col, const std::string& name, const char* caption, int32_t lo, int32_t hi) {
        g->addWidget(new QLabel(caption, globals), 0, col);
        TAudioEdit* edit = MakeEdit(globals, name, lo, hi);
        edit->OnChange = [this](TAudioEdit&) { GlobalsChanged(); };
        g->addWidget(edit, 1, col);
        return edit;
    };
    edtKeyAdd = globalEdit(0, "edtKeyAdd", "Key+", -120, 120);
    edtRepeat = globalEdit(1, "edtRepeat", "Repeat", 1, 128);
    g->addWidget(new QLabel("Key Sig", globals), 0, 2);
    cmbKeySig = MakeChooser(globals, "cmbKeySig", KeySigNames());
    cmbKeySig->OnChange = [this](TQuickPopupCombo&) { GlobalsChanged(); };
    g->addWidget(cmbKeySig, 1, 2);
    edtCCPrecision = globalEdit(3, "edtCCPrecision", "CC Precision", 1, 24);
    edtGrooveChance = globalEdit(4, "edtGrooveChance", "Groove%", 0, kPercent);
    return globals;
}

QHBoxLayout* TfrmComposeClip::BuildCommandButtons()
{
    auto* row = new QHBoxLayout;
    btnCompose = kit::MakeQuickButtonX(this, "btnCompose", "&Compose", kButtonWidth);
    // The menu is built anew at each click, so its enabled states and the groove files it lists
    // are current.
    btnCompose->OnClick = [this](kit::QuickButtonBase&) { PopupAt(btnCompose, BuildComposeMenu()); };
    btnPresets = kit::MakeQuickButtonX(this, "btnPresets", "Presets", kButtonWidth);
    btnPresets->OnClick = [this](kit::QuickButtonBase&) { PopupAt(btnPresets, BuildPresetsMenu()); };
    btnMenu = kit::MakeQuickButtonX(this, "btnMenu", "Menu", kButtonWidth);
    btnMenu->OnClick = [this](kit::QuickButtonBase&) { PopupAt(btnMenu, BuildMainMenu()); };
    row->addWidget(btnCompose);
    row->addWidget(btnPresets);
    row->addWidget(btnMenu);
    row->addStretch();
    return row;
}

void TfrmComposeClip::BuildControls()
{
    auto* outer = new QHBoxLayout(this);
    outer->addLayout(BuildPartList());

    auto* right = new QVBoxLayout;
    nbPages = new TQuickNotebook(this);
    nbPages->setObjectName("nbPages");
    nbPages->setMinimumSize(640, 380);
    // The order of the pages fixes their indexes: Basic is 0, the controllers follow from 1, and
    // Strum is kComposeControllers + 1. The builders below fetch their pages by these numbers, so
    // the pages must be added first.
    nbPages->Pages().Put(0, "Basic");
    for (int32_t i = 1; i <= kComposeControllers; ++i)
        nbPages->Pages().Add("CC" + std::to_string(i));
    nbPages->Pages().Add("Strum");
    nbPages->SetPageIndex(0);

    BuildBasicPage(nbPages->GetPage(0));
    for (int32_t slot = 0; slot < kComposeControllers; ++slot)
        BuildControllerPage(slot);
    BuildStrumPage(nbPages->GetPage(kComposeControllers + 1));
    right->addWidget(nbPages, 1);
    right->addWidget(BuildGlobals());
    right->addLayout(BuildCommandButtons());
    outer->addLayout(right, 1);
}

void TfrmComposeClip::PopupAt(TQuickButtonX* button, const std::shared_ptr<TMenuItemModel>& model)
{
    auto* menu = new QMenu(this);
    menu->setObjectName("mnuPopup");
    // popup() returns at once and does not wait for a choice, so the menu has to delete itself
    // when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // The shared pointer is handed over along with the model because the choice comes after this
    // function has returned, when the caller's own pointer is gone.
    themes::FillQMenu(*menu, model, *model);
    menu->popup(button->mapToGlobal(QPoint(0, 0)));
}

// Gives -1 when the list is not built yet, when no row is current, or when the row lies past the
// last part. The last case can occur after a deletion, until RefreshPartList has shortened the
// list.
int32_t TfrmComposeClip::FocusedPart() const
{
    const int32_t row = lbParts ? lbParts->currentRow() : -1;
    return row >= 0 && row < parts_->Count() ? row : -1;
}

// Keeps the clip's id and not its address, so that no pointer is left over if the clip is deleted
// while the window is open. A null clip detaches the window.
void TfrmComposeClip::SetClip(TTrackClip* clip)
{
    hasClip_ = clip != nullptr;
    clipId_ = clip ? clip->Id : -1;
}

// Looks the clip up again at each call. Callers must not hold the result for later use.
TTrackClip* TfrmComposeClip::Clip() const
{
    return hasClip_ ? master_.Sequencer().Root().GetClipById(clipId_) : nullptr;
}

void TfrmComposeClip::RefreshPartList()
{
    // The selection is noted as row numbers before anything changes, because clear() below
    // destroys the items that carry it.
    std::set<int32_t> selected;
    for (int32_t i = 0; i < lbParts->count(); ++i)
        if (lbParts->item(i)->isSelected()) selected.insert(i);
    int32_t focused = lbParts->currentRow();
    // With an unchanged count only the texts are replaced, and the items keep their state.
    // Otherwise the list is rebuilt.
    if (lbParts->count() == parts_->Count()) {
        for (int32_t i = 0; i < parts_->Count(); ++i)
            lbParts->item(i)->setText(QString::fromStdString(tools::ComposePartLine(i, *parts_->GetPart(i))));
    } else {
        lbParts->clear();
        for (int32_t i = 0; i < parts_->Count(); ++i)
            lbParts->addItem(QString::fromStdString(tools::ComposePartLine(i, *parts_->GetPart(i))));
    }
    // A focus past the end falls back to the first row: after deleting row 2 of three parts, 2 >=
    // 2 holds and row 0 becomes current.
    if (focused < 0 || focused >= parts_->Count()) focused = 0;
    // NoUpdate moves the current row without touching the selection, which a plain setCurrentRow
    // would replace.
    lbParts->setCurrentRow(focused, QItemSelectionModel::NoUpdate);
    for (int32_t i : selected)
        if (i < lbParts->count()) lbParts->item(i)->setSelected(true);
    // The focused row is always selected as well, so an edit reaches at least the part whose
    // values are on show.
    if (QListWidgetItem* item = lbParts->item(focused)) item->setSelected(true);
}

// Copies the state of parts_ into the controls. refreshing_ is a counter and not a flag, so that a
// nested call cannot reopen the handlers before the outer one has finished.
void TfrmComposeClip::Refresh()
{
    ++refreshing_;
    // Has to come first: it brings the list to the current number of parts and gives it a valid
    // row, which FocusedPart then reads.
    RefreshPartList();
    // The pages show the focused part alone, even when several are selected.
    if (const TComposePart* part = parts_->GetPart(FocusedPart())) {
        for (const auto& b : bindings_) {
            const int32_t v = b->get(*part);
            switch (b->kind) {
            case Binding::Edit:
                static_cast<TAudioEdit*>(b->control)->SetValue(v);
                break;
            case Binding::Chooser:
                static_cast<TQuickPopupCombo*>(b->control)->SetItemIndex(v);
                break;
            case Binding::Check:
                static_cast<TQuickCheckBox*>(b->control)->setChecked(v != 0);
                break;
            }
        }
    }
    edtKeyAdd->SetValue(parts_->KeyAdd);
    edtRepeat->SetValue(parts_->Repeat);
    cmbKeySig->SetItemIndex(parts_->KeySig);
    edtCCPrecision->SetValue(parts_->CCPrecision);
    edtGrooveChance->SetValue(parts_->GrooveChance);
    setWindowTitle(QString::fromStdString(tools::ComposeCaption(master_.Sequencer(), Clip())));
    RefreshPartList();
    --refreshing_;
}

// Gives the same value to every selected part rather than shifting each one: if velocities 60 and
// 100 are selected and the edit is set to 80, both become 80. The closing Refresh reads the parts
// back, so the control shows what the focused part really holds.
void TfrmComposeClip::PartControlChanged(const Binding& binding, int32_t value)
{
    if (refreshing_ || FocusedPart() < 0) return;
    for (int32_t i = 0; i < parts_->Count(); ++i)
        if (lbParts->item(i) && lbParts->item(i)->isSelected()) binding.set(*parts_->GetPart(i), value);
    Refresh();
}

// Writes the five globals together, whichever one changed. The limits set in BuildGlobals keep the
// casts from wrapping: -120 to 120 fits an int8_t, and 128 repeats fit an int16_t.
void TfrmComposeClip::GlobalsChanged()
{
    if (refreshing_) return;
    parts_->SetKeyAdd(int8_t(RoundD(edtKeyAdd->Value())));
    parts_->SetRepeat(int16_t(RoundD(edtRepeat->Value())));
    // With nothing chosen the index is -1, which would become 255 in a uint8_t. It is taken as 0,
    // the Default entry.
    parts_->SetKeySig(uint8_t(std::max(cmbKeySig->ItemIndex(), 0)));
    parts_->SetCCPrecision(uint8_t(RoundD(edtCCPrecision->Value())));
    parts_->SetGrooveChance(uint8_t(RoundD(edtGrooveChance->Value())));
    Refresh();
}

// Common frame for the buttons under the list. The focused row is read before the action runs, as
// the action may reorder or remove parts, and the list is brought up to date afterwards.
void TfrmComposeClip::PartButton(const std::function<void(int32_t focused)>& action)
{
    const int32_t focused = FocusedPart();
    if (refreshing_ || focused < 0) return;
    action(focused);
    Refresh();
}

// An empty argument asks for a new groove, "last" for the previous one, and anything else is the
// path of a groove file. Returns false without composing when no part is focused or a refresh is
// running. The clip is looked up at this moment and may be null.
bool TfrmComposeClip::ComposeCommand(const std::string& argument)
{
    if (refreshing_ || FocusedPart() < 0) return false;
    const bool done = tools::ComposeClipCommand(master_, *parts_, Clip(), argument);
    Refresh();
    return done;
}

std::shared_ptr<TMenuItemModel> TfrmComposeClip::BuildComposeMenu()
{
    auto menu = std::make_shared<TMenuItemModel>();
    menu->Add(Item("Compose with new groove", [this] { ComposeCommand(""); }));
    // Stays disabled until there is a last groove with something in it to use again.
    menu->Add(Item(
        "Compose with previous groove", [this] { ComposeCommand("last"); }, parts_->LastGroove().Count() > 0));
    auto grooves = std::make_unique<TMenuItemModel>();
    grooves->Caption = "Compose with groove preset";
    tools::BuildFileTreeMenu(*grooves, folder_, ".cgv", [this](const std::string& path) { ComposeCommand(path); });
    // Must be read before the move below, which gives the submenu away. A submenu without entries
    // is greyed out.
    grooves->Enabled = !grooves->Items.empty();
    menu->Add(std::move(grooves));
    return menu;
}

std::shared_ptr<TMenuItemModel> TfrmComposeClip::BuildPresetsMenu()
{
    auto menu = std::make_shared<TMenuItemModel>();
    parts_->BuildPresetMenu(*menu);
    return menu;
}

std::shared_ptr<TMenuItemModel> TfrmComposeClip::BuildMainMenu()
{
    auto menu = std::make_shared<TMenuItemModel>();
    menu->Add(Item("Save Preset", [this] { parts_->SavePreset(); }));
    menu->Add(Item("Load Preset", [this] {
        if (!parts_->OpenPreset()) return;
        // The list is never left empty.
        if (parts_->Count() == 0) parts_->AddPart();
        Refresh();
    }));
    menu->Add(Item("Save Groove Preset...", [this] { parts_->LastGroove().SaveAs(folder_); }));
    // The defaults are set before SaveGlobals, so it is they that get saved and not the former
    // values.
    menu->Add(Item("Reset Globals", [this] {
        parts_->SetDefaultGlobals();
        parts_->SaveGlobals();
        Refresh();
    }));
    menu->Add(Item("Reset Each Part", [this] {
        // The question comes up only if a part is focused, since the first test ends the condition
        // early.
        if (FocusedPart() < 0 || !ConfirmYesNo("Reset Each Part?")) return;
        parts_->ResetParts();
        Refresh();
    }));
    menu->Add(Item("Set Defaults", [this] {
        if (FocusedPart() < 0 || !ConfirmYesNo("Set Defaults?")) return;
        parts_->Clear();
        // Clear leaves no part, and the pages need one to show, so a fresh part follows at once.
        parts_->AddPart();
        parts_->SetDefaultGlobals();
        parts_->SaveGlobals();
        Refresh();
    }));
    // Only hides the window. Its parts and settings stay in memory, and the ComposeClip hook shows
    // the same window again.
    menu->Add(Item("Close", [this] { hide(); }));
    menu->Add(Item("Help", [] { ApplicationHelpCommand(kHelpCommandContext, kHelpContext); }));
    return menu;
}

namespace tools {

namespace {

// Holds the windows by the address of their track master. A QPointer turns null by itself when its
// widget is deleted elsewhere, so an entry may exist without a window.
std::map<TTrackMaster*, QPointer<TfrmComposeClip>>& Windows()
{
    static std::map<TTrackMaster*, QPointer<TfrmComposeClip>> windows;
    return windows;
}

} // namespace

// Null means either that no entry was made or that its window is already gone; callers need not
// tell the two apart.
TfrmComposeClip* ComposeClipWindowOf(TTrackMaster& master)
{
    const auto it = Windows().find(&master);
    return it == Windows().end() ? nullptr : it->second.data();
}

void InstallComposeClipWindow()
{
    song::Hooks().ComposeClip = [](TTrackMaster& master, TTrackClip& clip, const char* compose) {
        TfrmComposeClip* window = ComposeClipWindowOf(master);
        if (!window) {
            window = new TfrmComposeClip(master);
            // Fills a missing entry or replaces one whose window has been deleted.
            Windows()[&master] = window;
        }
        // The clip is set before the refresh because the window title is built from it.
        window->SetClip(&clip);
        window->Refresh();
        window->show();
        window->raise();
        // A null pointer just shows the window. An empty string is a real command and composes
        // with a new groove.
        if (compose) window->ComposeCommand(compose);
    };
    song::Hooks().ComposerShown = [](TTrackMaster& master) {
        TfrmComposeClip* window = ComposeClipWindowOf(master);
        // A window that was closed from its menu still exists but is hidden, and counts as not
        // shown.
        return window && window->isVisible();
    };
    song::Hooks().ReleaseComposer = [](TTrackMaster& master) {
        const auto it = Windows().find(&master);
        if (it == Windows().end()) return;
        // Runs the destructor, which saves the parts. Deleting a null pointer does nothing, so an
        // entry without a window is fine here.
        delete it->second.data();
        // Removing the entry keeps a later master at the same address from finding it.
        Windows().erase(it);
    };
}

} // namespace tools
