#include <gtest/gtest.h>

#include "scripted_user_interface.h"
#include "song/audio_repository.h"
#include "support/clip_song.h"
#include "support/damaged_input.h"
#include "support/song_fixtures.h"
#include "test_files.h"

using song_test::ByteWriter;

namespace {

ByteWriter& Str16(ByteWriter& w, const std::string& text)
{
    w.I16(int32_t(text.size()) + 1).U8(uint8_t(text.size()));
    for (char c : text)
        w.U8(uint8_t(c));
    return w;
}

ByteWriter& Item(ByteWriter& w, int32_t id, const std::string& file)
{
    w.I32(id).I16(3).I16(25).I32(-7).I32(9).I32(48);
    Str16(w, file);
    for (const char* t : {"one", "", "three"})
        Str16(w, t);
    for (int i = 0; i < 24; ++i)
        w.U8(0xAB);
    return w;
}

} // namespace

TEST(AudioRepository, ReadsItemsAndOpensTheFilesThatExist)
{
    tlv_test::TempDir dir;
    song_test::WriteSilentWav(dir.File("hit.wav"), 48000, 96000);
    ByteWriter w;
    w.I32(2);
    Item(w, 5, dir.File("hit.wav"));
    Item(w, 9, dir.File("gone.wav"));
    TMemoryStream in(w.b);
    TAudioFilesList list;
    EXPECT_EQ(list.Read(in), int64_t(w.b.size()));
    ASSERT_EQ(list.Count(), 2);
    const TAudioFileItem& hit = *list.FindById(5);
    EXPECT_TRUE(hit.IsOpen());
    EXPECT_FLOAT_EQ(hit.Value, 3.25f);
    EXPECT_EQ(hit.ValueA, -7);
    EXPECT_EQ(hit.Texts[2], "three");
    EXPECT_EQ(hit.Reserved[0], 0);
    EXPECT_FALSE(list.FindById(9)->IsOpen());
    // Two seconds at the default 100 beats per minute and 120 ticks a quarter.
    EXPECT_EQ(hit.TicksCovered(0, nullptr), 400);

    tlv_test::ScriptedUserInterface ui;
    ui.ExpectMessage("Audio Repository File \"gone.wav\" does not exist", mrYes);
    ui.ExpectMessage("The file was not found , remove from the repository ?", mrYes);
    list.CheckFiles();
    EXPECT_EQ(list.Count(), 1);
    EXPECT_FALSE(list.ContainsId(9));
    EXPECT_TRUE(list.Remove(5));
    EXPECT_FALSE(list.Remove(5));
}

TEST(AudioRepository, DamagedBlockIsRefusedCleanly)
{
    ByteWriter w;
    w.I32(2);
    Item(w, 1, "/nowhere/a.wav");
    Item(w, 2, "/nowhere/b.wav");
    song_test::ExpectDamagedReadsSafe({song_test::Refusable(w.b, [](TStream& in) {
        TAudioFilesList list;
        return list.Read(in);
    })});
}
