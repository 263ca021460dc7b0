#pragma once

// "Plugin Properties": a card's name, caption and description and one editor per property.

#include <QtWidgets/QDialog>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QScrollArea>

#include "rack/card_properties.h"

namespace rack {

class CardPropertiesDialog : public QDialog {
    Q_OBJECT
public:
    explicit CardPropertiesDialog(TDSPPLuginX& Card, QWidget* parent = nullptr);

    CardPropertiesModel& Model() { return model_; }
    QScrollArea* Editor() const { return editor_; }
    void done(int Result) override;

private:
    CardPropertiesModel model_;
    QLineEdit* caption_;
    QPlainTextEdit* description_;
    QScrollArea* editor_;
};

// Runs the dialog modally; true when closed with Ok.
bool RunCardProperties(TDSPPLuginX& Card);

} // namespace rack
