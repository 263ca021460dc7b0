/*
 * Checks the embedded module and lamp pictures, the raised frame, and the opening and saving of
 * picture files. The picture tests go from a type id to a name, from the name to an embedded
 * resource, and then compare either the size in the PNG header or the raw bytes. The chooser test
 * queues the user's answers on a scripted interface first and then makes the call that uses them,
 * so the order of those pairs matters.
 */
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../themes/support/recording_canvas.h"
#include "platform/resources.h"
#include "scripted_user_interface.h"
#include "spmodules/math_modules.h"
#include "spmodules/module_pictures.h"
#include "support/fake_pictures.h"
#include "test_files.h"

namespace {

using namespace spm_test;

// Width and height from a PNG's header; 0 x 0 when it is not one.
std::pair<uint32_t, uint32_t> PngSize(const std::vector<uint8_t>& B)
{
    static const uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // The length test has to come first: std::equal takes its length from the signature alone, and
    // the reads below go as far as B[23].
    if (B.size() < 24 || !std::equal(std::begin(kSignature), std::end(kSignature), B.begin())) return {0, 0};
    auto be32 = [&](size_t i) {
        // PNG stores numbers with the high byte first, so 00 00 00 20 (hex) gives 32. Widening
        // before the shift keeps a high byte of 0x80 or more out of the sign bit of an int.
        return uint32_t(B[i]) << 24 | uint32_t(B[i + 1]) << 16 | uint32_t(B[i + 2]) << 8 | B[i + 3];
    };
    // The first chunk follows the 8 signature bytes with 4 bytes of length and 4 of type, which
    // puts the width at 16 and the height at 20.
    return {be32(16), be32(20)};
}

TEST(ModulePictures, EveryTypeIdHasAnEmbeddedPicture)
{
    struct Case {
        int32_t Type;
        const char* Name;
    };
    // Ids such as -3 and 174 must fall back to DEFAULT, and so must 149, although ids on both
    // sides of it have pictures of their own. Ids 5 and 30 share one picture.
    const Case cases[] = {{0, "DEFAULT"},
                          {173, "DEFAULT"},
                          {174, "DEFAULT"},
                          {-3, "DEFAULT"},
                          {5, "SP_ADD"},
                          {30, "SP_ADD"},
                          {25, "SP_CUSTOM"},
                          {53, "SAWTOOTH1"},
                          {89, "SP_SWITCH"},
                          {125, "SP_SINE"},
                          {172, "SP_DELAY"},
                          {87, "SP_DIATONICTUNE1"},
                          {12, "SP_SCHROEDERREVERB"},
                          {61, "SP_VOICECOMBINER"},
                          {149, "DEFAULT"}};
    for (const Case& c : cases)
        EXPECT_STREQ(spm::ModulePictureName(c.Type), c.Name) << c.Type;

    std::set<std::string> names;
    for (int32_t t = 0; t <= 174; ++t)
        names.insert(spm::ModulePictureName(t));
    // The set keeps one copy of a shared name, so this counts distinct pictures, DEFAULT included.
    // A new picture name for an id up to 174 changes the number.
    EXPECT_EQ(names.size(), 18u);
    TSPAbs module;
    for (const std::string& n : names) {
        SCOPED_TRACE(n);
        const auto bytes = plat::FindEmbeddedResource(spm::ModulePictureResource(n));
        // PngSize gives 0 x 0 for empty or foreign bytes, so this comparison also catches a name
        // with no usable picture behind it.
        EXPECT_EQ(PngSize({bytes.begin(), bytes.end()}), (std::pair<uint32_t, uint32_t>{32, 32}));
    }
    for (int32_t t : {0, 27, 96}) {
        module.ModuleType = t;
        // The three bytes present beforehand show that loading replaces the contents instead of
        // adding to them.
        TPictureFile p{{1, 2, 3}};
        ASSERT_TRUE(LoadModulePicture(p, module));
        const auto bytes = plat::FindEmbeddedResource(spm::ModulePictureResource(spm::ModulePictureName(t)));
        EXPECT_EQ(p.Bytes, std::vector<uint8_t>(bytes.begin(), bytes.end()));
    }
}

TEST(ModulePictures, LampsByIndex)
{
    for (int32_t i : {80, 81, 82}) {
        TPictureFile p;
        ASSERT_TRUE(LoadLampPicture(p, i)) << i;
        EXPECT_EQ(PngSize(p.Bytes), (std::pair<uint32_t, uint32_t>{12, 12}));
    }
    TPictureFile lime, blue;
    LoadLampPicture(lime, 81);
    LoadLampPicture(blue, 80);
    EXPECT_NE(lime.Bytes, blue.Bytes);
    // 83 and 79 lie just outside the lamp indices 80 to 82. A refused index must also empty the
    // picture passed in, not just return false.
    for (int32_t i : {83, 0, 79, -80}) {
        TPictureFile p{{1, 2, 3}};
        EXPECT_FALSE(LoadLampPicture(p, i));
        EXPECT_TRUE(p.Empty()) << i;
    }
}

TEST(ModulePictures, CustomModuleUsesItsOwnPictureOnlyWhenAsked)
{
    const TPictureFile own{{9, 9, 9}};
    // The same picture goes through the three calls, so the second has to clear what the first
    // left behind.
    TPictureFile p;
    spm::LoadCustomModulePicture(p, true, own);
    EXPECT_EQ(p.Bytes, own.Bytes);
    spm::LoadCustomModulePicture(p, true, TPictureFile{});
    EXPECT_TRUE(p.Empty()) << "asked for its own but holds none";
    spm::LoadCustomModulePicture(p, false, own);
    const auto custom = plat::FindEmbeddedResource(spm::ModulePictureResource("SP_CUSTOM"));
    EXPECT_EQ(p.Bytes, std::vector<uint8_t>(custom.begin(), custom.end()));
}

TEST(ModulePictures, RaisedFrameShadowsBottomAndRight)
{
    tlv_test::RecordingCanvas canvas;
    DrawRaisedFrame(canvas, KRect{10, 20, 50, 40});
    ASSERT_EQ(canvas.lines.size(), 4u);
    struct Line {
        TPoint From, To;
        TColor Colour;
    };
    // Right and bottom are exclusive: the rectangle 10, 20, 50, 40 has its last column at 49 and
    // its last row at 39. The order counts too, since a shadow line and a highlight line both
    // start at 10, 39 and the later one is drawn over the earlier.
    const Line expected[] = {{{10, 39}, {49, 39}, clBtnText},
                             {{49, 39}, {49, 20}, clBtnText},
                             {{10, 39}, {10, 20}, clHighlightText},
                             {{10, 20}, {50, 20}, clHighlightText}};
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(canvas.lines[i].from, expected[i].From);
        EXPECT_EQ(canvas.lines[i].to, expected[i].To);
        EXPECT_EQ(canvas.lines[i].colour, expected[i].Colour);
        EXPECT_EQ(canvas.lines[i].width, 1);
    }
}

TEST(ModulePictures, OpenAndSaveThroughTheChoosers)
{
    tlv_test::TempDir dir;
    {
        tlv_test::ScriptedUserInterface ui;
        // A cancelled chooser must leave both the name and the picture as they were.
        ui.ExpectOpenFile(false);
        TPictureFile p{{1}};
        std::string name = "kept.png";
        EXPECT_FALSE(OpenPictureFile(p, name, dir.Path()));
        EXPECT_EQ(name, "kept.png");
        EXPECT_EQ(p.Bytes, std::vector<uint8_t>{1});
    }
    const std::string text = dir.File("notes.png");
    // The stream is a temporary that closes at the end of the statement, so the text is on disk
    // before the file is opened below.
    std::ofstream(text) << "no picture here";
    const std::string good = dir.File("logo.png");
    {
        const auto bytes = FakePictureBytes(20, 10);
        std::ofstream(good, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
    }
    FakePictureUserInterface ui;
    // The name ends in .png but the contents are plain text, so the refusal has to come from the
    // bytes and not from the extension.
    ui.ExpectOpenFile(true, text).ExpectMessage("is not a picture file", mrOk);
    TPictureFile p;
    std::string name;
    EXPECT_FALSE(OpenPictureFile(p, name, dir.Path()));
    EXPECT_TRUE(name.empty());
    EXPECT_TRUE(p.Empty());
    ui.ExpectOpenFile(true, good);
    ASSERT_TRUE(OpenPictureFile(p, name, dir.Path()));
    EXPECT_EQ(name, good);
    EXPECT_EQ(p.Bytes, FakePictureBytes(20, 10));

    const std::string copy = dir.File("copy.png");
    ui.ExpectSaveFile(false);
    EXPECT_FALSE(SavePictureFile(p, name, dir.Path()));
    EXPECT_EQ(name, good);
    // An accepted save moves the name on to the new path, whereas the cancelled one above kept the
    // old.
    ui.ExpectSaveFile(true, copy);
    ASSERT_TRUE(SavePictureFile(p, name, dir.Path()));
    EXPECT_EQ(name, copy);
    std::ifstream in(copy, std::ios::binary);
    EXPECT_EQ(std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), p.Bytes);
    const auto& prompts = ui.Prompts();
    EXPECT_EQ(prompts.back().what, tlv_test::ScriptedUserInterface::What::SaveFile);
    EXPECT_EQ(prompts.back().text, "Save Picture As ...");
}

} // namespace
