/*
 * Builds the modal colour editor: a grid of facets beside a palette of named colours. Choosing a
 * facet moves the palette's marker to that facet's colour name; choosing a palette row writes its
 * colour straight into GlobalColors and notifies listeners. currentName_ links the two grids, and
 * RefreshPalette draws the marker from it. The constructor takes a backup of the colours, which
 * reject() restores, while OK simply keeps what is already live. FillColorList must run after
 * construction, as the grids start without rows.
 */
#include "widgets/ui/colour_editor.h"

#include <QtGui/QPainter>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QVBoxLayout>

#include "foundation/folders.h"
#include "platform/qt/qt_canvas.h"
#include "platform/qt/qt_strings.h"
#include "widgets/kit_hooks.h"
#include "widgets/ui/quick_buttons.h"
#include "widgets/ui/quick_controls.h"
#include "widgets/ui/quick_panel.h"

namespace {

constexpr int32_t kLabelHeight = 18;
constexpr int32_t kWidth = 560;
constexpr int32_t kHeight = 420;
// Same as kPaletteRowHeight, so the marker fills a palette row without being scaled.
constexpr int32_t kMarkerSize = 13;
constexpr int32_t kSwatchColumn = 20;
constexpr int32_t kNameColumn = 200;
constexpr int32_t kPaletteRowHeight = 13;
constexpr int32_t kButtonWidth = 90;

// A black triangle pointing right, centred on the picture's middle height of 6.5.
QPixmap MarkerPicture()
{
    QPixmap p(kMarkerSize, kMarkerSize);
    p.fill(Qt::white);
    QPainter painter(&p);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::black);
    painter.setPen(Qt::NoPen);
    const QPointF arrow[] = {{3, 2}, {11, 6.5}, {3, 11}};
    painter.drawPolygon(arrow, 3);
    return p;
}

// Starts with no rows and can't be edited in place. Selection is one whole row at a time, which is
// why the handlers need only a row number.
QTableWidget* MakeGrid(QWidget* parent, const char* name, int columns)
{
    auto* grid = new QTableWidget(0, columns, parent);
    grid->setObjectName(QString::fromLatin1(name));
    grid->horizontalHeader()->hide();
    grid->verticalHeader()->hide();
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    return grid;
}

} // namespace

// The widgets are raw pointers owned through their Qt parents, so nothing here deletes them.
TAForm_Colors::TAForm_Colors(QWidget* parent) : TQuickForm(parent)
{
    setObjectName(QStringLiteral("AForm_Colors"));
    setWindowTitle(QStringLiteral("Environment Colors"));
    resize(kWidth, kHeight);
    QuickPanel1 = new TQuickPanel(this);
    QuickPanel1->setObjectName(QStringLiteral("QuickPanel1"));
    Label1 = new TQuickLabel(QuickPanel1);
    Label1->setMinimumHeight(kLabelHeight);
    Label1->SetCaption("Facet of Environment");
    Label2 = new TQuickLabel(QuickPanel1);
    Label2->setMinimumHeight(kLabelHeight);
    Label2->SetCaption("Windows Color Palette");
    Image1 = new QLabel(QuickPanel1);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setPixmap(MarkerPicture());
    Image1->setFixedSize(kMarkerSize, kMarkerSize);
    Image1->hide(); // the source of the palette's marker only
    facetgrid = MakeGrid(QuickPanel1, "facetgrid", 1);
    facetgrid->horizontalHeader()->setStretchLastSection(true);
    sg1 = MakeGrid(QuickPanel1, "sg1", 3);
    btnOk = kit::MakeQuickButtonX(QuickPanel1, "btnOk", "&Ok", kButtonWidth);
    btnCancel = kit::MakeQuickButtonX(QuickPanel1, "btnCancel", "&Cancel", kButtonWidth);
    btnHelp = kit::MakeQuickButtonX(QuickPanel1, "btnHelp", "&Help", kButtonWidth);
    Button2 = kit::MakeQuickButtonX(QuickPanel1, "Button2", "Set Defaults", kButtonWidth);

    auto* facets = new QVBoxLayout;
    facets->addWidget(Label1);
    facets->addWidget(facetgrid, 1);
    auto* palette = new QVBoxLayout;
    palette->addWidget(Label2);
    palette->addWidget(sg1, 1);
    auto* grids = new QHBoxLayout;
    grids->addLayout(facets, 1);
    grids->addLayout(palette, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Button2);
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    buttons->addWidget(btnHelp);
    auto* panelLayout = new QVBoxLayout(QuickPanel1);
    panelLayout->addLayout(grids, 1);
    panelLayout->addLayout(buttons);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(QuickPanel1);

    // The signal carries four numbers and the lambda takes just the first, the new current row. It
    // fires for keyboard moves as well as clicks.
    connect(facetgrid, &QTableWidget::currentCellChanged, this, [this](int row) { facetgridSelectCell(row); });
    connect(sg1, &QTableWidget::currentCellChanged, this, [this](int row) { sg1SelectCell(row); });
    btnOk->OnClick = [this](kit::QuickButtonBase&) { SetModalResult(mrOk); };
    btnCancel->OnClick = [this](kit::QuickButtonBase&) { reject(); };
    // Resets the live set but not the backup, so Cancel undoes this as well.
    Button2->OnClick = [](kit::QuickButtonBase&) {
        if (GlobalColors) GlobalColors->SetDefaults();
    };

    // Cancel goes back to the colours in use now: a theme applied since start-up or an earlier
    // OK may differ from the colour file, and throwing them away would lose the user's setup.
    backup_ = std::make_unique<TMirelColors>();
    // With no live set, the backup comes from the colour file, or from the defaults if that fails
    // to load.
    if (GlobalColors)
        backup_->Assign(*GlobalColors);
    else if (!backup_->LoadFromFile(fnd::ConfigPath("Config/envColor.ecl")))
        backup_->SetDefaults();
}

TAForm_Colors::~TAForm_Colors() = default;

// Row i of the palette, names_[i] and ColorNames()[i] must stay the same colour, since the
// handlers go from one to another by row number alone.
void TAForm_Colors::FillColorList()
{
    names_.clear();
    for (const TColorName& n : ColorNames())
        names_.emplace_back(n.Name);
    // Without the block, a change of current cell during filling would reach sg1SelectCell and
    // could overwrite a facet's colour.
    QSignalBlocker block(sg1);
    sg1->setRowCount(int(names_.size()));
    sg1->setColumnWidth(0, Image1->width());
    sg1->setColumnWidth(1, kSwatchColumn);
    sg1->setColumnWidth(2, kNameColumn);
    // Qt holds the default row height to the minimum, so the minimum has to be lowered first or
    // the rows could stay taller than 13.
    sg1->verticalHeader()->setMinimumSectionSize(kPaletteRowHeight);
    sg1->verticalHeader()->setDefaultSectionSize(kPaletteRowHeight);
    for (int row = 0; row < int(names_.size()); ++row) {
        const TColor value = ColorNames()[size_t(row)].Value;
        // The cell has no text but must exist: RefreshPalette puts the marker's icon on it, and
        // facetgridSelectCell scrolls to it.
        sg1->setItem(row, 0, new QTableWidgetItem);
        auto* swatch = new QTableWidgetItem;
        swatch->setBackground(plat::qt::ToQColor(value));
        sg1->setItem(row, 1, swatch);
        sg1->setItem(row, 2, new QTableWidgetItem(plat::qt::ToQString(names_[size_t(row)])));
    }
    QSignalBlocker blockFacets(facetgrid);
    // The row number doubles as the index for EditorLabel and Editable.
    facetgrid->setRowCount(TMirelColors::kEditableCount);
    for (int row = 0; row < TMirelColors::kEditableCount; ++row)
        facetgrid->setItem(row, 0, new QTableWidgetItem(QString::fromLatin1(TMirelColors::EditorLabel(row))));
    facetgrid->scrollToTop();
    RefreshPalette();
}

// Gives -1 for a name not in the palette, which callers must test before using the row.
int32_t TAForm_Colors::RowOfName(const std::string& name) const
{
    for (size_t i = 0; i < names_.size(); ++i)
        if (names_[i] == name) return int32_t(i);
    return -1;
}

// Only reads the facet's colour and never changes it. A row out of range, or no live colour set,
// falls back to clBtnFace.
void TAForm_Colors::facetgridSelectCell(int32_t row)
{
    const bool facet = row >= 0 && row < TMirelColors::kEditableCount && GlobalColors;
    const TColor colour = facet ? GlobalColors->Editable(row) : clBtnFace;
    // A colour without a name keeps the marker where it is.
    if (const char* name = ColorToIdent(colour)) currentName_ = name;
    const int32_t at = RowOfName(currentName_);
    if (at >= 0) sg1->scrollToItem(sg1->item(at, 0), QAbstractItemView::PositionAtTop);
    RefreshPalette();
}

// With no facet selected this only moves the marker. Otherwise Editable returns a reference, so
// the assignment changes the live set at once.
void TAForm_Colors::sg1SelectCell(int32_t row)
{
    if (row < 0 || row >= int32_t(names_.size())) return;
    currentName_ = names_[size_t(row)];
    const int32_t facet = facetgrid->currentRow();
    if (GlobalColors && facet >= 0 && facet < TMirelColors::kEditableCount)
        GlobalColors->Editable(facet) = ColorNames()[size_t(row)].Value;
    RefreshPalette();
    // Comes last so that listeners find both the new colour and the marker in place.
    if (GlobalColors) GlobalColors->NotifyColorsChanged();
}

// Works from currentName_ alone, so callers set that first. An unlisted name clears the icon from
// every row and leaves the current cell where it is.
void TAForm_Colors::RefreshPalette()
{
    const int32_t marked = RowOfName(currentName_);
    for (int row = 0; row < sg1->rowCount(); ++row)
        if (QTableWidgetItem* item = sg1->item(row, 0))
            item->setIcon(row == marked ? QIcon(Image1->pixmap()) : QIcon());
    if (marked >= 0) {
        // Moving the current cell would otherwise run sg1SelectCell, and merely choosing a facet
        // would count as picking a colour for it. Where a facet's colour has no name, the marker
        // still stands on an earlier name, whose colour would then replace it.
        QSignalBlocker block(sg1);
        sg1->setCurrentCell(marked, 2);
    }
    sg1->viewport()->update();
}

void TAForm_Colors::reject()
{
    // The edits went live: leaving without OK puts the colours of the opening back.
    if (GlobalColors) {
        // Copies into the existing object, so the GlobalColors pointer stays the same. Listeners
        // are told afterwards, as they have already taken on the edited colours.
        GlobalColors->Assign(*backup_);
        GlobalColors->NotifyColorsChanged();
    }
    // Ends the dialog with mrCancel itself instead of going through the base class's reject().
    done(mrCancel);
}

namespace kit {

// Each call builds a new form on the stack, so the backup is taken afresh every time the editor
// opens. The hook returns true only for OK; any other result gives false.
void InstallColourEditor()
{
    Hooks().EditColours = [] {
        TAForm_Colors form;
        form.FillColorList();
        return form.ShowModal() == mrOk;
    };
}

} // namespace kit
