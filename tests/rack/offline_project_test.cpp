// The song rendered offline, saved as a project with its rack, closed and opened again must
// render the very same WAV: tracks, clips, tempo map, loop and the rack's cards, ids and
// wiring all come back through the file.
#include <gtest/gtest.h>

#include "require_tools.h"
#include "scripted_user_interface.h"
#include "support/offline_song.h"
#include "../song/support/project_song.h"

using namespace rack_test;

namespace {

struct OfflineProject : ::testing::Test {
    song_test::DataFolderScope folders;
    std::string path = File("Song.cmc");
    std::string File(const std::string& name) { return folders.home.File(name); }

    std::vector<uint8_t> RenderToWav(SongRig& song, const std::string& name)
    {
        WriteWav16(File(name), song.RenderSong());
        return tlv_test::ReadFileBytes(File(name));
    }

    // What the song was when it was saved: its render, its rack section and the card ids
    // of its tracks.
    struct Saved {
        std::vector<uint8_t> wav, rack;
        std::vector<int32_t> ids;
    };
    Saved RenderAndSave(SongOnRack& song)
    {
        Saved saved{RenderToWav(song, "before.wav"), {}, {song.A->PortNumber, song.B->PortNumber}};
        EXPECT_TRUE(song.Sequencer.WriteProjectFile(path, true));
        saved.rack = SectionBytes(*song.Rack);
        return saved;
    }

    // Opens the file into the song without a question; the rack's cards, ids, places, states
    // and wiring come back byte for byte, each synth track plays the card of its stored id,
    // and the render is the saved one.
    void ExpectOpensAsSaved(SongRig& song, const Saved& saved)
    {
        tlv_test::ScriptedUserInterface ui;
        ASSERT_TRUE(song.Sequencer.LoadProject(path));
        EXPECT_TRUE(ui.Prompts().empty());
        EXPECT_EQ(SectionBytes(*song.Rack), saved.rack);
        ASSERT_EQ(song.Sequencer.Tracks().Count(), int32_t(saved.ids.size()));
        for (int32_t i = 0; i < song.Sequencer.Tracks().Count(); ++i) {
            const TSequencerTrack& t = *song.Sequencer.Tracks().GetTrack(i);
            EXPECT_EQ(t.Port, saved.ids[size_t(i)]);
            ASSERT_NE(song.Rack->GetCardById(t.Port), nullptr) << t.Port;
            EXPECT_EQ(t.Plugin, static_cast<TCustomSynthMaster&>(*song.Rack).GetCardByNumber(t.Port));
        }
        EXPECT_EQ(RenderToWav(song, "after.wav"), saved.wav);
    }
};

} // namespace

TEST_F(OfflineProject, OpeningTheSavedProjectRendersTheIdenticalWav)
{
    TLV_NEED_TOOLS(tlv_test::kSystemPython);
    Saved saved;
    {
        SongOnRack song;
        saved = RenderAndSave(song);
    }
    // Closed: a fresh song on a fresh rack opens the file.
    SongRig opened;
    ExpectOpensAsSaved(opened, saved);

    // The outside check of the opened song's render: tempo change and loop are still there.
    std::string out;
    EXPECT_EQ(CheckRender(File("after.wav"), kSongDescription, out), 0) << out;
}

TEST_F(OfflineProject, OpeningIntoTheSongThatJustPlayedRendersTheIdenticalWav)
{
    SongOnRack song;
    const Saved saved = RenderAndSave(song);
    // The same sequencer, clock and rack: the clock stands where the render left it and
    // every card is replaced by the file's.
    song.Sequencer.Modified = false;
    ExpectOpensAsSaved(song, saved);
}
