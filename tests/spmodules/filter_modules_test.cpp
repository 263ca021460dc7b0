/*
 * Builds small designs around each filter module, renders them and checks ports, engine settings,
 * the chosen processing variant and the sound. FilterRig wires a sine into input 0 and pushed or
 * live values into the others, then compiles; later changes go through Push, and the results are
 * read from the module's engine or from the rendered left channel. The equaliser is judged from
 * outside: its coefficients go to a Python script whose gains are compared with the band settings.
 */
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "render_scope.h"
#include "require_tools.h"
#include "spmodules/filter_modules.h"
#include "support/input_rig.h"
#include "test_files.h"

namespace {

using namespace spm_test;
using spm::FilterVariant;

// A filter rig with a live sine on the signal input and the listed inputs.
template <class T> struct FilterRig {
    explicit FilterRig(std::vector<In> Inputs)
    {
        auto& osc = d.Add<Sine>(0.02f);
        m.ConnectInput(0, 0, &osc);
        for (const In& i : Inputs) {
            TSPBAse& source = ValueSource(d, i.Value, i.Live);
            m.ConnectInput(i.Index, 0, &source);
            // The cast is unchecked: it relies on ValueSource returning a TSPConstant when Live is
            // false. Live sources are left out of the list, so positions in it are not port
            // numbers.
            if (!i.Live) pushed.push_back(static_cast<TSPConstant*>(&source));
        }
        out.ConnectInput(0, 0, &m);
        d.Compile();
    }
    // Position counts the pushed inputs in the order they were listed. With {{1, x, true}, {2, y},
    // {3, z, true}}, Push(0) changes input 2. at() throws on a position past the end, so the
    // unchecked indexing below it is reached with valid positions only.
    void Push(size_t Position, float Value)
    {
        pushed.at(Position)->ValueText = std::to_string(Value);
        pushed[Position]->PropertiesChanged();
        pushed[Position]->NonCriticalUpdate();
    }
    // Must stay ahead of m and out: members initialise in declaration order, and both are created
    // by calling Add on this design.
    TestDesign d{44100, 64};
    T& m = d.Add<T>();
    TOutPutChannelSum& out = d.Add<TOutPutChannelSum>();
    std::vector<TSPConstant*> pushed;
};

using FilterMaker = std::function<std::unique_ptr<TSPFilter>()>;
template <class T> FilterMaker Maker()
{
    // Hides the module's type behind the TSPFilter base, so one table can hold different filters.
    // Each call makes a new module owned by the caller.
    return [] { return std::make_unique<T>(); };
}

TEST(FilterModules, PortsFollowTheBase)
{
    struct Case {
        FilterMaker Make;
        const char* Inputs;
        bool Bandwidth;
    };
    const Case cases[] = {
        {Maker<TSPLPFilter1>(), "In,FC,Q", false},          {Maker<TSPBPFilter1>(), "In,FC,B", true},
        {Maker<TSPButterworthFilter2LP>(), "In,FC", false}, {Maker<TSPButterworthFilter2BP>(), "In,FC,B", true},
        {Maker<TSPOnePoleFilter1LP>(), "In,FC", false},     {Maker<TSPOnePoleFilter1BR>(), "In,FC,B", true},
    };
    for (const Case& c : cases) {
        auto m = c.Make();
        SCOPED_TRACE(m->Name);
        EXPECT_EQ(PortLabels(m->Inputs), c.Inputs);
        EXPECT_EQ(m->BandwidthMode, c.Bandwidth);
        // Filters with the ports "In,FC" have no third input, so the step is checked only where a
        // Q or B port exists.
        if (m->InputCount() > 2) {
            EXPECT_EQ(m->Input(2).Step, c.Bandwidth ? 0.001f : 0.01f);
        }
        // This 4000 is the port's own default. The engine of an unconnected cutoff is expected to
        // run at 1024 instead, as the next test checks, so the two numbers must not be merged.
        EXPECT_EQ(m->Input(1).Default, 4000.0f) << "the properties show the port default";
    }
}

TEST(FilterModules, UnconnectedAndPushedCutoff)
{
    const FilterMaker makers[] = {Maker<TSPLPFilter1>(),
                                  Maker<TSPHPFilter1>(),
                                  Maker<TSPBPFilter1>(),
                                  Maker<TSPButterworthFilter1LP>(),
                                  Maker<TSPButterworthFilter1HP>(),
                                  Maker<TSPButterworthFilter2LP>(),
                                  Maker<TSPButterworthFilter2HP>(),
                                  Maker<TSPButterworthFilter2BP>(),
                                  Maker<TSPButterworthFilter2BR>(),
                                  Maker<TSPOnePoleFilter1LP>(),
                                  Maker<TSPOnePoleFilter1HP>(),
                                  Maker<TSPOnePoleFilter1LP4>(),
                                  Maker<TSPOnePoleFilter1BP>(),
                                  Maker<TSPOnePoleFilter1BR>()};
    for (const auto& make : makers) {
        TestDesign d;
        auto& osc = d.Add<Sine>(0.02f);
        auto& out = d.Add<TOutPutChannelSum>();
        // The filter is owned here and not by the design, unlike the modules made with Add, so its
        // level and rate are set by hand before it is connected.
        auto owned = make();
        TSPFilter& f = *owned;
        SCOPED_TRACE(f.Name);
        f.Level = &d;
        f.SetInfo(d.RateInfo());
        f.ConnectInput(0, 0, &osc);
        out.ConnectInput(0, 0, &f);
        d.Compile();
        // The design's modules are compiled; this one is compiled beside them.
        f.Notify(&d, 15, 0, 0, 1);
        EXPECT_EQ(f.FilterEngine(0)->Cutoff(), 1024.0f);
        EXPECT_EQ(f.FilterEngine(0)->Resonance(), 0.001f);
        EXPECT_EQ(f.FilterEngine(0)->Bandwidth(), 0.5f);
        // Moves the engine away from 1024 first; otherwise the check after ResetInputValue would
        // pass even if the reset did nothing.
        f.FilterEngine(0)->SetCutoff(300.0f);
        f.ResetInputValue(1);
        EXPECT_EQ(f.FilterEngine(0)->Cutoff(), 1024.0f);
        // The output module belongs to the design and outlives the filter, which is destroyed at
        // the end of this pass, so the link between them is cut first.
        out.DisconnectInput(0);
    }
    FilterRig<TSPLPFilter1> r({{1, 30000.0f}, {2, 0.2f}});
    // A pushed 30000 Hz is limited to half the sample rate: 44100 / 2 = 22050.
    EXPECT_EQ(r.m.FilterEngine(0)->Cutoff(), 22050.0f);
    r.Push(0, 500.0f);
    EXPECT_EQ(r.m.FilterEngine(0)->Cutoff(), 500.0f);
    EXPECT_FLOAT_EQ(r.m.FilterEngine(0)->Resonance(), 0.2f);
    r.Push(1, 0.7f);
    EXPECT_FLOAT_EQ(r.m.FilterEngine(0)->Resonance(), 0.7f) << "a pushed Q reaches the engine";
    FilterRig<TSPOnePoleFilter1BP> bp({{2, 0.25f}});
    EXPECT_FLOAT_EQ(bp.m.FilterEngine(0)->Bandwidth(), 0.25f);
}

TEST(FilterModules, LiveInputsPickTheVariant)
{
    struct Row {
        bool C, R, Bandwidth;
        FilterVariant Expected;
    };
    // All eight combinations of the three flags. Bandwidth changes the result only when R is true;
    // with R false, C alone decides between CutoffMod and Plain.
    const Row table[] = {
        {true, true, true, FilterVariant::CutoffBandwidthMod},
        {true, true, false, FilterVariant::CutoffResonanceMod},
        {true, false, true, FilterVariant::CutoffMod},
        {true, false, false, FilterVariant::CutoffMod},
        {false, true, true, FilterVariant::BandwidthMod},
        {false, true, false, FilterVariant::ResonanceMod},
        {false, false, true, FilterVariant::Plain},
        {false, false, false, FilterVariant::Plain},
    };
    for (const Row& r : table) {
        SCOPED_TRACE(std::to_string(r.C) + std::to_string(r.R) + std::to_string(r.Bandwidth));
        EXPECT_EQ(spm::SelectFilterVariant(r.C, r.R, r.Bandwidth), r.Expected);
        // The same in a design: live sources for the live inputs, pushed ones for the rest.
        const std::vector<In> inputs = {{1, 700.0f, r.C}, {2, 0.3f, r.R}};
        // Generic because the two rigs below are different types. The variant is checked before
        // rendering, so it has to be settled by the time the rig is compiled.
        auto output = [&](auto& Rig) {
            EXPECT_EQ(Rig.m.Variant, r.Expected);
            return RenderLeft(Rig.d, Rig.out, 640);
        };
        std::vector<float> y;
        // The rig has to match the row's Bandwidth flag: the band-pass filter has BandwidthMode
        // set and the low-pass does not, as PortsFollowTheBase checks.
        if (r.Bandwidth) {
            FilterRig<TSPButterworthFilter2BP> rig(inputs);
            y = output(rig);
        } else {
            FilterRig<TSPLPFilter1> rig(inputs);
            y = output(rig);
        }
        // Whichever routine runs, the filter sees the same settings.
        std::vector<float> expected;
        if (r.Bandwidth) {
            FilterRig<TSPButterworthFilter2BP> ref({{1, 700.0f}, {2, 0.3f}});
            expected = RenderLeft(ref.d, ref.out, 640);
        } else {
            FilterRig<TSPLPFilter1> ref({{1, 700.0f}, {2, 0.3f}});
            expected = RenderLeft(ref.d, ref.out, 640);
        }
        // Exact comparison with no tolerance: a live input that holds a constant must give the
        // same samples as the pushed value, so a variant that merely rounds differently fails
        // here.
        EXPECT_EQ(y, expected);
    }
}

struct Response {
    double Dc, Centre, Nyquist;
};

// The section's gain in dB at 0 Hz, the centre and Nyquist, from scipy.signal.freqz of its
// coefficients.
bool ScipyResponse(const TDSP3BandEQ& E, double Rate, Response& R)
{
    // Arguments arrive as B0, B1, B2, A1, A2, rate, centre. The leading denominator coefficient is
    // fixed at 1, so the engine's coefficients must already be normalised to it. Passing fs makes
    // the three frequencies plain Hz.
    const std::string script = R"(
import sys, numpy as np
from scipy.signal import freqz
b = [float(v) for v in sys.argv[1:4]]
a = [1.0, float(sys.argv[4]), float(sys.argv[5])]
rate, centre = float(sys.argv[6]), float(sys.argv[7])
_, h = freqz(b, a, worN=[0.0, centre, rate / 2.0], fs=rate)
print(' '.join('%.6f' % (20 * np.log10(abs(v))) for v in h))
)";
    auto text = [](float v) {
        // Nine significant digits are enough to restore a float exactly, so the script works on
        // the engine's own coefficients and not on rounded ones.
        char buf[40];
        std::snprintf(buf, sizeof buf, "%.9g", double(v));
        return std::string(buf);
    };
    std::string output;
    const int rc = tlv_test::RunProgram({tlv_test::kSystemPython, "-c", script, text(E.B0), text(E.B1), text(E.B2),
                                         text(E.A1), text(E.A2), std::to_string(Rate), text(E.CentreHz)},
                                        &output);
    // Fails if the program returns an error or prints fewer than three readable numbers, so a
    // broken Python run is not mistaken for a measured response.
    return rc == 0 && std::sscanf(output.c_str(), "%lf %lf %lf", &R.Dc, &R.Centre, &R.Nyquist) == 3;
}

TEST(FilterModules, EqualiserBandsMeasuredByScipy)
{
    TLV_NEED(tlv_test::HaveProgram(tlv_test::kSystemPython), "python3");
    struct Case {
        const char* What;
        std::vector<In> Inputs;
        double Low, Mid, High;
    };
    const Case cases[] = {
        {"unconnected", {}, 3.0, 3.0, 3.0},
        {"pushed bands", {{3, -6.0f}, {4, 6.0f}, {5, 0.0f}}, -6.0, 6.0, 0.0},
        {"live bands", {{3, 9.0f, true}, {4, -3.0f, true}, {5, 2.0f}}, 9.0, -3.0, 2.0},
    };
    // A setting of 3 means a factor of 2^0.5, which is 3.0103 dB. The scale below is therefore
    // about 1.0034, and a band set to 9 is expected to measure about 9.03 dB.
    const double threeDb = 20.0 * std::log10(std::exp2(3.0 / 6.0));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        FilterRig<TSP3BandEQ> r(c.Inputs);
        const auto y = RenderLeft(r.d, r.out, 256);
        // Read after 256 samples, four blocks of 64, so the coefficients measured are those that
        // rendering left behind, live bands included.
        const TDSP3BandEQ& e = *r.m.EQEngine(0);
        EXPECT_EQ(e.Frequency, 2000.0f);
        EXPECT_FLOAT_EQ(e.Width, 0.1f);
        EXPECT_EQ(e.LowGain, float(c.Low));
        EXPECT_EQ(e.MidGain, float(c.Mid));
        EXPECT_EQ(e.HighGain, float(c.High));
        Response resp{};
        ASSERT_TRUE(ScipyResponse(e, 44100.0, resp));
        // A band's setting in dB works as gain 2^(dB / 6).
        const double scale = threeDb / 3.0;
        EXPECT_NEAR(resp.Dc, c.Low * scale, 0.05);
        // One second-order section meets the mid gain only nearly when the outer bands pull
        // far the other way.
        EXPECT_NEAR(resp.Centre, c.Mid * scale, 0.25);
        EXPECT_NEAR(resp.Nyquist, c.High * scale, 0.05);
    }
}

// Rendering with every input live, and pushing new settings meanwhile, allocates nothing.
TEST(FilterModules, RenderingAndPushesAllocateNothing)
{
    // Both rigs are built before the scope opens, because building a design allocates. Inputs 1
    // and 3 are live here, so Push(0) below reaches input 2 in both rigs.
    FilterRig<TSP3BandEQ> eq({{1, 900.0f, true}, {2, 0.3f}, {3, 6.0f, true}});
    FilterRig<TSPLPFilter1> lp({{1, 900.0f, true}, {2, 0.3f}});
    tlv_test::RenderScope scope;
    for (int b = 0; b < 8; ++b) {
        // Push formats its value as text such as "0.100000". Eight characters fit the small-string
        // buffer of the common standard libraries; a text too long for it would allocate and be
        // counted.
        eq.Push(0, 0.1f * float(b + 1));
        lp.Push(0, 0.1f * float(b + 1));
        eq.d.Render();
        lp.d.Render();
    }
    EXPECT_EQ(scope.Allocations(), 0u);
}

TEST(FilterModules, EqualiserQOverItsWholeRangeStaysFinite)
{
    for (float q : {1.0f, 10.0f, 2000.0f, 32767.0f}) {
        SCOPED_TRACE(q);
        // The outer bands pull 30 dB away from the middle one at a high centre frequency, while q
        // runs up to 32767.
        FilterRig<TSP3BandEQ> r({{1, 15000.0f}, {2, q}, {3, -15.0f}, {4, 15.0f}, {5, -15.0f}});
        // A tenth of a second at 44.1 kHz gives a growing feedback error time to show as an
        // infinity or a NaN.
        for (float s : RenderLeft(r.d, r.out, 4410))
            ASSERT_TRUE(std::isfinite(s));
        // The width has to stay below 1 for each q tried, whatever the input asks for.
        EXPECT_LE(r.m.EQEngine(0)->Width, 0.99f);
    }
}

} // namespace
