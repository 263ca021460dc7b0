#pragma once

// The rules of the numeric value edit without its widget: the kinds with their ranges, big
// steps, typed characters and display texts; values set from code or by the user (only the
// user's fire OnChange); typed text taken over; the spin press, repeat and release.

#include <cstdint>
#include <functional>
#include <string>

enum TAudioEditKind : uint8_t {
    aekReal,
    aekInteger,
    aekNote,
    aekTick,
    aekBar,
    aekBeat,
    aekChannel,
    aekWheel,
    aekRPNorNRPN,
    aekController,
    aekLargeController,
    aekPatchBank,
    aekTempo,
    aekPercentage,
    aekAudioCommon,
    aekLargePercentage,
    aekScaleVel,
    aekCtrlPrecision,
    aekNormal,
    aekInChannel,
};

namespace kit {

inline constexpr int32_t kAudioEditKindCount = 20;

// What the kind lets through as a typed character (Ctrl keys and Backspace aside).
bool AudioEditKindAccepts(TAudioEditKind kind, char c);
// The value as the kind shows it.
std::string AudioEditText(TAudioEditKind kind, double value);
// A key typed into the field: with Ctrl only copy and paste pass; Backspace always passes.
bool AudioEditKeyPasses(TAudioEditKind kind, char c, bool ctrl);

class AudioEditModel {
public:
    static constexpr int32_t kRepeatWait = 70;
    static constexpr int32_t kRepeatCountStep = 20;

    double Value() const { return value_; }
    double MinValue() const { return min_; }
    double MaxValue() const { return max_; }
    double Increment() const { return increment_; }
    double BigIncrement() const { return bigIncrement_; }
    TAudioEditKind Kind() const { return kind_; }
    int32_t GetIntValue() const;
    std::string Text() const { return AudioEditText(kind_, value_); }

    // From code: no OnChange.
    void SetValue(double x);
    void SetMinValue(double x);
    void SetMaxValue(double x);
    void SetIncrement(double x) { increment_ = x; }
    void SetBigIncrement(double x) { bigIncrement_ = x; }
    // Range and big step of the kind; kinds without a range keep the bounds.
    void SetAudioEditKind(TAudioEditKind kind);
    // True while the value is being set and shown (the field's change must be ignored).
    bool SettingValue() const { return nesting_ > 0; }

    // The user's typed text; false when it is not taken (yet), the value then stays. A
    // trailing point waits for more digits unless the user left the field.
    bool TakeText(const std::string& text, bool leaving = false);
    // A spin button or key went down: one step at once, then the repeat timer runs.
    void SpinPress(bool up, bool big);
    // The repeat timer's tick (every 100 ms): repeats start at the fifth tick.
    void RepeatTick();
    void SpinRelease();
    bool UpHeld() const { return upHeld_; }
    bool DownHeld() const { return downHeld_; }

    std::function<void()> OnChange;
    // The value must be shown again.
    std::function<void()> OnShow;
    // Start (true) or stop the repeat timer.
    std::function<void(bool)> RunTimer;

private:
    void Apply(double x);
    void Show(double x);
    void UserSetValue(double x);

    double value_ = 0, min_ = 0, max_ = 1000, increment_ = 1, bigIncrement_ = 10, step_ = 1;
    TAudioEditKind kind_ = aekReal;
    bool userChange_ = false, upHeld_ = false, downHeld_ = false;
    int32_t repeatCount_ = 0, nesting_ = 0;
};

} // namespace kit
