/*
 * Exports documents with the dialogs replaced by functions that record what they were offered and
 * give prepared answers. A test sets the answers in the fixture, runs the export, then looks at
 * the records, the files and the count of saves reported by the document. The cases cover
 * refusals, the proposed name, saving in place, exporting onto the source, opening the result, and
 * carrying Ogg tags over.
 */
#include "audiofiles/export_command.h"

#include <gtest/gtest.h>

#include "audiofiles/file_hooks.h"
#include "audiofiles/wave_document.h"
#include "platform/path_lookup.h"
#include "scripted_user_interface.h"
#include "support/edit_fixtures.h"

using namespace tlv_test;

namespace {

// Lets ShowEditor give a document an editor without a window.
struct NoEditor : IWaveEditor {
    void Refresh() override {}
    void Show() override {}
    bool ShowModal() override { return false; }
};

struct ExportCommand : EditFixture {
    // What the dialogs were asked, and what they answer.
    int chosen = 0, saved = 0;
    bool saveModeSeen = false;
    uint8_t styleSeen = 255;
    // The name the dialog hands back, and the one it was offered.
    std::string answerName, proposed;
    // False plays a cancelled dialog.
    bool answerOk = true;
    files::ExportTags tagsSeen;
    std::vector<std::string> history;

    ~ExportCommand() override
    {
        // The installed hook can hold functions that point to this fixture, so it has to go before
        // the fixture does.
        files::Hooks().ExportToFormat = nullptr;
        files::Hooks().CreateEditor = nullptr;
    }

    // The functions capture this and write into the fixture, so they must not be called after it
    // is gone.
    files::ExportDialogs Dialogs()
    {
        files::ExportDialogs d;
        d.ChooseRequest = [this](files::ExportRequest& r, bool saveMode) {
            ++chosen;
            // What was offered is recorded first, as the lines below overwrite the request with
            // the answer.
            saveModeSeen = saveMode;
            styleSeen = r.Format.Style;
            proposed = r.FileName;
            // An Ogg request keeps its style; any other becomes stereo 16-bit PCM at 8000 Hz,
            // whatever was offered.
            if (r.Format.Style != STYLE_OGG) {
                r.Format.SetStyle(STYLE_PCM);
                MakeWaveFormatEx(WAVE_FORMAT_PCM, 2, 8000, r.Format.PCMFormat, 16);
            }
            r.Format.VorbisOptions.SampleRate = 8000;
            r.Normalize = false;
            r.FileName = answerName;
            return answerOk;
        };
        d.EditTags = [this](files::ExportTags& t) {
            // The copy is taken before the artist changes, so a test can tell the tags offered
            // from the tags written.
            tagsSeen = t;
            t.Artist = "Edited";
        };
        d.AddToHistory = [this](const std::string& name) { history.push_back(name); };
        return d;
    }

    std::unique_ptr<TWaveFile> Document(const std::string& path)
    {
        auto d = std::make_unique<TWaveFile>();
        // Must be EXPECT and not ASSERT, which returns without a value and so does not compile in
        // a function that returns one.
        EXPECT_TRUE(d->OpenFile(path));
        d->OnSaved = [this](TWaveFile&) { ++saved; };
        return d;
    }
};

TEST_F(ExportCommand, RefusedDuringPlaybackAndWhenTheDialogIsCancelled)
{
    struct Case {
        bool playing;
        int dialogs;
    };
    for (const Case c : {Case{true, 0}, Case{false, 1}}) {
        SCOPED_TRACE(c.playing);
        auto doc = Document(Wave16("a.wav", Noise16(800, 1), 2));
        doc->FPlaying = c.playing;
        answerOk = false;
        answerName = dir.File("out.wav");
        chosen = 0;
        ScriptedUserInterface ui;
        // While playing, the refusal comes before the dialog, so a message is expected and chosen
        // stays 0.
        if (c.playing) ui.ExpectMessage("Cannot save audio during playback. Stop first.", mrOk);
        EXPECT_FALSE(files::ExportToFormat(*doc, true, Dialogs()));
        doc->FPlaying = false;
        EXPECT_EQ(chosen, c.dialogs);
        EXPECT_EQ(saved, 0);
        // The cancelled dialog still fills in a name, so this shows that the name is not used.
        EXPECT_FALSE(plat::FileExists(answerName));
    }
}

TEST_F(ExportCommand, AnExportProposesANameBesideTheSourceNeverTheSourceItself)
{
    struct Case {
        std::string source, proposal;
    };
    // The addition goes before the last dot only, so "mix.v2" stays whole. A name without an
    // extension gets it at the end, and an empty name stays empty.
    const Case cases[] = {
        {"/songs/take 1.wav", "/songs/take 1 (export).wav"},
        {"/songs/mix.v2.mp3", "/songs/mix.v2 (export).mp3"},
        {"/songs/raw", "/songs/raw (export)"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(files::ExportProposal(c.source), c.proposal) << c.source;

    const std::string path = Wave16("voice.wav", Noise16(800, 4), 2);
    auto doc = Document(path);
    answerOk = false;
    EXPECT_FALSE(files::ExportToFormat(*doc, true, Dialogs()));
    EXPECT_EQ(proposed, dir.File("voice (export).wav"));
}

TEST_F(ExportCommand, AWaveSourceInSaveModeIsSavedInPlaceWithoutTheDialog)
{
    const std::vector<int16_t> samples = Noise16(800, 2, 10000);
    const std::string path = Wave16("a.wav", samples, 2);
    auto doc = Document(path);
    ASSERT_TRUE(doc->Invert(0, doc->FrameCount()));
    // The document's own ExportToFormat goes through the installed exporter; the other tests call
    // the exporter directly.
    files::InstallDocumentExporter(Dialogs());
    ScriptedUserInterface ui;
    ASSERT_TRUE(doc->ExportToFormat(files::kExportSaveMode));
    EXPECT_EQ(chosen, 0);
    EXPECT_EQ(saved, 1);
    EXPECT_FALSE(doc->Modified());
    std::vector<int16_t> inverted(samples.size());
    for (size_t i = 0; i < samples.size(); ++i)
        inverted[i] = int16_t(std::clamp(-int32_t(samples[i]), -32768, 32767));
    // The file is read as 16-bit values with its header included, so the samples are taken from
    // the end.
    const std::vector<int16_t> back = FileShorts(path);
    EXPECT_EQ(MaxDiff(std::vector<int16_t>(back.end() - long(samples.size()), back.end()), inverted), 0);
}

TEST_F(ExportCommand, ADirectlyEditedFileIsNeverExportedOntoItself)
{
    EditMode(true);
    const std::string path = Wave16("d.wav", Noise16(800, 3), 2);
    const std::vector<uint8_t> before = ReadFileBytes(path);
    struct Case {
        std::string name;
        bool refused;
    };
    // The same file is recognised through "./" and in other letter case, not only by an equal
    // string.
    const Case cases[] = {
        {path, true},
        {dir.File("./d.wav"), true},
        {dir.File("D.WAV"), true},
        {dir.File("other.wav"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto doc = Document(path);
        ASSERT_TRUE(doc->Info().DirectEdit);
        answerName = c.name;
        saved = 0;
        ScriptedUserInterface ui;
        if (c.refused) ui.ExpectMessage("You cannot export it onto itself.", mrOk);
        EXPECT_EQ(files::ExportToFormat(*doc, true, Dialogs()), !c.refused);
        EXPECT_EQ(saved, c.refused ? 0 : 1);
        EXPECT_FALSE(saveModeSeen);
        // Closes the document first, so that the bytes are compared after anything closing might
        // write.
        doc.reset();
        EXPECT_EQ(ReadFileBytes(path), before);
    }
    EXPECT_TRUE(plat::FileExists(dir.File("other.wav")));
}

TEST_F(ExportCommand, TheResultOpensAsTheFlagAndTheAnswerSay)
{
    struct Case {
        bool ask, editor;
        TModalResult answer; // mrNone: not asked
        bool opened;
    };
    // The question comes only if the flag is set and an editor is open. With the flag but no
    // editor the source stays open; without the flag the result opens unasked.
    const Case cases[] = {
        {true, false, mrNone, false},
        {true, true, mrNo, false},
        {true, true, mrYes, true},
        {false, false, mrNone, true},
    };
    files::Hooks().CreateEditor = [](TWaveFile&, int32_t) { return std::make_unique<NoEditor>(); };
    const std::string source = Wave16("s.wav", Noise16(800, 4), 2);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.ask << c.editor << int(c.answer));
        auto doc = Document(source);
        doc->FAskOpenExported = c.ask;
        if (c.editor) doc->ShowEditor();
        answerName = dir.File("exported.wav");
        history.clear();
        ScriptedUserInterface ui;
        if (c.answer != mrNone) ui.ExpectMessage("Open the saved file in the editor now?", c.answer);
        ASSERT_TRUE(files::ExportToFormat(*doc, true, Dialogs()));
        // The same document either moves on to the exported file or stays on its source, and the
        // history gets a name only when it moves.
        EXPECT_EQ(doc->Filename(), c.opened ? answerName : source);
        EXPECT_EQ(history, c.opened ? std::vector<std::string>{answerName} : std::vector<std::string>{});
        EXPECT_EQ(doc->FrameCount(), 400u);
    }
}

TEST_F(ExportCommand, AnOggSourceStartsFromItsOwnFormatAndTags)
{
    auto wave = Document(Wave16("w.wav", Noise16(8000, 5, 8000), 2));
    files::ExportRequest r;
    r.FileName = dir.File("src.ogg");
    r.Format.SetStyle(STYLE_OGG);
    r.Format.VorbisOptions.SampleRate = 8000;
    files::ExportTags tags;
    tags.Title = "Take one";
    tags.Artist = "The band";
    // Writes the Ogg source directly, with no dialogs involved, so the tags seen later can only
    // come from the file.
    ASSERT_TRUE(files::ExportDocument(*wave, r, tags));

    auto doc = Document(r.FileName);
    doc->FAskOpenExported = true;
    answerName = dir.File("again.ogg");
    ScriptedUserInterface ui;
    // False leads to save mode. Unlike a wave source, an Ogg source still gets the dialog then.
    ASSERT_TRUE(files::ExportToFormat(*doc, false, Dialogs()));
    EXPECT_TRUE(saveModeSeen);
    EXPECT_EQ(styleSeen, STYLE_OGG);
    EXPECT_EQ(tagsSeen.Title, "Take one");
    EXPECT_EQ(tagsSeen.Artist, "The band");
    files::ExportTags written;
    ASSERT_TRUE(files::ReadVorbisTags(answerName, written));
    EXPECT_EQ(written.Title, "Take one");
    // The title passes through unchanged, and the artist shows that what the tag dialog changes
    // reaches the file.
    EXPECT_EQ(written.Artist, "Edited");
    // A wave file has no Vorbis tags to read, so this must fail.
    EXPECT_FALSE(files::ReadVorbisTags(dir.File("w.wav"), written));
}

} // namespace
