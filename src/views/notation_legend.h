#pragma once

// The piano roll's key legend: a drawn keyboard with octave labels, the instrument's note names
// of the track (drum names) or key numbers for audio tracks; clicking a row plays its key.

#include <cstdint>
#include <functional>

#include "song/track_names.h"
#include "views/notation_window.h"

namespace views {
// LegendKey when no key sounds.
inline constexpr int32_t kNoLegendKey = 129;
enum class LegendMode : uint8_t { PianoKeys, NoteNames, KeyNumbers };
} // namespace views

class TNotationLegend : public TCustomNotationWindow {
public:
    TNotationLegend();
    void PaintContent(TCanvas& canvas) override;
    void MouseDown(const views::MouseEvent& e) override;
    void MouseMove(const views::MouseEvent& e) override;
    void MouseUp(const views::MouseEvent& e) override;

    // The mode of the rows for the current clip's track, its note names filled in.
    views::LegendMode ModeOfRows();
    int32_t HighlightedKey() const;

    int32_t LegendKey = views::kNoLegendKey;
    // Where the track's note names come from (the instrument definitions, or the card).
    song::NameSources Names;
    // Whether an audio track's card plays notes at their pitch; unset means it does.
    std::function<bool(const TSequencerTrack&)> UsesNotePitch;
    song::TrackInfoData Info;

private:
    TCustomNotationWindow* NoteWindow() const;
};
