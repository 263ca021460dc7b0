#pragma once

#include <cstdint>
#include <functional>

#include <QtWidgets/QWidget>

#include "platform/colour.h"
#include "widgets/audio_edit_model.h"
#include "widgets/ui/kit_control.h"

class QTimer;
class TQuickValueEdit;

namespace kit {
// One of the edit's two spin buttons (Tag 553 up, 554 down).
class SpinButtonBox : public QWidget, public KitControl {
public:
    SpinButtonBox(QWidget* parent, bool up, const AudioEditModel& model);
    std::function<void(Qt::MouseButton)> OnPress;
    std::function<void()> OnRelease;
    bool Up() const { return up_; }
    // Drawn pressed while the model holds this direction.
    bool Held() const { return up_ ? model_.UpHeld() : model_.DownHeld(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool up_;
    const AudioEditModel& model_;
};
} // namespace kit

// The spin edit for musical and audio numbers: a field and two spin buttons with repeat.
// Only the user's changes fire OnChange.
class TAudioEdit : public QWidget, public KitControl {
    Q_OBJECT
public:
    static constexpr int32_t kRepeatIntervalMs = 100;

    explicit TAudioEdit(QWidget* parent = nullptr);
    ~TAudioEdit() override;

    double Value() const { return model_.Value(); }
    void SetValue(double x) { model_.SetValue(x); }
    double MinValue() const { return model_.MinValue(); }
    void SetMinValue(double x) { model_.SetMinValue(x); }
    double MaxValue() const { return model_.MaxValue(); }
    void SetMaxValue(double x) { model_.SetMaxValue(x); }
    double Increment() const { return model_.Increment(); }
    void SetIncrement(double x) { model_.SetIncrement(x); }
    double BigIncrement() const { return model_.BigIncrement(); }
    void SetBigIncrement(double x) { model_.SetBigIncrement(x); }
    TAudioEditKind AudioEditKind() const { return model_.Kind(); }
    void SetAudioEditKind(TAudioEditKind kind) { model_.SetAudioEditKind(kind); }
    int32_t GetIntValue() const { return model_.GetIntValue(); }

    uint16_t BtnPanelWidth() const { return btnPanelWidth_; }
    void SetBtnPanelWidth(uint16_t w);
    // The field and the spin buttons together; the edit itself stays enabled.
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool on);
    bool Indeterminate() const { return indeterminate_; }
    void SetIndeterminate(bool on) { Store(indeterminate_, on); }
    TColor BtnDownColor() const { return btnDownColor_; }
    void SetBtnDownColor(TColor c) { Store(btnDownColor_, c); }
    TColor BtnUpColor() const { return btnUpColor_; }
    void SetBtnUpColor(TColor c) { Store(btnUpColor_, c); }
    void FocusEdit();

    std::function<void(TAudioEdit& sender)> OnChange;
    // The field's keys, after the edit's own handling. Optional listeners, as the control's events.
    std::function<void(TAudioEdit& sender, int32_t vk, Qt::KeyboardModifiers modifiers)> OnKeyDown;
    std::function<void(TAudioEdit& sender, int32_t vk, Qt::KeyboardModifiers modifiers)> OnKeyUp;
    std::function<void(TAudioEdit& sender, char key)> OnKeyPress;

    TQuickValueEdit& Field() const { return *field_; }
    kit::SpinButtonBox& UpButton() const { return *up_; }
    kit::SpinButtonBox& DownButton() const { return *down_; }
    kit::AudioEditModel& Model() { return model_; }
    // The repeat timer's work, called by the timer (tests call it directly).
    void RepeatTick() { model_.RepeatTick(); }
    bool RepeatRunning() const;

    // The field follows the look on its own.
    void RefreshLook() override {}
    // Lays the field and the buttons out.
    void Arrange();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    template <typename T, typename V> void Store(T& field, const V& value)
    {
        field = value;
        update();
    }
    void TakeTextOver(bool leaving);
    void Press(bool up, bool big);
    void Release();
    bool FieldKey(QKeyEvent& event, bool down);

    kit::AudioEditModel model_;
    TQuickValueEdit* field_ = nullptr;
    QWidget* buttonPanel_ = nullptr;
    kit::SpinButtonBox* up_ = nullptr;
    kit::SpinButtonBox* down_ = nullptr;
    QTimer* repeat_ = nullptr;
    uint16_t btnPanelWidth_ = 18;
    bool enabled_ = true;
    bool indeterminate_ = false;
    bool typed_ = false;
    bool arranging_ = false;
    TColor btnDownColor_ = clWhite;
    TColor btnUpColor_ = clWhite;
};
