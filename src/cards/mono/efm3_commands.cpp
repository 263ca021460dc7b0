// EFM3's "Cmd" menu: resets and random draws over the operator parameters, run on the GUI
// thread through the ordinary parameter operations, so each change reaches the voices and the
// current program like an edit on the panel.

#include "cards/mono/efm_cards.h"
#include "foundation/conversions.h"
#include "plugins/menu_items.h"

namespace mono {

namespace {

// The routing levels into the three modulators, row by row.
constexpr int32_t kAlgorithmLevels[] = {76, 77, 78, 79, 83, 84, 85, 86, 90, 91, 92, 93};
// These lists repeat by hand indices that the kEFM3 layout also holds (coarse tunes 73, 80 and 87,
// envelope blocks starting at 95, 105 and 115), so renumbering the layout means changing them here
// too.
constexpr int32_t kCoarseTunes[] = {73, 80, 87};
constexpr int32_t kFineTunes[] = {74, 81, 88};
constexpr int32_t kMod1Amp = 75;
// Offsets 2, 4 and 6 of each ten-entry envelope block, such as 95 + 2 = 97 and 105 + 4 = 109. The
// sustains below sit at offset 5.
constexpr int32_t kEnvelopeTimes[] = {97, 99, 101, 107, 109, 111, 117, 119, 121};
constexpr int32_t kSustains[] = {100, 110, 120};
constexpr int32_t kLogicalIntervals[] = {-36, -24, -17, -12, -5, 0, 7, 12, 19, 24, 36};

struct Command {
    int32_t Tag;
    const char* Caption;
};
// Must differ from the command tags, because FillEditMenu tells a divider from a command by the
// tag alone.
constexpr int32_t kSeparator = -1;
constexpr Command kMenu[] = {
    {kCmdResetModulators, "Reset Modulators"},
    {kCmdResetModulatorEnvelopes, "Reset Modulator Envelopes"},
    {kCmdResetAlgorithmLevels, "Reset Algorithm Levels"},
    {kSeparator, "-"},
    {kCmdRandomizeLevelsCoarse, "Randomize Algorithm Levels - Coarse"},
    {kCmdRandomizeLevelsFine, "Randomize Algorithm Levels - Fine"},
    {kCmdAlterLevels, "Alter Algorithm Levels"},
    {kSeparator, "-"},
    {kCmdRandomizeModulatorsFine, "Randomize Modulators - Fine"},
    {kCmdFullModulatorRandomize1, "Full Modulator Randomize - 1"},
    {kCmdFullModulatorRandomize2, "Full Modulator Randomize - 2"},
    {kCmdRandomizeEnvelopes, "Randomize Envelopes"},
    {kCmdFullRandomizeLogical, "Full Randomize - More Logical"},
    {kCmdRandomizeTuningLogical, "Randomize Tuning - Logical"},
};

} // namespace

void TEFM3::FillEditMenu(TMenuItemModel& Menu)
{
    for (const Command& c : kMenu) {
        if (c.Tag == kSeparator) {
            cards::AddSeparator(Menu);
            continue;
        }
        TMenuItemModel* item = cards::AddItem(Menu, c.Caption, {}, false, c.Tag);
        item->OnClick = [this](const TMenuItemModel& Item) { EditCommandClick(Item); };
    }
}

void TEFM3::UpdatePanels()
{
    TEFMCardOf<TDSPMonoVoiceFM3>::UpdatePanels();
    // The test keeps a repeated call from adding a second button.
    if (!CommandButton) CommandButton = AddCommandButton([this](TMenuItemModel& Menu) { FillEditMenu(Menu); });
}

void TEFM3::EditCommandClick(const TMenuItemModel& Item)
{
    // Seeding is done here and not in RunEditCommand, which draws from the generator in whatever
    // state it finds it.
    SeedRandomFromClock();
    RunEditCommand(Item.Tag);
}

// Whole semitones from -36 to 36: a draw of 0.75 becomes 0.5 and then 18.
int32_t TEFM3::RandomCoarseTune() { return RoundF((2.0f * Random01() - 1.0f) * 36.0f); }

int32_t TEFM3::LogicalCoarseTune() { return kLogicalIntervals[RoundF(Random01() * 10.0f)]; }

void TEFM3::RandomizeAlgorithmLevelsFine()
{
    // Each level lands in the normalized span 0.25..0.75 whatever it was before, unlike
    // kCmdAlterLevels, which starts from the present value.
    for (int32_t i : kAlgorithmLevels)
        SetParameterNormalized(i, 0.5f + (2.0f * Random01() - 1.0f) * 0.25f);
}

void TEFM3::RandomizeModulatorsFine()
{
    RandomizeAlgorithmLevelsFine();
    for (int32_t i : kCoarseTunes)
        SetParameter(i, float(RandomCoarseTune()));
    for (int32_t i : kFineTunes)
        SetParameterNormalized(i, 0.5f + (2.0f * Random01() - 1.0f) * 0.12f);
    // Only the first modulator's own level is drawn; those of the other two, 82 and 89, stay as
    // they are.
    SetParameterNormalized(kMod1Amp, 0.5f + (2.0f * Random01() - 1.0f) * 0.25f);
}

void TEFM3::RandomizeTuningLogical()
{
    for (int32_t i : kCoarseTunes)
        SetParameter(i, float(LogicalCoarseTune()));
    for (int32_t i : kFineTunes)
        SetParameterNormalized(i, 0.5f + (2.0f * Random01() - 1.0f) * 0.1f);
}

void TEFM3::RandomizeEnvelopeTimes()
{
    // A draw under about 0.5 ms lies below the range; the parameter path limits it to 0 ms.
    for (int32_t i : kEnvelopeTimes)
        SetParameter(i, float(RoundF(MsToTimecents(Random01() * 3000.0f))));
}

void TEFM3::RandomizeSustains()
{
    for (int32_t i : kSustains)
        SetParameterNormalized(i, Random01());
}

void TEFM3::RunEditCommand(int32_t Tag)
{
    switch (Tag) {
    case kCmdResetModulators:
        // The second argument is a count, so the range ends just before Layout.FirstContinue. It
        // starts at the carrier's coarse tune, so the carrier is affected as well as the
        // modulators.
        ResetParameterRange(kEFMCarrierCoarse, Layout.FirstContinue - kEFMCarrierCoarse);
        break;
    case kCmdResetModulatorEnvelopes:
        ResetParameterRange(Layout.Env[0], Layout.FirstContinue - Layout.Env[0]);
        break;
    case kCmdResetAlgorithmLevels:
        for (int32_t n = 1; n <= Layout.Modulators; ++n)
            ResetParameterRange(FirstRouteInto(n), kEFMRouteSources);
        break;
    case kCmdRandomizeLevelsCoarse:
        for (int32_t i : kAlgorithmLevels)
            SetParameterNormalized(i, Random01());
        break;
    case kCmdRandomizeLevelsFine:
        RandomizeAlgorithmLevelsFine();
        break;
    case kCmdAlterLevels:
        // Moves each level by up to a quarter of its range from where it stands. The clamp holds
        // it at the ends: 0.9 plus a step of 0.2 becomes 1.0.
        for (int32_t i : kAlgorithmLevels)
            SetParameterNormalized(
                i, std::clamp(GetParameterNormalized(i) + (2.0f * Random01() - 1.0f) * 0.25f, 0.0f, 1.0f));
        break;
    case kCmdRandomizeModulatorsFine:
        RandomizeModulatorsFine();
        break;
    case kCmdFullModulatorRandomize1:
    case kCmdFullModulatorRandomize2:
    case kCmdFullRandomizeLogical:
        RandomizeModulatorsFine();
        RandomizeEnvelopeTimes();
        if (Tag != kCmdFullModulatorRandomize1) RandomizeSustains();
        // Has to follow RandomizeModulatorsFine, which has already drawn the same coarse and fine
        // tunes: the musical intervals replace those, while the routing levels it drew remain.
        if (Tag == kCmdFullRandomizeLogical) RandomizeTuningLogical();
        break;
    case kCmdRandomizeEnvelopes:
        RandomizeEnvelopeTimes();
        RandomizeSustains();
        break;
    case kCmdRandomizeTuningLogical:
        RandomizeTuningLogical();
        break;
    default:
        break;
    }
}

} // namespace mono
