/*
 * Builds the theme editor dialog and carries values between its controls and the ThemeEditorModel,
 * which does the editing. A user action runs in three steps: TakeControls copies the edit controls
 * into the model, the model acts, and ShowModel writes the model's state back into the controls.
 * The edit controls have no signals connected, so a typed value reaches the model only with the
 * next button or selection change. ShowModel moves the choosers itself, and showing_ keeps the
 * signals this raises from starting another round.
 */
#include "themes/ui/theme_editor_window.h"

#include <QtGui/QPixmap>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFontDialog>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTabBar>
#include <QtWidgets/QVBoxLayout>

#include "foundation/help_topics.h"
#include "platform/qt/qt_strings.h"
#include "widgets/ui/audio_edit.h"
#include "widgets/ui/colour_combos.h"

using plat::qt::FromQString;
using plat::qt::ToQString;

namespace {

// In a QDialog push buttons are auto-default unless told otherwise, and Enter in an edit field
// would then click one of them.
QPushButton* Button(QWidget* Parent, const char* Name, const char* Caption)
{
    auto* b = new QPushButton(QString::fromUtf8(Caption), Parent);
    b->setObjectName(QString::fromLatin1(Name));
    b->setAutoDefault(false);
    return b;
}

// Returns the widget with its own type, so it can be created, named and stored in one expression.
// ShowModel finds lblSplit by such a name.
template <class W> W* Named(W* Widget, const char* Name)
{
    Widget->setObjectName(QString::fromLatin1(Name));
    return Widget;
}

// An entry's position in Items becomes its combo index, and the model works with these indexes, so
// the order of a list is part of its meaning.
QComboBox* Chooser(QWidget* Parent, const char* Name, const std::vector<std::string>& Items)
{
    auto* c = Named(new QComboBox(Parent), Name);
    for (const std::string& i : Items)
        c->addItem(ToQString(i));
    return c;
}

TAudioEdit* Number(QWidget* Parent, const char* Name, double Min, double Max)
{
    auto* e = Named(new TAudioEdit(Parent), Name);
    e->SetMinValue(Min);
    e->SetMaxValue(Max);
    e->SetIncrement(1);
    return e;
}

} // namespace

// Creates the controls, connects them and lays them out, but shows nothing of the theme yet:
// InitSelection has to run before the dialog is opened. Qt parents own the widgets, so none is
// deleted here.
TAForm_SPThemeEditor::TAForm_SPThemeEditor(TSPTheme& Theme, QWidget* Parent) : QDialog(Parent), model_(Theme)
{
    setWindowTitle(QStringLiteral("Plugin Skin Editor"));
    setWindowFlag(Qt::Tool);
    resize(709, 552);
    cmbxType = Chooser(this, "cmbxType", themes::ThemeEditorTypeNames());
    cmbxType->setPlaceholderText(QStringLiteral("Choose Control Type..."));
    cmbxControl = Named(new QComboBox(this), "cmbxControl");
    cmbxControl->setPlaceholderText(QStringLiteral("Skin Control For Type"));
    mDesc = Named(new QPlainTextEdit(this), "mDesc");
    mDesc->setReadOnly(true);
    auto* newButton = Button(this, "QuickToolButton1", "New");
    auto* deleteButton = Button(this, "QuickToolButton2", "Delete");
    auto* renameButton = Button(this, "QuickToolButton3", "Rename");

    // Holds the page tabs and the four groups, so hiding it takes the whole editing side away at
    // once.
    ePanel = Named(new QWidget(this), "ePanel");
    nbStyle = Named(new QTabBar(ePanel), "nbStyle");
    // The tab's position is the page number given to the model: 0 for Background, 1 for
    // Foreground.
    nbStyle->addTab(QStringLiteral("Background"));
    nbStyle->addTab(QStringLiteral("Foreground"));

    gbSurface = Named(new QGroupBox(QStringLiteral("Surface"), ePanel), "gbSurface");
    ccColor = Named(new TQVColorCombo(gbSurface), "ccColor");
    aeBorderWidth = Number(gbSurface, "aeBorderWidth", 0, 64);
    ccBorderHighlight = Named(new TQVColorCombo(gbSurface), "ccBorderHighlight");
    ccBorderShadow = Named(new TQVColorCombo(gbSurface), "ccBorderShadow");
    cmGrad = Number(gbSurface, "cmGrad", -100, 100);
    // Entry 0 is "Use Colors" and entry n stands for n x 5 percent, so entry 3 means 15 percent.
    // The index can also be -1, when the style's value is not in the list.
    cmBorderOpt = Chooser(gbSurface, "cmBorderOpt", themes::BorderOptionNames());
    cbxTransparent = Named(new QCheckBox(QStringLiteral("Transparent"), gbSurface), "cbxTransparent");
    auto* surface = new QFormLayout(gbSurface);
    surface->addRow(QStringLiteral("Color"), ccColor);
    surface->addRow(QStringLiteral("Border Width"), aeBorderWidth);
    surface->addRow(QStringLiteral("Highlight"), ccBorderHighlight);
    surface->addRow(QStringLiteral("Shadow"), ccBorderShadow);
    surface->addRow(QStringLiteral("XGradient"), cmGrad);
    surface->addRow(QStringLiteral("Border Option"), cmBorderOpt);
    surface->addRow(cbxTransparent);

    gbPicture = Named(new QGroupBox(QStringLiteral("Picture"), ePanel), "gbPicture");
    Image1 = Named(new QLabel(gbPicture), "Image1");
    Image1->setToolTip(QStringLiteral("Picture to tile on the panel"));
    Image1->setMinimumSize(64, 64);
    lblNoPicture = Named(new QLabel(QStringLiteral("No Picture"), gbPicture), "lblNoPicture");
    auto* load = Button(gbPicture, "btnPicture", "Load");
    auto* save = Button(gbPicture, "Button1", "Save");
    auto* clear = Button(gbPicture, "btnClearPicture", "Clear");
    aePictureCount = Number(gbPicture, "aePictureCount", -1024, 1024);
    aePictureCount->setToolTip(
        QStringLiteral("If your images are in a motion strip, like a knob or slider, then specify the count here."));
    cbxPictureTransparent = Named(new QCheckBox(QStringLiteral("Transparent"), gbPicture), "cbxPictureTransparent");
    cbxRepeatX = Named(new QCheckBox(QStringLiteral("RepeatX"), gbPicture), "cbxRepeatX");
    cbxRepeatY = Named(new QCheckBox(QStringLiteral("RepeatY"), gbPicture), "cbxRepeatY");
    // The order matches the style's SplitMode: 0 none, 1 corners, 2 left and right halves, 3 top
    // and bottom halves. A new entry in the middle would change the meaning of stored themes.
    cmbxSplit = Chooser(gbPicture, "cmbxSplit", {"None", "Split4", "Horz", "Vert"});
    auto* lblSplit = Named(new QLabel(QStringLiteral("Split"), gbPicture), "lblSplit");
    cmIgnorePict = Named(new QCheckBox(QStringLiteral("Ignore Picture"), gbPicture), "cmIgnorePict");
    cmIgnorePict->setToolTip(QStringLiteral("Some controls size to the bitmap but can be painted with the surface"));
    auto* picture = new QGridLayout(gbPicture);
    picture->addWidget(Image1, 0, 0, 3, 1);
    picture->addWidget(lblNoPicture, 3, 0);
    picture->addWidget(load, 0, 1);
    picture->addWidget(save, 1, 1);
    picture->addWidget(clear, 2, 1);
    picture->addWidget(new QLabel(QStringLiteral("Frame Count"), gbPicture), 4, 0);
    picture->addWidget(aePictureCount, 4, 1);
    picture->addWidget(cbxPictureTransparent, 5, 0);
    picture->addWidget(cbxRepeatX, 6, 0);
    picture->addWidget(cbxRepeatY, 6, 1);
    picture->addWidget(lblSplit, 7, 0);
    picture->addWidget(cmbxSplit, 7, 1);
    picture->addWidget(cmIgnorePict, 8, 0);

    gbFont = Named(new QGroupBox(QStringLiteral("Font"), ePanel), "gbFont");
    edtFontName = Named(new QLineEdit(gbFont), "edtFontName");
    edtFontName->setReadOnly(true);
    auto* fontButton = Button(gbFont, "Button2", "...");
    ccFontColor = Named(new TQVColorCombo(gbFont), "ccFontColor");
    auto* font = new QFormLayout(gbFont);
    auto* fontRow = new QHBoxLayout;
    fontRow->addWidget(edtFontName);
    fontRow->addWidget(fontButton);
    font->addRow(QStringLiteral("Font"), fontRow);
    font->addRow(QStringLiteral("Color"), ccFontColor);

    gbAlign = Named(new QGroupBox(QStringLiteral("Align"), ePanel), "gbAlign");
    // Both lists follow the numbers the style stores: Layout 0 top, 1 middle, 2 bottom, and
    // Alignment 0 left, 1 centre, 2 right.
    cmbxVAlign = Chooser(gbAlign, "cmbxVAlign", {"Top", "Middle", "Bottom"});
    cmbxHAlign = Chooser(gbAlign, "cmbxHAlign", {"Left", "Center", "Right"});
    auto* align = new QFormLayout(gbAlign);
    align->addRow(QStringLiteral("Vert"), cmbxVAlign);
    align->addRow(QStringLiteral("Horz"), cmbxHAlign);

    auto* panel = new QGridLayout(ePanel);
    panel->addWidget(nbStyle, 0, 0, 1, 2);
    panel->addWidget(gbSurface, 1, 0);
    panel->addWidget(gbPicture, 1, 1);
    panel->addWidget(gbFont, 2, 0);
    panel->addWidget(gbAlign, 2, 1);
    lblNoControl = Named(new QLabel(QStringLiteral("NO CONTROL\nSelect a control from the list to the left. Click "
                                                   "\"New\" if you want to create a new control. You can create as "
                                                   "many controls as you want."),
                                    this),
                         "lblNoControl");
    lblNoControl->setWordWrap(true);

    auto* ok = Button(this, "btnOk", "&Ok");
    auto* cancel = Button(this, "btnCancel", "&Cancel");
    auto* help = Button(this, "QuickButtonX1", "&Help");

    // Connected only after the controls exist, because SyncSelection reads nearly all of them, and
    // filling the choosers above could already have raised the signal.
    const auto sync = [this] {
        if (!showing_) SyncSelection();
    };
    connect(cmbxType, &QComboBox::currentIndexChanged, this, sync);
    connect(cmbxControl, &QComboBox::currentIndexChanged, this, sync);
    connect(nbStyle, &QTabBar::currentChanged, this, sync);
    // Makes the slot for a model command without arguments. TakeControls has to come first:
    // ShowModel rewrites the controls from the model, and edits not yet taken would be lost.
    const auto command = [this](void (themes::ThemeEditorModel::*Run)()) {
        return [this, Run] {
            TakeControls();
            (model_.*Run)();
            ShowModel();
        };
    };
    connect(newButton, &QPushButton::clicked, this, command(&themes::ThemeEditorModel::NewControl));
    connect(deleteButton, &QPushButton::clicked, this, command(&themes::ThemeEditorModel::DeleteControl));
    connect(renameButton, &QPushButton::clicked, this, command(&themes::ThemeEditorModel::RenameControl));
    connect(load, &QPushButton::clicked, this, [this] {
        TakeControls();
        // False means nothing changed, so the controls already show what the model holds.
        if (model_.LoadPicture()) ShowModel();
    });
    connect(save, &QPushButton::clicked, this, [this] {
        TakeControls();
        model_.SavePicture();
        ShowModel();
    });
    connect(clear, &QPushButton::clicked, this, [this] {
        TakeControls();
        model_.ClearPicture();
        ShowModel();
    });
    connect(fontButton, &QPushButton::clicked, this, [this] {
        TakeControls();
        bool chosen = false;
        const QFont f = QFontDialog::getFont(&chosen, QFont(ToQString(model_.Edit.EditFont.Name)), this);
        if (!chosen) return;
        model_.Edit.EditFont.Name = FromQString(f.family());
        // Qt reports a point size of -1 for a font whose size was set in pixels; the old size is
        // kept then. The colour is not part of this dialog's result, as it comes from ccFontColor.
        if (f.pointSize() > 0) model_.Edit.EditFont.Size = f.pointSize();
        ShowModel();
    });
    connect(ok, &QPushButton::clicked, this, [this] {
        // Hands over the values edited since the last action, which the model has not seen yet,
        // before the dialog closes.
        SyncSelection();
        accept();
    });
    // Takes nothing back: what the model has already changed in the theme stays there, and the
    // opener learns of the cancel from EditTheme's result.
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(help, &QPushButton::clicked, this, [] { ApplicationHelpCommand(kHelpCommandContext, 4099); });

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Control Types"), this));
    top->addWidget(cmbxType);
    auto* left = new QVBoxLayout;
    left->addWidget(new QLabel(QStringLiteral("Skin Control"), this));
    auto* browse = new QLabel(
        QStringLiteral("Browse through the controls and read the text below for  which properties apply to each type."),
        this);
    browse->setWordWrap(true);
    left->addWidget(browse);
    auto* tools = new QHBoxLayout;
    tools->addWidget(newButton);
    tools->addWidget(deleteButton);
    tools->addWidget(renameButton);
    left->addLayout(tools);
    left->addWidget(cmbxControl);
    left->addWidget(mDesc);
    auto* body = new QHBoxLayout;
    body->addLayout(left, 1);
    // The panel and the label have the same stretch and only one of them is visible at a time, so
    // the left column keeps its share of the width when they swap.
    body->addWidget(ePanel, 3);
    body->addWidget(lblNoControl, 3);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(ok);
    bottom->addWidget(cancel);
    bottom->addWidget(help);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(body);
    layout->addLayout(bottom);
}

// The one refresh that does not call TakeControls first, since the controls hold nothing but their
// starting values here and would overwrite the model's.
void TAForm_SPThemeEditor::InitSelection()
{
    model_.InitSelection();
    ShowModel();
}

// When a chooser or tab has moved, it already shows the new selection while the edit controls
// still hold the values of the old one. Going from page 0 to page 1, the model gets PageIndex 1
// together with the edits of page 0. ShowModel then replaces them with what the model has chosen
// to show.
void TAForm_SPThemeEditor::SyncSelection()
{
    TakeControls();
    model_.TypeIndex = cmbxType->currentIndex();
    model_.EntryIndex = cmbxControl->currentIndex();
    model_.PageIndex = nbStyle->currentIndex();
    model_.SyncSelection();
    ShowModel();
}

// Copies only what the user can change directly in a control. The font's name and size and the
// picture with its name are left as they are in Edit, because the font and picture buttons set
// them through the model.
void TAForm_SPThemeEditor::TakeControls()
{
    themes::ThemeStyleEdit& e = model_.Edit;
    e.Color = ccColor->GetColor();
    e.BorderWidth = aeBorderWidth->Value();
    e.BorderHighlight = ccBorderHighlight->GetColor();
    e.BorderShadow = ccBorderShadow->GetColor();
    e.Shade = cmGrad->Value();
    // Passed on as it is, -1 included, since the model uses that for a value the list cannot show.
    e.BorderOption = cmBorderOpt->currentIndex();
    e.Transparent = cbxTransparent->isChecked();
    e.IgnorePicture = cmIgnorePict->isChecked();
    e.EditFont.Color = ccFontColor->GetColor();
    // A combo without a choice returns -1, which the cast would turn into 255. Here and for the
    // two choosers below it becomes 0, the first entry.
    e.Layout = uint8_t(std::max(0, cmbxVAlign->currentIndex()));
    e.Alignment = uint8_t(std::max(0, cmbxHAlign->currentIndex()));
    e.RepeatX = cbxRepeatX->isChecked();
    e.RepeatY = cbxRepeatY->isChecked();
    e.PictureTransparent = cbxPictureTransparent->isChecked();
    e.SplitMode = uint8_t(std::max(0, cmbxSplit->currentIndex()));
    e.FrameCount = aePictureCount->Value();
}

void TAForm_SPThemeEditor::ShowModel()
{
    // Without this flag the first chooser to move would call SyncSelection, and TakeControls would
    // overwrite Edit with controls that are only half refreshed.
    showing_ = true;
    const themes::ThemeStyleEdit& e = model_.Edit;
    cmbxType->setCurrentIndex(model_.TypeIndex);
    // Refilled on each call, because New, Delete, Rename or another type can change the names.
    // Clearing loses the choice, so the index is set after the items are back; -1 leaves the
    // placeholder text showing.
    cmbxControl->clear();
    for (const std::string& n : model_.EntryNames)
        cmbxControl->addItem(ToQString(n));
    cmbxControl->setCurrentIndex(model_.EntryIndex);
    nbStyle->setCurrentIndex(model_.PageIndex);
    ccColor->SetColor(e.Color);
    aeBorderWidth->SetValue(e.BorderWidth);
    ccBorderHighlight->SetColor(e.BorderHighlight);
    ccBorderShadow->SetColor(e.BorderShadow);
    cmGrad->SetValue(e.Shade);
    cmBorderOpt->setCurrentIndex(e.BorderOption);
    cbxTransparent->setChecked(e.Transparent);
    cmIgnorePict->setChecked(e.IgnorePicture);
    edtFontName->setText(ToQString(e.EditFont.Name));
    ccFontColor->SetColor(e.EditFont.Color);
    cmbxVAlign->setCurrentIndex(e.Layout);
    cmbxHAlign->setCurrentIndex(e.Alignment);
    cbxRepeatX->setChecked(e.RepeatX);
    cbxRepeatY->setChecked(e.RepeatY);
    cbxPictureTransparent->setChecked(e.PictureTransparent);
    cmbxSplit->setCurrentIndex(e.SplitMode);
    aePictureCount->SetValue(e.FrameCount);
    // Stays null when there are no bytes or Qt cannot read them, and a null pixmap empties Image1
    // of the previous picture.
    QPixmap picture;
    if (!e.Picture.Empty()) picture.loadFromData(e.Picture.Bytes.data(), uint(e.Picture.Bytes.size()));
    Image1->setPixmap(picture);
    lblNoPicture->setVisible(model_.NoPictureShown());
    mDesc->setPlainText(ToQString(model_.Description));
    mDesc->setVisible(!model_.Description.empty());
    const themes::ThemeEditorGroups& g = model_.Groups;
    // The panel and the "NO CONTROL" text take turns in the same place, so their visibility must
    // stay opposite.
    ePanel->setVisible(g.EditPanel);
    lblNoControl->setVisible(!g.EditPanel);
    gbSurface->setVisible(g.Surface);
    gbPicture->setVisible(g.Picture);
    gbFont->setVisible(g.Font);
    gbFont->setTitle(ToQString(g.FontCaption));
    gbAlign->setVisible(g.Align);
    gbAlign->setTitle(ToQString(g.AlignCaption));
    // The Split caption is a local of the constructor and has no member, so it is looked up by
    // object name. If that name changes in only one place, findChild returns null and the loop
    // calls setVisible on it.
    for (QWidget* w : std::initializer_list<QWidget*>{cbxRepeatX, cbxRepeatY, cmbxSplit, findChild<QLabel*>("lblSplit"),
                                                      cmIgnorePict})
        w->setVisible(g.Tiling);
    showing_ = false;
}

namespace themes::ui {

// Runs the dialog modally and returns true only for Ok; Cancel and closing the window give false.
// The form edits Theme directly through its model, so after false the theme may still hold
// changes, and an opener that wants to discard them passes a copy.
bool EditTheme(TSPTheme& Theme)
{
    TAForm_SPThemeEditor form(Theme);
    form.InitSelection();
    return form.exec() == QDialog::Accepted;
}

} // namespace themes::ui
