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
    std::string File(const std::string& name) { return folders.home.File(name); }

    std::vector<uint8_t> RenderToWav(SongRig& song, const std::string& name)
    {
        WriteWav16(File(name), song.RenderSong());
        return tlv_test::ReadFileBytes(File(name));
    }
    // Each synth track plays the card of its stored id, on this rack.
    static void ExpectTracksOnCards(SongRig& song, const std::vector<int32_t>& ids)
    {
        ASSERT_EQ(song.Sequencer.Tracks().Count(), int32_t(ids.size()));
        for (int32_t i = 0; i < song.Sequencer.Tracks().Count(); ++i) {
            const TSequencerTrack& t = *song.Sequencer.Tracks().GetTrack(i);
            EXPECT_EQ(t.Port, ids[size_t(i)]);
            ASSERT_NE(song.Rack->GetCardById(t.Port), nullptr) << t.Port;
            EXPECT_EQ(t.Plugin, static_cast<TCustomSynthMaster&>(*song.Rack).GetCardByNumber(t.Port));
        }
    }
};

} // namespace

TEST_F(OfflineProject, OpeningTheSavedProjectRendersTheIdenticalWav)
{
    TLV_NEED_TOOLS(tlv_test::kSystemPython);
    const std::string path = File("Song.cmc");
    std::vector<uint8_t> rack;
    std::vector<uint8_t> wav;
    std::vector<int32_t> ids;
    {
        SongOnRack song;
        ids = {song.A->PortNumber, song.B->PortNumber};
        wav = RenderToWav(song, "before.wav");
        ASSERT_TRUE(song.Sequencer.WriteProjectFile(path, true));
        rack = SectionBytes(*song.Rack);
    }
    // Closed: a fresh song on a fresh rack opens the file.
    SongRig opened;
    tlv_test::ScriptedUserInterface ui;
    ASSERT_TRUE(opened.Sequencer.LoadProject(path));
    EXPECT_TRUE(ui.Prompts().empty());
    EXPECT_EQ(SectionBytes(*opened.Rack), rack);
    ExpectTracksOnCards(opened, ids);
    EXPECT_EQ(RenderToWav(opened, "after.wav"), wav);

    // The outside check of the opened song's render: tempo change and loop are still there.
    std::string out;
    EXPECT_EQ(CheckRender(File("after.wav"), kSongDescription, out), 0) << out;
}

TEST_F(OfflineProject, OpeningIntoTheSongThatJustPlayedRendersTheIdenticalWav)
{
    const std::string path = File("Song.cmc");
    SongOnRack song;
    const std::vector<int32_t> ids = {song.A->PortNumber, song.B->PortNumber};
    const std::vector<uint8_t> wav = RenderToWav(song, "before.wav");
    ASSERT_TRUE(song.Sequencer.WriteProjectFile(path, true));
    const std::vector<uint8_t> rack = SectionBytes(*song.Rack);

    // The same sequencer, clock and rack: the clock stands where the render left it and
    // every card is replaced by the file's.
    song.Sequencer.Modified = false;
    tlv_test::ScriptedUserInterface ui;
    ASSERT_TRUE(song.Sequencer.LoadProject(path));
    EXPECT_TRUE(ui.Prompts().empty());
    EXPECT_EQ(SectionBytes(*song.Rack), rack);
    ExpectTracksOnCards(song, ids);
    EXPECT_EQ(RenderToWav(song, "after.wav"), wav);
}
