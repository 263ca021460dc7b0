/*
 * Builds a fixed table that ties each dialog control to one entry of the theme, then moves values
 * between those entries and two arrays that share the table's index. Loading copies the theme's
 * fields, reads each entry through a variant visitor and converts it to what the control shows.
 * Applying runs the other way and assigns the whole set of fields back in one update. Commands
 * that change the theme directly reload the arrays afterwards, so edits that were set but not
 * applied are dropped there. Choosing a font instead applies the pending edits along with the new
 * font.
 */
#include "views/theme_edit_model.h"

#include <algorithm>
#include <array>
#include <filesystem>

#include "foundation/file_utils.h"
#include "foundation/text_conversions.h"
#include "platform/user_interface.h"
#include "widgets/kit_look.h"

namespace views {

// The position in this list is the number the theme stores, "INVERT" being 0 and "WHITE" 16.
// Reordering the items would change the meaning of stored values.
const char* const kRasterOpItems[kRasterOpCount] = {
    "INVERT",      "BLACK",   "NOTMERGEPEN", "MASKNOTPEN", "NOTCOPYPEN", "MASKPENNOT",
    "NOT",         "XORPEN",  "NOTMASKPEN",  "MASKPEN",    "NOTXORPEN",  "NOP",
    "MERGENOTPEN", "COPYPEN", "MERGEPENNOT", "MERGEPEN",   "WHITE",
};

namespace {

using F = song::ThemeFields;
using Kind = ThemeControlKind;

// Four card groups of ten fields start at 137 and fill 137 to 176, so the rack panel follows
// directly at 177. Changing one of these numbers means checking the other two.
constexpr int32_t kFirstCardField = 137, kCardFieldsEach = 10, kRackPanelField = 177;
// Includes the dot, so a leading "*" turns it into a complete search pattern.
constexpr const char* kPresetExtension = ".sqt";

// Builds the table group by group, in the dialog's order.
struct TableBuilder {
    // Rows stay in the order they are added, and a row's position becomes the control number used
    // throughout the model.
    std::vector<ThemeControl> rows;
    // The group caption and the plain flag are copied into the rows added after them, so they hold
    // until the next Group call or a direct change.
    const char* group = "";
    bool plain = true;

    // Sets the plain flag on every call, so a group that turned it off can't affect the next one.
    // A group whose colours are kept as chosen has to pass false.
    void Group(const char* caption, bool plainRgb = true) { group = caption, plain = plainRgb; }
    // The row keeps the bare pointers it is given, so captions and names must live as long as the
    // table; string literals do. The type of the entry picks the variant alternative, and with it
    // the overload that later reads and writes it.
    void Add(const char* caption, const char* name, Kind kind, ThemeEntry entry, const char* shownIn = nullptr)
    {
        rows.push_back({group, caption, name, kind, entry, plain, shownIn});
    }
    void Colour(const char* caption, const char* name, ThemeEntry entry) { Add(caption, name, Kind::Colour, entry); }
    void Check(const char* caption, const char* name, uint8_t F::*entry) { Add(caption, name, Kind::Check, entry); }
    void Font(const char* caption, const char* button, ThemeEntry entry, const char* shownIn)
    {
        Add(caption, button, Kind::Font, entry, shownIn);
    }
    void Amount(const char* caption, const char* name, ThemeEntry entry) { Add(caption, name, Kind::Amount, entry); }
    // Colours, amounts and border settings of the application controls all become AppValue entries
    // in one integer array. Only the kind tells how such a number is shown and stored.
    void App(const char* caption, const char* name, Kind kind, int32_t field)
    {
        Add(caption, name, kind, AppValue{field});
    }
    void AppColour(const char* caption, const char* name, int32_t field) { App(caption, name, Kind::Colour, field); }
    // The field number names a whole font. The FontColour row beside it takes the same number and
    // edits only that font's colour.
    void AppFontRow(const char* caption, const char* button, int32_t field, const char* shownIn)
    {
        Font(caption, button, AppFont{field}, shownIn);
    }
    // Font colours are plain RGB values in every group.
    void FontColour(const char* caption, const char* name, int32_t field)
    {
        // Adds the row itself because Add would copy the group's plain flag, and a font colour
        // needs true even in a group that passed false.
        rows.push_back({group, caption, name, Kind::Colour, AppFontColour{field}, true, nullptr});
    }
};

// The four button groups share their rows.
struct ButtonGroup {
    const char* Group;
    std::array<const char*, 14> Names; // colour, hover, BR, TL, font button, hover font button, font edit,
                                       // hover font edit, font colour, hover font colour, border option,
                                       // border width, gradient, hover gradient
    std::array<int32_t, 10> Fields;    // colour, hover, BR, TL, font, hover font, border option, border
                                       // width, gradient, hover gradient
};

// Names and fields do not run in parallel. Each of the two fonts takes three names (button, edit,
// colour) but one field, so from the border option on a name's index is four above its field's:
// n[10] goes with f[6]. In "QCButton", f[4] is 90, and both "QuickButtonX4" and
// "cmqcButtonFontColor" work on font 90.
void AddButtonGroup(TableBuilder& t, const ButtonGroup& g)
{
    const auto& n = g.Names;
    const auto& f = g.Fields;
    t.Group(g.Group);
    t.AppColour("Color", n[0], f[0]);
    t.AppColour("Hover", n[1], f[1]);
    t.AppColour("Bottom/Right", n[2], f[2]);
    t.AppColour("Top/Left", n[3], f[3]);
    t.AppFontRow("Font", n[4], f[4], n[6]);
    t.FontColour("Font Color", n[8], f[4]);
    t.AppFontRow("Font-Hover", n[5], f[5], n[7]);
    t.FontColour("Hover Color", n[9], f[5]);
    t.App("Border Option", n[10], Kind::BorderOption, f[6]);
    t.App("Border Width", n[11], Kind::BorderWidth, f[7]);
    t.App("Gradient", n[12], Kind::Amount, f[8]);
    t.App("Hover Gradient", n[13], Kind::Amount, f[9]);
}

// The card-control groups: ten entries from their first field on, in the theme's order
// background, foreground, top/left, bottom/right, gradient, fader background, fader
// foreground, fader pen, border option, border width.
void AddCardGroup(TableBuilder& t, const char* group, int32_t index, const std::array<const char*, 10>& n)
{
    // For index 2 the base is 137 + 2 * 10 = 157, which puts the gradient at 161 and the border
    // width at 166.
    const int32_t b = kFirstCardField + index * kCardFieldsEach;
    t.Group(group, false);
    // The rows follow the dialog while the offsets follow the theme, so the offsets jump. The
    // names in n are in row order: n[1] is the gradient at offset 4, and n[8] the fader foreground
    // at offset 6.
    t.AppColour("Background", n[0], b);
    t.App("Gradient", n[1], Kind::Amount, b + 4);
    t.AppColour("Foreground", n[2], b + 1);
    t.AppColour("TopLeft", n[3], b + 2);
    t.AppColour("BottomRight", n[4], b + 3);
    t.AppColour("FaderBK", n[5], b + 5);
    t.App("Border Option", n[6], Kind::BorderOption, b + 8);
    t.App("Border Width", n[7], Kind::BorderWidth, b + 9);
    t.AppColour("FaderFG", n[8], b + 6);
    t.AppColour("FaderPen", n[9], b + 7);
}

// The arrangement window: timeline, clips, selection, scrollbars, general and folders.
void AddArrangementGroups(TableBuilder& t)
{
    t.Group("Timeline");
    t.Colour("Background", "cmbxTimelineBG", &F::TimelineBackground);
    t.Colour("Foreground", "cmbxTimelineFG", &F::TimelineForeground);
    t.Font("Font", "Button2", &F::TimelineFont, "edtTimelineFont");
    t.Colour("Font Color", "cmbxTimelineText", &F::TimelineFontColor);
    t.Check("Gradients", "cbxGradientTimeline", &F::TimelineGradients);

    t.Group("Clips");
    t.Colour("Background", "cmbxClipBg", &F::ClipBackground);
    t.Colour("Events", "cmbxClipFG", &F::ClipEvents);
    t.Font("Font", "QuickButtonX1", &F::ClipFont, "edtClipsFont");
    t.Colour("Font Color", "cmbxClipText", &F::ClipFontColor);
    t.Colour("Top/Left", "cmbxClipTopLeft", &F::ClipTopLeft);
    t.Colour("Bottom/Right", "cmbxClipBottomRight", &F::ClipBottomRight);
    t.Colour("Audio", "cmbxClipAudio", &F::ClipAudio);
    // Turns the conversion to plain RGB off for the next colour alone, within a group that
    // otherwise uses it.
    t.plain = false;
    t.Colour("Font BK", "cmbxClipsFontBK", &F::ClipFontBackground);
    // Puts the group's setting back. Stored looks at the flag for colour rows only, so it matters
    // to a colour added below this point.
    t.plain = true;
    t.Add("Linked Border", "cmbxClipsLinkBorder", Kind::RasterOp, &F::LinkedBorder);
    t.Check("Gradients", "cbxGradientClips", &F::ClipGradients);
    t.Check("Show Events", "cbxShowClipEvents", &F::ShowEvents);
    t.Check("Show Audio ", "cbxShowClipAudio", &F::ShowAudio);
    t.Check("Use Font BK", "cbxUseClipsFontBK", &F::UseFontBackground);

    t.Group("Selection");
    t.Add("Type", "cmbxSelMode", Kind::RasterOp, &F::SelectionType);
    t.Colour("Color", "cmbxSelColor", &F::SelectionColor);

    t.Group("Scrollbars");
    t.Colour("Scroll Background", "cmbxScrollBg", &F::ScrollBackground);
    t.Colour("Scroll Thumb", "cmbxScrollThumb", &F::ScrollThumb);
    t.Colour("Button Foreground", "cmbxBtnFg", &F::ScrollButtonForeground);
    t.Colour("Button Background", "cmbxBtnBG", &F::ScrollButtonBackground);
    t.Colour("Top/Left", "cmbxBtnTopLeft", &F::ScrollTopLeft);
    t.Colour("Bottom/Right", "cmbxBtnBottomRight", &F::ScrollBottomRight);

    t.Group("General");
    t.Colour("Tracks Background", "cmbxTracksBG", &F::GeneralTracksBackground);
    t.Colour("Tracks Cmd Background", "cmbxTracksCmdBG", &F::GeneralCommandBackground);
    t.Check("Gradients", "cbxGradientTracks", &F::GeneralTracksGradients);
    t.Check("Gradient Cmd", "cbxGradientTracksCmd", &F::GeneralCommandGradient);
    // The entry means "gradients on" while the box means "off": a stored 1 leaves the box clear,
    // and ticking the box stores 0.
    t.Add("All Gradients Off", "cbxNoGradients", Kind::InverseCheck, &F::GradientsOn);

    t.Group("Folders");
    t.Colour("Background", "cmbxFolderBg", &F::FolderBackground);
    t.Colour("Foreground", "cmbxFolderFG", &F::FolderForeground);
    t.Colour("Cmd Backgound", "cmbxFolderCmdBG", &F::FolderCommandBackground);
    t.Colour("Cmd Foregound", "cmbxFolderCmdFG", &F::FolderCommandForeground);
    t.Font("Cmd Font", "QuickButtonX3", &F::FolderFont, "edtFolderCmdFont");
    t.Colour("Cmd Font Color", "cmbxFolderCmdText", &F::FolderCommandFontColor);
    t.Colour("Master Hint Text", "cmbxMasterCmdText", &F::MasterHintText);
    t.Check("Gradients", "cbxGradientFolder", &F::FolderGradients);
    t.Check("Gradient Cmd", "cbxGradientFolderCmd", &F::FolderCommandGradient);
}

// Track buttons, the toolbars and the track rows.
void AddTrackGroups(TableBuilder& t)
{
    t.Group("Track Cmd Buttons");
    t.Colour("Mute", "cmbxMute", &F::MuteColor);
    t.Colour("Mute Text", "cmbxMuteText", &F::MuteText);
    t.Colour("Solo", "cmbxSolo", &F::SoloColor);
    t.Colour("Solo Text", "cmbxSoloText", &F::SoloText);
    t.Colour("Record", "cmbxRecord", &F::RecordColor);
    t.Colour("Record Text", "cmbxRecordText", &F::RecordText);
    t.Colour("Select", "cmbxSelect", &F::SelectColor);
    t.Colour("Select Text", "cmbxSelectText", &F::SelectText);

    t.Group("Toolbar Buttons");
    t.Colour("Foreground", "cmbxToolCmdFg", &F::ButtonForeground);
    t.Colour("Background", "cmbxToolCmdBg", &F::ButtonBackground);
    t.Colour("Bottom/Right", "cmbxToolCmdBottomRight", &F::ButtonBottomRight);
    t.Colour("Top/Left", "cmbxToolCmdTopLeft", &F::ButtonTopLeft);
    t.Check("Gradients", "cbxGradientToolCmd", &F::ButtonGradients);

    t.Group("Toolbar");
    t.Colour("Background", "cmbxToolBarBg", &F::ToolbarBackground);
    t.Colour("Bottom/Right", "cmbxToolBarBottomRight", &F::ToolbarBottomRight);
    t.Colour("Top/Left", "cmbxToolBarTopLeft", &F::ToolbarTopLeft);
    t.Check("Gradients", "cbxGradientToolbar", &F::ToolbarGradients);

    t.Group("Active Toolbar Buttons");
    t.Colour("Foreground", "cmbxToolCmdSelFg", &F::ActiveForeground);
    t.Colour("Background", "cmbxToolCmdSelBg", &F::ActiveBackground);
    t.Colour("Bottom/Right", "cmbxToolCmdSelBottomRight", &F::ActiveBottomRight);
    t.Colour("Top/Left", "cmbxToolCmdSelTopLeft", &F::ActiveTopLeft);

    t.Group("Tracks");
    t.Colour("Background", "cmbxTrackBg", &F::TrackBackground);
    t.Colour("Foreground", "cmbxTrackFg", &F::TrackForeground);
    t.Colour("Cmd Backgound", "cmbxTrackCmdBG", &F::TrackCommandBackground);
    t.Colour("Cmd Foregound", "cmbxTrackCmdFG", &F::TrackCommandForeground);
    t.Font("Cmd Font", "QuickButtonX2", &F::TrackFont, "edtTracksCmdFont");
    t.Colour("Cmd Font Color", "cmbxTracksCmdText", &F::TrackCommandFontColor);
    // Calls Add directly because this amount names a label for its value; the Amount and App
    // helpers leave ShownIn null.
    t.Add("Alternate By", "tbAlternateAmt", Kind::Amount, &F::AlternateBy, "lblAlternateBy");
    t.Colour("Vol Fader BK", "cmbxVolFaderBg", &F::VolumeBackground);
    t.Colour("Vol Fader FG", "cmbxVolFaderFg", &F::VolumeForeground);
    t.Colour("Pan Fader BK", "cmbxPanFaderBg", &F::PanBackground);
    t.Colour("Pan Fader FG", "cmbxPanFaderFg", &F::PanForeground);
    t.Colour("Amp Fader BK", "cmbxAmpFaderBg", &F::AmpBackground);
    t.Colour("Amp Fader FG", "cmbxAmpFaderFg", &F::AmpForeground);
    t.Check("Gradients", "cbxGradientTrack", &F::TrackGradients);
    t.Check("Gradient Cmd", "cbxGradientTrackCmd", &F::TrackCommandGradient);
    t.Check("Alternate Tracks", "cbxAlternateTracks", &F::AlternateTracks);
}

// The four kinds of quick buttons.
void AddButtonGroups(TableBuilder& t)
{
    // The third and fourth numbers are bottom/right and then top/left, while the theme numbers
    // them the other way round, hence 89 before 88. The other three groups have the same swap.
    AddButtonGroup(
        t, {"QCButton",
            {"cmqcButton", "cmqcButtonHover", "cmqcButtonBottomRight", "cmqcButtonTopLeft", "QuickButtonX4",
             "QuickButtonX5", "QCbuttonFont", "QCbuttonHoverFont", "cmqcButtonFontColor", "cmqcButtonHoverFontColor",
             "cmQCButtonBorderOpt", "cmQCButtonBorderWidth", "cmQCButtonGrad", "cmQCButtonGradHover"},
            {86, 87, 89, 88, 90, 92, 123, 85, 127, 130}});
    AddButtonGroup(t, {"QCToolButton",
                       {"cmqcToolButton", "cmqcToolButtonHover", "cmqcToolButtonBottomRight", "cmqcToolButtonTopLeft",
                        "QuickButtonX10", "QuickButtonX11", "QCToolButtonFont", "QCToolButtonHoverFont",
                        "cmqcToolButtonFontColor", "cmqcToolButtonHoverFontColor", "cmQCToolButtonBorderOpt",
                        "cmQCToolButtonBorderWidth", "cmQCToolButtonGrad", "cmQCToolButtonGradHover"},
                       {100, 101, 103, 102, 104, 105, 125, 99, 129, 132}});
    // Fonts 91 and 93 interleave with fonts 90 and 92 of "QCButton". The numbers can't be worked
    // out from a first field as for the cards, so each one is listed.
    AddButtonGroup(t, {"QCButton2",
                       {"cmqcButton2", "cmqcButton2Hover", "cmqcButton2BottomRight", "cmqcButton2TopLeft",
                        "QuickButtonX8", "QuickButtonX9", "QCbutton2Font", "QCButton2HoverFont", "cmqcButton2FontColor",
                        "cmqcButton2HoverFontColor", "cmQCButton2BorderOpt", "cmQCButton2BorderWidth",
                        "cmQCbutton2Grad", "cmQCbutton2GradHover"},
                       {95, 96, 98, 97, 91, 93, 124, 94, 128, 131}});
    AddButtonGroup(t, {"Button3",
                       {"cmQCButton3", "cmQCButton3Hover", "CMQCButton3BottomRight", "CMQCButton3TopLeft",
                        "QuickButtonX14", "QuickButtonX15", "QCButton3Font", "QCButton3HoverFont",
                        "cmQCButton3FontColor", "cmQCButton3HoverFontColor", "cmQCButton3BorderOpt",
                        "cmQCButton3BorderWidth", "cmQCButton3Grad", "cmQCButton3GradHover"},
                       {206, 207, 209, 208, 135, 136, 210, 205, 211, 212}});
}

// Windows, track bars and the application and tool panels.
void AddPanelGroups(TableBuilder& t)
{
    t.Group("QCWindow");
    t.AppColour("Color", "cmqcWindow", 108);
    // Field 109 appears here and in the next row on purpose: this row replaces the font, the next
    // one its colour.
    t.AppFontRow("Font", "QuickButtonX12", 109, "QCWindowFont");
    t.FontColour("Font Color", "cmqcWindowFontColor", 109);
    t.App("Gradient", "cmQCWindowGrad", Kind::Amount, 133);

    t.Group("QCValueWindow");
    t.AppColour("Color", "cmqcValueWindow", 106);
    t.AppFontRow("Font", "QuickButtonX13", 107, "QCvalueWindowFont");
    t.FontColour("Font Color", "cmqcValueWindowFontColor", 107);
    t.App("Gradient", "cmQCValueWindowGrad", Kind::Amount, 134);

    t.Group("QCTrack");
    t.AppColour("Trackbar", "cmqcTrackBar", 111);
    t.AppColour("ThumbLight", "cmqcTrackThumbBorderlight", 113);
    t.AppColour("Thumb", "cmqcTrackThumbColor", 112);
    t.AppColour("ThumbDark", "cmqcTrackThumbBorderDark", 114);
    t.AppColour("BorderLight", "cmqcTrackBorderLight", 116);
    t.AppColour("BorderDark", "cmqcTrackBorderDark", 115);
    t.App("Border Option", "cmQCtrackBorderOpt", Kind::BorderOption, 118);
    t.App("Border Width", "cmQCTrackBorderWidth", Kind::BorderWidth, 110);
    t.App("Gradient", "cmQCTrackGrad", Kind::Amount, 117);

    t.Group("Application Panels");
    t.AppColour("BackgroundDK", "cmQCBackgroundDK", 76);
    t.AppColour("Background", "cmQCBackground", 77);
    t.AppColour("Bottom/Right", "cmQCbackgroundBottomRight", 79);
    t.AppColour("Top/Left", "cmqcbackgroundTopLeft", 78);
    t.App("Gradient", "cmQCBackgroundGrad", Kind::Amount, 75);
    t.AppFontRow("BK Font", "QuickButtonX6", 80, "QCBKFont");
    t.FontColour("BK Font Color", "cmqcBackgroundFontColor", 80);
    t.App("Border Option", "cmBackgroundBorderOpt", Kind::BorderOption, 120);
    t.App("Border Width", "cmBackgroundBorderWidth", Kind::BorderWidth, 119);

    t.Group("Tool Panels");
    t.AppColour("Background2", "cmQCbackground2", 81);
    t.AppColour("BK2 Top/Left", "cmqcbackground2topleft", 82);
    t.AppColour("BK2 Bottom/Right", "cmqcbackground2bottomright", 83);
    t.App("Border Option", "cmBackground2BorderOpt", Kind::BorderOption, 122);
    t.App("Border Width", "cmBackground2BorderWidth", Kind::BorderWidth, 121);
    t.AppFontRow("BK2 Font", "QuickButtonX7", 84, "QCBk2Font");
    t.FontColour("BK2 Font Color", "cmqcBackground2FontColor", 84);
    t.App("Gradient", "cmQCBackground2Grad", Kind::Amount, 126);
}

// The rack: card controls and the synth panel.
void AddRackGroups(TableBuilder& t)
{
    AddCardGroup(t, "Synth Effect Control", 0,
                 {"cmQCEffectBK", "cmQCEffectGrad", "cmQCEffectFG", "cmQCeffectTopLeft", "cmQCeffectBottomRight",
                  "cmQCEffectFaderBK", "cmQCEffectBorderOpt", "cmQCEffectBorderWidth", "cmQCEffectFaderFG",
                  "cmQCeffectFaderPen"});
    AddCardGroup(t, "Synth Instrument Control", 1,
                 {"cmQCSynthBK", "cmQCSynthGrad", "cmQCSynthFG", "cmQCSynthTopLeft", "cmQCSynthBottomRight",
                  "cmQCSynthFaderBK", "cmQCSynthBorderOpt", "cmQCSynthBorderWidth", "cmQCSynthFaderFG",
                  "cmQCSynthFaderPen"});
    AddCardGroup(t, "Synth Master Control", 2,
                 {"cmQCMasterBK", "cmQCmasterGrad", "cmQCmasterFG", "cmQCmasterTopLeft", "cmQCMasterBottomRight",
                  "cmQCMasterFaderBK", "cmQCmasterBorderOpt", "cmQCmasterBorderWidth", "cmQCmasterFaderFG",
                  "cmQCMasterFaderPen"});
    // The last card group takes fields 167 to 176. A fifth one would run into the synth panel's
    // fields.
    AddCardGroup(t, "Synth MIDI Control", 3,
                 {"cmQCMIDIBK", "cmQCMIDIGrad", "cmQCMIDIFG", "cmQCMIDITopLeft", "cmQCMIDIBottomRight",
                  "cmQCMIDIFAderBK", "cmQCMIDIBorderOpt", "cmQCMIDIBorderWidth", "cmQCMIDIFaderFG",
                  "cmQCMIDIFaderPen"});

    t.Group("Synth Panel", false);
    t.AppColour("Background", "cmQCSynthPanelBK", kRackPanelField);
    // The gradient is the last of the panel's nine fields, 177 + 8 = 185, though the dialog shows
    // it second. The clip editor's fields begin right after it, at 186.
    t.App("Gradient", "cmQCSynthPanelGrad", Kind::Amount, kRackPanelField + 8);
    t.AppColour("Foreground", "cmQCSynthPanelFG", kRackPanelField + 1);
    t.AppColour("Arrow", "cmQCSynthPanelArrow", kRackPanelField + 2);
    t.AppColour("ArrowX", "cmQCSynthPanelArrowX", kRackPanelField + 3);
    t.AppColour("Line", "cmQCSynthPanelLine", kRackPanelField + 4);
    t.AppColour("MIDIArrow", "cmQCSynthPanelMIDIArrow", kRackPanelField + 5);
    t.AppColour("MIDIArrowX", "cmQCSynthPanelMIDIArrowX", kRackPanelField + 6);
    t.AppColour("MIDILine", "cmQCSynthPanelMIDILine", kRackPanelField + 7);
}

// The clip editor, up-down buttons and check boxes.
void AddEditorGroups(TableBuilder& t)
{
    // The group covers fields 186 to 204 once each, in the dialog's order and not by number.
    t.Group("Clip Editor", false);
    t.AppColour("Background", "cmQCLbackground", 186);
    t.App("Gradient", "cmQCLGrad", Kind::Amount, 193);
    t.AppColour("Note", "cmqcLNote", 187);
    t.AppColour("Note-Press", "cmqclNoteMouseDown", 188);
    t.AppColour("Major Lines", "cmQCLMajorLines", 189);
    t.AppColour("Minor Lines", "cmqclMinorLines", 190);
    t.AppColour("Ebony", "cmqcLEbony", 191);
    t.AppColour("Ivory", "cmQCLIvory", 192);
    t.App("Legend Gradient", "cmQCLLegendGrad", Kind::Amount, 200);
    t.AppColour("Tempo Line", "cmQCLTempoLine", 194);
    t.AppColour("CC Line", "cmQCLCCLine", 195);
    t.AppColour("Note Edge", "cmQCLNoteEdge", 196);
    t.AppColour("Note Top Left", "cmQCLNoteTopLeft", 197);
    t.AppColour("Note Bottom Right", "cmQCLNoteBottomRight", 198);
    t.App("Note Border Option", "cmQCLNoteBorderOpt", Kind::BorderOption, 199);
    t.App("Note Gradient", "cmQCLNoteGrad", Kind::Amount, 201);
    t.App("Ebony Gradient", "cmQCLEbonyGrad", Kind::Amount, 204);
    t.App("Time Gradient", "cmQCLTimeGrad", Kind::Amount, 203);
    t.AppColour("Ebony Pen", "cmQCLEbonyPen", 202);

    t.Group("QCValueUpDown", false);
    t.AppColour("UpDownBK", "cmQCUpDownBK", 222);
    t.AppColour("UpDownFG", "cmQCUpDownFG", 223);
    t.AppColour("Top/Left", "cmQCUpDownTopLeft", 224);
    t.AppColour("Bottom/Right", "cmQCUpDownBottomRight", 225);
    t.App("Border Option", "cmQCupDownBorderOpt", Kind::BorderOption, 226);

    // These rows use fields 213 to 221, just below those of the up-down group above. The order of
    // the groups is the dialog's as well.
    t.Group("QCCheckBox", false);
    t.AppColour("Checked", "cmQCCheckYes", 214);
    t.AppColour("Foreground", "cmQCCheckFG", 217);
    t.AppColour("Top/Left", "cmQCCheckTopLeft", 218);
    t.AppColour("Bottom/Right", "cmQCCheckBottomRight", 219);
    t.App("Border Option", "cmQCCheckBorderOpt", Kind::BorderOption, 220);
    t.AppColour("Unchecked", "cmQCCheckNo", 215);
    t.AppColour("Indeterminate", "cmQCCheckMaybe", 216);
    t.App("Border Width", "cmQCCheckBorderWidth", Kind::BorderWidth, 221);
    t.AppColour("Disabled", "cmQCCheckDisabled", 213);
}

// The order of these calls fixes the control numbers. Moving a group renumbers the controls after
// it, so code should find a control by name and not by a written-out number.
std::vector<ThemeControl> BuildTable()
{
    TableBuilder t;
    AddArrangementGroups(t);
    AddTrackGroups(t);
    AddButtonGroups(t);
    AddPanelGroups(t);
    AddRackGroups(t);
    AddEditorGroups(t);
    return t.rows;
}

// Reads and writes one entry of the theme's fields as the integer a control shows.
struct EntryValue {
    // Refers to the caller's fields without copying them, so the visitor must not outlive them.
    const F& f;
    int32_t operator()(TColor F::*m) const { return int32_t(f.*m); }
    int32_t operator()(uint8_t F::*m) const { return f.*m; }
    int32_t operator()(int32_t F::*m) const { return f.*m; }
    // std::visit needs an overload for each alternative, so fonts answer 0 here. Their real
    // content travels through FontOf and the font array.
    int32_t operator()(FontSpec F::*) const { return 0; }
    // AppSlot turns the field number into an array index. The raw number must not be used as an
    // index.
    int32_t operator()(AppValue v) const { return f.AppValues[size_t(song::AppSlot(v.field))]; }
    int32_t operator()(AppFont) const { return 0; }
    int32_t operator()(AppFontColour v) const { return int32_t(f.AppFonts[size_t(song::AppSlot(v.field))].Color); }
};

struct StoreValue {
    F& f;
    // Already in the theme's form: Stored has converted it before the visitor is built.
    int32_t value;
    void operator()(TColor F::*m) const { f.*m = TColor(value); }
    // Narrows to eight bits. Check box rows arrive as 0 or 1 and so fit.
    void operator()(uint8_t F::*m) const { f.*m = uint8_t(value); }
    void operator()(int32_t F::*m) const { f.*m = value; }
    void operator()(FontSpec F::*) const {}
    void operator()(AppValue v) const { f.AppValues[size_t(song::AppSlot(v.field))] = value; }
    void operator()(AppFont) const {}
    // Changes only the colour and leaves the rest of the font as Apply's first pass wrote it.
    void operator()(AppFontColour v) const { f.AppFonts[size_t(song::AppSlot(v.field))].Color = TColor(value); }
};

// The pointer leads into f and is valid only as long as f is. A font colour entry gives null
// although it belongs to a font: its row has no font of its own in the array, and treating it as
// one would let Apply copy an empty font over the real one.
FontSpec* FontOf(F& f, const ThemeEntry& e)
{
    if (auto* m = std::get_if<FontSpec F::*>(&e)) return &(f.**m);
    if (auto* a = std::get_if<AppFont>(&e)) return &f.AppFonts[size_t(song::AppSlot(a->field))];
    return nullptr;
}

// Brings a stored number into the range its control can show. Because Apply writes back what is
// shown, an out-of-range entry is changed by loading and applying even if nobody touched it: a
// border width of 9 shows as 5 and is then stored as 5.
int32_t Shown(const ThemeControl& c, int32_t stored)
{
    switch (c.Kind) {
    case Kind::Check:
        // Any non-zero value counts as ticked, so a stored 7 shows as 1 and goes back as 1.
        return stored != 0;
    case Kind::InverseCheck:
        return stored == 0;
    case Kind::Amount:
        // Limits both ends: 250 shows as 100 and -250 as -100.
        return std::clamp(stored, -kAmountLimit, kAmountLimit);
    case Kind::BorderWidth:
        return std::clamp(stored, 0, kBorderWidthCount - 1);
    case Kind::BorderOption:
        // The control works with a position among the shade choices and the theme with a
        // percentage; Stored makes the opposite conversion.
        return ShadePercentToIndex(stored);
    case Kind::RasterOp:
        return std::clamp(stored, 0, kRasterOpCount - 1);
    default:
        return stored;
    }
}

// The reverse of Shown for checks, inverse checks and border options. It does not limit ranges, so
// amounts, border widths and raster codes given to SetValue must already be in range.
int32_t Stored(const ThemeControl& c, int32_t shown)
{
    switch (c.Kind) {
    case Kind::Colour:
        // ColorToRGB replaces a system colour with its present RGB value, so the stored colour no
        // longer follows the system's settings. Rows without the flag keep the system colour
        // itself.
        return int32_t(c.PlainRgb ? ColorToRGB(TColor(shown)) : TColor(shown));
    case Kind::Check:
        return shown != 0;
    case Kind::InverseCheck:
        return shown == 0;
    case Kind::BorderOption:
        return ShadeIndexToPercent(shown);
    default:
        return shown;
    }
}

} // namespace

// ---- ThemeEditModel ----

ThemeEditModel::ThemeEditModel(song::TSeqTheme& theme)
    : theme_(theme), values_(Controls().size()), fonts_(Controls().size())
{
    // The arrays already have one element per table row, which LoadControls relies on, since it
    // assigns by index and never grows them. The theme is held by reference and must outlive the
    // model.
    LoadControls();
}

// The table is built on the first call and then shared by all models, so control numbers and
// references to rows stay valid while the program runs.
const std::vector<ThemeControl>& ThemeEditModel::Controls()
{
    static const std::vector<ThemeControl> table = BuildTable();
    return table;
}

// Takes the first exact match, and case counts: the names mix "cmqc", "cmQC" and "CMQC".
// "Button2", for example, gives 2, the third row of the table.
int32_t ThemeEditModel::IndexOf(std::string_view name)
{
    const auto& t = Controls();
    for (size_t i = 0; i < t.size(); ++i)
        if (name == t[i].Name) return int32_t(i);
    return -1;
}

void ThemeEditModel::LoadControls()
{
    // Works on a copy of the fields, so all controls are read from one state of the theme.
    F f = theme_.Fields();
    const auto& t = Controls();
    for (size_t i = 0; i < t.size(); ++i) {
        // Only font rows fill their element of the font array; in other rows it stays as
        // constructed.
        if (const FontSpec* font = FontOf(f, t[i].Entry)) fonts_[i] = *font;
        values_[i] = Shown(t[i], std::visit(EntryValue{f}, t[i].Entry));
    }
}

void ThemeEditModel::Apply()
{
    // Starts from the theme's current fields and not from empty ones, so entries without a control
    // keep their values.
    F f = theme_.Fields();
    const auto& t = Controls();
    // Fonts first: the colour boxes beside them then set their colours.
    for (size_t i = 0; i < t.size(); ++i)
        if (FontSpec* font = FontOf(f, t[i].Entry)) *font = fonts_[i];
    // Must come after the font pass. For font 90, "QuickButtonX4" first writes the whole font with
    // its old colour, then "cmqcButtonFontColor" sets the new one. The other way round, the old
    // colour would win.
    for (size_t i = 0; i < t.size(); ++i)
        if (t[i].Kind != Kind::Font) std::visit(StoreValue{f, Stored(t[i], values_[i])}, t[i].Entry);
    // The bracket makes the theme treat the assignment as a single change.
    theme_.BeginUpdate();
    theme_.Assign(f);
    theme_.EndUpdate();
}

bool ThemeEditModel::ChooseFont(int32_t control, const std::function<bool(FontSpec& font)>& fontDialog)
{
    // Ends the update on every way out: a row without a font, a cancelled dialog, an exception
    // from the dialog or success.
    struct Bracket {
        song::TSeqTheme& t;
        ~Bracket() { t.EndUpdate(); }
    } bracket{theme_};
    // The update stays open while the dialog is up, and Apply's own pair runs inside it.
    theme_.BeginUpdate();
    F f = theme_.Fields();
    // Reads the font from the theme and not from the font array. An index outside the table,
    // negative ones included, throws std::out_of_range.
    const FontSpec* current = FontOf(f, Controls().at(size_t(control)).Entry);
    // A row that holds no font, such as a font colour, returns here without the dialog being
    // shown, with the same result as a cancel.
    if (!current) return false;
    const TColor remembered = current->Color;
    // The dialog edits a copy, so cancelling leaves both the theme and the arrays as they were.
    FontSpec chosen = *current;
    if (!fontDialog(chosen)) return false;
    // Drops any colour picked in the dialog, because colours have their own controls.
    chosen.Color = remembered;
    fonts_[size_t(control)] = chosen;
    // Writes all controls, so values set earlier but not yet applied reach the theme together with
    // the font.
    Apply();
    return true;
}

std::vector<std::string> ThemeEditModel::PresetNames() const
{
    std::vector<std::string> files, names;
    // With an empty folder the pattern would be just "*.sqt" and would search the current
    // directory.
    if (theme_.Folder().empty()) return names;
    ListFiles(files, (std::filesystem::path(theme_.Folder()) / (std::string("*") + kPresetExtension)).string());
    for (const std::string& file : files)
        names.push_back(fnd::TrimBlanks(FileNameNoExt(file)));
    // Compares character codes, so capitals sort before small letters: "Zebra" comes before
    // "apple".
    std::sort(names.begin(), names.end());
    return names;
}

// True means that the preset's file was there. If reading it throws, the user gets a message and
// the result is still true, so callers can't take it as proof that the theme was loaded.
bool ThemeEditModel::LoadPreset(const std::string& name)
{
    const std::string file = theme_.PresetFile(fnd::TrimBlanks(name));
    if (theme_.Folder().empty() || !std::filesystem::exists(file)) return false;
    try {
        theme_.LoadFromFile(file);
    } catch (const std::exception& e) {
        ShowErrorMessage(std::string("The theme could not be loaded: ") + e.what());
    }
    // Runs after a failed load too, so the controls show whatever the theme holds by then.
    LoadControls();
    return true;
}

std::string ThemeEditModel::SaveAs(const std::string& current)
{
    // Checked before asking, so the user doesn't type a name that can't be used.
    if (theme_.Folder().empty()) {
        ShowErrorMessage("The themes have no folder to be saved in: the data folder is not set.");
        return {};
    }
    std::string name = fnd::TrimBlanks(current);
    if (!AskText("Save Theme", "Enter theme name...", name)) return {};
    // The result can differ from what was typed, and callers should go on with the returned name.
    // The empty test comes after this step to catch names of which nothing is left.
    name = SafeFileName(fnd::TrimBlanks(name));
    if (name.empty()) return {};
    // Saves the theme itself and not the control values, so edits must be applied first to be in
    // the file.
    if (!theme_.SaveToFile(theme_.PresetFile(name))) {
        ShowErrorMessage("The theme \"" + name + "\" could not be saved.");
        return {};
    }
    return name;
}

bool ThemeEditModel::DeletePreset(const std::string& name)
{
    const std::string trimmed = fnd::TrimBlanks(name);
    // Stops before a path is built from an empty name or without a folder.
    if (trimmed.empty() || theme_.Folder().empty()) return false;
    std::error_code ec;
    // The overload with an error code doesn't throw when the removal fails; that case returns
    // false just like a missing file. The theme and the controls stay as they are.
    return std::filesystem::remove(theme_.PresetFile(trimmed), ec);
}

void ThemeEditModel::Defaults()
{
    theme_.ResetDefaults();
    LoadControls();
}

bool ThemeEditModel::AdjustBrightness(bool multiply)
{
    // The box opens with "0", and AskText writes the user's entry back into this string.
    std::string amount = "0";
    const bool asked = multiply ? AskText("Adjust Brightness By Multiplying", "Enter amount(As a percentage)", amount)
                                : AskText("Adjust Brightness By Adding", "Enter amount", amount);
    if (!asked) return false;
    // Answering no doesn't cancel; the change goes ahead without the extra weight on dark colours.
    const bool weighted = ConfirmYesNo("Affect darker colors more?");
    // Works on the colours in the theme, not on the control values, so unapplied edits are not
    // part of the change and the reload below replaces them.
    theme_.AdjustBrightness(SafeStrToInt(amount), multiply, weighted);
    LoadControls();
    return true;
}

} // namespace views
