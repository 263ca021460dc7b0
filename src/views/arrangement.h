#pragma once

// The arrangement view's controller, without a window: it owns the theme, the layout and the
// painter over the song's track master, gathers repaint requests into one deferred layout and
// tells its host when to repaint. The window that shows it hands in its size, canvas and
// its mouse.

#include <cstdint>
#include <functional>
#include <string>

#include "song/seq_theme.h"
#include "song/sequencer_list.h"
#include "views/arrangement_layout.h"
#include "views/arrangement_mouse.h"
#include "views/arrangement_paint.h"

struct PostBackRequest;

namespace song {

class Arrangement : public SequencerView {
public:
    // With a theme folder, the theme keeps its state file there.
    explicit Arrangement(TTrackMaster& master, std::string themeFolder = {});
    ~Arrangement() override;
    Arrangement(const Arrangement&) = delete;
    Arrangement& operator=(const Arrangement&) = delete;

    TSeqTheme& Theme() { return theme_; }
    ArrangementLayout& Layout() { return layout_; }
    ArrangementPainter& Painter() { return painter_; }
    // The window forwards its mouse here and shows the hint and cursor it leaves.
    ArrangementMouse& Mouse() { return mouse_; }

    void SetBounds(const KRect& client);
    // Deferred unless now: many requests in one GUI step give one layout and one repaint.
    void Refresh(bool now = false);
    void RefreshNow();
    void Paint(TCanvas& canvas);

    void ViewMessage(uint32_t message, intptr_t wparam, intptr_t lparam) override;

    // The host repaints itself in it.
    std::function<void()> LayoutChanged;
    // The host repaints just this part (the play cursor's old and new columns).
    std::function<void(const KRect&)> InvalidateRect;
    int32_t LayoutCount = 0;

private:
    void HandlePostBack(const PostBackRequest& request);
    void ThemeChanged();

    TTrackMaster& master_;
    TSeqTheme theme_;
    ArrangementLayout layout_;
    ArrangementPainter painter_;
    ArrangementMouse mouse_;
    bool pending_ = false;
};

} // namespace song
