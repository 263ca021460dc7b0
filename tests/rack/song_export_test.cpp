// A song with a tempo change exported through the real rack: where its notes land against the
// tempo map at several rates, that the export is what play-back renders, and that it repeats
// byte for byte, also after the rack was read back from its section.
#include <gtest/gtest.h>

#include <cstring>

#include "audiofiles/audio_format.h"
#include "foundation/streams.h"
#include "playback/audio_export.h"
#include "playback/offline_render.h"
#include "playback/transport.h"
#include "support/offline_song.h"
#include "test_files.h"

using namespace rack_test;

namespace {

// 120 BPM, 90 BPM from the second bar (tick 480); the last note sounds 26 s into the song.
constexpr int32_t kNoteTicks[] = {120, 600, 1000, 4800};
constexpr int32_t kEndTick = 4860;

double TempoMapMs(int32_t tick)
{
    return tick <= 480 ? tick * 500.0 / 120.0 : 2000.0 + (tick - 480) * (60000.0 / 90.0) / 120.0;
}

struct ExportSong : SongRig {
    explicit ExportSong(int32_t rate) : Rate(rate)
    {
        Rack->SetOfflineSampleRate(rate);
        TDSPPLuginX* a = AddNamed(kInstrumentName);
        Wire(*a, *Rack->Master);
        Port = a->PortNumber;
        TempoChange(480, 9000);
        Clip(*Track(*a), 0, kEndTick, {{120, 60, 100}, {600, 60, 100}, {1000, 60, 100}, {4800, 60, 100}});
    }
    int32_t Frames() const { return Rate / 1000; }

    // Play-back as the engine runs it: the transport's start, then the rack's block routine is
    // the clock's.
    std::vector<float> Live(int32_t blocks)
    {
        static_cast<TCustomSynthMaster&>(*Rack).SetBlockCallback(&song::PlayClock::RackClockCallback, &Clock);
        Transport.Locate(false, 0);
        EXPECT_TRUE(Transport.Play());
        std::vector<float> out = Render(blocks, 2 * Frames());
        Transport.Stop();
        static_cast<TCustomSynthMaster&>(*Rack).ClearBlockCallback();
        return out;
    }
    std::vector<float> Export(const std::string& file)
    {
        return ExportFloats(Clock, Dir.File(file), Rate, 0, kEndTick);
    }

    song::Transport Transport{Sequencer, Clock, Master};
    tlv_test::TempDir Dir;
    int32_t Rate;
    // A render brings the cards back as loaded, as new objects: the card is found by its port.
    int32_t Port = 0;
};

// The first frame of each sounding run after silence.
std::vector<int64_t> Onsets(const std::vector<float>& stereo)
{
    std::vector<int64_t> onsets;
    bool sounding = false;
    for (size_t f = 0; f < stereo.size() / 2; ++f) {
        const bool loud = std::fabs(stereo[2 * f]) > 1e-6f;
        if (loud && !sounding) onsets.push_back(int64_t(f));
        // A sine crosses zero now and then; a run ends only after a quiet millisecond.
        if (loud) {
            sounding = true;
        } else if (sounding) {
            bool quiet = true;
            for (size_t g = f; g < std::min(f + 200, stereo.size() / 2); ++g)
                quiet = quiet && std::fabs(stereo[2 * g]) <= 1e-6f;
            sounding = !quiet;
        }
    }
    return onsets;
}

} // namespace

TEST(SongExport, NotesLandOnTheTempoMapAtEveryRateAndTheExportIsWhatPlayBackRenders)
{
    for (int32_t rate : {44100, 48000, 96000}) {
        SCOPED_TRACE(rate);
        ExportSong song(rate);
        const int32_t fpb = song.Frames();
        // Play-back first, from the cards as they were made; the export then starts them over.
        const std::vector<float> live = song.Live(int32_t((TempoMapMs(kEndTick) + 20) * rate / 1000.0 / fpb));
        const std::vector<float> exported = song.Export("song.wav");
        // Two silent blocks of tail close the range.
        ASSERT_GT(exported.size(), size_t(4 * fpb));
        const size_t played = exported.size() - size_t(4 * fpb);
        ASSERT_GE(live.size(), played);
        const auto differ = std::mismatch(exported.begin(), exported.begin() + ptrdiff_t(played), live.begin());
        EXPECT_EQ(differ.first, exported.begin() + ptrdiff_t(played))
            << "the export differs from play-back at frame " << (differ.first - exported.begin()) / 2;

        // Events start at a block's start: a note is at most one block off the tempo map,
        // also 26 s in.
        const std::vector<int64_t> onsets = Onsets(exported);
        ASSERT_EQ(onsets.size(), std::size(kNoteTicks));
        for (size_t i = 0; i < onsets.size(); ++i) {
            const double expected = TempoMapMs(kNoteTicks[i]) * rate / 1000.0;
            EXPECT_LE(std::fabs(double(onsets[i]) - expected), fpb + 1.0) << "note at tick " << kNoteTicks[i];
        }
    }
}

TEST(SongExport, RepeatedExportsAndTheExportAfterReadingTheRackBackAreTheSame)
{
    ExportSong song(44100);
    const std::vector<float> first = song.Export("first.wav");
    // Play-back in between moves every card's running state on.
    song.Live(700);
    const std::vector<float> second = song.Export("second.wav");
    EXPECT_EQ(tlv_test::ReadFileBytes(song.Dir.File("first.wav")),
              tlv_test::ReadFileBytes(song.Dir.File("second.wav")));

    ExportSong reopened(44100);
    const std::vector<uint8_t> section = SectionBytes(*song.Rack);
    TMemoryStream stream;
    stream.WriteBuffer(section.data(), int64_t(section.size()));
    stream.SetPosition(0);
    reopened.Rack->ReadRackSection(stream);
    reopened.Export("reopened.wav");
    EXPECT_EQ(tlv_test::ReadFileBytes(song.Dir.File("first.wav")),
              tlv_test::ReadFileBytes(reopened.Dir.File("reopened.wav")));
    EXPECT_FALSE(first.empty());
    EXPECT_EQ(first, second);
}

// A range that ends while a note is held gives the note its note-off, so that its voice can
// release into the tail, instead of silencing the card.
TEST(SongExport, ARangeEndsHeldNotesWithTheirNoteOffs)
{
    ExportSong song(44100);
    ExportAudioOptions o;
    o.FileName = song.Dir.File("range.wav");
    o.StartTick = 0;
    o.EndTick = 1020; // inside the third note
    o.TailMs = 50;
    o.Format.SetStyle(STYLE_PCM);
    MakeWaveFormatEx(WAVE_FORMAT_IEEE_FLOAT, 2, 44100, o.Format.PCMFormat, 32);
    // The render brings the cards back to their loaded state before and after it: what the
    // card heard is read as the render ends. (The listener is the start-up's, put back after.)
    std::vector<int16_t> offs;
    bool found = false;
    auto& running = song::RenderHooks().RenderRunning;
    const auto listener = running;
    running = [&](bool On) {
        auto* card = dynamic_cast<cards_test::TestInstrument*>(song.Rack->Cards.CardById(song.Port));
        if (!On && card) {
            offs = card->NoteOffs;
            found = true;
        }
    };
    const bool exported = ExportAudioWithOptions(song.Clock, o);
    running = listener;
    ASSERT_TRUE(exported);
    ASSERT_TRUE(found);
    // Two notes ended in the range; the held third gets the note-off of its key too, before
    // anything silences the whole card.
    const auto first = std::find(offs.begin(), offs.end(), int16_t(69));
    ASSERT_GE(offs.end() - first, 3);
    EXPECT_EQ(std::vector<int16_t>(first, first + 3), std::vector<int16_t>(3, 69));
}
