/*
 * Turns button and menu tags into edits of a card's step parameters. Button and MenuItem first
 * check that the tag is known, then that the composer is switched on, and only then run the
 * action. The random actions seed the generator, open an update bracket and let With decide step
 * by step whether a step changes. With a fixed seed or a scripted Draw the order of draws matters:
 * one draw more or less changes the values after it.
 */
#include "cards/midi/step_composer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <utility>

#include "cards/midi/step_card_rows.h"
#include "foundation/music_theory.h"
#include "platform/user_interface.h"
#include "plugins/dsp_base_plugin.h"

namespace mcard {

namespace {

constexpr const char* kOffButton = "Composer is not enabled. Set composer enabled to use the composer.";
constexpr const char* kOffMenu = "Composer is not enabled. Set composer enabled on to use the composer.";
constexpr int32_t kChordRoot = 60;
// Notes 0..127 less the root 60 give -60..67, so the upper bound does cut: note 127 is stored as
// 63.
constexpr int32_t kPitchMin = -64, kPitchMax = 63;
constexpr int32_t kOff = -100, kOver = 99, kTie = 100;
// Bounds the hunt for a swap partner, which a scripted Draw that repeats one value could otherwise
// keep going forever.
constexpr int32_t kSwapTries = 1001;

float Clamp01(double V) { return float(std::clamp(V, 0.0, 1.0)); }

// Closes the card's update bracket however the action ends.
class UpdateBracket {
public:
    explicit UpdateBracket(TDSPBasePlugin& Card) : card_(Card) { card_.BeginUpdate(false); }
    ~UpdateBracket() { card_.EndUpdate(false); }
    UpdateBracket(const UpdateBracket&) = delete;
    UpdateBracket& operator=(const UpdateBracket&) = delete;

private:
    TDSPBasePlugin& card_;
};

// The first chord note from N in steps of Step (+1 or -1) within 0..127; -1 when none.
int32_t SearchChord(int32_t Chord, int32_t N, int32_t Step)
{
    // N itself is tested first, so a note already in the chord comes back unchanged.
    for (int32_t n = N; n >= 0 && n <= 127; n += Step)
        if (NoteInChord(Chord, n, kChordRoot) >= 0) return n;
    return -1;
}

} // namespace

double TStepComposer::Next()
{
    if (Draw) return Draw();
    return std::uniform_real_distribution<double>(0.0, 1.0)(engine_);
}

void TStepComposer::SeedFromClock()
{
    // After Seed has cleared clockSeed_ the engine runs on from action to action, which makes a
    // whole series of actions repeatable.
    if (!Draw && clockSeed_) engine_.seed(uint64_t(std::chrono::steady_clock::now().time_since_epoch().count()));
}

float TStepComposer::Value(int32_t Index) const { return card_.GetParameter(Index); }
// Per cent to a fraction. With compares by strict less-than, so 0 passes no step and 25 passes
// draws below 0.25.
double TStepComposer::Chance() const { return Value(layout_.StepChance) * 0.01; }
bool TStepComposer::RowOn(const ComposerRow& Row) const { return Value(Row.Switch) == 1.0f; }

bool TStepComposer::Enabled(bool FromMenu) const
{
    if (Value(layout_.Enabled) == 1.0f) return true;
    ShowInfoMessage(FromMenu ? kOffMenu : kOffButton);
    return false;
}

void TStepComposer::Compose()
{
    SeedFromClock();
    UpdateBracket bracket(card_);
    // Rows share one generator in layout order, so switching one off also changes what the later
    // rows draw.
    for (const ComposerRow& r : layout_.Rows)
        if (RowOn(r)) ComposeRow(r);
}

void TStepComposer::ComposeRow(const ComposerRow& Row)
{
    switch (Row.Role) {
    case RowRole::Pitch:
        ComposePitch(Row);
        break;
    case RowRole::Length:
        ComposeLength(Row);
        break;
    default:
        ComposeScaled(Row);
        break;
    }
}

// Every step, with the step chance: low + r x span of the row's half range, as a normalised value.
void TStepComposer::ComposeScaled(const ComposerRow& Row)
{
    // The two bounds may stand in either order. With -50 and 50, low is -0.5 and span is 1; a draw
    // of 0.25 gives -0.25, and 0.5 + 0.5 x -0.25 writes 0.375.
    const double a = Value(Row.RangeMin) * 0.01, b = Value(Row.RangeMax) * 0.01;
    const double low = std::min(a, b), span = std::abs(a - b);
    for (int32_t n = 0; n < kComposerSteps; ++n)
        if (With(Chance())) card_.SetParameterNormalized(Row.First + n, Clamp01(0.5 + 0.5 * (low + Next() * span)));
}

void TStepComposer::ComposePitch(const ComposerRow& Row)
{
    const int32_t chord = int32_t(Value(layout_.Chord));
    const bool inChord = chord > 0 && size_t(chord) < ChordTable().size();
    const double a = Value(Row.RangeMin) * 0.01, b = Value(Row.RangeMax) * 0.01;
    const double low = std::min(a, b), span = std::abs(a - b);
    const double chordChance = Value(layout_.ChordChance) * 0.01;
    for (int32_t k = 0; k < kComposerSteps; ++k) {
        if (!With(Chance())) continue;
        // Maps the range onto notes 0..127. With -48 and 48, a draw of 0.25 gives -0.24, then
        // 0.38, then 48.26, which rounds to note 48 and is stored below as -12.
        int32_t n = int32_t(std::nearbyint(Clamp01(0.5 + 0.5 * (low + Next() * span)) * 127.0));
        if (inChord && Next() <= chordChance) {
            if (layout_.Search == ChordSearch::FromRoot) {
                n = ScaleSearch(n, kChordRoot, chord);
            } else {
                // Goes down only when no chord note lies from n up to 127; if both searches fail,
                // the drawn note stays.
                int32_t found = SearchChord(chord, n, 1);
                if (found < 0) found = SearchChord(chord, n, -1);
                if (found >= 0) n = found;
            }
        }
        card_.SetParameter(Row.First + k, float(std::clamp(n - kChordRoot, kPitchMin, kPitchMax)));
    }
}

void TStepComposer::ComposeLength(const ComposerRow& Row)
{
    // The share of changed steps that become kOver. With a single voice it is a random value up to
    // 0.8 in half of the runs, 0.2 in a tenth (0.5 x 0.2) and 0 in the rest. With more voices it
    // stays 0.
    double legato = 0;
    if (card_.GetParameterInt(layout_.Voices) == 1) {
        if (With(0.5))
            legato = Next() * 0.8;
        else if (With(0.2))
            legato = 0.2;
    }
    const double a = Value(Row.RangeMin) * 0.01, b = Value(Row.RangeMax) * 0.01;
    const double low = std::min(a, b), span = std::abs(a - b);
    const double off = Value(layout_.OffChance) * 0.01, tie = Value(layout_.TieChance) * 0.01;
    for (int32_t n = 0; n < kComposerSteps; ++n) {
        if (!With(Chance())) continue;
        const int32_t i = Row.First + n;
        card_.SetParameterNormalized(i, Clamp01(0.5 + 0.5 * (low + Next() * span)));
        if (Next() >= legato) {
            // One coin decides which mark the step may get, so off and tie exclude each other.
            // With legato 0, an off chance of 40 marks about 20 per cent of the changed steps.
            if (Next() > 0.5) {
                if (With(off)) card_.SetParameter(i, float(kOff));
            } else if (With(tie)) {
                card_.SetParameter(i, float(kTie));
            }
        } else {
            card_.SetParameter(i, float(kOver));
        }
    }
}

void TStepComposer::Alter()
{
    SeedFromClock();
    UpdateBracket bracket(card_);
    const double amount = Value(layout_.Alter) * 0.01;
    for (const ComposerRow& r : layout_.Rows) {
        if (!RowOn(r)) continue;
        for (int32_t n = 0; n < kComposerSteps; ++n) {
            if (!With(Chance())) continue;
            const double v = card_.GetParameterNormalized(r.First + n);
            // Scales by a factor from 1 - amount to 1 + amount: amount 0.2 and a draw of 0.75 give
            // 1.1, which turns 0.5 into 0.55. A step at normalised 0 stays there.
            card_.SetParameterNormalized(r.First + n, Clamp01(((2 * Next() - 1) * amount + 1) * v));
        }
    }
}

void TStepComposer::Swap()
{
    const int32_t n = card_.GetParameterInt(layout_.Steps);
    if (n < 2) return;
    SeedFromClock();
    UpdateBracket bracket(card_);
    for (int32_t i = 0; i < n; ++i) {
        if (!With(Chance())) continue;
        int32_t partner = -1;
        for (int32_t t = 0; t < kSwapTries && partner < 0; ++t) {
            // Rounding gives 0..n, so n has to be turned down along with i: for 8 steps a draw of
            // 0.97 gives 7.76, rounds to 8 and is drawn again.
            const auto b = int32_t(std::lround(Next() * n));
            if (b != i && b < n) partner = b;
        }
        if (partner < 0) continue;
        // Rows move whatever their switches say, so the values of one step stay together.
        for (const ComposerRow& r : layout_.Rows) {
            const float x = card_.GetParameterNormalized(r.First + i);
            const float y = card_.GetParameterNormalized(r.First + partner);
            card_.SetParameterNormalized(r.First + i, y);
            card_.SetParameterNormalized(r.First + partner, x);
        }
    }
}

void TStepComposer::Shift(int32_t By)
{
    // The cap keeps the count within the values array below; steps past it are left where they
    // are.
    const int32_t n = std::min(card_.GetParameterInt(layout_.Steps), kComposerSteps);
    if (n < 2 || By == 0) return;
    UpdateBracket bracket(card_);
    for (int32_t k = 0; k < std::abs(By); ++k)
        for (const ComposerRow& r : layout_.Rows) {
            // A copy is needed because writing in place would overwrite values that later steps
            // still have to read.
            float values[kComposerSteps];
            for (int32_t s = 0; s < n; ++s)
                values[s] = card_.GetParameterNormalized(r.First + s);
            for (int32_t s = 0; s < n; ++s) {
                // For steps A B C D, -1 gives B C D A and 1 gives D A B C.
                const int32_t from = By < 0 ? (s + 1) % n : (s + n - 1) % n;
                card_.SetParameterNormalized(r.First + s, values[from]);
            }
        }
}

void TStepComposer::Transpose(int32_t By)
{
    UpdateBracket bracket(card_);
    // A step that hits a bound loses its distance to the others: 60 raised by 12 stops at 63, and
    // lowering it by 12 then gives 51.
    for (const ComposerRow& r : layout_.Rows)
        if (r.Role == RowRole::Pitch)
            for (int32_t n = 0; n < kComposerSteps; ++n)
                card_.SetParameter(r.First + n,
                                   float(std::clamp(card_.GetParameterInt(r.First + n) + By, kPitchMin, kPitchMax)));
}

void TStepComposer::Reset(const RowRole* Role)
{
    UpdateBracket bracket(card_);
    for (const ComposerRow& r : layout_.Rows)
        if (!Role || r.Role == *Role)
            for (int32_t n = 0; n < kComposerSteps; ++n)
                card_.ResetParameter(r.First + n);
}

void TStepComposer::SetRanges(int32_t Limit)
{
    UpdateBracket bracket(card_);
    // Relies on each range's maximum being the parameter right after its minimum.
    for (int32_t i : layout_.RangeMins) {
        card_.SetParameter(i, float(-Limit));
        card_.SetParameter(i + 1, float(Limit));
    }
}

void TStepComposer::SetSwitches(bool On)
{
    UpdateBracket bracket(card_);
    for (const ComposerRow& r : layout_.Rows)
        card_.SetParameter(r.Switch, On ? 1.0f : 0.0f);
}

void TStepComposer::SetOnly(RowRole Role)
{
    // All off first, then the wanted role on; the reverse order would clear it again.
    SetSwitches(false);
    for (const ComposerRow& r : layout_.Rows)
        if (r.Role == Role) card_.SetParameter(r.Switch, 1);
}

void TStepComposer::SetBeat(int32_t Tag)
{
    for (const BeatRow& b : kBeatMenu)
        if (b.Tag == Tag) {
            card_.SetParameter(layout_.Unit, 1);
            card_.SetParameter(layout_.Length, float(b.Ticks));
        }
}

bool TStepComposer::Button(int32_t Tag)
{
    static constexpr std::pair<int32_t, int32_t> kRanges[] = {{40, 12}, {41, 24}, {42, 48}, {43, 5}};
    // Unknown tags have to leave before Enabled can show its message.
    const bool known = Tag == 1 || Tag == 2 || Tag == 3 || Tag == 10 || Tag == 11 || Tag == 20 || Tag == 21 ||
                       (Tag >= 40 && Tag <= 43);
    if (!known) return false;
    // The tag is a known one even when the composer is off, so the caller gets true and only the
    // message appears.
    if (!Enabled(false)) return true;
    switch (Tag) {
    case 1:
        Compose();
        break;
    case 2:
    case 3:
        Shift(Tag == 2 ? -1 : 1);
        break;
    case 10:
    case 11:
        SetSwitches(Tag == 11);
        break;
    case 20:
        Alter();
        break;
    case 21:
        Swap();
        break;
    default:
        for (const auto& [tag, limit] : kRanges)
            if (tag == Tag) SetRanges(limit);
        break;
    }
    return true;
}

bool TStepComposer::MenuItem(int32_t Tag)
{
    // Menu tag -> the row it composes or resets alone.
    static constexpr std::pair<int32_t, RowRole> kComposeOnly[] = {{24, RowRole::Level}, {25, RowRole::Pitch},
                                                                   {26, RowRole::Bend},  {27, RowRole::Mod1},
                                                                   {28, RowRole::Mod2},  {29, RowRole::Mod3}};
    static constexpr std::pair<int32_t, RowRole> kResetOnly[] = {
        {13, RowRole::Level}, {14, RowRole::Pitch}, {15, RowRole::Length}, {16, RowRole::Glide},
        {22, RowRole::Bend},  {17, RowRole::Mod1},  {18, RowRole::Mod2},   {19, RowRole::Mod3}};
    static constexpr std::pair<int32_t, int32_t> kTranspose[] = {{6, 1}, {7, -1}, {8, 12}, {9, -12}};
    const auto has = [&](const auto& table) {
        return std::any_of(std::begin(table), std::end(table), [&](const auto& e) { return e.first == Tag; });
    };
    const bool beat = std::any_of(kBeatMenu.begin(), kBeatMenu.end(), [&](const BeatRow& b) { return b.Tag == Tag; });
    if (!(Tag == 23 || Tag == 30 || Tag == 12 || has(kComposeOnly) || has(kResetOnly) || has(kTranspose) || beat))
        return false;
    if (!Enabled(true)) return true;
    if (Tag == 23) {
        // The switches stay on after composing, just as the single-row items below leave only
        // their own role switched on.
        SetSwitches(true);
        Compose();
    } else if (Tag == 30) {
        ShowInfoMessage(std::string(layout_.WhatsCompose));
    } else if (Tag == 12) {
        Reset(nullptr);
    } else if (beat) {
        SetBeat(Tag);
    }
    // These three tables share no tag, so at most one of the loops acts.
    for (const auto& [tag, role] : kComposeOnly)
        if (tag == Tag) {
            SetOnly(role);
            Compose();
        }
    for (const auto& [tag, role] : kResetOnly)
        if (tag == Tag) Reset(&role);
    for (const auto& [tag, by] : kTranspose)
        if (tag == Tag) Transpose(by);
    return true;
}

} // namespace mcard
