// The master card: basic effects, groove, program upgrade, audio-track buffers, slices and
// whole renders through a chain of cards.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>
#include <optional>
#include <vector>

#include "platform/fpu_state.h"
#include "plugins/effect_bases.h"
#include "plugins/param_info.h"
#include "support/fx_test_instrument.h"
#include "synthengine/master_card.h"
#include "lock_scope.h"
#include "render_scope.h"
#include "themes/button_controls.h"

using namespace synth;

namespace {

// Feeds a fixed stereo block into whatever it is wired to.
class BlockSource : public TDSPPLuginX {
public:
    std::vector<float> Block; // interleaved, one millisecond
    bool ProcessBlock() override
    {
        float* out = OutputBlock(0);
        // A Block shorter than two samples a frame is padded with zeros, so the output buffer is
        // fully written even when a test sets nothing.
        for (int32_t i = 0; i < 2 * Frames(); ++i)
            out[i] = i < int32_t(Block.size()) ? Block[size_t(i)] : 0.0f;
        // An empty Block reports no signal, while a Block of zeros still counts as sounding.
        // RenderBesideSilence relies on that difference to make the master sum a second, silent
        // input.
        ProducedSignal = !Block.empty();
        return ProducedSignal;
    }
};

// A plain gain effect on the effect base.
class HalfGain : public TRizududivFX {
public:
    bool ProcessBlock() override { return ProcessBlockUntilIdle(); }
    void Process() override
    {
        const float* in = InputBlock(0);
        float* out = OutputBlock(0);
        for (int32_t i = 0; i < 2 * Frames(); ++i)
            out[i] = in[i] * 0.5f;
    }
};

// Keeps the last value each setter received. The start values, -1 and 9, differ from what the
// groove test expects, so a setter that is not called shows up as a mismatch.
struct FakeSong : MasterSong {
    int32_t Mode = -1, Offset = -1, Index = -1;
    float Beat = 9, HalfBar = 9, Bar = 9, Rand = 9, Value = 9;
    void SetGrooveMode(int32_t m) override { Mode = m; }
    void SetGrooveOffset(int32_t o) override { Offset = o; }
    void SetBeatAmount(float v) override { Beat = v; }
    void SetHalfBarScale(float v) override { HalfBar = v; }
    void SetBarScale(float v) override { Bar = v; }
    void SetGrooveRandom(float v) override { Rand = v; }
    void SetGrooveValue(int32_t i, float v) override
    {
        Index = i;
        Value = v;
    }
};

// A wire is entered at both ends, each holding the other's handle and the same level, here 1.0.
// Tests take the wires off again with DisconnectAll before the cards go out of scope.
void Wire(TDSPPLuginX& Source, TDSPPLuginX& Dest)
{
    Source.AddOutputConnection(0, 0, Dest.GetHandle(), 1.0f, false);
    Dest.AddInputConnection(0, 0, Source.GetHandle(), 1.0f, false);
}

// The card comes back suspended after one initialize, resume and suspend cycle. The tests set
// parameters and render from that state without resuming it again.
std::unique_ptr<TRizudUdivMaster> MakeMaster()
{
    auto m = std::make_unique<TRizudUdivMaster>();
    m->Initialize();
    m->Resume();
    m->Suspend();
    return m;
}

// The master's basic effects on one block of input, through Process alone.
std::vector<float> RunBasic(TRizudUdivMaster& M, const std::vector<float>& In)
{
    // In is expected to hold one block, two samples a frame, as Frames and LowSine build it. The
    // copy has no bounds check of its own.
    std::copy(In.begin(), In.end(), M.InputBlock(0));
    M.Process();
    // Process leaves its result in two separate channels, ahead of the output gain that
    // RenderSlice applies. The values can therefore be compared with the input directly once they
    // are interleaved again.
    const float* l = M.MixL.Data();
    const float* r = M.MixR.Data();
    std::vector<float> out;
    for (size_t i = 0; i < In.size() / 2; ++i) {
        out.push_back(l[i]);
        out.push_back(r[i]);
    }
    return out;
}

std::vector<float> Frames(TRizudUdivMaster& M, float L, float R)
{
    std::vector<float> v;
    for (int32_t i = 0; i < M.Frames(); ++i) {
        v.push_back(L);
        v.push_back(R);
    }
    return v;
}

// From counts interleaved samples, not frames, and both channels go into one sum. V must be longer
// than From, because the sum is divided by the number of samples left.
double Rms(const std::vector<float>& V, size_t From)
{
    double s = 0;
    for (size_t i = From; i < V.size(); ++i)
        s += double(V[i]) * V[i];
    return std::sqrt(s / double(V.size() - From));
}

// The master's output for a 100 Hz sine at the given EQ low level.
std::vector<float> LowSine(float Low)
{
    auto m = MakeMaster();
    m->SetParameter(kMasterFXOn, 1);
    m->SetParameter(kMasterEQOn, 1);
    m->SetParameter(kMasterLow, Low);
    std::vector<float> out;
    const double rate = m->Info->SampleRate;
    // The sample count runs on across the blocks, so the sine keeps its phase. Restarting it in
    // each block would put a jump at each block edge and spread energy outside the low band.
    int64_t t = 0;
    // At one millisecond a block this is about 0.2 s, or 20 periods of the tone. With 44 frames a
    // block, the 4000 samples that the EQ test skips are 2000 frames, about 45 blocks, which
    // leaves the filter time to settle.
    for (int32_t b = 0; b < 200; ++b) {
        std::vector<float> in;
        for (int32_t i = 0; i < m->Frames(); ++i, ++t) {
            // The amplitude leaves headroom for the boost: 15 dB is a factor of about 5.6, so the
            // peak stays near 0.56.
            const float v = 0.1f * float(std::sin(2 * std::numbers::pi * 100.0 * double(t) / rate));
            in.push_back(v);
            in.push_back(v);
        }
        const std::vector<float> o = RunBasic(*m, in);
        out.insert(out.end(), o.begin(), o.end());
    }
    return out;
}

} // namespace

TEST(MasterCard, EQLowClampsAtFifteenDecibels)
{
    // The reference goes through the same card with the EQ on and Low at 0, so whatever else the
    // path does to the level cancels out of the ratio below.
    const double flat = Rms(LowSine(0), 4000);
    const struct {
        // 1020 stands for exactly 15 dB, so 68 units make one decibel and 1024 would be 15.06 dB.
        // The two settings must therefore end at the same gain.
        float Low, Clamped, Db;
    } cases[] = {{1024, 1020, 15}, {-1024, -1020, -15}};
    for (const auto& c : cases) {
        auto m = MakeMaster();
        // The gain has to reach both channel filters as soon as the parameter is set: no block has
        // run here, and the effects and EQ switches are still at their default of off.
        m->SetParameter(kMasterLow, c.Low);
        EXPECT_FLOAT_EQ(m->EQLeft.LowGain, c.Db);
        EXPECT_FLOAT_EQ(m->EQRight.LowGain, c.Db);
        const std::vector<float> a = LowSine(c.Low), b = LowSine(c.Clamped);
        EXPECT_EQ(a, b); // 15.06 dB asks more than the clamp gives
        const double db = 20 * std::log10(Rms(a, 4000) / flat);
        EXPECT_NEAR(db, c.Db, 2.0) << c.Low; // a 100 Hz tone sits in the low band
        EXPECT_GT(std::fabs(db), 10.0);
    }
}

TEST(MasterCard, QuantizeAndMono)
{
    const struct {
        // Mono puts the mean of the channels on both sides: 0.6 and 0.2 give 0.4 twice, while 1
        // and -1 cancel. At step 1, the input 0.5 tells the rounding rule: half to even gives 0,
        // half away from zero would give 1.
        float Quantize;
        bool Mono;
        float L, R, OutL, OutR;
    } cases[] = {
        {0, false, 0.3f, -0.7f, 0.3f, -0.7f},    // off: untouched
        {1000, false, 0.3f, -0.7f, 0.0f, -1.0f}, // step 1: whole numbers
        {1000, false, 0.5f, 1.5f, 0.0f, 2.0f},   // halves to even
        {0, true, 0.25f, 0.25f, 0.25f, 0.25f},   // identical channels stay
        {0, true, 1.0f, -1.0f, 0.0f, 0.0f},      {0, true, 0.6f, 0.2f, 0.4f, 0.4f},
    };
    for (const auto& c : cases) {
        // Each case gets a new master, so no quantize or mono setting carries over from the case
        // before.
        auto m = MakeMaster();
        m->SetParameter(kMasterFXOn, 1);
        m->SetParameter(kMasterQuantize, c.Quantize);
        m->SetParameter(kMasterMono, c.Mono ? 1 : 0);
        const std::vector<float> out = RunBasic(*m, Frames(*m, c.L, c.R));
        for (size_t i = 0; i < out.size(); i += 2) {
            // The input is constant, so every frame must give the same pair. ASSERT ends the test
            // at the first wrong frame instead of reporting the whole block.
            ASSERT_FLOAT_EQ(out[i], c.OutL) << c.L << " " << c.R;
            ASSERT_FLOAT_EQ(out[i + 1], c.OutR) << c.L << " " << c.R;
        }
    }
    auto m = MakeMaster(); // switched off, the basic effects do nothing
    m->SetParameter(kMasterQuantize, 1000);
    m->SetParameter(kMasterMono, 1);
    EXPECT_EQ(RunBasic(*m, Frames(*m, 0.3f, -0.7f)), Frames(*m, 0.3f, -0.7f));
}

TEST(MasterCard, GrooveGoesToTheSongOnly)
{
    auto m = MakeMaster();
    m->SetParameter(kMasterGrvBeat, -500); // no song: nothing to reach, nothing breaks
    FakeSong song;
    m->Song = &song;
    // The same value is sent again because the first call had no song to go to. Beat would stay at
    // 9 if a value equal to the previous one were not forwarded.
    m->SetParameter(kMasterGrvBeat, -500);
    m->SetParameter(kMasterGrvBar, -500);
    m->SetParameter(kMasterGrvHalfBar, 500);
    m->SetParameter(kMasterGrvRand, 250);
    m->SetParameter(kMasterGrvMode, 3);
    m->SetParameter(kMasterGrvOffs, 5);
    // 359 is the last of the sixteen groove values that start with GrvBeat1 at 344, so the song
    // must see index 359 - 344 = 15.
    m->SetParameter(359, 1000);
    // The amounts are scaled differently on their way to the song: -500 becomes -0.25 for the beat
    // but -0.0625 for the bar, and 250 becomes 0.25 for the random amount.
    EXPECT_FLOAT_EQ(song.Beat, -0.25f);
    EXPECT_FLOAT_EQ(song.Bar, -0.0625f);
    EXPECT_FLOAT_EQ(song.HalfBar, 0.0625f);
    EXPECT_FLOAT_EQ(song.Rand, 0.25f);
    EXPECT_EQ(song.Mode, 3);
    EXPECT_EQ(song.Offset, 5);
    EXPECT_EQ(song.Index, 15);
    EXPECT_FLOAT_EQ(song.Value, 1.0f);
}

TEST(MasterCard, OlderProgramsAreUpgraded)
{
    auto m = MakeMaster();
    // The values go into the stored program, not the live parameters, and the upgrade rewrites
    // that program in place.
    m->SetProgramParameter(2, kMasterPower, 100);
    m->SetProgramParameter(2, kMasterQuantize, 100); // a stored percentage
    m->SetProgramParameter(2, 340, 700);
    // For version 8, the stored power gives way to 900, the parameter's default, and the groove
    // value at 340 is cleared. Quantize is converted rather than reset: 100 percent is a step of
    // 1.0, stored as its level.
    m->UpgradeProgram(2, 8);
    EXPECT_EQ(m->GetProgramParameter(2, kMasterPower), 900);
    EXPECT_EQ(m->GetProgramParameter(2, kMasterQuantize), LinToLevel(1.0f));
    EXPECT_EQ(m->GetProgramParameter(2, 340), 0);

    m->SetProgramParameter(3, kMasterPower, 100);
    m->SetProgramParameter(3, 340, 700);
    // The same kinds of odd values must survive here, so the upgrade has to decide by version and
    // not by how a value looks.
    m->UpgradeProgram(3, 12); // current programs stay as stored
    EXPECT_EQ(m->GetProgramParameter(3, kMasterPower), 100);
    EXPECT_EQ(m->GetProgramParameter(3, 340), 700);
}

TEST(MasterCard, AudioTrackBuffersReachTheOutputOnce)
{
    auto m = MakeMaster();
    float *l = nullptr, *r = nullptr;
    // A request number not seen before returns true, which tells the caller to fill the block. A
    // repeat returns false with the same pointers, so a second track can add to what is already
    // there.
    EXPECT_TRUE(m->GetAudioTrackBuffers(7, l, r));
    for (int32_t i = 0; i < m->Frames(); ++i) {
        l[i] = 0.25f;
        r[i] = -0.125f;
    }
    float *l2 = nullptr, *r2 = nullptr;
    EXPECT_FALSE(m->GetAudioTrackBuffers(7, l2, r2)); // same request: keep adding to this block
    EXPECT_EQ(l2, l);
    EXPECT_EQ(r2, r);
    EXPECT_EQ(l[3], 0.25f);
    m->RenderSlice();
    // Through the output gain, whole from the first frame: the card was silent before.
    EXPECT_FLOAT_EQ(m->SliceBuffer[6], 0.25f * m->TargetGainL);
    // Without this check a target gain of zero would satisfy the comparison above with 0 on both
    // sides.
    EXPECT_GT(m->SliceBuffer[6], 0.0f);
    EXPECT_FLOAT_EQ(m->SliceBuffer[7], -0.5f * m->SliceBuffer[6]);
    // Rendering clears the pending flag, which is what keeps the same track block from being mixed
    // into the next slice as well.
    EXPECT_FALSE(m->TrackAudioPending);
    m->RenderSlice(); // not handed out again: silence
    EXPECT_EQ(m->SliceBuffer[6], 0.0f);
}

TEST(MasterCard, TrackBuffersAreMadeBeforeABlockAsksForThem)
{
    auto m = MakeMaster();
    float *l = nullptr, *r = nullptr;
    {
        // The scopes open after MakeMaster, so the setup is not counted. Only the buffer request
        // itself has to get by without taking a lock.
        tlv_test::RenderScope render;
        tlv_test::LockScope locks;
        EXPECT_TRUE(m->GetAudioTrackBuffers(1, l, r));
        EXPECT_EQ(locks.Others(), 0u);
    }
    ASSERT_NE(l, nullptr);
    ASSERT_NE(r, nullptr);
    EXPECT_GE(m->TrackLeft.size(), size_t(m->Frames()));
    EXPECT_GE(m->TrackRight.size(), size_t(m->Frames()));
    m->ReleaseBuffers();
    // A new request number is used, so false cannot mean a repeat here. Callers have to look at
    // the pointers to tell the two meanings of false apart: null says there is no buffer to write
    // to.
    EXPECT_FALSE(m->GetAudioTrackBuffers(2, l, r));
    EXPECT_EQ(l, nullptr);
    EXPECT_EQ(r, nullptr);
}

TEST(MasterCard, DestroyingStopsRendering)
{
    auto m = MakeMaster();
    BlockSource s;
    s.Initialize();
    // The wired source is loud on purpose: if the master still rendered, its slice would no longer
    // hold the marker value.
    s.Block = Frames(*m, 0.5f, 0.5f);
    Wire(s, *m);
    m->BuildProcessList();
    m->Destroying = true;
    // The marker 7.0 shows that RenderSlice returns without touching the buffer. Writing silence
    // would fail the test too.
    m->SliceBuffer.assign(m->SliceBuffer.size(), 7.0f);
    m->RenderSlice();
    EXPECT_FALSE(m->ProcessBlock());
    EXPECT_EQ(m->SliceBuffer[0], 7.0f);
    m->Destroying = false;
    m->DisconnectAll();
}

TEST(MasterCard, ParameterAndRoleIndexesAreStored)
{
    auto m = MakeMaster();
    EXPECT_EQ(m->ParameterCount, 360);
    const struct {
        // Programs address parameters by index, as SetProgramParameter does, so moving one would
        // put stored values on another parameter. Each row fixes an index to its name, range and
        // start value.
        int32_t Index;
        const char* Name;
        float Min, Max, Default;
    } pins[] = {
        {10, "FX-On", 0, 1, 0},
        {11, "EQ", 0, 1, 0},
        {12, "Low", -1024, 1024, 0},
        {15, "Frequency", 1, 32767, 1000},
        {16, "Power", 1, 1000, 900},
        {17, "Quantize", 0, 1000, 0},
        {18, "Noise", 0, 1000, 0},
        {19, "Mono", 0, 1, 0},
        {20, "Reserved", 0, 127, 0},
        {338, "GrvMode", 0, 127, 0},
        {339, "GrvOffs", 0, 16, 0},
        {343, "GrvRand", 0, 1000, 0},
        {344, "GrvBeat1", -1000, 1000, 0},
        {348, "GrvAmp", -1000, 1000, 0},
        {351, "GrvQS2", -1000, 1000, 0},
        {352, "GrvAdjQS1", -1000, 1000, 0},
        {359, "GrvAdjQS8", -1000, 1000, 0},
    };
    for (const auto& p : pins) {
        const TParamInfo& d = m->ParamInfo(p.Index);
        EXPECT_EQ(d.Name, p.Name);
        EXPECT_EQ(d.Min, p.Min) << p.Name;
        EXPECT_EQ(d.Max, p.Max) << p.Name;
        EXPECT_EQ(m->GetParameter(p.Index), p.Default) << p.Name;
    }
    for (int32_t r = 0; r < kRoleCount; ++r) {
        // Roles take consecutive indexes from 21 on, and ParamRoleOf must undo RoleIndex. GrvMode
        // sits at 338, so there is room for at most 317 roles.
        EXPECT_EQ(m->RoleIndex(r), r + 21);
        EXPECT_EQ(m->ParamRoleOf(r + 21), r);
        EXPECT_EQ(m->ParamInfo(r + 21).Name, RoleTable()[size_t(r)].Name);
    }
}

namespace {
// Instrument → half-gain effect → master with reverb on; the master's slices over Ms milliseconds.
std::vector<float> RenderChain(int32_t Ms, bool Reverb)
{
    auto inst = synth_test::MakeFXTestInstrument();
    HalfGain fx;
    fx.Initialize();
    auto m = MakeMaster();
    m->SetParameter(kMasterFirstRoleParameter + kRoleFxPower, 1);
    m->SetParameter(kMasterFirstRoleParameter + 12, Reverb ? 1 : 0);
    Wire(*inst, fx);
    Wire(fx, *m);
    m->BuildProcessList();
    // The list holds the instrument and the effect that feed the master; the master itself is not
    // one of its entries.
    EXPECT_EQ(m->ProcessList.size(), 2u);
    // Status 144 is a note-on on the first MIDI channel, here for key 69 at velocity 100. Status
    // 128 below is the matching note-off.
    inst->NoteOn(TCardMidiEvent{144, 69, 100, 0});
    std::vector<float> out;
    // The full length is reserved before the render scope opens, so the inserts in the loop never
    // grow the vector. Otherwise the test's own allocations would be counted against the cards.
    out.reserve(size_t(Ms * 2 * m->Frames()));
    tlv_test::RenderScope scope;
    // The first block applies the edits made before it; the blocks after it take no lock.
    std::optional<tlv_test::LockScope> locks;
    for (int32_t i = 0; i < Ms; ++i) {
        // The lock count starts with the second block. Ms must be at least 2, because the check
        // after the loop reads the optional, which would still be empty after a single block.
        if (i == 1) locks.emplace();
        // The note ends after a quarter of the blocks: block 75 of 300, or block 500 of 2000. The
        // caller finds the same spot at a quarter of the returned samples.
        if (i == Ms / 4) inst->NoteOff(TCardMidiEvent{128, 69, 0, 0});
        m->RenderSlice();
        out.insert(out.end(), m->SliceBuffer.begin(), m->SliceBuffer.begin() + 2 * m->Frames());
    }
    EXPECT_EQ(scope.Allocations(), 0u);
    EXPECT_EQ(locks->Others(), 0u);
    m->DisconnectAll();
    fx.DisconnectAll();
    return out;
}
} // namespace

TEST(MasterCard, RendersAChainWithReverbOfflineAndRepeatably)
{
    // The reverb draws random numbers; without it the same chain renders the same samples.
    EXPECT_EQ(RenderChain(300, false), RenderChain(300, false));
    const std::vector<float> a = RenderChain(2000, true);
    EXPECT_GT(Rms(a, 0), 0.01);
    const size_t quarter = a.size() / 4;
    // The reverb tail sounds on after the note ended.
    EXPECT_GT(Rms(std::vector<float>(a.begin() + quarter + 2000, a.begin() + quarter + 20000), 0), 1e-4);
    // An infinite sample would still pass the loudness checks above, so every sample is looked at
    // singly.
    for (float v : a)
        ASSERT_TRUE(std::isfinite(v));
}

TEST(MasterCard, EditorPanelsControlsAndPages)
{
    auto m = MakeMaster();
    const auto* title = m->Panels[size_t(m->TitlePanelIndex)];
    const auto* master = m->Panels[size_t(m->MasterPanel)];
    // m->EQPanel is the master's own Basic-EQ panel and hides the member of the same name in
    // TRizududivGFXSynth. The page list further down has to qualify that one to reach it.
    const auto* eq = m->Panels[size_t(m->EQPanel)];
    const auto* groove = m->Panels[size_t(m->GroovePanel)];
    EXPECT_EQ(master->Parent, m->Body.get());
    EXPECT_EQ(eq->Parent, master);
    EXPECT_EQ(groove->Parent, master);
    EXPECT_EQ(master->Caption, "Master");
    EXPECT_EQ(eq->Caption, "Basic-EQ");
    EXPECT_EQ(groove->Caption, "Groove");
    const struct {
        const TSPThemeGUIPanel* Panel;
        // Positions hang on the title and master panels, so only the distances are fixed. The EQ
        // panel ends 22 + 120 = 142 below the master's top and the groove panel 2 + 147 = 149
        // below it, both inside its height of 152.
        int32_t Left, Top, Width, Height;
    } bounds[] = {
        {master, title->AbsLeft, title->AbsTop + title->Height + 4, title->Width, 152},
        {eq, master->AbsLeft + 2, master->AbsTop + 22, 330, 120},
        {groove, master->AbsLeft + 2 + 330 + 65, master->AbsTop + 2, 224, 147},
    };
    for (const auto& b : bounds) {
        EXPECT_EQ(b.Panel->AbsLeft, b.Left) << b.Panel->Caption;
        EXPECT_EQ(b.Panel->AbsTop, b.Top) << b.Panel->Caption;
        EXPECT_EQ(b.Panel->Width, b.Width) << b.Panel->Caption;
        EXPECT_EQ(b.Panel->Height, b.Height) << b.Panel->Caption;
    }

    // Stored control fields of the master's own parameters.
    const struct {
        int32_t Index, Panel, Kind, Style, Top, Left;
        const char* Label;
    } pins[] = {
        {10, m->MasterPanel, 25, 0, 2, 188, "BasicFX+EQ"}, {19, m->MasterPanel, 25, 0, 2, 312, "Mono"},
        {17, m->MasterPanel, 1, 0, 36, 348, "Quantize"},   {18, m->MasterPanel, 1, 0, 96, 348, "Noise"},
        {11, m->EQPanel, 25, 0, 4, 110, "Enabled"},        {12, m->EQPanel, 1, 2, 46, 16, "Low"},
        {16, m->EQPanel, 1, 2, 46, 272, "Power"},          {338, m->GroovePanel, 25, 0, 2, 60, ""},
        {348, m->GroovePanel, 1, 0, 36, 8, "Amp"},         {340, m->GroovePanel, 23, 0, 22, 90, "Beat*1"},
        {339, m->GroovePanel, 23, 0, 74, 90, "Q-Offs"},    {347, m->GroovePanel, 23, 0, 126, 90, "Beat4"},
        {349, m->GroovePanel, 23, 0, 2, 170, "QLen"},      {351, m->GroovePanel, 23, 0, 28, 170, "QS2"},
        {352, m->GroovePanel, 23, 0, 41, 170, "QS1*"},     {359, m->GroovePanel, 23, 0, 132, 170, "QS8*"},
    };
    // The right groove column steps by 13 from index 349 at top 2. Index 351 therefore lies at 2 +
    // 2 * 13 = 28 and index 359 at 2 + 10 * 13 = 132.
    for (const auto& p : pins) {
        const TParamInfo& d = m->ParamInfo(p.Index);
        EXPECT_EQ(d.ControlPanel, p.Panel) << p.Index;
        EXPECT_EQ(d.ControlKind, p.Kind) << p.Index;
        EXPECT_EQ(d.ControlStyle, p.Style) << p.Index;
        EXPECT_EQ(d.ControlTop, p.Top) << p.Index;
        EXPECT_EQ(d.ControlLeft, p.Left) << p.Index;
        EXPECT_EQ(d.ControlLabel, p.Label) << p.Index;
        auto* c = static_cast<TSPThemeGUIControl*>(m->ParamStates[size_t(p.Index)].Control);
        ASSERT_NE(c, nullptr) << p.Index;
        EXPECT_EQ(c->Parent, m->Panels[size_t(p.Panel)]);
    }
    // The FX roles keep their controls on the layer's pages.
    auto* time = static_cast<TSPThemeGUIControl*>(m->ParamStates[size_t(13 + kMasterFirstRoleParameter)].Control);
    ASSERT_NE(time, nullptr);
    EXPECT_EQ(time->Parent, m->Panels[size_t(m->ReverbPanel)]);

    // The eight pages share the area under the Master panel, on pages 0..7 of group 10.
    const int32_t pages[] = {m->ReverbPanel,
                             m->ChorusPanel,
                             m->DistPanel,
                             m->XFilterPanel,
                             m->DelayPanel,
                             m->PhaserPanel,
                             m->TRizududivGFXSynth::EQPanel,
                             m->FXPagePanel};
    for (int32_t k = 0; k < 8; ++k) {
        const auto* page = m->Panels[size_t(pages[k])];
        EXPECT_EQ(page->AbsLeft, master->AbsLeft);
        // The 22 units between the master panel and the pages are the strip for the page buttons;
        // the button checks below keep each button's top inside it.
        EXPECT_EQ(page->AbsTop, master->AbsTop + master->Height + 22);
        EXPECT_EQ(page->Width, title->Width);
        EXPECT_EQ(page->Height, 150);
        EXPECT_EQ(page->GroupKey, 10);
        EXPECT_EQ(page->PageIndex, k);
        const auto* button = m->FXNoteBookButtons[size_t(k)];
        EXPECT_EQ(button->PageIndex, k);
        // Buttons stand 64 apart in page order, so the last one, k = 7, starts 448 to the right of
        // the master's left edge.
        EXPECT_EQ(button->Left, master->AbsLeft + 64 * k);
        EXPECT_GE(button->Top, master->AbsTop + master->Height);
        EXPECT_LT(button->Top, page->AbsTop);
    }
    const auto* page = m->Panels[size_t(m->FXPagePanel)];
    const auto* limiter = m->Panels[size_t(m->LimiterPanel)];
    const auto* out = m->Panels[size_t(m->FXOutPanel)];
    EXPECT_EQ(out->AbsLeft, page->AbsLeft + 64);
    EXPECT_EQ(out->AbsTop, page->AbsTop + 2);
    EXPECT_EQ(limiter->AbsLeft, out->AbsLeft + 593);
    // Starting at 593 with a width of 595 less than the output panel, the limiter ends 2 units
    // short of that panel's right edge, whatever its width.
    EXPECT_EQ(limiter->Width, out->Width - 595);
    EXPECT_EQ(m->Panels[size_t(m->OutFilterPanel)]->AbsLeft + 78, limiter->AbsLeft - 1);
    // Everything fits the editor.
    EXPECT_LE(page->AbsTop + page->Height, m->EditorHeight);
}

TEST(MasterCard, AQuietTailDecaysSmoothlyWithNoBlockGated)
{
    auto m = MakeMaster();
    BlockSource s;
    s.Initialize();
    Wire(s, *m);
    m->BuildProcessList();
    // 440 Hz falling 50 dB a second from 0.25: past -100 dBFS after two seconds.
    const double rate = m->Info->SampleRate;
    constexpr int32_t kBlocks = 2000;
    constexpr int32_t kWindow = 20; // blocks, many periods of the tone
    // One peak is kept for each window of 20 blocks, 100 in all. kBlocks must stay a multiple of
    // kWindow, or the last blocks would index past the end.
    std::vector<double> inPeak(kBlocks / kWindow, 0.0), outPeak(kBlocks / kWindow, 0.0);
    int64_t t = 0;
    for (int32_t b = 0; b < kBlocks; ++b) {
        s.Block.clear();
        for (int32_t i = 0; i < m->Frames(); ++i, ++t) {
            const double seconds = double(t) / rate;
            const auto v =
                float(0.25 * std::pow(10.0, -2.5 * seconds) * std::sin(2 * std::numbers::pi * 440 * seconds));
            s.Block.push_back(v);
            // The right channel is the left one inverted, so a stage that mixed the two together
            // would cancel the tone and trip the zero check.
            s.Block.push_back(-v);
        }
        m->RenderSlice();
        const float* out = m->SliceBuffer.data();
        // The projection only steers the comparison; the result is the signed sample of largest
        // magnitude. That is why fabs is applied again where the value is used.
        const auto in = std::ranges::max(s.Block, {}, [](float v) { return std::fabs(v); });
        const auto o = std::fabs(*std::max_element(out, out + 2 * m->Frames(),
                                                   [](float a, float c) { return std::fabs(a) < std::fabs(c); }));
        // The input peak is above zero in each block however quiet it gets, so an output of
        // exactly zero means that the block was gated.
        ASSERT_GT(o, 0.0f) << "block " << b << " zeroed with input peak " << std::fabs(in);
        inPeak[size_t(b / kWindow)] = std::max(inPeak[size_t(b / kWindow)], double(std::fabs(in)));
        outPeak[size_t(b / kWindow)] = std::max(outPeak[size_t(b / kWindow)], double(o));
    }
    // The gain past the output stage's start ramp stays put down the whole tail.
    const double gain = outPeak[5] / inPeak[5];
    for (size_t w = 5; w < outPeak.size(); ++w)
        EXPECT_NEAR(20 * std::log10(outPeak[w] / inPeak[w] / gain), 0.0, 0.5) << "window " << w;
    // The input in the last window is near -111 dB, so this confirms that the tail really got
    // quiet and that the steady gain was measured down there too.
    EXPECT_LT(20 * std::log10(outPeak.back()), -80.0);
    m->DisconnectAll();
    s.DisconnectAll();
}

TEST(MasterCard, NoiseRendersByteForByteTheSameFromItsSeed)
{
    const auto render = [](uint64_t Seed) {
        auto m = MakeMaster();
        // Seed 0 stands for leaving the card's own seed alone. Rendering twice with 0 thus shows
        // that two new masters start from the same seed.
        if (Seed != 0) m->SetNoiseSeed(Seed);
        m->SetParameter(kMasterFXOn, 1);
        m->SetParameter(kMasterNoise, 600);
        std::vector<float> out;
        for (int32_t b = 0; b < 300; ++b) {
            m->RenderSlice();
            out.insert(out.end(), m->SliceBuffer.begin(), m->SliceBuffer.begin() + 2 * m->Frames());
        }
        return out;
    };
    const std::vector<float> first = render(0);
    const std::vector<float> again = render(0);
    ASSERT_EQ(again.size(), first.size());
    // memcmp compares bits, which also tells -0.0 from +0.0. The sizes are asserted equal first,
    // as it reads the length of the first render from both buffers.
    EXPECT_EQ(std::memcmp(again.data(), first.data(), first.size() * sizeof(float)), 0);
    EXPECT_GT(Rms(first, first.size() / 2), 1e-3); // the noise is there
    EXPECT_NE(render(12345), first);               // and it follows the seed
}

TEST(MasterCard, ABlockRunsUnderTheMaskedWordAndTheCallersWordReturns)
{
    // An insert card reads the control word the block runs under.
    struct WordProbe : MasterInsert {
        uint32_t Seen = 0;
        std::vector<float> Block;
        bool ProcessForMaster() override
        {
            Seen = plat::ReadMxcsr();
            return false;
        }
        const float* MasterBlock() override { return Block.data(); }
    };
    // Bits 13 and 14 of MXCSR choose the rounding mode. Toward zero sets both of them, so the mask
    // and the mode have the same value, and round to nearest is 0.
    constexpr uint32_t kRoundingBits = 0x6000, kTowardZero = 0x6000;
    struct Case {
        const char* what;
        uint32_t caller;
    };
    const Case cases[] = {
        {"rounding toward zero", plat::kMxcsrAllMasked | kTowardZero},
        {"toward zero with flush-to-zero",
         plat::kMxcsrAllMasked | kTowardZero | plat::kMxcsrFlushToZero | plat::kMxcsrDenormalsAreZero},
    };
    auto m = MakeMaster();
    WordProbe probe;
    m->Insert = &probe;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The test thread's own word is put back before the first EXPECT, so the checks and their
        // messages do not run under the case's rounding mode.
        const uint32_t before = plat::ReadMxcsr();
        plat::WriteMxcsr(c.caller);
        m->SlicePosition = 0;
        m->RenderSlice();
        const uint32_t after = plat::ReadMxcsr();
        plat::WriteMxcsr(before);
        EXPECT_EQ(probe.Seen & kRoundingBits, 0u) << "round to nearest inside the block";
        // Seen starts at 0, so this check also fails if the insert was never called, which the
        // rounding check above would let through.
        EXPECT_EQ(probe.Seen & plat::kMxcsrExceptionMasks, plat::kMxcsrExceptionMasks);
        // Flush-to-zero is taken over from the caller, set in the second case and clear in the
        // first, while the rounding mode is replaced for the block.
        EXPECT_EQ(probe.Seen & plat::kMxcsrFlushToZero, c.caller & plat::kMxcsrFlushToZero);
        // The low six bits are the sticky exception flags, which ordinary arithmetic sets during
        // the render. All other bits must come back as the caller had them.
        EXPECT_EQ(after & ~0x3Fu, c.caller);
    }
    // The probe is declared after the master and so destroyed first; the master must not be left
    // with a pointer to it.
    m->Insert = nullptr;
}

namespace {
// The master's slices over Blocks blocks from a block source wired at Level, beside a second
// source that sounds silence when Beside (so that the master sums two inputs), with an audio
// track's block mixed in at block 2 and the master bypassed from block 4 on.
std::vector<float> RenderBesideSilence(int32_t Rate, float Level, bool Beside)
{
    // The cards follow the process's rate, as the rack's do.
    struct RateScope {
        // The member initializer reads the old rate before the constructor body changes it. The
        // scope is declared ahead of the cards, so they are destroyed before the rate is restored.
        const int32_t Saved = PluginRateInfo.SampleRate;
        explicit RateScope(int32_t R) { SetGlobalSampleRate(R, -1); }
        ~RateScope() { SetGlobalSampleRate(Saved, -1); }
    } rate(Rate);
    auto m = MakeMaster();
    BlockSource s, quiet;
    for (BlockSource* c : {&s, &quiet})
        c->Initialize();
    // The level is written at both ends of the wire by hand, since Wire fixes it at 1.0.
    s.AddOutputConnection(0, 0, m->GetHandle(), Level, false);
    m->AddInputConnection(0, 0, s.GetHandle(), Level, false);
    if (Beside) {
        // The zeros matter: with an empty Block the second source would report no signal and the
        // master would not have two sounding inputs.
        quiet.Block.assign(size_t(2 * m->Frames()), 0.0f);
        Wire(quiet, *m);
    }
    m->BuildProcessList();
    // The division drops the remainder: 44100 Hz gives 44 frames and 22050 Hz gives 22.
    EXPECT_EQ(m->Frames(), Rate / 1000);
    std::vector<float> out;
    for (int32_t b = 0; b < 6; ++b) {
        s.Block.clear();
        for (int32_t i = 0; i < m->Frames(); ++i) {
            // A signed zero on the left now and then: the sum makes it +0.
            s.Block.push_back(i % 5 == 0 ? -0.0f : 0.3f * std::sin(0.05f * float(i + b * m->Frames())));
            s.Block.push_back(-0.7f * std::cos(0.03f * float(i)));
        }
        if (b == 2) {
            float *l = nullptr, *r = nullptr;
            m->GetAudioTrackBuffers(b, l, r);
            std::fill_n(l, m->Frames(), 0.125f);
            std::fill_n(r, m->Frames(), -0.25f);
        }
        if (b == 4) m->SetParameter(cards::kBypassParameter, 1);
        m->RenderSlice();
        out.insert(out.end(), m->SliceBuffer.begin(), m->SliceBuffer.begin() + 2 * m->Frames());
    }
    m->DisconnectAll();
    s.DisconnectAll();
    quiet.DisconnectAll();
    return out;
}
} // namespace

// A master with one sounding card reads that card's block where it lies: what it plays is, bit
// for bit, what the sum of that card and a silent one plays, at its wire's level, with an
// audio track mixed in and bypassed.
TEST(MasterCard, OneSoundingCardPlaysAsTheSumOfItAndASilentOne)
{
    // 22.05 kHz: a block of frames that no four divide.
    for (const int32_t rate : {44100, 48000, 96000, 22050})
        for (const float level : {1.0f, 0.5f}) {
            SCOPED_TRACE(testing::Message() << rate << " Hz, level " << level);
            const std::vector<float> alone = RenderBesideSilence(rate, level, false);
            const std::vector<float> summed = RenderBesideSilence(rate, level, true);
            ASSERT_EQ(alone.size(), summed.size());
            // Bits are compared because -0.0 and +0.0 are equal as floats: a negative zero passed
            // through from the source's block would go unnoticed by a plain comparison.
            EXPECT_EQ(std::memcmp(alone.data(), summed.data(), alone.size() * sizeof(float)), 0);
            // Two silent renders would match as well, so one of them has to be audible.
            EXPECT_GT(Rms(alone, 0), 0.05);
        }
}
