/*
 * Keeps a picture as its original file bytes, decodes it into a bitmap and reads that bitmap as an
 * oscillator wave. A picture arrives through the open dialog or from a bank chunk, which holds
 * either the bytes themselves or just a path. Loading sets the bytes and extension first, then
 * HasPicture, and last calls UpdateBitmap, which decodes what those members hold. A linked file
 * that cannot be found is remembered by name until ResolveMissingPicture asks the user for it.
 * RenderScan then turns pixels into brightness values and those into samples, while the caller's
 * scan state carries the position from block to block.
 */
#include "dsp/picture_source.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>
#include <vector>

#include "foundation/conversions.h"
#include "foundation/file_utils.h"
#include "foundation/folders.h"
#include "foundation/settings.h"
#include "foundation/system_utils.h"
#include "platform/atomic_file.h"
#include "platform/path_lookup.h"
#include "platform/user_interface.h"

namespace {

constexpr const char* kTag = "DsIg";
// The reader takes any version number without looking at it, so a change of layout needs a change
// in ReadFromStream too.
constexpr uint16_t kVersion = 1;
// Both dialogs read and write this one entry, so the folder last used for opening is also where
// saving starts, and the other way round.
constexpr const char* kIniSection = "OSCIMAGES";
constexpr const char* kIniKey = "CURRENTDIR";
constexpr const char* kFilter =
    "Pictures (*.bmp;*.png;*.jpg;*.jpeg;*.gif)|*.bmp;*.png;*.jpg;*.jpeg;*.gif|All files (*.*)|*.*";

// Stored paths may come from another system: both separators count.
size_t LastSeparator(const std::string& path) { return path.find_last_of("/\\"); }

std::string BaseName(const std::string& path)
{
    const size_t at = LastSeparator(path);
    return at == std::string::npos ? path : path.substr(at + 1);
}

// Keeps the closing separator, so a base name can be appended directly. A bare "sky.png" gives the
// empty string, which FolderExists reports as not existing.
std::string FolderOf(const std::string& path)
{
    const size_t at = LastSeparator(path);
    return at == std::string::npos ? std::string() : path.substr(0, at + 1);
}

std::string ExtensionOf(const std::string& path)
{
    // Searching the base name alone keeps a dot in a folder name out of it: "a.b/c" has no
    // extension, not ".b/c". The result includes the dot.
    const std::string name = BaseName(path);
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot);
}

// A path stored in a bank is outside input: only picture files are read or written through
// it, so a bank cannot pull in or plant any other file.
bool IsPictureName(const std::string& path)
{
    const std::string ext = fnd::LowerCase(ExtensionOf(path));
    for (const char* known : {".bmp", ".png", ".jpg", ".jpeg", ".gif", ".ico", ".tif", ".tiff", ".emf", ".wmf"})
        if (ext == known) return true;
    return false;
}

bool FolderExists(const std::string& folder)
{
    return !folder.empty() && plat::FolderExists(plat::FindPathNoCase(folder));
}

// Runs the after-change notification however the change ends.
class ChangeBracket {
public:
    // Put one around each change of Picture or Bitmap. The closing callback runs from the
    // destructor, so early returns and exceptions reach it too, but it must not throw itself: an
    // exception leaving a destructor ends the program.
    explicit ChangeBracket(TVORNImage& image) : image_(image) { image_.DoBeforeChange(); }
    ~ChangeBracket() { image_.DoAfterChange(); }
    ChangeBracket(const ChangeBracket&) = delete;
    ChangeBracket& operator=(const ChangeBracket&) = delete;

private:
    TVORNImage& image_;
};

// ---- the scan kernel ----

struct ScanArgs {
    const TBitmap* bitmap;
    int32_t width, height;
    float step, column;
    int32_t row;
    float wR, wG, wB;
    float* out;
    int32_t count;
};

// sin(2 pi k) without a library call or a branch, so the shaping pass vectorises: k is
// folded into a quarter cycle by absolute values and an odd Taylor series to the 11th power
// keeps the error below 1e-7.
inline float SineOfCycles(float k)
{
    // Example: k = 0.75 rounds to 1, so x = -0.25, quarter = 0.25 and y = pi/2; the series gives
    // about 1 and the sign of x makes it -1.
    constexpr float kTwoPi = 2 * std::numbers::pi_v<float>;
    // Adding and taking away 1.5 * 2^23 rounds to the nearest integer in the float unit itself.
    constexpr float kRounder = 12582912.0f;
    // The order of these two steps is the rounding: floats near 1.5 * 2^23 are whole numbers.
    // Letting the compiler reassociate them would cancel the constant and leave k unrounded. It
    // holds for k up to about 2^22 in size.
    const float x = k - ((k + kRounder) - kRounder);               // -0.5 .. 0.5
    const float quarter = 0.25f - std::fabs(0.25f - std::fabs(x)); // 0 .. 0.25, same sine as |x|
    const float y = kTwoPi * quarter;
    const float y2 = y * y;
    float p = -1.0f / 39916800;
    p = p * y2 + 1.0f / 362880;
    p = p * y2 - 1.0f / 5040;
    p = p * y2 + 1.0f / 120;
    p = p * y2 - 1.0f / 6;
    p = p * y2 + 1;
    return std::copysign(p * y, x);
}

// Maps brightness k, nominally 0 to 1, to -1..1: sine, square, triangle and, for any other shape,
// a rising ramp. The triangle gives -1 at k = 0, 0 at 0.25, 1 at 0.5 and 0 again at 0.75.
template <int Shape> inline float WaveOf(float k)
{
    if constexpr (Shape == 1) return SineOfCycles(k);
    if constexpr (Shape == 2) return k >= 0.5f ? 1.0f : -1.0f;
    if constexpr (Shape == 3) return k < 0.5f ? 4 * k - 1 : 3 - 4 * k;
    return 2 * k - 1;
}

// First pass: the weighted colour of each pixel read (the walk through the rows).
void ScanColours(const ScanArgs& a)
{
    const int32_t w = a.width;
    const float fw = float(w);
    const float step = a.step;
    float j = a.column;
    int32_t row = a.row;
    const uint32_t* line = a.bitmap->ScanLine(row);
    for (int32_t i = 0; i < a.count; ++i) {
        // Rounding can reach one past the row: with w = 100, j = 99.7 rounds to 100 and is held at
        // 99.
        const int32_t col = std::clamp(RoundF(j), 0, w - 1);
        const uint32_t px = line[col];
        a.out[i] = a.wR * float((px >> 16) & 0xFF) + a.wG * float((px >> 8) & 0xFF) + a.wB * float(px & 0xFF);
        j += step;
        // One correction per sample is enough only because RenderScan keeps the step shorter than
        // a row. Leaving a row at the right enters the next one and leaving at the left enters the
        // previous one, with the last and first rows joined.
        if (step >= 0) {
            if (j >= fw) {
                j -= fw;
                row = row + 1 == a.height ? 0 : row + 1;
                line = a.bitmap->ScanLine(row);
            }
        } else if (j < 0) {
            j += fw;
            row = row == 0 ? a.height - 1 : row - 1;
            line = a.bitmap->ScanLine(row);
        }
    }
}

// Second pass: the wave shape, one flat loop per shape; fixed groups of eight let the
// compiler use vector registers at the project's optimisation level.
template <int Shape> void ShapeSamples(float* out, int32_t n)
{
    constexpr int32_t kGroup = 8;
    int32_t i = 0;
    for (; i + kGroup <= n; i += kGroup)
        for (int32_t k = 0; k < kGroup; ++k)
            out[i + k] = WaveOf<Shape>(out[i + k]);
    // Takes what the groups leave over: for n = 20, two groups cover 16 samples and this loop the
    // last four.
    for (; i < n; ++i)
        out[i] = WaveOf<Shape>(out[i]);
}

} // namespace

TVORNImage::TVORNImage() { Clear(); }

void TVORNImage::DoBeforeChange()
{
    if (OnBeforeChange) OnBeforeChange();
}

void TVORNImage::DoAfterChange()
{
    if (OnAfterChange) OnAfterChange();
}

// MissingFileName is not touched here; callers that drop the picture for good have to reset it
// themselves.
void TVORNImage::Clear()
{
    HasPicture = false;
    Embedded = true;
    FileName.clear();
    {
        ChangeBracket bracket(*this);
        Picture = TPictureFile();
        PictureExt.clear();
    }
    UpdateBitmap();
}

void TVORNImage::UpdateBitmap()
{
    // Listeners get a second before/after pair here, since callers have already closed the bracket
    // around the new bytes.
    ChangeBracket bracket(*this);
    // Decoding goes into a local, so Bitmap never holds a half-decoded picture. On failure it
    // becomes a blank square and graphic_ goes false, while HasPicture and the bytes stay, so the
    // picture can still be saved although RenderScan gives silence.
    TBitmap decoded;
    graphic_ = HasPicture && !Picture.Empty() &&
               plat::CurrentUserInterface().DecodePicture(Picture.Bytes, PictureExt, decoded) && decoded.Width() > 0 &&
               decoded.Height() > 0;
    if (graphic_)
        Bitmap = std::move(decoded);
    else
        Bitmap = TBitmap(kEmptySize, kEmptySize);
}

// Reads the whole file before touching any member, so a failed read leaves the old picture. The
// caller supplies the ChangeBracket and afterwards sets HasPicture and FileName and calls
// UpdateBitmap.
bool TVORNImage::LoadPictureFile(const std::string& path)
{
    std::string content;
    if (!fnd::ReadWholeFile(path, content)) return false;
    Picture.Bytes.assign(content.begin(), content.end());
    PictureExt = ExtensionOf(path);
    return true;
}

int32_t TVORNImage::OpenWithDialog()
{
    plat::FileDialogOptions options;
    options.title = "Open Image";
    options.filter = kFilter;
    options.mustExist = true;
    options.initialDir = IniReadStr(kIniSection, kIniKey, fnd::IncludeSlash(fnd::DataPath("Images/VWS")));
    std::string chosen;
    if (!plat::CurrentUserInterface().ChooseOpenFile(options, chosen) || !plat::FileExists(chosen)) return 0;
    IniWriteStr(kIniSection, kIniKey, fnd::ExtractFilePath(chosen));
    {
        ChangeBracket bracket(*this);
        if (!LoadPictureFile(chosen)) return 0;
    }
    // Has to come before UpdateBitmap, which decodes nothing while it is false. Embedded keeps its
    // value, so a replacement for a missing file is stored inside the bank, as Clear set it.
    HasPicture = true;
    FileName = chosen;
    UpdateBitmap();
    return 1;
}

int32_t TVORNImage::SaveWithDialog()
{
    plat::FileDialogOptions options;
    options.title = "Save Image";
    options.filter = kFilter;
    options.overwritePrompt = true;
    // PictureExt carries its dot and the dialog option gets it without: ".png" becomes "png".
    options.defaultExt = PictureExt.empty() ? std::string() : PictureExt.substr(1);
    options.initialDir = IniReadStr(kIniSection, kIniKey, fnd::IncludeSlash(fnd::DataPath("images/VWS")));
    std::string chosen;
    if (!plat::CurrentUserInterface().ChooseSaveFile(options, chosen)) return 0;
    IniWriteStr(kIniSection, kIniKey, fnd::ExtractFilePath(chosen));
    // Writes the bytes as they were loaded, not the decoded Bitmap, so nothing is encoded again.
    const std::string_view bytes(reinterpret_cast<const char*>(Picture.Bytes.data()), Picture.Bytes.size());
    return plat::WriteFileAtomically(chosen, bytes) ? 1 : 0;
}

// ---- the chunk ----

int64_t TVORNImage::WriteToStream(TStream& s)
{
    const int64_t start = s.Position();
    WriteTag(s, kTag);
    WriteUInt16(s, kVersion);
    WriteByte(s, HasPicture ? 1 : 0);
    WriteByte(s, Embedded ? 1 : 0);
    if (!HasPicture) return s.Position() - start;
    if (Embedded) {
        WritePictureBlock(s, Picture, FileName);
        return s.Position() - start;
    }
    // Saving can change FileName: when its folder does not exist here, or it has none, the picture
    // moves to the PluginImage folder. This must precede writing the name, so that the stored path
    // and the file written below agree.
    if (!FolderExists(FolderOf(FileName))) {
        const std::string folder = fnd::IncludeSlash(WindowsFolder) + "PluginImage/";
        fnd::ForceFolders(folder);
        FileName = folder + BaseName(FileName);
    }
    WriteLongStr(s, FileName);
    // A later load needs the file; a file already there is the user's own and stays as it is.
    if (!Picture.Empty() && IsPictureName(FileName) && !plat::FileExists(plat::FindPathNoCase(FileName))) {
        const std::string_view bytes(reinterpret_cast<const char*>(Picture.Bytes.data()), Picture.Bytes.size());
        plat::WriteFileAtomically(FileName, bytes);
    }
    return s.Position() - start;
}

int64_t TVORNImage::ReadFromStream(TStream& s)
{
    const int64_t start = s.Position();
    if (!ReadTagIf(s, kTag)) return 0;
    // Each branch finishes its reads into locals before it changes a member, so a chunk that
    // breaks off leaves the old picture. The handler then puts the stream back at the tag and
    // passes the exception on.
    try {
        ReadUInt16(s); // version: any
        const bool hasPicture = ReadByte(s) != 0;
        const bool embedded = ReadByte(s) != 0;
        if (!hasPicture) {
            // Without this reset ResolveMissingPicture would still ask for the file of an earlier
            // load.
            MissingFileName.clear();
            Clear();
        } else if (embedded) {
            TPictureFile picture;
            std::string name;
            if (!ReadPictureBlock(s, picture, name)) throw EReadError("picture chunk without its picture");
            // A folder from another machine means nothing here. With only the base name left, a
            // later save as a linked file goes to the PluginImage folder.
            if (!FolderExists(FolderOf(name))) name = BaseName(name);
            MissingFileName.clear();
            {
                ChangeBracket bracket(*this);
                Picture = std::move(picture);
                PictureExt = ExtensionOf(name);
            }
            HasPicture = true;
            Embedded = true;
            FileName = name;
            UpdateBitmap();
        } else {
            const std::string stored = ReadLongStr(s);
            MissingFileName.clear();
            std::string path = plat::FindPathNoCase(stored);
            if (!plat::FileExists(path)) {
                // Second try: the same file name anywhere the search of the program's own picture
                // folder finds it. If that fails too, the stored path is kept and ends up in
                // MissingFileName.
                const std::string found =
                    FindFileInFolders(BaseName(stored), fnd::IncludeSlash(fnd::DataPath("Images/VWS")));
                path = plat::FileExists(found) ? found : stored;
            }
            std::string content;
            if (IsPictureName(path) && plat::FileExists(path) && fnd::ReadWholeFile(path, content)) {
                {
                    ChangeBracket bracket(*this);
                    Picture.Bytes.assign(content.begin(), content.end());
                    PictureExt = ExtensionOf(path);
                }
                HasPicture = true;
                Embedded = false;
                FileName = path;
                UpdateBitmap();
            } else {
                Clear();
                MissingFileName = stored;
            }
        }
    } catch (...) {
        s.SetPosition(start);
        throw;
    }
    return s.Position() - start;
}

void TVORNImage::ResolveMissingPicture()
{
    if (MissingFileName.empty()) return;
    // Emptied before the question appears, so the user is asked once per load, whatever the
    // answer. Refusing or cancelling the dialog leaves an empty picture.
    const std::string name = std::exchange(MissingFileName, std::string());
    if (ConfirmYesNo(dsp::MissingPictureMessage(BaseName(name))) && OpenWithDialog() == 1) return;
    Clear();
}

// ---- the scan ----

void TVORNImage::SetScanPosition(TImageScanState& state, float x) const
{
    // x is the fraction of the whole picture, counted row by row: 0.5 in a 100 by 50 picture gives
    // 2500, which RenderScan splits into row 25, column 0.
    state.Position = float(Bitmap.Width()) * float(Bitmap.Height()) * x;
}

void TVORNImage::RenderScan(TImageScanState& st, float* buffer) const
{
    const int32_t n = st.SampleCount;
    if (n <= 0) return;
    // Position stands still while there is nothing to scan.
    if (!HasPicture || !graphic_) {
        std::fill_n(buffer, n, 0.0f);
        return;
    }
    const int32_t w = Bitmap.Width();
    const int32_t h = Bitmap.Height();
    const float area = float(w) * float(h);

    float wR, wG, wB;
    switch (st.ColourMode) {
    case 1:
        // 768 is three channels of 256 steps, so white gives 765 / 768, just under 1. Modes that
        // read a single channel divide by 256 for the same range.
        wR = wG = wB = 1.0f / 768;
        break;
    case 2:
        wR = st.RedWeight / 256, wG = 0, wB = 0;
        break;
    case 3:
        wR = 0, wG = st.GreenWeight / 256, wB = 0;
        break;
    case 4:
        wR = 0, wG = 0, wB = st.BlueWeight / 256;
        break;
    default:
        wR = st.RedWeight / 768, wG = st.GreenWeight / 768, wB = st.BlueWeight / 768;
        break;
    }

    const float fw = float(w);
    // Pixels per sample; a StepMod of 0 leaves the sum alone, 1 doubles it and -1 stops the walk
    // on one pixel. The limits below keep it under one row, as ScanColours needs.
    float step = (st.StepMod + 1) * (st.Step1 + st.Step2);
    if (!std::isfinite(step)) step = 0;
    if (step <= -fw) step = -(fw - 0.5f);
    if (step >= fw) step = fw - 0.5f;

    if (!std::isfinite(st.Position)) st.Position = 0;
    // Plain truncation: an exact pixel index reads that pixel.
    int32_t p = 0;
    if (st.Position >= area)
        st.Position -= area;
    else if (st.Position <= -1)
        st.Position += area;
    else
        p = std::max(0, int32_t(st.Position));
    const int32_t column = p % w;
    int32_t row = p / w;
    // For very large pictures the area is rounded as a float, so p can reach w * h and the row h.
    if (row >= h) row = 0;

    float advance = (st.AdvanceMod + 1) * (st.Advance1 + st.Advance2);
    if (advance >= area) advance = area - 0.5f;
    if (advance <= -area) advance = -(area - 0.5f);
    // The next block starts from here, however far this block's samples walk. The limits above let
    // a single wrap by one area bring it back. A NaN advance passes them and is reset to 0 by the
    // finite test of the next call.
    st.Position += advance;

    const ScanArgs args{&Bitmap, w, h, step, float(column), row, wR, wG, wB, buffer, n};
    ScanColours(args);
    switch (st.WaveMode) {
    case 1:
        ShapeSamples<1>(buffer, n);
        break;
    case 2:
        ShapeSamples<2>(buffer, n);
        break;
    case 3:
        ShapeSamples<3>(buffer, n);
        break;
    default:
        ShapeSamples<0>(buffer, n);
        break;
    }
}

namespace dsp {

// Callers pass the bare file name, since the stored folder may belong to another machine.
std::string MissingPictureMessage(const std::string& fileName)
{
    return "Image (" + fileName +
           ") not found while loading plugin! Would you like to find it yourself?\r\n\r\n"
           "The plugin needs the image or picture for an oscillator source. If the bank being loaded is from "
           "someone else, then the image is most likely stored in the same folder or sub folder where the bank fxb "
           "file is.If you cannot find the image then some presets might not work! Contact the bank author and get "
           "them to share the image.";
}

} // namespace dsp
