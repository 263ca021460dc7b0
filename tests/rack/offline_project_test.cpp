// The song rendered offline, saved as a project with its rack, closed and opened again must
// render the very same WAV: tracks, clips, tempo map, loop and the rack's cards, ids and
// wiring all come back through the file.
#include <gtest/gtest.h>

#include "require_tools.h"
#include "scripted_user_interface.h"
#include "song/project_file.h"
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

// The inner stream of a saved project without the two fields every save changes.
std::vector<uint8_t> InnerWithoutClock(const std::string& Path)
{
    const std::vector<uint8_t> file = tlv_test::ReadFileBytes(Path);
    song::OpenedContainer opened;
    std::string error;
    EXPECT_TRUE(song::OpenContainer({reinterpret_cast<const char*>(file.data()), file.size()},
                                    song::kMaxInflatedProject, opened, error))
        << error;
    for (size_t field : {song::kHdrEditTime, song::kHdrSaved})
        std::fill_n(opened.inner.begin() + int64_t(field), 8, 0);
    return opened.inner;
}

} // namespace

TEST_F(OfflineProject, AProjectWithAMissingPlugInSavesBackUnchanged)
{
    {
        SongRig song;
        // A plug-in library of this machine, with files, a property, a track and wires both ways.
        ASSERT_TRUE(song.Rack->CreateCardWith(MakeInstrument, "/opt/vst/Gone Synth.so", 40, false,
                                              song.Rack->NextFreeCardId(), 60));
        TDSPPLuginX& gone = *song.Rack->LastAdded->Card();
        gone.FileListLength = 2;
        gone.SetFileListLength();
        gone.FileList = {"/samples/kick.wav", "/samples/snare.wav"};
        gone.Properties.push_back({"Bank", "Which bank", 2, 7});
        gone.SetParameter(cards_test::kVoicesParameter, 5);
        TDSPPLuginX& fx = *song.AddNamed(kBigStateName);
        song.Wire(gone, *song.Rack->Master);
        fx.AddOutputConnection(0, 0, gone.GetHandle(), 0.5f, true);
        gone.AddInputConnection(0, 0, fx.GetHandle(), 0.5f, true);
        song.Clip(*song.Track(gone), 0, 480, {{0, 120, 100}});
        ASSERT_TRUE(song.Sequencer.WriteProjectFile(path, true));
    }
    SongRig opened;
    {
        tlv_test::ScriptedUserInterface ui;
        ui.ExpectMessage("could not find plugin file \"Gone Synth.so\"", mrOk, mtError);
        ASSERT_TRUE(opened.Sequencer.LoadProject(path));
        EXPECT_TRUE(ui.AllAnswered());
    }
    EXPECT_FALSE(opened.Sequencer.Modified);
    // The track still plays through the card's id, now the stand-in's.
    const TSequencerTrack& track = *opened.Sequencer.Tracks().GetTrack(0);
    const TRizudUdivRecord* record = opened.Rack->GetCardRecordById(track.Port);
    ASSERT_NE(record, nullptr);
    EXPECT_TRUE(record->Missing);
    EXPECT_EQ(record->LibraryName, "/opt/vst/Gone Synth.so");
    EXPECT_EQ(track.Plugin, static_cast<TCustomSynthMaster&>(*opened.Rack).GetCardByNumber(track.Port));
    const std::vector<float> out = opened.RenderSong();
    EXPECT_TRUE(std::ranges::all_of(out, [](float v) { return v == 0.0f; }));

    const std::string again = File("Again.cmc");
    ASSERT_TRUE(opened.Sequencer.WriteProjectFile(again, true));
    EXPECT_EQ(InnerWithoutClock(again), InnerWithoutClock(path));
}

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
