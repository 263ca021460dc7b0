/*
 * Checks how an oscillator node turns a waveform number and a wave source into a concrete inner
 * oscillator, and how it plays through it. Source 0 picks a computed or table oscillator, while
 * sources 1 to 4 look up a sample through a cache that asks the registered bank provider and fall
 * back to the default table when no playable sample is found. The provider is shared by all nodes,
 * so the fixture installs a fake one before each test and removes it afterwards. The last test
 * switches waveforms while another thread renders, with both sides taking the global lock.
 */
#include <atomic>
#include <cmath>
#include <string>
#include <thread>
#include <typeinfo>
#include <vector>

#include <gtest/gtest.h>

#include "dsp/dsp_oscillator_node.h"
#include "dsp/param_name_tables.h"
#include "dsp/wave_tables.h"
#include "foundation/global_section.h"
#include "plugins/effect_samples.h"
#include "render_scope.h"

namespace {

bool PlaysTable(const TDSPOscillator& Node, int32_t Wave)
{
    // The exact type is compared as well because the cast also accepts derived classes. The table
    // is matched by address, which shows that the node uses the shared table of that wave.
    const auto* t = dynamic_cast<const TDSPTableOscillator*>(Node.Oscillator);
    int32_t size = 0;
    return t && typeid(*t) == typeid(TDSPTableOscillator) && t->Table == GetWaveTable(Wave, size);
}

// A sampler stand-in: one bank of hand-made samples, counting what the cache asks.
class FakeBank : public cards::EffectBankProvider {
public:
    int32_t LoadedBankCount() override { return Loaded; }
    void LoadDefaultBank(std::string_view Resource) override
    {
        DefaultLoads.emplace_back(Resource);
        Loaded = 1;
    }
    int32_t AcquireBank(const std::string& FileName) override
    {
        ++Acquires;
        LastFile = FileName;
        // Fails as many times as FailAcquires says, then returns bank 3: with 1, the first call
        // gives -1 and the next gives 3. The counter goes on below zero, which still means
        // success.
        return FailAcquires-- > 0 ? -1 : 3;
    }
    const std::vector<cards::EffectSample>* SampleList(int32_t Bank) override
    {
        ++Lists;
        // Knows only the number that AcquireBank hands out, so a lookup with another bank gets no
        // list.
        return Bank == 3 ? &Samples : nullptr;
    }

    int32_t Loaded = 0, Acquires = 0, Lists = 0, FailAcquires = 0;
    std::string LastFile;
    std::vector<std::string> DefaultLoads;
    std::vector<cards::EffectSample> Samples;
};

class OscillatorNode : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The tables must exist before a test builds a node or compares table addresses.
        InitWaveTables();
        cards::SetEffectBankProvider(&Bank);
        // Ten sine cycles of 100 samples each. Both sample descriptions keep a pointer into this
        // vector, so it must not be resized after they are set.
        Pcm.assign(1000, 0);
        for (size_t i = 0; i < Pcm.size(); ++i)
            Pcm[i] = int16_t(10000.0 * std::sin(6.283185307 * double(i) / 100.0));
        Mono = {1, 16, 22050, Pcm.data()};
        Stereo = {2, 16, 22050, Pcm.data()};
    }
    // The provider is registered by pointer and Bank dies with the fixture, so it has to be
    // unregistered here.
    void TearDown() override { cards::SetEffectBankProvider(nullptr); }

    // Sample Index of group 0, under the name the wave list gives it.
    void AddSample(int32_t Index, const cards::EffectSampleData* Data, int32_t Length)
    {
        // The loop from 100 to 900 differs from the full length of 1000, which lets a test tell
        // which end was used. Adding a sample can move the vector's storage, so add them all
        // before a lookup hands out a pointer.
        cards::EffectSample s;
        s.Name = std::string(WaveListItemName(1, Index));
        for (char& c : s.Name)
            c = char(std::toupper(static_cast<unsigned char>(c))); // found ignoring case
        s.Data = Data;
        s.Length = Length;
        s.LoopStart = 100;
        s.LoopEnd = 900;
        s.Loop = 1;
        s.RootKey = 60;
        s.PitchCorrection = -2;
        Bank.Samples.push_back(s);
    }

    FakeBank Bank;
    std::vector<int16_t> Pcm;
    cards::EffectSampleData Mono, Stereo;
};

TEST_F(OscillatorNode, NewNodePlaysComputedSawThoughValueReadsSine)
{
    TDSPOscillator node;
    // A new node's value and its oscillator disagree until SetWaveform is called: the value reads
    // 6, the sine, while index 0, the saw, is playing.
    EXPECT_EQ(node.WaveformValue, 6.0f);
    EXPECT_EQ(node.WaveformIndex, 0);
    EXPECT_TRUE(typeid(*node.Oscillator) == typeid(TSawOsc1));
    EXPECT_EQ(node.Ready, 1);
    EXPECT_EQ(node.Pending, nullptr);
}

TEST_F(OscillatorNode, WaveformNumbersRoundHalvesToEvenAndClamp)
{
    const struct {
        float Value;
        int16_t Index;
    } cases[] = {{2.5f, 2}, {3.5f, 4}, {-3.0f, 0}, {200.0f, 127}, {5.49f, 5}, {NAN, 0}};
    // A fresh node for each value keeps an index left by the case before from passing as the
    // result. NaN must give 0.
    for (const auto& c : cases) {
        TDSPOscillator node;
        node.SetWaveform(c.Value);
        EXPECT_EQ(node.WaveformIndex, c.Index) << c.Value;
    }
    // 200 is clamped to 127, a number without a wave of its own, so the default table plays.
    TDSPOscillator node;
    node.SetWaveform(200.0f);
    EXPECT_TRUE(PlaysTable(node, kDefaultWaveType));
}

TEST_F(OscillatorNode, WaveformNumberChoosesTheOscillatorClass)
{
    TDSPOscillator node;
    const struct {
        int32_t Wave;
        const std::type_info& Class;
    } cases[] = {{0, typeid(TSawOsc1)},
                 {3, typeid(TTriangleOsc1)},
                 {5, typeid(TSquareOsc1)},
                 {6, typeid(TSineOsc1)},
                 {28, typeid(TNoiseOsc1)},
                 {29, typeid(TGaussianNoiseOsc1)},
                 {30, typeid(TCosineOsc1)},
                 {31, typeid(TNoiseOsc2)},
                 {38, typeid(TBlitSawOsc1)},
                 {43, typeid(TNoiseOsc4)},
                 {44, typeid(TNoiseOsc5)},
                 {46, typeid(TSineOsc3)},
                 {47, typeid(TCosineOsc2)},
                 {110, typeid(TDSPDetuneOsc)},
                 {114, typeid(TDSPDetuneOsc)},
                 {115, typeid(TDSPDetuneOscLite)},
                 {117, typeid(TDSPDetuneOscLite)},
                 {118, typeid(TDSPDetuneOsc)},
                 {119, typeid(TDSPDetuneOsc)}};
    // One node runs through all the numbers, so each step also replaces the oscillator left by the
    // one before.
    for (const auto& c : cases) {
        node.SetWaveform(float(c.Wave));
        EXPECT_TRUE(typeid(*node.Oscillator) == c.Class) << c.Wave;
    }
    for (int32_t w : {1, 7, 37, 109}) {
        node.SetWaveform(float(w));
        EXPECT_TRUE(PlaysTable(node, w)) << w;
    }
    for (int32_t w : {120, 127}) {
        node.SetWaveform(float(w));
        EXPECT_TRUE(PlaysTable(node, kDefaultWaveType)) << w;
    }
}

TEST_F(OscillatorNode, SwitchCarriesAmplitudePitchAndStartPhase)
{
    TDSPOscillator node;
    node.SetWaveform(38);
    node.SetAmplitude(1.0f);
    node.SetPitch(69.0f);
    node.SetStartPhase(0.25f);
    // The inner value is scaled by the class, so a switch has to carry the node's amplitude of 1
    // and not the raw 3, or the sine would play three times too loud.
    ASSERT_EQ(node.Oscillator->Amplitude, 3.0f); // the band-limited saw keeps three times
    node.SetWaveform(6);
    EXPECT_EQ(node.GetAmplitude(), 1.0f);
    EXPECT_NEAR(node.GetFrequency(), 440.0f, 0.01f);
    EXPECT_EQ(node.Oscillator->StartPhase, 0.25f);
    node.SetAmplitude(0.5f);
    node.SetWaveform(7);
    EXPECT_EQ(node.GetAmplitude(), 0.5f);
    EXPECT_NEAR(node.GetFrequency(), 440.0f, 0.01f);
}

TEST_F(OscillatorNode, SameSourceKeepsTheOscillatorSameWaveformReplacesIt)
{
    TDSPOscillator node;
    node.SetWaveform(6);
    // Kept only to compare addresses. Setting the source already in use must do nothing, while
    // setting the same waveform again builds a new oscillator, so do not use this pointer after
    // that call.
    const TDSPBaseOscillator* first = node.Oscillator;
    node.SetWaveSource(0);
    EXPECT_EQ(node.Oscillator, first);
    node.SetWaveform(6);
    EXPECT_NE(node.Oscillator, first);
}

TEST_F(OscillatorNode, SyncPhaseCopiesOnlyFromAnotherNode)
{
    TDSPOscillator a, b;
    a.Oscillator->Phase = 0.3f;
    b.Oscillator->Phase = 0.7f;
    // Syncing with itself or with null must leave the phase as it was.
    a.SyncPhase(&a);
    a.SyncPhase(nullptr);
    EXPECT_EQ(a.Oscillator->Phase, 0.3f);
    a.SyncPhase(&b);
    EXPECT_EQ(a.Oscillator->Phase, 0.7f);
}

TEST_F(OscillatorNode, PlaysLikeTheBareOscillator)
{
    TDSPOscillator node;
    node.SetWaveform(6);
    node.SetPitch(60.0f);
    TSineOsc1 bare;
    // The bare oscillator needs its rate before its pitch can be turned into a phase step, and it
    // needs Advance after Process. The node's Process does both steps in one call.
    bare.SetInfo(DefaultRateInfo);
    bare.SetPitch(60.0f);
    for (int i = 0; i < 300; ++i) {
        node.Process();
        bare.Process();
        bare.Advance();
        ASSERT_EQ(node.OutputValue, bare.OutputValue) << i;
    }
    // The phase offset moves the read, not the running phase.
    const float phase = node.Oscillator->Phase;
    node.PhaseOffset = 0.25f;
    node.ProcessPhaseModulated();
    // The read lies a quarter cycle ahead of the running phase, which itself moves on by one
    // normal increment.
    EXPECT_NEAR(node.OutputValue, std::sin(6.2831853f * (phase + 0.25f)), 1e-5f);
    EXPECT_FLOAT_EQ(node.Oscillator->Phase, phase + node.Oscillator->Increment);
}

TEST_F(OscillatorNode, ShapeInputsAreTakenAndLeaveTheOutputAlone)
{
    TDSPOscillator plain, shaped;
    for (TDSPOscillator* n : {&plain, &shaped}) {
        n->SetWaveform(6);
        n->SetPitch(57.0f);
    }
    shaped.SetShape(0.9f);
    shaped.SetShapeMethod(3);
    // The four inputs get -2, -1, 0 and 1, so negative, zero and positive values are all tried.
    for (int32_t i = 0; i < 4; ++i)
        shaped.SetShapeInput(i, -2.0f + float(i));
    for (int i = 0; i < 200; ++i) {
        plain.Process();
        shaped.Process();
        ASSERT_EQ(shaped.OutputValue, plain.OutputValue) << i;
    }
}

TEST_F(OscillatorNode, BufferedNodeRendersBlocksThroughTheInnerOscillator)
{
    TDSPOscillator node;
    // The node is made buffered before it gets its rate and waveform, and pitch and amplitude go
    // in through the block setters that ProcessBlock works with.
    node.SetBuffered(true);
    node.SetInfo(DefaultRateInfo);
    node.SetWaveform(6);
    node.SetPitchBlock(69.0f);
    node.SetAmplitudeBlock(0.5f);
    node.ProcessBlock();
    const float inc = node.Oscillator->Increment;
    // The expected sine starts 0.001 of a cycle in, so sample 0 is about 0.0031 and not 0.
    for (int i = 0; i < DefaultRateInfo.BlockLength; ++i)
        ASSERT_NEAR(node.OutputBlock[i], 0.5f * std::sin(6.2831853f * (0.001f + inc * float(i))), 1e-4f) << i;
}

TEST_F(OscillatorNode, SampleSourcePlaysAPlayableSampleElseSine)
{
    AddSample(0, &Mono, 1000);
    AddSample(1, &Mono, 32); // too short
    AddSample(2, &Stereo, 1000);
    AddSample(3, nullptr, 1000);
    const struct {
        int32_t Index;
        bool Sample;
    } cases[] = {{0, true}, {1, false}, {2, false}, {3, false}, {4, false /* missing */}};
    for (const auto& c : cases) {
        TDSPOscillator node;
        // With a sample source the waveform number serves as the sample's index, so each case
        // picks one of the samples added above. A sample needs enough length, a single channel and
        // data to be played.
        node.SetWaveform(float(c.Index));
        node.SetWaveSource(1);
        if (!c.Sample) {
            EXPECT_TRUE(PlaysTable(node, kDefaultWaveType)) << c.Index;
            continue;
        }
        const auto* s = dynamic_cast<const TDSPSamplerWaveOsc*>(node.Oscillator);
        ASSERT_NE(s, nullptr) << c.Index;
        float tuning = 0;
        bool loop = false;
        SampleWaveDefaults(1, c.Index, tuning, loop);
        EXPECT_EQ(s->SampleData, Pcm.data());
        EXPECT_EQ(s->SampleRate, 22050);
        // The sample's own correction and the wave's tuning are added and the root key is taken
        // off: with a tuning of 0 this is -2 - 60 = -62.
        EXPECT_EQ(s->PitchOffset, -2.0f + tuning - 60.0f);
        EXPECT_EQ(s->Looped, loop);
        // A looped wave ends at the sample's loop end, 900. Otherwise the end is the last sample,
        // 1000 - 1 = 999.
        EXPECT_EQ(s->LoopEnd, loop ? 900 : 999);
        EXPECT_EQ(s->RestartClass, SampleWaveRestartClass(1, c.Index));
    }
}

TEST_F(OscillatorNode, WithoutBankEverySampleSourcePlaysSine)
{
    cards::SetEffectBankProvider(nullptr);
    TDSPOscillator node;
    for (int16_t source = 1; source <= 4; ++source) {
        node.SetWaveSource(source);
        EXPECT_TRUE(PlaysTable(node, kDefaultWaveType)) << source;
    }
}

TEST_F(OscillatorNode, CacheRejectsOutOfRangeWithoutTouchingTheBank)
{
    AddSample(0, &Mono, 1000);
    // Valid groups are 0 to 3 and valid indexes 0 to 127, so these calls try the first value
    // outside each end.
    EXPECT_EQ(GetEffectSample(4, 0), nullptr);
    EXPECT_EQ(GetEffectSample(0, 128), nullptr);
    EXPECT_EQ(GetEffectSample(-1, 0), nullptr);
    EXPECT_EQ(GetEffectSample(0, -1), nullptr);
    EXPECT_EQ(EffectBankNumber(4), -1);
    EXPECT_EQ(Bank.Acquires + Bank.Lists, 0);
}

TEST_F(OscillatorNode, CacheRetriesFailuresAndKeepsWhatItFound)
{
    AddSample(5, &Mono, 1000);
    Bank.FailAcquires = 1;
    EXPECT_EQ(GetEffectSample(0, 5), nullptr); // the bank failed to load
    EXPECT_EQ(GetEffectSample(0, 6), nullptr); // loaded now, but no such sample
    // One failed and one successful acquire. The lookups after this reuse the bank number, but a
    // failure is not remembered, or the second call could not have loaded it.
    EXPECT_EQ(Bank.Acquires, 2);
    const cards::EffectSample* s = GetEffectSample(0, 5);
    ASSERT_NE(s, nullptr);
    // The cache returns the bank's own entry and not a copy, so the bank's list must stay in place
    // while the pointer is used.
    EXPECT_EQ(s, &Bank.Samples[0]);
    const int32_t lists = Bank.Lists;
    EXPECT_EQ(GetEffectSample(0, 5), s);
    EXPECT_EQ(Bank.Lists, lists); // cached
    EXPECT_EQ(GetEffectSample(0, 6), nullptr);
    EXPECT_EQ(Bank.Lists, lists + 1); // a miss is looked up again
    EXPECT_NE(Bank.LastFile.find("TolvaneGM1.sf2"), std::string::npos);
}

TEST_F(OscillatorNode, LoadingTheEffectBankLoadsTheDefaultBankOnlyWhenNoneIsLoaded)
{
    LoadEffectSampleBank();
    EXPECT_EQ(Bank.DefaultLoads, std::vector<std::string>{"SAMPLERBANKFX"});
    for (int32_t g = 0; g < cards::kEffectGroupCount; ++g)
        EXPECT_EQ(EffectBankNumber(g), 3);
    // A bank now counts as loaded, so the default is not requested again. The acquire count stays
    // at four because the groups keep their bank numbers.
    LoadEffectSampleBank();
    EXPECT_EQ(Bank.DefaultLoads.size(), 1u);
    EXPECT_EQ(Bank.Acquires, 4);
}

// A program change switches waveforms on the audio thread while blocks render: under the
// plug-in lock each block sees one whole oscillator, and neither side allocates.
TEST_F(OscillatorNode, SwitchBesideRunningRenderIsCleanAndAllocationFree)
{
    AddSample(0, &Mono, 1000);
    TDSPOscillator node;
    node.SetBuffered(true);
    node.SetInfo(DefaultRateInfo);
    node.SetPitchBlock(60.0f);
    node.SetAmplitudeBlock(1.0f);
    GetEffectSample(0, 0); // the first lookup may load the bank: done before rendering
    // The counter is cumulative, so the test compares it with this starting value instead of zero.
    const size_t before = tlv_test::AllocationsInRenderScopes();
    std::atomic<bool> stop{false};
    std::atomic<bool> bad{false};
    std::thread render([&] {
        tlv_test::BeginRenderScope();
        while (!stop.load()) {
            // The lock covers the check as well as the rendering, so the output block is read
            // before a switch can touch the node.
            LockGlobalSection();
            node.ProcessBlock();
            for (int i = 0; i < DefaultRateInfo.BlockLength; ++i)
                if (!std::isfinite(node.OutputBlock[i]) || std::fabs(node.OutputBlock[i]) > 4.0f) bad = true;
            UnlockGlobalSection();
        }
        tlv_test::EndRenderScope();
    });
    // The switching side is counted too, so building an oscillator must not allocate here either.
    tlv_test::BeginRenderScope();
    const float waves[] = {0, 3, 6, 28, 38, 46, 7, 112, 116, 127};
    for (int round = 0; round < 200; ++round) {
        LockGlobalSection();
        // Every fifth round uses the sample source, always with wave 0 or 46. Only sample 0
        // exists, so both a playing sample and the fallback table take part.
        node.SetWaveSource(round % 5 == 0 ? 1 : 0);
        node.SetWaveform(waves[round % 10]);
        // The amplitude is given again under the same lock, before the render thread can play the
        // new oscillator.
        node.SetAmplitudeBlock(1.0f);
        UnlockGlobalSection();
        std::this_thread::yield();
    }
    tlv_test::EndRenderScope();
    stop = true;
    // The thread uses locals of this test, so it has to finish before they go away and before the
    // results are read.
    render.join();
    EXPECT_FALSE(bad.load());
    EXPECT_EQ(tlv_test::AllocationsInRenderScopes(), before);
}

} // namespace
