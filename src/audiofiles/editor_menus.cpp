// The wave editor's edit, amplitude and loop menus as menu models.
#include "audiofiles/editor_menus.h"

#include <memory>
#include <string>

#include "audiofiles/edit_commands.h"
#include "audiofiles/editor_options.h"
#include "audiofiles/file_hooks.h"
#include "audiofiles/wave_document.h"
#include "audiofiles/wave_options.h"
#include "foundation/application.h"
#include "foundation/audio_folder.h"
#include "foundation/settings.h"

namespace files {

namespace {

// One row of a menu table. Code outside AddEntries may pass a row straight to AddCommand, but only
// AddEntries treats the caption "-" as a separator.
struct Entry {
    const char* caption;
    WaveCommand command;
    const char* hint;
    const char* shortcut;
    int32_t help;
};

// The new item passes into the parent's ownership, and the returned pointer lets callers fill in
// the shortcut, help number, tag or click handler afterwards. It is valid only as long as the
// parent keeps the item.
TMenuItemModel* AddItem(TMenuItemModel& parent, const std::string& caption, const std::string& hint = {},
                        bool enabled = true)
{
    auto item = std::make_unique<TMenuItemModel>();
    item->Caption = caption;
    item->Hint = hint;
    item->Enabled = enabled;
    return parent.Add(std::move(item));
}

// The enabled state is a snapshot of IsIdle at build time; the click itself does not ask again
// here and drops RunWaveCommand's result. The handler holds a plain pointer to the document, so
// the menu must not be clicked after the document is gone.
void AddCommand(TWaveFile& d, TMenuItemModel& parent, const Entry& e)
{
    TMenuItemModel* item = AddItem(parent, e.caption, e.hint, d.IsIdle());
    item->ShortCut = e.shortcut;
    item->HelpContext = e.help;
    // Copied out because e refers to an entry of an initializer list, which no longer exists when
    // the click comes.
    const WaveCommand command = e.command;
    TWaveFile* doc = &d;
    item->OnClick = [doc, command](const TMenuItemModel&) { RunWaveCommand(*doc, command); };
}

void AddEntries(TWaveFile& d, TMenuItemModel& parent, std::initializer_list<Entry> entries)
{
    for (const Entry& e : entries) {
        // The caption is turned into a string so that its text is compared; two char pointers
        // would compare by address.
        if (std::string(e.caption) == "-")
            AddItem(parent, "-");
        else
            AddCommand(d, parent, e);
    }
}

// Replaces the item's click handler with one that posts the code and returns. Undo, redo and
// revert go this way, so the menu click has ended before the document changes. Enabling the item
// stays the caller's job.
void Queue(TMenuItemModel* item, TWaveFile& d, int32_t code)
{
    TWaveFile* doc = &d;
    item->OnClick = [doc, code](const TMenuItemModel&) { QueueCommandRequest(*doc, code); };
}

// Written at each choice, not only at exit, so that a killed editor keeps them.
void KeepOptions() { WaveOptions().SaveSettings(); }

// The tag does double duty: it is compared with the current setting to place the check mark, and
// it is the value handed on when the item is clicked. The position in the list means nothing.
struct Choice {
    const char* caption;
    int32_t tag;
    const char* hint;
};

// A submenu of choices: the one whose tag is current is checked; a click passes the tag.
TMenuItemModel* AddChoices(TMenuItemModel& parent, const char* caption, std::initializer_list<Choice> choices,
                           int32_t current, const std::function<void(int32_t tag)>& choose)
{
    TMenuItemModel* sub = AddItem(parent, caption);
    for (const Choice& c : choices) {
        TMenuItemModel* item = AddItem(*sub, c.caption, c.hint);
        item->Tag = c.tag;
        // A current value that matches no tag leaves the whole list unchecked. The colour lists
        // pass -1 for this, as their tags start at 0.
        item->Checked = c.tag == current;
        // Captures choose by value, since the parameter is only a reference to the caller's
        // function. The new value has to be set before KeepOptions runs, or the old one would be
        // saved.
        item->OnClick = [choose](const TMenuItemModel& i) {
            choose(i.Tag);
            KeepOptions();
        };
    }
    // Handed back so that the caller can append items that are not choices, as the bit size
    // submenu does with its explanation.
    return sub;
}

// An always enabled item that runs an action and then saves the wave options, even if the user
// cancelled inside the action. The check mark shows the state at build time and is not updated by
// the click; the next rebuild does that.
TMenuItemModel* AddAction(TMenuItemModel& parent, const std::string& caption, std::function<void()> run,
                          const std::string& hint = {}, bool checked = false)
{
    TMenuItemModel* item = AddItem(parent, caption, hint);
    item->Checked = checked;
    item->OnClick = [run = std::move(run)](const TMenuItemModel&) {
        run();
        KeepOptions();
    };
    return item;
}

// Only the caption counts. AddEntries sees "-" and never reads the command, which is there just to
// fill the field.
constexpr Entry kSeparator{"-", WaveCommand::SelectAll, "", "", 0};

} // namespace

// The handlers capture the document pointer, never the reference o, and fetch WaveOptions again
// when they run. Values read here, such as check marks and the undo limit in the caption,
// therefore date from the build.
void BuildOptionsMenu(TWaveFile& d, TMenuItemModel& parent)
{
    TWaveFile* doc = &d;
    TVardisWaveOptions& o = WaveOptions();
    // The tags follow the loop mode numbers, not the display order: clicking the fifth item, "Loop
    // Once", sends 1 to SetLoopMode. Reordering the rows is harmless, renumbering them is not. The
    // mode belongs to the document, not to the shared options.
    AddChoices(
        parent, "Playback",
        {{"Normal", 0, "Playback commences from play position and continues until stopped or end of file is reached ."},
         {"Looped", 2, "Selection is looped continously."},
         {"Loop Ping-Pong", 3, "Selection is looped continously backwards and forwards."},
         {"Loop Reverse", 4, "Selection is looped continously in reverse."},
         {"Loop Once", 1, "The selection will be played once ."}},
        d.LoopMode(), [doc](int32_t tag) { doc->SetLoopMode(uint8_t(tag)); });
    AddChoices(parent, "Playback Interpolation",
               {{"None", 0, "Sample data is not interpolated"},
                {"2 Point", 1, "Data is averaged between neighbouring samples"},
                {"Linear", 2, "Linear interpolation is used. Medium quality sound."},
                {"Cubic", 3, "Cubic interpolation is used. Highest quality sound."}},
               o.PlayInterpolation, SetPlayInterpolation);
    // The one choice list here whose value lives in the settings file instead of the wave options,
    // so it is read anew at each build, with 0 as the fallback.
    AddChoices(parent, "Edit Pos",
               {{"Play Cursor Position", 0, "For functions like paste, the start is the play position"},
                {"Loop Start", 1, "For functions like paste, the start is the loop start"}},
               IniReadInt("Ferrolyn", "EDITPOS", 0), SetEditPosition);
    AddChoices(parent, "Record Mode",
               {{"Insert", 0, "Recorded data is inserted into the file , and existing data is moved up."},
                {"Mix", 2, "Data in file is mixed with recorded audio ."},
                {"Replace", 1, "Data in file is replaced by recorded audio ."}},
               o.RecordMode, SetRecordMode);
    AddItem(parent, "-");
    // An OfflineBits value other than 0, 16 or 32 would leave this list without a check mark.
    TMenuItemModel* bits = AddChoices(parent, "Safe Edit Bitsize",
                                      {{"Use Closest To File Bitsize", 0, ""},
                                       {"16 Bits - Lower quality, uses less disk space", 16, ""},
                                       {"32 Bits - Higher quality, uses more disk space", 32, ""}},
                                      o.OfflineBits, SetOfflineBitsOption);
    AddAction(*bits, "Whats this?", ExplainOfflineBits);
    AddAction(parent, "Edit PCM Directly", TogglePCMDirect, {}, o.PCMDirect);
    // Takes the document along because switching undo off also clears that document's undo list.
    AddAction(
        parent, "Audio Undo Enabled", [doc] { ToggleAudioUndo(*doc); }, {}, o.AudioUndoEnabled);
    AddAction(parent, AudioUndoLimitCaption(), [doc] { ChangeAudioUndoLimit(*doc); });
    AddItem(parent, "-");
    // The result is ignored: on cancel the stored format stays as it was, and the save that
    // follows writes it unchanged.
    AddAction(
        parent, "Default Format For New Files",
        [] { ChooseNewFileFormat(); },
        "Select the default format for new files");
    AddItem(parent, "-");
    // Without a ShowOptions hook the click only repaints. With one, the repaint comes after the
    // hook returns, so that changed options show in the wave.
    AddAction(parent, "Other Options", [doc] {
        if (Hooks().ShowOptions) Hooks().ShowOptions();
        doc->Repaint();
    });
    AddAction(parent, "Set Ferrolyn Defaults", [doc] {
        WaveOptions().SetDefaults();
        doc->Repaint();
    });
    AddAction(parent, "Change Audio Work Folder", ChooseAudioFolder);
    AddItem(parent, "-");
    TMenuItemModel* graphics = AddItem(parent, "Graphics");
    // A scheme is applied once and not remembered as a choice, hence -1 and no check mark.
    AddChoices(*graphics, "Color Scheme", {{"Blue", 0, ""}, {"Green", 1, ""}, {"Gray", 2, ""}, {"White", 3, ""}}, -1,
               [doc](int32_t tag) { ApplyColourScheme(*doc, tag); });
    // These tags are indexes into the colour table of ChooseWaveColour, so a new colour must take
    // the same place in both lists: tag 6, "WaveColor", picks the seventh entry there.
    AddChoices(*graphics, "Colors",
               {{"Background", 0, ""},
                {"Background Fade Color", 1, ""},
                {"Major Lines", 2, ""},
                {"Minor Lines", 3, ""},
                {"Marker Lines", 4, ""},
                {"TextColor", 5, ""},
                {"WaveColor", 6, ""}},
               -1, [doc](int32_t tag) { ChooseWaveColour(*doc, tag); });
    AddAction(
        *graphics, "Fade Colors", [doc] { ToggleFadeColors(*doc); }, {}, o.AllowFade);
    // The current style comes from the document, while "Interpolate" below reads the shared
    // options. The tags run 2, 1, 0 from top to bottom.
    AddChoices(*graphics, "DrawStyle",
               {{"Points", 2, "A point is set for each sample amplitude."},
                {"Lines", 1, "Lines are drawn form one sample to the next."},
                {"Solid", 0, "A line is drawn from zero position , to the sample amplitude ."}},
               d.DrawStyle(), [doc](int32_t tag) { doc->SetDrawStyle(uint8_t(tag)); });
    AddChoices(*graphics, "Interpolate",
               {{"None", 0, "Sample values are not interpolated ."},
                {"Linear ( 2 - point )", 1, "Sample values are interpolated when drawing ."}},
               o.GraphicInterpolate, [doc](int32_t tag) { SetGraphicInterpolation(*doc, tag); });
    AddChoices(*graphics, "Wave Width", {{"1", 1, ""}, {"2", 2, ""}, {"3", 3, ""}}, d.WaveWidth(),
               [doc](int32_t tag) { doc->SetWaveWidth(uint8_t(tag)); });
    AddAction(parent, "Recreate Graphic Data", [doc] { doc->RecreateGraphicData(); });
}

// Four things shape the menu: whether undo is enabled, whether the file is edited directly,
// whether the document is idle, and whether the caller is the wave editor. The first two decide
// which of the undo, revert and offline items exist; idle mostly just greys items.
void BuildEditMenu(TWaveFile& d, TMenuItemModel& parent, bool waveEditor)
{
    const bool idle = d.IsIdle();
    const bool undoOn = WaveOptions().AudioUndoEnabled;
    TUndoManager& undo = d.Undo();
    TWaveFile* doc = &d;
    if (undoOn) {
        const bool canUndo = undo.CanUndo(), canRedo = undo.CanRedo();
        // Current is the index of the step to undo and Current + 1 that of the step to redo: with
        // Current at 1, undo names Items(1) and redo Items(2). Items is reached only after CanUndo
        // or CanRedo said yes, so no caption is taken from a step that does not exist.
        TMenuItemModel* u = AddItem(parent, canUndo ? "Undo " + undo.Items(undo.Current)->Caption : "Nothing to undo",
                                    {}, canUndo && idle);
        u->ShortCut = "Ctrl+Z";
        Queue(u, d, kRequestUndo);
        TMenuItemModel* r =
            AddItem(parent, canRedo ? "Redo " + undo.Items(undo.Current + 1)->Caption : "Redo", {}, canRedo && idle);
        // Several shortcuts share one string, separated by semicolons. Ctrl+A belongs to redo
        // here, and "Select All" further down carries no shortcut.
        r->ShortCut = "Ctrl+A; Ctrl+Shift+Z; Ctrl+Y";
        Queue(r, d, kRequestRedo);
        // Acts directly in the click, unlike undo and redo, which are queued. It needs at least
        // one step in the list, whether that step could be undone or redone.
        TMenuItemModel* c = AddItem(parent, ClearUndosCaption(d), {}, undo.Count() > 0 && idle);
        c->OnClick = [doc](const TMenuItemModel&) { ClearUndos(*doc); };
        AddItem(parent, "-");
    }
    const bool direct = d.Info().DirectEdit;
    // A directly edited file is offered the move to an offline copy in place of the revert, so the
    // two items never appear together.
    if (direct) {
        TMenuItemModel* f =
            AddItem(parent, "Force Offline Edit Mode", "Edits the file offline in a copy of the file", idle);
        f->OnClick = [doc](const TMenuItemModel&) { ForceOffline(*doc, false); };
    } else {
        TMenuItemModel* r =
            AddItem(parent, "Undo All/Revert", "Reverts the wave back to the state when it was opened or saved.", idle);
        // Ctrl+Z falls to the revert only while undo is off; otherwise the undo item above already
        // has it.
        if (!undoOn) r->ShortCut = "Ctrl+Z";
        Queue(r, d, kRequestRevert);
    }
    const TWaveFormatEx& w = d.Info().WaveFormat;
    // Offline documents get this item unless they are 32-bit float already: a 16-bit PCM copy
    // shows it, a 32-bit float copy does not. A directly edited file gets it in either format,
    // since going offline still makes a copy. When the document is busy the item is left out, not
    // greyed.
    if (idle && (direct || !(w.wFormatTag == WAVE_FORMAT_IEEE_FLOAT && w.wBitsPerSample == 32))) {
        TMenuItemModel* f =
            AddItem(parent, "Force Offline 32 Bit Edit Mode", "Edits the file offline in a 32 bit copy of the file");
        f->OnClick = [doc](const TMenuItemModel&) { ForceOffline(*doc, true); };
    }
    AddItem(parent, "-");
    AddEntries(d, parent,
               {{"Cut", WaveCommand::Cut, "Cut selected region to clipboard", "Ctrl+X", 1340},
                {"Copy", WaveCommand::Copy, "Copy selected region to clipboard", "Ctrl+C", 1339},
                {"Copy To File", WaveCommand::CopyToFile, "Copy selected region to file", "", 0}});
    // The table is split around this test so that "Copy Extract" keeps its place between "Copy To
    // File" and "Paste" when it is shown.
    if (waveEditor)
        AddEntries(d, parent, {{"Copy Extract", WaveCommand::CopyExtract, "Copy selected region to new file", "", 0}});
    AddEntries(d, parent,
               {{"Paste", WaveCommand::Paste, "Paste the audio in the clipboard", "Ctrl+V", 1338},
                {"Delete", WaveCommand::Delete, "Delete selected region", "Del", 1337},
                {"Select All", WaveCommand::SelectAll, "", "", 1293},
                kSeparator,
                {"Convert Format", WaveCommand::ConvertFormat, "Convert File Format", "", 1285},
                kSeparator,
                {"Add noise", WaveCommand::AddNoise, "Add noise to selected region", "", 1286},
                {"Crop To Selection", WaveCommand::Crop, "Delete everything except the selection", "", 1287},
                {"DC Adjust", WaveCommand::AdjustDC, "DC Adjust", "", 0}});
    // A submenu head has no command of its own, so it is made with AddItem and must be given the
    // idle state and help number by hand. Its two entries get their idle state from AddCommand.
    TMenuItemModel* insert = AddItem(parent, "Insert Silence", {}, idle);
    insert->HelpContext = 1289;
    AddEntries(d, *insert,
               {{"Before", WaveCommand::InsertBefore, "Move selection up and fill empty space with zeroes", "", 0},
                {"After", WaveCommand::InsertAfter, "Insert silence equal to current selection length after selection",
                 "", 0}});
    AddEntries(d, parent,
               {{"Reverse", WaveCommand::Reverse, "Reverse selected region", "", 1291},
                {"Repeat", WaveCommand::Repeat, "Repeat selected region", "", 0},
                {"Speed", WaveCommand::Speed, "Adjust speed", "", 0},
                {"Trim", WaveCommand::Trim, "Trims Leading And Trailing silence from file", "", 1295}});
}

// The entries are enabled only if the document was idle at build time. The FadeIn and FadeOut
// commands have no entry here; "Fade" runs the general one.
void BuildAmplitudeMenu(TWaveFile& d, TMenuItemModel& parent)
{
    AddEntries(d, parent,
               {{"Fade", WaveCommand::Fade, "Apply Fade to selected region", "", 1288},
                {"Invert", WaveCommand::Invert, "Invert selected region", "", 1336},
                {"Normalize", WaveCommand::Normalize,
                 "Normalize selected region - Convert amplitude to maximum for bit depth . (Best when whole wave is "
                 "selected)",
                 "", 1335},
                {"Normalize Partial", WaveCommand::NormalizePartial, "", "", 0},
                {"Quantize", WaveCommand::Quantize, "Quantize amplitudes of selected region", "", 1290},
                {"Scale Amplitude", WaveCommand::ScaleAmplitude, "Scale amplitudes of selected region", "", 1292},
                {"Silence", WaveCommand::Silence, "Silence selected region", "", 1294}});
}

// These commands concern the loop of the sample file and the selection. The play-back loop mode is
// a separate setting, chosen in BuildOptionsMenu.
void BuildLoopMenu(TWaveFile& d, TMenuItemModel& parent)
{
    AddEntries(
        d, parent,
        {{"Save sample loop", WaveCommand::SaveLoop, "Marks selection loop as play loop for sample file.", "", 1334},
         {"Select sample loop", WaveCommand::SelectLoop, "Sets the selection start and end to the sample loop", "", 0},
         {"Clear sample loop", WaveCommand::ClearLoop, "Clears sampler chunk info", "", 0},
         kSeparator,
         {"X-Fade Loop", WaveCommand::XFadeLoop, "XFade Loop", "", 0}});
}

bool ChooseNewFileFormat()
{
    TWaveFormatEx format = WaveOptions().NewFormat;
    // A missing hook counts as a cancel. The dialog works on the local copy, so the stored format
    // changes only through SetNewFormat below. SaveSettings is not called here; the options menu
    // does that once this returns.
    if (!Hooks().NewFileFormat || !Hooks().NewFileFormat(format)) return false;
    WaveOptions().SetNewFormat(format);
    return true;
}

} // namespace files
