#pragma once

// What the Markers window does to the song's markers, without the widgets. Row r (from 1)
// is marker r - 1; row 0 is the heading.

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "song/markers.h"

class TSequencer;

namespace tools {

class MarkerEditor {
public:
    // Takes the copy that Cancel brings back.
    MarkerEditor(TMarkers& markers, TSequencer& sequencer);
    ~MarkerEditor();

    // Clock time, bar:beat:tick and text of the row; empty without a marker.
    std::array<std::string, 3> Row(int32_t row) const;
    int32_t RowCount() const { return markers_.Count() + 1; }
    void Add(int32_t time, const std::string& text);
    bool Change(int32_t row, int32_t time, const std::string& text);
    bool Remove(int32_t row);
    bool Modified() const { return modified_; }
    // Takes a new copy, as the window does on every refresh by its sequencer.
    void Refresh();
    // Restores the markers when the window changed them.
    void Cancel();
    TMarkerRecord* MarkerAt(int32_t row) const;

private:
    TMarkers& markers_;
    TSequencer& seq_;
    std::unique_ptr<TMarkers> saved_;
    bool modified_ = false;
};

// The marker dialog's Ok rule: the text without leading and trailing blanks must not be empty.
bool MarkerTextAccepted(const std::string& text);

} // namespace tools
