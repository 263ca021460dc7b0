#pragma once

// The rack's generic parameter list of one card as a window: the rows of the list model, the
// program list, random values, presets and the tools menu.

#include <memory>

#include <QtWidgets/QWidget>

#include "rack/card_parameter_list.h"

class QCheckBox;
class QComboBox;
class QMenu;
class QPushButton;
class QScrollArea;
class TSynth;
struct TMenuItemModel;

class TAForm_RizudUdiv : public QWidget {
    Q_OBJECT
public:
    static constexpr int kToolsHeight = 28;

    explicit TAForm_RizudUdiv(TSynth& Rack);
    ~TAForm_RizudUdiv() override;

    // Points the window at a card and shows its rows.
    void Attach(TDSPPLuginX& Card);
    rack::CardParameterList& List() { return list_; }
    QWidget* Rows() const { return rows_; }
    QComboBox* Programs() const { return programs_; }
    QMenu* Tools() const { return tools_; }
    std::shared_ptr<TMenuItemModel> BuildToolsMenu();
    // Re-reads the rows and the program list (after a card or wire changed).
    void RefreshRows();
    // A request of the shown card (8007..8012, 8040, 8041); Parameter is the changed one or -1.
    void CardRequest(int32_t Opcode, int32_t Parameter);

protected:
    void closeEvent(QCloseEvent* Event) override;
    void changeEvent(QEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;
    void keyPressEvent(QKeyEvent* Event) override;
    void keyReleaseEvent(QKeyEvent* Event) override;

private:
    void FillPrograms();
    // The PC keyboard plays the card while "Play PC Keyboard" is on; true when it took the key.
    bool PlayKey(QKeyEvent& Event, bool Down);

    TSynth& rack_;
    rack::CardParameterList list_;
    QWidget* rows_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QComboBox* programs_ = nullptr;
    QCheckBox* playKeyboard_ = nullptr;
    QMenu* tools_ = nullptr;
    std::shared_ptr<TMenuItemModel> toolsModel_;
};

namespace rack::ui {
// The rack's one parameters window, made on first use, pointed at the card and shown.
TAForm_RizudUdiv& ShowCardParameters(TSynth& Rack, TDSPPLuginX& Card);
// Frees the rack's parameters window; before the rack goes.
void FreeCardParameters(TSynth& Rack);
// Hands a card's request to the rack's parameters window while it shows that card.
void CardParametersRequest(TSynth& Rack, TDSPPLuginX& Card, int32_t Opcode, int32_t Parameter);
} // namespace rack::ui
