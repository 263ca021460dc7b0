/*
 * These tests pin down how TAudioFormat fills, describes, saves and loads its per-codec settings,
 * and whether the real encoders accept them. Many start from WithPreset, which applies a numbered
 * preset to a fresh object, and then compare single fields or the whole record through ToBytes.
 * The file tests write records or raw bytes into a temporary folder, load them into a format with
 * other contents and look at what was replaced. The codec flags and file hooks are shared by the
 * whole process, so tests that change them hold a guard object that puts them back. Messages the
 * code will show are announced to ScriptedUserInterface before the call that raises them.
 */
#include "audiofiles/audio_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

#include <lame/lame.h>
#include <sndfile.h>
#include <vorbis/codec.h>
#include <vorbis/vorbisenc.h>

#include "audiofiles/audio_file_info.h"
#include "audiofiles/codec_libraries.h"
#include "audiofiles/wave_dialog_settings.h"
#include "audiofiles/file_hooks.h"
#include "restore_hooks.h"
#include "scripted_user_interface.h"
#include "test_files.h"

using namespace tlv_test;

namespace {

// Copies the codec flags when constructed and writes them back when destroyed. Because the
// destructor does the work, the flags return even when a failed ASSERT leaves the test early, so a
// codec switched off in one test cannot change the presets seen by the next.
struct CodecsRestored {
    TCodecLibraries saved = CodecLibraries();
    ~CodecsRestored() { CodecLibraries() = saved; }
};

// Every preset applied to a fresh format.
TAudioFormat WithPreset(int32_t index)
{
    TAudioFormat f;
    // The index counts in the order of FillPresetList. The result also depends on the codec flags
    // at this moment: with Lame cleared, preset 13 comes back with the PCM style.
    f.ApplyPreset(index);
    return f;
}

TEST(AudioFormat, PresetTable)
{
    struct Case {
        const char* name;
        uint8_t style;
        int32_t rate;
        int32_t channels; // LAME: mode
        int32_t bits;     // LAME: bit rate; Ogg: quality x 10; libsndfile: format
    };
    // The row position is the preset number, and other tests rely on it with bare numbers: 9 is 32
    // bit float stereo, 13 the first MP3 row, 19 the first Ogg row, 25 the first AIFF row and 29
    // Voc. Inserting a row in the middle shifts all later numbers and breaks those tests.
    const Case cases[] = {
        {"Wav 16 Bit 44100hz ( Compact Disc Format )", STYLE_PCM, 44100, 2, 16},
        {"Wav 16 Bit 44100hz Mono", STYLE_PCM, 44100, 1, 16},
        {"Wav 16 Bit 22050hz ( FM Radio Quality )", STYLE_PCM, 22050, 2, 16},
        {"Wav 16 Bit 22050hz Mono", STYLE_PCM, 22050, 1, 16},
        {"Wav 16 Bit 11025hz ( Cassette Tape Quality )", STYLE_PCM, 11025, 2, 16},
        {"Wav 16 Bit 11025hz Mono", STYLE_PCM, 11025, 1, 16},
        {"Wav 24 Bit 44100hz", STYLE_PCM, 44100, 2, 24},
        {"Wav 24 Bit 192000hz", STYLE_PCM, 192000, 2, 24},
        {"Wav 32 Bit 44100hz", STYLE_PCM, 44100, 2, 32},
        {"Wav 32 Bit 44100hz float", STYLE_PCM, 44100, 2, 32},
        {"Wav 32 Bit 44100hz Mono float", STYLE_PCM, 44100, 1, 32},
        {"Wav 32 Bit 192000hz float", STYLE_PCM, 192000, 2, 32},
        {"Wav 32 Bit 192000hz Mono float", STYLE_PCM, 192000, 1, 32},
        {"MP3 High Quality", STYLE_LAME, 44100, 0, 192},
        {"MP3 High Quality Mono", STYLE_LAME, 44100, 3, 192},
        {"MP3 Normal Quality", STYLE_LAME, 44100, 0, 128},
        {"MP3 Normal Quality Mono", STYLE_LAME, 44100, 3, 128},
        {"MP3 Low Quality", STYLE_LAME, 22050, 0, 64},
        {"MP3 Low Quality Mono", STYLE_LAME, 22050, 3, 64},
        {"Ogg Vorbis High Quality", STYLE_OGG, 44100, 2, 9},
        {"Ogg Vorbis High Quality Mono", STYLE_OGG, 44100, 1, 9},
        {"Ogg Vorbis Normal Quality", STYLE_OGG, 44100, 2, 4},
        {"Ogg Vorbis Normal Quality Mono", STYLE_OGG, 44100, 1, 4},
        {"Ogg Vorbis Low Quality", STYLE_OGG, 22050, 2, 2},
        {"Ogg Vorbis Low Quality Mono", STYLE_OGG, 22050, 1, 2},
        {"AIFF 16 Bit Stereo 44100Hz", STYLE_OTHER, 44100, 2, 0x20002},
        {"AIFF 32 Bit Float Stereo 44100Hz", STYLE_OTHER, 44100, 2, 0x20006},
        {"AU 16 Bit Stereo 44100Hz", STYLE_OTHER, 44100, 2, 0x30002},
        {"AU 32 Bit Float Stereo 44100Hz", STYLE_OTHER, 44100, 2, 0x30006},
        {"Voc 16 Bit Stereo 44100Hz", STYLE_OTHER, 44100, 2, 0x80002},
    };
    std::vector<std::string> names;
    TAudioFormat().FillPresetList(names);
    // The list has one entry more than the table, the closing "Other...". A wrong size must end
    // the test here, since the loop below indexes names by table row.
    ASSERT_EQ(names.size(), std::size(cases) + 1);
    EXPECT_EQ(names.back(), "Other...");
    for (int32_t i = 0; i < int32_t(std::size(cases)); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        EXPECT_EQ(names[i], c.name);
        const TAudioFormat f = WithPreset(i);
        EXPECT_EQ(f.Style, c.style);
        switch (c.style) {
        case STYLE_PCM:
            EXPECT_EQ(f.PCMFormat.nSamplesPerSec, uint32_t(c.rate));
            EXPECT_EQ(f.PCMFormat.nChannels, c.channels);
            EXPECT_EQ(f.PCMFormat.wBitsPerSample, c.bits);
            // Integer and float rows can both have 32 bits, so the table tells them apart only by
            // the name's ending: tag 3 is IEEE float, tag 1 is integer PCM.
            EXPECT_EQ(f.PCMFormat.wFormatTag, std::string(c.name).ends_with("float") ? 3 : 1);
            // Block align is the size of one frame in bytes, and bytes per second is that times
            // the rate. For row 0 this gives 2 * 16 / 8 = 4 and 44100 * 4 = 176400.
            EXPECT_EQ(f.PCMFormat.nBlockAlign, c.channels * c.bits / 8);
            EXPECT_EQ(f.PCMFormat.nAvgBytesPerSec, uint32_t(c.rate * c.channels * c.bits / 8));
            break;
        case STYLE_LAME:
            EXPECT_EQ(f.LameConfig.InputRate, c.rate);
            EXPECT_EQ(f.LameConfig.Mode, c.channels);
            EXPECT_EQ(f.LameConfig.BitRate, c.bits);
            EXPECT_EQ(f.LameConfig.ResampleRate, 0);
            break;
        case STYLE_OGG:
            EXPECT_EQ(f.VorbisOptions.SampleRate, c.rate);
            EXPECT_EQ(f.VorbisOptions.Channels, c.channels);
            // Exact comparison works here because dividing 9 or 4 by 10.0f rounds to the same
            // float as the literal 0.9f or 0.4f.
            EXPECT_EQ(f.VorbisOptions.Quality, float(c.bits) / 10.0f);
            break;
        default:
            // The format word joins container and sample type, as libsndfile defines them: 0x20002
            // is SF_FORMAT_AIFF (0x20000) with SF_FORMAT_PCM_16 (2), and an ending of 6 means
            // float samples.
            EXPECT_EQ(f.SndFileInfo.Format, c.bits);
            EXPECT_EQ(f.SndFileInfo.SampleRate, c.rate);
            EXPECT_EQ(f.SndFileInfo.Channels, c.channels);
        }
    }
    // The table has no columns for MaxBitRate and Preset, so they are spot-checked on one row each
    // of high, normal and low quality.
    TAudioFormat lame = WithPreset(13);
    EXPECT_EQ(lame.LameConfig.MaxBitRate, 320);
    EXPECT_EQ(lame.LameConfig.Preset, 2);
    EXPECT_EQ(WithPreset(17).LameConfig.Preset, 1);
    EXPECT_EQ(WithPreset(15).LameConfig.MaxBitRate, 192);
}

// Each preset as the encoders and libsndfile take it.
TEST(AudioFormat, EveryPresetIsAcceptedByItsEncoder)
{
    // Stops before kOtherPreset, because that entry stands for a choice of the user and applies no
    // settings.
    for (int32_t i = 0; i < files::kOtherPreset; ++i) {
        const TAudioFormat f = WithPreset(i);
        SCOPED_TRACE(i);
        switch (f.Style) {
        case STYLE_PCM: {
            const TWaveFormatEx& p = f.PCMFormat;
            // The tag is tested before the bit depth because 32 bits alone does not tell float
            // from integer samples.
            const int sub = p.wFormatTag == 3        ? SF_FORMAT_FLOAT
                            : p.wBitsPerSample == 16 ? SF_FORMAT_PCM_16
                            : p.wBitsPerSample == 24 ? SF_FORMAT_PCM_24
                                                     : SF_FORMAT_PCM_32;
            EXPECT_TRUE(files::SndFormatAccepted(SF_FORMAT_WAV | sub, int32_t(p.nSamplesPerSec), p.nChannels));
            break;
        }
        case STYLE_OTHER:
            EXPECT_TRUE(
                files::SndFormatAccepted(f.SndFileInfo.Format, f.SndFileInfo.SampleRate, f.SndFileInfo.Channels));
            break;
        case STYLE_LAME: {
            lame_global_flags* gf = lame_init();
            const TLameConfig& c = f.LameConfig;
            lame_set_in_samplerate(gf, c.InputRate);
            // Mode 3 is LAME's MONO, the one mode with a single input channel. Modes 0 to 2 all
            // take two.
            lame_set_num_channels(gf, c.Mode == 3 ? 1 : 2);
            lame_set_mode(gf, MPEG_mode(c.Mode));
            lame_set_brate(gf, c.BitRate);
            lame_set_VBR_max_bitrate_kbps(gf, c.MaxBitRate);
            // LAME judges the settings as a whole only here, so all setters must come first; a
            // negative result means it refuses them. EXPECT is used instead of ASSERT so that a
            // failure still reaches lame_close.
            EXPECT_GE(lame_init_params(gf), 0);
            lame_close(gf);
            break;
        }
        case STYLE_OGG: {
            vorbis_info vi;
            vorbis_info_init(&vi);
            // Zero means that libvorbis has an encoding mode for this channel count, rate and
            // quality. The vorbis_info is cleared whether or not that succeeds.
            EXPECT_EQ(vorbis_encode_init_vbr(&vi, f.VorbisOptions.Channels, f.VorbisOptions.SampleRate,
                                             f.VorbisOptions.Quality),
                      0);
            vorbis_info_clear(&vi);
            break;
        }
        default:
            // A preset with a style not handled above must fail the test, or it would count as
            // accepted without having been tried.
            ADD_FAILURE() << "style " << int(f.Style);
        }
    }
}

TEST(AudioFormat, PresetsWithoutTheirLibraryFallBackToPcm)
{
    CodecsRestored restore;
    // Must be cleared before the preset is applied, since the fallback is decided inside
    // ApplyPreset.
    CodecLibraries().Lame = false;
    ScriptedUserInterface ui;
    ui.ExpectMessage("The LAME MP3 encoder library (libmp3lame) is not installed.", mrOk);
    TAudioFormat f = WithPreset(13);
    EXPECT_EQ(f.Style, STYLE_PCM);
    EXPECT_EQ(f.LameConfig.BitRate, 192) << "the record still takes the preset";

    // ToBytes gives the record as it is saved, so comparing two snapshots shows a change in any
    // saved setting, not just in the style.
    const auto before = f.ToBytes();
    f.ApplyPreset(files::kOtherPreset);
    EXPECT_EQ(f.ToBytes(), before);

    ui.ExpectMessage("The BladeEnc MP3 encoder is not available", mrOk);
    // SetStyle checks that the encoder is available and falls back. Assigning the Style field
    // directly, as other tests here do, bypasses that check and keeps the style.
    f.SetStyle(STYLE_BLADE);
    EXPECT_EQ(f.Style, STYLE_PCM);
}

// What the user reads about the encoders, and what goes into the files' tags, names the
// libraries of this system, not another system's.
TEST(AudioFormat, CodecTextsUseThisSystemsWords)
{
    std::vector<std::string> texts{files::DefaultEncodedBy()};
    for (uint8_t style = 0; style <= 5; ++style) {
        TAudioFormat format;
        // The field is set directly so that a style without its encoder still gives its own text
        // instead of falling back to PCM.
        format.Style = style;
        format.StyleInfoText(texts.emplace_back());
    }
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        // The search is case-sensitive, which is why the same word is listed in several spellings.
        for (const char* word : {"Windows", "DLL", "Dll", ".dll", "ACM"})
            EXPECT_EQ(text.find(word), std::string::npos) << word;
    }
}

TEST(AudioFormat, RateSnapping)
{
    // The nearest MPEG rate wins, and rates outside the range go to its ends. The last two pairs
    // sit on either side of the midpoint between 8000 and 11025, which is 9512.5: 9512 is 1512
    // away from 8000 and 1513 from 11025, while for 9513 the distances are swapped.
    const std::pair<int32_t, int32_t> cases[] = {{44000, 44100}, {40000, 44100}, {38000, 32000},
                                                 {7000, 8000},   {60000, 48000}, {47999, 48000},
                                                 {22050, 22050}, {9512, 8000},   {9513, 11025}};
    for (auto [rate, snapped] : cases)
        EXPECT_EQ(files::SnapMpegRate(rate), snapped) << rate;
}

TEST(AudioFormat, FileExtensions)
{
    const std::pair<int32_t, const char*> cases[] = {{0, ".wav"},   {13, ".mp3"}, {19, ".ogg"},
                                                     {25, ".aiff"}, {27, ".au"},  {29, ".voc"}};
    for (auto [preset, ext] : cases) {
        std::string text;
        WithPreset(preset).FileExtension(text);
        EXPECT_EQ(text, ext) << preset;
    }
    TAudioFormat f = WithPreset(25);
    // Keeps a valid sample type but names a container that libsndfile does not have, so no
    // extension can be found.
    f.SndFileInfo.Format = 0x7FF0002;
    std::string text;
    f.FileExtension(text);
    EXPECT_EQ(text, "Unknown");
}

TEST(AudioFormat, Descriptions)
{
    TAudioFormat blade;
    blade.Style = STYLE_BLADE;
    // Only the mode is set; the 128 kb/s and 44100 hz in the expected text are the defaults of a
    // fresh format.
    blade.BladeConfig.Mode = 2;
    std::string text;
    blade.ShortDescription(text);
    EXPECT_EQ(text, "MP3 128 kb/s , 44100 hz , Dual Channel");

    TAudioFormat pcm;
    pcm.ShortDescription(text);
    EXPECT_EQ(text, "PCM Audio 44100 hz , 16 bit , Stereo .");
    std::vector<std::string> lines;
    pcm.Describe(lines);
    EXPECT_EQ(lines, (std::vector<std::string>{"Format :- PCM Audio", "Samplerate :- 44100", "Channels :- Stereo = 2",
                                               "Bits :- 16", "Format Size :- 0"}));

    TAudioFormat ogg = WithPreset(24);
    ogg.ShortDescription(text);
    EXPECT_EQ(text, "Ogg Vorbis 0.20 quality 22050 hz , Mono");

    TAudioFormat lame = WithPreset(18);
    // A resample rate other than 0 adds its own line to the description, while the Samplerate line
    // keeps showing the input rate of preset 18.
    lame.LameConfig.ResampleRate = 16000;
    lines.clear();
    lame.Describe(lines);
    EXPECT_EQ(lines, (std::vector<std::string>{"Format :- MP3", "Samplerate :- 22050", "ReSampled To :- 16000",
                                               "Channels :- Mono", "KBPS :- 64"}));

    WithPreset(25).ShortDescription(text);
    // rfind with position 0 tests only whether the text starts with "AIFF". The wording between
    // that and the part checked next is left open.
    EXPECT_EQ(text.rfind("AIFF", 0), 0u) << text;
    EXPECT_NE(text.find("(aiff), 44100hz, Stereo"), std::string::npos) << text;
    EXPECT_EQ(TAudioFormat::StyleName(0x83), "MP3 using L.A.M.E.");
    EXPECT_EQ(TAudioFormat::StyleName(9), "Unknown");
}

// Write, read into another format, write again: the same bytes.
TEST(AudioFormat, FormatsFileRoundTripsEveryStyle)
{
    TempDir dir;
    const std::string path = dir.File(kFormatsFileName);
    std::vector<TAudioFormat> formats;
    for (int32_t i = 0; i < files::kOtherPreset; ++i)
        formats.push_back(WithPreset(i));
    // No preset yields the ACM or BladeEnc style, so these two records are built by hand to cover
    // all styles.
    TAudioFormat acm;
    acm.Style = STYLE_ACM;
    // Zeroed first because the encoded wave format need not fill the whole block, and the
    // comparison below covers each byte of it.
    acm.ACMFormat.fill(0);
    EncodeWaveFormat(files::AcmSuggestFormat(0x11, 2, 22050), acm.ACMFormat.data());
    formats.push_back(acm);
    TAudioFormat blade;
    blade.Style = STYLE_BLADE;
    blade.BladeConfig = {0, 48000, 3, 256, 1, 0, 1, 0};
    formats.push_back(blade);
    for (std::size_t i = 0; i < formats.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(formats[i].SaveToFile(path));
        auto written = ReadFileBytes(path);
        // Besides fixing the file size, this guards the access to written[0], the style byte that
        // opens the record.
        ASSERT_EQ(written.size(), kFormatsFileBytes);
        // Loading into a format that already holds another preset exposes a field that
        // LoadFromFile forgets: it would keep the old value and differ in the second ToBytes.
        TAudioFormat back = WithPreset(29);
        ASSERT_TRUE(back.LoadFromFile(path));
        // BladeEnc is never here: its style falls back to PCM, its settings stay.
        if (formats[i].Style == STYLE_BLADE) written[0] = STYLE_PCM;
        EXPECT_EQ(back.Style, written[0]);
        EXPECT_EQ(back.ToBytes(), written);
    }
}

TEST(AudioFormat, AShortFormatsFileFillsOnlyWhatItHolds)
{
    TempDir dir;
    const std::string path = dir.File("short.fmt");
    TAudioFormat f = WithPreset(19);
    auto before = f.ToBytes();
    // The file ends after the style byte, so only the style may change and the Ogg settings of
    // preset 19 must survive. The expected bytes are therefore the old ones with byte 0 replaced.
    WriteFileBytes(path, {STYLE_OTHER});
    ASSERT_TRUE(f.LoadFromFile(path));
    EXPECT_EQ(f.Style, STYLE_OTHER);
    before[0] = STYLE_OTHER;
    EXPECT_EQ(f.ToBytes(), before);

    // A missing file is no error and changes nothing.
    EXPECT_TRUE(f.LoadFromFile(dir.File("none.fmt")));
    EXPECT_EQ(f.ToBytes(), before);
}

TEST(AudioFormat, NonsenseInTheFormatsFileGivesTheDefaults)
{
    TempDir dir;
    const std::string path = dir.File("bad.fmt");
    const TAudioFormat defaults;
    struct Case {
        const char* what;
        std::size_t offset;
        std::vector<uint8_t> bytes;
    };
    // Offsets into the saved record: one style byte, the 18-byte PCM format, blocks of 129, 15 and
    // 331 bytes, then the Vorbis options at 494. The quality case thus overwrites bytes 530 to 533
    // with 0x7FC00000 in little-endian order, a float NaN. A change in the size of an earlier
    // block moves these positions.
    const std::size_t pcm = 1, vorbis = 1 + 18 + 129 + 15 + 331;
    const Case cases[] = {
        {"style 200", 0, {200}},
        {"pcm channels 0", pcm + 2, {0, 0}},
        {"pcm rate 0", pcm + 4, {0, 0, 0, 0}},
        {"pcm block align 0", pcm + 12, {0, 0}},
        {"pcm bytes per second wrong", pcm + 8, {1, 0, 0, 0}},
        {"vorbis channels 0", vorbis + 12, {0, 0, 0, 0}},
        {"vorbis quality not a number", vorbis + 36, {0, 0, 0xC0, 0x7F}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TAudioFormat source = WithPreset(21);
        // Mono float settings differ from the stereo 16-bit defaults. That makes it visible that
        // one bad field resets the whole PCM record: with only the block align damaged, the
        // channel count must still come back as 2 and not as the stored 1.
        source.PCMFormat = WithPreset(10).PCMFormat;
        auto bytes = source.ToBytes();
        std::copy(c.bytes.begin(), c.bytes.end(), bytes.begin() + std::ptrdiff_t(c.offset));
        WriteFileBytes(path, bytes);
        // The target starts as 192000 Hz mono, so PCM values left over from it would not pass for
        // the defaults either.
        TAudioFormat back = WithPreset(12);
        ASSERT_TRUE(back.LoadFromFile(path));
        if (c.offset == 0) {
            EXPECT_EQ(back.Style, STYLE_PCM);
        }
        if (c.offset >= pcm && c.offset < pcm + 18) {
            EXPECT_EQ(back.PCMFormat.nChannels, defaults.PCMFormat.nChannels);
            EXPECT_EQ(back.PCMFormat.nSamplesPerSec, defaults.PCMFormat.nSamplesPerSec);
            // The default format has 2 channels of 16 bits, hence 4 bytes per frame.
            EXPECT_EQ(back.PCMFormat.nBlockAlign, 4);
        }
        if (c.offset >= vorbis) {
            EXPECT_EQ(back.VorbisOptions.Channels, 2);
            EXPECT_EQ(back.VorbisOptions.Quality, 0.4f);
        }
    }
}

// Cut and mutated files: never a crash, and every record that came in makes sense.
TEST(AudioFormat, DamagedFormatsFilesLoadSafely)
{
    TempDir dir;
    const std::string path = dir.File("damaged.fmt");
    const auto good = WithPreset(9).ToBytes();
    // The fixed seed gives the same damage on each run, so a failing round number can be
    // reproduced.
    std::mt19937 random(7);
    for (int round = 0; round < 300; ++round) {
        auto bytes = good;
        // Every third round cuts the file to between 0 and size - 1 bytes. It can become empty,
        // which is why the loop below tests for that before taking a remainder by the size.
        if (round % 3 == 0) bytes.resize(random() % bytes.size());
        for (int k = 0; k < 8 && !bytes.empty(); ++k)
            bytes[random() % bytes.size()] = uint8_t(random());
        // Six of the 300 rounds extend the file to 1 MiB with 0xFF bytes. In rounds 0 and 150 the
        // file was also cut before, so the filler lands inside the record itself.
        if (round % 50 == 0) bytes.resize(1 << 20, 0xFF);
        WriteFileBytes(path, bytes);
        TAudioFormat f;
        // Loading reports success for damaged or empty contents as well; false is kept for files
        // that cannot be read.
        ASSERT_TRUE(f.LoadFromFile(path));
        SCOPED_TRACE(round);
        EXPECT_LE(f.Style, STYLE_OTHER);
        EXPECT_GE(f.PCMFormat.nChannels, 1);
        EXPECT_EQ(f.PCMFormat.nBlockAlign, f.PCMFormat.nChannels * f.PCMFormat.wBitsPerSample / 8);
        // NaN fails both comparisons, so this also rejects a quality that is not a number.
        EXPECT_TRUE(f.VorbisOptions.Quality >= 0.0f && f.VorbisOptions.Quality <= 1.0f);
        EXPECT_GT(f.SndFileInfo.Channels, 0);
    }
}

TEST(AudioFormat, AnUnreadableFormatsFileSaysSo)
{
    TempDir dir;
    ScriptedUserInterface ui;
    ui.ExpectMessage("Error reading Formats", mrOk, mtError);
    TAudioFormat f;
    EXPECT_FALSE(f.LoadFromFile(dir.Path())); // a folder cannot be read as a file
    ui.ExpectMessage("Error saving formats", mrOk, mtError);
    // The parent folders do not exist and saving does not create them, so the write fails and the
    // error message appears.
    EXPECT_FALSE(f.SaveToFile(dir.File("no/such/folder/x.fmt")));
}

// An MP3 encoded here: 22050 Hz mono at 64 kbit/s.
void WriteMp3(const std::string& path, int rate, int kbps)
{
    lame_global_flags* gf = lame_init();
    lame_set_in_samplerate(gf, rate);
    // Without a set output rate LAME may choose a lower one to suit the bit rate, and the rate
    // check on the opened file would then depend on that choice.
    lame_set_out_samplerate(gf, rate);
    lame_set_num_channels(gf, 1);
    lame_set_mode(gf, MONO);
    lame_set_brate(gf, kbps);
    // A failed ASSERT in a helper leaves only the helper; the calling test runs on and fails later
    // when it opens the file.
    ASSERT_GE(lame_init_params(gf), 0);
    std::vector<short> pcm(rate / 2);
    for (std::size_t i = 0; i < pcm.size(); ++i)
        pcm[i] = short(8000 * std::sin(i * 0.05));
    // Room above LAME's stated worst case of 1.25 bytes per sample plus 7200. For the 11025
    // samples of half a second at 22050 Hz that is about 20982 bytes, and the buffer has 30050.
    std::vector<unsigned char> out(pcm.size() * 2 + 8000);
    int n = lame_encode_buffer(gf, pcm.data(), pcm.data(), int(pcm.size()), out.data(), int(out.size()));
    ASSERT_GE(n, 0);
    // The encoder holds back samples until a frame is full, so the flush must follow and append
    // its bytes after the first n. The buffer is then cut to the bytes really written.
    n += lame_encode_flush(gf, out.data() + n, int(out.size()) - n);
    lame_close(gf);
    out.resize(std::size_t(n));
    WriteFileBytes(path, out);
}

TEST(AudioFormat, AssignFromOpenedFiles)
{
    TempDir dir;
    const std::string mp3 = dir.File("voice.mp3"), aiff = dir.File("a.aiff"), wav = dir.File("a.wav");
    WriteMp3(mp3, 22050, 64);
    for (auto [path, format] :
         {std::pair{aiff, SF_FORMAT_AIFF | SF_FORMAT_PCM_24}, {wav, SF_FORMAT_WAV | SF_FORMAT_PCM_16}}) {
        SF_INFO info{};
        info.samplerate = 32000;
        info.channels = 1;
        info.format = format;
        SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
        ASSERT_TRUE(f);
        std::vector<short> zeros(3200);
        sf_write_short(f, zeros.data(), sf_count_t(zeros.size()));
        // Closing completes the header and flushes the data, so it must happen before OpenFile
        // reads the file.
        sf_close(f);
    }

    TAudioFileInfo info;
    info.OpenFile(mp3);
    ASSERT_TRUE(info.Valid);
    TAudioFormat f;
    ASSERT_TRUE(f.AssignFromFileInfo(info));
    EXPECT_EQ(f.Style, STYLE_LAME);
    EXPECT_EQ(f.LameConfig.InputRate, 22050);
    EXPECT_EQ(f.LameConfig.Mode, 3);
    EXPECT_EQ(f.LameConfig.BitRate, 64);
    // The same 331 bytes that the record takes up in the saved file.
    EXPECT_EQ(f.LameConfig.StructSize, 331);

    TAudioFileInfo snd;
    snd.OpenFile(aiff);
    ASSERT_TRUE(snd.Valid);
    // The same format object is reused for all three files, so each assignment must also replace
    // the style left by the one before.
    ASSERT_TRUE(f.AssignFromFileInfo(snd));
    EXPECT_EQ(f.Style, STYLE_OTHER);
    EXPECT_EQ(f.SndFileInfo.Format, SF_FORMAT_AIFF | SF_FORMAT_PCM_24);
    EXPECT_EQ(f.SndFileInfo.SampleRate, 32000);

    TAudioFileInfo pcm;
    pcm.OpenFile(wav);
    ASSERT_TRUE(pcm.Valid);
    ASSERT_TRUE(f.AssignFromFileInfo(pcm));
    EXPECT_EQ(f.Style, STYLE_PCM);
    EXPECT_EQ(f.PCMFormat.nSamplesPerSec, 32000u);
    EXPECT_EQ(f.PCMFormat.nChannels, 1);
    EXPECT_EQ(f.PCMFormat.cbSize, 0);

    CodecsRestored restore;
    CodecLibraries().Lame = false;
    const auto before = f.ToBytes();
    // This is the MP3 that was accepted above; only the codec flag has changed. A refused
    // assignment must leave the format as the WAV file set it.
    EXPECT_FALSE(f.AssignFromFileInfo(info));
    EXPECT_EQ(f.ToBytes(), before);
}

TEST(AudioFormat, CompressedWavChoicesAreRefinedAndChecked)
{
    struct Case {
        uint16_t tag;
        uint16_t channels;
        uint32_t rate;
    };
    const Case cases[] = {{0x11, 2, 44100}, {0x02, 1, 22050}, {0x06, 2, 8000}, {0x07, 1, 8000}, {0x31, 1, 8000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        const files::AcmCodec* codec = files::FindAcmCodec(c.tag);
        // The codec is dereferenced below, so a tag missing from the table has to end the test
        // here.
        ASSERT_TRUE(codec);
        const TWaveFormatEx f = files::AcmSuggestFormat(c.tag, c.channels, c.rate);
        // The suggested rate and channels are checked, not the requested ones, because the
        // suggestion may differ from the request.
        EXPECT_TRUE(
            files::SndFormatAccepted(SF_FORMAT_WAV | codec->sndSubtype, int32_t(f.nSamplesPerSec), f.nChannels));
        EXPECT_GT(f.nBlockAlign, 0);
        EXPECT_GT(f.nAvgBytesPerSec, 0u);
    }

    TAudioFormat acm;
    acm.Style = STYLE_ACM;
    // Holds a copy of the hooks from before the chooser is replaced, so that the lambda does not
    // stay installed for later tests.
    const tlv_test::RestoreHooks restore{files::Hooks()};
    // Stands in for the user's dialog and fills in only tag, channels and rate. Block align and
    // bits stay 0, so EditOptions has to complete the record, which brings up the adjustment
    // message; the 2048 and "4 Bit" checked below come from that completion.
    files::Hooks().AcmChooser = [](TWaveFormatEx& f) {
        f = {};
        f.wFormatTag = 0x11;
        f.nChannels = 2;
        f.nSamplesPerSec = 44100;
        return true;
    };
    ScriptedUserInterface ui;
    ui.ExpectMessage("was adjusted slightly for compatibilty", mrOk);
    EXPECT_TRUE(acm.EditOptions());
    const TWaveFormatEx chosen = files::AcmWaveFormat(acm.ACMFormat);
    EXPECT_EQ(chosen.wFormatTag, 0x11);
    EXPECT_EQ(chosen.nBlockAlign, 2048);
    std::string text;
    acm.ShortDescription(text);
    EXPECT_EQ(text, "IMA ADPCM : 44100 Hz, 4 Bit, Stereo");
    files::Hooks().AcmChooser = nullptr;
    EXPECT_FALSE(acm.EditOptions()) << "no chooser, no change";
}

} // namespace
