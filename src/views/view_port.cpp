/*
 * Keeps the parts of an editor view in step. Scroll bar input enters through HorzScrollTo and
 * VertScrollTo, updates the models and is pushed to the parts; a scroll that starts in a part
 * comes back through FirstTickChanged or VertPosChanged, which update the models and notify the
 * frame. Sequencer messages are fanned out to the parts. CreateParts must run before a sequencer
 * or clip is set, since those paths use the parts without null checks.
 */
#include "views/view_port.h"

#include <algorithm>

#include "platform/dispatcher.h"
#include "song/track_clip.h"
#include "views/notation_legend.h"

using namespace views;

// ---- TCustomViewPort ----

void TCustomViewPort::SetHorzZoom(double value)
{
    if (value == HorzZoom) return;
    // The floor keeps the zoom above zero: at a vertical zoom of 1.0 with a step of 1.0, zooming
    // out asks for 0 and gets 0.05.
    HorzZoom = std::max(value, 0.05);
    ZoomChanged();
    ApplyZoom();
}

void TCustomViewPort::SetVertZoom(double value)
{
    if (value == VertZoom) return;
    VertZoom = std::max(value, 0.05);
    ZoomChanged();
    ApplyZoom();
}

void TCustomViewPort::HorzScrollTo(int32_t position)
{
    // The model is written first because the HorzScrolled override reads the position from it.
    HorzBar.Position = position;
    HorzScrolled();
    if (OnHorzScroll) OnHorzScroll(this);
}

void TCustomViewPort::VertScrollTo(int32_t position)
{
    VertBar.Position = position;
    VertScrolled();
    if (OnVertScroll) OnVertScroll(this);
}

void TCustomViewPort::HorzZoomButton(bool in)
{
    if (in) {
        HorzZoomIn();
        if (OnHorzZoomIn) OnHorzZoomIn(this);
    } else {
        HorzZoomOut();
        if (OnHorzZoomOut) OnHorzZoomOut(this);
    }
}

void TCustomViewPort::VertZoomButton(bool in)
{
    if (in) {
        VertZoomIn();
        if (OnVertZoomIn) OnVertZoomIn(this);
    } else {
        VertZoomOut();
        if (OnVertZoomOut) OnVertZoomOut(this);
    }
}

// ---- TSequencerViewPort ----

TSequencerViewPort::TSequencerViewPort()
{
    VertZoom = 1.0;
    HorzZoom = 1.0;
    // Only defaults: a derived constructor replaces the factories and then calls CreateParts,
    // which is why this constructor does not build the parts.
    MakeLane = [] { return std::unique_ptr<TBarViewWindow>(new TBarViewWindow); };
    MakeLegend = MakeLane;
}

TSequencerViewPort::~TSequencerViewPort()
{
    // Detaching comes before cancelling the queued posts. The cast below matters because
    // SequencerView is a second base, whose address can differ from this.
    if (FSequencer) FSequencer->DetachView(this);
    // Posts are tagged with the view's own base pointer.
    plat::Dispatcher::Instance().CancelOwner(static_cast<song::SequencerView*>(this));
}

void TSequencerViewPort::CreateParts()
{
    FLegend = MakeLegend();
    FLane = MakeLane();
    FInfoBar = std::make_unique<TBarViewInfoBar>();
    FTimeBar = std::make_unique<TBarViewTimeBar>();
    FToolbar = std::make_unique<TBarViewToolbar>();
    FLane->OnVertPosChanged = [this](TCustomBarView* p) { VertPosChanged(p); };
    FLane->OnFirstTickChanged = [this](TCustomBarView* p) { FirstTickChanged(p); };
    FToolbar->TargetLane = FLane.get();
    FToolbar->TargetLegend = FLegend.get();
    FTimeBar->SetInfoBar(FInfoBar.get());
    FLane->SetInfoBar(FInfoBar.get());
    FTimeBar->OnFirstTickChanged = [this](TCustomBarView* p) { FirstTickChanged(p); };
    FLane->Legend = FLegend.get();
    FLane->Toolbar = FToolbar.get();
    FLane->TimeBar = FTimeBar.get();
    FLegend->Partner = FLane.get();
    FLegend->TimeBar = FTimeBar.get();
    // The starting positions are set with events off, so the handlers attached above do not report
    // a scroll while the view is being built.
    FLane->FireVertPosChanged = FLane->FireFirstTickChanged = false;
    FLane->SetVertPos(0);
    FLane->SetFirstTick(0);
    FLane->FireVertPosChanged = FLane->FireFirstTickChanged = true;
    FLegend->SetVertPos(0);
}

namespace {
// Sets a part's value without its change event, so parts kept in step do not echo each other.
template <typename T>
void SetQuietly(TCustomBarView& part, bool TCustomBarView::*fire, void (TCustomBarView::*set)(T), T value)
{
    // The earlier flag is restored instead of true, so a part that was already silenced stays
    // silenced.
    const bool was = part.*fire;
    part.*fire = false;
    (part.*set)(value);
    part.*fire = was;
}
template <typename F> void EachPart(TSequencerViewPort& p, F f)
{
    f(*p.Lane());
    f(*p.LegendPart());
    f(*p.Toolbar());
    f(*p.TimeBar());
    f(*p.InfoBarPart());
}
void SetFirstTickQuietly(TCustomBarView& part, int32_t tick)
{
    SetQuietly(part, &TCustomBarView::FireFirstTickChanged, &TCustomBarView::SetFirstTick, tick);
}
} // namespace

void TSequencerViewPort::FirstTickChanged(TCustomBarView* part)
{
    // Either the lane or the time bar can be the sender. Both are set quietly, since an ordinary
    // set could fire this handler again.
    const int32_t tick = part->FirstTick;
    HorzBar.Position = tick;
    SetFirstTickQuietly(*FTimeBar, tick);
    SetFirstTickQuietly(*FLane, tick);
    if (OnScrollBarsChanged) OnScrollBarsChanged();
    if (OnPositionChanged) OnPositionChanged(this);
}

void TSequencerViewPort::VertPosChanged(TCustomBarView* part)
{
    VertBar.Position = part->VertPos;
    FLegend->SetVertPos(part->VertPos);
    if (OnScrollBarsChanged) OnScrollBarsChanged();
}

void TSequencerViewPort::HorzScrolled()
{
    // OnScrollBarsChanged is not raised here: the change came from the model, and the bar that
    // caused it already shows it.
    SetFirstTickQuietly(*FLane, HorzBar.Position);
    SetFirstTickQuietly(*FTimeBar, HorzBar.Position);
    if (OnPositionChanged) OnPositionChanged(this);
}

void TSequencerViewPort::VertScrolled()
{
    for (TCustomBarView* v : {static_cast<TCustomBarView*>(FLane.get()), static_cast<TCustomBarView*>(FLegend.get())})
        SetQuietly(*v, &TCustomBarView::FireVertPosChanged, &TCustomBarView::SetVertPos, VertBar.Position);
}

void TSequencerViewPort::ApplyZoom()
{
    // Without a sequencer there is no tick resolution to build a range from. The zoom value is
    // kept, and SetSequencer applies it later.
    if (!FSequencer) return;
    const int32_t tpqn = FSequencer->TicksPerQuarter();
    HorzBar.Min = 0;
    // Leaves 256 quarters of scroll room after the content. At 480 ticks per quarter and content
    // ending at 9600, Max is 9600 + 122880 = 132480.
    HorzBar.Max = FSequencer->Root().ContentEnd + 256 * tpqn;
    HorzBar.LargeChange = 4 * tpqn;
    HorzBar.SmallChange = tpqn;
    FLane->SetHorzZoom(HorzZoom);
    FLane->SetVertZoom(VertZoom);
    FTimeBar->SetHorzZoom(HorzZoom);
    FLegend->SetVertZoom(VertZoom);
    SetVertRange();
    if (OnScrollBarsChanged) OnScrollBarsChanged();
}

void TSequencerViewPort::InvalidateParts()
{
    FLane->Invalidate();
    FToolbar->Invalidate();
    FLegend->Invalidate();
    FInfoBar->Invalidate();
}

void TSequencerViewPort::SongChanged()
{
    // The range depends on ContentEnd, so it is recomputed before the parts react to the modified
    // song.
    ApplyZoom();
    EachPart(*this, [](TSequencerControl& c) { c.SongModified(); });
}

void TSequencerViewPort::PositionChanged()
{
    EachPart(*this, [](TSequencerControl& c) { c.PositionChanged(); });
}
void TSequencerViewPort::LoopChanged()
{
    EachPart(*this, [](TSequencerControl& c) { c.LoopChanged(); });
}
void TSequencerViewPort::TransportChanged()
{
    EachPart(*this, [](TSequencerControl& c) { c.Recalculate(); });
}
void TSequencerViewPort::OptionsChanged()
{
    EachPart(*this, [](TSequencerControl& c) { c.OptionsChanged(); });
}

void TSequencerViewPort::ViewMessage(uint32_t message, intptr_t, intptr_t)
{
    // The handlers are given by position, so their order must match what DispatchViewMessage
    // expects; SongChanged fills both the third and the fifth place.
    DispatchViewMessage(message,
                        {[this] { OptionsChanged(); }, [this] { LoopChanged(); }, [this] { SongChanged(); },
                         [this] { PositionChanged(); }, [this] { SongChanged(); }, [this] { TransportChanged(); }});
}

void TSequencerViewPort::SetSequencer(TSequencer* seq)
{
    if (seq == FSequencer) return;
    // The old sequencer must be released before the pointer is overwritten, or it would keep this
    // view attached.
    if (FSequencer) FSequencer->DetachView(this);
    FSequencer = seq;
    if (seq) seq->AttachView(this);
    EachPart(*this, [seq](TSequencerControl& c) { c.SetSequencer(seq); });
    ApplyZoom();
    // Set with events on, so FirstTickChanged carries the loop start to the time bar and scroll
    // model. ApplyZoom has already set the new range by then.
    if (seq) FLane->SetFirstTick(seq->LoopStart);
    InvalidateParts();
}

void TSequencerViewPort::SetClipNumber(int32_t number)
{
    if (number == FClipNumber) return;
    FClipNumber = number;
    FLane->SetClipId(number);
    FToolbar->SetClipId(number);
    FLegend->SetClipId(number);
    // The time bar selects the clip after a loop drag, so it learns the clip too.
    FTimeBar->SetClipId(number);
    // Runs last, once the toolbar and the other parts hold the new clip id.
    FToolbar->UpdateControls();
}

// ---- the piano roll ----

TNotationView::TNotationView()
{
    // NoteWindow casts the lane to TNotationWindow without a check, so this factory must keep
    // producing that type.
    MakeLane = [] { return std::unique_ptr<TBarViewWindow>(new TNotationWindow); };
    MakeLegend = [] { return std::unique_ptr<TBarViewWindow>(new TNotationLegend); };
    CreateParts();
    VertZoom = 10.0;
    HorzBar.Visible = false;
    SetVertRange();
    // The zoom goes straight to the parts because ApplyZoom returns early while no sequencer is
    // set.
    FLane->SetVertZoom(VertZoom);
    FLegend->SetVertZoom(VertZoom);
}

void TNotationView::SetVertRange()
{
    VertBar.Min = 0;
    // Positions are row indexes, so the last one is the row count minus one. SmallChange stays at
    // its default of 1.
    VertBar.Max = views::kKeyRows - 1;
    VertBar.LargeChange = 12;
}
