// An old project whose audio track plays a file of its audio repository through the audio card:
// opened from disk and rendered offline, the track's event sounds the file as sox reads it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>

#include "foundation/stream_helpers.h"
#include "rack/audio_card.h"
#include "rack/rack_config.h"
#include "require_tools.h"
#include "scripted_user_interface.h"
#include "song/project_file.h"
#include "support/offline_song.h"
#include "../song/support/project_song.h"

using namespace rack_test;

namespace {

constexpr int32_t kFileId = 5;
constexpr int32_t kNoteTick = 240; // 1.2 s at 100 beats per minute, 120 ticks a quarter
constexpr int32_t kRate = 44100;

void Str16(TStream& S, const std::string& Text)
{
    WriteInt16(S, int16_t(Text.size() + 1));
    WriteByte(S, uint8_t(Text.size()));
    S.WriteBuffer(Text.data(), int64_t(Text.size()));
}

// Kind, time, data 1, data 2, duration, channel, audio file, data length.
void Event(TStream& S, int32_t Kind, int32_t Time, int32_t Data1, int32_t Data2, int32_t Duration, int32_t File)
{
    for (int32_t v : {Kind, Time, Data1, Data2, Duration, 0, File, 0})
        song_test::WritePacked(S, v);
}

// A version 1.73 project: its repository holds the file, one synth track on the card of Port
// plays it once at kNoteTick, and the rack section follows the song's sections.
std::vector<uint8_t> OldProject(const std::string& Wav, int16_t Port, const std::vector<uint8_t>& Rack)
{
    TMemoryStream s;
    song_test::WriteLegacyStart(s, "");
    // The repository block: its length counts from the length field on.
    TMemoryStream list;
    WriteInt32(list, 1);
    WriteInt32(list, kFileId);
    for (int16_t v : {int16_t(0), int16_t(0)})
        WriteInt16(list, v); // semitones, cents
    for (int32_t v : {0, 0, 48})
        WriteInt32(list, v); // two values, root key
    Str16(list, Wav);
    for (int i = 0; i < 3; ++i)
        Str16(list, "");
    for (int i = 0; i < 24; ++i)
        WriteByte(list, 0);
    WriteInt32(s, int32_t(list.Size()) + 4);
    s.WriteBuffer(list.Bytes().data(), list.Size());
    // One track.
    WriteInt32(s, 1);
    WriteInt16(s, 1);
    WriteTrimmedStr16(s, "Audio");
    WriteByte(s, ttSynth);
    for (int16_t v : {Port, int16_t(0), int16_t(0), int16_t(1), int16_t(127), int16_t(64), int16_t(0)})
        WriteInt16(s, v); // port, bank, patch, channel (1-based), volume, pan, transpose
    WriteInt32(s, 0);
    WriteInt16(s, 0);
    for (int i = 0; i < 4; ++i)
        WriteByte(s, 0);
    WriteInt32(s, 3);
    WriteByte(s, 1);
    WriteInt16(s, 4);
    for (int i = 0; i < 11; ++i)
        WriteByte(s, 0);
    WriteInt32(s, 1);
    Event(s, fnd::kKindNoteOn, kNoteTick, 48, 127, 120, kFileId);
    WriteInt32(s, 2);
    WriteInt16(s, 0);
    // Tempo 100 beats per minute, one meter, no markers, no SysEx banks, no sampler banks.
    WriteInt32(s, 1);
    Event(s, fnd::kKindTempo, 0, 10000, 0, 0, 0);
    WriteInt32(s, 1);
    WriteInt32(s, 1);
    WriteByte(s, 4);
    WriteByte(s, 4);
    WriteByte(s, 0);
    for (int i = 0; i < 13; ++i)
        WriteByte(s, 0);
    WriteInt32(s, 0);
    WriteInt32(s, 0);
    WriteInt16(s, 0);
    s.WriteBuffer(Rack.data(), int64_t(Rack.size()));
    WriteInt32(s, 0); // SoundFonts
    std::string file;
    EXPECT_TRUE(song::BuildContainer(s.Bytes(), file));
    std::memcpy(file.data() + 8, "1.73", 4);
    return {file.begin(), file.end()};
}

std::vector<float> ReadFloats(const std::string& Raw)
{
    std::vector<float> samples;
    std::ifstream in(Raw, std::ios::binary);
    for (float v; in.read(reinterpret_cast<char*>(&v), sizeof v);)
        samples.push_back(v);
    return samples;
}

// The largest normalised correlation of the file's left channel with the render's, over lags
// around the expected start; Lag receives the best one.
double BestMatch(const std::vector<float>& Render, const std::vector<float>& File, int64_t Expected, int64_t& Lag)
{
    const int64_t skip = kRate / 50, frames = int64_t(File.size() / 2) - 2 * skip;
    double best = 0;
    for (int64_t lag = Expected - 600; lag <= Expected + 600; ++lag) {
        double rf = 0, rr = 0, ff = 0;
        for (int64_t i = skip; i < skip + frames; ++i) {
            const double r = Render[size_t(2 * (lag + i))], f = File[size_t(2 * i)];
            rf += r * f;
            rr += r * r;
            ff += f * f;
        }
        const double c = rr > 0 && ff > 0 ? rf / std::sqrt(rr * ff) : 0;
        if (c > best) best = c, Lag = lag;
    }
    return best;
}

} // namespace

TEST(AudioTrackProject, AnOpenedOldProjectPlaysItsRepositoryFileThroughTheAudioCard)
{
    TLV_NEED_TOOLS("sox");
    song_test::DataFolderScope folders;
    const std::string wav = folders.home.File("take.wav"), raw = wav + ".f32";
    ASSERT_EQ(tlv_test::RunProgram({"sox", "-n", "-r", std::to_string(kRate), "-c", "2", "-b", "16", wav, "synth",
                                    "0.4", "sine", "330", "sine", "587", "vol", "0.4"}),
              0);
    ASSERT_EQ(tlv_test::RunProgram({"sox", wav, "-t", "raw", "-e", "floating-point", "-b", "32", raw}), 0);
    const std::vector<float> file = ReadFloats(raw);
    ASSERT_GT(file.size(), size_t(kRate / 2));

    // The rack the old project stored: an audio card wired to the master.
    std::vector<uint8_t> rackSection;
    int16_t port = 0;
    {
        RackFixture source;
        ASSERT_TRUE(source.Rack->CreateCard(std::string(rack::kAudioCardLibraryName), 40, false,
                                            source.Rack->NextFreeCardId(), 40));
        TDSPPLuginX& card = *source.Rack->LastAdded->Card();
        source.Wire(card, *source.Rack->Master);
        port = int16_t(card.PortNumber);
        rackSection = SectionBytes(*source.Rack);
    }
    const std::string path = folders.home.File("Old.cmc");
    tlv_test::WriteFileBytes(path, OldProject(wav, port, rackSection));

    SongRig song;
    song.Rack->SetSequencer(&song.Sequencer, &song.Clock);
    {
        tlv_test::ScriptedUserInterface ui;
        ui.ExpectMessage("LOADING PRE VERSION 2.02 PROJECT", mrNo);
        ASSERT_TRUE(song.Sequencer.LoadProject(path));
    }
    ASSERT_EQ(song.Sequencer.Tracks().Count(), 1);
    ASSERT_TRUE(song.Sequencer.Tracks().GetTrack(0)->IsAudioTrack());

    const std::vector<float> render = song.RenderSong();

    // Started 200 ms into the event, the song chases it: the card's voice starts that far in.
    auto* card = dynamic_cast<TAudioCard*>(song.Rack->GetCardById(port));
    ASSERT_NE(card, nullptr);
    TSequencerTrack& track = *song.Sequencer.Tracks().GetTrack(0);
    TEventRecord* event = song_test::Ev(fnd::kKindNoteOn, kNoteTick, 48, 127, 120);
    event->AudioFileId = kFileId;
    track.Events.Add(event);
    song.Sequencer.PlayTick = kNoteTick + 40;
    track.ChaseNotes();
    bool chased = false;
    for (int32_t i = 0; i < card->PoolSize; ++i)
        if (const TDSPAudioVoice* v = card->AudioVoice(i); v->State == kVoiceHeld && v->File)
            chased = chased || std::lround(v->Position) == kRate / 5;
    EXPECT_TRUE(chased);
    song.Rack->SetSequencer(nullptr, nullptr);
    const int64_t expected = int64_t(kNoteTick) * kRate / 200; // 5 ms a tick
    int64_t lag = -1;
    const double match = BestMatch(render, file, expected, lag);
    EXPECT_GT(match, 0.999) << "the file's audio at the event";
    EXPECT_NEAR(double(lag), double(expected), kRate / 200.0) << "within the clock's 5 ms";
    double before = 0;
    for (int64_t i = 0; i < expected - 200; ++i)
        before = std::max(before, double(std::fabs(render[size_t(2 * i)])));
    EXPECT_LT(before, 1e-4) << "silent before the event";
}
