#pragma once

// Panel decorations that carry no signal and no parameter: a label in a theme's label style,
// a picture stored inside the design, and the outline and shape that only reserve a place.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "foundation/stream_helpers.h"
#include "spmodules/gui_control.h"

class TBitmap;

inline constexpr int32_t kLabelType = 50;
inline constexpr int32_t kOutlineType = 51;
inline constexpr int32_t kShapeType = 52;
inline constexpr int32_t kPictureType = 141;

namespace spm {

} // namespace spm

class TSPLabel : public TSPGuiControl {
public:
    TSPLabel();
    const TSPThemeControlList* ThemeList(const TSPTheme& Theme) override;
    void Paint(TCanvas& Canvas, const TSPTheme& Theme) override;
};

class TSPOutline : public TSPGuiControl {
public:
    TSPOutline();
};

class TSPShape : public TSPGuiControl {
public:
    TSPShape();
};

class TSPPicture : public TSPGuiControl {
public:
    enum : int16_t { kNormal = 0, kTile = 1, kStretch = 2 };
    static constexpr int32_t kLoadPicture = 3003;
    static constexpr int32_t kSavePicture = 3004;
    static constexpr int32_t kClearPicture = 3005;
    static constexpr const char* kNoPicture = "NO PICTURE ASSIGNED";

    TSPPicture();
    ~TSPPicture() override;

    static std::span<const spm::ModuleCommand> Commands();
    std::span<const spm::ModuleCommand> ModuleCommands() const override { return Commands(); }

    int32_t Notify(spm::DesignLevel* Level, int32_t Code, int32_t A1, int32_t A2, int32_t A3) override;
    void Paint(TCanvas& Canvas, const TSPTheme& Theme) override;
    void AssignNames(const TSPBAse& Other) override;
    void ReadDataFromStream(TStream& Stream, const std::string& Version) override;
    void WriteDataToStream(TStream& Stream) override;
    void AssignOldProperties(const std::vector<TSPOldProperty>& Properties) override;

    void LoadPicture();
    void SavePicture();
    void ClearPicture();
    // The decoded picture, or null when there is none or it does not decode.
    const TBitmap* Graphic();

    bool PictureTransparent = false;
    int16_t DrawStyle = kNormal;
    std::string PictureFileName;
    TPictureFile Picture;

private:
    std::unique_ptr<TBitmap> FDecoded;
    std::vector<uint8_t> FDecodedBytes;
};
