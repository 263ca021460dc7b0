// The Universal card in the rack: made by its stored library name, it renders and takes notes;
// its sources and stages sound, seeded notes repeat, presets and rack files keep the sound.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "cards/pam/pam_family.h"
#include "cards/pam/pam_presets.h"
#include "cards/pam/pam_state.h"
#include "cards/pam/pam_synth.h"
#include "dsp/mp_envelope_data.h"
#include "dsp/value_maps.h"
#include "foundation/signal_blocks.h"
#include "foundation/streams.h"
#include "rack/card_registry.h"
#include "render_scope.h"
#include "sampler/sampler.h"
#include "scripted_user_interface.h"
#include "signal_peak.h"
#include "support/rack_file_cards.h"
#include "support/rack_fixture.h"
#include "test_files.h"

using namespace rack_test;

namespace {

// Plays notes on the card through a real rack and judges the rendered samples by level, pitch,
// peak or exact equality. AddUniversal makes, wires and warms up a card, SetOsc changes its
// oscillators before the note, and Blocks or ScopedBlocks collects the output, the latter also
// requiring that rendering allocates nothing. The tests declare GlobalSamplerScope ahead of their
// racks, because C++ destroys locals in reverse order and the shared sampler must outlive the
// cards.
struct GlobalSamplerScope {
    // The studio makes its shared tables (the noise table among them) at start.
    GlobalSamplerScope()
    {
        InitSignalBlocks();
        CreateGlobalSampler();
    }
    ~GlobalSamplerScope() { FreeGlobalSampler(); }
};

TEST(UniversalInTheRack, TheLibraryNameMakesTheCard)
{
    GlobalSamplerScope global;
    // The registry row and its factory are checked first, so a missing registration fails here and
    // not as a card that could not be made.
    const rack::RegistryRow* row = rack::FindRegistryRow(std::string(pam::kUniversalLibraryName));
    ASSERT_NE(row, nullptr);
    ASSERT_NE(row->Factory, nullptr);
    RackFixture rig;
    ASSERT_TRUE(rig.Rack->CreateCard(std::string(pam::kUniversalLibraryName), 0, true, rig.Rack->NextFreeCardId(), 0));
    auto* card = dynamic_cast<pam::TPAMSynth*>(rig.Rack->LastAdded->Card());
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->EffectName, "Universal");
    EXPECT_EQ(std::string(card->UniqueIDChars, 4), "Uv88");
    rig.Wire(*card, *rig.Rack->Master);
    rig.Render(10, 88); // the voice pool is built at the first blocks
    ASSERT_NE(card->PAMVoice(0), nullptr);
    EXPECT_EQ(card->PAMVoice(0)->OscCount, 8);
    card->ReceiveMidi({144, 60, 100, 0});
    // The buffer is allocated before the render scope opens, which keeps its own allocation out of
    // the count.
    std::vector<float> out(88);
    tlv_test::RenderScope render;
    for (int32_t b = 0; b < 50; ++b)
        rig.Rack->RenderBlock(out.data(), 88);
    EXPECT_EQ(render.Allocations(), 0u);
}

// ---- notes through the rack ----

constexpr int32_t kFloats = 88; // one engine block of 44 stereo frames
// MIDI status bytes for the first channel: 0x90 is 144 and 0x80 is 128.
constexpr int32_t kNoteOn = 144, kNoteOff = 128;

// Osc counts from zero, so index 1 is the oscillator that the case names call 2. Offset is the
// parameter's place within that oscillator's own rows.
void SetOsc(pam::TPAMSynth& C, int32_t Osc, int32_t Offset, float Value)
{
    C.SetParameter(pam::OscParam(Osc, Offset), Value);
}

// The card made by its library name in a fresh rack, wired to the master, its pool built.
pam::TPAMSynth* AddUniversal(RackFixture& Rig, int32_t Voices = 2)
{
    if (!Rig.Rack->CreateCard(std::string(pam::kUniversalLibraryName), 0, true, Rig.Rack->NextFreeCardId(), 0))
        return nullptr;
    auto* card = dynamic_cast<pam::TPAMSynth*>(Rig.Rack->LastAdded->Card());
    if (!card) return nullptr;
    // The voice count goes in before the warm-up blocks, since the pool is built while those
    // render.
    card->SetParameter(card->VoicesParameter, float(Voices));
    Rig.Wire(*card, *Rig.Rack->Master);
    Rig.Render(10, kFloats);
    return card;
}

// Renders whole blocks only and leaves a shorter remainder untouched: with 200 floats, blocks
// start at 0 and 88, and the last 24 floats keep their values.
void Fill(RackFixture& Rig, std::vector<float>& Out)
{
    for (size_t at = 0; at + kFloats <= Out.size(); at += kFloats)
        Rig.Rack->RenderBlock(Out.data() + at, kFloats);
}

// Successive calls continue the same performance, so a note started before one call goes on
// sounding in the next.
std::vector<float> Blocks(RackFixture& Rig, int32_t N)
{
    std::vector<float> out(size_t(N * kFloats));
    Fill(Rig, out);
    return out;
}

// N blocks rendered inside a render scope, which must not allocate.
std::vector<float> ScopedBlocks(RackFixture& Rig, int32_t N)
{
    std::vector<float> out(size_t(N * kFloats));
    tlv_test::RenderScope render;
    Fill(Rig, out);
    EXPECT_EQ(render.Allocations(), 0u);
    return out;
}

// From is an index into the interleaved floats, not a frame number as in Frequency. A range with
// nothing in it gives 0 and avoids a division by zero.
double Rms(const std::vector<float>& X, size_t From = 0)
{
    double s = 0;
    for (size_t i = From; i < X.size(); ++i)
        s += double(X[i]) * X[i];
    return X.size() > From ? std::sqrt(s / double(X.size() - From)) : 0.0;
}

using tlv_test::Peak;

// An empty vector passes, so callers that may receive one must check for that separately.
bool AllFinite(const std::vector<float>& X)
{
    return std::all_of(X.begin(), X.end(), [](float v) { return std::isfinite(v); });
}

// Upward zero crossings per second of the left channel, from frame From on.
double Frequency(const std::vector<float>& X, size_t From, double Rate)
{
    int32_t n = 0;
    // A sample of exactly zero counts as positive, so a wave passing through -0.1, 0, 0.1 is
    // counted once and not twice.
    for (size_t i = 2 * From; i + 2 < X.size(); i += 2)
        if (X[i] < 0 && X[i + 2] >= 0) ++n;
    // The division by 2 turns floats into frames. For 26400 floats from frame 4400, 8800 frames
    // remain, about 0.2 s at 44100 Hz, so one crossing more or less moves the result by about 5
    // Hz.
    return double(n) / (double(X.size() / 2 - From) / Rate);
}

TEST(UniversalInTheRack, MainSourceKindsSoundWithoutAllocatingAndEnd)
{
    GlobalSamplerScope global;
    struct Case {
        const char* name;
        int32_t source;
        bool pitched;
        double minRms;
    };
    // Only the sine is marked as pitched, because counting zero crossings gives the pitch only
    // when a cycle crosses upward once.
    const Case cases[] = {
        {"X-Static sine", pam::kXStatic, true, 0.05},
        {"PAM table", pam::kPAM, false, 0.01},
        {"Noise", pam::kNoise, false, 0.02},
        {"Samplerbank zone", pam::kSamplerbank, false, 0.005},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        RackFixture rig;
        pam::TPAMSynth* card = AddUniversal(rig);
        ASSERT_NE(card, nullptr);
        SetOsc(*card, 0, 2, 1);
        SetOsc(*card, 0, 184, float(k.source));
        // These blocks run outside the allocation check, so work caused by the parameter changes
        // is not charged to the held note.
        Blocks(rig, 20);
        card->ReceiveMidi({kNoteOn, 69, 100, 0});
        const std::vector<float> held = ScopedBlocks(rig, 300);
        ASSERT_TRUE(AllFinite(held));
        // The first 100 blocks are skipped so that the note's start does not weigh on the level.
        // The pitch check skips the same stretch, given as 4400 frames instead of 8800 floats.
        EXPECT_GT(Rms(held, 100 * kFloats), k.minRms);
        if (k.pitched) EXPECT_NEAR(Frequency(held, 100 * kFloats / 2, card->Info->SampleRate), 440.0, 5.0);
        card->ReceiveMidi({kNoteOff, 69, 0, 0});
        // 3000 blocks of 44 frames are 132000 frames, about 3 s at 44100 Hz. The note must have
        // died away by the last 100 blocks and its voice must no longer count as sounding.
        const std::vector<float> tail = Blocks(rig, 3000);
        ASSERT_TRUE(AllFinite(tail));
        EXPECT_LT(Peak(tail, tail.size() - 100 * kFloats), 1e-4f);
        EXPECT_EQ(card->SoundingCount, 0);
    }
}

// One oscillator's source or stage switched on through the card's rows.
struct StageCase {
    const char* name;
    // A plain function pointer accepts only lambdas without captures, so a setup gets all it needs
    // from the card.
    void (*setup)(pam::TPAMSynth&);
    float peakBound;
};

// The first three rows choose a source through the same offset, 184, so they replace one another.
// The other rows leave that offset alone and can be combined, which EveryStageOn relies on.
const StageCase kStageCases[] = {
    {"PAM peaks", [](pam::TPAMSynth& C) { SetOsc(C, 0, 184, pam::kPAM); }, 4.0f},
    {"Dynamic", [](pam::TPAMSynth& C) { SetOsc(C, 0, 184, pam::kDynamic); }, 4.0f},
    {"SamplerVWS", [](pam::TPAMSynth& C) { SetOsc(C, 0, 184, pam::kSamplerVWS); }, 4.0f},
    {"Harmonics running",
     [](pam::TPAMSynth& C) {
         SetOsc(C, 0, 237, 2);
         // The partials' amplitudes are drawn: map values 0..1 stand for -1..1.
         TValueMap* amp = C.PamState->GetValueMap(C.CurrentProgram, 0, 0, true);
         amp->Values[0] = amp->Values[2] = 1.0f;
     },
     4.0f},
    {"RM of oscillator 2 onto 1",
     [](pam::TPAMSynth& C) {
         SetOsc(C, 1, 2, 1);
         SetOsc(C, 1, 3, 7);
         SetOsc(C, 0, 52, 1);
         C.SetParameter(6271, 1);    // "RM Enabled"
         C.SetParameter(6350, 1000); // "RM 2->1"
     },
     4.0f},
    {"Formants", [](pam::TPAMSynth& C) { SetOsc(C, 0, 541, 1); }, 8.0f},
    {"Pipe", [](pam::TPAMSynth& C) { SetOsc(C, 0, 372, 1); }, 8.0f},
    {"String", [](pam::TPAMSynth& C) { SetOsc(C, 0, 333, 1); }, 8.0f},
};

// A seeded note of one case in a fresh rack.
std::vector<float> SeededNote(const StageCase& K, uint32_t Seed)
{
    RackFixture rig;
    pam::TPAMSynth* card = AddUniversal(rig);
    if (!card) return {};
    SetOsc(*card, 0, 2, 1);
    K.setup(*card);
    Blocks(rig, 5);
    // Seeding comes right before the note, after the warm-up, so random numbers drawn earlier
    // cannot shift the sequence the note uses.
    card->Random.SetSeed(Seed);
    card->ReceiveMidi({kNoteOn, 60, 100, 0});
    return Blocks(rig, 300);
}

TEST(UniversalInTheRack, EachSourceAndStagePlaysANoteTheSameForTheSameSeed)
{
    GlobalSamplerScope global;
    // The reference note has no stage added and uses the same seed as the cases, so a difference
    // from it cannot come from the random numbers. Its peak bound of 0 is not read.
    const std::vector<float> plain = SeededNote({"X-Static sine", [](pam::TPAMSynth&) {}, 0}, 1234);
    for (const StageCase& k : kStageCases) {
        SCOPED_TRACE(k.name);
        const std::vector<float> once = SeededNote(k, 1234);
        EXPECT_NE(once, plain); // the stage is in the chain
        // SeededNote returns an empty vector when the card could not be made, and that would pass
        // both the comparison with the plain note and the finite check.
        ASSERT_FALSE(once.empty());
        ASSERT_TRUE(AllFinite(once));
        EXPECT_GT(Rms(once, 50 * kFloats), 1e-3);
        EXPECT_LT(Peak(once), k.peakBound);
        // A second run in a new rack must match float for float, with no tolerance.
        EXPECT_EQ(SeededNote(k, 1234), once);
    }
}

void EveryStageOn(pam::TPAMSynth& C)
{
    // The three source rows are left out by name, since running them would overwrite the source
    // the caller chose. Renaming one of them in the table without changing it here would bring it
    // back in.
    for (const StageCase& k : kStageCases)
        if (std::string(k.name) != "PAM peaks" && std::string(k.name) != "Dynamic" &&
            std::string(k.name) != "SamplerVWS")
            k.setup(C);
    // Every filter group's "On", first offsets of their groups.
    for (int32_t on : {89, 98, 107, 116, 228, 354, 363, 393, 402, 411})
        SetOsc(C, 0, on, 1);
    SetOsc(C, 0, 41, 1);  // "PitchShift Mode"
    SetOsc(C, 0, 87, 1);  // "Func1"
    SetOsc(C, 0, 88, 2);  // "Func2"
    SetOsc(C, 0, 125, 1); // "FFT Filter Enabled"
    SetOsc(C, 0, 145, 1); // "Dist mode"
}

TEST(UniversalInTheRack, TwelveVoicesWithEveryStageOnRenderWithoutAllocating)
{
    GlobalSamplerScope global;
    RackFixture rig;
    pam::TPAMSynth* card = AddUniversal(rig, pam::kMaxVoicesParam);
    ASSERT_NE(card, nullptr);
    SetOsc(*card, 0, 2, 1);
    EveryStageOn(*card);
    Blocks(rig, 5);
    // The notes are 48, 50 and so on up to 70, all different, so twelve separate keys are held at
    // once.
    for (int32_t n = 0; n < 12; ++n)
        card->ReceiveMidi({kNoteOn, 48 + 2 * n, 100, 0});
    Blocks(rig, 3); // the notes start
    EXPECT_EQ(card->SoundingCount, 12);
    // Without this check the allocation count could pass merely because some stage never came into
    // use.
    for (int32_t v = 0; v < 12; ++v) {
        const auto& stages = card->PAMVoice(v)->Oscs[0].Stages;
        EXPECT_TRUE(std::all_of(stages.begin(), stages.end(), [](auto r) { return r != nullptr; })) << v;
    }
    const std::vector<float> out = ScopedBlocks(rig, 50);
    ASSERT_TRUE(AllFinite(out));
    EXPECT_GT(Rms(out), 1e-3);
}

TEST(UniversalInTheRack, OscPresetOfTheNewSourcesAndStagesRoundTripsByteExact)
{
    GlobalSamplerScope global;
    RackFixture rig;
    pam::TPAMSynth* card = AddUniversal(rig);
    ASSERT_NE(card, nullptr);
    SetOsc(*card, 0, 2, 1);
    SetOsc(*card, 0, 184, pam::kSamplerVWS);
    EveryStageOn(*card);
    // A drawn point is added so that the preset carries an envelope as well as parameter values.
    card->PamState->GetEnvelope(card->CurrentProgram, 0, 2, true)->AddPoint(0.3f, 200.0f);
    TMemoryStream first;
    ASSERT_GT(pam::WriteOscPreset(*card->PamState, 0, first), 0);
    const std::vector<uint8_t> bytes = first.Bytes();

    RackFixture other;
    pam::TPAMSynth* copy = AddUniversal(other);
    ASSERT_NE(copy, nullptr);
    TMemoryStream in(bytes);
    // The preset is taken from oscillator 0 and read into oscillator 3, so nothing in it may
    // depend on the index it came from. The returned count must equal the whole length, leaving no
    // bytes unread.
    EXPECT_EQ(pam::ReadOscPreset(*copy->PamState, 3, in), int64_t(bytes.size()));
    for (int32_t k : {2, 184, 237, 333, 372, 541})
        EXPECT_EQ(copy->GetParameter(pam::OscParam(3, k)), card->GetParameter(pam::OscParam(0, k))) << k;
    // Writing the copy out again covers whatever the few offsets compared above do not.
    TMemoryStream again;
    pam::WriteOscPreset(*copy->PamState, 3, again);
    EXPECT_EQ(again.Bytes(), bytes);
}

// A note through a rack; its output.
std::vector<float> PlayNote(RackFixture& Rig, pam::TPAMSynth& Card)
{
    // Both the original and the reopened rack render ten blocks before this, then get the same
    // seed and note, which is what allows an exact comparison.
    Card.Random.SetSeed(99);
    Card.ReceiveMidi({kNoteOn, 64, 110, 0});
    return Blocks(Rig, 400);
}

TEST(UniversalInTheRack, SavedRackReopensToTheSameSound)
{
    GlobalSamplerScope global;
    tlv_test::ScriptedUserInterface ui;
    tlv_test::TempDir dir;
    std::vector<float> before;
    int32_t id = 0;
    {
        // The original rack lives only in this block and is gone before the file is opened, so
        // just the id, the recorded sound and the file carry over.
        NamedRack original;
        id = original.Rack->NextFreeCardId();
        ASSERT_TRUE(original.Rack->CreateCard(std::string(pam::kUniversalLibraryName), 0, true, id, 0));
        auto* card = dynamic_cast<pam::TPAMSynth*>(original.Rack->GetCardById(id));
        ASSERT_NE(card, nullptr);
        original.Wire(*card, *original.Rack->Master);
        // Unnamed programs are empty slots and are stored without values or drawings.
        card->SetProgram(5);
        card->SetProgramName(5, "Lead");
        SetOsc(*card, 0, 2, 1);
        SetOsc(*card, 0, 184, pam::kNoise);
        SetOsc(*card, 0, 564, 1); // the amplitude envelope drawn
        TMPEnvelopeData* env = card->PamState->GetEnvelope(5, 0, 0, true);
        ASSERT_NE(env, nullptr);
        env->AddPoint(0.4f, 80.0f);
        env->AddPoint(0.9f, 250.0f);
        // The file is saved before the note is played, so the recording is made from the very
        // settings that were stored.
        ASSERT_TRUE(original.Rack->SaveRackFile(dir.File("universal.dsc")));
        original.Render(10, kFloats);
        before = PlayNote(original, *card);
    }
    // Two silent renders would compare equal, so the original must be audible for the final check
    // to mean anything.
    ASSERT_GT(Rms(before), 1e-3);
    NamedRack loaded;
    ASSERT_TRUE(loaded.Rack->OpenRackFile(dir.File("universal.dsc")));
    auto* card = dynamic_cast<pam::TPAMSynth*>(loaded.Rack->GetCardById(id));
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->CurrentProgram, 5);
    // This lookup takes no flag, unlike the GetEnvelope call that prepared the drawing, and a null
    // here means the envelope was lost in the file.
    ASSERT_NE(card->PamState->Envelope(5, 0, 0), nullptr);
    loaded.Render(10, kFloats);
    EXPECT_EQ(PlayNote(loaded, *card), before);
}

} // namespace
