#pragma once

// The main window's Edit commands ask the active window first: a window that carries out Cut,
// Copy, Paste or Delete on what it shows sets the answer to 1, and the song's own command is
// skipped.

#include <cstdint>

#include <QtCore/QEvent>

namespace kit {

// The messages, as the windows know them (Delete has one of the program's own).
inline constexpr uint32_t kCutMessage = 0x0300, kCopyMessage = 0x0301, kPasteMessage = 0x0302, kDeleteMessage = 1575;

class EditMessageEvent : public QEvent {
public:
    explicit EditMessageEvent(uint32_t Code) : QEvent(Type()), Message(Code) {}
    static QEvent::Type Type()
    {
        static const auto type = QEvent::Type(QEvent::registerEventType());
        return type;
    }
    uint32_t Message;
    int32_t Answer = 0;
};

} // namespace kit
