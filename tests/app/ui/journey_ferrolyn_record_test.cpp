// Recording in Ferrolyn as a musician does it: "Rec" offers the sound card's inputs as sources,
// the take arrives in the document, and while it runs no close can lose it.
#include <gtest/gtest.h>


#include "audiofiles/ui/wave_editor_form.h"
#include "audiofiles/wave_document.h"
#include "ui/journey/ferrolyn_steps.h"
#include "ui/journey/journey_rig.h"
#include "waveapp/ui/wave_editor_main_form.h"

namespace {

// One new document is taken through a whole recording: a take is started from the first source
// offered, closing is tried from the menu and from the window while it runs, and then the take is
// stopped and its length checked. The steps share the document, so each relies on the state the
// one before left.
TEST(JourneyFerrolynRecord, RecordsTheInputIntoANewDocumentThatStaysOpenWhileItRecords)
{
    journey::Home home;
    home.AsAfterFirstStart();
    journey::Answers ui;
    EXPECT_EQ(journey::RunFerrolyn(
                  ui, {},
                  [&] {
                      auto* main = qobject_cast<TAForm_WaveEditor*>(journey::AwaitWindow("AForm_WaveEditor"));
                      ASSERT_TRUE(main);
                      JOURNEY_STEP("File > New");
                      ASSERT_TRUE(journey::ChooseMenu(main, "File/New"));
                      // The document is dereferenced on the next line, so the wait has to succeed
                      // first.
                      ASSERT_TRUE(journey::PumpUntil([&] { return main->ActiveDocument() != nullptr; }));
                      TWaveFile& doc = *main->ActiveDocument();
                      TfrmWaveEditor* editor = journey::EditorOf(doc);
                      ASSERT_TRUE(editor);
                      JOURNEY_STEP("Rec, and record from the first source");
                      const QStringList sources = journey::RecordFromTheFirstSource(*editor);
                      ASSERT_FALSE(sources.isEmpty());
                      EXPECT_TRUE(sources.front().startsWith("AUDIO IN: ")) << sources.front().toStdString();
                      // The close checks below mean something only while a take is running, so the
                      // test ends here otherwise.
                      ASSERT_TRUE(doc.Recording()) << "Rec did nothing";
                      {
                          JOURNEY_STEP("File > Close and Close All while recording");
                          EXPECT_FALSE(journey::FindMenuAction(main->mnuFile, "Close")->isEnabled());
                          EXPECT_FALSE(journey::FindMenuAction(main->mnuFile, "Close All")->isEnabled());
                      }
                      {
                          JOURNEY_STEP("the window's close while recording");
                          // The expected message is registered before the close, because the
                          // prompt comes up inside that call.
                          ui.ExpectMessage("Cannot close while recording .", mrOk);
                          // Qt's close() returns false when the window refuses the close event.
                          EXPECT_FALSE(main->close());
                          EXPECT_TRUE(journey::IsOpen(*main, &doc));
                      }
                      JOURNEY_STEP("record for a while, then stop");
                      // Events keep running for 400 ms so that input can reach the document; the
                      // shorter pump after the stop comes before the length is read.
                      journey::Pump(400);
                      doc.SetRecording(false);
                      journey::Pump(100);
                      EXPECT_FALSE(doc.Recording());
                      EXPECT_GT(doc.FrameCount(), 0) << "the take did not arrive";
                      // Close being enabled again shows that it was the running take that had
                      // disabled it.
                      EXPECT_TRUE(journey::FindMenuAction(main->mnuFile, "Close")->isEnabled());
                      // The program's end asks for the new take, which is not kept.
                      ui.ExpectMessage("Save changes to", mrNo);
                  }),
              0);
}

} // namespace
