#pragma once

// The floating window of a built-in card: its drawn body, a toolbar for programs and disk
// presets, and the tools menu. Ferrolyn opens it for its effects too, so it names no rack: the
// rack's own operations arrive through the hooks below and through cards::Hooks().

#include <atomic>
#include <functional>
#include <memory>

#include <QtWidgets/QWidget>

#include "plugins/dsp_plugin_x.h"
#include "themes/gui_control.h"

class QComboBox;
class QLabel;
class QMenu;
class QPushButton;
class QScrollArea;
struct TMenuItemModel;

namespace cards {

// What the editor window asks of the rack; filled by the program that has one.
struct EditorWindowHooks {
    // The window came to the front: its card takes live MIDI and the PC keyboard.
    std::function<void(TDSPPLuginX& Card)> Activated;
};
EditorWindowHooks& EditorHooks();

// Makes ShowEditor open a TDSPEditorWindow for every card with a body.
void InstallEditorWindows();
// Card editor windows open in the process; the rack waits for it to reach 0.
// Test seam: tests check that closing or freeing an editor window counts it out.
int32_t OpenEditorWindows();
// Closes every card editor window and frees it at once; never from an editor's own handler.
void CloseEditorWindows();

} // namespace cards

// Hosts a card's drawn body: paints it and hands it the mouse first.
class TDSPEditorPanel : public QWidget, public themes::GUIHost {
    Q_OBJECT
public:
    explicit TDSPEditorPanel(QWidget* Parent);
    ~TDSPEditorPanel() override;

    void Attach(TDSPPLuginX& Card);
    TDSPPLuginX* Card() const { return card_; }

    void PaintRect(const KRect& Rect) override;
    void PopupMenu(std::shared_ptr<TMenuItemModel> Menu, TPoint At) override;
    bool ChooseFromList(const std::vector<std::string>& Items, int32_t& Selected, TPoint At) override;
    void ShowCursor(bool Visible) override;
    void SetCursorShape(themes::CursorShape Shape) override;
    void SetCursorPos(TPoint At) override;
    std::string Hint() const override;
    void SetHint(const std::string& Text) override;
    void CancelHint() override;

protected:
    void paintEvent(QPaintEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseMoveEvent(QMouseEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;

private:
    TSPThemeGUIBody* Body() const { return card_ ? card_->Body.get() : nullptr; }
    TDSPPLuginX* card_ = nullptr;
    bool destroying_ = false;
};

class TDSPEditorWindow : public QWidget, public cards::EditorWindow {
    Q_OBJECT
public:
    static constexpr int kToolbarHeight = 26;

    TDSPEditorWindow(TDSPPLuginX& Card, const std::string& Caption);
    ~TDSPEditorWindow() override;

    // ---- cards::EditorWindow ----
    int32_t Width() const override { return width(); }
    int32_t Height() const override { return height(); }
    void SetPosition(int32_t Left, int32_t Top) override;
    void SetStayOnTop(bool On) override;
    void Show() override;
    void RefreshView() override;
    void RefreshProgramList() override;

    TDSPEditorPanel* Panel() const { return panel_; }
    QComboBox* Programs() const { return programs_; }
    QMenu* Tools() const { return tools_; }
    // The tools menu as it is when it opens.
    std::shared_ptr<TMenuItemModel> BuildToolsMenu();
    // "<" (-1) and ">" (+1): the next program, wrapping at both ends.
    void StepProgram(int Delta);
    // "?" (0), "-" (-1), "+" (1): a preset file off disk.
    void StepPresetFile(int Direction);

protected:
    void closeEvent(QCloseEvent* Event) override;
    void moveEvent(QMoveEvent* Event) override;
    void changeEvent(QEvent* Event) override;

private:
    void Setup();
    void ChooseProgram(int Index);
    void FillPrograms();

    TDSPPLuginX& card_;
    TDSPEditorPanel* panel_ = nullptr;
    QWidget* toolbar_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QComboBox* programs_ = nullptr;
    QMenu* tools_ = nullptr;
    QPushButton* menuButton_ = nullptr;
    std::shared_ptr<TMenuItemModel> toolsModel_;
    bool playKeyboard_ = true;
    bool ready_ = false;
    bool closing_ = false;
};
