/*
 * Draws the key column beside a piano roll and lets its rows be played with the mouse. Painting
 * first settles what the rows show, which also refreshes the note names kept in Info, and then
 * walks from the top visible key down to the bottom one. The highlighted key lives in the partner
 * note window: hovering here writes it there, and the next paint reads it back. A left press
 * starts a note and remembers its key, so that the release can end that same key.
 */
#include "views/notation_legend.h"

#include <algorithm>
#include <string>

#include "song/sequencer_track.h"
#include "song/track_clip.h"
#include "widgets/drawing.h"

using namespace views;

namespace {
constexpr TColor kHighlight = RGB(240, 240, 0);
constexpr int32_t kAuditionVelocity = 100;
// Key heights above which the keyboard shows black keys and the bigger fonts.
constexpr double kDrawnKeysAbove = 5;

bool IsBlack(int32_t m) { return m == 1 || m == 3 || m == 6 || m == 8 || m == 10; }

void HLine(TCanvas& c, TColor colour, int32_t x0, int32_t x1, int32_t y)
{
    c.Brush.Color = colour;
    c.FillRect(KRect{x0, y, x1, y + 1});
}
} // namespace

TNotationLegend::TNotationLegend() = default;

TCustomNotationWindow* TNotationLegend::NoteWindow() const { return dynamic_cast<TCustomNotationWindow*>(Partner); }

// Key 60 stands in when there is no partner window. The clamp matters because KeyAtY has no upper
// limit, so a pointer above the view can give a key beyond kTopKey.
int32_t TNotationLegend::HighlightedKey() const
{
    const TCustomNotationWindow* w = NoteWindow();
    return std::clamp(w ? w->MouseKey : 60, int32_t(kLowestKey), int32_t(kTopKey));
}

LegendMode TNotationLegend::ModeOfRows()
{
    TTrackClip* clip = FSequencer ? GetClip() : nullptr;
    TSequencerTrack* track = clip ? clip->Track() : nullptr;
    if (!track || !clip->Pattern()) return LegendMode::PianoKeys;
    if (track->IsAudioTrack())
        return !UsesNotePitch || UsesNotePitch(*track) ? LegendMode::PianoKeys : LegendMode::KeyNumbers;
    // Info is refreshed only here, so its names are current for NoteNames mode but may be left
    // over from another track in the other modes.
    song::RefreshNameLists(Info, *track, Names);
    return Info.NoteNames.empty() ? LegendMode::PianoKeys : LegendMode::NoteNames;
}

void TNotationLegend::PaintContent(TCanvas& canvas)
{
    const int32_t highlighted = HighlightedKey();
    const LegendMode mode = ModeOfRows();
    const ViewColours colours = CurrentColours();
    FillShadeRectHorz(canvas, KRect{0, 0, FWidth, FHeight}, colours.LegendBackground, colours.LegendShade);
    // The tests use half the row height: a height of 20 gives 10 and picks Arial, 10 gives 5 and
    // picks the middle font, and 8 gives 4 and picks the smallest.
    if (KeyHeight / 2 > 8) {
        canvas.Font.Name = "Arial";
        canvas.Font.Size = 9;
    } else if (KeyHeight / 2 > 4) {
        canvas.Font.Name = "Ms Sans Serif";
        canvas.Font.Size = 8;
    } else {
        canvas.Font.Name = "Small Fonts";
        canvas.Font.Size = 7;
    }
    canvas.Font.Color = colours.LegendText;
    const int32_t eWidth = canvas.TextWidth("E");
    const int32_t eHeight = canvas.TextHeight("E");
    const bool drawnKeys = KeyHeight > kDrawnKeysAbove;
    double y = 0;
    for (int32_t k = TopKey; k >= BottomKey; --k, y += KeyHeight) {
        // Both edges are rounded from the running double, so rows meet without gaps or drift. At a
        // height of 10.4 the rows span 0 to 10, 10 to 21 and 21 to 31.
        const int32_t top = RoundEven(y), bottom = RoundEven(y + KeyHeight), h = bottom - top;
        FillShadeRectHorz(canvas, KRect{0, top, FWidth, bottom}, colours.LegendBackground, colours.LegendShade);
        canvas.Brush.Style = bsClear;
        if (mode == LegendMode::PianoKeys) {
            const int32_t m = ((k % 12) + 12) % 12;
            if (drawnKeys && IsBlack(m)) {
                // Black keys cover the left three quarters; the line in the remaining quarter
                // marks the middle of the row.
                const int32_t right = FWidth - FWidth / 4;
                canvas.Brush.Style = bsSolid;
                FillShadeRectHorz(canvas, KRect{0, top + h / 12, right, bottom - h / 12}, colours.EbonyKeys,
                                  colours.EbonyShade);
                HLine(canvas, colours.LegendText, right, FWidth, top + h / 2);
            }
            if (drawnKeys && (m == 4 || m == 11)) {
                HLine(canvas, colours.LegendText, m == 4 ? 0 : FWidth / 2, FWidth, top);
                HLine(canvas, colours.LegendText, 0, FWidth, bottom);
            }
            if (m == 11) {
                canvas.Brush.Style = bsClear;
                // The label names the C that starts at the top edge of this row and is centred on
                // that edge: k = 59 gives C5.
                const std::string label = "C" + std::to_string((k + 1) / 12);
                canvas.TextOut(RoundEven(FWidth / 9.0 - eWidth / 2.0), top - RoundEven(eHeight / 2.0), label);
            }
        } else if (mode == LegendMode::NoteNames) {
            const size_t entry = size_t(k - kLowestKey);
            // The first name belongs to kLowestKey. A list shorter than the key range leaves the
            // higher rows blank.
            if (entry < Info.NoteNames.size()) canvas.TextOut(0, top, Info.NoteNames[entry]);
        } else {
            canvas.TextOut(0, top, std::to_string(k));
        }
        canvas.Brush.Style = bsSolid;
        if (k == highlighted) {
            const KRect r{RoundEven(0.75 * FWidth), top, FWidth, bottom};
            canvas.Brush.Color = colours.EbonyKeys;
            canvas.FillRect(r);
            canvas.Brush.Color = kHighlight;
            canvas.FillRect(KRect{r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1});
        }
    }
    canvas.Brush.Color = colours.LegendText;
    canvas.FillRect(KRect{FWidth - 1, 0, FWidth, FHeight});
}

void TNotationLegend::MouseDown(const MouseEvent& e)
{
    TCustomNotationWindow::MouseDown(e);
    if (e.Button != kLeft) return;
    TTrackClip* clip = FSequencer ? GetClip() : nullptr;
    if (!clip || !clip->Track()) {
        LegendKey = kNoLegendKey;
        return;
    }
    // MouseKey follows the pointer while the button is held, so the sounding key is kept apart for
    // MouseUp to release.
    LegendKey = MouseKey;
    clip->Track()->SendNoteOn(LegendKey, kAuditionVelocity, 0);
}

void TNotationLegend::MouseMove(const MouseEvent& e)
{
    TCustomNotationWindow::MouseMove(e);
    if (TCustomNotationWindow* w = NoteWindow()) w->MouseKey = MouseKey;
    Invalidate();
}

void TNotationLegend::MouseUp(const MouseEvent& e)
{
    TCustomNotationWindow::MouseUp(e);
    if (e.Button != kLeft) return;
    TTrackClip* clip = FSequencer ? GetClip() : nullptr;
    if (clip && clip->Track() && LegendKey != kNoLegendKey) clip->Track()->SendNoteOff(LegendKey);
    LegendKey = kNoLegendKey;
}
