// A musician freezes the song's tracks to spare the processor and unfreezes them to edit again:
// Track > Freeze Track/s... with every track chosen, then Unfreeze All Frozen Tracks. The song
// must sound the same through all of it: the exports before, while frozen and after are compared
// by numpy, not by the program.
#include <gtest/gtest.h>

#include <string>

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>

#include "app/ui/main_window.h"
#include "modal_answerer.h"
#include "require_tools.h"
#include "song/sequencer.h"
#include "song/sequencer_track.h"
#include "song/sequencer_tracks.h"
#include "test_files.h"
#include "ui/journey/export_steps.h"
#include "ui/journey/journey_rig.h"
#include "ui/journey/song_steps.h"

namespace {

// How far apart two renders are, when their difference is less than 60 dB below the first, after
// the second is moved by up to a few milliseconds onto the first (empty when they match).
std::string Difference(const std::string& a, const std::string& b)
{
    // The script speaks only when something is wrong, and its bare sys.exit() still ends with code
    // 0, so differing formats or lengths come back as text. At 48000 Hz the lengths may differ by
    // 480 frames and the shifts run from -240 to 240, 5 ms each way; a shift of 3 sets a[i + 3]
    // against b[i]. The smallest RMS difference counts, relative to the first file: a ratio of
    // 0.001 is -60 dB and still passes. The 1e-12 floors keep silence from dividing by zero or
    // reaching log10(0).
    const std::string script = R"(
import sys
import numpy as np
import soundfile as sf
a, ra = sf.read(sys.argv[1], always_2d=True)
b, rb = sf.read(sys.argv[2], always_2d=True)
if ra != rb or a.shape[1] != b.shape[1]:
    print(f'formats differ: {ra} Hz x {a.shape[1]} and {rb} Hz x {b.shape[1]}'); sys.exit()
if abs(len(a) - len(b)) > ra // 100:
    print(f'lengths differ: {len(a) / ra:.3f} s and {len(b) / rb:.3f} s'); sys.exit()
n = min(len(a), len(b))
best = None
for shift in range(-ra // 200, ra // 200 + 1):
    x = a[max(shift, 0):n + min(shift, 0)]
    y = b[max(-shift, 0):n - max(shift, 0)]
    m = min(len(x), len(y))
    d = np.sqrt(np.mean((x[:m] - y[:m]) ** 2)) / max(np.sqrt(np.mean(x[:m] ** 2)), 1e-12)
    best = d if best is None else min(best, d)
db = 20 * np.log10(max(best, 1e-12))
if db > float(sys.argv[3]):
    level = np.sqrt(np.mean(b ** 2)) / max(np.sqrt(np.mean(a ** 2)), 1e-12)
    print(f'the difference is {db:.1f} dB below the signal; the second is {20 * np.log10(max(level, 1e-12)):.1f} dB from the first')
)";
    std::string out;
    // A script that failed may have printed nothing, and an empty string means a match, so the
    // prefix keeps the result from being empty.
    if (tlv_test::RunProgram({tlv_test::kSystemPython, "-c", script, a, b, "-60"}, &out) != 0)
        return "the comparison failed: " + out;
    return out;
}

TEST(JourneyFreeze, FrozenTracksSoundAsTheyDidAndSoAgainOnceUnfrozen)
{
    TLV_NEED_TOOLS("/usr/bin/python3");
    journey::Home home;
    home.AsAfterFirstStart();
    const std::string live = home.File("live.wav"), frozen = home.File("frozen.wav"), thawed = home.File("thawed.wav");
    journey::Answers ui;
    const int rc = journey::RunStudio(ui, [&] {
        TAForm_Main* main = journey::StudioMain();
        ASSERT_TRUE(journey::ImportThreePartSong(main, home, ui));
        TSequencer& seq = *main->Project().Sequencer();
        // True when the export reports the very file asked for. Normalizing is switched off
        // because it would scale each export by its own peak and hide a change of level; click()
        // toggles, hence the test of isChecked() first.
        const auto exportTo = [&](const std::string& file) {
            return journey::ExportWith(main, [&](QWidget* dialog) {
                       auto* norm = journey::Child<QCheckBox>(dialog, "chkNormalize");
                       if (norm->isChecked()) norm->click();
                       auto* name = journey::Child<QLineEdit>(dialog, "edtFileName");
                       name->setText(QString::fromStdString(file));
                       // setText() does not emit editingFinished as typing and leaving the field
                       // would, so the signal is sent by hand.
                       emit name->editingFinished();
                   }) == file;
        };
        ASSERT_TRUE(exportTo(live));
        {
            JOURNEY_STEP("Track > Freeze Track/s... with every track");
            tlv_test::ModalAnswerer dialog(60000);
            // Queued before the menu entry is chosen, because the dialog comes up while that entry
            // is handled.
            dialog.Then([](QWidget* window) {
                EXPECT_EQ(window->windowTitle().toStdString(), "Freeze Tracks");
                tlv_test::ClickChild(window, "btnAll");
                tlv_test::ClickChild(window, "btnOk");
            });
            ASSERT_TRUE(journey::OpenTrackMenu(*seq.Tracks().GetTrack(0)));
            ASSERT_TRUE(journey::ChoosePopup(QStringList{"Track", "Freeze Track/s..."}));
            // Events are pumped while the tracks are polled, and one track not yet offline keeps
            // the wait going. A timeout is only an EXPECT, so the later exports still run and show
            // what was heard.
            EXPECT_TRUE(journey::PumpUntil(
                [&] {
                    for (int32_t i = 0; i < seq.Tracks().Count(); ++i)
                        if (!seq.Tracks().GetTrack(i)->OfflineTrack()) return false;
                    return true;
                },
                60000))
                << "not every track froze";
        }
        ASSERT_TRUE(exportTo(frozen));
        {
            JOURNEY_STEP("Track > Unfreeze All Frozen Tracks...");
            // The answer has to be in the queue before the entry that asks the question.
            ui.ExpectMessage("No Undo. Continue?", mrYes);
            ASSERT_TRUE(journey::OpenTrackMenu(*seq.Tracks().GetTrack(0)));
            ASSERT_TRUE(journey::ChoosePopup(QStringList{"Track", "Unfreeze All Frozen Tracks..."}));
            journey::Pump();
            for (int32_t i = 0; i < seq.Tracks().Count(); ++i)
                EXPECT_FALSE(seq.Tracks().GetTrack(i)->OfflineTrack()) << "track " << i << " stayed frozen";
        }
        ASSERT_TRUE(exportTo(thawed));
        // Meant for the question asked on quitting, after this callback has returned.
        ui.ExpectMessage("Save changes to project", mrNo);
    });
    EXPECT_EQ(rc, 0);
    EXPECT_TRUE(ui.AllAnswered());
    // Both are held against the live export, not against each other, so two small deviations
    // cannot add up unseen. An ASSERT that failed above left only the callback; these lines run
    // even then.
    EXPECT_EQ(Difference(live, frozen), "") << "the frozen song";
    EXPECT_EQ(Difference(live, thawed), "") << "the unfrozen song";
}

} // namespace
