// The engine's capture reaches cards through the rack: the sound-input card by its port, the
// audio card through the armed audio tracks routed to it; an outside program hears the tones.
#include <atomic>
#include <cmath>
#include <numbers>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "foundation/settings.h"
#include "foundation/wave_format.h"
#include "scripted_user_interface.h"
#include "soundengine/recorders.h"
#include "render_scope.h"
#include "require_tools.h"
#include "soundengine/sound_engine_types.h"
#include "support/offline_song.h"

using namespace rack_test;

namespace {

constexpr int32_t kInputBlock = 88;           // one millisecond of stereo floats at 44.1 kHz
constexpr double kTones[2] = {440.0, 1000.0}; // capture port 1 and port 2
constexpr float kToneLevel = 0.5f;            // at the capture ports

// Plays what the rack gives it as input: the sound-input card's port, or the audio card's tracks.
class InputCard : public TDSPPLuginX {
public:
    InputCard()
    {
        EffectName = "Input";
        Kind = cards::kKindEffect;
        SetUniqueId('t', 'I', 'n', 'p');
    }
    void Process() override
    {
        const rack::InputRequest request{OutputBlock(0), 2 * Frames(), Port};
        if (FromTracks)
            Owner->FillAudioTrackInput(request, *this);
        else
            Owner->FillSoundInput(request);
        OutputSounding = true;
    }
    bool ProcessBlock() override { return ProcessBlockUntilIdle(); }
    TSynth* Owner = nullptr;
    int32_t Port = 0;
    bool FromTracks = false;
};
TDSPPLuginX** MakeInputCard() { return (new InputCard)->GetHandle(); }

// An engine client with two capture ports, and a song on the rack.
struct CaptureRig : SongRig {
    CaptureRig()
    {
        Rack->EngineClient = &client;
        Rack->SetSequencer(&Sequencer, &Clock);
        MakeFloatWaveFormat(2, 44100, captureFormat);
    }
    ~CaptureRig() { Rack->SetSequencer(nullptr, nullptr); }
    InputCard& AddInputCard(const std::string& library)
    {
        EXPECT_TRUE(Rack->CreateCardWith(&MakeInputCard, library, 0, true, Rack->NextFreeCardId(), 0));
        auto& card = static_cast<InputCard&>(*Rack->LastAdded->Card());
        card.Owner = Rack.get();
        Wire(card, *Rack->Master);
        return card;
    }
    // Each engine block: a millisecond of both tones arrives at the capture ports, then the rack
    // renders one block. The capture leads by a few blocks, as a real one does.
    std::vector<float> Run(int32_t ms)
    {
        std::vector<float> out(size_t(ms * kInputBlock));
        for (int32_t b = -4; b < ms; ++b) {
            for (int32_t port = 0; port < 2; ++port) {
                std::vector<float> block(kInputBlock);
                for (int32_t f = 0; f < kInputBlock / 2; ++f) {
                    const double t = double(captured + f) / 44100.0;
                    block[size_t(2 * f)] = block[size_t(2 * f + 1)] =
                        kToneLevel * float(std::sin(2 * std::numbers::pi * kTones[port] * t));
                }
                Rack->FeedInputPorts({block.data(), kInputBlock, kInputBlock * 4, &captureFormat, port});
            }
            captured += kInputBlock / 2;
            if (b < 0) continue;
            // The capture is read and summed without allocating on the audio thread.
            tlv_test::RenderScope render;
            Rack->RenderBlock(out.data() + size_t(b * kInputBlock), kInputBlock);
        }
        return out;
    }

    TWaveFormatEx outFormat{};
    TSPPortInfo inPorts[2]{};
    TSPPortTable in{2, inPorts, nullptr, 0, 0, 1};
    TSPPortTable out{0, nullptr, &outFormat, 0, 0, 1};
    TSPPortTable none{};
    TSoundEnginePorts ports{&in, &out, &none, &none};
    TSoundEngineClient client{1, nullptr, &ports, nullptr, nullptr};
    TWaveFormatEx captureFormat{};
    int64_t captured = 0;
};

// The levels of the two tones in the render, as numpy measures them.
std::vector<double> ToneLevels(const std::vector<float>& render)
{
    tlv_test::TempDir dir;
    const std::string wav = dir.File("input.wav");
    WriteWav16(wav, render);
    std::string out;
    const int rc = tlv_test::RunProgram({tlv_test::kSystemPython, tlv_test::SourcePath("tests/rack/tone_levels.py"),
                                         wav, "0.1", std::to_string(kTones[0]), std::to_string(kTones[1])},
                                        &out);
    EXPECT_EQ(rc, 0) << out;
    std::istringstream s(out);
    std::vector<double> levels(2, -1.0);
    s >> levels[0] >> levels[1];
    return levels;
}

constexpr int32_t kRunMs = 1200;
constexpr double kHeard = 0.1, kSilent = 0.005;

} // namespace

TEST(RackAudioInput, TheSoundInputCardPlaysTheCapturePortItNames)
{
    TLV_NEED_TOOLS(tlv_test::kSystemPython);
    struct Case {
        const char* name;
        bool enabled;
        int32_t port;
        bool first, second; // which tones are heard
    };
    const Case cases[] = {
        {"input off", false, 0, false, false},
        {"port 0 sums every input", true, 0, true, true},
        {"port 1", true, 1, true, false},
        {"port 2", true, 2, false, true},
        {"port 3 wraps to 1", true, 3, true, false},
    };
    double reference = 0; // the first tone heard; every other one must match it
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CaptureRig rig;
        rig.Rack->SetAudioInputEnabled(c.enabled);
        rig.AddInputCard("TEST.DLL").Port = c.port;
        const std::vector<double> levels = ToneLevels(rig.Run(kRunMs));
        EXPECT_EQ(levels[0] > kHeard, c.first) << levels[0];
        EXPECT_EQ(levels[1] > kHeard, c.second) << levels[1];
        EXPECT_EQ(levels[0] < kSilent, !c.first) << levels[0];
        EXPECT_EQ(levels[1] < kSilent, !c.second) << levels[1];
        for (double level : levels)
            if (level > kHeard) {
                EXPECT_NEAR(level, reference > 0 ? reference : (reference = level), 0.02);
            }
    }
}

// The input switched on and off while the capture thread writes: the engine client is never
// held off, so the rack plays on, and the input is heard once it is on again.
TEST(RackAudioInput, SwitchingTheInputWhileTheCaptureWritesHoldsNothingOff)
{
    TLV_NEED_TOOLS(tlv_test::kSystemPython);
    static std::atomic<int> holds{0};
    CaptureRig rig;
    rig.client.Request = [](TSoundEngineMessage* m) -> int32_t {
        if (m->Code == SE_DISABLECLIENT) ++holds;
        return 0;
    };
    rig.AddInputCard("TEST.DLL").Port = 1;
    std::atomic<bool> stop{false};
    std::thread capture([&] {
        std::vector<float> block(kInputBlock, kToneLevel);
        while (!stop)
            rig.Rack->FeedInputPorts({block.data(), kInputBlock, kInputBlock * 4, &rig.captureFormat, 0});
    });
    for (int i = 0; i < 200; ++i)
        rig.Rack->SetAudioInputEnabled(i % 2 == 0);
    stop = true;
    capture.join();
    EXPECT_EQ(holds.load(), 0);
    rig.Rack->SetAudioInputEnabled(true);
    const std::vector<double> levels = ToneLevels(rig.Run(kRunMs));
    EXPECT_GT(levels[0], kHeard);
    EXPECT_LT(levels[1], kSilent);
}

TEST(RackAudioInput, TheAudioCardPlaysTheInputsOfItsArmedAudioTracks)
{
    TLV_NEED_TOOLS(tlv_test::kSystemPython);
    struct TrackSpec {
        int32_t inPort;
        bool armed;
    };
    struct Case {
        const char* name;
        std::vector<TrackSpec> tracks;
        bool first, second;
    };
    const Case cases[] = {
        {"no track", {}, false, false},
        {"an unarmed track", {{2, false}}, false, false},
        {"armed on input 2", {{2, true}}, false, true},
        {"two tracks on one input", {{1, true}, {3, true}}, true, false},
        {"input 0 brings every input", {{0, true}}, true, true},
    };
    double reference = 0; // the first tone heard; every other one must match it
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CaptureRig rig;
        rig.Rack->SetAudioInputEnabled(true);
        InputCard& card = rig.AddInputCard(std::string(rack::kAudioCardLibraryName));
        card.FromTracks = true;
        for (const TrackSpec& t : c.tracks) {
            TSequencerTrack* track = rig.Track(card);
            ASSERT_TRUE(track->IsAudioTrack());
            track->InPort = t.inPort;
            track->RecordArm = t.armed;
        }
        const std::vector<double> levels = ToneLevels(rig.Run(kRunMs));
        EXPECT_EQ(levels[0] > kHeard, c.first) << levels[0];
        EXPECT_EQ(levels[1] > kHeard, c.second) << levels[1];
        // Every tone at one level through the card's gain: two tracks on one input bring it once.
        for (double level : levels)
            if (level > kHeard) {
                EXPECT_NEAR(level, reference > 0 ? reference : (reference = level), 0.02);
            }
        EXPECT_EQ(levels[0] < kSilent, !c.first) << levels[0];
        EXPECT_EQ(levels[1] < kSilent, !c.second) << levels[1];
    }
}

TEST(RackAudioInput, EveryCardOutputIsARecordSourceAndSidesAreOfferedWhenAsked)
{
    tlv_test::TempDir dir;
    OpenGlobalConfig(dir.File("settings.ini"));
    CaptureRig rig;
    rig.AddInputCard("TEST.DLL");
    rig.Rack->LastAdded->Caption = "  Mic  ";
    rig.AddInputCard("TEST.DLL");
    rig.Rack->LastAdded->Caption = std::string(60, 'x');
    rig.Run(1); // the render builds the output index
    struct Case {
        bool sides;
        std::vector<std::pair<std::string, uint8_t>> expected; // name and channel, master first
    };
    const std::string longName = std::string(48, 'x');
    const Case cases[] = {
        {false, {{"Master - Out1", 0}, {"Mic - Out1", 0}, {longName, 0}}},
        {true,
         {{"Master - Out1 Stereo", 0},
          {"Master - Out1 Left", 1},
          {"Master - Out1 Right", 2},
          {"Mic - Out1 Stereo", 0},
          {"Mic - Out1 Left", 1},
          {"Mic - Out1 Right", 2},
          {longName, 0},
          {longName, 1},
          {longName, 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sides);
        IniWriteBool(rack::kAudioRecordSection, "SHOWLEFTRIGHT", c.sides);
        RebuildRecordSources();
        std::vector<std::pair<std::string, uint8_t>> seen;
        for (const TXRecordSource& s : RecordSources) {
            EXPECT_EQ(s.Kind, 2);
            seen.emplace_back(s.Name, s.Channel);
        }
        EXPECT_EQ(seen, c.expected);
    }
    CloseGlobalConfig();
}

// Each rack offers its own outputs; a rack that goes (a closed project) takes only its own away.
TEST(RackAudioInput, ARackThatGoesLeavesTheOtherRacksSources)
{
    tlv_test::TempDir dir;
    OpenGlobalConfig(dir.File("settings.ini"));
    IniWriteBool(rack::kAudioRecordSection, "SHOWLEFTRIGHT", false);
    CaptureRig first;
    first.Run(1);
    const auto names = [] {
        RebuildRecordSources();
        std::vector<std::string> seen;
        for (const TXRecordSource& s : RecordSources)
            seen.push_back(s.Name);
        return seen;
    };
    const std::vector<std::string> alone = names();
    ASSERT_FALSE(alone.empty());
    {
        CaptureRig second;
        second.Run(1);
        EXPECT_EQ(names().size(), 2 * alone.size());
    }
    EXPECT_EQ(names(), alone);
    CloseGlobalConfig();
}

TEST(RackAudioInput, TheRackTakesTheEnginesRateAndRefusesWithoutAFormat)
{
    CaptureRig rig;
    rig.out.Format = nullptr;
    {
        tlv_test::ScriptedUserInterface ui;
        ui.ExpectMessage("Error adjusting samplerate , the format was nil \nYou may need to restart the program ...",
                         mrOk, mtError);
        EXPECT_FALSE(rig.Rack->UpdateSampleRate(0));
        EXPECT_TRUE(ui.AllAnswered());
    }
    EXPECT_EQ(rig.Rack->Info->SampleRate, 44100);
    MakeFloatWaveFormat(2, 48000, rig.outFormat);
    rig.out.Format = &rig.outFormat;
    EXPECT_TRUE(rig.Rack->UpdateSampleRate(0));
    EXPECT_EQ(rig.Rack->Info->SampleRate, 48000);
    EXPECT_EQ(rig.Rack->Master->Info->SampleRate, 48000);
    // A project at 44.1 kHz runs the rack at its own rate and resamples to the engine's.
    EXPECT_TRUE(rig.Rack->UpdateSampleRate(44100));
    EXPECT_EQ(rig.Rack->Info->SampleRate, 44100);
    EXPECT_TRUE(rig.Rack->Resampling);
}

// The SoundIn card plays the capture port its "Port" names, at its "Gain"; the rack knows it
// holds a sound-input card.
TEST(RackAudioInput, TheSoundInCardPlaysItsPortAtItsGain)
{
    TLV_NEED_TOOLS(tlv_test::kSystemPython);
    struct Case {
        const char* name;
        int32_t port, gain;
        bool first, second;
    };
    const Case cases[] = {
        {"port 3 of two is port 1", 3, 1000, true, false},
        {"port 0 sums both", 0, 1000, true, true},
        {"gain 0", 0, 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CaptureRig rig;
        rig.Rack->SetAudioInputEnabled(true);
        EXPECT_FALSE(rig.Rack->HasSoundInputCard());
        ASSERT_TRUE(rig.Rack->CreateCard("SPSOUNDINCARD1LIB.DLL", 0, true, rig.Rack->NextFreeCardId(), 0));
        TDSPPLuginX& card = *rig.Rack->LastAdded->Card();
        rig.Wire(card, *rig.Rack->Master);
        EXPECT_TRUE(rig.Rack->HasSoundInputCard());
        card.SetParameter(11, float(c.port));
        card.SetParameter(10, float(c.gain));
        const std::vector<double> levels = ToneLevels(rig.Run(kRunMs));
        EXPECT_EQ(levels[0] > kHeard, c.first) << levels[0];
        EXPECT_EQ(levels[1] > kHeard, c.second) << levels[1];
        EXPECT_EQ(levels[0] < kSilent, !c.first) << levels[0];
        EXPECT_EQ(levels[1] < kSilent, !c.second) << levels[1];
    }
}
