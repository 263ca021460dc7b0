/*
 * Runs the two-model voices with logging models in place of sounding ones and checks which calls
 * reach each model, in what order and with what values. The rig owns the voice, gives it two
 * logging models and keeps plain pointers to them, so a test can drive the voice and then read the
 * logs. Trigger codes, note starts, reset and a change of the engine rate are covered.
 */
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cards/physical/xseries_voices.h"

namespace {

// A model that writes down what it is told.
class LogModel : public TDSPSTK_Instrmnt {
public:
    // b stays 0 for "off" and "freq", which carry a single value.
    struct Call {
        std::string what;
        float a, b;
    };
    void NoteOn(float Hz, float Amplitude) override { Calls.push_back({"on", Hz, Amplitude}); }
    void NoteOff(float Amplitude) override { Calls.push_back({"off", Amplitude, 0}); }
    void SetFrequency(float Hz) override { Calls.push_back({"freq", Hz, 0}); }
    std::vector<Call> Calls;
};

// V is the voice type under test. The pointers in Log are good only as long as the voice keeps its
// models: once Models[n] is reset, Log[n] must not be read.
template <class V> struct Rig {
    Rig()
    {
        for (int n = 0; n < 2; ++n) {
            auto m = std::make_unique<LogModel>();
            // Taken before the move, because m is empty afterwards.
            Log[n] = m.get();
            Voice.Models[size_t(n)] = std::move(m);
        }
        TDSPRateInfo& rate = DefaultRateInfo;
        // The models are in place by now. Neither this call nor the velocity may log anything,
        // since the tests count calls from an empty log.
        Voice.SetInfo(rate);
        Voice.Velocity = 0.5f;
    }
    void Clear()
    {
        for (LogModel* l : Log)
            l->Calls.clear();
    }
    V Voice;
    LogModel* Log[2] = {};
};

// Equal temperament with key 69 at 440 Hz, so key 81 gives 880.
double KeyHz(double Key) { return 440.0 * std::exp2((Key - 69.0) / 12.0); }

} // namespace

TEST(XSeriesVoices, TriggerCodesHoldBackTheNoteOn)
{
    for (bool table : {false, true})
        for (int code = 0; code <= 8; ++code) {
            SCOPED_TRACE(std::to_string(code) + (table ? " table" : ""));
            Rig<TDSPSTK_Voice2> r;
            r.Voice.NoteOnTable = table;
            VoiceTriggerRecord rec;
            rec.Decision = uint8_t(code);
            r.Voice.Trigger(rec);
            const bool expected = table ? (code == 2 || code == 5 || code == 8) : code != 3;
            for (LogModel* l : r.Log) {
                ASSERT_EQ(l->Calls.size(), expected ? 1u : 0u);
                if (expected) {
                    EXPECT_EQ(l->Calls[0].what, "on");
                    EXPECT_EQ(l->Calls[0].a, 440.0f);
                    // The velocity set by the rig arrives unchanged as the amplitude.
                    EXPECT_EQ(l->Calls[0].b, 0.5f);
                }
            }
        }
    // A card that starts its models itself gets no note on at all.
    Rig<TDSPSTK_Voice2> r;
    r.Voice.OwnNoteOn = false;
    VoiceTriggerRecord rec;
    r.Voice.Trigger(rec);
    EXPECT_TRUE(r.Log[0]->Calls.empty());
}

TEST(XSeriesVoices, DynamicNoteStartSendsTheTunedFrequency)
{
    Rig<TDSPSTK_Voice2> r;
    r.Voice.Level2.Oscs[0].Tune.SetTranspose(12.0f);
    r.Voice.SoundingKey = 57;
    r.Voice.NoteStart();
    ASSERT_EQ(r.Log[0]->Calls.size(), 1u);
    EXPECT_EQ(r.Log[0]->Calls[0].what, "freq");
    EXPECT_NEAR(r.Log[0]->Calls[0].a, 220.0, 1e-2);
    ASSERT_EQ(r.Log[1]->Calls.size(), 1u);
    EXPECT_NEAR(r.Log[1]->Calls[0].a, 440.0, 1e-2);
}

// The static start adds the master tune and spreads the key by scale factor and root key.
TEST(XSeriesVoices, StaticNoteStartSetsThePitchOnce)
{
    struct Case {
        int key;
        float master, scale, root;
        double note;
    };
    // The rows fit root + (key - 60) * scale + master: 60 + 12 + 2 = 74, 60 + 12 * 0.5 = 66, and
    // 56 + 0 = 56. A root other than 60 therefore shifts the pitch even at scale 1.
    for (const Case& c : {Case{69, 0, 1, 60, 69}, Case{72, 2, 1, 60, 74}, Case{30, 0, 0, 60, 60},
                          Case{72, 0, 0.5f, 60, 66}, Case{60, 0, 1, 56, 56}}) {
        SCOPED_TRACE(c.key);
        Rig<TDSPSTK_Voice2Static> r;
        r.Voice.MasterTune = c.master;
        // Only the first model gets a scale and a root, so only its log is read below.
        r.Voice.ScaleFactor[0] = c.scale;
        r.Voice.RootKey[0] = c.root;
        r.Voice.SoundingKey = int16_t(c.key);
        r.Voice.NoteStart();
        // The dynamic start's frequency, then the note on that fixes the pitch.
        ASSERT_EQ(r.Log[0]->Calls.size(), 2u);
        EXPECT_EQ(r.Log[0]->Calls[1].what, "on");
        // The tolerance is a thousandth of the expected pitch, about 1.7 cents on any key.
        EXPECT_NEAR(r.Log[0]->Calls[1].a, KeyHz(c.note), 1e-3 * KeyHz(c.note));
        EXPECT_EQ(r.Log[0]->Calls[1].b, 0.5f);
    }
}

TEST(XSeriesVoices, ResetEndsBothModelsAndAMissingModelIsSkipped)
{
    Rig<TDSPSTK_Voice2Static> r;
    r.Voice.Reset();
    for (LogModel* l : r.Log) {
        ASSERT_EQ(l->Calls.size(), 1u);
        EXPECT_EQ(l->Calls[0].what, "off");
        EXPECT_EQ(l->Calls[0].a, 0.25f);
    }
    r.Clear();
    // From here on Log[1] points at a destroyed model, so only Log[0] may be read, and Clear may
    // not be called again.
    r.Voice.Models[1].reset();
    r.Voice.NoteStart();
    r.Voice.Reset();
    // Two calls from the static note start, the frequency and the note on, and one note off from
    // the reset. The earlier note off was cleared.
    EXPECT_EQ(r.Log[0]->Calls.size(), 3u);
}

TEST(XSeriesVoices, ModelsBecomeBufferedAtTheEngineRate)
{
    // The engine's own voice parts copy the rate into the record they refer to; put it back after.
    const TDSPRateInfo saved = DefaultRateInfo;
    // Declared before the rig, so that it outlives a voice that may keep referring to it.
    TDSPRateInfo rate = MakeRateInfo(48000, 480);
    Rig<TDSPSTK_Voice2> r;
    r.Voice.SetInfo(rate);
    for (auto& m : r.Voice.Models) {
        EXPECT_EQ(m->Info->SampleRate, 48000);
        // The whole engine block fits the model's own block.
        EXPECT_EQ(m->RenderBlockLength(), 480);
    }
    // The checks above are EXPECTs, which let the test run on to this line. An early return would
    // leave the changed record to later tests.
    DefaultRateInfo = saved;
}
