// The song templates the build ships read back into a song on the program's own rack with the
// tracks and cards they promise.
#include <gtest/gtest.h>

#include <string>

#include "rack/card_registry.h"
#include "rack/synth.h"
#include "song/sequencer.h"
#include "song/sequencer_track.h"
#include "song/sequencer_tracks.h"
#include "song/track_master.h"
#include "../song/support/project_song.h"

TEST(ShippedTemplates, ReadBackWithTheirTracksAndCards)
{
    // Each template gets its own rack and sequencer, so no card or track of the first can satisfy
    // the checks of the second. The rack is declared before the sequencer, which holds a pointer
    // to it and so must be destroyed first.
    song_test::DataFolderScope folders;
    struct Case {
        const char* File;
        int32_t Tracks;
        bool Audio;
        const char* FirstName;
    } cases[] = {{"MIDI Tracks.cmc", 16, false, "Track 1"}, {"Audio Tracks.cmc", 8, true, "Audio 1"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.File);
        TSynth rack;
        rack.NewRack();
        TSequencer seq(&rack);
        TTrackMaster master(seq);
        ASSERT_TRUE(seq.LoadProject(std::string(TLV_BUILD_DIR) + "/Templates/" + c.File));
        // This stops the test on a wrong count, before the loop asks for tracks by index.
        ASSERT_EQ(seq.Tracks().Count(), c.Tracks);
        EXPECT_EQ(seq.Tracks().GetTrack(0)->Name, c.FirstName);
        for (int32_t i = 0; i < c.Tracks; ++i) {
            const TSequencerTrack& t = *seq.Tracks().GetTrack(i);
            if (c.Audio) {
                EXPECT_TRUE(t.IsAudioTrack()) << i;
            } else {
                EXPECT_EQ(t.TrackType, ttMidi) << i;
                EXPECT_EQ(t.MIDIChannel, i);
            }
        }
        if (c.Audio) {
            // The port of an audio track holds a card id, so the lookup proves that the track
            // points to a card the load put in this rack.
            const TRizudUdivRecord* card = rack.GetCardRecordById(seq.Tracks().GetTrack(0)->Port);
            ASSERT_NE(card, nullptr);
            EXPECT_EQ(card->LibraryName, rack::kAudioCardLibraryName);
        }
    }
}
