/*
 * Turns requests from the theme, the layout and the sequencer into layout passes and reports each
 * pass to the host. Refresh posts at most one message at a time, and HandlePostBack answers it
 * with RefreshNow. Cursor moves bypass the layout and invalidate single columns.
 */
#include "views/arrangement.h"

#include "foundation/post_back.h"
#include "platform/dispatcher.h"
#include "song/sequencer.h"
#include "song/track_master.h"

namespace song {

Arrangement::Arrangement(TTrackMaster& master, std::string themeFolder)
    : master_(master), theme_(std::move(themeFolder)), layout_(master), painter_(layout_, theme_),
      mouse_(master, layout_)
{
    mouse_.Repaint = [this] { RefreshNow(); };
    layout_.SetFonts({theme_.Fields().TrackFont, theme_.Fields().FolderFont});
    theme_.OnChange = [this] { ThemeChanged(); };
    layout_.OnInvalidate = [this] { Refresh(false); };
    // Attached last, so the callbacks above are in place before view messages arrive.
    master_.Sequencer().AttachView(this);
}

Arrangement::~Arrangement()
{
    // Blocks RefreshNow during the teardown. The posted requests hold a bare pointer to this view
    // and must be cancelled before it goes.
    painter_.Destroying = true;
    theme_.OnChange = nullptr;
    master_.Sequencer().DetachView(this);
    CancelPostBacks(TPostBackHandler::Of<&Arrangement::HandlePostBack>(this));
    // View messages already on their way name this view.
    plat::Dispatcher::Instance().CancelOwner(static_cast<SequencerView*>(this));
}

void Arrangement::ThemeChanged()
{
    layout_.SetFonts({theme_.Fields().TrackFont, theme_.Fields().FolderFont});
    Refresh(true);
}

void Arrangement::SetBounds(const KRect& client)
{
    // The first call counts even when the bounds equal the initial ones.
    const bool changed = client != layout_.Bounds() || LayoutCount == 0;
    layout_.SetBounds(client);
    if (changed) ++LayoutCount;
}

void Arrangement::Refresh(bool now)
{
    if (now) {
        RefreshNow();
        return;
    }
    if (pending_) return;
    pending_ = PostBack(kRepaintRequest, nullptr, 0, 0, TPostBackHandler::Of<&Arrangement::HandlePostBack>(this));
}

void Arrangement::HandlePostBack(const PostBackRequest& request)
{
    if (request.Code != kRepaintRequest) return;
    // Cleared before the refresh, so a request raised during it can post again.
    pending_ = false;
    RefreshNow();
}

void Arrangement::RefreshNow()
{
    // A refused pass leaves LayoutCount unchanged and does not call the host.
    if (painter_.Destroying || painter_.InProgress() || master_.RefreshLockCount > 0) return;
    layout_.UpdateLayout();
    ++LayoutCount;
    if (LayoutChanged) LayoutChanged();
}

void Arrangement::Paint(TCanvas& canvas)
{
    layout_.EnsureCurrent();
    painter_.Paint(canvas);
}

void Arrangement::ViewMessage(uint32_t message, intptr_t, intptr_t)
{
    switch (message) {
    case kViewPosition: {
        // Only the columns the cursor leaves and enters are drawn again.
        if (!InvalidateRect) break;
        if (painter_.CursorDrawn) InvalidateRect(painter_.CursorRect);
        const KRect next = painter_.CursorColumn(master_.Sequencer().PlayTick);
        // A column outside the lanes is not invalidated.
        if (layout_.Lanes.Contains(next.Left, layout_.Lanes.Top)) InvalidateRect(next);
        break;
    }
    case kViewUpdate:
    case kViewLoopChanged:
        Refresh(false);
        break;
    default:
        break;
    }
}

} // namespace song
