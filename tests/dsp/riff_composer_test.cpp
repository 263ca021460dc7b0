/*
 * Checks the riff composer, which turns a set of settings and a source of random draws into
 * envelope breakpoints, and the preset files that store those settings. Replacing the random
 * source with scripted draws makes the point times and levels exact. One test goes through the
 * envelope's ComposeRiff, where a dialog hook edits the settings and the points are swapped
 * between two notifications. The preset tests point the global DataFolder at a temporary directory
 * for their duration.
 */
#include <algorithm>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dsp/dsp_hooks.h"
#include "dsp/mp_envelope_data.h"
#include "dsp/riff_composer.h"
#include "foundation/file_utils.h"
#include "foundation/folders.h"
#include "platform/path_lookup.h"
#include "restore_hooks.h"
#include "test_files.h"

namespace {

using dsp::RiffSettings;

// Gives the scripted draws first, then the same value for ever.
dsp::UniformSource Scripted(std::vector<double> first, double then)
{
    // Copies of a std::function copy its captures, so the queue is shared through a pointer and a
    // draw is used up once whichever copy is called.
    auto queue = std::make_shared<std::deque<double>>(first.begin(), first.end());
    return [queue, then] {
        if (queue->empty()) return then;
        const double r = queue->front();
        queue->pop_front();
        return r;
    };
}

std::vector<int32_t> Times(const dsp::RiffResult& riff)
{
    std::vector<int32_t> t;
    for (const auto& p : riff.Points)
        t.push_back(p.Time);
    return t;
}

TEST(RiffComposer, DefaultsGiveThreePointsPerBeatAndAClosingPoint)
{
    const dsp::RiffResult riff = dsp::ComposeRiffPoints(RiffSettings{}, Scripted({}, 0.3));
    // 16 beats of three points plus the closing point make 49.
    ASSERT_EQ(riff.Points.size(), 49u);
    for (int k = 0; k < 16; ++k) {
        SCOPED_TRACE(k);
        const int t = 30 * k;
        // In a beat of 30 the base point is at 0, the peak at 6 and the start of the decay at 24.
        // The fall ends on the base point of the next beat, at 30.
        const int offsets[3] = {0, 6, 24};
        const float levels[3] = {0, 1, 1};
        for (int j = 0; j < 3; ++j) {
            const TMPEBreakPoint& p = riff.Points[size_t(3 * k + j)];
            EXPECT_EQ(p.Time, t + offsets[j]);
            EXPECT_FLOAT_EQ(p.Level, levels[j]);
            EXPECT_FLOAT_EQ(p.CurveAmount, 0.5f);
            EXPECT_EQ(p.CurveType, 0);
        }
    }
    EXPECT_EQ(riff.Points.back().Time, 480);
    EXPECT_FLOAT_EQ(riff.Points.back().Level, 0);
    EXPECT_TRUE(riff.Points.front().LoopStart);
    EXPECT_TRUE(riff.Points.back().SustainPoint);
    // Adds up the flags over the whole riff: the total of 2 shows that no point carries a mark
    // besides the loop start and the sustain already checked.
    int marked = 0;
    for (const auto& p : riff.Points)
        marked += p.LoopStart + p.SustainPoint + p.DecayPoint;
    EXPECT_EQ(marked, 2);
    EXPECT_FALSE(riff.Signed);
    EXPECT_EQ(riff.Range, 1);
    EXPECT_TRUE(riff.SyncToTempo);
}

TEST(RiffComposer, ShapesOfTheSettings)
{
    struct Case {
        const char* what;
        RiffSettings settings;
        std::vector<int32_t> times;
        std::vector<float> levels;
    };
    // With beats of 2, three beats end at 6, and attack and decay meet at the odd times.
    RiffSettings zeroLength;
    zeroLength.Beats = 3, zeroLength.BeatLength = 0;
    // A rest leaves one point at the signed centre of 0.5. The last beat is played even with a
    // rest chance of 100, hence the full shape from 90 to 120.
    RiffSettings rests;
    rests.Beats = 4, rests.OffChance = 100, rests.Signed = true, rests.Loop = false;
    // All 16 beats fuse into one of 480 that keeps the 6-unit attack and decay of a single beat.
    RiffSettings ties;
    ties.TieChance = 100;
    // 60 percent of 30 is 18, so the peak is at 18 while the decay would have to start at 12. It
    // is held back to 18, which keeps the times in order.
    RiffSettings collide;
    collide.Beats = 2, collide.Attack = 60, collide.Decay = 60;
    RiffSettings levels;
    levels.Beats = 2, levels.BaseLevel = 10, levels.StartLevel = 80, levels.EndLevel = 40;
    const Case cases[] = {
        {"beat length 0 gives beats of 2", zeroLength, {0, 1, 1, 2, 3, 3, 4, 5, 5, 6}, {}},
        {"rests but the last beat", rests, {0, 30, 60, 90, 96, 114, 120}, {0.5f, 0.5f, 0.5f, 0, 1, 1, 0}},
        {"ties join every beat", ties, {0, 6, 474, 480}, {0, 1, 1, 0}},
        {"attack and decay collide", collide, {0, 18, 18, 30, 48, 48, 60}, {}},
        {"levels", levels, {0, 6, 24, 30, 36, 54, 60}, {0.1f, 0.8f, 0.4f, 0.1f, 0.8f, 0.4f, 0.1f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const dsp::RiffResult riff = dsp::ComposeRiffPoints(c.settings, Scripted({}, 0.25));
        EXPECT_EQ(Times(riff), c.times);
        // An empty level list skips this check, and the second bound avoids reading past a riff
        // that came out too short.
        for (size_t i = 0; i < c.levels.size() && i < riff.Points.size(); ++i)
            EXPECT_FLOAT_EQ(riff.Points[i].Level, c.levels[i]) << i;
    }
}

TEST(RiffComposer, SignedRangeAndTempoGoIntoTheResult)
{
    RiffSettings s;
    s.Signed = true, s.Range = 4, s.SynchTempo = false, s.Loop = false;
    const dsp::RiffResult riff = dsp::ComposeRiffPoints(s, Scripted({}, 0.5));
    EXPECT_TRUE(riff.Signed);
    // The setting counts from 0 and the result from 1, so 4 becomes 5, just as the default gives
    // 1.
    EXPECT_EQ(riff.Range, 5);
    EXPECT_FALSE(riff.SyncToTempo);
    EXPECT_FALSE(riff.Points.front().LoopStart);
    // With looping off neither end of the riff is marked.
    EXPECT_FALSE(riff.Points.back().SustainPoint);
}

// Draw order of the lengths: a signed draw then the choice draw, per counted beat.
TEST(RiffComposer, VariationSplitsAndDoublesBeats)
{
    RiffSettings s;
    s.Beats = 4, s.BeatLength = 31, s.BeatVary = 100;
    // beat 0 splits (0.1 < 0.5), beats 1 and 2 become one double beat (0.55 < 0.58),
    // beat 3 stays (0.9)
    const dsp::RiffResult riff = dsp::ComposeRiffPoints(s, Scripted({0.5, 0.1, 0.5, 0.55, 0.5, 0.9}, 0.9));
    const std::vector<int32_t> t = Times(riff);
    ASSERT_EQ(t.size(), 13u);
    EXPECT_EQ((std::vector<int32_t>{t[0], t[3], t[6], t[9], t[12]}), (std::vector<int32_t>{0, 15, 31, 93, 124}));
}

TEST(RiffComposer, AccentsScaleOnlyTheRandomPartOfThePeaks)
{
    RiffSettings s;
    // Three plain beats follow each accent and the first accent is on beat 1, so beats 1, 5, 9 and
    // 13 are accented.
    s.Emphasize = 3, s.EmphasizeOffset = 1, s.EmphasizeAmt = 50;
    s.StartLevel = 50, s.StartLevelRnd = 20;
    // every signed draw is 0.5: accented peaks 0.5 + 0.1 * 1.5, the others 0.5 + 0.1 * 0.5
    const dsp::RiffResult riff = dsp::ComposeRiffPoints(s, Scripted({}, 0.75));
    for (int beat = 0; beat < 16; ++beat) {
        SCOPED_TRACE(beat);
        const bool accented = beat >= 1 && (beat - 1) % 4 == 0;
        // The peak is the second of a beat's three points. A draw of 0.75 becomes 0.5 as a signed
        // value, and 0.5 times the 20 percent spread is the 0.1 that the accent scales.
        EXPECT_NEAR(riff.Points[size_t(3 * beat + 1)].Level, accented ? 0.65f : 0.55f, 1e-6f);
    }
    // Without a random part there is nothing to scale, so accented and plain peaks are both 0.5.
    // Points 24 into a beat stay at the end level of 1.
    s.StartLevelRnd = 0;
    for (const auto& p : dsp::ComposeRiffPoints(s, Scripted({}, 0.75)).Points)
        if (p.Level != 0) {
            EXPECT_FLOAT_EQ(p.Level, p.Time % 30 == 6 ? 0.5f : 1.0f);
        }
}

TEST(RiffComposer, ComposeRiffReplacesThePointsInsideTheNotifications)
{
    TMPEnvelopeData e;
    std::vector<std::string> log;
    // Logging the point count shows where the swap happens: the old count before it and the new
    // one after it.
    e.OnBeforeChange = [&] { log.push_back("before " + std::to_string(e.Count())); };
    e.OnAfterChange = [&] { log.push_back("after " + std::to_string(e.Count())); };
    const int before = e.Count();

    // The hooks are process-wide, so the saved set is put back when the test ends.
    const tlv_test::RestoreHooks restore{dsp::Hooks()};
    dsp::Hooks().RiffDialog = nullptr;
    EXPECT_FALSE(e.ComposeRiff()); // no dialog installed: nothing happens
    dsp::Hooks().RiffDialog = [](RiffSettings& s) {
        s.Beats = 2, s.Signed = true, s.Range = 2;
        return true;
    };
    EXPECT_TRUE(e.ComposeRiff());
    dsp::Hooks().RiffDialog = [](RiffSettings&) { return false; };
    EXPECT_FALSE(e.ComposeRiff());

    // One pair of entries for three calls: neither the absent dialog nor the refused one sends a
    // notification. Two beats give 2 * 3 + 1 = 7 points.
    EXPECT_EQ(log, (std::vector<std::string>{"before " + std::to_string(before), "after 7"}));
    EXPECT_EQ(e.Count(), 7);
    EXPECT_TRUE(e.Signed);
    EXPECT_EQ(e.Range, 3);
    EXPECT_EQ(e.UpdateCount, 0);
    EXPECT_TRUE(e.GetPoint(6)->SustainPoint);
    EXPECT_EQ(e.GetPoint(6)->StageMark, 3); // marks were brought up to date
}

struct RiffPresetTest : testing::Test {
    tlv_test::TempDir dir;
    // Initialized when the fixture is constructed, before SetUp redirects the folder, so it holds
    // the real value for TearDown.
    std::string oldData = DataFolder;
    void SetUp() override { DataFolder = dir.Path() + "/"; }
    void TearDown() override { DataFolder = oldData; }
};

RiffSettings EveryFieldChanged()
{
    // The loop hands out 3, 4, 5 and so on, so neighbouring fields differ and a mixed-up pair of
    // keys would show. A new setting has to be added here by hand, or the round trip will not
    // cover it.
    RiffSettings s;
    int v = 1;
    for (int32_t* f : {&s.Beats,         &s.BeatLength, &s.LengthRnd,     &s.TieChance,      &s.OffChance,
                       &s.Attack,        &s.AttackRnd,  &s.AttackCurve,   &s.AttackCurveRnd, &s.Decay,
                       &s.DecayRnd,      &s.DecayCurve, &s.DecayCurveRnd, &s.PeakCurve,      &s.PeakCurveRnd,
                       &s.Range,         &s.BeatVary,   &s.BaseLevel,     &s.BaseLevelRnd,   &s.StartLevel,
                       &s.StartLevelRnd, &s.EndLevel,   &s.EndLevelRnd,   &s.Emphasize,      &s.EmphasizeOffset})
        *f = 2 + v++;
    // These replace the 26 and 27 from the loop; the preset test looks for the same numbers in the
    // file text.
    s.Emphasize = 9, s.EmphasizeOffset = 11;
    s.EmphasizeAmt = -40, s.EmphasizeRnd = -7;
    s.Signed = true, s.Loop = false, s.SynchTempo = false;
    return s;
}

TEST_F(RiffPresetTest, EveryKeyRoundTripsAndMissingKeysKeepTheCurrentValues)
{
    const RiffSettings s = EveryFieldChanged();
    ASSERT_TRUE(dsp::SaveRiffPreset("Groove", s));
    // Starts from the defaults, so a key that was not written or not read would leave a
    // difference.
    RiffSettings back;
    ASSERT_TRUE(dsp::LoadRiffPreset("Groove", back));
    EXPECT_EQ(back, s);
    const std::string text = tlv_test::ReadFileText(dsp::RiffPresetFolder() + "Groove.epc");
    EXPECT_LT(text.find("[MPE]"), text.find("BEATS=3"));
    EXPECT_LT(text.find("SIGNED=1"), text.find("LOOP=0"));
    EXPECT_LT(text.find("EMPHASIZE=9"), text.find("EMPHASIZEOFFSET=11"));

    // Any non-zero number counts as true, 99 is cut to the upper limit of 31, and -3 is raised to
    // 0. Keys that are absent keep their defaults.
    tlv_test::WriteFileText(dsp::RiffPresetFolder() + "Part.epc", "[MPE]\nBEATS=7\nSIGNED=5\nRANGE=99\nATTACK=-3\n");
    RiffSettings part;
    ASSERT_TRUE(dsp::LoadRiffPreset("Part", part));
    RiffSettings expected;
    expected.Beats = 7, expected.Signed = true, expected.Range = 31, expected.Attack = 0;
    EXPECT_EQ(part, expected);

    // a damaged file: whatever does not read as a number keeps the current value
    std::string junk = "[MPE]\nBEATS=12x\nTIECHANCE=2147483647999\n";
    // 37 is odd, so the first 256 steps run through every byte value once, including zero and line
    // breaks, and the content is the same on each run.
    for (int i = 0; i < 300; ++i)
        junk += char((i * 37) % 256);
    tlv_test::WriteFileText(dsp::RiffPresetFolder() + "Junk.epc", junk);
    RiffSettings fromJunk;
    ASSERT_TRUE(dsp::LoadRiffPreset("Junk", fromJunk));
    // Settings that equal their own clamped form are all within range, whatever the junk was read
    // as.
    EXPECT_EQ(fromJunk, dsp::ClampRiffSettings(fromJunk));
    EXPECT_EQ(fromJunk.Beats, 16);

    RiffSettings untouched = s;
    // A failed load returns false and must not touch the caller's settings.
    EXPECT_FALSE(dsp::LoadRiffPreset("Missing", untouched));
    EXPECT_EQ(untouched, s);
}

TEST_F(RiffPresetTest, NamesStayInsideTheFolder)
{
    // Spaces around the name are trimmed and the slash becomes an underscore. A name of spaces
    // alone is refused.
    ASSERT_TRUE(dsp::SaveRiffPreset("  a/b  ", RiffSettings{}));
    EXPECT_TRUE(plat::FileExists(dsp::RiffPresetFolder() + "a_b.epc"));
    EXPECT_FALSE(dsp::SaveRiffPreset("   ", RiffSettings{}));
    ASSERT_TRUE(dsp::SaveRiffPreset(dsp::kRiffCurrentSettings, RiffSettings{}));

    // a file beside the folder that a bare "../" name would reach
    const std::string outside = DataFolder + "presets/data/x.epc";
    tlv_test::WriteFileText(outside, "[MPE]\nBEATS=9\n");
    RiffSettings s;
    ASSERT_TRUE(dsp::SaveRiffPreset("../x", s));
    EXPECT_TRUE(plat::FileExists(dsp::RiffPresetFolder() + ".._x.epc"));
    EXPECT_EQ(tlv_test::ReadFileText(outside), "[MPE]\nBEATS=9\n");
    // 40 is in neither file, so the 16 read back can only come from the preset saved inside the
    // folder; the file outside would give 9.
    s.Beats = 40;
    ASSERT_TRUE(dsp::LoadRiffPreset("../x", s));
    EXPECT_EQ(s.Beats, 16);
    // Deleting converts the name the same way as saving, so only the file inside the folder goes.
    dsp::DeleteRiffPreset("../x");
    EXPECT_TRUE(plat::FileExists(outside));
    EXPECT_FALSE(plat::FileExists(dsp::RiffPresetFolder() + ".._x.epc"));
    // Deleting a preset that does not exist is harmless.
    dsp::DeleteRiffPreset("never saved");

    std::vector<std::string> names = dsp::ListRiffPresets();
    std::sort(names.begin(), names.end());
    // The current-settings preset was saved above but is left out of the list. Sorting comes first
    // because the listing order is not relied on.
    EXPECT_EQ(names, (std::vector<std::string>{"a_b"}));
}

} // namespace
