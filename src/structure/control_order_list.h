#pragma once

// The model of the "Plugin Parameters List" dialog: the level's controllers in control
// order, renumbered on opening, moved up and down by the selected lines.

#include <cstdint>
#include <string>
#include <vector>

class TSPList;

namespace sct {

class ControlOrderList {
public:
    // Renumbers the controllers from the first one's index on.
    explicit ControlOrderList(TSPList& Level);

    // One line per controller: index, " : ", the holding processor's caption, " : ", caption.
    std::vector<std::string> Lines();
    // Moves the selected lines by D (-1, +1, -10, +10); the selection follows.
    void Move(int32_t D);
    void ToMidiNumbers();
    // The first selected line, -1 when none.
    int32_t CurrentLine() const;

    std::vector<bool> Selected;

private:
    TSPList& FLevel;
};

} // namespace sct
