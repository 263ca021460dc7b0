#include <algorithm>
#include <cmath>
#include <complex>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "cards/physical/banded_wg.h"
#include "cards/physical/mesh2d.h"
#include "cards/physical/modal_models.h"
#include "cards/physical/shakers.h"
#include "render_scope.h"
#include "require_tools.h"
#include "support/model_rig.h"

using physical_test::ModelRig;

namespace {

constexpr double kPi = 3.14159265358979323846;

// The a1 coefficient a mode filter gets for a resonance at Hz and radius r.
float PoleA1(double Hz, float Radius)
{
    TDSPSTK_BiQuad f;
    f.SetResonance(float(Hz), Radius, false);
    return f.A[1];
}

// Where a plucked banded-waveguide mode peaks, from its loop alone: a whole-sample delay of
// nearest(rate / Hz) plus the one sample of reading the delay's last output, the loop gain
// base^(delay + index) and the normalised band-pass at Hz with radius 1 - pi Hz / rate.
double LoopPeakHz(double Hz, int Index, double Base, double Rate)
{
    const double d = std::nearbyint(Rate / Hz);
    const double g = std::pow(Base, d + Index);
    const double r = 1.0 - kPi * Hz / Rate;
    const double a1 = -2.0 * r * std::cos(2.0 * kPi * Hz / Rate), a2 = r * r, b0 = 0.5 - 0.5 * a2;
    double best = 0.0, bestHz = 0.0;
    for (double f = Hz * 0.9; f < Hz * 1.1; f += Hz * 1e-5) {
        const std::complex<double> z1 = std::polar(1.0, -2.0 * kPi * f / Rate);
        const std::complex<double> h = b0 * (1.0 - z1 * z1) / (1.0 + a1 * z1 + a2 * z1 * z1);
        const double m = std::abs(h / (1.0 - g * std::pow(z1, d + 1.0) * h));
        if (m > best) {
            best = m;
            bestHz = f;
        }
    }
    return bestHz;
}

} // namespace

TEST(ModalBar, AModeAboveNyquistStoresAHalvedRatioButThisCallTunesTheUnhalvedOne)
{
    ModelRig<TDSPSTK_ModalBar> r(44100);
    r.M.SetFrequency(20000.0f);
    const auto& row = TDSPSTK_ModalBar::kPresets[0];
    struct Case {
        int Mode;
        float Stored;
    };
    // 3.99 halved twice; 10.65 halved four times; the fixed 2443 Hz never folds.
    for (const Case c : {Case{0, 1.0f}, Case{1, 0.9975f}, Case{2, 0.665625f}, Case{3, -2443.0f}}) {
        SCOPED_TRACE(c.Mode);
        EXPECT_NEAR(r.M.Ratios[size_t(c.Mode)], c.Stored, 1e-6);
        const double hz = row.Ratios[c.Mode] < 0 ? -row.Ratios[c.Mode] : double(row.Ratios[c.Mode]) * 20000.0;
        EXPECT_FLOAT_EQ(r.M.ModeFilters[size_t(c.Mode)].A[1], PoleA1(hz, row.Radii[c.Mode]));
    }
}

TEST(ModalBar, AFixedFrequencyModeRingsAtItsFrequencyWhateverTheNote)
{
    ModelRig<TDSPSTK_ModalBar> r(44100);
    for (float note : {55.0f, 440.0f, 3000.0f}) {
        SCOPED_TRACE(note);
        r.M.NoteOn(note, 0.8f);
        EXPECT_FLOAT_EQ(r.M.ModeFilters[3].A[1], PoleA1(2443.0, 0.999f));
        EXPECT_FLOAT_EQ(r.M.ModeFilters[0].A[1], PoleA1(note, 0.9996f));
    }
}

TEST(ModalBar, NoteOffDampsTheModesAndTheNextStrikeRestoresThem)
{
    ModelRig<TDSPSTK_ModalBar> r(44100);
    r.M.NoteOn(440.0f, 1.0f);
    for (float velocity : {1.0f, 0.5f}) {
        SCOPED_TRACE(velocity);
        r.M.NoteOff(velocity);
        const float damp = 1.0f - 0.03f * velocity;
        EXPECT_FLOAT_EQ(r.M.ModeFilters[0].A[1], PoleA1(440.0, 0.9996f * damp));
        EXPECT_FLOAT_EQ(r.M.ModeFilters[3].A[1], PoleA1(2443.0, 0.999f * damp));
        EXPECT_FLOAT_EQ(r.M.Radii[0], 0.9996f);
        r.M.Strike(1.0f);
        EXPECT_FLOAT_EQ(r.M.ModeFilters[0].A[1], PoleA1(440.0, 0.9996f));
    }
}

TEST(ModalBar, StrikePositionStoresTheHeldValueAndShapesGainsFromTheGivenOne)
{
    ModelRig<TDSPSTK_ModalBar> r(44100);
    r.M.SetStrikePosition(1.5f);
    EXPECT_EQ(r.M.StrikePosition, 1.0f);
    const double q = 1.5 * kPi;
    EXPECT_FLOAT_EQ(r.M.ModeFilters[0].Gain, float(0.12 * std::sin(q)));
    EXPECT_FLOAT_EQ(r.M.ModeFilters[1].Gain, float(-0.03 * std::sin(0.05 + 3.9 * q)));
    EXPECT_FLOAT_EQ(r.M.ModeFilters[2].Gain, float(0.11 * std::sin(-0.05 + 11.0 * q)));
    EXPECT_FLOAT_EQ(r.M.ModeFilters[3].Gain, 0.008f);
}

TEST(ModalBar, PresetNumbersSelectTheirRow)
{
    struct Case {
        float Value;
        int Row;
        float Vibrato;
    };
    // Control values are rounded (halves to even); negative numbers wrap to a row as well.
    const Case cases[] = {{10.0f, 1, 0.2f},  {9.5f, 1, 0.2f},  {0.0f, 0, 0.0f},  {8.4f, 8, 0.0f},
                          {127.0f, 1, 0.2f}, {-1.0f, 8, 0.0f}, {-9.0f, 0, 0.0f}, {-10.0f, 8, 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Value);
        ModelRig<TDSPSTK_ModalBar> r(44100);
        r.M.ControlChange(16, c.Value);
        const auto& row = TDSPSTK_ModalBar::kPresets[c.Row];
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(r.M.Ratios[size_t(i)], row.Ratios[i]);
        EXPECT_EQ(r.M.DirectGain, row.DirectGain);
        EXPECT_EQ(r.M.VibratoGain, c.Vibrato);
    }
}

// The bar's block step runs its modes on local copies; it must give the single step's samples,
// over blocks longer than its inner chunk and with the vibrato on.
TEST(ModalBar, BlockStepEqualsTheSingleStep)
{
    for (float preset : {0.0f, 1.0f}) {
        SCOPED_TRACE(preset);
        ModelRig<TDSPSTK_ModalBar> block(44100, 100), single(44100, 100);
        for (auto* r : {&block, &single}) {
            r->M.ControlChange(16, preset);
            r->M.ControlChange(1, 40.0f);
        }
        block.Render(1000);
        for (int i = 0; i < 1000; ++i)
            single.M.Process();
        for (auto* r : {&block, &single})
            r->M.NoteOn(330.0f, 0.7f);
        const std::vector<float> y = block.Render(3000);
        for (size_t i = 0; i < y.size(); ++i) {
            single.M.Process();
            ASSERT_EQ(y[i], single.M.OutputValue) << i;
        }
        EXPECT_GT(physical_test::Peak(y), 1e-3f);
    }
}

TEST(BandedWG, AHighNoteEndsTheModeListWhereTheLoopGetsTooShort)
{
    struct Case {
        int32_t Rate;
        int16_t Modes;
        float SecondDelay;
    };
    // nearest(rate / 1568 / 1.135); the ninth ratio (12.212) leaves 2 samples at 44.1 kHz, the
    // tenth (13.869) at 48 kHz.
    for (const Case c : {Case{44100, 8, 25.0f}, Case{48000, 9, 27.0f}}) {
        SCOPED_TRACE(c.Rate);
        ModelRig<TDSPSTK_BandedWG> r(c.Rate);
        r.M.ControlChange(16, 3.0f);
        EXPECT_EQ(r.M.ModeCount, 17);
        // Anything above 1568 Hz plays as 1568 Hz.
        for (float note : {1568.0f, 5000.0f}) {
            SCOPED_TRACE(note);
            r.M.NoteOn(note, 1.0f);
            EXPECT_EQ(r.M.ModeCount, c.Modes);
            EXPECT_EQ(r.M.Delays[1].GetDelay(), c.SecondDelay);
            EXPECT_EQ(r.M.PresetModes, 17);
        }
        // Only a preset brings the modes back.
        r.M.NoteOn(220.0f, 1.0f);
        EXPECT_EQ(r.M.ModeCount, c.Modes);
        r.M.ControlChange(16, 3.0f);
        EXPECT_EQ(r.M.ModeCount, 17);
    }
}

TEST(BandedWG, ControlsSwitchBetweenPluckingAndBowing)
{
    ModelRig<TDSPSTK_BandedWG> r(44100);
    struct Step {
        int Control;
        float Value;
        bool Pluck;
    };
    const Step steps[] = {
        {2, 64.0f, false}, {2, 0.0f, true}, {64, 65.0f, false}, {64, 64.0f, true}, {2, 127.0f, false}};
    EXPECT_TRUE(r.M.PluckMode);
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << s.Control << " = " << s.Value);
        r.M.ControlChange(s.Control, s.Value);
        EXPECT_EQ(r.M.PluckMode, s.Pluck);
    }
    EXPECT_FLOAT_EQ(r.M.BowTable.Slope, 1.0f);
}

TEST(BandedWG, ATrackedBowFollowsTheBowTargetInsteadOfTheEnvelope)
{
    ModelRig<TDSPSTK_BandedWG> r(44100);
    r.M.ControlChange(2, 64.0f);
    r.M.ControlChange(65, 127.0f);
    r.M.ControlChange(4, 127.0f);
    r.M.NoteOn(220.0f, 1.0f);
    EXPECT_FLOAT_EQ(r.M.BowTarget, 0.005f);
    float velocity = 0.0f, target = 0.005f;
    for (int i = 0; i < 3; ++i) {
        r.M.Process();
        velocity = velocity * 0.9995f + target;
        target *= 0.995f;
        EXPECT_FLOAT_EQ(r.M.BowVelocity, velocity);
        EXPECT_FLOAT_EQ(r.M.BowTarget, target);
    }
    EXPECT_EQ(r.M.Envelope.Value, 0.0f);
}

TEST(BandedWG, ANewModelHasNoLoopGainUntilItsBaseGainIsAppliedAgain)
{
    struct Case {
        const char* What;
        void (*Apply)(TDSPSTK_BandedWG&);
        double Base;
    };
    const Case cases[] = {
        {"control 1", [](TDSPSTK_BandedWG& m) { m.ControlChange(1, 127.0f); }, double(float(0.9999999999))},
        {"preset", [](TDSPSTK_BandedWG& m) { m.ControlChange(16, 0.0f); }, double(0.999f)},
        {"second setup", [](TDSPSTK_BandedWG& m) { m.ResetState(); }, double(0.999f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        TDSPSTK_BandedWG m;
        for (int i = 0; i < m.ModeCount; ++i)
            EXPECT_EQ(m.Gains[size_t(i)], 0.0f);
        c.Apply(m);
        for (int i = 0; i < m.ModeCount; ++i)
            EXPECT_FLOAT_EQ(m.Gains[size_t(i)], float(std::pow(c.Base, m.Delays[size_t(i)].GetDelay() + i)));
    }
}

// Without an integration constant and with a power-of-two mode count the two steps agree, so
// the block step's local band-passes must give the single step's samples.
TEST(BandedWG, BlockStepEqualsTheSingleStepWhereTheyAgree)
{
    struct Case {
        const char* What;
        float Preset, Bow;
    };
    for (const Case c : {Case{"plucked, 17 modes", 3.0f, 0.0f}, Case{"bowed, 4 modes", 0.0f, 60.0f}}) {
        SCOPED_TRACE(c.What);
        ModelRig<TDSPSTK_BandedWG> block(44100, 100), single(44100, 100);
        for (auto* r : {&block, &single}) {
            r->M.ControlChange(16, c.Preset);
            r->M.ControlChange(1, 100.0f);
            r->M.ControlChange(2, c.Bow);
            r->M.NoteOn(300.0f, 0.8f);
        }
        const std::vector<float> y = block.Render(3000);
        for (size_t i = 0; i < y.size(); ++i) {
            single.M.Process();
            ASSERT_EQ(y[i], single.M.OutputValue) << i;
        }
        EXPECT_GT(physical_test::Peak(y), 1e-3f);
    }
}

// The block step lets the integration constant into the bow's velocity input; the single step
// does not.
TEST(BandedWG, OnlyTheBlockStepFeelsTheIntegrationConstant)
{
    auto bowed = [](float Constant) {
        auto r = std::make_unique<ModelRig<TDSPSTK_BandedWG>>(44100);
        r->M.ControlChange(2, 64.0f);
        r->M.ControlChange(11, Constant);
        r->M.NoteOn(220.0f, 0.9f);
        return r;
    };
    auto block0 = bowed(0.0f), block1 = bowed(127.0f), single0 = bowed(0.0f), single1 = bowed(127.0f);
    const auto a = block0->Render(2048), b = block1->Render(2048);
    std::vector<float> c, d;
    for (int i = 0; i < 2048; ++i) {
        single0->M.Process();
        single1->M.Process();
        c.push_back(single0->M.OutputValue);
        d.push_back(single1->M.OutputValue);
    }
    EXPECT_NE(a, b);
    EXPECT_EQ(c, d);
    EXPECT_GT(physical_test::Peak(c), 1e-4f);
}

// numpy finds the peaks of a struck bar (preset 0: modes 1, 3.99 and 10.65 times the note and a
// fixed 2443 Hz) and of a plucked banded waveguide (preset 0: 1, 2.756, 5.404 and 8.933 times the
// note), each within 1 % of where the mode rings. A banded mode rings where its loop puts it:
// the band-pass's phase and the whole-sample delay move it up to a few per cent off the ratio.
TEST(ModalModels, SpectralPeaksSitAtTheModeFrequencies)
{
    TLV_NEED(tlv_test::HaveProgram(tlv_test::kSystemPython), "python3");
    constexpr int32_t kRate = 44100;
    ModelRig<TDSPSTK_ModalBar> bar(kRate);
    // The excitation is a slow sine that a strike does not restart; strike near its crest.
    bar.Render(kRate / 2);
    bar.M.NoteOn(440.0f, 1.0f);
    const std::vector<float> struck = bar.Render(kRate);

    constexpr double kNote = 110.0;
    ModelRig<TDSPSTK_BandedWG> banded(kRate);
    banded.M.ControlChange(1, 100.0f);
    const double base = banded.M.BaseGain;
    banded.M.NoteOn(float(kNote), 1.0f);
    const std::vector<float> plucked = banded.Render(kRate * 2);

    struct Case {
        const char* What;
        const std::vector<float>& Signal;
        std::vector<double> Nominal, Rings;
        double Spread;
    };
    std::vector<double> nominal, rings;
    const double ratios[] = {1.0, 2.756, 5.404, 8.933};
    for (int i = 0; i < 4; ++i) {
        nominal.push_back(kNote * ratios[i]);
        rings.push_back(LoopPeakHz(nominal.back(), i, base, kRate));
    }
    const Case cases[] = {
        {"bar",
         struck,
         {440.0, 3.99 * 440.0, 10.65 * 440.0, 2443.0},
         {440.0, 3.99 * 440.0, 10.65 * 440.0, 2443.0},
         0.01},
        {"banded", plucked, nominal, rings, 0.04},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        ASSERT_TRUE(physical_test::AllFinite(c.Signal));
        const auto peaks = physical_test::MeasurePeaks(c.Signal, kRate, c.Rings);
        ASSERT_EQ(peaks.size(), c.Rings.size());
        for (size_t i = 0; i < peaks.size(); ++i) {
            SCOPED_TRACE(c.Nominal[i]);
            EXPECT_NEAR(peaks[i].Hz, c.Rings[i], c.Rings[i] * 0.01);
            EXPECT_NEAR(peaks[i].Hz, c.Nominal[i], c.Nominal[i] * c.Spread);
            EXPECT_GT(peaks[i].ProminenceDb, 20.0);
        }
    }
}

struct Played {
    std::vector<float> Sound;
    size_t Allocations;
};

// A model with the controls a card sends, one note and its release, rendered with an
// allocation check.
template <class Model> Played PlayNote(int32_t Rate, float Hz, void (*Prepare)(Model&))
{
    ModelRig<Model> r(Rate);
    Prepare(r.M);
    const int32_t blocks = Rate / 64;
    std::vector<float> y(size_t(blocks) * 64);
    size_t allocations = 0;
    {
        tlv_test::RenderScope scope;
        r.M.NoteOn(Hz, 0.9f);
        for (int32_t b = 0; b < blocks; ++b) {
            r.M.ProcessBlock();
            std::copy(r.M.OutputBlock, r.M.OutputBlock + 64, y.begin() + b * 64);
            if (b == blocks / 2) r.M.NoteOff(0.5f);
        }
        allocations = scope.Allocations();
    }
    return {y, allocations};
}

TEST(ModalModels, ANotePlaysFiniteBoundedAudibleAndRepeatableAtBothRatesWithoutAllocating)
{
    for (int32_t rate : {44100, 48000}) {
        SCOPED_TRACE(rate);
        auto bar = [rate] {
            return PlayNote<TDSPSTK_ModalBar>(rate, 523.25f, [](TDSPSTK_ModalBar& m) {
                m.ControlChange(16, 1.0f);
                m.ControlChange(3, 64.0f);
            });
        };
        auto bowed = [rate] {
            return PlayNote<TDSPSTK_BandedWG>(rate, 196.0f, [](TDSPSTK_BandedWG& m) {
                m.ControlChange(1, 90.0f);
                m.ControlChange(2, 50.0f);
            });
        };
        auto plucked = [rate] {
            return PlayNote<TDSPSTK_BandedWG>(rate, 880.0f, [](TDSPSTK_BandedWG& m) {
                m.ControlChange(16, 3.0f);
                m.ControlChange(1, 64.0f);
            });
        };
        struct Case {
            const char* What;
            Played First, Second;
        };
        const Case cases[] = {{"bar", bar(), bar()}, {"bowed", bowed(), bowed()}, {"plucked", plucked(), plucked()}};
        for (const Case& c : cases) {
            SCOPED_TRACE(c.What);
            EXPECT_EQ(c.First.Allocations, 0u);
            EXPECT_TRUE(physical_test::AllFinite(c.First.Sound));
            EXPECT_GT(physical_test::Peak(c.First.Sound), 1e-3f);
            EXPECT_LT(physical_test::Peak(c.First.Sound), 100.0f);
            EXPECT_EQ(c.First.Sound, c.Second.Sound);
        }
    }
}

// Controls arrive from automation and stored songs; values far outside 0..127 or not numbers at
// all must leave every model playing finite samples.
template <class Model> void ExpectFiniteAfterHostileControls(const char* What)
{
    SCOPED_TRACE(What);
    const float hostile[] = {std::nanf(""), -1e9f, 1e9f, INFINITY, -INFINITY, -1.0f, 128.5f};
    for (float v : hostile) {
        SCOPED_TRACE(v);
        ModelRig<Model> r(44100);
        for (int control : {1, 2, 3, 4, 11, 16, 64, 65, 128})
            r.M.ControlChange(control, v);
        r.M.NoteOn(440.0f, 0.9f);
        EXPECT_TRUE(physical_test::AllFinite(r.Render(4096)));
    }
}

TEST(ModalModels, HostileControlValuesLeaveEveryModelFinite)
{
    ExpectFiniteAfterHostileControls<TDSPSTK_ModalBar>("bar");
    ExpectFiniteAfterHostileControls<TDSPSTK_BandedWG>("banded");
    ExpectFiniteAfterHostileControls<TDSPSTK_Mesh2D>("mesh");
    ExpectFiniteAfterHostileControls<TDSPSTK_Shakers>("shakers");
}
