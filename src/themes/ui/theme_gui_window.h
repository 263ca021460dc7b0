#pragma once

#include <functional>
#include <memory>

#include <QtWidgets/QWidget>

#include "themes/gui_control.h"

class QMenu;

class QMouseEvent;

namespace themes {
// Fills a Qt menu from a menu model; the actions keep the model alive.
void FillQMenu(QMenu& menu, const std::shared_ptr<TMenuItemModel>& model, const TMenuItemModel& items);
// A Qt mouse button and the held modifier keys as the drawn controls take them.
int32_t MouseButtonOf(Qt::MouseButton button);
uint32_t ShiftStateOf(const QMouseEvent& event);
} // namespace themes

// A real window for a body of drawn controls: shows its composed image, passes the mouse to
// it and creates the controls of the parameter control kinds with the owner's handlers.
class TSPThemeGUIWindow : public QWidget, public themes::GUIHost {
    Q_OBJECT
public:
    using TMouseEvent = std::function<void(int32_t button, uint32_t shift, int32_t x, int32_t y)>;

    explicit TSPThemeGUIWindow(QWidget* owner = nullptr);
    ~TSPThemeGUIWindow() override;

    std::unique_ptr<TSPThemeGUIBody> Body;
    decltype(TSPThemeGUIControl::OnGetValueText) OnGetValueText;
    decltype(TSPThemeGUIControl::OnGetChoices) OnGetChoices;
    TSPThemeGUIControl::TValueEvent OnGetValue;
    TSPThemeGUIControl::TValueEvent OnSetValue;
    TSPThemeGUIControl::TTextEvent OnGetCaption;
    // The window's own mouse events, for what the body leaves unhandled (move: button -1).
    TMouseEvent OnMouseDown, OnMouseMove, OnMouseUp;

    void ConnectBody();
    void GetBodyWindowHandle(TSPThemeGUIControl* sender, themes::GUIHost*& handle);
    void BodyInvalidate(TSPThemeGUIControl* sender);
    TSPThemeGUIControl* FindControl(int32_t paramIndex);
    // Null for kinds that create nothing.
    TSPThemeGUIControl* AddControl(int32_t kind, TSPThemeGUIPanel* parent, int32_t paramIndex, int32_t left,
                                   int32_t top, int32_t styleIndex, uint32_t flags, const std::string& caption,
                                   float minimum, float maximum, float step);

    // Host services for the controls.
    void PaintRect(const KRect& rect) override;
    void PopupMenu(std::shared_ptr<TMenuItemModel> menu, TPoint at) override;
    bool ChooseFromList(const std::vector<std::string>& items, int32_t& selected, TPoint at) override;
    void ShowCursor(bool visible) override;
    void SetCursorShape(themes::CursorShape shape) override;
    void SetCursorPos(TPoint at) override;
    std::string Hint() const override;
    void SetHint(const std::string& text) override;
    void CancelHint() override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool destroying_ = false;
};
