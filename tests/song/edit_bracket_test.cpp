// The bracket around a song edit while the song plays: it waits out a block that reads the song,
// never the lock a block's cards render under.
#include <chrono>
#include <future>
#include <thread>

#include <gtest/gtest.h>

#include "hung_card.h"
#include "support/project_song.h"

namespace {

// Upper limit for waits that should end; the wait meant to time out uses 30 ms instead.
constexpr auto kHangLimit = std::chrono::seconds(10);

} // namespace

TEST(SongEditBracket, AnEditWhileACardHangsInItsRenderGoesOn)
{
    song_test::ProjectSong s;
    s.seq.Playing = true;
    {
        const tlv_test::HungCard hung("hung.so");
        // BeginEdit runs on another thread, so that a blocked edit shows up as a timeout here.
        auto edit = std::async(std::launch::async, [&] { return s.master.BeginEdit(); });
        ASSERT_EQ(edit.wait_for(kHangLimit), std::future_status::ready) << "the edit waited for the hung card";
        EXPECT_TRUE(edit.get());
        EXPECT_EQ(s.seq.Locating.load(), 1) << "no block plays the song meanwhile";
        EXPECT_TRUE(s.seq.Editing.load());
        // The edit also ends while the card still hangs, as the HungCard lives to the end of this
        // block.
        EXPECT_TRUE(s.master.EndEdit());
    }
    EXPECT_EQ(s.seq.Locating.load(), 0);
    EXPECT_FALSE(s.seq.Editing.load());
    s.seq.Playing = false;
}

TEST(SongEditBracket, AnEditBeginsOnlyOnceTheBlockReadingTheSongIsOver)
{
    song_test::ProjectSong s;
    s.seq.Playing = true;
    std::promise<void> release;
    std::promise<void> reading;
    std::thread block([&] {
        const SongReaderScope scope(s.seq.SongReaders);
        // Signalled with the scope already held: started earlier, the edit could find no reader
        // and begin at once.
        reading.set_value();
        release.get_future().wait();
    });
    reading.get_future().wait();
    auto edit = std::async(std::launch::async, [&] { return s.master.BeginEdit(); });
    EXPECT_EQ(edit.wait_for(std::chrono::milliseconds(30)), std::future_status::timeout);
    EXPECT_EQ(s.seq.Locating.load(), 1) << "the flag is up before the wait, so the next block keeps off";
    // The block thread leaves its scope only after this, and with it goes the reader the edit
    // waits for.
    release.set_value();
    block.join();
    ASSERT_EQ(edit.wait_for(kHangLimit), std::future_status::ready);
    EXPECT_TRUE(edit.get());
    EXPECT_TRUE(s.master.EndEdit());
    s.seq.Playing = false;
}
