#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include <QtWidgets/QWidget>

#include "platform/colour.h"
#include "widgets/drawing.h"
#include "widgets/web_colours.h"

class QComboBox;
class TXPSpeedButton;

enum TColorComboMode : uint8_t { cmSimple, cmDefault };

// A list of named colours with swatches and a "..." button for any other colour.
class TSelectColorComboBox : public QWidget {
    Q_OBJECT
public:
    explicit TSelectColorComboBox(QWidget* parent = nullptr);

    TColor GetColor() const { return color_; }
    void SetColor(TColor colour);
    TColorComboMode Mode() const { return mode_; }
    void SetMode(TColorComboMode mode);
    // Kept for its callers: the chosen colour as web text, both ways.
    std::string WebColor() const;
    void SetWebColor(const std::string& text) { SetColor(WebColorToColor(text)); }
    bool ColorBox() const { return colorBox_; }
    void SetColorBox(bool on);
    std::string ColorString;
    std::function<void(TSelectColorComboBox& sender)> OnChange;

    QComboBox& List() const { return *list_; }
    TXPSpeedButton& Button() const { return *button_; }
    // The "..." button: the colour chooser, preset to Color.
    void PickCustomColor();
    void ArrangeControls();
    // The colour the entry's swatch shows.
    TColor SwatchColor(int32_t index) const;

protected:
    virtual void FillItems();
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void SelectItemForColor();
    // Selects the entry of Color without telling anyone.
    void ShowColorItem();
    void ComboChange(int index);

    TColor color_ = clBlack;
    TColorComboMode mode_ = cmDefault;
    bool colorBox_ = false;
    QComboBox* list_ = nullptr;
    TXPSpeedButton* button_ = nullptr;
};

class TQVColorCombo : public TSelectColorComboBox {
    Q_OBJECT
public:
    using TSelectColorComboBox::TSelectColorComboBox;
};

// A control around an inner drop-down list.
class TComboSelect : public QWidget {
    Q_OBJECT
public:
    explicit TComboSelect(QWidget* parent = nullptr);
    std::function<void(TComboSelect& sender)> OnChange;
    QComboBox& List() const { return *list_; }

    virtual void Arrange() { update(); }
    virtual void ShowValue() {}
    virtual void Changed();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QComboBox* list_ = nullptr;
};

// The 27 gradient styles with a preview square at the right end.
class TFillDirectionCombo : public TComboSelect {
    Q_OBJECT
public:
    explicit TFillDirectionCombo(QWidget* parent = nullptr);
    TFillDirection FillDirection() const { return direction_; }
    void SetFillDirection(TFillDirection direction);
    // Kept for its callers: the fill direction under its other name.
    TFillDirection GradientStyle() const { return direction_; }
    void SetGradientStyle(TFillDirection direction) { SetFillDirection(direction); }

    void Arrange() override;
    void ShowValue() override;
    void Changed() override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TFillDirection direction_ = fdUp;
};

class TGradientStyleCombo : public TFillDirectionCombo {
    Q_OBJECT
public:
    using TFillDirectionCombo::TFillDirectionCombo;
};
