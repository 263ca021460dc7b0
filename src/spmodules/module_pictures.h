#pragma once

// The pictures of the structure editor's module boxes and voice lamps, the raised frame of a
// box, and the choosers through which a picture module or a custom module takes a picture
// file. A picture is kept as the bytes of its file (the embedded ones are PNG) and decoded
// where it is drawn.

#include <cstdint>
#include <string>

#include "foundation/stream_helpers.h"
#include "platform/geometry.h"

class TCanvas;
class TSPBAse;

namespace spm {

// The embedded files are named this prefix followed by the picture's name.
inline constexpr const char* kModulePicturePrefix = "MODULEPIC_";
inline constexpr int32_t kLampActive = 80;
inline constexpr int32_t kLampActiveMultiVoice = 81;
inline constexpr int32_t kLampInactive = 82;

// The picture name of a module type id; "DEFAULT" for every id the table lacks.
const char* ModulePictureName(int32_t TypeId);
// The picture name of a voice lamp index; null for other indexes.
const char* LampPictureName(int32_t Index);
// The embedded resource that holds a picture name.
std::string ModulePictureResource(const std::string& PictureName);

// A file name's extension in lower case without its dot, as the picture decoder takes it.
std::string PictureExtension(const std::string& FileName);

// The custom module's picture: its own when it uses one (empty when it holds none), else
// the custom module picture.
void LoadCustomModulePicture(TPictureFile& Picture, bool UseOwnPicture, const TPictureFile& OwnPicture);

} // namespace spm

// Empties Picture, then loads the picture of the module's type id; false (Picture empty) when
// the resource cannot be had.
bool LoadModulePicture(TPictureFile& Picture, const TSPBAse& Module);
// 80 active, 81 active and multi-voice, 82 inactive; any other index leaves Picture empty.
bool LoadLampPicture(TPictureFile& Picture, int32_t Index);
// The box frame: shadow at the bottom and right, light at the left and top.
void DrawRaisedFrame(TCanvas& Canvas, const KRect& Rect);
// The picture chooser; on OK the chosen file is read into Picture and FileName names it.
// Cancel, or a file that is not a picture, leaves both unchanged and answers false.
bool OpenPictureFile(TPictureFile& Picture, std::string& FileName, const std::string& InitialDir);
// The chooser "Save Picture As ..."; on OK the picture's bytes are written to the chosen file.
bool SavePictureFile(const TPictureFile& Picture, std::string& FileName, const std::string& InitialDir);
// The Load and Save Picture commands of modules with a picture: the chooser opens in the folder
// kept under PATHS/PICTUREFILES, which takes the chosen file's folder. Saving needs a file name.
bool LoadPictureCommand(TPictureFile& Picture, std::string& FileName);
bool SavePictureCommand(const TPictureFile& Picture, const std::string& FileName);
