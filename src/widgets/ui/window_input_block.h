#pragma once

#include <memory>
#include <vector>

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

namespace kit {

// The windows that were open and visible when it was made get no user input (mouse, keys,
// wheel, close box) until it goes. Windows opened later are not affected. Windows keep
// their look: nothing is disabled, so no control repaints in its disabled state.
class WindowInputBlock {
public:
    explicit WindowInputBlock(const QWidget* except);
    ~WindowInputBlock();
    WindowInputBlock(const WindowInputBlock&) = delete;
    WindowInputBlock& operator=(const WindowInputBlock&) = delete;

    const std::vector<QPointer<QWidget>>& Windows() const { return windows_; }

private:
    std::vector<QPointer<QWidget>> windows_;
};

// True while some block holds the window of this widget.
bool IsInputBlocked(const QWidget* widget);

} // namespace kit
