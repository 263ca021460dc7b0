// The song's audio export as a musician takes it: File > Export Audio..., the dialog's format box,
// export type, loop times, tail and check boxes set with the mouse and keys, OK. What comes out is
// read by sox and Debian's Python, not by the program: its format, length, level and pitch.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include <QtTest/QTest>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QSpinBox>

#include "app/ui/main_window.h"
#include "playback/audio_export.h"
#include "modal_answerer.h"
#include "require_tools.h"
#include "sampler/sampler.h"
#include "sampler/bank_model.h"
#include "sampler/sampler_bank.h"
#include "song/audio_pattern.h"
#include "song/seq_waves.h"
#include "song/sequencer.h"
#include "song/sequencer_track.h"
#include "song/sequencer_tracks.h"
#include "test_files.h"
#include "ui/journey/export_steps.h"
#include "ui/journey/journey_rig.h"
#include "ui/journey/song_steps.h"
#include "ui/journey/sound_check.h"
#include "widgets/ui/time_edit.h"

namespace {

namespace fs = std::filesystem;

// What sox makes of a file.
struct SoxView {
    // Holds sox's own name for the format, which can differ from the extension: an .ogg file reads
    // as "vorbis", and a 32-bit float .aiff as "aifc".
    std::string Type;
    int Rate = 0, Channels = 0;
    // Peak is a fraction of full scale, so 1.0 is full level. Both stay 0 when sox prints no
    // statistics, and the callers' length and level checks then fail.
    double Seconds = 0, Peak = 0;
};

// Asks sox's header reader for one property at a time, so the output is a single bare value. A
// failed run is recorded by EXPECT without stopping, and the caller gets whatever text came out.
std::string SoxInfo(const std::string& option, const std::string& file)
{
    std::string out;
    EXPECT_EQ(tlv_test::RunProgram({"sox", "--i", option, file}, &out), 0) << out;
    // The line end has to go, or "wav\n" would not equal "wav" in the type check.
    while (!out.empty() && (out.back() == '\n' || out.back() == ' '))
        out.pop_back();
    return out;
}

// Takes type, rate and channels from the header, but length and peak from a full decode of the
// samples.
SoxView ReadWithSox(const std::string& file)
{
    SoxView v;
    v.Type = SoxInfo("-t", file);
    v.Rate = std::atoi(SoxInfo("-r", file).c_str());
    v.Channels = std::atoi(SoxInfo("-c", file).c_str());
    // The file name goes to the shell as its own argument, $0, so spaces or quotes in the path
    // need no escaping.
    std::string stat;
    // sox writes its statistics on the error stream.
    tlv_test::RunProgram({"sh", "-c", "sox \"$0\" -n stat 2>&1", file}, &stat);
    // By the samples decoded: a VOC file's header tells no length.
    if (const auto length = stat.find("Length (seconds):"); length != std::string::npos)
        v.Seconds = std::atof(stat.c_str() + length + 17);
    // The offset 18 is the length of either amplitude label, as 17 is that of the length label.
    // atof then skips the padding blanks and stops at the line end.
    const auto at = stat.find("Maximum amplitude:");
    const auto low = stat.find("Minimum amplitude:");
    // A wave can reach further down than up, so the larger magnitude counts: a maximum of 0.42
    // with a minimum of -0.97 gives a peak of 0.97.
    if (at != std::string::npos && low != std::string::npos)
        v.Peak = std::max(std::fabs(std::atof(stat.c_str() + at + 18)), std::fabs(std::atof(stat.c_str() + low + 18)));
    return v;
}

// The file as sox decodes it, as 16-bit WAV for the pitch check.
std::string DecodedBySox(const std::string& file, const tlv_test::TempDir& dir)
{
    // Keeps the source's full name, extension included: take1.mp3 becomes take1.mp3.decoded.wav,
    // so files that differ only in extension do not overwrite each other's decoded copy.
    const std::string wav = dir.File(fs::path(file).filename().string() + ".decoded.wav");
    // sox applies a format option to the file named after it, so "-b 16" shapes the output and not
    // the input.
    EXPECT_EQ(tlv_test::RunProgram({"sox", file, "-b", "16", wav}), 0) << file;
    return wav;
}

// One item of the format box and what a file of it must be.
struct Format {
    // Must be the exact text of the entry in the dialog's format box, since the test picks the
    // entry by it.
    const char* Item;
    const char* Extension;
    const char* SoxType;
    int Rate, Channels;
    // Widens the length and level tolerances and limits the note check to pitch.
    bool Lossy;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Format. Without it a failure would print the struct's raw bytes.
void PrintTo(const Format& f, std::ostream* out) { *out << f.Item; }

// One group is one test parameter: its formats are exported one after another in a single studio
// run from one imported song.
struct FormatGroup {
    const char* Name;
    std::vector<Format> Formats;
};

void PrintTo(const FormatGroup& g, std::ostream* out) { *out << g.Name; }

class JourneyExportFormats : public ::testing::TestWithParam<FormatGroup> {};

// The piano's A (440 Hz) starts the song; a bar at 120 a minute is two seconds.
constexpr double kBarSeconds = 2.0;
// A range ends with the block at its end and one more: a few milliseconds.
constexpr double kRangeSlack = 0.005;

// Fills in the dialog for the loop from 1.1.0 to 2.1.0 with no tail, which makes a file of two
// seconds. It does not press OK, so a caller can still change any setting afterwards.
void ExportTheFirstBar(QWidget* dialog, const std::string& file, bool normalize)
{
    journey::PickComboItem(journey::Child<QComboBox>(dialog, "cmbExportWhat"), "Loop");
    journey::TypeTime(journey::Child<TTimeEdit>(dialog, "teStart"), 1, 1, 0);
    journey::TypeTime(journey::Child<TTimeEdit>(dialog, "teEnd"), 2, 1, 0);
    // The old text is selected first so that the typed 0 replaces it; otherwise the digit would be
    // added to what the box already holds.
    auto* tail = journey::Child<QLineEdit>(dialog, "edtTail");
    tail->selectAll();
    QTest::keyClicks(tail, "0");
    auto* norm = journey::Child<QCheckBox>(dialog, "chkNormalize");
    // A click toggles the box, so it is clicked only when its state differs from the one wanted.
    if (norm->isChecked() != normalize) norm->click();
    if (auto* own = journey::Child<QCheckBox>(dialog, "chkUseProjectFn"); own->isChecked()) own->click();
    auto* name = journey::Child<QLineEdit>(dialog, "edtFileName");
    name->setText(QString::fromStdString(file));
    // setText does not emit editingFinished by itself; it is sent by hand so that whatever listens
    // for a finished edit learns of the new name.
    emit name->editingFinished();
}

TEST_P(JourneyExportFormats, EachFormatOfTheBoxWritesItsKindOfFileWithTheLoopsSoundAtFullLevel)
{
    TLV_NEED_TOOLS("sox", "/usr/bin/python3");
    journey::Home home;
    home.AsAfterFirstStart();
    tlv_test::TempDir decoded;
    journey::Answers ui;
    // The body runs inside the studio. An ASSERT that fails in a lambda leaves only that lambda,
    // so the exit code is still checked below.
    const int rc = journey::RunStudio(ui, [&] {
        TAForm_Main* main = journey::StudioMain();
        ASSERT_TRUE(journey::ImportThreePartSong(main, home, ui));
        // Numbers the files so that no two formats of a group share a name and no overwrite
        // question comes up. The compressed group asks for take1.wav to take4.wav and gets
        // take1.mp3, take2.mp3, take3.ogg and take4.ogg.
        int n = 0;
        for (const Format& f : GetParam().Formats) {
            SCOPED_TRACE(f.Item);
            // Named .wav: the dialog gives it the format's extension.
            const std::string asked = home.File("export/take" + std::to_string(++n) + ".wav");
            fs::create_directories(fs::path(asked).parent_path());
            const std::string file = journey::ExportWith(main, [&](QWidget* dialog) {
                ASSERT_TRUE(journey::PickComboItem(journey::Child<QComboBox>(dialog, "cmbFormat"), f.Item));
                ExportTheFirstBar(dialog, asked, true);
            });
            // The path checked is the one ExportWith returns, not the one typed. These two are
            // ASSERTs because every later check reads the file.
            ASSERT_EQ(fs::path(file).extension().string(), f.Extension) << file;
            ASSERT_TRUE(fs::exists(file)) << file;
            const SoxView v = ReadWithSox(file);
            EXPECT_EQ(v.Type, f.SoxType);
            EXPECT_EQ(v.Rate, f.Rate);
            EXPECT_EQ(v.Channels, f.Channels);
            // Lossy coders pad their frames.
            EXPECT_NEAR(v.Seconds, kBarSeconds, f.Lossy ? 0.1 : kRangeSlack);
            // Lossless files must peak between 0.99 and 1.01. Lossy coding changes the wave's
            // shape, so there 0.75 to 1.25 passes.
            EXPECT_NEAR(v.Peak, 1.0, f.Lossy ? 0.25 : 0.01) << "normalised to full level";
            // An expected note is a start in seconds and a MIDI key; 69 is the A at 440 Hz. The
            // result is a text of complaints, empty when all notes are right.
            const std::string notes = journey::CheckNotes(DecodedBySox(file, decoded), {{0.0, 69}});
            if (f.Lossy)
                // The coder's delay leaves the file's first frames silent: the pitch alone.
                EXPECT_EQ(notes.find("strongest partial"), std::string::npos) << notes;
            else
                EXPECT_EQ(notes, "");
        }
        // The imported song was never saved: quitting asks.
        ui.ExpectMessage("Save changes to project", mrNo);
    });
    EXPECT_EQ(rc, 0);
}

// Each group's name becomes the suffix of its test's name, so it must be unique and hold only
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Groups, JourneyExportFormats,
    ::testing::Values(FormatGroup{"Wav",
                                  {{"Wav 16 Bit 44100hz ( Compact Disc Format )", ".wav", "wav", 44100, 2, false},
                                   {"Wav 16 Bit 44100hz Mono", ".wav", "wav", 44100, 1, false},
                                   {"Wav 16 Bit 22050hz ( FM Radio Quality )", ".wav", "wav", 22050, 2, false},
                                   {"Wav 16 Bit 11025hz Mono", ".wav", "wav", 11025, 1, false},
                                   {"Wav 24 Bit 44100hz", ".wav", "wav", 44100, 2, false},
                                   {"Wav 24 Bit 192000hz", ".wav", "wav", 192000, 2, false},
                                   {"Wav 32 Bit 44100hz", ".wav", "wav", 44100, 2, false},
                                   {"Wav 32 Bit 44100hz float", ".wav", "wav", 44100, 2, false},
                                   {"Wav 32 Bit 192000hz Mono float", ".wav", "wav", 192000, 1, false}}},
                      FormatGroup{"Compressed",
                                  {{"MP3 High Quality", ".mp3", "mp3", 44100, 2, true},
                                   {"MP3 Low Quality Mono", ".mp3", "mp3", 22050, 1, true},
                                   {"Ogg Vorbis Normal Quality", ".ogg", "vorbis", 44100, 2, true},
                                   {"Ogg Vorbis Low Quality Mono", ".ogg", "vorbis", 22050, 1, true}}},
                      FormatGroup{"Other",
                                  {{"AIFF 16 Bit Stereo 44100Hz", ".aiff", "aiff", 44100, 2, false},
                                   {"AIFF 32 Bit Float Stereo 44100Hz", ".aiff", "aifc", 44100, 2, false},
                                   {"AU 16 Bit Stereo 44100Hz", ".au", "au", 44100, 2, false},
                                   {"Voc 16 Bit Stereo 44100Hz", ".voc", "voc", 44100, 2, false}}}),
    [](const ::testing::TestParamInfo<FormatGroup>& info) { return std::string(info.param.Name); });

} // namespace

namespace {

// The song's last tick as its clips end, on the tempo map, in seconds.
double SongSeconds(TSequencer& song, int32_t ticks) { return song::TickToMs(&song, ticks) / 1000.0; }

// The furthest content end over all tracks, in ticks; 0 for a song without tracks.
int32_t LastClipEnd(TSequencer& song)
{
    int32_t end = 0;
    for (int32_t i = 0; i < song.Tracks().Count(); ++i)
        end = std::max(end, song.Tracks().GetTrack(i)->ContentEnd);
    return end;
}

// The song opened for an export journey, the dialog's own name check box left alone.
void SetName(QWidget* dialog, const std::string& file)
{
    // The box is cleared before the name is set, in the same order as at the end of
    // ExportTheFirstBar.
    if (auto* own = journey::Child<QCheckBox>(dialog, "chkUseProjectFn"); own->isChecked()) own->click();
    auto* name = journey::Child<QLineEdit>(dialog, "edtFileName");
    name->setText(QString::fromStdString(file));
    emit name->editingFinished();
}

void SetTail(QWidget* dialog, const char* seconds)
{
    auto* tail = journey::Child<QLineEdit>(dialog, "edtTail");
    tail->selectAll();
    QTest::keyClicks(tail, seconds);
}

TEST(JourneyExport, TheWholeSongRunsFromItsFirstSoundToItsLastWhateverTheLoop)
{
    TLV_NEED_TOOLS("sox", "/usr/bin/python3");
    journey::Home home;
    home.AsAfterFirstStart();
    const std::string file = home.File("whole.wav");
    journey::Answers ui;
    // These are worked out from the song while the studio runs and compared with the file after it
    // has quit.
    double snare = 0, latest = 0;
    std::vector<journey::ExpectedNote> notes;
    const int rc = journey::RunStudio(ui, [&] {
        TAForm_Main* main = journey::StudioMain();
        ASSERT_TRUE(journey::ImportThreePartSong(main, home, ui));
        TSequencer& seq = *main->Project().Sequencer();
        const int32_t tpq = seq.TicksPerQuarter();
        // A loop set in the song must not narrow a whole-song export.
        seq.LoopStart = tpq * 4;
        // The loop covers quarters 4 to 8, seconds 2 to 4 at 120 a minute. An export narrowed to
        // it would lose the piano at 0 and the bass at one second.
        seq.LoopEnd = tpq * 8;
        const std::string written = journey::ExportWith(main, [&](QWidget* dialog) {
            journey::PickComboItem(journey::Child<QComboBox>(dialog, "cmbExportWhat"), "Whole Song");
            ASSERT_TRUE(journey::PickComboItem(journey::Child<QComboBox>(dialog, "cmbFormat"),
                                               "Wav 16 Bit 44100hz ( Compact Disc Format )"));
            SetTail(dialog, "1");
            auto* norm = journey::Child<QCheckBox>(dialog, "chkNormalize");
            if (norm->isChecked()) norm->click();
            SetName(dialog, file);
        });
        EXPECT_EQ(written, file);
        // The piano starts the song, the bass follows, the snare ends it.
        notes = {{SongSeconds(seq, 0), 69}, {SongSeconds(seq, 2 * tpq), 45}};
        // The snare is not among the pitched notes; the file's length alone shows it is there. At
        // quarter 4 it sounds at two seconds, so the file must run past 2.05.
        snare = SongSeconds(seq, 4 * tpq);
        // Silence after the last sound goes: well before sixteen quarters and the tail.
        latest = SongSeconds(seq, LastClipEnd(seq) + 16 * tpq) + 1.0;
        // The imported song was never saved: quitting asks.
        ui.ExpectMessage("Save changes to project", mrNo);
    });
    EXPECT_EQ(rc, 0);
    ASSERT_TRUE(fs::exists(file));
    const SoxView v = ReadWithSox(file);
    EXPECT_GT(v.Seconds, snare + 0.05) << "the snare is not in the file";
    // With sixteen quarters lasting eight seconds and the one-second tail added, the limit lies
    // seven seconds after the last clip's end.
    EXPECT_LT(v.Seconds, latest - 2.0) << "the silence after the song was kept";
    EXPECT_GT(v.Peak, 0.05);
    EXPECT_LT(v.Peak, 1.0) << "not normalised: the mix as it plays";
    EXPECT_EQ(journey::CheckNotes(file, notes), "");
}

TEST(JourneyExport, AnExportImportedIntoTheSongsAudioFilesOpensInTheEditorAndAgainIsOverwrittenWithAWord)
{
    TLV_NEED_TOOLS("sox", "/usr/bin/python3");
    journey::Home home;
    home.AsAfterFirstStart();
    const std::string file = home.File("kept.wav");
    journey::Answers ui;
    const int rc = journey::RunStudio(ui, [&] {
        TAForm_Main* main = journey::StudioMain();
        ASSERT_TRUE(journey::ImportThreePartSong(main, home, ui));
        TSequencer& seq = *main->Project().Sequencer();
        // Shared by both exports, so the second asks for the same file with the same options.
        const auto importAndEdit = [&](QWidget* dialog) {
            ExportTheFirstBar(dialog, file, true);
            auto* import = journey::Child<QCheckBox>(dialog, "chkAutoImport");
            if (!import->isChecked()) import->click();
            auto* edit = journey::Child<QCheckBox>(dialog, "chkAutoEdit");
            // The import box must be checked first, as the editor box is expected to show only
            // with it.
            EXPECT_TRUE(edit->isVisibleTo(dialog)) << "the editor box shows while the import is checked";
            if (!edit->isChecked()) edit->click();
        };
        {
            JOURNEY_STEP("the first export");
            ASSERT_EQ(journey::ExportWith(main, importAndEdit), file);
            EXPECT_GT(seq.AudioPool()->FindIdByFileName(file), 0) << "the file is not in the song's audio files";
            EXPECT_TRUE(journey::AwaitWindow(QStringLiteral("kept"))) << "the editor did not open the file";
        }
        {
            JOURNEY_STEP("the same export again");
            // The answers are lined up before the export starts, because a modal question holds up
            // the code that raised it.
            ui.ExpectMessage("That file already exists, do you want to overwrite it?", mrYes);
            ui.ExpectMessage("The audio you exported is already in the audio files.", mrOk);
            const int32_t files = seq.AudioPool()->Count();
            ASSERT_EQ(journey::ExportWith(main, importAndEdit), file);
            EXPECT_EQ(seq.AudioPool()->Count(), files) << "the file came into the audio files twice";
        }
        ui.ExpectMessage("Save changes to project", mrNo);
    });
    EXPECT_EQ(rc, 0);
    EXPECT_TRUE(ui.AllAnswered());
    EXPECT_NEAR(ReadWithSox(file).Seconds, kBarSeconds, kRangeSlack);
}

TEST(JourneyExport, AnExistingFileKeptByNoStaysAsItWasAndTheDialogStaysForAnotherName)
{
    TLV_NEED_TOOLS("sox", "/usr/bin/python3");
    journey::Home home;
    home.AsAfterFirstStart();
    const std::string file = home.File("precious.wav"), other = home.File("other.wav");
    // Plain text, not audio, so any write by the export would show in the comparison at the end.
    tlv_test::WriteFileText(file, "not to be lost");
    journey::Answers ui;
    const int rc = journey::RunStudio(ui, [&] {
        TAForm_Main* main = journey::StudioMain();
        ASSERT_TRUE(journey::ImportThreePartSong(main, home, ui));
        ui.ExpectMessage("That file already exists, do you want to overwrite it?", mrNo);
        bool stayed = false;
        const std::string written = journey::ExportWith(main, [&](QWidget* dialog) {
            ExportTheFirstBar(dialog, file, true);
            // OK is pressed here, inside the callback, to bring up the overwrite question while
            // the dialog can still be inspected. The new name set afterwards is the one the export
            // finally uses.
            tlv_test::ClickChild(dialog, "btnOk");
            journey::Pump();
            stayed = dialog->isVisible();
            SetName(dialog, other);
        });
        EXPECT_TRUE(stayed) << "No to the overwrite closed the dialog";
        EXPECT_EQ(written, other);
        // The imported song was never saved: quitting asks.
        ui.ExpectMessage("Save changes to project", mrNo);
    });
    EXPECT_EQ(rc, 0);
    EXPECT_TRUE(ui.AllAnswered());
    EXPECT_EQ(tlv_test::ReadFileText(file), "not to be lost");
    EXPECT_NEAR(ReadWithSox(other).Seconds, kBarSeconds, kRangeSlack);
}

TEST(JourneyExport, ASampleSelectionBecomesAnInstrumentOfTheChosenSamplerBankEachKeyAtItsPitch)
{
    TLV_NEED_TOOLS("sox", "/usr/bin/python3");
    journey::Home home;
    home.AsAfterFirstStart();
    const std::string file = home.File("samples/piano.wav");
    fs::create_directories(fs::path(file).parent_path());
    // From 57 to 69 in steps of 6 gives the sampled keys 57, 63 and 69, hence three zones and
    // three files.
    constexpr int32_t kLow = 57, kHigh = 69, kSpacing = 6;
    journey::Answers ui;
    const int rc = journey::RunStudio(ui, [&] {
        TAForm_Main* main = journey::StudioMain();
        ASSERT_TRUE(journey::ImportThreePartSong(main, home, ui));
        TSampler& sampler = *main->Project().Sampler();
        const std::string written = journey::ExportWith(main, [&](QWidget* dialog) {
            ExportTheFirstBar(dialog, file, false);
            // Has to follow ExportTheFirstBar, which picks "Loop" in this same box; the loop times
            // it typed are kept.
            journey::PickComboItem(journey::Child<QComboBox>(dialog, "cmbExportWhat"), "Sample Selection");
            journey::PickComboItem(journey::Child<QComboBox>(dialog, "cmbSamplerBank"), "5");
            journey::PickComboItem(journey::Child<QComboBox>(dialog, "cmbSpacing"), QString::number(kSpacing));
            for (auto [box, key] : {std::pair{"spnKeyMin", kLow}, std::pair{"spnKeyMax", kHigh}}) {
                auto* spin = journey::Child<QSpinBox>(dialog, box);
                spin->selectAll();
                QTest::keyClicks(spin, QString::number(key));
                // Tab moves the focus on, which ends the edit and makes the spin box take the
                // typed number.
                QTest::keyClick(spin, Qt::Key_Tab);
            }
            // The sample files are read after the studio has quit, so their removal must be off.
            auto* remove = journey::Child<QCheckBox>(dialog, "chkSamplerDelete");
            if (remove->isChecked()) remove->click();
        });
        EXPECT_EQ(written, file);
        TSamplerBank* bank = sampler.Banks.BankByNumber(5);
        ASSERT_TRUE(bank) << "no sampler bank 5";
        ASSERT_EQ(bank->Instruments.Count(), 1);
        const TSBInstrument& instrument = *bank->Instruments.Get(0);
        ASSERT_EQ(instrument.Count(), 3) << "a zone for each sampled key";
        // Every key of the keyboard plays one of them, each sample from its own key.
        int32_t next = 0;
        // next is the first key not yet covered. A zone may start there or one key lower: after a
        // zone ending at 60, next is 61 and a start at 60 or 61 passes, while 62 would leave a
        // gap. Ending on 128 means the last zone reaches key 127.
        for (int32_t z = 0; z < instrument.Count(); ++z) {
            const auto& p = instrument.Get(z)->Params;
            SCOPED_TRACE("zone " + std::to_string(z));
            EXPECT_EQ(p.RootKey, kLow + z * kSpacing);
            EXPECT_LE(p.KeyLow, next);
            EXPECT_GE(p.KeyLow, next - 1);
            EXPECT_LE(p.KeyLow, p.RootKey);
            EXPECT_GE(p.KeyHigh, p.RootKey);
            next = p.KeyHigh + 1;
        }
        EXPECT_EQ(next, 128);
        // The bank the export filled counts as a change of the project.
        ui.ExpectMessage("Save changes to project", mrNo);
    });
    EXPECT_EQ(rc, 0);
    // Walks the same keys as the zones. Key 57 must sound the loop's own A, 69; key 63 sounds 75
    // and key 69 sounds 81, an octave up. The length stays two seconds for each, since the notes
    // are transposed and not played faster.
    for (int32_t key = kLow; key <= kHigh; key += kSpacing) {
        const std::string sample = song::SampleFileName(file, key);
        SCOPED_TRACE(sample);
        ASSERT_TRUE(fs::exists(sample));
        EXPECT_NEAR(ReadWithSox(sample).Seconds, kBarSeconds, kRangeSlack);
        // Each key's sample is the loop played that many semitones up.
        EXPECT_EQ(journey::CheckNotes(sample, {{0.0, 69 + key - kLow}}), "");
    }
}

} // namespace
