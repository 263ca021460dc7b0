#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

#include "cards/zrp/zrp_test_card.h"
#include "dsp/mp_envelope_data.h"
#include "foundation/global_section.h"
#include "dsp/value_maps.h"
#include "lock_scope.h"
#include "render_scope.h"
#include "support/program_change_in_block.h"
#include "test_files.h"

namespace {

using namespace zrp;

// The test placement with the modulation envelopes and value maps.
class EnvelopeCard : public TRizudUdivZRPSynth<TDSPPLuginX> {
public:
    EnvelopeCard()
    {
        EffectName = "ZRP Envelope Test";
        Kind = cards::kKindInstrument;
        SetUniqueId('z', 'E', 'v', '1');
        OldMaxVoices = 32;
        RoleMap probe;
        SetParameterCount(Place(probe));
        Place(Roles);
        BuildZRPParamMap();
    }
    static int32_t Place(RoleMap& M)
    {
        int32_t p = PlaceTestCardRoles(M, 1);
        p = M.PlaceRun(kRoleModEnvs, kModEnvCount * kEnvRoles + 2 * kValueMapCount, p);
        M.SetGroup(Group::ExtendedMod, true);
        M.Build(p);
        return p;
    }
    std::unique_ptr<TVORNVoice> CreateVoice(int16_t) override { return std::make_unique<TZRPVoice<>>(); }
    bool ProcessBlock() override
    {
        Resume(); // a changed program applies here
        Process();
        Suspend();
        return true;
    }
    void Process() override { RenderZRPBlock<TZRPVoice<>>(); }
    // The copy the block plays.
    using TRizudUdivZRPSynth::PointedShapes;

    void Set(int32_t Role, float V) { SetParameter(Roles.ParamOf(Role), V); }
    void Note(int16_t Key, bool On = true)
    {
        TCardMidiEvent e;
        e.Kind = On ? 144 : 128;
        e.Number = Key;
        e.Value = 100;
        On ? NoteOn(e) : NoteOff(e);
    }
    TZRPVoice<>& V(int32_t I) { return static_cast<TZRPVoice<>&>(*Voices[size_t(I)]); }
    // The voice playing Key.
    TZRPVoice<>& Playing(int16_t Key)
    {
        for (auto& v : Voices)
            if (v->State != ::kVoiceFree && v->Key == Key) return static_cast<TZRPVoice<>&>(*v);
        throw std::runtime_error("no voice plays the key");
    }
};

// A slowly rising shape, so a play state's value grows with the note.
void Rising(TMPEnvelopeData& E) { E.SetCaption("rise"); }

// A card's rate is the process's: the tests after these find the default one.
constexpr int32_t kRatesEndingAtTheDefault[] = {48000, 96000, 44100};

using Points = std::vector<std::pair<int32_t, float>>;
Points PointsOf(const TMPEnvelopeData& E)
{
    Points p;
    for (int32_t i = 0; i < E.Count(); ++i)
        p.push_back({E.GetPoint(i)->Time, E.GetPoint(i)->Level});
    return p;
}

// The voice plays a copy of the editor's shape, never the object an editor changes.
void ExpectPlaysACopyOf(const TMPEnvelopeData* Played, const TMPEnvelopeData& Edited)
{
    ASSERT_NE(Played, nullptr);
    EXPECT_NE(Played, &Edited);
    EXPECT_EQ(PointsOf(*Played), PointsOf(Edited));
    EXPECT_EQ(Played->Caption, Edited.Caption);
}

struct Rig {
    EnvelopeCard C;
    explicit Rig(int32_t Rate = 44100)
    {
        C.Initialize();
        C.SetSampleRate(Rate, -1);
        C.RequestPolyphony(4, false);
        C.Set(kRoleVoices, 4);
        C.ProcessBlock();
    }
};

TEST(ZrpEnvelopes, ModulationEnvelopesPlayTheirShapeInEveryVoice)
{
    Rig r;
    ProgramData& d = *r.C.ProgramExtras(r.C.CurrentProgram);
    Rising(*d.ModEnv(4, true));
    r.C.PublishShapes();
    const int32_t e5 = kRoleModEnvs + 4 * kEnvRoles;
    r.C.Set(e5 + kMEnvPower, 1);
    r.C.Set(e5 + kMEnvAmp, 50);
    EXPECT_EQ(r.C.State->ModEnvsToRun, 5);
    r.C.ProcessBlock(); // the block takes the copy
    ExpectPlaysACopyOf(r.C.V(0).MPStatesA[4].Envelope, *d.ModEnv(4));
    r.C.Note(60);
    for (int32_t b = 0; b < 50; ++b)
        r.C.ProcessBlock();
    const TMPEnvState& st = r.C.Playing(60).MPStatesA[4];
    EXPECT_FLOAT_EQ(r.C.ModSources.Values.MEnv[4], st.Level * 0.5f);
    EXPECT_EQ(r.C.ModSources.Values.MEnv[3], 0.0f); // no shape
    r.C.Set(e5 + kMEnvPower, 0);
    EXPECT_EQ(r.C.State->ModEnvsToRun, 0);
}

TEST(ZrpEnvelopes, ValueMapsReadRawFirstEnvelopesAndScaledLaterOnes)
{
    Rig r;
    ProgramData& d = *r.C.ProgramExtras(r.C.CurrentProgram);
    for (int32_t e : {4, 24}) {
        Rising(*d.ModEnv(e, true));
        const int32_t b = kRoleModEnvs + e * kEnvRoles;
        r.C.Set(b + kMEnvPower, 1);
        r.C.Set(b + kMEnvAmp, 25);
    }
    for (int32_t m : {0, 1}) {
        TSignedValueMap& map = *d.Map(m, true);
        for (int32_t k = 0; k < 128; ++k)
            map.Values[size_t(k)] = float(k) / 127.0f;
        r.C.Set(kRoleValueMaps + 2 * m + 1, 1000); // amplitude 1
    }
    r.C.Set(kRoleValueMaps, 64);     // map 1 reads MEnv5
    r.C.Set(kRoleValueMaps + 2, 84); // map 2 reads MEnv25
    r.C.PublishShapes();
    r.C.Note(60);
    for (int32_t b = 0; b < 200; ++b)
        r.C.ProcessBlock();
    const auto& out = r.C.ModSources.Values;
    const auto& v = r.C.Playing(60);
    ASSERT_GT(v.MPStatesA[4].Output, 0.1f);
    EXPECT_FLOAT_EQ(out.Map[0], d.Map(0)->ValueAtPosition(v.MPStatesA[4].Output)); // the raw value
    EXPECT_FLOAT_EQ(out.Map[1], d.Map(1)->ValueAtPosition(out.MEnv[24]));          // the scaled output
    EXPECT_NE(out.Map[0], out.Map[1]);
}

TEST(ZrpEnvelopes, NewNoteResetTwoRestartsOnNotesThatAreNotLegato)
{
    Rig r;
    ProgramData& d = *r.C.ProgramExtras(r.C.CurrentProgram);
    Rising(*d.ModEnv(0, true));
    r.C.PublishShapes();
    r.C.Set(kRoleModEnvs + kMEnvPower, 1);
    r.C.Set(kRoleModEnvs + kMEnvReset, 2);
    r.C.Note(60);
    for (int32_t b = 0; b < 30; ++b)
        r.C.ProcessBlock();
    TZRPVoice<>& first = r.C.Playing(60);
    ASSERT_GT(first.MPStatesA[0].Position, 0.0f);
    r.C.Note(62); // another voice: the first one's state starts again
    EXPECT_EQ(first.MPStatesA[0].Position, 0.0f);
    for (int32_t b = 0; b < 30; ++b)
        r.C.ProcessBlock();
    ASSERT_GT(first.MPStatesA[0].Position, 0.0f);
    r.C.Set(kRoleLegato, 1);
    r.C.Note(64); // legato: taken over by the youngest voice, no restart elsewhere
    EXPECT_GT(first.MPStatesA[0].Position, 0.0f);
}

// A note reaches the card in its block, which owns the voices: the envelopes it restarts in
// the other voices add no lock to the note's own.
TEST(ZrpEnvelopes, RestartsOnANewNoteTakeNoLock)
{
    size_t taken[2] = {};
    for (const int32_t reset : {0, 2}) {
        Rig r;
        ProgramData& d = *r.C.ProgramExtras(r.C.CurrentProgram);
        for (int32_t e = 0; e < 8; ++e) {
            Rising(*d.ModEnv(e, true));
            r.C.Set(kRoleModEnvs + e * kEnvRoles + kMEnvPower, 1);
            r.C.Set(kRoleModEnvs + e * kEnvRoles + kMEnvReset, float(reset));
        }
        r.C.PublishShapes();
        r.C.Note(60);
        for (int32_t b = 0; b < 30; ++b)
            r.C.ProcessBlock();
        TZRPVoice<>& first = r.C.Playing(60);
        ASSERT_GT(first.MPStatesA[7].Position, 0.0f);
        {
            const tlv_test::LockScope locks({&GlobalSection});
            r.C.Note(62);
            taken[reset / 2] = locks.Count(&GlobalSection) + locks.Others();
        }
        EXPECT_EQ(first.MPStatesA[7].Position == 0.0f, reset == 2);
    }
    EXPECT_EQ(taken[1], taken[0]);
}

TEST(ZrpEnvelopes, AProgramChangePublishesThatProgramsShapes)
{
    Rig r;
    TMPEnvelopeData* mine = r.C.ProgramExtras(1)->ModEnv(2, true);
    mine->AddPoint(0.25f, 100.0f);
    r.C.ProgramExtras(0)->ModEnv(2, true);
    r.C.SetProgram(1);
    r.C.ProcessBlock(); // the block start applies the new program
    for (auto& v : r.C.Voices)
        ExpectPlaysACopyOf(static_cast<TDSPSynthVoice&>(*v).MPStatesA[2].Envelope, *mine);
    r.C.SetProgram(2); // no shapes there
    r.C.ProcessBlock();
    EXPECT_EQ(r.C.V(0).MPStatesA[2].Envelope, nullptr);
}

// A program file saved with a drawn shape, loaded over a program with other shapes, maps and
// texts, plays what was saved: the slot keeps nothing of its old program.
TEST(ZrpEnvelopes, AProgramLoadedOverAnotherPlaysAsSaved)
{
    for (int32_t rate : {44100, 48000, 96000}) {
        SCOPED_TRACE(rate);
        tlv_test::TempDir dir;
        const std::string file = dir.File("saved.fxp");
        const int32_t e3 = kRoleModEnvs + 2 * kEnvRoles, e5 = kRoleModEnvs + 4 * kEnvRoles;
        Rig saved(rate), loaded(rate);
        for (Rig* r : {&saved, &loaded}) {
            r->C.Set(e3 + kMEnvPower, 1);
            r->C.Set(e3 + kMEnvAmp, 50);
            r->C.Set(e5 + kMEnvPower, 1);
            r->C.Set(e5 + kMEnvAmp, 50);
        }
        saved.C.SetProgramName(0, "Saved");
        saved.C.ProgramExtras(0)->ModEnv(2, true)->SetLFOSpeed(0.5f);
        saved.C.PublishShapes();
        ASSERT_TRUE(saved.C.SaveProgramFile(file));

        ProgramData& old = *loaded.C.ProgramExtras(0);
        old.ModEnv(4, true)->SetLFOSpeed(0.25f);
        old.Map(3, true)->Values[0] = 0.5f;
        old.Texts[1] = "old";
        loaded.C.PublishShapes();
        ASSERT_TRUE(loaded.C.LoadProgramFile(file));
        EXPECT_EQ(loaded.C.GetProgramName(0), "Saved");
        EXPECT_EQ(old.Map(3), nullptr);
        EXPECT_EQ(old.Texts[1], "");

        saved.C.Note(60);
        loaded.C.Note(60);
        float heard = 0;
        for (int32_t b = 0; b < 40; ++b) {
            saved.C.ProcessBlock();
            loaded.C.ProcessBlock();
            for (int32_t e : {2, 4})
                ASSERT_EQ(loaded.C.ModSources.Values.MEnv[size_t(e)], saved.C.ModSources.Values.MEnv[size_t(e)])
                    << "envelope " << e + 1 << ", block " << b;
            heard = std::max(heard, std::fabs(saved.C.ModSources.Values.MEnv[2]));
        }
        EXPECT_GT(heard, 0.0f); // the saved shape is heard
    }
}

// "Set Parameter Defaults" leaves no drawn shape of the program behind.
TEST(ZrpEnvelopes, DefaultsDropTheProgramsShapes)
{
    Rig r;
    ProgramData& d = *r.C.ProgramExtras(r.C.CurrentProgram);
    d.ModEnv(4, true)->SetLFOSpeed(0.25f);
    d.Texts[0] = "old";
    r.C.PublishShapes();
    r.C.ProcessBlock();
    ASSERT_NE(r.C.V(0).MPStatesA[4].Envelope, nullptr);
    r.C.ResetAllParameters();
    EXPECT_EQ(d.ModEnv(4), nullptr);
    EXPECT_EQ(d.Texts[0], "");
    r.C.ProcessBlock();
    EXPECT_EQ(r.C.V(0).MPStatesA[4].Envelope, nullptr);
}

// The window thread draws a shape and writes a map over and over while another thread renders
// blocks: no block allocates or waits on a lock, each plays one whole copy (a map of one value
// throughout and the shape drawn with it), copies only move forward, and the last drawing is
// heard from the next block on.
TEST(ZrpEnvelopes, ShapesEditedWhileBlocksRenderReachThemAsWholeCopies)
{
    constexpr int32_t kRounds = 2000, kBlocks = 300;
    for (int32_t rate : kRatesEndingAtTheDefault) {
        SCOPED_TRACE(rate);
        Rig r(rate);
        r.C.Set(kRoleModEnvs + kMEnvPower, 1);
        TMPEnvelopeData& shape = *r.C.GetModEnvForEditor(0, true);
        TSignedValueMap& map = *r.C.GetValueMapForEditor(0, true);
        // The defaults are no one drawing (the map's middle, the shape's full level): the first
        // blocks may come before the first drawing below.
        std::fill(map.Values.begin(), map.Values.end(), 0.0f);
        shape.GetPoint(0)->Level = 0.0f;
        r.C.PublishShapes();
        r.C.Note(60);
        r.C.ProcessBlock();

        std::atomic<bool> drawn{false};
        std::atomic<int32_t> blocks{0};
        std::vector<std::string> faults;
        const std::size_t allocations = tlv_test::AllocationsInRenderScopes();
        const std::size_t waits = tlv_test::LongLockWaits();
        std::size_t locks = 0;
        float last = -1.0f;
        std::thread audio([&] {
            tlv_test::WatchLockWaits(true);
            const auto block = [&] {
                tlv_test::LockScope taken;
                tlv_test::BeginRenderScope();
                r.C.ProcessBlock();
                tlv_test::EndRenderScope();
                locks += taken.Others();
                const zrp::PlayShapes* played = r.C.PointedShapes;
                const TSignedValueMap* m = played ? played->Shapes.Map(0) : nullptr;
                const TMPEnvelopeData* e = played ? played->Shapes.ModEnv(0) : nullptr;
                if (!m || !e) return faults.push_back("no copy played");
                const float v = m->Values[0];
                if (!std::all_of(m->Values.begin(), m->Values.end(), [v](float x) { return x == v; }))
                    faults.push_back("a map of two drawings");
                if (e->GetPoint(0)->Level != v) faults.push_back("a shape of another drawing than its map");
                if (r.C.V(0).MPStatesA[0].Envelope != e) faults.push_back("a voice on another copy");
                if (v < last) faults.push_back("an older copy after a newer one");
                last = v;
                ++blocks;
            };
            while (!drawn.load(std::memory_order_acquire))
                block();
            block(); // the block after the last drawing
            tlv_test::WatchLockWaits(false);
        });
        float written = 0.0f;
        // Drawing goes on until both sides have done their share alongside each other.
        for (int32_t k = 1; k <= kRounds || blocks.load() < kBlocks; ++k) {
            written = 1.0f - 1.0f / float(k + 1); // rising, and a level a point can take
            for (float& x : map.Values)
                x = written;
            shape.GetPoint(0)->Level = written;
            r.C.PublishShapes(); // as each editor change does
            if (k % 50 == 0) std::this_thread::yield();
        }
        drawn.store(true, std::memory_order_release);
        audio.join();
        EXPECT_TRUE(faults.empty()) << faults.front() << " (" << faults.size() << " times)";
        EXPECT_EQ(last, written) << "the last drawing is not heard";
        EXPECT_EQ(tlv_test::AllocationsInRenderScopes() - allocations, 0u);
        EXPECT_EQ(tlv_test::LongLockWaits() - waits, 0u);
        EXPECT_EQ(locks, 0u) << "a block took a lock";
    }
}

// A program change from MIDI reaches the card in its block: a program with another shaper type
// and shapes of its own is taken with no allocation, and the voices play that program's shapes.
TEST(ZrpEnvelopes, AProgramChangeInTheBlockToOtherShapesAndShapersAllocatesNothing)
{
    for (int32_t rate : kRatesEndingAtTheDefault) {
        SCOPED_TRACE(rate);
        Rig r(rate);
        r.C.SetProgram(1);
        r.C.Set(kRoleShaper + 2, 17);
        TMPEnvelopeData& mine = *r.C.GetModEnvForEditor(0, true);
        mine.AddPoint(0.25f, 100.0f);
        r.C.PublishShapes();
        r.C.SetProgram(0);
        r.C.ProcessBlock();
        r.C.Note(60);
        r.C.ProcessBlock();
        struct Case {
            int16_t Program;
            int16_t Shaper;
            const TMPEnvelopeData* Shape;
        };
        for (const Case& c : {Case{1, 17, &mine}, Case{0, 0, nullptr}, Case{1, 17, &mine}}) {
            SCOPED_TRACE(c.Program);
            EXPECT_EQ(zrp_test::ChangeProgramInTheBlock(r.C, c.Program), 0u);
            ASSERT_EQ(r.C.CurrentProgram, c.Program);
            EXPECT_EQ(r.C.V(0).Shaper1.Type, c.Shaper);
            if (c.Shape)
                ExpectPlaysACopyOf(r.C.V(0).MPStatesA[0].Envelope, *c.Shape);
            else
                EXPECT_EQ(r.C.V(0).MPStatesA[0].Envelope, nullptr);
        }
    }
}

} // namespace
