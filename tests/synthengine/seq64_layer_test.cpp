// The 64-step sequencer layer: its role numbering as stored by programs, the fan-out to
// engine s of every voice, the amplitude routines with and without the gate sequencers,
// and old programs.
#include <gtest/gtest.h>

#include <cmath>

#include "plugins/vst_abi.h"
#include "support/layer_test_card.h"

namespace {
using namespace synth;
using synth_test::LayerTestCard;

// Set takes a role number and leaves the parameter index to P64, so the tests name a setting the
// way programs number it. V casts without a check, which holds only while the voices that Build
// makes are TDSPSynthVoice objects.
struct Card : LayerTestCard {
    explicit Card(int32_t Sequencers, bool Arp = true, int32_t Voices = 3) : LayerTestCard(Arp, Sequencers)
    {
        Initialize();
        Build(Voices);
    }
    void Set(int32_t Role, float V) { SetParameter(P64(Role), V); }
    TDSPSynthVoice& V(int32_t I) { return *static_cast<TDSPSynthVoice*>(Voice(I)); }
};

// Stored programs depend on these numbers, so they are written out rather than computed from the
// constants. Each sequencer takes 49 settings plus 64 steps of 5 values, 369 roles in all, and the
// first starts at 487: 487 + 4 * 369 = 1963 roles.
TEST(Seq64Roles, NumberingAndTableArePinned)
{
    EXPECT_EQ(kSeq64RoleCount, 1963);
    EXPECT_EQ(Seq64Role(0, 0), 487);
    EXPECT_EQ(Seq64Role(2, 48), 487 + 2 * 369 + 48);
    EXPECT_EQ(Seq64StepRole(1, 0, 0), 487 + 369 + 49);
    // The last role of the last sequencer: 487 + 3 * 369 + 49 + 63 * 5 + 4 = 1962, one below the
    // role count.
    EXPECT_EQ(Seq64StepRole(3, 63, 4), 1962);
    // R counts from the start of one sequencer, not from role 0. Step values sit at 49 + 5 * step
    // + value with the step counted from 0, while the names count from 1: 49 + 5 * 9 + 1 is the
    // length of the tenth step, "Len10", and 368 is the last value of step 64.
    const struct {
        int32_t Seq, R;
        const char* Name;
        int16_t Kind;
        int32_t Min, Max, Default;
    } rows[] = {
        {0, 0, "Seq64x1", 120, 0, 64, 0},
        {0, 1, "Seq64x1XMode", 102, 0, 128, 0},
        {1, 2, "Seq64x2", 8, 1, 64, 4},
        {1, 3, "Seq64x2Len", 8, 0, 1024, 30},
        {2, 11, "Sq64x3PtchM", 64, 0, 3, 0},
        {3, 14, "Sq64x4LvlAmt", 60, -200, 200, 100},
        {0, 18, "Seq64x1Unit", 116, 0, 64, 1},
        {0, 19, "Seq64x1ToPitch", 46, -400, 400, 0},
        {0, 25, "Seq64x1KeySig", 78, -8, 7, -8},
        {0, 29, "Seq64x1SeToPitchAdd", 75, -1502, 1502, 0},
        {0, 31, "Seq64x1SeLenXMul", 75, 0, 1502, 1000},
        {0, 42, "Seq64x1EnvType", 73, 0, 255, 1},
        {3, 48, "Seq64x4PtchEBase", 46, -200, 200, 100},
        {0, 49, "Seq64x1Step1", 8, -128, 128, 0},
        {0, 50, "Seq64x1Len1", 100, 0, 1000, 4},
        {1, 51, "Seq64x2Curve1", 59, 0, 1000, 500},
        {1, 52, "Seq64x2Center1", 59, 0, 1000, 500},
        {3, 368, "Seq64x4Amp64", 75, -1502, 1502, 1000},
        {2, 49 + 5 * 9 + 1, "Seq64x3Len10", 100, 0, 1000, 4},
    };
    for (const auto& r : rows) {
        const ArpRoleInfo i = Seq64RoleInfo(r.Seq, r.R);
        EXPECT_EQ(i.Name, r.Name) << r.R;
        EXPECT_EQ(i.Kind, r.Kind) << r.R;
        EXPECT_EQ(i.Min, r.Min) << r.R;
        EXPECT_EQ(i.Max, r.Max) << r.R;
        EXPECT_EQ(i.Default, r.Default) << r.R;
    }
    EXPECT_EQ(Seq64RoleInfo(0, 3).Step, 0.1f);
    // 369 is one past a sequencer's last role. It must give an empty name and not run on into the
    // next sequencer's first role.
    EXPECT_EQ(Seq64RoleInfo(0, 369).Name, "");
}

// Walks every role number on a card with one sequencer and on one with four, and checks that role
// to parameter and parameter to role undo each other. Roles that the card lacks must give -1.
TEST(Seq64Layer, PlacementAndMapsAgree)
{
    for (int32_t count : {1, 4}) {
        Card card(count);
        for (int32_t r = 0; r < kSeq64RoleCount; ++r) {
            // The test against the base has to come first, because integer division rounds toward
            // zero: role 200 gives (200 - 487) / 369 = 0, which would pass as sequencer 0. With
            // one sequencer, roles 487 to 855 are placed and 856 gives 1, so it is not.
            const bool placed = r >= kSeq64RoleBase && (r - kSeq64RoleBase) / kSeq64RolesPerSeq < count;
            const int32_t p = card.Seq64RoleIndex(r);
            // A mismatch ends the test here, since p is used as a parameter index below.
            ASSERT_EQ(p, placed ? LayerTestCard::P64(r) : -1) << r;
            if (!placed) continue;
            EXPECT_EQ(card.Seq64RoleOf(p), r);
            const ArpRoleInfo i =
                Seq64RoleInfo((r - kSeq64RoleBase) / kSeq64RolesPerSeq, (r - kSeq64RoleBase) % kSeq64RolesPerSeq);
            EXPECT_EQ(card.ParamInfo(p).Name, i.Name);
            EXPECT_EQ(card.GetParameterInt(p), i.Default) << r;
        }
        // Numbers from outside the layer give -1 too: a gate sequencer's parameter, a negative
        // index and the role one past the end.
        EXPECT_EQ(card.Seq64RoleOf(LayerTestCard::P(0)), -1);
        EXPECT_EQ(card.Seq64RoleOf(-1), -1);
        EXPECT_EQ(card.Seq64RoleIndex(kSeq64RoleCount), -1);
        EXPECT_FALSE(card.HasPlayers);
    }
}

// Sets one role of sequencer s and reads the result from engine s in all three voices. The rows
// also pin the scaling on the way: swing 60 becomes 0.6, an off-step gate of -200 becomes -1, a
// curve of 250 becomes 0.25, and a length of 0.04 arrives as 0.1.
TEST(Seq64Layer, ChangesReachEngineSOfEveryVoice)
{
    Card card(4);
    using Get = float (*)(const TDSPSequencer64&);
    // Read is a plain function pointer, so the lambdas in the rows can't capture anything and see
    // only the engine they are handed.
    const struct {
        int32_t Seq, R;
        float Value;
        Get Read;
        float Expected;
    } rows[] = {
        {0, kS64Steps, 16, [](const TDSPSequencer64& s) { return float(s.Steps); }, 16},
        {1, kS64Len, 0.04f, [](const TDSPSequencer64& s) { return s.StepLength; }, 0.1f},
        {2, kS64Swing, 60, [](const TDSPSequencer64& s) { return s.Swing; }, 0.6f},
        {3, kS64StpOffGate, -200, [](const TDSPSequencer64& s) { return s.OffStepGate; }, -1.0f},
        {0, kS64XMode, 3, [](const TDSPSequencer64& s) { return float(s.XMode); }, 3},
        {1, kS64Unit, 5, [](const TDSPSequencer64& s) { return float(s.Unit); }, 5},
        {2, kS64SeToGate, 1000, [](const TDSPSequencer64& s) { return s.StepEnvToGate; }, 1.0f},
        {3, kS64SeToPitchAdd, 0, [](const TDSPSequencer64& s) { return s.StepEnvPlusPitch; }, LevelToLin(0.0f)},
        {0, kS64SeAmpMul, 500, [](const TDSPSequencer64& s) { return s.StepEnvAmpMul; }, LevelToLin(0.5f)},
        {1, kS64GtEnvAmt, -400, [](const TDSPSequencer64& s) { return s.GateEnvAmount; }, -4.0f},
        {2, 49 + 5 * 63 + kS64StepLen, 1000, [](const TDSPSequencer64& s) { return float(s.StepTable[63].LengthCode); },
         1000},
        {3, 49 + 5 * 5 + kS64StepLevel, -128, [](const TDSPSequencer64& s) { return float(s.StepTable[5].RawValue); },
         -128},
        {0, 49 + 5 * 2 + kS64StepCurve, 250, [](const TDSPSequencer64& s) { return s.StepTable[2].Curve; }, 0.25f},
    };
    for (const auto& r : rows) {
        card.Set(Seq64Role(r.Seq, r.R), r.Value);
        for (int32_t v = 0; v < 3; ++v) {
            EXPECT_NEAR(r.Read(card.V(v).Seq64[size_t(r.Seq)]), r.Expected, 1e-5f) << r.Seq << "/" << r.R;
            // The other engines keep the declared default.
            const int32_t other = (r.Seq + 1) % kSeq64MaxSequencers;
            // The first row sets 16 steps on engine 0, and engine 1 must still have 4. The default
            // of 4 is known for this setting, so the neighbour is compared for this row alone.
            if (r.R == kS64Steps) {
                EXPECT_EQ(card.V(v).Seq64[size_t(other)].Steps, 4);
            }
        }
    }
    // The pitch amount is kept once on the card, indexed by sequencer, and not in each voice's
    // engine. 250 is stored as 2.5, and the entry of sequencer 0 stays at zero.
    card.Set(Seq64Role(2, kS64ToPitch), 250);
    EXPECT_FLOAT_EQ(card.PitchAmount[2], 2.5f);
    EXPECT_EQ(card.PitchAmount[0], 0.0f);
}

// The rows fit one rule. Taking the engines in the order Arp1, Arp2, S0, S1, each one with power 1
// adds its output. A powered engine with another value adds 1 if it is the first powered one, and
// nothing otherwise. So {4, 1, 0, 2} gives 1 + 0.25 = 1.25, {1, 3, 1, 0} gives 0.5 + 0.125 =
// 0.625, and with all powers off the gain is 1.
TEST(Seq64Layer, AmplitudeRoutines)
{
    // Outputs: gate sequencers 0.5 and 0.25, 64-step engines 0.125 and 0.0625.
    const struct {
        int32_t Arp1, Arp2, S0, S1;
        float Gain;
    } rows[] = {
        {0, 0, 0, 0, 1.0f},    {0, 0, 1, 0, 0.125f},  {0, 0, 2, 0, 1.0f},   {0, 0, 2, 1, 1.0625f},
        {0, 0, 1, 1, 0.1875f}, {0, 0, 0, 1, 0.0625f}, {0, 0, 1, 2, 0.125f}, {1, 0, 1, 0, 0.625f},
        {3, 0, 1, 0, 1.125f},  {1, 1, 1, 0, 0.875f},  {1, 3, 1, 0, 0.625f}, {0, 1, 1, 0, 0.375f},
        {0, 4, 1, 1, 1.1875f}, {1, 0, 0, 0, 0.5f},    {4, 1, 0, 2, 1.25f},  {0, 1, 2, 0, 0.25f},
    };
    // One card serves all rows, so each row has to write all four powers; a power left out would
    // carry over from the row before.
    Card card(2);
    auto& v = card.V(0);
    const int32_t n = card.Frames();
    for (const auto& r : rows) {
        card.SetParameter(LayerTestCard::P(kSeqPower), float(r.Arp1));
        // The second gate sequencer repeats the roles of the first, 69 places further on.
        card.SetParameter(LayerTestCard::P(69 + kSeqPower), float(r.Arp2));
        card.Set(Seq64Role(0, kS64Power), float(r.S0));
        card.Set(Seq64Role(1, kS64Power), float(r.S1));
        // The count takes in any 64-step sequencer whose power is above zero, also one with power
        // 2 that adds no output of its own. The gate sequencers' powers don't enter into it.
        EXPECT_EQ(card.ActiveCount, int32_t(r.S0 > 0) + int32_t(r.S1 > 0));
        // GateSeq1.OutputBlock is both an input of the gain routine and the place where its result
        // lands, so the blocks must be filled again for every row.
        const std::pair<float*, float> fills[] = {{v.GateSeq1.OutputBlock, 0.5f},
                                                  {v.GateSeq2.OutputBlock, 0.25f},
                                                  {v.Seq64[0].OutputBlock, 0.125f},
                                                  {v.Seq64[1].OutputBlock, 0.0625f}};
        for (const auto& [block, value] : fills)
            std::fill(block, block + n, value);
        // The level starts at 0.5 and rises by 0.01 a sample, and the routine multiplies it by the
        // summed gain. For {1, 1, 1, 0} the first sample is 0.875 * 0.5 = 0.4375. Looking at the
        // last sample as well shows that the ramp runs through the whole block.
        card.RunVoiceGain(v, 0.5f, 0.01f, n);
        for (int32_t i : {0, n - 1})
            EXPECT_NEAR(v.GateSeq1.OutputBlock[i], r.Gain * (0.5f + 0.01f * float(i)), 1e-5f)
                << r.Arp1 << r.Arp2 << r.S0 << r.S1 << " at " << i;
    }
}

// Renders two held notes through gate sequencer 1 on a card with the given number of 64-step
// sequencers. Their powers are left at the default of 0, so the number alone must not change a
// sample.
std::vector<float> Seq1Render(int32_t Sequencers)
{
    Card card(Sequencers);
    card.SetParameter(LayerTestCard::P(kSeqPower), 1);
    card.SetParameter(LayerTestCard::P(kSeqSteps), 4);
    card.SetParameter(LayerTestCard::P(kSeqUnit), 0);
    card.SetParameter(LayerTestCard::P(kSeqLen), 20);
    card.SetParameter(LayerTestCard::P(kSeqFirstStep + 1), -64);
    card.ReceiveConnectedMidi({144, 57, 100, 0});
    card.ReceiveConnectedMidi({144, 64, 100, 0});
    return card.Render(150);
}

// The card picks its gain routine from the powers. Turning sequencer 4 on must replace the routine
// for gate sequencer 1 alone, and turning it off must bring that one back.
TEST(Seq64Layer, AllPowersOffLeaveTheGateSequencersAlone)
{
    Card card(4);
    card.SetParameter(LayerTestCard::P(kSeqPower), 1);
    EXPECT_EQ(card.VoiceGainRoutine, &Card::GainSeq1);
    card.Set(Seq64Role(3, kS64Power), 1);
    EXPECT_NE(card.VoiceGainRoutine, &Card::GainSeq1);
    card.Set(Seq64Role(3, kS64Power), 0);
    EXPECT_EQ(card.VoiceGainRoutine, &Card::GainSeq1);
    const auto plain = Seq1Render(0);
    // Compared sample for sample with no tolerance: having the layer present but switched off may
    // not alter even the rounding.
    EXPECT_EQ(Seq1Render(4), plain);
    float peak = 0;
    for (float s : plain)
        peak = std::max(peak, std::fabs(s));
    // Two silent renders would be equal as well, so the sound must be clearly there.
    EXPECT_GT(peak, 0.1f);
}

// Programs of version 11 and below get the layer's defaults, 4 steps and a step level of 1000,
// while version 12 keeps what it stored. Both values are first set away from their defaults, so a
// reset can be told from a value left alone.
TEST(Seq64Layer, OldProgramsLoadTheDefaults)
{
    for (int32_t version : {11, 5, 12}) {
        Card card(2);
        const int32_t steps = LayerTestCard::P64(Seq64Role(1, kS64Steps));
        const int32_t level = LayerTestCard::P64(Seq64StepRole(0, 7, kS64StepAmp));
        card.SetProgramParameter(0, steps, 33);
        card.SetProgramParameter(0, level, -700);
        card.UpgradeProgram(0, version);
        EXPECT_EQ(card.GetProgramParameter(0, steps), version <= 11 ? 4 : 33) << version;
        EXPECT_EQ(card.GetProgramParameter(0, level), version <= 11 ? 1000 : -700) << version;
    }
}

} // namespace

namespace {

// The song as a card sees it: 120 BPM, playing, its position moved on by the test.
struct PlayingSong : cards::SongLink {
    int32_t BeatsPerMeasure() const override { return 4; }
    int32_t BeatValue() const override { return 4; }
    double Tempo() const override { return 120; }
    double Tempo2() const override { return 120; }
    int32_t Key() const override { return 0; }
    bool Playing() const override { return true; }
    // Ticks at 120 to the quarter note: a ppqPos of 2.5 is tick 300. Deriving the position from
    // Time keeps it in step with SongTimeInfo.
    double Position() const override { return Time.ppqPos * 120; }
    void SetModified() override {}
    // Hands out a pointer to the song's own member, so a change to ppqPos is seen through a
    // pointer obtained earlier.
    const VstTimeInfo* SongTimeInfo() const override { return &Time; }
    VstTimeInfo Time{};
};

// Sample offsets at which each voice's amplitude envelope opens, block by block, while a
// chord is held through 64-step sequencer 1 with the song playing at 120 BPM.
std::vector<std::vector<int32_t>> GatedChordOnsets()
{
    // Declared before the card, so it is destroyed after it: the card holds a pointer to the song.
    PlayingSong song;
    Card card(1, true, 4);
    card.Set(Seq64Role(0, kS64Power), 1);
    card.Set(Seq64Role(0, kS64Steps), 8);
    // Steps 0, 2 and 4 get a length and the others get 0. The k < 6 leaves step 6 silent too,
    // which makes the pattern uneven, so an onset on the wrong step shows up in the tick list.
    for (int32_t k = 0; k < 8; ++k)
        card.Set(Seq64StepRole(0, k, kS64StepLen), k % 2 == 0 && k < 6 ? 4.0f : 0.0f);
    card.Sequencer = &song;
    // Milliseconds per tick at 120 BPM and 120 ticks a quarter: 60000 / 120 / 120, about 4.17.
    card.MsPerTick = 60000.0f / 120.0f / 120.0f;
    for (int16_t key : {60, 64, 67})
        card.ReceiveConnectedMidi({144, key, 100, 0});
    const int32_t n = card.Frames();
    // 120 BPM is two quarters a second, so a block of 44 samples at 44100 Hz moves the song on by
    // about 0.002 quarters.
    const double quartersPerBlock = 2.0 * double(n) / double(card.Info->SampleRate);
    std::vector<std::vector<int32_t>> onsets(4);
    std::vector<bool> high(4, false);
    // 2100 blocks of 44 samples last about 2.095 seconds. The pattern of 240 ticks lasts one
    // second, so the run holds two full passes and the start of a third, but ends before the onset
    // at tick 540.
    for (int32_t b = 0; b < 2100; ++b) {
        // The block is rendered before the song moves on, so block b sees the position of its own
        // first sample and the first block starts at zero.
        card.Render(1);
        song.Time.ppqPos += quartersPerBlock;
        for (int32_t v = 0; v < 4; ++v) {
            // The voice's finished amplitude is read from GateSeq1.OutputBlock, where the gain
            // routine leaves it, although gate sequencer 1 is off here. A free voice is passed
            // over, as its block may hold old values.
            const bool now = card.V(v).State != kVoiceFree && card.V(v).GateSeq1.OutputBlock[0] > 0.5f;
            // Only a change from low to high counts, so a gate that stays open over many blocks
            // gives a single onset, dated by the first sample of its block.
            if (now && !high[size_t(v)]) onsets[size_t(v)].push_back(b * n);
            high[size_t(v)] = now;
        }
    }
    // The voices that took the three keys.
    std::erase_if(onsets, [](const auto& List) { return List.empty(); });
    return onsets;
}

// The pattern repeats after 8 * 30 = 240 ticks, so the onsets at 0, 60 and 120 come back at 240,
// 300 and 360, and 480 opens the third pass.
TEST(Seq64Layer, GatesOfAHeldChordStartOnTheirTicks)
{
    const auto all = GatedChordOnsets();
    ASSERT_EQ(all.size(), 3u);
    // Steps 1, 3 and 5 of an 8-step pattern of 30 ticks; 120 ticks a quarter at 120 BPM and
    // 44.1 kHz; onsets fall on 1 ms blocks of 44 samples.
    const struct {
        int32_t Tick;
    } rows[] = {{0}, {60}, {120}, {240}, {300}, {360}, {480}};
    for (const auto& onsets : all) {
        ASSERT_EQ(onsets.size(), std::size(rows)) << ::testing::PrintToString(onsets);
        for (size_t i = 0; i < onsets.size(); ++i) {
            // Tick 60 falls at 60 / 240 = 0.25 seconds, sample 11025. Onsets are only known to a
            // block, so 11000 and 11044 both pass with the tolerance of 44.
            const double at = double(rows[i].Tick) * (60.0 / 120.0 / 120.0) * 44100.0;
            EXPECT_NEAR(double(onsets[i]), at, 44.0) << rows[i].Tick;
        }
        // All notes of the chord must open in the same block, which is stricter than each one
        // being near its tick.
        EXPECT_EQ(onsets, all[0]);
    }
    // A second run with a new card and song must give the same onsets.
    EXPECT_EQ(GatedChordOnsets(), all);
}

} // namespace

namespace {

// The NRPN number mapped to a parameter; -1 none.
int32_t NrpnOf(const Card& C, int32_t Index)
{
    // NRPN numbers have 14 bits, hence 16384 of them. The search goes upward, so a parameter
    // mapped more than once gives its lowest number. Numbers without a mapping return null and are
    // skipped.
    for (int32_t n = 0; n < 16384; ++n)
        if (const TCCMapping* m = C.CtrlMap->GetController(cards::kKindNRPN, n))
            for (const TParamCtrl& t : m->Targets)
                if (t.TargetKind == cards::kTargetParameter && t.Target == Index) return n;
    return -1;
}

// The numbers must rise in the order of the list, gate sequencers first, but need not be
// consecutive.
TEST(Seq64Layer, DefaultNRPNsFollowTheLayers)
{
    Card card(2);
    std::vector<int32_t> order;
    for (int32_t s = 0; s < 2; ++s)
        for (int32_t r : {kSeqPower, kSeqLen, kSeqLenF, kSeqSwing, kSeqGlide})
            order.push_back(LayerTestCard::P(s * kSeqRoleCount + r));
    for (int32_t s = 0; s < 2; ++s)
        for (int32_t r : {kS64Power, kS64Len, kS64LenF, kS64Swing, kS64Glide})
            order.push_back(LayerTestCard::P64(Seq64Role(s, r)));
    int32_t previous = -1;
    for (int32_t p : order) {
        const int32_t n = NrpnOf(card, p);
        // This also catches a parameter without a number: -1 is never above the previous value,
        // not even for the first entry, where previous starts at -1.
        EXPECT_GT(n, previous) << card.ParamInfo(p).Name;
        previous = n;
    }
    // Neither a third sequencer, which this card of two doesn't have, nor a setting outside the
    // list, such as the step count, gets a number.
    EXPECT_EQ(NrpnOf(card, LayerTestCard::P64(Seq64Role(2, kS64Power))), -1);
    EXPECT_EQ(NrpnOf(card, LayerTestCard::P(kSeqSteps)), -1);
}

} // namespace

namespace {

// The editor flag and size are set before Initialize because the tests look for pages and buttons
// right after construction, with no further call to build them. Build isn't called, so no voices
// are asked for.
struct EditorCard : LayerTestCard {
    EditorCard(int32_t Sequencers, bool Players) : LayerTestCard(true, Sequencers, Players)
    {
        HasEditorFlag = true;
        EditorWidth = 800;
        EditorHeight = 500;
        Initialize();
    }
};

// Buttons stand 60 apart. With players, the Rozu button takes position 0 and page 0, which moves
// each sequencer one place and one page on: two sequencers then sit at 60 and 120 with pages 1 and
// 2.
TEST(Seq64Layer, PageButtonsWithAndWithoutPlayers)
{
    const struct {
        int32_t Sequencers;
        bool Players;
        std::vector<int32_t> Lefts;
    } rows[] = {{1, false, {0}}, {1, true, {60}}, {4, false, {0, 60, 120, 180}}, {2, true, {60, 120}}};
    for (const auto& r : rows) {
        EditorCard card(r.Sequencers, r.Players);
        const int32_t first = r.Players ? 1 : 0;
        if (r.Players) {
            ASSERT_NE(card.RozuPageButton, nullptr);
            EXPECT_EQ(card.RozuPageButton->Left, 0);
            EXPECT_EQ(card.RozuPageButton->PageIndex, 0);
            EXPECT_EQ(card.Panels[size_t(card.ArpPanel)]->Parent, card.Panels[size_t(card.RozuPanel)]);
        } else {
            EXPECT_EQ(card.RozuPageButton, nullptr);
            EXPECT_EQ(card.RozuPanel, -1);
        }
        // Runs over the largest number of sequencers and not just those on the card, so the unused
        // button slots are checked to be null.
        for (int32_t s = 0; s < kSeq64MaxSequencers; ++s) {
            if (s >= r.Sequencers) {
                EXPECT_EQ(card.SeqPageButtons[size_t(s)], nullptr);
                continue;
            }
            const auto* b = card.SeqPageButtons[size_t(s)];
            ASSERT_NE(b, nullptr);
            EXPECT_EQ(b->Caption, "Seq64x" + std::to_string(s + 1));
            EXPECT_EQ(b->Left, r.Lefts[size_t(s)]) << r.Sequencers << r.Players;
            EXPECT_EQ(b->PageIndex, first + s);
            // SeqPanels holds indexes into Panels, not panels. Button and panel must carry the
            // same page index, since that is what links them.
            const TSPThemeGUIPanel* panel = card.Panels[size_t(card.SeqPanels[size_t(s)])];
            EXPECT_EQ(panel->PageIndex, first + s);
            EXPECT_EQ(panel->Height, 400);
        }
    }
}

// Opens the popups through their fill callbacks, as a click would, and runs one command to see
// that it reaches the right sequencer.
TEST(Seq64Layer, PagesCarryTheStepMenus)
{
    EditorCard card(2, true);
    ASSERT_NE(card.RozuMenuButtons[0], nullptr);
    EXPECT_EQ(card.RozuMenuButtons[0]->Caption, "Compose");
    EXPECT_EQ(card.RozuMenuButtons[1]->Left, 716);
    TMenuItemModel rozu;
    card.RozuMenuButtons[1]->OnFillMenu(nullptr, rozu, true);
    ASSERT_FALSE(rozu.Items.empty());
    EXPECT_EQ(rozu.Items[0]->Caption, "Reset");
    const auto& second = card.SeqMenuButtons[1];
    const char* captions[] = {"Compose", "Alter", "Cmd"};
    for (int32_t i = 0; i < 3; ++i) {
        ASSERT_NE(second[size_t(i)], nullptr);
        EXPECT_EQ(second[size_t(i)]->Caption, captions[i]);
        EXPECT_EQ(second[size_t(i)]->Top, 2 + 17 * i);
        // The tag is the sequencer counted from 0, so 1 stands for the second one on all three of
        // its buttons.
        EXPECT_EQ(second[size_t(i)]->Tag, 1);
    }
    TMenuItemModel alter;
    second[1]->OnFillMenu(nullptr, alter, true);
    for (const auto& item : alter.Items)
        if (item->Caption == "Transpose Up") item->OnClick(*item);
    // Step 8 goes from its default of 0 to 1 although only 4 steps play by default, so the command
    // reaches past the playing steps. The same step of the first sequencer stays at 0.
    EXPECT_EQ(card.GetParameterInt(LayerTestCard::P64(Seq64StepRole(1, 7, 0))), 1);
    EXPECT_EQ(card.GetParameterInt(LayerTestCard::P64(Seq64StepRole(0, 7, 0))), 0);
}

} // namespace
