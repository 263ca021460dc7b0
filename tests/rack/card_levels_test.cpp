// Every built-in card created by its library name and played at its defaults through the master:
// an instrument sounds a plain C4 at velocity 100 audibly, under full scale, finite and without
// DC; an effect keeps a -20 dBFS tone under full scale and within 12 dB of it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <set>
#include <string>
#include <vector>

#include "rack/card_registry.h"
#include "support/rack_fixture.h"

using namespace rack_test;

namespace {

constexpr int32_t kFloats44 = 88; // one engine block at 44100
constexpr int32_t kHoldBlocks = 1500;
constexpr int32_t kTailBlocks = 700;
constexpr double kInputPeak = 0.1; // -20 dBFS

// Instrument cards that make no sound of their own from a note: they wait for material the user
// gives them, play audio the song or the sound card feeds them, or shape MIDI for other cards.
// clang-format off
const std::set<std::string_view> kNoOwnSound = {
    "SPSCDESIGN1LIB.DLL",         // an empty design
    "SPAUDIOCARD1LIB.DLL",        // audio files
    "ZRPSAMPLERCARDLIB.DLL",      // the samplers: a bank or sample the user loads
    "ZRPSAMPLERCARD2LIB.DLL",
    "ZRPSAMPLERCARD3LIB.DLL",
    "SPKESTREL2CVV1LIB.DLL",
    "SPMIRAGECVV1LIB.DLL",
    "VORNSPMELODRUM_X5002.DLL",
    "SPAUDIOCHANNEL1CVVLIB.DLL",  // the song's audio tracks
    "SPWAVEDRUM1CVVLIB.DLL",
    "SPSOUNDINCARD1LIB.DLL",      // the sound card's input
    "SPSTEPSEQUENCERCVV3LIB.DLL", // MIDI cards
    "MIDIARPX_VER1XYZ.DLL",
    "MIDIARPGEN_VER1XYZ.DLL",
    "SPARPEGGIATORLIBXVX.DLL",
    "SPMIDIINLIBXVX.DLL",
    "SPMIDIROUTERLIBXVX.DLL",
    "MIDISPLIT_VER1XYZ.DLL",
    "MIDICHANSPLIT_VER1XYZ.DLL",
};
// clang-format on

// Cards whose default patch must keep sounding while the key is held, not only at its onset.
const std::set<std::string_view> kHeldTones = {"SPWOODWIND1LIB.DLL", "SPCLARINET1LIB.DLL", "SPUNIVERSALLIBXCV.DLL",
                                               "SPBRASS1LIB.DLL"};

// A struck C4 near -20 dBFS peak, as a sampled piano feeds an effect: two dozen partials,
// stretched a little as a piano string's are, the higher ones dying sooner.
double PianoLike(double T)
{
    double v = 0;
    for (int k = 1; k <= 24; ++k) {
        const double hz = 261.63 * k * std::sqrt(1.0 + 0.0004 * k * k);
        v += std::sin(2 * std::numbers::pi * hz * T) * std::exp(-T * (0.3 + 0.3 * k)) / k;
    }
    return kInputPeak / 2.25 * v;
}

// The note at 44100 Hz for the whole render, made once.
const std::vector<float>& PianoNote()
{
    static const std::vector<float> note = [] {
        std::vector<float> x(size_t((kHoldBlocks + kTailBlocks) * kFloats44 / 2));
        for (size_t i = 0; i < x.size(); ++i)
            x[i] = float(PianoLike(double(i) / 44100.0));
        return x;
    }();
    return note;
}

class PianoLikeSource : public cards_test::TestInstrument {
public:
    void Process() override
    {
        float* out = OutputBlock(0);
        const int32_t n = Frames();
        const std::vector<float>& note = PianoNote();
        for (int32_t i = 0; i < n; ++i) {
            const size_t at = size_t(Phase + i);
            const float s = Playing && at < note.size() ? note[at] : 0.0f;
            out[2 * i] = out[2 * i + 1] = s;
        }
        Phase += n;
        DetectSignal(out);
    }
    bool Playing = false;
};

TDSPPLuginX** MakePianoLike() { return (new PianoLikeSource)->GetHandle(); }

struct Figures {
    double Peak = 0;   // of the whole render
    double Rms = 0;    // of the whole render
    double HeldDC = 0; // the larger channel mean while the note is held, after its onset
    double HeldRms = 0;
    bool Finite = true;
};

Figures Measure(const std::vector<float>& X, size_t HeldFrom, size_t HeldTo)
{
    Figures f;
    double sum[2] = {0, 0};
    for (size_t i = 0; i < X.size(); ++i) {
        const float v = X[i];
        if (!std::isfinite(v)) {
            f.Finite = false;
            continue;
        }
        f.Peak = std::max(f.Peak, double(std::fabs(v)));
        f.Rms += double(v) * v;
        if (i >= HeldFrom && i < HeldTo) {
            sum[i & 1] += v;
            f.HeldRms += double(v) * v;
        }
    }
    f.Rms = std::sqrt(f.Rms / double(std::max<size_t>(X.size(), 1)));
    const double frames = double(HeldTo - HeldFrom) / 2;
    f.HeldDC = std::max(std::fabs(sum[0]), std::fabs(sum[1])) / frames;
    f.HeldRms = std::sqrt(f.HeldRms / std::max(2 * frames, 1.0));
    return f;
}

double Db(double Peak) { return 20 * std::log10(std::max(Peak, 1e-12)); }

std::vector<float> PlayNote(RackFixture& Rig, TDSPPLuginX& Card)
{
    Rig.Wire(Card, *Rig.Rack->Master);
    Rig.Render(5, kFloats44);
    Card.ReceiveMidi({144, 60, 100, 0});
    std::vector<float> out = Rig.Render(kHoldBlocks, kFloats44);
    Card.ReceiveMidi({128, 60, 0, 0});
    const std::vector<float> tail = Rig.Render(kTailBlocks, kFloats44);
    out.insert(out.end(), tail.begin(), tail.end());
    return out;
}

std::vector<float> FeedTone(RackFixture& Rig, TDSPPLuginX& Effect)
{
    auto* source = static_cast<PianoLikeSource*>(Rig.Add(MakePianoLike, false)->Card());
    Rig.Wire(*source, Effect);
    for (int16_t k = 1; k < Effect.AudioInputCount; ++k) { // a carrier or impulse input hears it too
        source->AddOutputConnection(0, k, Effect.GetHandle(), 1.0f, false);
        Effect.AddInputConnection(k, 0, source->GetHandle(), 1.0f, false);
    }
    Rig.Wire(Effect, *Rig.Rack->Master);
    source->ReceiveMidi({144, 60, 100, 0}); // keeps the source's block running
    source->Playing = true;
    return Rig.Render(kHoldBlocks + kTailBlocks, kFloats44);
}

TEST(CardLevels, EveryCardAtItsDefaultsKeepsItsLevelFullScaleAndDC)
{
    double inputPeak = 0, inputRms = 0;
    for (const float v : PianoNote()) {
        inputPeak = std::max(inputPeak, double(std::fabs(v)));
        inputRms += double(v) * v;
    }
    inputRms = std::sqrt(inputRms / double(PianoNote().size()));
    int instruments = 0, effects = 0;
    for (const rack::RegistryRow& row : rack::kRegistry) {
        RackFixture rig;
        if (!rig.Rack->CreateCard(std::string(row.LibraryName), 0, true, rig.Rack->NextFreeCardId(), 0) ||
            !rig.Rack->LastAdded) {
            ADD_FAILURE() << row.LibraryName << " is not created";
            continue;
        }
        TDSPPLuginX& card = *rig.Rack->LastAdded->Card();
        const std::string who = std::string(row.LibraryName) + " (" + card.EffectName + ")";
        if (card.Kind == cards::kKindInstrument) {
            ++instruments;
            const std::vector<float> out = PlayNote(rig, card);
            const Figures f = Measure(out, size_t(250 * kFloats44), size_t(kHoldBlocks * kFloats44));
            EXPECT_TRUE(f.Finite) << who << " plays a non-finite sample";
            EXPECT_LE(f.Peak, 1.0) << who << " peaks at " << Db(f.Peak) << " dBFS";
            EXPECT_LT(f.HeldDC, 0.002) << who << " holds DC " << f.HeldDC;
            if (kNoOwnSound.contains(row.LibraryName)) continue;
            EXPECT_GE(Db(f.Peak), -40.0) << who << " peaks at only " << Db(f.Peak) << " dBFS";
            EXPECT_LE(Db(f.Peak), -1.0) << who << " peaks at " << Db(f.Peak) << " dBFS";
            if (kHeldTones.contains(row.LibraryName)) {
                const Figures late = Measure(out, size_t(1000 * kFloats44), size_t(kHoldBlocks * kFloats44));
                EXPECT_GE(Db(late.HeldRms), -40.0) << who << " holds a note at only " << Db(late.HeldRms) << " dBFS";
            }
        } else if (card.Kind == cards::kKindEffect) {
            ++effects;
            const Figures f = Measure(FeedTone(rig, card), 0, 2);
            EXPECT_TRUE(f.Finite) << who << " plays a non-finite sample";
            EXPECT_LE(f.Peak, 1.0) << who << " peaks at " << Db(f.Peak) << " dBFS";
            EXPECT_LE(Db(f.Peak), Db(inputPeak) + 12.0)
                << who << " lifts a " << Db(inputPeak) << " dBFS input to a peak of " << Db(f.Peak) << " dBFS";
            EXPECT_LE(Db(f.Rms), Db(inputRms) + 12.0)
                << who << " lifts a " << Db(inputRms) << " dBFS RMS input to " << Db(f.Rms) << " dBFS RMS";
        }
    }
    // The table holds every family's instruments and effects.
    EXPECT_GT(instruments, 80);
    EXPECT_GT(effects, 40);
}

} // namespace

// Cards that came too loud for a plain note start lower by their defaults, never by a hidden
// factor on the output: a song stored with the values they had before plays as loud as it did
// then, the level the new defaults' note lies below by the same factor.
TEST(CardLevels, ANewCardStartsLowerWhileStoredValuesKeepTheirLevel)
{
    const struct {
        const char* Library;
        std::vector<int32_t> Params;
        float Stored; // what every one of them held before
        double Factor;
    } cases[] = {
        {"SPSOLANO6FXVXDAZW.DLL", {772}, 1000, 0.4},  {"SPMULTISTRING1LIB.DLL", {13, 14, 15, 16}, 16383, 0.1},
        {"SPVELMORA20_VER1XYZ.DLL", {10}, 1000, 0.5}, {"ZRPMONONOISE2LIB.DLL", {10}, 1000, 0.7},
        {"SPBLOWBOTL1LIB.DLL", {10}, 1000, 0.01},     {"SPSITAR1LIB.DLL", {10}, 1000, 0.08},
        {"SPPLUCKEDSTRING2LIB.DLL", {10}, 1000, 0.1}, {"SPFMVOICES1LIB.DLL", {10}, 1000, 0.2},
        {"SPSAXOFONY1LIB.DLL", {10}, 1000, 0.3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Library);
        double rms[2] = {};
        for (const bool stored : {false, true}) {
            RackFixture rig;
            ASSERT_TRUE(rig.Rack->CreateCard(c.Library, 0, true, rig.Rack->NextFreeCardId(), 0));
            TDSPPLuginX& card = *rig.Rack->LastAdded->Card();
            if (stored)
                for (const int32_t i : c.Params)
                    card.SetParameter(i, c.Stored);
            rms[stored] = Measure(PlayNote(rig, card), 0, 2).Rms;
        }
        ASSERT_GT(rms[0], 0.0);
        EXPECT_NEAR(Db(rms[0] / rms[1]), Db(c.Factor), 0.1);
    }
}

// "Gain" (10) of the cards on the subtractive engine scales every voice: 500 plays 30 dB below
// 1000, whichever render path the card takes.
TEST(CardLevels, TheEnginesGainScalesEveryVoice)
{
    for (const char* library : {"SPSOLANO1FXVXDAZW.DLL", "SPSOLANO6FXVXDAZW.DLL", "SPUNIVERSALLIBXCV.DLL",
                                "SPGRENDELLIBXVXABC.DLL", "SPSABLETLIBXVXABC.DLL", "UCFMSYNTH1LIB.DLL",
                                "SPCOBALTFM6LIBXVXABC.DLL", "SPSAXOFONY1LIB.DLL"}) {
        SCOPED_TRACE(library);
        double rms[2] = {};
        for (const int gain : {0, 1}) {
            RackFixture rig;
            ASSERT_TRUE(rig.Rack->CreateCard(library, 0, true, rig.Rack->NextFreeCardId(), 0));
            TDSPPLuginX& card = *rig.Rack->LastAdded->Card();
            card.SetParameter(10, gain ? 500.0f : 1000.0f);
            rms[gain] = Measure(PlayNote(rig, card), 0, 2).Rms;
        }
        ASSERT_GT(rms[0], 1e-4);
        EXPECT_NEAR(Db(rms[1] / rms[0]), -30.0, 0.1);
    }
}
