/*
 * Holds a numeric field's value inside its bounds and turns it into text and back, steered by a
 * table with one row per kind. Typed text and spin steps enter through UserSetValue, code through
 * SetValue; both run Show, which stores the value by way of Apply and then asks for a redisplay
 * through OnShow. OnChange fires only on the user's route, before OnShow. A spin press has to come
 * before the repeat ticks, because it sets the direction and the step they reuse.
 */
#include "widgets/audio_edit_model.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "foundation/conversions.h"
#include "foundation/file_utils.h"
#include "foundation/music_theory.h"
#include "foundation/text_conversions.h"
#include "widgets/scoped_flag.h"

namespace kit {

namespace {

enum class Chars : uint8_t { Digits, Integer, Number, Note };
enum class Show : uint8_t { Real, Int, Note, Zero3, Zero2, Tempo, Percent };

// Min and Max count only where HasRange is true. Accepts filters single keys, while Shown picks
// the display format, so a percent kind takes digits alone as keys and still shows a "%".
struct KindRow {
    double Big;
    bool HasRange;
    double Min, Max;
    Chars Accepts;
    Show Shown;
};

// One row per kind, in the kind's order.
constexpr KindRow kKinds[kAudioEditKindCount] = {
    {10, true, -100000000, 100000000, Chars::Number, Show::Real},
    {12, true, -2147483647, 2147483647, Chars::Integer, Show::Int},
    {12, true, -24, 127, Chars::Note, Show::Note},
    {10, true, 0, 1919, Chars::Digits, Show::Zero3},
    {16, true, 1, 16834, Chars::Digits, Show::Int},
    {1, true, 1, 99, Chars::Digits, Show::Zero2},
    {4, true, 1, 16, Chars::Integer, Show::Int},
    {128, true, -8192, 8191, Chars::Integer, Show::Int},
    {127, true, 0, 16383, Chars::Integer, Show::Int},
    {10, true, 0, 127, Chars::Integer, Show::Int},
    {127, true, 0, 16383, Chars::Integer, Show::Int},
    {127, true, 0, 16383, Chars::Integer, Show::Int},
    {10, true, 10, 255, Chars::Number, Show::Tempo},
    {10, true, 1, 200, Chars::Digits, Show::Percent},
    {12, true, -256, 255, Chars::Integer, Show::Int},
    {10, true, 1, 1000, Chars::Digits, Show::Percent},
    {10, true, 0, 500, Chars::Digits, Show::Int},
    {2, true, 1, 16, Chars::Digits, Show::Int},
    {10, false, 0, 0, Chars::Integer, Show::Int},
    {4, true, 0, 16, Chars::Integer, Show::Int},
};

// A kind past the table falls back on the last row instead of reading beyond the array.
const KindRow& Row(TAudioEditKind kind) { return kKinds[std::min<int32_t>(kind, kAudioEditKindCount - 1)]; }

// Rounded as the program rounds, held inside the 32-bit range.
int32_t RoundValue(double v)
{
    // NaN is the one value unequal to itself. It has to leave here, as clamp would pass it on to
    // the rounding.
    if (!(v == v)) return 0;
    return RoundD(std::clamp(v, -2147483647.0, 2147483647.0));
}

bool ParseWhole(const std::string& s, double& out)
{
    const char* end = s.data() + s.size();
    const char* first = s.data();
    if (first != end && *first == '+') return false;
    const auto r = std::from_chars(first, end, out);
    // The whole text must be used up: "12x" stops at the x and fails, though out already holds 12.
    // The finite test refuses "inf" and "nan", which from_chars can read.
    return r.ec == std::errc() && r.ptr == end && std::isfinite(out);
}

// A number too large for 64 bits is refused here, whereas 3000000000 parses and is cut to the
// maximum later, in Apply. On failure out keeps its old value.
bool ParseInteger(const std::string& s, double& out)
{
    int64_t n = 0;
    const char* end = s.data() + s.size();
    const auto r = std::from_chars(s.data(), end, n);
    if (r.ec != std::errc() || r.ptr != end) return false;
    out = double(n);
    return true;
}

} // namespace

bool AudioEditKindAccepts(TAudioEditKind kind, char c)
{
    const bool digit = c >= '0' && c <= '9';
    switch (Row(kind).Accepts) {
    case Chars::Digits:
        return digit;
    case Chars::Integer:
        return digit || c == '-';
    case Chars::Number:
        return digit || c == '-' || c == '.';
    case Chars::Note:
        return digit || c == '-' || c == '#' || (c >= 'A' && c <= 'G') || (c >= 'a' && c <= 'g');
    }
    return false;
}

// Ctrl+C and Ctrl+V may arrive as control codes 3 and 22 or as plain letters, so both forms pass.
// The filter sees one character without its position: a "-" in mid-number gets through and is left
// for TakeText to judge.
bool AudioEditKeyPasses(TAudioEditKind kind, char c, bool ctrl)
{
    constexpr char kCtrlC = 3, kCtrlV = 22, kBackspace = 8;
    if (ctrl) return c == kCtrlC || c == kCtrlV || c == 'c' || c == 'C' || c == 'v' || c == 'V';
    return c == kBackspace || AudioEditKindAccepts(kind, c);
}

std::string AudioEditText(TAudioEditKind kind, double value)
{
    std::string text;
    switch (Row(kind).Shown) {
    case Show::Real: {
        // Fixed notation writes large values out in full, over 300 digits for the greatest double,
        // hence the buffer's size.
        char buf[400];
        if (value == 0) value = 0; // no "-0"
        const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
        return r.ec == std::errc() ? std::string(buf, r.ptr) : std::string("0");
    }
    case Show::Int:
        return std::to_string(RoundValue(value));
    case Show::Note:
        NoteName(RoundValue(value), text);
        return text;
    case Show::Zero3:
        IntToStrZero(RoundValue(value), 3, text);
        return text;
    case Show::Zero2:
        IntToStrZero(RoundValue(value), 2, text);
        return text;
    case Show::Tempo: {
        char buf[400];
        const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 2);
        return r.ec == std::errc() ? std::string(buf, r.ptr) : std::string("0.00");
    }
    case Show::Percent:
        return std::to_string(RoundValue(value)) + "%";
    }
    return text;
}

int32_t AudioEditModel::GetIntValue() const { return RoundValue(value_); }

// NaN and an unchanged value are dropped before anything is stored or fired. With bounds 0 and
// 1000, 1200 is stored as 1000 and -5 as 0.
void AudioEditModel::Apply(double x)
{
    if (x == value_ || !(x == x)) return;
    value_ = x > max_ ? max_ : (x >= min_ ? x : min_);
    if (userChange_ && OnChange) OnChange();
}

// A counter, not a flag, marks the running update: OnChange or OnShow may set a value again, and
// SettingValue must stay true until the outermost call ends. OnShow runs even if the value did not
// change, which puts the field's text back in the kind's format.
void AudioEditModel::Show(double x)
{
    struct Nest {
        int32_t& n;
        explicit Nest(int32_t& count) : n(count) { ++n; }
        ~Nest() { --n; }
    } nest(nesting_);
    Apply(x);
    if (OnShow) OnShow();
}

void AudioEditModel::SetValue(double x)
{
    // Code that runs inside OnChange sets values from code too: they fire nothing.
    ScopedFlag fromCode(userChange_, false);
    Show(x);
}

// Typed text, the first spin step and the repeats all come through here, so OnChange can fire for
// them.
void AudioEditModel::UserSetValue(double x)
{
    ScopedFlag user(userChange_);
    Show(x);
}

// Raising the minimum above the value pulls the value up without OnChange; lowering it leaves the
// value alone.
void AudioEditModel::SetMinValue(double x)
{
    if (x == min_) return;
    min_ = x;
    if (value_ < min_) SetValue(min_);
}

void AudioEditModel::SetMaxValue(double x)
{
    if (x == max_) return;
    max_ = x;
    if (value_ > max_) SetValue(max_);
}

void AudioEditModel::SetAudioEditKind(TAudioEditKind kind)
{
    // The kind is stored first because a new bound can move the value and so call OnShow, which
    // must already find the new format. Going from value 0 to aekChannel, the minimum of 1 makes
    // the value 1.
    kind_ = kind;
    if (int32_t(kind) >= kAudioEditKindCount) {
        bigIncrement_ = 10;
    } else {
        const KindRow& row = Row(kind);
        bigIncrement_ = row.Big;
        if (row.HasRange) {
            SetMinValue(row.Min);
            SetMaxValue(row.Max);
        }
    }
    // The same value can read differently under the new kind, so it is shown again even if no
    // bound moved it.
    if (OnShow) OnShow();
}

// The kind decides the parser, and a failed check returns before the value is touched. True means
// the text was taken, not that it was kept as typed: 300 in a field limited to 200 is stored as
// 200.
bool AudioEditModel::TakeText(const std::string& typed, bool leaving)
{
    std::string text = fnd::TrimBlanks(typed);
    // A lone sign or a trailing point is a number still being typed.
    if (text.empty() || text == "." || text == "-" || text == "-.") return false;
    double x = 0;
    switch (kind_) {
    case aekReal:
        // While the user types, "1." is left waiting; on leaving the field it loses its point and
        // becomes 1.
        if (!IsNumberText(text) || (text.back() == '.' && !leaving)) return false;
        if (text.size() > 1 && text[0] == '.') text = "0" + text;
        if (text.back() == '.') text.pop_back();
        if (!ParseWhole(text, x)) return false;
        break;
    case aekNote:
        x = NoteNameToNumber(text);
        break;
    case aekTempo:
        if (!IsNumberText(text) || !ParseWhole(text, x)) return false;
        break;
    case aekPercentage:
    case aekLargePercentage: {
        if (!IsPercentText(text)) return false;
        std::string digits;
        // The sign is stripped before parsing, so "50%" gives 50, not 0.5.
        RemoveChar(text, '%', digits);
        if (!ParseInteger(digits, x)) return false;
        break;
    }
    default:
        if (!IsIntegerText(text) || !ParseInteger(text, x)) return false;
        break;
    }
    UserSetValue(x);
    return true;
}

// The chosen step is kept in step_, so the repeats go on with the size of the press. With value 20
// and a big step of 10, an upward press gives 30 at once.
void AudioEditModel::SpinPress(bool up, bool big)
{
    step_ = big ? bigIncrement_ : increment_;
    (up ? upHeld_ : downHeld_) = true;
    UserSetValue(up ? value_ + step_ : value_ - step_);
    repeatCount_ = 0;
    if (RunTimer) RunTimer(true);
}

// The first four ticks only raise the count, 0 to 20, 40, 60 and 80; the fifth finds 80 above 70
// and steps. If both directions are held, up wins.
void AudioEditModel::RepeatTick()
{
    if (repeatCount_ <= kRepeatWait) {
        repeatCount_ += kRepeatCountStep;
        return;
    }
    if (upHeld_)
        UserSetValue(value_ + step_);
    else if (downHeld_)
        UserSetValue(value_ - step_);
}

// Ends both directions at once and clears the count, so the next press waits its full delay again.
void AudioEditModel::SpinRelease()
{
    if (RunTimer) RunTimer(false);
    repeatCount_ = 0;
    upHeld_ = downHeld_ = false;
}

} // namespace kit
