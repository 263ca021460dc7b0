#pragma once

// The look of the arrangement: colours, fonts, gradient switches and options, stored as one
// "SqTm" chunk in the theme's state file and in named .sqt presets. The application-control
// fields ride along in the same chunk for the widget kit.

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/canvas.h"
#include "platform/colour.h"

class TStream;
struct TKitLook;
struct TCardPanelColors;
class TMirelColors;

namespace song {

inline constexpr int16_t kSeqThemeVersion = 6;
// Application-control values (fonts apart): version 2 brings 118, version 4 eight, version 5 fourteen.
inline constexpr int32_t kThemeAppFields = 140;
inline constexpr int32_t kThemeAppFonts = 12;

// Everything the chunk stores, copyable so that a read can be checked before it is taken.
struct ThemeFields {
    TColor TrackForeground = RGB(210, 210, 210);
    TColor TrackBackground = RGB(250, 250, 250);
    TColor ScrollBackground = RGB(192, 192, 192);
    TColor ScrollThumb = RGB(128, 128, 128);
    TColor ClipBackground = RGB(192, 192, 192);
    TColor ClipEvents = RGB(0, 0, 0);
    TColor ClipAudio = RGB(255, 255, 255);
    TColor ClipTopLeft = RGB(0, 0, 0);
    TColor ClipBottomRight = RGB(0, 0, 0);
    TColor ClipFontColor = RGB(0, 0, 0);
    TColor ScrollButtonBackground = RGB(128, 128, 128);
    TColor ScrollButtonForeground = RGB(0, 0, 0);
    TColor TimelineBackground = RGB(192, 192, 192);
    TColor TimelineForeground = RGB(0, 0, 0);
    TColor TrackCommandBackground = RGB(192, 192, 192);
    TColor TrackCommandForeground = RGB(255, 255, 255);
    TColor GeneralTracksBackground = RGB(192, 192, 192);
    TColor GeneralCommandBackground = RGB(192, 192, 192);
    TColor FolderCommandFontColor = RGB(255, 255, 255);
    TColor FolderCommandBackground = RGB(64, 64, 64);
    TColor FolderCommandForeground = RGB(128, 128, 128);
    TColor FolderForeground = RGB(128, 128, 128);
    TColor FolderBackground = RGB(128, 128, 128);
    TColor TrackCommandFontColor = RGB(0, 0, 0);
    uint8_t ClipGradients = 1;
    uint8_t TrackGradients = 1;
    uint8_t FolderCommandGradient = 1;
    uint8_t TrackCommandGradient = 1;
    uint8_t TimelineGradients = 1;
    uint8_t GeneralTracksGradients = 1;
    uint8_t GeneralCommandGradient = 1;
    uint8_t FolderGradients = 1;
    TColor TimelineFontColor = RGB(0, 0, 0);
    TColor ScrollTopLeft = RGB(142, 142, 142);
    TColor ScrollBottomRight = RGB(104, 104, 104);
    TColor RecordText = RGB(255, 255, 255);
    TColor SelectColor = RGB(197, 207, 209);
    TColor SelectText = RGB(0, 0, 0);
    TColor MuteColor = RGB(249, 95, 72);
    TColor SoloText = RGB(0, 0, 0);
    TColor RecordColor = RGB(170, 0, 0);
    TColor MuteText = RGB(0, 0, 0);
    TColor SoloColor = RGB(122, 228, 27);
    // 0 inverts; 1..16 a line mix code.
    uint8_t SelectionType = 1;
    TColor SelectionColor = RGB(119, 119, 119);
    TColor ButtonBackground = RGB(255, 255, 255);
    TColor ButtonForeground = RGB(1, 1, 1);
    TColor ButtonTopLeft = RGB(20, 20, 20);
    TColor ButtonBottomRight = RGB(0, 0, 0);
    uint8_t ToolbarGradients = 1;
    uint8_t ButtonGradients = 1;
    TColor ToolbarTopLeft = RGB(255, 255, 255);
    TColor ToolbarBottomRight = RGB(128, 128, 128);
    TColor MasterHintText = RGB(255, 255, 255);
    TColor ToolbarBackground = RGB(192, 192, 192);
    TColor ActiveBackground = RGB(44, 44, 44);
    TColor ActiveForeground = RGB(255, 255, 255);
    TColor ActiveTopLeft = RGB(0, 0, 0);
    TColor ActiveBottomRight = RGB(0, 0, 0);
    // 1 allows gradients at all; each switch above then decides for its area.
    uint8_t GradientsOn = 1;
    uint8_t AlternateTracks = 1;
    int32_t AlternateBy = 0;
    uint8_t ShowEvents = 1;
    uint8_t ShowAudio = 1;
    TColor AmpBackground = RGB(234, 234, 234);
    TColor AmpForeground = RGB(0, 0, 0);
    TColor VolumeBackground = RGB(224, 224, 224);
    TColor VolumeForeground = RGB(0, 0, 0);
    TColor PanBackground = RGB(214, 214, 214);
    TColor PanForeground = RGB(0, 0, 0);
    FontSpec TimelineFont{"Arial", 8, 0, RGB(0, 0, 0)};
    FontSpec TrackFont{"Arial", 9, 0, RGB(0, 0, 0)};
    FontSpec FolderFont{"Arial", 9, fsBold | fsItalic, RGB(0, 0, 0)};
    FontSpec ClipFont{"Arial", 9, fsBold, RGB(0, 0, 0)};
    // Application-control values and fonts, in chunk order.
    std::array<int32_t, kThemeAppFields> AppValues{};
    std::array<FontSpec, kThemeAppFonts> AppFonts{};
    TColor ClipFontBackground = RGB(255, 255, 255);
    int32_t LinkedBorder = 9;
    uint8_t UseFontBackground = 1;

    friend bool operator==(const ThemeFields&, const ThemeFields&) = default;
};

// Application-control fields are numbered from 75 on, as the chunk lists them.
inline constexpr int32_t kFirstAppField = 75;
bool IsAppFontField(int32_t field);
// Where an application-control value or font sits among the theme's values or fonts.
int32_t AppSlot(int32_t field);
// The application-control fields into the kit's look and back, each into the setting of its role.
void ApplyToKit(const ThemeFields& fields, TKitLook& kit);
void TakeFromKit(ThemeFields& fields, TKitLook& kit);
// The card-control and rack-panel fields into the rack's panel colours and back.
void ApplyToCardPanels(const ThemeFields& fields, TCardPanelColors& colours);
void TakeFromCardPanels(ThemeFields& fields, TCardPanelColors& colours);
// The clip-editor fields into the colour set the clip editors paint with, and back.
void ApplyClipEditorColours(const ThemeFields& fields, TMirelColors& colours);
void TakeClipEditorColours(ThemeFields& fields, const TMirelColors& colours);

// Each channel plus the amount, limited to 0..255.
TColor LightenColor(TColor colour, int32_t amount);

class TSeqTheme {
public:
    // With a folder, the theme takes its state file from there and leaves it there when it goes.
    explicit TSeqTheme(std::string folder = {});
    ~TSeqTheme();
    TSeqTheme(const TSeqTheme&) = delete;
    TSeqTheme& operator=(const TSeqTheme&) = delete;

    const ThemeFields& Fields() const { return fields_; }
    // The track command font in italics at 8 points, for the port lines.
    const FontSpec& SmallFont() const { return smallFont_; }
    const std::string& Folder() const { return folder_; }
    std::string StateFile() const;
    std::string PresetFile(const std::string& name) const;

    template <typename T> void Set(T ThemeFields::*field, const T& value)
    {
        fields_.*field = value;
        Changed();
    }
    // Every field at once, in one change.
    void Assign(const ThemeFields& fields);

    void BeginUpdate() { ++updates_; }
    void EndUpdate();
    void Changed();
    void ResetDefaults();
    void AdjustBrightness(int32_t amount, bool multiply, bool weighted);

    // 0 when the stream does not hold a theme there (the stream is put back); throws EReadError
    // on a damaged chunk and leaves the theme as it was.
    int64_t ReadFromStream(TStream& s);
    int64_t WriteToStream(TStream& s) const;
    // 0 when the file does not exist.
    int64_t LoadFromFile(const std::string& fileName);
    // Atomic: a failed save leaves the old file; false then.
    bool SaveToFile(const std::string& fileName) const;

    // After every change outside an update: the arrangement repaints on it.
    std::function<void()> OnChange;
    // After the kit's look, the card panels and the clip editors' colour set took the
    // application-control fields: the kit's controls repaint.
    std::function<void()> OnApply;
    int32_t ChangeCount = 0;

private:
    ThemeFields fields_;
    FontSpec smallFont_;
    std::string folder_;
    int32_t updates_ = 0;
};

} // namespace song
