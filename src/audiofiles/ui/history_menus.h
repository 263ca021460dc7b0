#pragma once

#include <functional>
#include <vector>

#include "audiofiles/audio_files_history.h"

class QMenu;
class QObject;

namespace files {

// What a click on a history item hands its handler: the item's tag and hint.
using HistoryClick = std::function<void(const HistoryMenuItem& item)>;

// Replaces the menu's items with the history's existing files; the menu's own entry is shown
// only when it has items.
void BuildHistoryMenu(QMenu* menu, const TAudioFilesHistory& history, HistoryClick onClick);
// Adds the items to the menu after what it already holds.
void AddHistoryItems(QMenu* menu, const std::vector<HistoryMenuItem>& items, HistoryClick onClick);

} // namespace files
