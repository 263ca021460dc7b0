#pragma once

struct TMenuItemModel;
class TWaveFile;

namespace files {

// The document's edit, amplitude and loop menus, appended to parent; rebuilt before each
// showing, so captions, checks and enabled states follow the document.
// Play-back, edit-position, record, offline, undo and graphics options; always enabled.
void BuildOptionsMenu(TWaveFile& document, TMenuItemModel& parent);
void BuildEditMenu(TWaveFile& document, TMenuItemModel& parent, bool waveEditor);
void BuildAmplitudeMenu(TWaveFile& document, TMenuItemModel& parent);
void BuildLoopMenu(TWaveFile& document, TMenuItemModel& parent);
// The format dialog on a copy of the format of new files; only OK stores it. True on OK.
bool ChooseNewFileFormat();

} // namespace files
