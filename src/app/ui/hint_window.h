#pragma once

// The styled hint: `KrHint` holds the settings and, once made, shows every tooltip of the
// application in a `KrHintWindow` drawn in its style.

#include <string>

#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtGui/QImage>
#include <QtWidgets/QWidget>

#include "app/hint_style.h"

class KrHintWindow;

class KrHint : public QObject {
    Q_OBJECT
public:
    explicit KrHint(QObject* Owner = nullptr);
    ~KrHint() override;

    app::HintStyle Style;
    void SetShortPause(int32_t Ms);
    void SetPause(int32_t Ms);
    void SetHidePause(int32_t Ms);
    KrHintWindow* Window() const;
    // The hint in force: the last one made that still exists; none in single-project mode.
    static KrHint* Current();

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    QPointer<KrHintWindow> FWindow;
};

class KrHintWindow : public QWidget {
    Q_OBJECT
public:
    explicit KrHintWindow(KrHint* Settings);

    // Lays the text out, sizes and places the window by the cursor and shows it.
    void ActivateHint(const QRect& Rect, const std::string& Text, const QPoint& Cursor);
    // The picture painted for the current hint (what the window shows).
    const QImage& Picture() const { return FPicture; }
    // Test seams: the measured text and layout, for the layout tests.
    QSize TextSize() const { return {FTextWidth, FTextHeight}; }
    int32_t LayoutWidth() const { return FLayoutWidth; }
    const std::string& Text() const { return FText; }

protected:
    void paintEvent(QPaintEvent* Event) override;

private:
    void Repaint();

    KrHint* FSettings;
    std::string FText;
    QImage FPicture;
    int32_t FTextWidth = 0;
    int32_t FTextHeight = 0;
    int32_t FLayoutWidth = 0;
    QTimer FHideTimer;
};

namespace app {
// The application's hints on or off: while off, every tooltip request is dropped before any
// window or hint sees it, the card editors' parameter hints included.
void SetShowHints(bool Show);
} // namespace app
