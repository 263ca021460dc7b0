/*
 * Builds the dialogs that edit the settings for composing sequences and hands confirmed values
 * back through hooks. The two preset dialogs share one form: Build creates the controls and ties
 * them to record fields by getter and setter, and SettingsToControls and ControlsToSettings move
 * values across those bindings. The caller's record is copied into the form and copied back after
 * Ok, so Cancel drops the edits. PrepareDialog has to run before values move, since it sets the
 * record pointer that the bindings follow and fills the chord list. TfrmSeqCompose has no record;
 * its hook reads the controls directly.
 */
#include "synthengine/ui/compose_dialogs.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <string_view>

#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QVBoxLayout>

#include "foundation/file_utils.h"
#include "foundation/music_theory.h"
#include "foundation/settings.h"
#include "platform/ini_file.h"
#include "platform/qt/qt_strings.h"
#include "platform/user_interface.h"
#include "synthengine/compose_hooks.h"
#include "widgets/ui/form_rows.h"
#include "widgets/ui/quick_buttons.h"
#include "widgets/ui/quick_controls.h"
#include "widgets/ui/quick_panel.h"

namespace {

constexpr int32_t kBarWidth = 120;
constexpr int32_t kValueWidth = 56;
constexpr int32_t kButtonWidth = 75;
constexpr const char* kPresetKey = "COMPOSEPRESETDIR";

// Whole numbers for positions, percentages (the position / 100, "0.00") for chances.
std::string ValueCaption(int32_t Position, bool Percent)
{
    if (!Percent) return std::to_string(Position);
    // Position 25 reads 0.25 % and position 100 reads 1.00 %; the bar and the record keep the
    // whole number.
    char text[32];
    std::snprintf(text, sizeof text, "%.2f %%", double(Position) / 100.0);
    return text;
}

std::string Identifier(const std::string& Text)
{
    std::string id;
    // The cast is needed because isalnum is undefined for negative char values. Spaces, dots and
    // percent signs drop out, so "Min No. Riffs" becomes MinNoRiffs.
    for (char c : Text)
        if (std::isalnum(static_cast<unsigned char>(c))) id += c;
    return id;
}

// The parent widget owns the list. The bindings store the current index, so the order of Items
// decides what a stored number means.
TQuickComboBox* MakeList(QWidget* Parent, const std::string& Name, std::initializer_list<const char*> Items)
{
    auto* c = new TQuickComboBox(Parent);
    c->setObjectName(plat::qt::ToQString(Name));
    for (const char* i : Items)
        c->addItem(QString::fromLatin1(i));
    return c;
}

// The range is set before a caller connects to valueChanged, so fitting the start value into it
// triggers no label update on a half-built form.
TQuickTrackBar* MakeBar(QWidget* Parent, const std::string& Name, int32_t Lo, int32_t Hi)
{
    auto* bar = new TQuickTrackBar(Parent);
    bar->setObjectName(plat::qt::ToQString(Name));
    bar->setOrientation(Qt::Horizontal);
    bar->setRange(Lo, Hi);
    bar->setSingleStep(1);
    bar->setFixedWidth(kBarWidth);
    return bar;
}

// Entries follow ChordTable in order, so a list index is also an index into that table. Clearing
// first lets PrepareDialog run again without doubling the entries.
void FillChords(TQuickComboBox* List)
{
    List->clear();
    for (const TXChord& c : ChordTable())
        List->addItem(plat::qt::ToQString(c.Name));
    List->setMaxVisibleItems(16);
}

void StyleForm(TQuickForm& Form)
{
    Form.setWindowTitle(QStringLiteral("Compose Settings..."));
    Form.setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint);
}

} // namespace

// ---- TfrmSeqCompose ----

TfrmSeqCompose::TfrmSeqCompose(QWidget* parent) : TQuickForm(parent)
{
    setObjectName(QStringLiteral("frmSeqCompose"));
    StyleForm(*this);
    auto* client = new TQuickPanel(this);
    auto* grid = new QGridLayout;
    // Table of the bar rows in screen order; the pointer to member tells the loop which field of
    // the form receives the new bar.
    const struct {
        TQuickTrackBar* TfrmSeqCompose::*Bar;
        const char* Name;
        const char* Caption;
        int32_t Lo, Hi;
        bool Percent;
    } rows[] = {
        {&TfrmSeqCompose::tbMin, "tbMin", "Min", -64, 63, false},
        {&TfrmSeqCompose::tbMax, "tbMax", "Max", -64, 63, false},
        {&TfrmSeqCompose::tbChance, "tbChance", "Chance", 0, 100, true},
        {&TfrmSeqCompose::tbChordChance, "tbChordChance", "Chord Chance", 0, 100, true},
        {&TfrmSeqCompose::tbTieChance, "tbTieChance", "Tie Chance", 0, 100, true},
        {&TfrmSeqCompose::tbOffChance, "tbOffChance", "Off Chance", 0, 100, true},
        {&TfrmSeqCompose::tbAlter, "tbAlter", "Alter Strength", 0, 100, false},
    };
    for (const auto& r : rows) {
        auto* bar = MakeBar(client, r.Name, r.Lo, r.Hi);
        this->*r.Bar = bar;
        auto* value = kit::MakeRowLabel(client, "", QString::fromLatin1(r.Name) + QStringLiteral("Value"));
        value->setFixedWidth(kValueWidth);
        // Pairs the bar with its label for UpdateValueLabels. The connection below refreshes the
        // whole set of labels, so it needs no record of which bar moved.
        labels_.push_back({bar, value});
        kit::AddGridRow(grid, kit::MakeRowLabel(client, r.Caption), bar, value);
        connect(bar, &QSlider::valueChanged, this, [this] { UpdateValueLabels(); });
        // Places the chord list right under its chance row. It stays empty until PrepareDialog
        // fills it.
        if (bar == tbChordChance) {
            cmChord = MakeList(client, "cmChord", {});
            kit::AddGridRow(grid, kit::MakeRowLabel(client, "Chord"), cmChord);
        }
    }
    QuickButton1 = kit::MakeFormButton(client, "QuickButton1", "Ok", kButtonWidth);
    QuickButton2 = kit::MakeFormButton(client, "QuickButton2", "Cancel", kButtonWidth);
    QuickButton3 = kit::MakeFormButton(client, "QuickButton3", "Default", kButtonWidth);
    QuickButton1->OnClick = [this](kit::QuickButtonBase&) { SetModalResult(mrOk); };
    QuickButton2->OnClick = [this](kit::QuickButtonBase&) { SetModalResult(mrCancel); };
    // Moves the controls back to their start values and sets no modal result, so the dialog stays
    // open.
    QuickButton3->OnClick = [this](kit::QuickButtonBase&) { SetDefaultPositions(); };
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(QuickButton3);
    buttons->addStretch();
    buttons->addWidget(QuickButton1);
    buttons->addWidget(QuickButton2);
    auto* column = new QVBoxLayout(client);
    column->addLayout(grid);
    column->addLayout(buttons);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(client);
}

TfrmSeqCompose::~TfrmSeqCompose() = default;

// The chords go in first: SetDefaultPositions selects entry 0, and with an empty list it would
// settle on -1, no selection.
void TfrmSeqCompose::PrepareDialog()
{
    FillChords(cmChord);
    SetDefaultPositions();
}

void TfrmSeqCompose::SetDefaultPositions()
{
    tbMin->setValue(-12);
    tbMax->setValue(12);
    tbChance->setValue(100);
    tbChordChance->setValue(100);
    cmChord->setCurrentIndex(cmChord->count() > 0 ? 0 : -1);
    tbTieChance->setValue(25);
    tbOffChance->setValue(25);
    tbAlter->setValue(5);
    // A bar that already stands at its default sends no valueChanged, so the labels are refreshed
    // here in any case.
    UpdateValueLabels();
}

// Min, Max and Alter Strength show whole numbers; the other bars hold chances and show the
// position divided by 100.
void TfrmSeqCompose::UpdateValueLabels()
{
    for (const auto& [bar, label] : labels_)
        label->SetCaption(ValueCaption(bar->value(), bar != tbMin && bar != tbMax && bar != tbAlter));
}

// ---- the preset dialogs ----

TComposePresetForm::TComposePresetForm(QWidget* parent) : TQuickForm(parent) { StyleForm(*this); }
TComposePresetForm::~TComposePresetForm() = default;

// Creates the controls for a record with N components. S is the address of the form's record
// pointer, not of a record: the bindings follow it each time they run, so the pointer may still be
// unset here but must be set before values are moved. Groups, Lo and Hi run in component order,
// with Lo and Hi limiting the Min and Max bars. PitchGroup and LenGroup pick the boxes that also
// receive the chord controls and the tie and off chances.
template <int N>
void TComposePresetForm::Build(synth::ComposeSettings<N>** S, const char* const (&Groups)[N], const int16_t (&Lo)[N],
                               const int16_t (&Hi)[N], int32_t PitchGroup, int32_t LenGroup, const Kind& K)
{
    kind_ = K;
    auto* client = new TQuickPanel(this);
    // Adds one row of caption, bar and value label and records it in bars_ with its getter and
    // setter. That entry is what the value transfer, the labels and the Bar lookup work from; a
    // bar made without it would be shown but not saved.
    auto bind = [&](QWidget* Parent, QGridLayout* Grid, const std::string& Group, const std::string& Caption,
                    int32_t Low, int32_t High, bool Percent, std::function<int32_t()> Get,
                    std::function<void(int32_t)> Set) {
        const std::string name = "tb" + Identifier(Group) + Identifier(Caption);
        auto* bar = MakeBar(Parent, name, Low, High);
        auto* value = kit::MakeRowLabel(Parent, "", plat::qt::ToQString(name + "Value"));
        value->setFixedWidth(kValueWidth);
        kit::AddGridRow(Grid, kit::MakeRowLabel(Parent, Caption), bar, value);
        // While SettingsToControls moves the bars, filling_ holds this back; otherwise each moved
        // bar would redraw the full set of labels.
        connect(bar, &QSlider::valueChanged, this, [this] {
            if (!filling_) UpdateValueLabels();
        });
        bars_.push_back({bar, value, Percent, Group, Caption, std::move(Get), std::move(Set)});
    };
    // Makes a getter and setter for one byte field. S and F are captured by value, so the
    // functions outlive this call. The bars bound this way end at 100 or lower and the lists have
    // at most four entries, so narrowing to uint8_t loses nothing.
    auto u8 = [S](uint8_t synth::ComposeSettings<N>::*F) {
        return std::make_pair(std::function<int32_t()>([S, F] { return int32_t((*S)->*F); }),
                              std::function<void(int32_t)>([S, F](int32_t v) { (*S)->*F = uint8_t(v); }));
    };
    auto bindU8 = [&](QWidget* Parent, QGridLayout* Grid, const std::string& Group, const std::string& Caption,
                      int32_t Low, int32_t High, bool Percent, uint8_t synth::ComposeSettings<N>::*F) {
        auto [get, set] = u8(F);
        bind(Parent, Grid, Group, Caption, Low, High, Percent, get, set);
    };

    auto* groups = new QGridLayout;
    for (int32_t g = 0; g < N; ++g) {
        auto* box = new TQuickGroupBox(client);
        box->setTitle(QString::fromLatin1(Groups[g]));
        auto* grid = new QGridLayout(box);
        grid->setVerticalSpacing(2);
        const std::string group = Groups[g];
        // Chance is written as a byte, while the arrays below hold int16_t, so it cannot join
        // their table and is bound on its own.
        bind(
            box, grid, group, "Chance", 0, 100, true, [S, g] { return int32_t((*S)->chance[g]); },
            [S, g](int32_t v) { (*S)->chance[g] = uint8_t(v); });
        using Field = int16_t(synth::ComposeSettings<N>::*)[N];
        const std::pair<const char*, Field> wide[] = {{"Min", &synth::ComposeSettings<N>::min},
                                                      {"Max", &synth::ComposeSettings<N>::max},
                                                      {"Vary", &synth::ComposeSettings<N>::vary},
                                                      {"Vary%", &synth::ComposeSettings<N>::varyChance},
                                                      {"Repeat%", &synth::ComposeSettings<N>::repeatChance}};
        for (const auto& [caption, field] : wide) {
            // Min and Max take the limits of their component and show whole numbers; the other
            // three run from 0 to 100 and show as chances.
            const bool range = std::string_view(caption) == "Min" || std::string_view(caption) == "Max";
            // A C++17 lambda cannot capture a structured binding, so the member pointer is copied
            // to a plain variable first.
            const Field f = field;
            bind(
                box, grid, group, caption, range ? Lo[g] : 0, range ? Hi[g] : 100, !range,
                [S, g, f] { return int32_t(((*S)->*f)[g]); }, [S, g, f](int32_t v) { ((*S)->*f)[g] = int16_t(v); });
        }
        // Chord, chord chance and alter strength exist once in the record, not once per component;
        // they are placed in the box they act with.
        if (g == PitchGroup) {
            bindU8(box, grid, group, "Chord Chance", 0, 100, true, &synth::ComposeSettings<N>::chordChance);
            cmChord = MakeList(box, "cmChord", {});
            kit::AddGridRow(grid, kit::MakeRowLabel(box, "Chord"), cmChord);
            lists_.push_back(
                {cmChord, [S] { return int32_t((*S)->chord); }, [S](int32_t v) { (*S)->chord = int16_t(v); }});
            bindU8(box, grid, group, "Alter Strength", 0, 100, false, &synth::ComposeSettings<N>::alterStrength);
        }
        if (g == LenGroup) {
            bindU8(box, grid, group, "Tie Chance", 0, 100, true, &synth::ComposeSettings<N>::tieChance);
            bindU8(box, grid, group, "Off Chance", 0, 100, true, &synth::ComposeSettings<N>::offChance);
            // This is a plain if, so the branch is compiled for both record sizes: joinChance has
            // to be a member of each, even where no bar is made for it. The same holds for
            // normTies further down.
            if (N == synth::kRozuComponents)
                bindU8(box, grid, group, "Join Chance", 0, 100, true, &synth::ComposeSettings<N>::joinChance);
        }
        // Four boxes to a row: component 5 goes to row 1, column 1.
        groups->addWidget(box, g / 4, g % 4, Qt::AlignTop);
    }

    auto* outside = new QGridLayout;
    // Settings of the record as a whole are bound with an empty group, so Bar("", "Step Chance")
    // finds this one.
    bindU8(client, outside, "", "Step Chance", 0, 100, true, &synth::ComposeSettings<N>::stepChance);
    bindU8(client, outside, "", "Min No. Riffs", 1, 16, false, &synth::ComposeSettings<N>::minRiffs);
    bindU8(client, outside, "", "Max No. Riffs ", 1, 16, false, &synth::ComposeSettings<N>::maxRiffs);
    bindU8(client, outside, "", "Min Riff Len", 1, 64, false, &synth::ComposeSettings<N>::minRiffLen);
    bindU8(client, outside, "", "Max Riff Len", 1, 64, false, &synth::ComposeSettings<N>::maxRiffLen);
    // The position of an item is the number stored: choosing Zero for misses stores 2. Inserting
    // or reordering items would change what existing values select.
    const struct {
        TQuickComboBox* TComposePresetForm::*List;
        const char* Name;
        const char* Caption;
        std::initializer_list<const char*> Items;
        uint8_t synth::ComposeSettings<N>::*Field;
    } lists[] = {
        {&TComposePresetForm::cmRiffType,
         "cmRiffType",
         "Riff Type",
         {"Random", "Beats1", "Mixed", "AdjustBeats"},
         &synth::ComposeSettings<N>::riffType},
        {&TComposePresetForm::cmMisses,
         "cmMisses",
         "Misses",
         {"Leave", "Default", "Zero", "Random"},
         &synth::ComposeSettings<N>::misses},
        {&TComposePresetForm::cmRiffOrder,
         "cmRiffOrder",
         "Riff Order",
         {"Loop", "Random", "Logical"},
         &synth::ComposeSettings<N>::riffOrder},
    };
    for (const auto& l : lists) {
        this->*l.List = MakeList(client, l.Name, l.Items);
        kit::AddGridRow(outside, kit::MakeRowLabel(client, l.Caption), this->*l.List);
        auto [get, set] = u8(l.Field);
        lists_.push_back({this->*l.List, get, set});
    }
    bindU8(client, outside, "", "Vary Chance", 0, 100, true, &synth::ComposeSettings<N>::varyChanceAll);
    cmRiffApply = MakeList(client, "cmRiffApply", {"All", "Separate"});
    kit::AddGridRow(outside, kit::MakeRowLabel(client, "Riff Apply"), cmRiffApply);
    {
        auto [get, set] = u8(&synth::ComposeSettings<N>::riffApply);
        lists_.push_back({cmRiffApply, get, set});
    }
    bindU8(client, outside, "", "Repeat%", 0, 100, true, &synth::ComposeSettings<N>::repeatAll);
    if (N == synth::kSeq64Components)
        bindU8(client, outside, "", "Norm.Ties%", 0, 100, true, &synth::ComposeSettings<N>::normTies);

    QuickButton1 = kit::MakeFormButton(client, "QuickButton1", "Ok", kButtonWidth);
    QuickButton2 = kit::MakeFormButton(client, "QuickButton2", "Cancel", kButtonWidth);
    QuickButton3 = kit::MakeFormButton(client, "QuickButton3", "Default", kButtonWidth);
    QuickButton4 = kit::MakeFormButton(client, "QuickButton4", "Save", kButtonWidth);
    QuickButton5 = kit::MakeFormButton(client, "QuickButton5", "Open", kButtonWidth);
    QuickButton1->OnClick = [this](kit::QuickButtonBase&) { QuickButton1Click(); };
    QuickButton2->OnClick = [this](kit::QuickButtonBase&) { QuickButton2Click(); };
    QuickButton3->OnClick = [this](kit::QuickButtonBase&) { QuickButton3Click(); };
    QuickButton4->OnClick = [this](kit::QuickButtonBase&) { QuickButton4Click(); };
    QuickButton5->OnClick = [this](kit::QuickButtonBase&) { QuickButton5Click(); };
    auto* buttons = new QHBoxLayout;
    // Save, Open and Default work inside the open dialog and stand on the left; the stretch pushes
    // Ok and Cancel, which end it, to the right.
    for (TQuickButton* b : {QuickButton4, QuickButton5, QuickButton3})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(QuickButton1);
    buttons->addWidget(QuickButton2);
    auto* right = new QVBoxLayout;
    right->addLayout(outside);
    right->addStretch();
    auto* top = new QHBoxLayout;
    top->addLayout(groups);
    top->addLayout(right);
    auto* column = new QVBoxLayout(client);
    column->addLayout(top);
    column->addLayout(buttons);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(client);
}

void TComposePresetForm::FillChordList() { FillChords(cmChord); }

// Both texts must match exactly, including the trailing space in "Max No. Riffs ". Returns null
// when no bar fits, so callers have to test the result.
TQuickTrackBar* TComposePresetForm::Bar(const std::string& Group, const std::string& Caption) const
{
    for (const Binding& b : bars_)
        if (b.Group == Group && b.Caption == Caption) return b.Bar;
    return nullptr;
}

// Returns the text the label shows now, which trails the bar until UpdateValueLabels has run. A
// bar that is not bound gives an empty string.
std::string TComposePresetForm::ValueText(const TQuickTrackBar* B) const
{
    for (const Binding& b : bars_)
        if (b.Bar == B) return b.Value->Caption();
    return {};
}

void TComposePresetForm::SettingsToControls()
{
    // Keeps the bars from refreshing the labels one by one; callers therefore call
    // UpdateValueLabels once afterwards.
    filling_ = true;
    for (const ListBinding& l : lists_) {
        const int32_t v = l.Get();
        // An index the list does not have leaves the selection as it was. This is why the chord
        // list must be filled before a stored chord can be shown.
        if (v >= 0 && v < l.List->count()) l.List->setCurrentIndex(v);
    }
    // The bar limits a value outside its range to the nearest end.
    for (const Binding& b : bars_)
        b.Bar->setValue(b.Get());
    filling_ = false;
}

// A list without a selection leaves its field untouched. FixOrder comes last, when both ends of
// each range are in the record; it swaps values there and does not move the bars.
void TComposePresetForm::ControlsToSettings()
{
    for (const ListBinding& l : lists_)
        if (l.List->currentIndex() >= 0) l.Set(l.List->currentIndex());
    for (const Binding& b : bars_)
        b.Set(b.Bar->value());
    FixOrder();
}

void TComposePresetForm::UpdateValueLabels()
{
    for (const Binding& b : bars_)
        b.Value->SetCaption(ValueCaption(b.Bar->value(), b.Percent));
}

void TComposePresetForm::QuickButton1Click()
{
    // WriteSettings saves the record, not the controls, so the controls have to be taken over
    // first.
    ControlsToSettings();
    // Without a folder there is nowhere sensible to keep the confirmed settings.
    if (!PresetFolder.empty()) {
        std::string path = PresetFolder;
        // Folder "presets" gives "presets/ACurrent.seq64" in the Seq64 dialog; a folder that
        // already ends in a slash gets no second one. back() needs the non-empty test above.
        if (path.back() != '/') path += '/';
        path += kind_.CurrentName;
        if (!WriteSettings(path)) {
            ShowErrorMessage("The compose settings could not be written to " + path + ".");
            // Leaves before the modal result is set, so after a failed write the dialog stays open
            // with its values in place.
            return;
        }
    }
    SetModalResult(mrOk);
}

// There is nothing to undo: the edits sit in the form's own record, which RunPresetDialog copies
// back on mrOk alone.
void TComposePresetForm::QuickButton2Click() { SetModalResult(mrCancel); }

void TComposePresetForm::QuickButton3Click() { ResetToDefaults(); }

namespace {
// Holds what the Save and Open dialogs have in common. Extension seq64 gives the filter "Composer
// Preset Files(*.seq64)|*.seq64". The start folder is the remembered one, with Folder as the
// fallback when no entry or no configuration file exists.
plat::FileDialogOptions PresetOptions(const char* Title, const char* Extension, const char* Section,
                                      const std::string& Folder)
{
    plat::FileDialogOptions o;
    o.title = Title;
    o.defaultExt = Extension;
    o.filter = std::string("Composer Preset Files(*.") + Extension + ")|*." + Extension;
    // Read whole: a long folder path must not come back cut.
    o.initialDir = GlobalConfigFile ? GlobalConfigFile->ReadString(Section, kPresetKey, Folder) : Folder;
    return o;
}
} // namespace

void TComposePresetForm::QuickButton4Click()
{
    plat::FileDialogOptions o = PresetOptions("Save Preset", kind_.Extension, kind_.Section, PresetFolder);
    o.overwritePrompt = true;
    std::string file = "Untitled";
    // Leaving the file dialog returns before the remembered folder, the record or a file is
    // touched.
    if (!plat::CurrentUserInterface().ChooseSaveFile(o, file)) return;
    // A name without an extension gets the one of this preset kind: "lead" becomes "lead.seq64". A
    // name that has one is kept as typed.
    if (std::filesystem::path(file).extension().empty()) file += std::string(".") + kind_.Extension;
    // The folder is remembered before the write, so the next file dialog starts there even when
    // writing fails.
    IniWriteStr(kind_.Section, kPresetKey, fnd::ExtractFilePath(file));
    ControlsToSettings();
    if (!WriteSettings(file)) ShowErrorMessage("The compose settings could not be written to " + file + ".");
}

void TComposePresetForm::QuickButton5Click()
{
    plat::FileDialogOptions o = PresetOptions("Open Preset", kind_.Extension, kind_.Section, PresetFolder);
    o.mustExist = true;
    std::string file;
    if (!plat::CurrentUserInterface().ChooseOpenFile(o, file)) return;
    IniWriteStr(kind_.Section, kPresetKey, fnd::ExtractFilePath(file));
    if (!ReadSettings(file)) ShowErrorMessage("The file " + file + " is not a compose preset this program can read.");
    // Runs after a failed read as well, so the controls show whatever the record holds at that
    // point.
    SettingsToControls();
    UpdateValueLabels();
}

namespace {
// Puts reversed limits in order by swapping them: min 20 and max -5 become -5 and 20. Equal limits
// stay as they are.
template <int N> void FixOrderOf(synth::ComposeSettings<N>& S)
{
    if (S.maxRiffs < S.minRiffs) std::swap(S.minRiffs, S.maxRiffs);
    if (S.maxRiffLen < S.minRiffLen) std::swap(S.minRiffLen, S.maxRiffLen);
    for (int c = 0; c < N; ++c)
        if (S.max[c] < S.min[c]) std::swap(S.min[c], S.max[c]);
}
} // namespace

// ---- TfrmSeq64Compose ----

TfrmSeq64Compose::TfrmSeq64Compose(QWidget* parent) : TComposePresetForm(parent)
{
    setObjectName(QStringLiteral("frmSeq64Compose"));
    static const char* const kGroups[] = {"Offset", "LenX", "Curve", "Center", "Amp"};
    // Limits of the Min and Max bars, in the order of kGroups; the three arrays must keep the same
    // length and order, and Build checks only the length.
    static constexpr int16_t kLo[] = {-128, 0, 0, 0, -1000}, kHi[] = {128, 1000, 100, 100, 1000};
    // Component 0, Offset, gets the chord controls and component 1, LenX, the tie and off chances.
    Build<synth::kSeq64Components>(&Settings, kGroups, kLo, kHi, 0, 1, {"seq64", "SEQ64", "ACurrent.seq64"});
}

void TfrmSeq64Compose::PrepareDialog()
{
    synth::Seq64ComposeDefaults(Own);
    // Must come before ResetToDefaults, which writes through Settings and runs bindings that read
    // through it.
    Settings = &Own;
    // Has to precede the reset, because the default chord can be selected only once the list has
    // entries.
    FillChordList();
    ResetToDefaults();
    UpdateValueLabels();
}

// Also serves the Default button. It overwrites the record as well as the controls, so the two
// agree afterwards and earlier edits are gone.
void TfrmSeq64Compose::ResetToDefaults()
{
    synth::Seq64ComposeDefaults(*Settings);
    SettingsToControls();
    UpdateValueLabels();
}

bool TfrmSeq64Compose::WriteSettings(const std::string& Path) { return synth::Seq64PresetWrite(*Settings, Path); }
bool TfrmSeq64Compose::ReadSettings(const std::string& Path) { return synth::Seq64PresetRead(*Settings, Path); }
void TfrmSeq64Compose::FixOrder() { FixOrderOf(*Settings); }

// ---- TfrmRozuCompose ----

TfrmRozuCompose::TfrmRozuCompose(QWidget* parent) : TComposePresetForm(parent)
{
    setObjectName(QStringLiteral("frmRozuCompose"));
    static const char* const kGroups[] = {"Level", "Pitch", "Len", "Glide", "Bend", "Mod1", "Mod2"};
    static constexpr int16_t kLo[] = {-100, -64, -100, -100, -100, -100, -100},
                             kHi[] = {100, 64, 100, 100, 100, 100, 100};
    // Here the chord controls go to component 1, Pitch, and the tie, off and join chances to
    // component 2, Len.
    Build<synth::kRozuComponents>(&Settings, kGroups, kLo, kHi, 1, 2, {"rozu", "ROZU", "ACurrent.rozu"});
}

// Keeps the same order as the Seq64 dialog: first the record pointer, then the chord list, then
// the values that need both.
void TfrmRozuCompose::PrepareDialog()
{
    synth::RozuComposeDefaults(Own);
    Settings = &Own;
    FillChordList();
    ResetToDefaults();
    UpdateValueLabels();
}

void TfrmRozuCompose::ResetToDefaults()
{
    synth::RozuComposeDefaults(*Settings);
    SettingsToControls();
    UpdateValueLabels();
}

bool TfrmRozuCompose::WriteSettings(const std::string& Path) { return synth::RozuPresetWrite(*Settings, Path); }
bool TfrmRozuCompose::ReadSettings(const std::string& Path) { return synth::RozuPresetRead(*Settings, Path); }
void TfrmRozuCompose::FixOrder() { FixOrderOf(*Settings); }

// ---- hooks ----

namespace synth {

namespace {
// Shows one preset dialog for a caller's record. Own is assigned after PrepareDialog, which would
// otherwise replace the caller's values with defaults. The bindings see the new values because
// Settings points at Own, but the controls do not follow by themselves, hence the two calls before
// ShowModal.
template <class Form, class Record> bool RunPresetDialog(Record& Settings, const std::string& PresetFolder)
{
    Form form;
    form.PrepareDialog();
    form.PresetFolder = PresetFolder;
    form.Own = Settings;
    form.SettingsToControls();
    form.UpdateValueLabels();
    if (form.ShowModal() != mrOk) return false;
    // Reached after Ok, whose handler has already moved the controls into Own and put the ranges
    // in order.
    Settings = form.Own;
    return true;
}
} // namespace

// Sets the three dialog hooks. The lambdas capture nothing and build a fresh form for each call,
// so no state is kept between two openings beyond what the caller's record holds.
void InstallComposeDialogs()
{
    ComposeHooks& h = ComposeDialogHooks();
    h.Seq64Dialog = [](Seq64ComposeSettings& S, const std::string& Folder) {
        return RunPresetDialog<TfrmSeq64Compose>(S, Folder);
    };
    h.RozuDialog = [](RozuComposeSettings& S, const std::string& Folder) {
        return RunPresetDialog<TfrmRozuCompose>(S, Folder);
    };
    h.SeqDialog = [](std::array<int32_t, 8>& V) {
        TfrmSeqCompose form;
        form.PrepareDialog();
        // Gives the bar for each place of V: 0 Min, 1 Max, 3 Chord Chance, 4 Chance, 5 Tie Chance,
        // 6 Off Chance, 7 Alter Strength. Place 2 is the chord, which is a list, so its null entry
        // makes both loops skip it.
        TQuickTrackBar* bars[] = {form.tbMin,    form.tbMax,       nullptr,          form.tbChordChance,
                                  form.tbChance, form.tbTieChance, form.tbOffChance, form.tbAlter};
        for (size_t i = 0; i < V.size(); ++i)
            if (bars[i]) bars[i]->setValue(V[i]);
        // A chord number outside the list leaves entry 0 selected, as PrepareDialog set it.
        if (V[2] >= 0 && V[2] < form.cmChord->count()) form.cmChord->setCurrentIndex(V[2]);
        form.UpdateValueLabels();
        // Without Ok this returns before V is written, so the caller keeps its old values.
        if (form.ShowModal() != mrOk) return false;
        for (size_t i = 0; i < V.size(); ++i)
            if (bars[i]) V[i] = bars[i]->value();
        // A list without a selection reports -1, which is stored as 0.
        V[2] = std::max(0, form.cmChord->currentIndex());
        return true;
    };
}

} // namespace synth
