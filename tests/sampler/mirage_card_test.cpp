// The one-channel sampler card over a General MIDI SoundFont: pitch and level of played notes,
// its parameter table, program changes, glide, the modulation record and its stored state.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/stream_helpers.h"
#include "gm_phrase_check.h"
#include "message_log.h"
#include "peak_frequency.h"
#include "plugins/param_info.h"
#include "render_scope.h"
#include "sampler/instrument_player.h"
#include "sampler/mirage_base.h"
#include "sampler/sampler.h"
#include "soundfont_fixtures.h"

namespace {

// A ReceiveMidi message starts with one of these status bytes. The next two values are key and
// velocity for a note, bank and program for kProgram.
constexpr int16_t kNoteOn = 144, kNoteOff = 128, kCC = 176, kProgram = 192;

// Sampler1 on its own sampler; the GM SoundFont as root bank 0 when asked for.
struct Card : TMirageBase {
    // The sampler is handed over before Initialize, and the voices are requested from the card's
    // own count after it. One block runs before a test can send its first message.
    explicit Card(TSampler& s)
    {
        Sampler = &s;
        Initialize();
        RequestPolyphony(GetVoiceCount(), ExtraVoices);
        ProcessBlock();
    }
    // Renders blocks; the left channel of each is appended to out.
    void Render(int blocks, std::vector<float>* out = nullptr)
    {
        for (int b = 0; b < blocks; ++b) {
            {
                // The scope ends before the samples are appended below: growing out may allocate,
                // and that is not part of rendering.
                tlv_test::RenderScope scope;
                ProcessBlock();
            }
            if (out) {
                // The output is interleaved stereo, so the left sample of frame i is at 2 * i.
                const float* o = OutputBlock(0);
                for (int32_t i = 0; i < Frames(); ++i)
                    out->push_back(o[2 * i]);
            }
        }
    }
    // A released note is still found during its tail, because a voice counts until its state is
    // kVoiceFree again. Null means that no voice is in use.
    TSamplerVoice* FirstSounding() const
    {
        for (int32_t i = 0; i < int32_t(Voices.size()); ++i)
            if (TSamplerVoice* v = SamplerVoice(i); v && v->State != kVoiceFree) return v;
        return nullptr;
    }
    using TSCSamplerBase::SamplerVoice;
};

struct GMSampler {
    TSampler sampler;
    GMSampler()
    {
        // If the font file is absent, loaded stays -1, and the tests that need the bank stop at
        // their check for 0.
        if (std::filesystem::exists(tlv_test::kTimGM6mb))
            loaded = sampler.Banks.LoadBank(tlv_test::kTimGM6mb, 0, false);
    }
    int32_t loaded = -1;
};

// Takes the samples from `from` up to but not including `to`, which must not pass the end of x. An
// empty range gives 0, because the divisor is kept at 1 or more.
double Rms(const std::vector<float>& x, size_t from, size_t to)
{
    double sum = 0;
    for (size_t i = from; i < to; ++i)
        sum += double(x[i]) * x[i];
    return std::sqrt(sum / double(std::max<size_t>(1, to - from)));
}

TEST(MirageCard, PlaysAGeneralMidiPresetAtItsPitchAndReleasesIt)
{
    TLV_NEED(std::filesystem::exists(tlv_test::kTimGM6mb), "timgm6mb-soundfont");
    GMSampler gm;
    ASSERT_EQ(gm.loaded, 0);
    Card card(gm.sampler);
    struct Case {
        int16_t program;
        int16_t key;
    };
    for (const Case c : {Case{0, 69}, Case{48, 57}, Case{33, 45}}) {
        SCOPED_TRACE(c.program);
        card.ReceiveMidi({kProgram, 0, c.program, 0});
        card.ReceiveMidi({kNoteOn, c.key, 100, 0});
        std::vector<float> out;
        card.Render(400, &out);
        // Equal temperament around key 69: key 57 gives 440 x 2^(-12/12) = 220 Hz, and key 45
        // gives 110 Hz.
        const double hz = 440.0 * std::exp2((c.key - 69) / 12.0);
        // Pitch and level are measured on the last three quarters, so the attack of the note does
        // not colour them.
        const size_t skip = out.size() / 4;
        const double measured =
            tlv_test::PeakFrequency(std::vector<float>(out.begin() + int64_t(skip), out.end()), card.Info->SampleRate);
        // The strongest partial of a low bass may be an overtone.
        const double ratio = measured / hz;
        // The tolerance grows with the partial: 331 Hz measured for a 110 Hz note is a ratio of
        // 3.009, within 0.03 of the third partial.
        EXPECT_NEAR(ratio, std::round(ratio), 0.01 * std::round(ratio)) << measured;
        // A measured 0 Hz would pass the line above, as 0 lies within a tolerance of 0 around 0.
        // This line rejects it.
        EXPECT_GE(std::round(ratio), 1.0);
        const double level = Rms(out, skip, out.size());
        EXPECT_GT(level, 0.01);
        EXPECT_LT(level, 1.0);
        card.ReceiveMidi({kNoteOff, c.key, 0, 0});
        std::vector<float> tail;
        card.Render(4500, &tail); // strings release over three seconds
        // The last 500 samples must be at least 40 dB below the held note, and the voice itself
        // must have been given back by then.
        EXPECT_LT(Rms(tail, tail.size() - 500, tail.size()), level * 0.01);
        EXPECT_EQ(card.FirstSounding(), nullptr);
    }
}

} // namespace

namespace {

TEST(MirageCard, NamesBanksAndProgramsForDisplaysAndHosts)
{
    TLV_NEED(std::filesystem::exists(tlv_test::kTimGM6mb), "timgm6mb-soundfont");
    GMSampler gm;
    ASSERT_EQ(gm.loaded, 0);
    Card card(gm.sampler);
    // The expected name is read from the loaded bank, so the test does not depend on how the font
    // spells it.
    const std::string piano = gm.sampler.Banks.GlobalPresetName(0, 0, false);
    ASSERT_FALSE(piano.empty());
    std::string text;
    card.GetParameterDisplay(2, TMirageBase::kInstrument, text, 0.0f);
    // The display shows at most the first 20 characters of the name, while the host's question
    // further down gets it whole.
    EXPECT_EQ(text, piano.substr(0, 20));
    card.GetParameterDisplay(2, TMirageBase::kBank, text, 0.0f);
    // Searching backwards from position 0 can only match at the start, so this asks whether the
    // text begins with the bank number and a dash.
    EXPECT_EQ(text.rfind("0-", 0), 0u) << text;
    constexpr int32_t kAskPresetName = 8043, kAskBankList = 8044;
    text.clear();
    // The same argument carries a string for one opcode and a vector of strings for the other, so
    // the pointer passed must fit the opcode.
    EXPECT_EQ(card.Perform(kAskPresetName, &text, 0, 0, 0), 1);
    EXPECT_EQ(text, piano);
    std::vector<std::string> banks;
    EXPECT_EQ(card.Perform(kAskBankList, &banks, 0, 0, 0), 1);
    EXPECT_FALSE(banks.empty());
}

} // namespace

namespace {

// A SoundFont zone's release falls 96 dB per release time from wherever the note is: a steady
// tone on a 2 s release is 20 dB down after 417 ms and 40 dB down after 833 ms, from full level
// and from a 30 dB sustain alike (so down to 70 dB below full), at 44.1 and at 48 kHz;
// fluidsynth's render of the same font agrees.
TEST(MirageCard, ASoundFontReleaseFallsByItsRuleAtEveryRate)
{
    tlv_test::TempDir dir;
    const std::string font = dir.File("release.sf2");
    tlv_test::WriteFileBytes(font, tlv_test::SoundFontFixture("release"));
    TSampler sampler;
    ASSERT_EQ(sampler.Banks.LoadBank(font, 0, false), 0);
    // The program is optional here: without it the card is still held to the 96 dB rule, and only
    // the comparison at the end of the loop is left out.
    const bool fluidsynth = tlv_test::CanCheckWith({"fluidsynth"});
    const std::string script = tlv_test::SourcePath("tests/sampler/release_times.py");
    const auto measure = [&](const std::string& file, int32_t rate, const std::string& off) {
        std::string text;
        EXPECT_EQ(
            tlv_test::RunProgram({tlv_test::kSystemPython, script, "measure", file, std::to_string(rate), off}, &text),
            0);
        // If the script prints nothing, both times stay at -1, far outside every tolerance used
        // below.
        std::array<double, 2> ms{-1.0, -1.0};
        std::istringstream(text) >> ms[0] >> ms[1];
        return ms;
    };
    constexpr double kReleaseMs = 2000.0, kFrameMs = 10.0;
    for (const int32_t rate : {44100, 48000})
        for (const int16_t program : {0, 1}) {
            SCOPED_TRACE(std::to_string(rate) + " program " + std::to_string(program));
            Card card(sampler);
            card.SetSampleRate(rate, -1);
            ASSERT_EQ(card.Info->SampleRate, rate);
            card.ReceiveMidi({kProgram, 0, program, 0});
            card.ReceiveMidi({kNoteOn, 69, 127, 0});
            std::vector<float> out;
            while (out.size() < size_t(rate) * 3 / 2)
                card.Render(1, &out);
            // Rendering goes by whole blocks and may run a little past 1.5 s, so the release time
            // is taken from the samples actually rendered.
            const std::string off = std::to_string(double(out.size()) / rate);
            card.ReceiveMidi({kNoteOff, 69, 0, 0});
            while (out.size() < size_t(rate) * 7 / 2)
                card.Render(1, &out);
            const std::string raw = dir.File("card.f32");
            // The script gets the bare bytes of the mono float samples without a header, which is
            // why the rate is passed to it separately.
            tlv_test::WriteFileBytes(raw,
                                     std::vector<uint8_t>(reinterpret_cast<const uint8_t*>(out.data()),
                                                          reinterpret_cast<const uint8_t*>(out.data() + out.size())));
            const std::array<double, 2> ours = measure(raw, rate, off);
            // 2000 x 20 / 96 is about 417 ms, and 2000 x 40 / 96 about 833 ms.
            EXPECT_NEAR(ours[0], kReleaseMs * 20.0 / 96.0, kFrameMs);
            EXPECT_NEAR(ours[1], kReleaseMs * 40.0 / 96.0, kFrameMs);
            if (!fluidsynth) continue;
            const std::string midi = dir.File("note.mid"), wav = dir.File("fluidsynth.wav");
            ASSERT_EQ(tlv_test::RunProgram(
                          {tlv_test::kSystemPython, script, "note", midi, std::to_string(program), "69", "1.5"}),
                      0);
            // Reverb and chorus are switched off (-R 0, -C 0), since their tails would lengthen
            // the measured release.
            ASSERT_EQ(tlv_test::RunProgram({"fluidsynth", "-ni", "-R", "0", "-C", "0", "-r", std::to_string(rate), "-O",
                                            "float", "-F", wav, font, midi}),
                      0);
            const std::array<double, 2> theirs = measure(wav, rate, "1.5");
            EXPECT_NEAR(ours[0], theirs[0], kFrameMs);
            EXPECT_NEAR(ours[1], theirs[1], kFrameMs);
        }
}

TEST(MirageCard, AGeneralMidiPhraseSoundsLikeFluidsynthNoteByNote)
{
    TLV_NEED(std::filesystem::exists(tlv_test::kTimGM6mb), "timgm6mb-soundfont");
    TLV_NEED_TOOLS("fluidsynth");
    GMSampler gm;
    ASSERT_EQ(gm.loaded, 0);
    for (const int32_t rate : {44100, 48000}) {
        SCOPED_TRACE(rate);
        // The phrase and its held form are played on separate cards, so no voice or controller
        // state passes from one rendering to the other.
        Card card(gm.sampler), heldCard(gm.sampler);
        for (Card* c : {&card, &heldCard}) {
            c->SetSampleRate(rate, -1);
            ASSERT_EQ(c->Info->SampleRate, rate);
        }
        tlv_test::GMPhrase phrase(rate == 44100 ? "sampler_vs_fluidsynth" : "sampler_vs_fluidsynth_48k");
        ASSERT_GT(phrase.Events().size(), 10u);
        const std::vector<float> left = phrase.Play(card, [&](std::vector<float>& out) { card.Render(1, &out); });
        const std::vector<float> held =
            phrase.PlayHeld(heldCard, [&](std::vector<float>& out) { heldCard.Render(1, &out); });
        phrase.ExpectLikeFluidsynth(left, held, rate);
    }
}

} // namespace

namespace {

// A note's level follows its velocity as a SoundFont player's default velocity modulator has
// it, (velocity / 127) squared (the card's own curve, v x (v + 1) / 2, gives way to it); the
// key-to-volume amount scales it further.
TEST(MirageCard, VelocityScalesTheLevel)
{
    TLV_NEED(std::filesystem::exists(tlv_test::kTimGM6mb), "timgm6mb-soundfont");
    GMSampler gm;
    ASSERT_EQ(gm.loaded, 0);
    Card card(gm.sampler);
    card.ReceiveMidi({kProgram, 0, 0, 0});
    const auto level = [&](int16_t Velocity) {
        // Silences what is left of the previous note, whose release would otherwise add to the
        // level measured next.
        card.AllSoundOff(0);
        card.Render(10);
        card.ReceiveMidi({kNoteOn, 60, Velocity, 0});
        std::vector<float> out;
        card.Render(300, &out);
        card.ReceiveMidi({kNoteOff, 60, 0, 0});
        return Rms(out, 2000, out.size());
    };
    const double full = level(127);
    // The full level is the divisor of every ratio below, so it must be clearly above silence.
    ASSERT_GT(full, 0.01);
    for (const int16_t velocity : {100, 64, 20}) {
        SCOPED_TRACE(velocity);
        const double v = velocity / 127.0;
        // Velocity 64 should give about 0.254 of the full level. The card's own curve would give
        // about 0.379, well outside the tolerance.
        EXPECT_NEAR(level(velocity) / full, v * v, 0.02);
    }
}

} // namespace
