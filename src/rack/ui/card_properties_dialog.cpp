/*
 * Builds a modal dialog that edits a card through CardPropertiesModel: name, caption and
 * description on top, and below them a scroll area with one editor for each row of the model. Each
 * change goes into the model as the user makes it, so there is nothing to collect at the end. Ok
 * passes through done(), which asks the model to accept and keeps the dialog open if it refuses;
 * Cancel leaves without that call.
 */
#include "rack/ui/card_properties_dialog.h"

#include <limits>

#include <QtWidgets/QComboBox>
#include <QtWidgets/QDoubleSpinBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QVBoxLayout>

namespace rack {

namespace {

// 127 is the highest MIDI controller number. The decimals apply to the editors of real values.
constexpr int kLastController = 127, kRealDecimals = 4;
// Heights in pixels of the parts around the property editors, which the model needs to work out
// the height of the whole dialog.
constexpr int kTextPanelHeight = 150, kToolBarHeight = 40;

} // namespace

CardPropertiesDialog::CardPropertiesDialog(TDSPPLuginX& Card, QWidget* parent)
    : QDialog(parent, Qt::Tool), model_(Card), caption_(new QLineEdit(this)), description_(new QPlainTextEdit(this)),
      editor_(new QScrollArea(this))
{
    setWindowTitle("Plugin Properties");
    setSizeGripEnabled(true);
    auto* name = new QLineEdit(QString::fromStdString(model_.Name), this);
    name->setObjectName("edtName");
    name->setReadOnly(true);
    caption_->setObjectName("edtCaption");
    caption_->setText(QString::fromStdString(model_.Caption));
    // textEdited reports typing and not setText, whereas the textChanged signal of the description
    // below also fires for setPlainText. That is why the description is filled before its handler
    // is connected.
    connect(caption_, &QLineEdit::textEdited, this, [this](const QString& T) { model_.Caption = T.toStdString(); });
    description_->setObjectName("moDescription");
    description_->setPlainText(QString::fromStdString(model_.Description));
    connect(description_, &QPlainTextEdit::textChanged, this,
            [this] { model_.Description = description_->toPlainText().toStdString(); });
    auto* text = new QFormLayout;
    text->addRow("Name", name);
    text->addRow("Caption", caption_);
    text->addRow("Description", description_);

    // Has no parent here, because setWidget hands it to the scroll area. The editors are its
    // children and go with it.
    auto* surface = new QWidget;
    for (const PropertyRow& row : model_.Rows()) {
        // row.Index, not the row's place in the list, says which property is meant. The handlers
        // below capture a copy of that number, since row and p are gone when they run.
        const TDSPPLuginX::Property& p = model_.Working[size_t(row.Index)];
        auto* label = new QLabel(QString::fromStdString(p.Name), surface);
        label->setToolTip(QString::fromStdString(p.Hint));
        label->setGeometry(row.Label.Left, row.Label.Top, row.Label.Width(), row.Label.Height());
        QWidget* edit = nullptr;
        const PropertyView view = ViewOf(p);
        const int32_t i = row.Index;
        switch (view.Editor) {
        case PropertyEditor::TrueFalse:
        case PropertyEditor::List: {
            auto* combo = new QComboBox(surface);
            for (const std::string& item : view.Items)
                combo->addItem(QString::fromStdString(item));
            // Each editor gets its value before its handler is connected, so building the dialog
            // writes nothing into the model.
            combo->setCurrentIndex(view.Selected);
            connect(combo, &QComboBox::currentIndexChanged, this, [this, i](int Item) { model_.SetItem(i, Item); });
            edit = combo;
            break;
        }
        case PropertyEditor::Integer:
        case PropertyEditor::Controller: {
            auto* spin = new QSpinBox(surface);
            // The range is set before the value because a spin box starts with 0 to 99 and would
            // clamp the value to that. A stored controller of 200 shows as 127, while the model
            // keeps 200 until the user changes the box.
            if (view.Editor == PropertyEditor::Controller)
                spin->setRange(0, kLastController);
            else
                spin->setRange(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
            spin->setValue(p.Value);
            connect(spin, &QSpinBox::valueChanged, this, [this, i](int V) { model_.SetNumber(i, V); });
            edit = spin;
            break;
        }
        case PropertyEditor::Real: {
            auto* spin = new QDoubleSpinBox(surface);
            // Range and decimals come before the value: with the default of two decimals 0.1234
            // would become 0.12. With four, 0.12346 is shown as 0.1235, and the model keeps the
            // exact number until the box is edited.
            spin->setRange(-std::numeric_limits<double>::max(), std::numeric_limits<double>::max());
            spin->setDecimals(kRealDecimals);
            spin->setValue(p.Real);
            connect(spin, &QDoubleSpinBox::valueChanged, this, [this, i](double V) { model_.SetNumber(i, V); });
            edit = spin;
            break;
        }
        case PropertyEditor::Text: {
            auto* line = new QLineEdit(QString::fromStdString(p.Text), surface);
            // Limits what can be typed, so that the model is not offered a longer text.
            line->setMaxLength(kLongestPropertyText);
            connect(line, &QLineEdit::textEdited, this,
                    [this, i](const QString& T) { model_.SetText(i, T.toStdString()); });
            edit = line;
            break;
        }
        case PropertyEditor::None:
            // A kind this program does not know keeps its value: nothing to edit.
            edit = new QLabel(surface);
            break;
        }
        // The editor can be found by this name; the property with index 3 has "property3".
        edit->setObjectName(QString("property%1").arg(row.Index));
        edit->setToolTip(QString::fromStdString(p.Hint));
        edit->setGeometry(row.Editor.Left, row.Editor.Top, row.Editor.Width(), row.Editor.Height());
    }
    // The lower edge of the last row's editor is the height of the surface. back() must not be
    // called on an empty list, so a card without rows gets 0.
    const int content = model_.Rows().empty() ? 0 : model_.Rows().back().Editor.Bottom;
    // The editors are placed by hand and not by a layout, so the surface has to be given its size;
    // the scroll area scrolls over just that much.
    surface->resize(CardPropertiesModel::kEditorLeft + CardPropertiesModel::kEditorWidth + 8, content);
    editor_->setWidget(surface);
    editor_->setFixedHeight(model_.PreferredHeight());

    auto* ok = new QPushButton("Ok", this);
    ok->setObjectName("Ok");
    ok->setDefault(true);
    auto* cancel = new QPushButton("Cancel", this);
    cancel->setObjectName("Cancel");
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(text);
    layout->addWidget(editor_);
    layout->addLayout(buttons);
    resize(260, model_.DialogHeight(kTextPanelHeight, kToolBarHeight));
}

// accept() and reject() both end here, and so do the Escape key and the window's close button
// through reject(). The result is tested first, so a cancelled dialog never calls model_.Accept().
void CardPropertiesDialog::done(int Result)
{
    // Ok stays open while the caption is empty.
    if (Result == QDialog::Accepted && !model_.Accept()) return;
    QDialog::done(Result);
}

bool RunCardProperties(TDSPPLuginX& Card)
{
    // The dialog and its model live on the stack, so edits that were not accepted vanish when this
    // function returns.
    CardPropertiesDialog dialog(Card);
    return dialog.exec() == QDialog::Accepted;
}

} // namespace rack
