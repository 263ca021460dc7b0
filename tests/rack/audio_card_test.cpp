// The audio card renders offline: repository files played sample-exact, by note pitch, faded
// to their end; unknown files silent; engine input routed by an audio track reaches the master;
// nothing allocated on the audio thread.
#include <fcntl.h>

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <numbers>

#include "audiofiles/audio_file_info.h"
#include "rack/audio_card.h"
#include "render_scope.h"
#include "require_tools.h"
#include "song/audio_repository.h"
#include "soundengine/sound_engine_types.h"
#include "support/offline_song.h"
#include "support/rack_fixture.h"
#include "test_files.h"

using namespace rack_test;

namespace {

constexpr int16_t kFileId = 5;
constexpr int32_t kFrames44 = 44; // frames of one engine block at 44.1 kHz
constexpr int32_t kRate = 44100;

class AudioCardRender : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so the tests can use Card without
    // checking it. The cast relies on LastAdded being the audio card just created.
    void SetUp() override
    {
        ASSERT_TRUE(
            F.Rack->CreateCard(std::string(rack::kAudioCardLibraryName), 0, false, F.Rack->NextFreeCardId(), 0));
        Card = static_cast<TAudioCard*>(F.Rack->LastAdded->Card());
        F.Wire(*Card, *F.Rack->Master);
    }
    // Takes a value in the parameter's own units and maps it to 0..1: in a range of 0 to 10, a 5
    // becomes 0.5. The range must not be empty, as its width is the divisor. ParameterChanged
    // follows so that the card acts on the stored value.
    void Set(int32_t Index, int32_t Value)
    {
        const TParamInfo& p = Card->ParamInfo(Index);
        Card->SetParameterNormalized(Index, float(Value - p.Min) / float(p.Max - p.Min));
        Card->ParameterChanged(Index);
    }
    // A sox-made WAV put in the repository under Id; returns its frames as sox reads them,
    // interleaved stereo floats.
    std::vector<float> MakeFile(const std::vector<std::string>& Effect, int16_t Id = kFileId, int32_t Channels = 2,
                                int32_t Bits = 16)
    {
        // The number of files made so far goes into the name, so a test can make several:
        // take0.wav, then take1.wav.
        const std::string wav = dir.File("take" + std::to_string(items.size()) + ".wav");
        std::vector<std::string> make = {
            "sox", "-n", "-r", std::to_string(kRate), "-c", std::to_string(Channels), "-b", std::to_string(Bits), wav};
        // In a sox command line the effects come after the output file, so they are appended last.
        make.insert(make.end(), Effect.begin(), Effect.end());
        EXPECT_EQ(tlv_test::RunProgram(make), 0);
        const std::string raw = wav + ".f32";
        // Forcing two channels here gives callers two floats per frame even for a mono file, so
        // their indexing does not depend on the file.
        EXPECT_EQ(tlv_test::RunProgram({"sox", wav, "-c", "2", "-t", "raw", "-e", "floating-point", "-b", "32", raw}),
                  0);
        std::vector<float> samples;
        std::ifstream in(raw, std::ios::binary);
        for (float v; in.read(reinterpret_cast<char*>(&v), sizeof v);)
            samples.push_back(v);
        items.push_back(std::make_unique<TAudioFileItem>());
        items.back()->Id = Id;
        items.back()->SetFileName(wav);
        EXPECT_TRUE(items.back()->IsOpen());
        // The whole list is handed over each time, so a new file joins the earlier ones. The items
        // are held by unique_ptr, so their addresses stay the same while the list grows.
        std::vector<const TAudioFileItem*> all;
        for (const auto& i : items)
            all.push_back(i.get());
        Card->OpenFiles(all);
        return samples;
    }
    // The event's channel carries the file's Id and its number the key; the tests pick a file
    // through Id alone.
    void Note(int16_t Key, int16_t Id = kFileId)
    {
        TCardMidiEvent e;
        e.Kind = 144;
        e.Number = Key;
        e.Value = 100;
        e.Channel = Id;
        Card->NoteOn(e);
    }
    // The card's own output, block by block, before the output stage.
    std::vector<float> Blocks(int32_t Count)
    {
        std::vector<float> out;
        for (int32_t b = 0; b < Count; ++b) {
            // Process has to run first, as it renders the block that is then copied out: 44
            // frames, 88 floats.
            Card->Process();
            const float* block = Card->OutputBlock(0);
            out.insert(out.end(), block, block + 2 * kFrames44);
        }
        return out;
    }

    // Declared first and so destroyed last, after the rack and the file items that use paths
    // inside it.
    tlv_test::TempDir dir;
    RackFixture F;
    TAudioCard* Card = nullptr;
    std::vector<std::unique_ptr<TAudioFileItem>> items;
};

// The strongest frequency of the left channel, by a plain DFT over whole hertz steps.
double PeakFrequency(const std::vector<float>& Stereo, size_t Start, size_t Frames)
{
    // Starting below zero lets the first frequency win even over silence, so a silent input
    // returns 100 and not 0. Start and Frames count stereo frames, and the input must hold at
    // least Start + Frames of them.
    double best = 0, bestLevel = -1;
    for (double hz = 100; hz < 2000; hz += 1.0) {
        double re = 0, im = 0;
        for (size_t i = 0; i < Frames; ++i) {
            const double w = 2 * std::numbers::pi * hz * double(i) / kRate;
            re += Stereo[2 * (Start + i)] * std::cos(w);
            im += Stereo[2 * (Start + i)] * std::sin(w);
        }
        if (re * re + im * im > bestLevel) {
            bestLevel = re * re + im * im;
            best = hz;
        }
    }
    return best;
}

} // namespace

TEST_F(AudioCardRender, PlaysTheFileSampleExactAtItsOwnRateWithoutFades)
{
    TLV_NEED_TOOLS("sox");
    const std::vector<float> file = MakeFile({"synth", "0.05", "sine", "441", "sine", "700", "vol", "0.5"});
    // 0.05 s at 44100 Hz is 2205 frames, with two floats each.
    ASSERT_EQ(file.size(), size_t(2 * 2205));
    // A fade would scale the first and last samples and break the exact comparison below.
    Set(TAudioCard::kFadeMs, 0);
    Set(TAudioCard::kSpeedCoarse, 10);
    Set(TAudioCard::kSpeedFine, 0);
    Note(60); // Use Note Pitch off: the key does not matter
    // 60 blocks are 2640 frames, which leaves 435 after the file's 2205 to show the silence.
    const std::vector<float> out = Blocks(60);
    for (size_t i = 0; i < file.size(); ++i)
        ASSERT_FLOAT_EQ(out[i], file[i]) << i;
    // Released at the file's end and freed at the next block: silence after.
    for (size_t i = file.size() + 2 * kFrames44; i < out.size(); ++i)
        ASSERT_EQ(out[i], 0.0f) << i;
    // Silence alone would not show that the voices were given back, so their states are checked
    // too.
    for (int32_t v = 0; v < Card->PoolSize; ++v)
        EXPECT_EQ(Card->Voice(v)->State, kVoiceFree) << v;
}

TEST_F(AudioCardRender, UseNotePitchPlaysKey48AtTheFilesPitchAndKey60AnOctaveUp)
{
    TLV_NEED_TOOLS("sox");
    MakeFile({"synth", "1", "sine", "441"});
    Set(TAudioCard::kUseNotePitch, 1);
    // Key 48 is the file's own pitch and each semitone multiplies it by the twelfth root of two:
    // key 55 is 7 semitones up, about 661 Hz.
    struct Case {
        int16_t Key;
        double Hz;
    } cases[] = {{48, 441}, {60, 882}, {55, 441 * std::exp2(7.0 / 12.0)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Key);
        // Stops the previous note, which would otherwise sound into this one's measurement.
        Card->AllSoundOff(0);
        Note(c.Key);
        const std::vector<float> out = Blocks(200);
        // The window starts at frame 2000, past the start of the note, and ends at 6096 of the
        // 8800 rendered. 4096 frames resolve about 11 Hz, hence the tolerance of 12.
        EXPECT_NEAR(PeakFrequency(out, 2000, 4096), c.Hz, 12.0);
    }
    // Off, the key changes nothing.
    Set(TAudioCard::kUseNotePitch, 0);
    Card->AllSoundOff(0);
    Note(72);
    EXPECT_NEAR(PeakFrequency(Blocks(200), 2000, 4096), 441, 12.0);
}

// "Pitch Shift" keeps the file's length and moves only its pitch; the bend range scales the
// pitch wheel.
TEST_F(AudioCardRender, PitchShiftKeepsTheLengthAndTheBendRangeScalesTheWheel)
{
    TLV_NEED_TOOLS("sox");
    const size_t frames = MakeFile({"synth", "0.5", "sine", "441", "vol", "0.5"}).size() / 2;
    Set(TAudioCard::kUseNotePitch, 1);
    Set(TAudioCard::kFadeMs, 0);
    // Length is the expected number of sounding frames, and 0 leaves it unchecked. Key 60 without
    // the shift reads the 22050 frames twice as fast and ends after 11025; with the shift it
    // sounds an octave up for all 22050. In the last row the wheel takes back the 12 semitones
    // that the key adds, which gives 441 Hz again.
    struct Case {
        const char* What;
        int32_t Shift, Range, Bend;
        int16_t Key;
        double Hz;
        size_t Length;
    } cases[] = {
        {"read faster", 0, 2, 0, 60, 882, frames / 2},
        {"shifted", 1, 2, 0, 60, 882, frames},
        {"shifted down", 1, 2, 0, 43, 441 * std::exp2(-5.0 / 12.0), frames},
        {"wheel up, range 12", 0, 12, 8191, 48, 882, frames / 2},
        {"wheel up, range 2", 0, 2, 8191, 48, 441 * std::exp2(2.0 / 12.0), 0},
        {"wheel down, range 12, shifted", 1, 12, -8192, 60, 441, frames},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        Set(TAudioCard::kPitchShift, c.Shift);
        Set(TAudioCard::kBendRange, c.Range);
        // The bend is written straight into the field, so ApplyPitchBend has to follow for the
        // card to take it up with the range set above.
        Card->PitchBend = float(c.Bend);
        Card->ApplyPitchBend();
        Card->AllSoundOff(0);
        Note(c.Key);
        const std::vector<float> out = Blocks(800);
        // The window covers frames 4000 to 8096, inside even the shortest case of 11025 frames.
        EXPECT_NEAR(PeakFrequency(out, 4000, 4096), c.Hz, 12.0);
        if (c.Length == 0) continue;
        // Finds the last frame above a small threshold. A sine passes through zero, so the search
        // covers the whole output and does not stop at the first quiet sample. The 2 percent
        // allowed is 441 frames, or 10 ms.
        size_t last = 0;
        for (size_t i = 0; i < out.size() / 2; ++i)
            if (std::abs(out[2 * i]) > 0.01f) last = i;
        EXPECT_NEAR(double(last), double(c.Length), 0.02 * double(frames));
    }
}

TEST_F(AudioCardRender, AFadeReleasesSoThatItEndsAtTheFilesEnd)
{
    TLV_NEED_TOOLS("sox");
    // A constant level makes the fade the only change.
    const std::vector<float> file = MakeFile({"synth", "0.1", "square", "0", "vol", "0.5"});
    // 0.1 s gives 4410 frames, so the 150 blocks below, 6600 frames, run well past the end.
    const size_t frames = file.size() / 2;
    Set(TAudioCard::kFadeMs, 5); // 220 frames
    Note(48);
    const std::vector<float> out = Blocks(150);
    // Frame 1000 lies after the fade-in of 220 frames and long before the fade-out, so it gives
    // the full level.
    const float level = std::abs(out[2 * 1000]);
    ASSERT_GT(level, 0.1f);
    const size_t fade = 5 * kFrames44;
    // The voice releases itself after the block that reaches the fade-out start, so the fade
    // ends within one block of the file's end and is nearly done there.
    EXPECT_NEAR(std::abs(out[2 * (frames - fade - kFrames44)]), level, level * 0.01f);
    // Frame 4300 is the nominal middle of the fade. A release up to 44 frames late leaves at most
    // 0.5 + 44/220 = 0.7 of the level, under the 0.75 allowed.
    EXPECT_LT(std::abs(out[2 * (frames - fade / 2)]), level * 0.75f);
    // A fade running one block late still has 44 of its 220 frames to go here; one more frame of
    // margin gives 45/220, about a fifth of the level.
    EXPECT_LT(std::abs(out[2 * (frames - 1)]), level * float(kFrames44 + 1) / float(fade));
    for (size_t i = 2 * frames; i < out.size(); ++i)
        ASSERT_EQ(out[i], 0.0f) << i;
    // And the fade-in at the start.
    EXPECT_LT(std::abs(out[0]), level * 0.01f);
    // Frame 110 is half of the 220-frame fade-in, so half the level is expected, as from a linear
    // ramp.
    EXPECT_NEAR(std::abs(out[2 * (fade / 2)]), level * 0.5f, level * 0.05f);
}

TEST_F(AudioCardRender, AnUnknownIdIsSilentAndLeavesTheOtherVoicesAlone)
{
    TLV_NEED_TOOLS("sox");
    MakeFile({"synth", "0.2", "sine", "441"});
    Note(48);
    // The reference for the exact comparison at the end: the same key and file with no other note.
    const std::vector<float> alone = Blocks(50);
    Card->AllSoundOff(0);
    Note(48, 99);
    const std::vector<float> unknown = Blocks(50);
    EXPECT_TRUE(std::all_of(unknown.begin(), unknown.end(), [](float v) { return v == 0.0f; }));
    Card->AllSoundOff(0);
    // One unknown note comes before the known one and another after it, so neither order may
    // disturb the playing voice. They must add exactly nothing, as the blocks are compared for
    // equality.
    Note(48, 99);
    Note(48);
    Note(50, 77);
    EXPECT_EQ(Blocks(50), alone);
}

TEST_F(AudioCardRender, AMonoEightBitFilePlaysOnBothChannels)
{
    TLV_NEED_TOOLS("sox");
    // The file is mono, but the returned samples are stereo, as sox converted them.
    const std::vector<float> file = MakeFile({"synth", "0.05", "sine", "441"}, kFileId, 1, 8);
    Set(TAudioCard::kFadeMs, 0);
    Note(48);
    const std::vector<float> out = Blocks(10);
    for (size_t f = 0; f < 400; ++f) {
        // One step of an 8-bit sample is 1/128 of full scale, so the card and sox may differ by
        // one step.
        ASSERT_NEAR(out[2 * f], file[2 * f], 1.0f / 128) << f;
        ASSERT_EQ(out[2 * f], out[2 * f + 1]) << f;
    }
}

TEST_F(AudioCardRender, ThroughTheRackItReachesTheMasterWithoutAllocating)
{
    TLV_NEED_TOOLS("sox");
    // Long enough that the voice moves its window several times.
    MakeFile({"synth", "2", "sine", "441"});
    Note(48);
    std::vector<float> block(2 * kFrames44);
    float peak = 0;
    // 1500 blocks are 66000 frames of the file's 88200, so the voice is still playing when the
    // loop ends.
    for (int32_t b = 0; b < 1500; ++b) {
        // The scope covers only the render: the buffer is made before the loop, so that its
        // allocation is not counted.
        tlv_test::RenderScope render;
        F.Rack->RenderBlock(block.data(), int32_t(block.size()));
        EXPECT_EQ(render.Allocations(), 0u);
        for (float v : block)
            peak = std::max(peak, std::abs(v));
    }
    EXPECT_GT(peak, 0.1f);
}

// The card's voices come from the shared pool: events sound together, a key already sounding
// takes its voice over, and a full pool gives the oldest voice to the new event; pool changes
// and note-ons on the audio thread allocate nothing.
TEST_F(AudioCardRender, VoicesComeFromThePoolAndAreStolenAsItSteals)
{
    TLV_NEED_TOOLS("sox");
    std::vector<std::vector<float>> files;
    // The size is read before the new file is pushed, so the files get the Ids 5, 6 and 7, which
    // the cases below use.
    for (const char* hz : {"441", "700", "913"})
        files.push_back(MakeFile({"synth", "0.5", "sine", hz, "vol", "0.3"}, int16_t(5 + files.size())));
    // Without fades, overlapping voices add up to the plain sum of the files' samples.
    Set(TAudioCard::kFadeMs, 0);
    struct Played {
        int16_t Key, Id;
    };
    struct Case {
        const char* What;
        int32_t Voices;
        std::vector<Played> Notes; // one block apart
        // The Ids expected in held voices after the last note, in ascending order because the
        // found ones are sorted before comparing. With two voices, the notes for 5, 6 and 7 leave
        // 6 and 7.
        std::vector<int16_t> Sounding;
    } cases[] = {
        {"two events sound together", 8, {{48, 5}, {50, 6}}, {5, 6}},
        {"the same key takes its voice over", 8, {{48, 5}, {48, 6}}, {6}},
        {"a full pool steals the oldest", 2, {{48, 5}, {50, 6}, {52, 7}}, {6, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        Set(TAudioCard::kVoices, c.Voices);
        Card->AllSoundOff(0);
        // Sized before the render scope opens, so that copying blocks into it allocates nothing
        // there.
        std::vector<float> out(c.Notes.size() * 2 * kFrames44);
        {
            tlv_test::RenderScope render;
            Card->Process(); // the new pool comes in
            for (size_t n = 0; n < c.Notes.size(); ++n) {
                Note(c.Notes[n].Key, c.Notes[n].Id);
                Card->Process();
                std::copy_n(Card->OutputBlock(0), 2 * kFrames44, out.begin() + ptrdiff_t(n * 2 * kFrames44));
            }
            EXPECT_EQ(render.Allocations(), 0u);
        }
        ASSERT_EQ(Card->PoolSize, c.Voices);
        std::vector<int16_t> sounding;
        // Only a held voice with a file counts, which leaves out free voices and those already
        // released.
        for (int32_t v = 0; v < Card->PoolSize; ++v)
            if (const TDSPAudioVoice* voice = Card->AudioVoice(v); voice->State == kVoiceHeld && voice->File)
                sounding.push_back(int16_t(voice->File->Id));
        std::sort(sounding.begin(), sounding.end());
        EXPECT_EQ(sounding, c.Sounding);
        // Only the first case has both two notes and two sounding files; the others end here, as
        // their output is not a plain sum of two files.
        if (c.Sounding.size() != 2 || c.Notes.size() != 2) continue;
        // Both files from their own first frame, the second one block later, summed.
        for (size_t i = 0; i < out.size(); ++i) {
            // The second note starts one block, 88 floats, after the first: out[88] holds
            // files[0][88] + files[1][0].
            const float later = i >= 2 * kFrames44 ? files[1][i - 2 * kFrames44] : 0.0f;
            ASSERT_NEAR(out[i], files[0][i] + later, 1e-6f) << i;
        }
    }
}

TEST(AudioCardFiles, ReadsPastTheEndAndUnsupportedFormatsGiveSilence)
{
    tlv_test::TempDir dir;
    // The explicit length is needed because the bytes contain zeros, and a plain literal would end
    // at the first one.
    tlv_test::WriteFileText(dir.File("raw"), std::string("\x00\x40\x00\xc0", 4)); // two 16-bit values
    rack::AudioCardFile file;
    file.Descriptor = open(dir.File("raw").c_str(), O_RDONLY);
    file.Frames = 2;
    file.Channels = 1;
    file.Bits = 16;
    // Filled with a value that no expected result contains, so a sample the call leaves unwritten
    // shows up.
    std::vector<float> out(8, 9.0f);
    std::vector<uint8_t> raw(64);
    // Four frames are asked of a file with two: the mono values 0.5 and -0.5 each go to both
    // channels, and the other two frames must be zeroed.
    rack::ReadAudioFrames(file, out.data(), raw.data(), 4, 0);
    EXPECT_EQ(out, (std::vector<float>{0.5f, 0.5f, -0.5f, -0.5f, 0, 0, 0, 0}));
    // Starting at frame 2, the file's end, leaves nothing to read, so the earlier samples must be
    // overwritten with zeros.
    rack::ReadAudioFrames(file, out.data(), raw.data(), 4, 2);
    EXPECT_EQ(out, std::vector<float>(8, 0.0f));
    file.Bits = 24;
    rack::ReadAudioFrames(file, out.data(), raw.data(), 4, 0);
    EXPECT_EQ(out, std::vector<float>(8, 0.0f));
    file.Bits = 16;
    file.Channels = 3;
    rack::ReadAudioFrames(file, out.data(), raw.data(), 2, 0);
    EXPECT_EQ(out, std::vector<float>(8, 0.0f));
}

namespace {

// An engine client with two capture ports and a song whose audio track routes them to the card.
struct InputRig : SongRig {
    InputRig()
    {
        Rack->EngineClient = &client;
        Rack->SetSequencer(&Sequencer, &Clock);
        // The format is filled in before any block is fed, as FeedInputPorts is given its address.
        MakeFloatWaveFormat(2, kRate, captureFormat);
        Rack->SetAudioInputEnabled(true);
        EXPECT_TRUE(Rack->CreateCard(std::string(rack::kAudioCardLibraryName), 0, false, Rack->NextFreeCardId(), 0));
        card = Rack->LastAdded->Card();
        Wire(*card, *Rack->Master);
    }
    // Runs while the base and its sequencer and clock still exist, so the rack lets go of them
    // before they are destroyed.
    ~InputRig() { Rack->SetSequencer(nullptr, nullptr); }
    // The loudest sample of the master while port 2 carries a tone of 0.5 and port 1 silence.
    float Peak(int32_t Ms)
    {
        std::vector<float> out(88);
        float peak = 0;
        for (int32_t b = 0; b < Ms; ++b) {
            // Ports count from 0 here but from 1 in a track's InPort: the tone on port 1 is the
            // track's input 2.
            for (int32_t port = 0; port < 2; ++port) {
                std::vector<float> block(88);
                for (int32_t f = 0; port == 1 && f < 44; ++f)
                    block[size_t(2 * f)] = block[size_t(2 * f + 1)] =
                        0.5f * float(std::sin(2 * std::numbers::pi * 441.0 * double(b * 44 + f) / kRate));
                Rack->FeedInputPorts({block.data(), 88, 88 * 4, &captureFormat, port});
            }
            // Opened after the input is fed, since the vectors built above allocate and only the
            // render is measured.
            tlv_test::RenderScope render;
            Rack->RenderBlock(out.data(), 88);
            EXPECT_EQ(render.Allocations(), 0u);
            // The first 11 blocks are rendered but not measured, so what happens at the start does
            // not decide the peak.
            if (b > 10)
                for (float v : out)
                    peak = std::max(peak, std::abs(v));
        }
        return peak;
    }

    TWaveFormatEx outFormat{};
    TSPPortInfo inPorts[2]{};
    // These tables point at other members of the same object, so a rig must stay where it was
    // built: a copy would still point into the original.
    TSPPortTable in{2, inPorts, nullptr, 0, 0, 1};
    TSPPortTable out{0, nullptr, &outFormat, 0, 0, 1};
    TSPPortTable none{};
    TSoundEnginePorts ports{&in, &out, &none, &none};
    TSoundEngineClient client{1, nullptr, &ports, nullptr, nullptr};
    TWaveFormatEx captureFormat{};
    TDSPPLuginX* card = nullptr;
};

} // namespace

TEST(AudioCardInput, InjectedInputRoutedByAnAudioTrackReachesTheMaster)
{
    struct Case {
        const char* Name;
        // Beyond the -1, a track's 0 takes every input, and 1 and 2 take a single port.
        int32_t InPort; // -1: no track
        bool Heard;
    } cases[] = {{"no track", -1, false},
                 {"track on input 1", 1, false},
                 {"track on input 2", 2, true},
                 {"track on every input", 0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // A new rig for each case, so that no track or sound from the case before remains.
        InputRig rig;
        if (c.InPort >= 0) {
            TSequencerTrack* track = rig.Track(*rig.card);
            ASSERT_TRUE(track->IsAudioTrack());
            track->InPort = c.InPort;
            track->RecordArm = true;
            EXPECT_FALSE(track->CanMidiIn()) << "an armed audio track takes no MIDI";
        }
        // 100 blocks, of which the last 89 are measured, each holding about 1 ms of sound.
        const float peak = rig.Peak(100);
        if (c.Heard)
            EXPECT_GT(peak, 0.1f);
        else
            EXPECT_LT(peak, 1e-6f);
    }
}
