#pragma once

// The step composer of MIDIRiff and MIDIMod: writes bounded random values into the card's step
// rows, alters, swaps, shifts and transposes steps, resets rows and sets the step length from a
// note value. It writes only through the card's parameter setters, as a user's edit would.

#include <cstdint>
#include <functional>
#include <random>
#include <span>
#include <string_view>

class TDSPBasePlugin;

namespace mcard {

enum class RowRole { Level, Pitch, Length, Glide, Bend, Mod1, Mod2, Mod3 };

// One step row: its role, step 1's parameter, its row switch and the range it composes within.
struct ComposerRow {
    RowRole Role;
    int32_t First;
    int32_t Switch;
    int32_t RangeMin, RangeMax;
};

// Where the chord search goes first: MIDIRiff always up, MIDIMod away from the chord's root.
enum class ChordSearch { UpThenDown, FromRoot };

struct ComposerLayout {
    std::span<const ComposerRow> Rows;
    // Each distinct range once, for the range buttons.
    std::span<const int32_t> RangeMins;
    int32_t OffChance, TieChance, Chord, ChordChance, StepChance, Alter, Enabled;
    int32_t Steps, Unit, Length, Voices;
    ChordSearch Search;
    std::string_view WhatsCompose;
};

inline constexpr int32_t kComposerSteps = 32;

class TStepComposer {
public:
    TStepComposer(TDSPBasePlugin& Card, const ComposerLayout& Layout) : card_(Card), layout_(Layout) {}

    // A button of the "Compose" panel or an item of its menus, by tag; false for an unknown tag.
    bool Button(int32_t Tag);
    bool MenuItem(int32_t Tag);

    void Compose();
    void Alter();
    void Swap();
    void Shift(int32_t By);
    void Transpose(int32_t By);
    // Every row when Role is empty.
    void Reset(const RowRole* Role);
    void SetRanges(int32_t Limit);
    void SetSwitches(bool On);

    // Uniform 0..1. Each action seeds the card's generator from the clock, unless a seed was
    // given (then the draws go on from it) or Draw scripts them.
    std::function<double()> Draw;
    void Seed(uint64_t Value)
    {
        engine_.seed(Value);
        clockSeed_ = false;
    }

private:
    bool Enabled(bool FromMenu) const;
    double Next();
    double Chance() const;
    bool With(double Chance) { return Next() < Chance; }
    float Value(int32_t Index) const;
    void ComposeRow(const ComposerRow& Row);
    void ComposeScaled(const ComposerRow& Row);
    void ComposePitch(const ComposerRow& Row);
    void ComposeLength(const ComposerRow& Row);
    bool RowOn(const ComposerRow& Row) const;
    // The current action's random numbers start from the clock unless a script draws them.
    void SeedFromClock();
    void SetOnly(RowRole Role);
    void SetBeat(int32_t Tag);

    TDSPBasePlugin& card_;
    ComposerLayout layout_;
    std::mt19937_64 engine_{0};
    bool clockSeed_ = true;
};

} // namespace mcard
