// The wave editor's edit, amplitude and loop menus as menu models.
#include "audiofiles/editor_menus.h"

#include <memory>
#include <string>

#include "audiofiles/edit_commands.h"
#include "audiofiles/editor_options.h"
#include "audiofiles/wave_document.h"
#include "audiofiles/wave_options.h"
#include "foundation/application.h"

namespace files {

namespace {

struct Entry {
    const char* caption;
    WaveCommand command;
    const char* hint;
    const char* shortcut;
    int32_t help;
};

TMenuItemModel* AddItem(TMenuItemModel& parent, const std::string& caption, const std::string& hint = {},
                        bool enabled = true)
{
    auto item = std::make_unique<TMenuItemModel>();
    item->Caption = caption;
    item->Hint = hint;
    item->Enabled = enabled;
    return parent.Add(std::move(item));
}

void AddCommand(TWaveFile& d, TMenuItemModel& parent, const Entry& e)
{
    TMenuItemModel* item = AddItem(parent, e.caption, e.hint, d.IsIdle());
    item->ShortCut = e.shortcut;
    item->HelpContext = e.help;
    const WaveCommand command = e.command;
    TWaveFile* doc = &d;
    item->OnClick = [doc, command](const TMenuItemModel&) { RunWaveCommand(*doc, command); };
}

void AddEntries(TWaveFile& d, TMenuItemModel& parent, std::initializer_list<Entry> entries)
{
    for (const Entry& e : entries) {
        if (std::string(e.caption) == "-")
            AddItem(parent, "-");
        else
            AddCommand(d, parent, e);
    }
}

void Queue(TMenuItemModel* item, TWaveFile& d, int32_t code)
{
    TWaveFile* doc = &d;
    item->OnClick = [doc, code](const TMenuItemModel&) { QueueCommandRequest(*doc, code); };
}

constexpr Entry kSeparator{"-", WaveCommand::SelectAll, "", "", 0};

} // namespace

void BuildEditMenu(TWaveFile& d, TMenuItemModel& parent, bool waveEditor)
{
    const bool idle = d.IsIdle();
    const bool undoOn = WaveOptions().AudioUndoEnabled;
    TUndoManager& undo = d.Undo();
    TWaveFile* doc = &d;
    if (undoOn) {
        const bool canUndo = undo.CanUndo(), canRedo = undo.CanRedo();
        TMenuItemModel* u = AddItem(parent, canUndo ? "Undo " + undo.Items(undo.Current)->Caption : "Nothing to undo",
                                    {}, canUndo && idle);
        u->ShortCut = "Ctrl+Z";
        Queue(u, d, kRequestUndo);
        TMenuItemModel* r =
            AddItem(parent, canRedo ? "Redo " + undo.Items(undo.Current + 1)->Caption : "Redo", {}, canRedo && idle);
        r->ShortCut = "Ctrl+A";
        Queue(r, d, kRequestRedo);
        TMenuItemModel* c = AddItem(parent, ClearUndosCaption(d), {}, undo.Count() > 0 && idle);
        c->OnClick = [doc](const TMenuItemModel&) { ClearUndos(*doc); };
        AddItem(parent, "-");
    }
    const bool direct = d.Info().DirectEdit;
    if (direct) {
        TMenuItemModel* f = AddItem(parent, "Force Offline Edit Mode", "Edits the file offline in a copy of the file", idle);
        f->OnClick = [doc](const TMenuItemModel&) { ForceOffline(*doc, false); };
    } else {
        TMenuItemModel* r = AddItem(parent, "Undo All/Revert",
                                    "Reverts the wave back to the state when it was opened or saved.", idle);
        if (!undoOn) r->ShortCut = "Ctrl+Z";
        Queue(r, d, kRequestRevert);
    }
    const TWaveFormatEx& w = d.Info().WaveFormat;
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

void BuildLoopMenu(TWaveFile& d, TMenuItemModel& parent)
{
    AddEntries(d, parent,
               {{"Save sample loop", WaveCommand::SaveLoop, "Marks selection loop as play loop for sample file.", "",
                 1334},
                {"Select sample loop", WaveCommand::SelectLoop, "Sets the selection start and end to the sample loop",
                 "", 0},
                {"Clear sample loop", WaveCommand::ClearLoop, "Clears sampler chunk info", "", 0},
                kSeparator,
                {"X-Fade Loop", WaveCommand::XFadeLoop, "XFade Loop", "", 0}});
}

} // namespace files
