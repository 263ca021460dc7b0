// A song built in code, played by the play clock on a rack of test instruments and rendered
// offline block by block into a WAV that an outside program checks.
#include <gtest/gtest.h>

#include "require_tools.h"
#include "support/offline_song.h"

using namespace rack_test;

TEST(OfflineSongRender, TheRenderFollowsTheTempoMapAndTheLoopAndRepeatsExactly)
{
    TLV_NEED_TOOLS(tlv_test::kSystemPython);
    std::vector<float> first;
    {
        SongOnRack song;
        first = song.RenderSong();
        EXPECT_GE(song.Clock.PlayPosition.Tick, 480);
    }
    SongOnRack again;
    EXPECT_EQ(again.RenderSong(), first);

    tlv_test::TempDir dir;
    const std::string wav = dir.File("song.wav");
    WriteWav16(wav, first);
    // The checker builds its own timeline from the song's description; a description without
    // the tempo change or without the loop must not fit the render.
    const std::string notes = " A=120:120:100,360:60:100,600:60:100 B=480:120:50";
    std::string out;
    EXPECT_EQ(CheckRender(wav, kSongDescription, out), 0) << out;
    EXPECT_NE(CheckRender(wav, "tpq=120 tempo=0:120 loop=480:720" + notes, out), 0) << out;
    EXPECT_NE(CheckRender(wav, "tpq=120 tempo=0:120,480:60 loop=480:100000" + notes, out), 0) << out;
}
