// Recording into an audio file from the studio: View > Audio Files, New, and "Rec" in the file's
// window records from the sound card's input through the studio's own engine client.
#include <gtest/gtest.h>

#include <algorithm>


#include "app/ui/main_window.h"
#include "audiofiles/ui/wave_editor_form.h"
#include "audiofiles/wave_document.h"
#include "modal_answerer.h"
#include "song/ui/seq_waves_form.h"
#include "ui/journey/ferrolyn_steps.h"
#include "ui/journey/journey_rig.h"

namespace {

TEST(JourneyStudioRecord, RecInAnAudioFilesWindowRecordsFromTheInput)
{
    journey::Home home;
    home.AsAfterFirstStart();
    journey::Answers ui;
    // The body runs inside the studio, and the exit code is compared once it has closed. A failed
    // ASSERT leaves only the lambda.
    EXPECT_EQ(journey::RunStudio(ui,
                                 [&] {
                                     JOURNEY_STEP("View > Audio Files > New");
                                     ASSERT_TRUE(journey::ChooseMenu(journey::StudioMain(), "View/Audio Files"));
                                     auto* pool = journey::Shown<TfrmSeqWaves>();
                                     ASSERT_TRUE(pool);
                                     tlv_test::ClickChild(pool, "btnNew");
                                     // The editor may take some event handling to appear, so the
                                     // test waits for it and then fetches it again for its
                                     // pointer.
                                     ASSERT_TRUE(journey::PumpUntil([] { return journey::Shown<TfrmWaveEditor>(); }));
                                     TfrmWaveEditor* editor = journey::Shown<TfrmWaveEditor>();
                                     // The document is reached through its editor and used while
                                     // that window is open.
                                     TWaveFile& doc = *editor->Document;

                                     JOURNEY_STEP("Rec, and record from the first source");
                                     const QStringList sources = journey::RecordFromTheFirstSource(*editor);
                                     ASSERT_FALSE(sources.isEmpty());
                                     // One source with this prefix is enough, wherever it stands
                                     // in the list; on failure the names found are printed.
                                     EXPECT_TRUE(std::any_of(sources.begin(), sources.end(),
                                                             [](const QString& s) { return s.startsWith("AUDIO IN: "); }))
                                         << sources.join(", ").toStdString();
                                     EXPECT_TRUE(doc.Recording()) << "Rec did nothing";
                                     // Events are run while the recording is on, so that there is
                                     // time for input to come in before it is stopped.
                                     journey::Pump(300);
                                     doc.SetRecording(false);
                                     // The take is given time to arrive after the stop; the frame
                                     // count is read only then.
                                     journey::Pump(100);
                                     EXPECT_GT(doc.FrameCount(), 0) << "the take did not arrive";
                                     // The end asks for the song and the take, which are not kept.
                                     ui.ExpectMessage("Save changes to project", mrNo);
                                     // Both answers are queued as the last act of the body,
                                     // because the questions come when the studio closes after it.
                                     // No leaves the song unsaved.
                                     ui.ExpectMessage("There are unused audio files", mrYes);
                                 }),
              0);
}

} // namespace
