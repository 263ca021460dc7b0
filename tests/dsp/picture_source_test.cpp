/*
 * Exercises a sound source that reads its samples from the pixels of a picture, from loading and
 * scanning to storing it in a chunk, either embedded or by path. The tests build small pictures
 * whose red value encodes the pixel index, load them through a scripted dialog, and turn the
 * rendered samples back into the pixels visited. The fixture points the data and Windows folders
 * into a temporary directory, so searches and cached pictures stay there. Dialog answers must be
 * queued on the user interface before the call that asks for them.
 */
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dsp/picture_source.h"
#include "foundation/file_utils.h"
#include "foundation/folders.h"
#include "foundation/stream_helpers.h"
#include "foundation/system_utils.h"
#include "platform/path_lookup.h"
#include "render_scope.h"
#include "scripted_user_interface.h"
#include "support/scoped_windows_folder.h"
#include "test_files.h"

namespace {

namespace fs = std::filesystem;

// A tiny picture format the tests decode themselves: "TPIC", width, height, then blue,
// green, red per pixel row by row.
std::vector<uint8_t> TinyPicture(int w, int h, uint32_t (*colour)(int index))
{
    // Width and height take one byte each, so a side can be at most 255. The default 10 by 4
    // picture is 6 + 3 * 40 = 126 bytes long.
    std::vector<uint8_t> b{'T', 'P', 'I', 'C', uint8_t(w), uint8_t(h)};
    for (int i = 0; i < w * h; ++i) {
        const uint32_t c = colour(i); // 0xRRGGBB
        b.push_back(uint8_t(c));
        b.push_back(uint8_t(c >> 8));
        b.push_back(uint8_t(c >> 16));
    }
    return b;
}

// Red carries the pixel index, so a sample tells which pixel it came from.
uint32_t IndexRed(int i) { return uint32_t(i * 6) << 16 | 0x0000FF; }

// Stands in for the platform's picture decoder. It refuses other extensions and malformed data
// before touching the bitmap, which lets a test hold picture bytes that have no decoded image.
class TinyDecoder : public tlv_test::ScriptedUserInterface {
public:
    bool DecodePicture(const std::vector<uint8_t>& b, const std::string& ext, TBitmap& bitmap) override
    {
        // The size test comes before the header bytes are indexed, so short data is refused
        // without being read.
        if (ext != ".bmp" || b.size() < 6 || b[0] != 'T' || b[1] != 'P' || b[2] != 'I' || b[3] != 'C') return false;
        const int w = b[4], h = b[5];
        // The length must match exactly, which keeps the pixel loop inside the data; even one
        // extra byte makes the picture undecodable.
        if (b.size() != size_t(6 + 3 * w * h)) return false;
        bitmap = TBitmap(w, h);
        for (int i = 0; i < w * h; ++i) {
            const uint8_t* p = &b[size_t(6 + 3 * i)];
            // The bytes are stored blue first, so they are taken in reverse order for RGB. With a
            // width of 10, pixel 25 goes to row 2, column 5.
            bitmap.ScanLine(i / w)[i % w] = TBitmap::ToPixel(RGB(p[2], p[1], p[0]));
        }
        return true;
    }
};

// Member order matters: dir is built first because cache takes its path from it, and is destroyed
// last. oldData is read during construction, before SetUp replaces DataFolder.
struct PictureSourceTest : testing::Test {
    tlv_test::TempDir dir;
    std::string oldData = DataFolder;
    dsp_test::ScopedWindowsFolder cache{dir.File("cache")};
    TinyDecoder ui;

    void SetUp() override { DataFolder = dir.Path() + "/data/"; }
    void TearDown() override { DataFolder = oldData; }

    std::string PictureFile(const std::string& relative, int w = 10, int h = 4)
    {
        const std::string path = dir.File(relative);
        // The parent folders are created first, so a test can ask for a nested path such as
        // "old/pic.bmp".
        fnd::ForceFolders(fnd::ExtractFilePath(path));
        tlv_test::WriteFileBytes(path, TinyPicture(w, h, IndexRed));
        return path;
    }
    void Load(TVORNImage& image, const std::string& path)
    {
        // The answer is queued before the dialog opens. A failed ASSERT leaves only this helper,
        // so the calling test carries on with whatever the image then holds.
        ui.ExpectOpenFile(true, path);
        ASSERT_EQ(image.OpenWithDialog(), 1);
    }
};

// Writing is not free of side effects: for a picture kept by path it can also store the picture
// file and change FileName. Several tests call this for that effect and ignore the bytes.
std::vector<uint8_t> Chunk(TVORNImage& image)
{
    TMemoryStream m;
    image.WriteToStream(m);
    return m.Bytes();
}

// Returns the number of bytes used, or 0 when the tag is not the expected one; damaged data after
// the tag throws instead.
int64_t Read(TVORNImage& image, const std::vector<uint8_t>& bytes)
{
    TMemoryStream m(bytes);
    return image.ReadFromStream(m);
}

// Undoes the scan's scaling for a red weight of 1. Pixel 25 has red 150, which renders as 150 /
// 128 - 1 = 0.171875, and (0.171875 + 1) * 128 / 6 gives 25 again. Rounding absorbs the float
// error. The factor 6 keeps the last index, 39, within a byte at 234.
std::vector<int> PixelsRead(const std::vector<float>& samples)
{
    std::vector<int> pixels;
    for (float s : samples)
        pixels.push_back(int(std::lround((s + 1) * 128 / 6)));
    return pixels;
}

TEST_F(PictureSourceTest, ScanWalksThePixelsAndWraps)
{
    TVORNImage image;
    Load(image, PictureFile("pic.bmp"));
    ASSERT_EQ(image.Bitmap.Width(), 10);
    struct Case {
        const char* what;
        float position, step, advance;
        int count;
        std::vector<int> pixels;
        float positionAfter;
    };
    // The picture has 40 pixels. Position 45.3 wraps to 5.3, yet this call reads from pixel 0, and
    // -2 likewise reads from 0 and ends at 38. With no advance the position stays put however many
    // samples are read: 25 is still 25 after three. A step of 25 is held just below the width of
    // 10, so the reads fall in pixels 0, 9 and 19.
    const Case cases[] = {
        {"past the end wraps and restarts at pixel 0", 45.3f, 1, 0, 3, {0, 1, 2}, 5.3f},
        {"an exact index reads that pixel", 25.0f, 1, 0, 3, {25, 26, 27}, 25.0f},
        {"before the start wraps", -2, 1, 0, 2, {0, 1}, 38},
        {"step +1 moves down a row", 5, 1, 0, 6, {5, 6, 7, 8, 9, 10}, 5},
        {"after the last row comes row 0", 35, 1, 0, 6, {35, 36, 37, 38, 39, 0}, 35},
        {"step -1 moves up a row", 15, -1, 0, 7, {15, 14, 13, 12, 11, 10, 9}, 15},
        {"before row 0 comes the last row", 5, -1, 0, 7, {5, 4, 3, 2, 1, 0, 39}, 5},
        {"a wide step is held below the width", 0, 25, 0, 3, {0, 9, 19}, 0},
        {"a read point of 9.7 stays in its row", 0, 9.7f, 0, 2, {0, 9}, 0},
        {"a large advance is held below the area", 0, 1, 100, 1, {0}, 39.5f},
        {"a backward advance", 3, 1, -1, 1, {3}, 2},
        {"a position that is no number counts as 0", NAN, 1, 0, 2, {0, 1}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TImageScanState st;
        st.Position = c.position;
        st.Step1 = c.step;
        st.Advance1 = c.advance;
        st.SampleCount = c.count;
        // Mode 2 takes red alone, so the constant blue of 255 in the test picture does not disturb
        // the index.
        st.ColourMode = 2;
        st.RedWeight = 1;
        std::vector<float> out(size_t(c.count));
        {
            // The buffer is allocated before this scope and the pixels are decoded after it, so
            // the render call is all that runs inside.
            tlv_test::RenderScope scope;
            image.RenderScan(st, out.data());
        }
        EXPECT_EQ(PixelsRead(out), c.pixels);
        EXPECT_NEAR(st.Position, c.positionAfter, 1e-5f);
    }
}

TEST_F(PictureSourceTest, ColourAndWaveModes)
{
    TVORNImage image;
    // With a single pixel, the scan position cannot affect the result.
    tlv_test::WriteFileBytes(dir.File("white.bmp"), TinyPicture(1, 1, [](int) { return 0xFFFFFFu; }));
    Load(image, dir.File("white.bmp"));
    struct Case {
        uint32_t colourMode;
        int32_t waveMode;
        float expected;
    };
    const float k = 765.0f / 768; // white with equal weights
    // With equal weights k is 765 / 768 = 0.99609, so wave mode 0 gives 0.9922 and mode 3 gives 3
    // - 4k = -0.984. Colour mode 0 applies the three weights: 255 * 1.5 / 768 = 0.498, which gives
    // -0.004. Mode 4 uses only the blue weight.
    const Case cases[] = {
        {1, 0, 2 * k - 1},
        {1, 1, std::sin(2 * 3.14159265f * k)},
        {1, 2, 1},
        {1, 3, 3 - 4 * k},
        {0, 0, 2 * (255.0f * 1.5f / 768) - 1}, // weights 0.5 + 0.25 + 0.75
        {4, 0, 2 * (255.0f * 0.75f / 256) - 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.colourMode << "/" << c.waveMode);
        TImageScanState st;
        st.SampleCount = 1;
        st.ColourMode = c.colourMode;
        st.WaveMode = c.waveMode;
        st.RedWeight = 0.5f, st.GreenWeight = 0.25f, st.BlueWeight = 0.75f;
        // 9 lies outside the expected values, so a sample that is never written fails.
        float out = 9;
        image.RenderScan(st, &out);
        EXPECT_NEAR(out, c.expected, 1e-5f);
    }
    // A new record with only its mode and count set must already work: its defaults give the plain
    // 2k - 1 shape.
    TImageScanState st;
    st.ColourMode = 1;
    st.SampleCount = 1;
    float out = 0;
    image.RenderScan(st, &out);
    EXPECT_NEAR(out, 0.992f, 5e-4f);
}

// The sine shape is computed without the library; it must match it over several cycles.
TEST_F(PictureSourceTest, SineShapeMatchesTheLibrarySine)
{
    TVORNImage image;
    Load(image, PictureFile("pic.bmp"));
    // The brightest pixel has red 234, so the weights reach about 0.91, 3.38 and -2.10 cycles.
    // That covers arguments beyond one cycle and below zero.
    for (float weight : {1.0f, 3.7f, -2.3f}) {
        TImageScanState st;
        st.Step1 = 1, st.SampleCount = 40, st.ColourMode = 2, st.RedWeight = weight, st.WaveMode = 1;
        std::vector<float> out(40);
        image.RenderScan(st, out.data());
        for (int i = 0; i < 40; ++i) {
            const double k = double(weight / 256) * (i * 6);
            EXPECT_NEAR(out[size_t(i)], std::sin(2 * 3.141592653589793 * k), 1e-6) << weight << " " << i;
        }
    }
}

TEST_F(PictureSourceTest, WithoutAPictureTheScanIsSilentAndTheRecordStays)
{
    TVORNImage image;
    // An image without a picture still has a bitmap of 25 by 25, so the position arithmetic has an
    // area to work with.
    EXPECT_EQ(image.Bitmap.Width(), 25);
    TImageScanState st;
    st.Position = 7, st.Advance1 = 3, st.SampleCount = 4;
    std::vector<float> out(4, 1.0f);
    image.RenderScan(st, out.data());
    EXPECT_EQ(out, std::vector<float>(4, 0.0f));
    EXPECT_EQ(st.Position, 7);
    // The fraction is scaled by the pixel count: half of 625 is 312.5.
    image.SetScanPosition(st, 0.5f);
    EXPECT_EQ(st.Position, 25 * 25 * 0.5f);
}

TEST_F(PictureSourceTest, ChunksRoundTripByteForByte)
{
    const std::string path = PictureFile("pics/pic.bmp");
    TVORNImage source;
    Load(source, path);
    std::vector<std::vector<uint8_t>> chunks;
    chunks.push_back(Chunk(source)); // embedded
    source.SetEmbedded(false);
    chunks.push_back(Chunk(source)); // by path
    TVORNImage empty;
    chunks.push_back(Chunk(empty));
    ASSERT_EQ(chunks[2], (std::vector<uint8_t>{'D', 's', 'I', 'g', 1, 0, 0, 1}));
    // Reading must use up the whole chunk, and writing again must give the same bytes. The by-path
    // chunk also needs its file to be on disk at this point.
    for (const auto& chunk : chunks) {
        TVORNImage copy;
        EXPECT_EQ(Read(copy, chunk), int64_t(chunk.size()));
        EXPECT_EQ(Chunk(copy), chunk);
    }
    TVORNImage copy;
    Read(copy, chunks[1]);
    EXPECT_EQ(copy.FileName, path);
    EXPECT_FALSE(copy.Embedded);
    EXPECT_EQ(copy.Bitmap.Width(), 10);
    EXPECT_EQ(copy.Bitmap.Height(), 4);
}

TEST_F(PictureSourceTest, NoPictureReadsAsEmbeddedWhateverTheChunkSays)
{
    TVORNImage image;
    Load(image, PictureFile("pic.bmp"));
    image.SetEmbedded(false);
    // The image holds a by-path picture beforehand, so the read must clear the old picture and its
    // mode as well as use all 8 bytes.
    EXPECT_EQ(Read(image, {'D', 's', 'I', 'g', 7, 0, 0, 0}), 8);
    EXPECT_FALSE(image.HasPicture);
    EXPECT_TRUE(image.Embedded);
    EXPECT_EQ(image.Bitmap.Width(), 25);
}

TEST_F(PictureSourceTest, EmbeddedPictureFromAnotherMachineKeepsOnlyItsName)
{
    TVORNImage source;
    Load(source, PictureFile("pic.bmp"));
    // This folder does not belong to the machine running the test, so only the part after the last
    // backslash may survive the read.
    source.FileName = "C:\\Banks\\Images\\pic.bmp";
    TVORNImage copy;
    Read(copy, Chunk(source));
    EXPECT_EQ(copy.FileName, "pic.bmp");
    EXPECT_EQ(copy.Bitmap.Width(), 10);
    // saved by path, the picture goes to the cache folder
    copy.SetEmbedded(false);
    // Called for its side effect: a bare name has no folder to save to, so writing stores the
    // picture in the cache and updates FileName.
    Chunk(copy);
    EXPECT_EQ(copy.FileName, dir.File("cache/PluginImage/pic.bmp"));
    EXPECT_EQ(tlv_test::ReadFileBytes(copy.FileName), TinyPicture(10, 4, IndexRed));
}

TEST_F(PictureSourceTest, SavingByPathLeavesTheUsersFileAlone)
{
    const std::string path = PictureFile("mine.bmp");
    TVORNImage image;
    Load(image, path);
    // Moving the time back a day makes any rewrite visible, even one within the same clock tick.
    const auto stamp = fs::last_write_time(path) - std::chrono::hours(24);
    fs::last_write_time(path, stamp);
    image.Picture.Bytes.push_back(0); // what is kept no longer matches the file
    image.SetEmbedded(false);
    Chunk(image);
    EXPECT_EQ(fs::last_write_time(path), stamp);
    EXPECT_EQ(tlv_test::ReadFileBytes(path), TinyPicture(10, 4, IndexRed));
}

TEST_F(PictureSourceTest, DialogsLoadAndSaveThePictureFileAsItIs)
{
    TVORNImage image;
    // The dialog is accepted here but the file does not exist; below it is cancelled. Both give 0
    // and leave the image without a picture.
    ui.ExpectOpenFile(true, dir.File("absent.bmp"));
    EXPECT_EQ(image.OpenWithDialog(), 0);
    ui.ExpectOpenFile(false);
    EXPECT_EQ(image.OpenWithDialog(), 0);
    EXPECT_FALSE(image.HasPicture);

    Load(image, PictureFile("pic.bmp"));
    EXPECT_EQ(image.FileName, dir.File("pic.bmp"));
    ui.ExpectSaveFile(false);
    EXPECT_EQ(image.SaveWithDialog(), 0);
    ui.ExpectSaveFile(true, dir.File("out.bmp"));
    EXPECT_EQ(image.SaveWithDialog(), 1);
    // The stored bytes are written out unchanged rather than encoded again, and saving a copy does
    // not move FileName to the new file.
    EXPECT_EQ(tlv_test::ReadFileBytes(dir.File("out.bmp")), TinyPicture(10, 4, IndexRed));
    EXPECT_EQ(image.FileName, dir.File("pic.bmp"));
}

// Paths come from banks: only picture files are read or written through them.
TEST_F(PictureSourceTest, BankPathsReachOnlyPictureFiles)
{
    TVORNImage source;
    Load(source, PictureFile("pic.bmp"));
    source.SetEmbedded(false);
    tlv_test::WriteFileText(dir.File("notes.txt"), "private");
    // The extension decides: the text file exists, yet the reader does not load it and reports the
    // path as missing.
    source.FileName = dir.File("notes.txt");
    TVORNImage reader;
    Read(reader, Chunk(source));
    EXPECT_FALSE(reader.HasPicture);
    EXPECT_EQ(reader.MissingFileName, dir.File("notes.txt"));

    source.FileName = dir.File("autostart.desktop");
    Chunk(source);
    EXPECT_FALSE(plat::FileExists(dir.File("autostart.desktop")));
    // The extension check ignores case, so ".BMP" counts as a picture and the absent file is
    // created.
    source.FileName = dir.File("copy.BMP");
    Chunk(source);
    EXPECT_TRUE(plat::FileExists(dir.File("copy.BMP")));
}

TEST_F(PictureSourceTest, MissingPictureIsSearchedForThenAskedAbout)
{
    TVORNImage source;
    Load(source, PictureFile("old/pic.bmp"));
    source.SetEmbedded(false);
    const std::vector<uint8_t> chunk = Chunk(source);
    // The file is removed only after the chunk is made, because writing a by-path chunk would
    // create it again.
    fs::remove(dir.File("old/pic.bmp"));

    // found below the picture folder
    PictureFile("data/Images/VWS/sub/pic.bmp");
    TVORNImage found;
    Read(found, chunk);
    EXPECT_TRUE(found.HasPicture);
    EXPECT_EQ(found.FileName, dir.File("data/Images/VWS/sub/pic.bmp"));
    EXPECT_TRUE(found.MissingFileName.empty());

    // gone everywhere: cleared without a question, then asked by the resolve step
    fs::remove(dir.File("data/Images/VWS/sub/pic.bmp"));
    TVORNImage missing;
    // The prompt count is compared after the read, since reading must record the missing path
    // without asking anything.
    const size_t asked = ui.Prompts().size();
    Read(missing, chunk);
    EXPECT_FALSE(missing.HasPicture);
    EXPECT_EQ(missing.MissingFileName, dir.File("old/pic.bmp"));
    EXPECT_EQ(ui.Prompts().size(), asked);
    ui.ExpectMessage("Image (pic.bmp) not found while loading plugin! Would you like to find it yourself?\r\n\r\n"
                     "The plugin needs the image",
                     mrNo);
    // Answering no also clears MissingFileName, so the same picture is not pending any more; the
    // next read has to set it again.
    missing.ResolveMissingPicture();
    EXPECT_FALSE(missing.HasPicture);
    EXPECT_TRUE(missing.MissingFileName.empty());

    Read(missing, chunk);
    ui.ExpectMessage("Image (pic.bmp) not found", mrYes);
    // Answering yes leads on to the open dialog, so both answers are queued before the resolve
    // step.
    ui.ExpectOpenFile(true, PictureFile("elsewhere/new.bmp"));
    missing.ResolveMissingPicture();
    EXPECT_TRUE(missing.HasPicture);
    EXPECT_EQ(missing.FileName, dir.File("elsewhere/new.bmp"));
}

TEST_F(PictureSourceTest, WithoutADecoderTheBytesAreKeptAndTheScanIsSilent)
{
    TVORNImage image;
    // Loading succeeds although nothing can be decoded: HasPicture tells that bytes are held,
    // HasGraphic that there is an image to scan.
    Load(image, PictureFile("pic.bin")); // an extension nobody decodes
    EXPECT_TRUE(image.HasPicture);
    EXPECT_FALSE(image.HasGraphic());
    TImageScanState st;
    st.SampleCount = 2, st.ColourMode = 1;
    float out[2] = {1, 1};
    image.RenderScan(st, out);
    EXPECT_EQ(out[0], 0);
    TVORNImage copy;
    const auto chunk = Chunk(image);
    Read(copy, chunk);
    EXPECT_EQ(copy.Picture.Bytes, TinyPicture(10, 4, IndexRed));
    EXPECT_EQ(Chunk(copy), chunk);
}

TEST_F(PictureSourceTest, DamagedChunksFailCleanly)
{
    TVORNImage source;
    Load(source, PictureFile("pic.bmp"));
    const std::vector<uint8_t> embedded = Chunk(source);
    source.SetEmbedded(false);
    const std::vector<uint8_t> byPath = Chunk(source);

    TVORNImage image;
    // A different picture, 3 by 2, is held throughout, so a failed read that changes anything
    // shows in the final comparison.
    Load(image, PictureFile("keep.bmp", 3, 2));
    const std::vector<uint8_t> before = Chunk(image);

    EXPECT_EQ(Read(image, {'D', 's', 'I', 'x', 1, 0, 1, 1}), 0);
    // Cutting starts at 4, so the tag is whole and the chunk is recognised before it runs short.
    // Each failure must also put the stream back to its start.
    for (const auto* chunk : {&embedded, &byPath})
        for (size_t cut = 4; cut < chunk->size(); cut += 7) {
            SCOPED_TRACE(cut);
            TMemoryStream m(std::vector<uint8_t>(chunk->begin(), chunk->begin() + std::ptrdiff_t(cut)));
            EXPECT_THROW(image.ReadFromStream(m), EReadError);
            EXPECT_EQ(m.Position(), 0);
        }
    // a length that claims far more than the chunk holds
    std::vector<uint8_t> huge = byPath;
    // Bytes 8 to 11 hold the length, lowest byte first, so this claims 0x7FFFFFFF bytes.
    huge[8] = huge[9] = huge[10] = 0xFF, huge[11] = 0x7F;
    EXPECT_THROW(Read(image, huge), EReadError);
    EXPECT_EQ(Chunk(image), before);
}

} // namespace
