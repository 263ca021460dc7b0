/*
 * Turns module types and lamp indexes into embedded pictures, and carries picture files between
 * disk and memory. A built-in picture is found in steps: id to name by table, name to resource,
 * resource to bytes. For files, OpenPictureFile and SavePictureFile run the dialog, do the
 * transfer and tell the user of a failure. The two commands wrap them with the remembered folder,
 * which changes only after a success.
 */
#include "spmodules/module_pictures.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "foundation/settings.h"
#include "platform/atomic_file.h"
#include "platform/canvas.h"
#include "platform/resources.h"
#include "platform/user_interface.h"
#include "spmodules/sp_base.h"

namespace {

struct PictureRow {
    int32_t Type;
    const char* Name;
};

constexpr const char* kDefaultPicture = "DEFAULT";
constexpr int32_t kCustomType = 25;
constexpr const char* kCustomPicture = "SP_CUSTOM";

// The search takes the first row with a matching id, so a second row for the same id would never
// be reached. Names may repeat: 5 and 30 share SP_ADD, so a name does not lead back to one id.
constexpr PictureRow kPictures[] = {
    {5, "SP_ADD"},
    {12, "SP_SCHROEDERREVERB"},
    {13, "SP_MULTIFILTER"},
    {25, kCustomPicture},
    {27, "SP_MULTIPLY"},
    {29, "SP_SWITCH"},
    {30, "SP_ADD"},
    {31, "SP_DIVIDE"},
    {32, "SP_SUBTRACT"},
    {53, "SAWTOOTH1"},
    {61, "SP_VOICECOMBINER"},
    {65, "SP_ADSR"},
    {82, "SP_QUANTIZE"},
    {84, "SP_RELAY1"},
    {85, "SP_RELAY2"},
    {87, "SP_DIATONICTUNE1"},
    {89, "SP_SWITCH"},
    {92, "SP_SINE"},
    {95, "SP_DELAY"},
    {96, "SP_DELAY"},
    {125, "SP_SINE"},
    {171, "SP_DELAY"},
    {172, "SP_DELAY"},
};

struct LampRow {
    int32_t Index;
    const char* Name;
};

// Lamp indexes are a separate numbering from module types: 82 is the inactive lamp here but
// SP_QUANTIZE in kPictures.
constexpr LampRow kLamps[] = {
    {spm::kLampActive, "LEDBLUE"}, {spm::kLampActiveMultiVoice, "LEDLIME"}, {spm::kLampInactive, "LEDBLACK"}};

// Labels and patterns alternate between the bars, and semicolons join the patterns of one entry.
// Leaving out either half would shift the entries after it.
constexpr const char* kPictureFilter =
    "All pictures|*.png;*.bmp;*.jpg;*.jpeg;*.gif|PNG|*.png|Bitmaps|*.bmp|JPEG|*.jpg;*.jpeg|GIF|*.gif";

bool LoadResource(TPictureFile& Picture, const char* Name)
{
    // Clearing comes before the checks, so a failed load cannot leave the previous picture behind.
    // The null name is what LampPictureName gives for an unknown index.
    Picture.Bytes.clear();
    if (!Name) return false;
    // Type 27, for example, has the name SP_MULTIPLY and so loads MODULEPIC_SP_MULTIPLY.
    const auto bytes = plat::FindEmbeddedResource(spm::ModulePictureResource(Name));
    Picture.Bytes.assign(bytes.begin(), bytes.end());
    return !Picture.Empty();
}

} // namespace

std::string spm::PictureExtension(const std::string& FileName)
{
    // The standard library keeps the dot, so "Photo.PNG" gives ".PNG" here, then "PNG", then
    // "png". A name without an extension gives an empty string.
    std::string ext = std::filesystem::path(FileName).extension().string();
    if (!ext.empty()) ext.erase(0, 1);
    // tolower is undefined for negative values other than EOF, which a plain char above 127 can
    // be; hence the cast.
    for (char& c : ext)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

const char* spm::ModulePictureName(int32_t TypeId)
{
    for (const PictureRow& r : kPictures)
        if (r.Type == TypeId) return r.Name;
    return kDefaultPicture;
}

const char* spm::LampPictureName(int32_t Index)
{
    for (const LampRow& r : kLamps)
        if (r.Index == Index) return r.Name;
    return nullptr;
}

std::string spm::ModulePictureResource(const std::string& PictureName) { return kModulePicturePrefix + PictureName; }

void spm::LoadCustomModulePicture(TPictureFile& Picture, bool UseOwnPicture, const TPictureFile& OwnPicture)
{
    if (UseOwnPicture)
        Picture = OwnPicture;
    else
        LoadResource(Picture, kCustomPicture);
}

bool LoadModulePicture(TPictureFile& Picture, const TSPBAse& Module)
{
    // A type without a row still loads the default picture, so false means that the resource
    // itself is missing or empty.
    return LoadResource(Picture, spm::ModulePictureName(Module.ModuleType));
}

bool LoadLampPicture(TPictureFile& Picture, int32_t Index)
{
    return LoadResource(Picture, spm::LampPictureName(Index));
}

void DrawRaisedFrame(TCanvas& Canvas, const KRect& R)
{
    // For a rectangle from 0,0 to 10,10 the dark line runs 0,9 to 9,9 to 9,0 and the light one 0,9
    // to 0,0 to 10,0. The light line is drawn second and so wins where the two meet.
    Canvas.Pen.Color = clBtnText;
    Canvas.Pen.Width = 1;
    Canvas.MoveTo(R.Left, R.Bottom - 1);
    Canvas.LineTo(R.Right - 1, R.Bottom - 1);
    Canvas.LineTo(R.Right - 1, R.Top);
    Canvas.Pen.Color = clHighlightText;
    Canvas.MoveTo(R.Left, R.Bottom - 1);
    Canvas.LineTo(R.Left, R.Top);
    Canvas.LineTo(R.Right, R.Top);
}

bool OpenPictureFile(TPictureFile& Picture, std::string& FileName, const std::string& InitialDir)
{
    plat::FileDialogOptions options;
    options.filter = kPictureFilter;
    options.initialDir = InitialDir;
    options.mustExist = true;
    std::string chosen;
    if (!plat::CurrentUserInterface().ChooseOpenFile(options, chosen)) return false;
    std::ifstream in(chosen, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    TBitmap decoded;
    // A file that cannot be opened sets the fail state without end of file and is reported here;
    // end of file alone is no error.
    if (!in.good() && !in.eof()) {
        ShowErrorMessage("Cannot read the picture file \"" + chosen + "\"");
        return false;
    }
    // Decoding serves as a test: the bitmap is dropped and the file's own bytes are kept. The
    // extension goes along to the decoder.
    if (bytes.empty() || !plat::CurrentUserInterface().DecodePicture(bytes, spm::PictureExtension(chosen), decoded)) {
        ShowErrorMessage("\"" + chosen + "\" is not a picture file");
        return false;
    }
    // The caller's arguments change from here on, after the last check that can fail.
    Picture.Bytes = std::move(bytes);
    FileName = chosen;
    return true;
}

bool SavePictureFile(const TPictureFile& Picture, std::string& FileName, const std::string& InitialDir)
{
    plat::FileDialogOptions options;
    options.title = "Save Picture As ...";
    options.filter = kPictureFilter;
    options.initialDir = InitialDir;
    // The current name supplies the extension, so "logo.PNG" offers "png".
    options.defaultExt = spm::PictureExtension(FileName);
    options.overwritePrompt = true;
    std::string chosen = FileName;
    if (!plat::CurrentUserInterface().ChooseSaveFile(options, chosen)) return false;
    // The view copies nothing and carries its length, so zero bytes inside the picture do not cut
    // it short.
    const std::string_view content(reinterpret_cast<const char*>(Picture.Bytes.data()), Picture.Bytes.size());
    if (!plat::WriteFileAtomically(chosen, content)) {
        ShowErrorMessage("Cannot write the picture file \"" + chosen + "\"");
        return false;
    }
    FileName = chosen;
    return true;
}

namespace {

std::string PictureFolder() { return IniReadStr("PATHS", "PICTUREFILES", ""); }

void KeepPictureFolder(const std::string& FileName)
{
    const std::string folder = std::filesystem::path(FileName).parent_path().string();
    // "/pics/a.png" is stored as "/pics/". A bare file name has no folder and stays empty, because
    // a lone slash would mean the root.
    IniWriteStr("PATHS", "PICTUREFILES", folder.empty() ? folder : folder + "/");
}

} // namespace

bool LoadPictureCommand(TPictureFile& Picture, std::string& FileName)
{
    std::string chosen = FileName;
    if (!OpenPictureFile(Picture, chosen, PictureFolder())) return false;
    FileName = chosen;
    KeepPictureFolder(chosen);
    return true;
}

bool SavePictureCommand(const TPictureFile& Picture, const std::string& FileName)
{
    if (FileName.empty()) return false;
    // The dialog works on a copy, so a name chosen here sets the remembered folder but does not
    // reach the caller.
    std::string chosen = FileName;
    if (!SavePictureFile(Picture, chosen, PictureFolder())) return false;
    KeepPictureFolder(chosen);
    return true;
}
