#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QtCore/QPointer>

#include "platform/geometry.h"
#include "widgets/ui/kit_form.h"
#include "widgets/ui/quick_buttons.h"

class QMenu;
class TQuickListBox;
class TQuickPanel;

// The small list window of a popup chooser: "X" cancels, "Ok" or a click in the list accepts.
class TAForm_QuickPopup : public KitForm {
    Q_OBJECT
public:
    explicit TAForm_QuickPopup(QWidget* parent = nullptr);

    TQuickListBox* lbItems;
    TQuickToolBarButton* btnCancel;
    TQuickToolBarButton* btnOk;
};

// A button that shows the selected string of its list and lets the user pick another from
// a popup menu or a popup list. Both popups return at once; the choice arrives later.
class TQuickPopupCombo : public TQuickButtonX {
    Q_OBJECT
public:
    explicit TQuickPopupCombo(QWidget* parent = nullptr);
    ~TQuickPopupCombo() override;

    const std::vector<std::string>& Items() const { return items_; }
    // A list shorter than the selected index leaves nothing selected.
    void SetItems(std::vector<std::string> items);
    int32_t ItemIndex() const { return itemIndex_; }
    // Limited to the list; does not fire OnChange.
    void SetItemIndex(int32_t index);
    const std::string& UnselectedText() const { return unselectedText_; }
    // Kept for its callers: the text shown while nothing is chosen.
    void SetUnselectedText(const std::string& text);
    const std::string& Text() const { return Caption(); }

    bool PopupAsMenu = true;
    int32_t MinPopupWidth = 120;
    int32_t MinPopupHeight = 120;
    bool AlwaysSendChange = true;
    std::function<void(TQuickPopupCombo& sender)> OnChange;
    std::function<void(TQuickPopupCombo& sender)> OnPopup;

    void ApplyDefaults() override;
    void Click() override;
    // Takes a choice from a popup: selects it and tells OnChange.
    void ApplyChoice(int32_t index);

    // The popup of the last click while it is there.
    QMenu* PopupMenu() const { return menu_.get(); }
    // Test seam: the list the combo pops up.
    TAForm_QuickPopup* PopupList() const { return list_; }

protected:
    KRect CaptionRect(TCanvas& canvas, const KRect& client) override;

private:
    void RefreshCaption();
    void ShowMenu();
    void ShowList();

    std::vector<std::string> items_;
    int32_t itemIndex_ = -1;
    std::string unselectedText_;
    std::unique_ptr<QMenu> menu_;
    QPointer<TAForm_QuickPopup> list_;
};

namespace kit {

// Moves a window up and left until its bottom and right edges lie on the screen.
KRect FitPopupOnScreen(KRect window, const KRect& screen);

} // namespace kit
