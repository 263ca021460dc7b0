/*
 * Shows a piano of 29 columns on which the user reassigns computer keys to notes, working directly
 * on the map returned by PCKeyMap(). The picture widget passes painting and left-button events to
 * the form, while typed characters reach the form's own key handler. Painting also records the
 * column rectangles that the mouse handler searches, so a paint has to come before the first
 * click. Presets are .kbd files in one folder, and the combo box lists their names. A single
 * instance is held in gForm.
 */
#include "widgets/ui/pc_key_map_form.h"

#include <algorithm>
#include <filesystem>
#include <memory>

#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>

#include "platform/qt/qt_canvas.h"
#include "platform/user_interface.h"
#include "widgets/pc_key_map.h"
#include "widgets/ui/quick_buttons.h"
#include "widgets/ui/quick_controls.h"

namespace kit {

// The drawn piano of the key-map editor; the form paints it and takes its mouse.
class KeyMapPicture : public QWidget {
public:
    explicit KeyMapPicture(TfrmPCKeyMap& form) : QWidget(&form), form_(form)
    {
        setObjectName(QStringLiteral("p"));
        // Qt then skips clearing the background, so PaintPicture must cover the whole area; its
        // opening white fill does that.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        plat::qt::QtCanvas canvas(painter);
        form_.PaintPicture(canvas, width(), height());
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton) form_.PictureMouseDown(event->pos().x(), event->pos().y());
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton) form_.PictureMouseUp();
    }

private:
    TfrmPCKeyMap& form_;
};

} // namespace kit

namespace {

// Set by CreatePCKeyMapForm and cleared by the form's destructor, so it does not dangle after a
// delete.
TfrmPCKeyMap* gForm = nullptr;

TQuickLabel* AddLabel(QWidget* parent, const std::string& text, int x, int y, int w, int h, bool wrap = false)
{
    auto* label = new TQuickLabel(parent);
    label->SetCaption(text);
    // An "&" in the text is drawn as a character and does not underline the next one.
    label->SetShowAccelChar(false);
    label->SetWordWrap(wrap);
    label->setGeometry(x, y, w, h);
    return label;
}

TQuickButton* AddButton(QWidget* parent, const char* name, const std::string& caption, int x, int y)
{
    TQuickButton* button = kit::MakeQuickButton(parent, name, caption);
    button->setGeometry(x, y, 60, 22);
    return button;
}

} // namespace

TfrmPCKeyMap::TfrmPCKeyMap(QWidget* parent) : TQuickForm(parent)
{
    setObjectName(QStringLiteral("frmPCKeyMap"));
    setWindowTitle(QStringLiteral("PC Keyboard Map"));
    setWindowFlag(Qt::Tool);
    resize(743, 448);
    AddLabel(this, "Keyboard To MIDI Map", 10, 4, 300, 18);
    p_ = new kit::KeyMapPicture(*this);
    // The columns use 29 * 20 = 580 of the 720 pixels; the rest stays white.
    p_->setGeometry(10, 24, 720, 207);
    AddLabel(this, "Hold mouse down on piano key and press  PC keyboard to re-map the piano key*.", 10, 236, 720, 18);
    AddLabel(this, "Transpose Up 1 = Right Arrow Key", 10, 258, 240, 18);
    AddLabel(this, "Transpose Up 12 = Up Arrow Key", 10, 276, 240, 18);
    AddLabel(this, "Transpose Down 1 = Left Arrow Key", 260, 258, 260, 18);
    AddLabel(this, "Transpose Down 12 = Down Arrow Key", 260, 276, 260, 18);
    AddLabel(this,
             "The PC keyboard can be played in the synth, sampler, plugin panels, VST panels, Modulith, sequencer and "
             "clip editor. Use the arrow keys for transposing the pitch of the keyboard.",
             10, 300, 720, 36, true);
    AddLabel(this, "*HOLD SHIFT DOWN FOR ALPHA KEYS ( EG: SHIFT-Z and not just \"z\" )", 10, 340, 720, 18);

    cmbxPresets_ = new TQuickComboBox(this);
    cmbxPresets_->setObjectName(QStringLiteral("cmbxPresets"));
    cmbxPresets_->setEditable(true);
    cmbxPresets_->setEditText(QStringLiteral("Presets..."));
    cmbxPresets_->setGeometry(10, 370, 240, 22);
    // The typed character goes to the form, never into the preset box.
    cmbxPresets_->setFocusPolicy(Qt::ClickFocus);
    // activated reports choices made by the user, not index changes made by code, so rebuilding
    // the list loads no preset.
    connect(cmbxPresets_, &QComboBox::activated, this, [this](int index) { PresetChosen(index); });
    AddButton(this, "btnSave", "Save", 260, 370)->OnClick = [this](auto&) { SavePreset(); };
    AddButton(this, "btnDel", "Del", 326, 370)->OnClick = [this](auto&) { DeletePreset(); };
    AddButton(this, "btnDefaults", "Defaults", 392, 370)->OnClick = [this](auto&) { Defaults(); };
    // Lets the form itself take the keyboard focus, which keyPressEvent depends on. A click on the
    // picture, which accepts no focus, passes it up to the form.
    setFocusPolicy(Qt::StrongFocus);
}

TfrmPCKeyMap::~TfrmPCKeyMap()
{
    if (gForm == this) gForm = nullptr;
}

// Column indexes the map directly, so it must lie inside it; PaintPicture passes 0 to 28.
std::string TfrmPCKeyMap::ColumnLabel(int32_t Column) { return VirtualKeyCharacter(PCKeyMap()[size_t(Column)]); }

void TfrmPCKeyMap::PaintPicture(TCanvas& Canvas, int32_t Width, int32_t Height)
{
    Canvas.Brush = {clWhite, bsSolid};
    Canvas.FillRect({0, 0, Width, Height});
    Canvas.Font = {"Arial", 12, fsBold, clBlack};
    for (int32_t i = 0; i < kColumns; ++i) {
        // The right edge is exclusive: column 3 covers x = 60 to 79.
        const KRect r{i * kColumnWidth, 0, i * kColumnWidth + kColumnWidth, Height};
        keyRects_[size_t(i)] = r;
        const bool black = IsBlackKey(i);
        const bool remapping = selecting_ && i == selectedKey_;
        // Columns 0 and 5 of an octave are C and F, whose left neighbours B and E are white too.
        // No black key separates them, so a line is drawn.
        if (i % 12 == 0 || i % 12 == 5) {
            Canvas.Brush = {clBlack, bsSolid};
            Canvas.FillRect({r.Left, r.Top, r.Left + 1, r.Bottom});
        }
        if (black) {
            Canvas.Brush = {clBlack, bsSolid};
            // The line down the middle of a black column parts the two white keys around it. The
            // black body then covers the upper three quarters, 155 of 207 pixels, leaving the line
            // visible below.
            Canvas.FillRect({r.Left + 10, r.Top, r.Left + 11, r.Bottom});
            Canvas.FillRect({r.Left, r.Top, r.Right, r.Top + r.Height() * 3 / 4});
        }
        if (remapping) {
            // Painted over the finished key, so the grey hides even a black body; the label
            // follows and stays readable.
            Canvas.Brush = {clGray, bsSolid};
            Canvas.FillRect(r);
        }
        const std::string label = ColumnLabel(i);
        if (label.empty()) continue;
        Canvas.Font.Color = black || remapping ? clWhite : clBlack;
        // A clear brush keeps the text from painting a box behind itself. The fills of the next
        // column assign a whole new brush, so the style does not carry over.
        Canvas.Brush.Style = bsClear;
        // Centres the label but keeps it 3 pixels from the edge: a width of 10 gives an offset of
        // 5, while a width of 18 would give 1 and is raised to 3.
        const int32_t x = std::max(r.Left + 3, r.Left + (r.Width() - Canvas.TextWidth(label)) / 2);
        // With a height of 207, the label's middle is at 207 / 4 * 3 + 24 = 177, low on a white
        // key. On a black key it moves up to 117, inside the body that ends at 155.
        int32_t y = r.Height() / 4 * 3 + r.Top + 24 - Canvas.TextHeight(label) / 2;
        if (black) y -= 60;
        Canvas.TextOut(x, y, label);
    }
    Canvas.Font.Color = clRed;
    Canvas.Brush.Style = bsClear;
    // Marks the C of columns 0, 12 and 24 along the bottom edge, after the columns so that no fill
    // covers it.
    for (int32_t octave = 0; octave < 3; ++octave) {
        const std::string text = "C" + std::to_string(octave);
        Canvas.TextOut(keyRects_[size_t(octave * 12)].Left + 1, Height - Canvas.TextHeight(text), text);
    }
}

void TfrmPCKeyMap::PictureMouseDown(int32_t X, int32_t Y)
{
    selecting_ = true;
    // The rectangles come from the last paint and do not overlap, so at most one can match. Before
    // any paint they are empty and none does.
    for (int32_t i = kColumns - 1; i >= 0; --i) {
        const KRect& r = keyRects_[size_t(i)];
        if (X >= r.Left && X < r.Right && Y >= r.Top && Y < r.Bottom) {
            selectedKey_ = i;
            break;
        }
    }
    RepaintAll();
}

void TfrmPCKeyMap::PictureMouseUp()
{
    selecting_ = false;
    RepaintAll();
}

void TfrmPCKeyMap::keyPressEvent(QKeyEvent* event)
{
    const QString text = event->text();
    // Shift alone and the arrow keys produce no text, so they fall through to the base class and
    // leave the map as it is.
    if (selecting_ && !text.isEmpty() && selectedKey_ >= 0 && selectedKey_ < kKeyMapNotes) {
        // The typed character's code taken as a key code: right for digits and shifted letters.
        PCKeyMap()[size_t(selectedKey_)] = uint16_t(text.at(0).unicode());
        RepaintAll();
        return;
    }
    TQuickForm::keyPressEvent(event);
}

void TfrmPCKeyMap::showEvent(QShowEvent* event)
{
    TQuickForm::showEvent(event);
    // Preset files may have come or gone while the form was hidden.
    RefreshPresets();
    // Paint once so the columns are laid out for the first click.
    p_->repaint();
}

void TfrmPCKeyMap::RepaintAll()
{
    update();
    p_->repaint();
}

// No separator is inserted, so the folder string has to end with one.
std::string TfrmPCKeyMap::PresetFile(const std::string& name) const { return KeyMapPresetFolder() + name + ".kbd"; }

void TfrmPCKeyMap::RefreshPresets()
{
    const int index = cmbxPresets_->currentIndex();
    const QString text = cmbxPresets_->currentText();
    std::vector<std::string> names;
    std::error_code ec;
    // With an error code, a folder that cannot be opened gives an empty range and thus an empty
    // list, not an exception.
    for (const auto& entry : std::filesystem::directory_iterator(KeyMapPresetFolder(), ec)) {
        const std::filesystem::path& path = entry.path();
        std::string ext = path.extension().string();
        // Taking the byte as unsigned char matters: std::tolower is undefined for negative values,
        // which bytes above 127 become where char is signed.
        std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        if (entry.is_regular_file(ec) && ext == ".kbd") names.push_back(path.stem().string());
    }
    std::sort(names.begin(), names.end());
    // Keeps the box from sending signals while it is emptied and refilled; they resume when the
    // function ends.
    const QSignalBlocker block(cmbxPresets_);
    cmbxPresets_->clear();
    for (const std::string& name : names)
        cmbxPresets_->addItem(QString::fromStdString(name));
    if (index >= 0 && index < cmbxPresets_->count()) cmbxPresets_->setCurrentIndex(index);
    // Must come last, since clearing the box and setting an index both change the edit text.
    cmbxPresets_->setEditText(text);
}

void TfrmPCKeyMap::PresetChosen(int index)
{
    const std::string file = PresetFile(cmbxPresets_->itemText(index).trimmed().toStdString());
    // If the file has disappeared since the list was built, the current map stays.
    if (std::filesystem::exists(file)) LoadKeyMap(file, PCKeyMap());
    RepaintAll();
}

void TfrmPCKeyMap::SavePreset()
{
    std::string name = cmbxPresets_->currentText().trimmed().toStdString();
    // name goes in as the suggestion and comes back as the user's entry; cancelling writes
    // nothing.
    if (!AskText("Save", "Name", name)) return;
    // A name is a file name in the preset folder, never a path elsewhere.
    if (name.empty() || name.find_first_of("/\\") != std::string::npos || name == "." || name == "..") {
        ShowErrorMessage("Invalid preset name: " + name);
        return;
    }
    if (!SaveKeyMap(PresetFile(name), PCKeyMap())) ShowErrorMessage("Could not write " + PresetFile(name));
    RefreshPresets();
    // RefreshPresets puts back the text the box had before, so the saved name is set after it.
    cmbxPresets_->setEditText(QString::fromStdString(name));
}

void TfrmPCKeyMap::DeletePreset()
{
    const std::string name = cmbxPresets_->currentText().toStdString();
    if (name.find_first_of("/\\") == std::string::npos) {
        std::error_code ec;
        // The error code form does not throw, and a file that is already missing does not count as
        // an error.
        std::filesystem::remove(PresetFile(name), ec);
    }
    RefreshPresets();
}

void TfrmPCKeyMap::Defaults()
{
    // Overwrites the live map only; saved presets are untouched.
    SetDefaultKeyMap(PCKeyMap());
    RepaintAll();
}

TfrmPCKeyMap* PCKeyMapForm() { return gForm; }

void CreatePCKeyMapForm()
{
    KeyMapPresetFolder();
    // Repeated calls keep the existing form. It has no parent, so FreePCKeyMapForm has to delete
    // it.
    if (!gForm) gForm = new TfrmPCKeyMap;
}

// A second call does nothing, because the destructor has set gForm to null.
void FreePCKeyMapForm() { delete gForm; }

void ShowPCKeyMap()
{
    CreatePCKeyMapForm();
    gForm->show();
    gForm->raise();
}
