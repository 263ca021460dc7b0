/*
 * Builds a modal dialog that answers with a snap length in ticks, or with a negative code the spin
 * edit can't show. Note value rows, factor buttons and typing write the spin edit; code_ lies
 * beside it and wins in Accept while it is nonzero. A change of the spin value clears code_, so
 * the later choice counts. Callers read Result after Ok; until then it is 0.
 */
#include "seqtools/ui/snap_dialogs.h"

#include <QtWidgets/QLabel>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QVBoxLayout>

#include "platform/qt/qt_strings.h"
#include "seqtools/snap_quantize.h"
#include "seqtools/ui/dialog_parts.h"
#include "widgets/ui/quick_buttons.h"

namespace {
constexpr int32_t kHelpSnap = 1058;
constexpr int32_t kDefaultSnap = 120;
} // namespace

TAForm_Snap::TAForm_Snap(int32_t tpqn, bool arrangementList, QWidget* parent)
    : TQuickForm(parent), Tpqn(tpqn), arrangement_(arrangementList)
{
    setWindowTitle("Snap To...");
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel("Snap Resolution", this);
    label->setObjectName("Label1");
    layout->addWidget(label);
    SpinEdit1 = new QSpinBox(this);
    SpinEdit1->setObjectName("SpinEdit1");
    SpinEdit1->setRange(tools::kMinSnap, tools::kMaxSnap);
    SpinEdit1->setValue(kDefaultSnap);
    connect(SpinEdit1, &QSpinBox::valueChanged, this, [this] { code_ = 0; });
    layout->addWidget(SpinEdit1);
    ListBox1 = new QListWidget(this);
    ListBox1->setObjectName("ListBox1");
    const int32_t rows = arrangement_ ? tools::kSeqSnapEntries : tools::kNoteValueCount;
    for (int32_t r = 0; r < rows; ++r)
        ListBox1->addItem(arrangement_ ? tools::SeqSnapEntryName(r) : tools::NoteValueName(r));
    connect(ListBox1, &QListWidget::currentRowChanged, this, [this](int row) { ChooseRow(row); });
    connect(ListBox1, &QListWidget::itemDoubleClicked, this, [this] { Accept(); });
    layout->addWidget(ListBox1);

    auto* factors = new QHBoxLayout;
    const struct {
        const char* name;
        const char* caption;
        // The tag is the factor in hundredths: 50 goes with 0.5 and 400 with 4x.
        int32_t tag;
    } kFactors[] = {{"btn2x", "2x", 200}, {"btn4x", "4x", 400}, {"btnHalf", "0.5", 50}, {"btnQuarter", "0.25", 25}};
    for (const auto& f : kFactors) {
        auto* b = kit::MakeQuickButtonX(this, f.name, f.caption, 40);
        b->Tag = f.tag;
        b->OnClick = [this, tag = f.tag](kit::QuickButtonBase&) {
            SpinEdit1->setValue(tools::ScaleSnap(SpinEdit1->value(), tag));
        };
        factors->addWidget(b);
    }
    layout->addLayout(factors);
    tools::AddDialogButtons(
        this, layout, kHelpSnap, [this] { Accept(); }, "Ok", "Cancel", "Help");
}

void TAForm_Snap::SetValue(int32_t value)
{
    SpinEdit1->setValue(value);
    // setValue emits nothing when the value stays the same. With -1 held and 120 shown, choosing a
    // row worth 120 ticks would otherwise still answer -1.
    code_ = 0;
}

void TAForm_Snap::ChooseRow(int32_t row)
{
    if (!arrangement_) {
        // The list reports row -1 when it loses its current row; the value then stays.
        if (row >= 0) SpinEdit1->setValue(tools::NoteValueTicks(row, Tpqn));
        return;
    }
    const int32_t choice = tools::SeqSnapChoice(row, Tpqn, SpinEdit1->value());
    // Zero leaves both the value and the code as they were.
    if (choice > 0)
        SetValue(choice);
    else if (choice < 0)
        code_ = choice; // the spin edit cannot hold the nearest bar/beat codes
}

void TAForm_Snap::Accept()
{
    result_ = code_ != 0 ? code_ : SpinEdit1->value();
    SetModalResult(mrOk);
}
