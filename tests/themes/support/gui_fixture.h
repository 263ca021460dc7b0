/*
 * Gives GUI tests a body connected to a fake window, so controls run without a real one. SetUp
 * starts the post-back queue and the themes, creates the body and then activates it; TearDown
 * takes this apart in the opposite order. Down, Move and Up feed the body's mouse methods and
 * return its handled flag. Queued work, such as repaints, waits until the test calls Pump. What
 * controls ask of their window ends up in FakeHost, where tests read it or click a menu item.
 */
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/post_back.h"
#include "platform/dispatcher.h"
#include "themes/builtin_themes.h"
#include "themes/gui_control.h"

namespace tlv_test {

// A host that records what the controls ask of their window.
class FakeHost : public themes::GUIHost {
public:
    std::vector<KRect> painted;
    // Shared ownership keeps the last menu alive after the call that opened it has returned, so a
    // test can click it later.
    std::shared_ptr<TMenuItemModel> menu;
    TPoint menuAt{-1, -1};
    int menus = 0;
    std::function<bool(const std::vector<std::string>&, int32_t&)> answerList;
    std::vector<std::string> listShown;
    bool cursorVisible = true;
    std::string hint;
    int hintCancels = 0;

    void PaintRect(const KRect& rect) override { painted.push_back(rect); }
    void PopupMenu(std::shared_ptr<TMenuItemModel> m, TPoint at) override
    {
        menu = std::move(m);
        menuAt = at;
        ++menus;
    }
    bool ChooseFromList(const std::vector<std::string>& items, int32_t& selected, TPoint) override
    {
        listShown = items;
        // Without an answer function the list counts as cancelled; the check comes first because
        // calling an empty std::function throws.
        return answerList && answerList(items, selected);
    }
    void ShowCursor(bool visible) override { cursorVisible = visible; }
    void SetCursorPos(TPoint) override {}
    std::string Hint() const override { return hint; }
    void SetHint(const std::string& text) override { hint = text; }
    void CancelHint() override { ++hintCancels; }

    // Runs the menu item with that caption as a click would.
    void Click(const std::string& caption) const
    {
        // A failed ASSERT returns from this method only, so the calling test carries on after it.
        ASSERT_TRUE(menu);
        // Searches the top level only and runs the first item whose caption matches.
        for (const auto& item : menu->Items)
            if (item->Caption == caption) {
                item->OnClick(*item);
                return;
            }
        ADD_FAILURE() << "no menu item " << caption;
    }
};

// A body of 200 x 150 attached to a fake host, with the post-back queue running.
class GuiFixture : public testing::Test {
protected:
    void SetUp() override
    {
        // The queue and the themes have to be ready before the first control is created.
        InitPostBack();
        themes::InitializeThemes();
        body = std::make_unique<TSPThemeGUIBody>();
        body->Width = 200;
        body->Height = 150;
        body->OnGetWindowHandle = [this](TSPThemeGUIControl*, themes::GUIHost*& h) { h = &host; };
        body->OnInvalidate = [this](TSPThemeGUIControl*) { ++invalidations; };
        body->Active = true;
        // Comes last, once the size, the handlers and the active flag are in place.
        body->Changed();
    }
    void TearDown() override
    {
        // The body and its controls go while the queue still exists; the queue is closed at the
        // end.
        body.reset();
        // This is a global, and a test may end with the button still down, which would leave it
        // pointing at a deleted control.
        CapturedControl = nullptr;
        FineStepCounter = 0;
        FinalizePostBack();
    }
    static size_t Pump() { return plat::Dispatcher::Instance().Pump(); }

    bool Down(int x, int y, int button = mbLeft, uint32_t shift = 0)
    {
        bool handled = false;
        body->MouseDown(button, shift, x, y, handled);
        return handled;
    }
    bool Move(int x, int y, uint32_t shift = 0)
    {
        bool handled = false;
        body->MouseMove(shift, x, y, handled);
        return handled;
    }
    bool Up(int x, int y, int button = mbLeft)
    {
        bool handled = false;
        body->MouseUp(button, 0, x, y, handled);
        return handled;
    }

    // A value owner for one control: reads and stores the value.
    struct Owner {
        float value = 0;
        std::vector<float> reports;
        void Wire(TSPThemeGUIControl& c)
        {
            // The handlers keep a pointer to this owner, so it must stay in place and outlive
            // their use by the control.
            c.OnGetValue = [this](TSPThemeGUIControl*, float& v) { v = value; };
            c.OnSetValue = [this](TSPThemeGUIControl*, float& v) {
                value = v;
                reports.push_back(v);
            };
        }
    };

    // Places a leaf control and applies its settings.
    template <typename T> T* Place(TSPThemeGUIControl* parent, int left, int top, int width, int height)
    {
        auto* c = new T(parent);
        // Left and Top are relative to the parent; Changed must follow the assignments so that the
        // absolute position is computed from them.
        c->Left = left;
        c->Top = top;
        c->Width = width;
        c->Height = height;
        c->Changed();
        return c;
    }

    // Declared before the body, so it is destroyed after it and the pointer handed to controls
    // stays valid.
    FakeHost host;
    std::unique_ptr<TSPThemeGUIBody> body;
    int invalidations = 0;
};

} // namespace tlv_test
