/*
 * Hands the main window two audio files while a song rebuild is in progress and follows how they
 * reach the audio pool. DdeExecute takes the requests, and StatusTick opens them once the rebuild
 * is over, one per tick in the order they came.
 */
#include <QtWidgets/QApplication>

#include "require_tools.h"
#include "song/seq_waves.h"
#include "song/song_autosave.h"
#include "main_window_fixture.h"

TEST_F(MainWindow, FilesHandedOverWhileTheSongIsRebuiltOpenOnePerTickOldestFirst)
{
    TLV_NEED_TOOLS("sox");
    std::vector<std::string> waves;
    for (const char* name : {"first.wav", "second.wav"}) {
        waves.push_back(home.File(name));
        ASSERT_EQ(tlv_test::RunProgram({"sox", "-n", "-r", "44100", "-b", "16", waves.back(), "synth", "0.05", "sine",
                                        "440"}),
                  0);
    }
    TSeqWaves& pool = *seq().AudioPool();
    {
        // The rebuild lasts as long as this object, so the closing brace of the block is what lets
        // the next tick open a file.
        const song::SongRebuild rebuilding(seq());
        for (const std::string& wave : waves)
            main->DdeExecute("[open(\"" + wave + "\")]");
        main->StatusTick();
        EXPECT_EQ(pool.Count(), 0) << "nothing opens under the rebuild";
    }
    main->StatusTick();
    ASSERT_EQ(pool.Count(), 1);
    EXPECT_GE(pool.FindIdByFileName(waves[0]), 0);
    EXPECT_LT(pool.FindIdByFileName(waves[1]), 0);
    main->StatusTick();
    EXPECT_EQ(pool.Count(), 2);
    main->StatusTick();
    EXPECT_EQ(pool.Count(), 2) << "each file opens once";
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "frmWaveEditor") w->close();
    pool.Clear();
}
