/*
 * Checks the modulation code from its small functions up to whole cards. The first tests call the
 * LFO timing, pad, crossfade and source functions with hand-worked numbers. MatrixCard then feeds
 * fixed source values through compiled matrix rows into an accumulator indexed by parameter, and
 * the last tests render blocks on real cards to see how often the matrices refresh and whether the
 * sequencer outputs arrive as sources. A card's role map must be placed and built before anything
 * looks up a parameter through it.
 */
#include <gtest/gtest.h>

#include <vector>

#include "cards/zrp/zrp_modulation.h"
#include "foundation/conversions.h"
#include "foundation/midi_utils.h"
#include "cards/zrp/zrp_test_card.h"
#include "support/zrp_sine_rig.h"

namespace {

using namespace zrp;

// The step LfoTick is given per call. The times below are multiples of it, so they can be read as
// whole ticks.
constexpr int32_t kS = 44;

TEST(ZrpModulation, LfoWaitsForItsDelayWithItsPhaseHeld)
{
    const LfoTiming t{100 * kS, 0, 0, 0, 0};
    // T and C belong to the caller and carry the LFO's position and finished cycles from one tick
    // to the next, so they must outlive the loop.
    int32_t T = 0, C = 0, steps = 0;
    for (int32_t tick = 0; tick < 300; ++tick) {
        const float v = LfoTick(T, C, t, kS, [&] {
            ++steps;
            return 0.5f;
        });
        if (tick < 100) {
            ASSERT_EQ(v, 0.0f) << tick;
            ASSERT_EQ(steps, 0) << "the phase does not move during the delay";
        } else {
            ASSERT_EQ(v, 0.5f) << tick; // full level: no peak time, no cycles
        }
    }
    // The callback advances the phase and runs once per tick after the delay: 300 ticks less 100
    // leaves 200. With a cycle count of 0 the LFO runs on and C is never raised.
    EXPECT_EQ(steps, 200);
    EXPECT_EQ(C, 0);
}

TEST(ZrpModulation, LfoStopsAfterItsCycles)
{
    const LfoTiming t{2 * kS, 4 * kS, 3 * kS, 5 * kS, 2};
    int32_t T = 0, C = 0;
    std::vector<float> out;
    for (int32_t tick = 0; tick < 100; ++tick)
        out.push_back(LfoTick(T, C, t, kS, [] { return 1.0f; }));
    // Delay 2, fade in over 4, hold past the peak, fade out over 5: 15 ticks a cycle.
    const std::vector<float> cycle = {0, 0, 0, 0.25f, 0.5f, 0.75f, 1, 1, 1, 1, 0.8f, 0.6f, 0.4f, 0.2f, 0};
    // The four times add up to 14 ticks, and the closing zero of the fade out makes the fifteenth.
    // Tick 2 is the fade in's own starting zero, so tick 3 gives 1/4 and tick 6 reaches 1. Two
    // cycles fill ticks 0 to 29; from tick 30 the output stays zero although the callback still
    // offers 1.
    for (size_t i = 0; i < 2 * cycle.size(); ++i)
        ASSERT_NEAR(out[i], cycle[i % cycle.size()], 1e-6f) << i;
    EXPECT_EQ(C, 2);
    for (size_t i = 2 * cycle.size(); i < out.size(); ++i)
        ASSERT_EQ(out[i], 0.0f) << i;
}

TEST(ZrpModulation, PadCorners)
{
    for (float w : PadCorners(0, 0.5f, 0.5f))
        EXPECT_FLOAT_EQ(w, 0.25f); // Linear
    for (float w : PadCorners(1, 0.5f, 0.5f))
        EXPECT_FLOAT_EQ(w, 0.5f); // Add
    // Unequal coordinates show which one feeds which corner. Corner 0 averages 1 - 0.2 and 0.9 to
    // 0.85, and corner 3 averages 1 - 0.9 and 0.2 to 0.15; with the two swapped, corner 0 would
    // give 0.15.
    const auto a = PadCorners(3, 0.2f, 0.9f);
    EXPECT_FLOAT_EQ(a[0], (0.8f + 0.9f) / 2);
    EXPECT_FLOAT_EQ(a[3], (0.1f + 0.2f) / 2);
}

TEST(ZrpModulation, PortaKeyHalfwayThroughTheGlide)
{
    Sources s;
    VoiceInput in;
    in.Key = 60;
    // 500 of 1000 along the way from 48 to 60 gives key 54. Source 5 reads the 6 keys still
    // missing as -0.1 and falls to 0 when the glide ends, while source 6 reads the gliding key
    // itself.
    in.PortaKey = GlidingKey(48.0f, 60.0f, 500.0f, 1000.0f);
    EXPECT_NEAR(s.Value(5, in), -0.1f, 1e-6f);
    EXPECT_NEAR(s.Value(6, in), 54.0f / 120.0f, 1e-6f);
    in.PortaKey = GlidingKey(48.0f, 60.0f, 1000.0f, 1000.0f);
    EXPECT_FLOAT_EQ(s.Value(5, in), 0.0f);
}

TEST(ZrpModulation, KeyAndVelocitySources)
{
    fnd::InitMidiUtils(); // the tables the program builds at start-up
    Sources s;
    VoiceInput in;
    in.Key = 72;
    in.Velocity = 96;
    struct Case {
        int32_t Source;
        float Want;
    };
    // For key 72, 0.2 equals 12/60 and 0.6 equals 72/120. Numbers that name no source, such as -1,
    // 162 and 2047, must read as 0 and not reach past the table.
    for (Case k : {Case{1, 0.2f},
                   {2, 0.6f},
                   {3, 0.5f},
                   {4, 96.0f / 127},
                   {10, 0.0f},
                   {17, 0.0f},
                   {18, 0.0f},
                   {19, 1.0f / 11},
                   {20, 6.0f / 11},
                   {0, 0.0f},
                   {162, 0.0f},
                   {2047, 0.0f},
                   {-1, 0.0f}}) {
        EXPECT_NEAR(s.Value(k.Source, in), k.Want, 1e-6f) << k.Source;
    }
    const float r = s.Value(59, in);
    EXPECT_GE(r, 0.0f);
    EXPECT_LT(r, 1.0f);
    EXPECT_NE(r, s.Value(59, in)); // a new number every call
}

TEST(ZrpModulation, CrossFadeGains)
{
    EXPECT_EQ(CrossFadeGains(0.5f), (std::array<float, 2>{1.0f, 1.0f}));
    EXPECT_EQ(CrossFadeGains(1.0f), (std::array<float, 2>{0.0f, 2.0f}));
    EXPECT_EQ(CrossFadeGains(0.0f), (std::array<float, 2>{2.0f, 0.0f}));
    // A straight line from 1 in the middle to 0 at the end would give 0.5 here, but 0.25 is
    // expected, so a linear rewrite fails on this line.
    EXPECT_FLOAT_EQ(CrossFadeGains(0.75f)[0], 1.0f - 0.75f);
}

// A card with both matrices and three destinations in each list.
struct MatrixCard {
    RoleMap Map;
    std::vector<float> Values;
    // Members are built in the order they are declared. State's initializer calls Placed, which
    // fills Map and Values, so both must stay above it.
    EngineState State;
    Sources Src;
    // The lambda reads Values through this, so State sees later changes without being told, but a
    // copied or moved card would leave it pointing at the old object.
    MatrixCard() : State(Placed(Map, Values), [this](int32_t p) { return Values[size_t(p)]; })
    {
        Src.Values.Lfo = {0.5f, -0.25f, 1.0f};
        Src.Values.MEnv[4] = 0.8f;
        Src.Values.Abcd[1] = 0.75f;
    }
    static const RoleMap& Placed(RoleMap& M, std::vector<float>& V)
    {
        // PlaceRun returns the next free index, which is where the second matrix begins. Build
        // comes after the runs, groups and destinations are in place.
        int32_t n = M.PlaceRun(kRoleMatrix1On, 1 + 3 * kMatrix1RowCount, 1);
        n = M.PlaceRun(kRoleMatrix2On, 1 + 3 * kMatrix2RowCount, n);
        M.SetGroup(Group::Matrix1, true);
        M.SetGroup(Group::Matrix2, true);
        for (int16_t d : {200, 201, 202}) {
            M.AddDest(d, "D" + std::to_string(d));
            M.AddDest2(d, "E" + std::to_string(d));
        }
        M.Build(300);
        V.assign(300, 0.0f);
        return M;
    }
    void Row(int32_t Matrix, int32_t Source, int32_t Dest, float Amount)
    {
        const int32_t b = Matrix == 1 ? kRoleMatrix1Rows : kRoleMatrix2Rows;
        Values[size_t(Map.ParamOf(Matrix == 1 ? kRoleMatrix1On : kRoleMatrix2On))] = 1;
        Values[size_t(Map.ParamOf(b))] = float(Source);
        Values[size_t(Map.ParamOf(b + 1))] = float(Dest);
        Values[size_t(Map.ParamOf(b + 2))] = Amount;
        // RunMatrix works on rows built from the parameters, so writing the values alone would
        // have no effect until they are rebuilt.
        State.BuildMatrixRows(Matrix);
    }
    std::vector<float> Run(int32_t Matrix)
    {
        std::vector<float> acc(300, 7.0f); // stale entries of untouched parameters stay
        VoiceInput in;
        in.Key = 72;
        RunMatrix(State.Matrices[size_t(Matrix - 1)], Map, Matrix, acc,
                  [&](int32_t s) { return Matrix == 1 ? Src.Matrix1Value(s, in) : Src.Value(s, in); });
        return acc;
    }
};

TEST(ZrpModulation, MatrixRoutings)
{
    struct Case {
        int32_t Matrix, Source, Dest;
        float Amount; // parameter value, LevelToLin(x 0.001)
        int32_t Param;
        float Want; // the parameter's entry; every other entry keeps its stale 7
    };
    const float full = LevelToLin(1.0f);
    const Case cases[] = {
        {1, 1, 1, 1000, 200, 0.5f * full},                            // LFO1
        {1, 3, 3, 1000, 202, 1.0f * full},                            // LFO3 to the third destination
        {1, 14, 2, 1000, 201, (72.0f / 127.0f - 0.5f) * 2.0f * full}, // MIDI Pitch
        {1, 12, 1, 1000, 200, 0.0f},                                  // Env1 of a voice that has not started
        {1, 1, 4, 1000, -1, 0.0f},                                    // beyond the list: writes nothing
        {1, 1, 0, 1000, -1, 0.0f},                                    // "---"
        {1, 0, 1, 1000, -1, 0.0f},                                    // no source
        {1, 32, 1, 1000, -1, 0.0f},                                   // beyond matrix 1's list
        {1, 1, 1, 0, -1, 0.0f},                                       // amount 0
        {2, 64, 2, 1000, 201, 0.8f * full},                           // MEnv5
        {2, 117, 3, 1000, 202, 0.75f * full},                         // B1
        {2, 162, 1, 1000, -1, 0.0f},                                  // beyond the source table
        {2, 2048, 1, 1000, -1, 0.0f},
        {2, 1, 12000, 1000, -1, 0.0f}, // beyond list 2
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.Matrix << " " << k.Source << " " << k.Dest << " " << k.Amount);
        MatrixCard c;
        c.Row(k.Matrix, k.Source, k.Dest, k.Amount);
        // A row that can write nothing leaves the matrix inactive. The Env1 case differs: it is
        // active and writes 0, which the stale 7 tells apart from an entry that was not written.
        EXPECT_EQ(c.State.Matrices[size_t(k.Matrix - 1)].IsActive, k.Param >= 0);
        const std::vector<float> acc = c.Run(k.Matrix);
        for (int32_t p = 0; p < 300; ++p)
            ASSERT_NEAR(acc[size_t(p)], p == k.Param ? k.Want : 7.0f, 1e-5f) << p;
    }
}

TEST(ZrpModulation, DividerRefreshesTheMatricesEveryNthTick)
{
    for (uint8_t divider : {uint8_t(1), uint8_t(4)}) {
        SCOPED_TRACE(int(divider));
        zrp_test::SineRig rig;
        rig.Card.ModulationDivider = divider;
        rig.Set(kRoleMatrix1On, 1);
        rig.Set(kRoleMatrix1Rows, 15); // RND
        rig.Set(kRoleMatrix1Rows + 1, 1);
        rig.Set(kRoleMatrix1Rows + 2, 1000);
        rig.On(60);
        // The row's destination 1 is the first filter's cutoff, so its accumulator entry shows the
        // random source. That source gives a new number per run, which makes a refresh visible as
        // a change.
        const size_t p = size_t(rig.P(kRoleFilter1 + kFltCutoffL));
        std::vector<float> seen;
        for (int32_t b = 0; b < 12; ++b) {
            rig.Card.ProcessBlock();
            seen.push_back(rig.Card.State->ModAccumulator[p]);
        }
        int32_t changes = 0;
        for (size_t i = 1; i < seen.size(); ++i)
            if (seen[i] != seen[i - 1]) ++changes;
        // The first tick always runs (the rows were rebuilt), then every divider-th: ticks 1, 5, 9.
        EXPECT_EQ(changes + 1, divider == 1 ? 12 : 3);
    }
}

} // namespace

#include "synthengine/arp_roles.h"
#include "synthengine/seq64_roles.h"

namespace {

// The test placement with the gate sequencers and one 64-step sequencer behind it.
class SequencerCard : public TRizudUdivZRPSynth<TDSPPLuginX> {
public:
    SequencerCard()
    {
        EffectName = "ZRP Sequencer Test";
        Kind = cards::kKindInstrument;
        SetUniqueId('z', 'S', 'q', '1');
        OldMaxVoices = 32;
        RoleMap probe;
        // The probe map is filled just to learn where the test placement ends. The parameter count
        // depends on that index and has to be set before the real map is built with it.
        const int32_t first = PlaceTestCardRoles(probe, 1);
        SetParameterCount(first + synth::kArpRoleCount + synth::kSeq64RoleCount);
        PlaceTestCardRoles(Roles, 1);
        Roles.Build(ParameterCount);
        ArpLayerEnabled = true;
        for (int32_t r = 0; r < synth::kArpRoleCount; ++r)
            ArpRoleIndex[size_t(r)] = int16_t(first + r);
        // The map is built from ArpRoleIndex, so the loop above has to fill it first.
        BuildArpParamMap();
        SequencerCount = 1;
        AssignSeq64ParamIndexes(-1, first + synth::kArpRoleCount + synth::kPlayerRoleCount);
        BuildSeq64ParamMap();
        BuildZRPParamMap();
    }
    std::unique_ptr<TVORNVoice> CreateVoice(int16_t) override { return std::make_unique<TZRPVoice<>>(); }
    bool ProcessBlock() override
    {
        Process();
        return true;
    }
    void Process() override { RenderZRPBlock<TZRPVoice<>>(); }
};

TEST(ZrpModulation, SequencerOutputsAreSources)
{
    SequencerCard card;
    card.Initialize();
    card.RequestPolyphony(2, false);
    card.ProcessBlock();
    card.SetParameter(card.ArpRoleIndex[synth::kSeqPower], 1);
    card.ProcessBlock(); // the pool the settings asked for
    TCardMidiEvent e;
    // 144 is the MIDI status byte for note on, channel 1.
    e.Kind = 144;
    e.Number = 60;
    e.Value = 100;
    card.NoteOn(e);
    TDSPSynthVoice* v = nullptr;
    for (int32_t b = 0; b < 40; ++b) {
        card.ProcessBlock();

        // The voice is looked up again after each block, as the one whose state is not free; a
        // single note is held, so there is no choice to make between several.
        for (auto& p : card.Voices)
            if (p->State != ::kVoiceFree) v = static_cast<TDSPSynthVoice*>(p.get());
        ASSERT_NE(v, nullptr);
        const auto& out = card.ModSources.Values;
        ASSERT_EQ(out.Seq[1], v->GateSeq1.GateOut) << b;
        ASSERT_EQ(out.Seq[4], v->GateSeq2.LevelOut) << b;
        ASSERT_EQ(out.Seq64[1], v->Seq64[0].GateOut) << b;
        ASSERT_EQ(out.Seq64[5], 1.0f); // the second 64-step sequencer is not there: gate 1
        // The input is left at its defaults, so the value for source 5 has to come from the stored
        // sequencer outputs.
        VoiceInput in;
        ASSERT_EQ(card.ModSources.Matrix1Value(5, in), out.Seq[1]); // "Seq1Gate"
    }
}

} // namespace
