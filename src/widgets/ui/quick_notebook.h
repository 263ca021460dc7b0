#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "widgets/ui/quick_buttons.h"
#include "widgets/ui/quick_panel.h"

class TQuickNotebook;

// One page of a notebook; it paints the look's panel surface whatever its own colour.
class TQuickPage : public TQuickPanel {
    Q_OBJECT
public:
    explicit TQuickPage(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A tab of the notebook; its Tag is its page's index.
class TQuickPageButton : public TQuickToolBarButton {
    Q_OBJECT
public:
    TQuickPageButton(QWidget* parent, TQuickNotebook& notebook);

protected:
    // The tab acts when the left button goes up, wherever the pointer then is.
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    TQuickNotebook& notebook_;
};

// The notebook's pages as a list of captions.
class TQuickPageAccess {
public:
    explicit TQuickPageAccess(TQuickNotebook& notebook) : notebook_(notebook) {}
    int32_t Count() const;
    std::string Get(int32_t i) const;
    TQuickPage* GetObject(int32_t i) const;
    void Put(int32_t i, const std::string& text);
    // Creates a page at i and makes it active.
    void Insert(int32_t i, const std::string& text);
    void Add(const std::string& text) { Insert(Count(), text); }
    void Delete(int32_t i);
    // Exchanges pages a and b.
    void Move(int32_t a, int32_t b);
    void Clear();
    // The first page with this caption, letter case ignored; -1 when none.
    int32_t IndexOf(const std::string& text) const;

private:
    TQuickNotebook& notebook_;
};

// Tabs across the top and a stack of pages below, exactly one of them visible.
class TQuickNotebook : public QWidget, public KitControl {
    Q_OBJECT
public:
    explicit TQuickNotebook(QWidget* parent = nullptr);
    ~TQuickNotebook() override;

    int32_t PageIndex() const { return pageIndex_; }
    void SetPageIndex(int32_t index);
    std::string ActivePage() const;
    // Kept for its callers: picks a page by caption.
    // A caption no page has changes nothing.
    void SetActivePage(const std::string& caption);
    TQuickPageAccess& Pages() { return access_; }
    bool AutoSizeToTabs() const { return autoSizeToTabs_; }
    // Kept for its callers: the notebook's tab sizing, set from code.
    void SetAutoSizeToTabs(bool on);
    bool OnlyClickOnChange = false;
    // Optional listener: told after the shown page changed.
    std::function<void(TQuickNotebook& sender)> OnPageChanged;

    TQuickPage* GetPage(int32_t index) const;
    TQuickPage* GetActivePageControl() const { return GetPage(pageIndex_); }
    // Kept for its callers: finds a page by its caption.
    // The first page whose trimmed caption matches the trimmed name, letter case ignored.
    TQuickPage* FindPage(const std::string& name) const;
    TQuickToolBar& TabBar() const { return *tabBar_; }
    // The notebook takes no look of its own, and the refresh passes it by.
    void RefreshLook() override {}

    // The tab with this tag was clicked.
    void TabClicked(int32_t tag);

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class TQuickPageAccess;
    void RebuildTabs();
    void UpdateTabLooks();
    void PlacePage(TQuickPage& page);
    // After the page list changed: the active page stays when it is still there, else page 0.
    void Rederive(TQuickPage* wasActive);

    TQuickToolBar* tabBar_ = nullptr;
    std::vector<TQuickPage*> pages_;
    TQuickPageAccess access_{*this};
    int32_t pageIndex_ = -1;
    bool autoSizeToTabs_ = false;
    bool tabClick_ = false;
};

// Shows or hides every child widget of the control.
void SetChildrenVisible(QWidget& control, bool visible);
