/*
 * Turns length parameters into sample counts, grows delay lines without allocating on the audio
 * thread, and builds the panels that effect cards share. A growth takes three steps: Fit records
 * the wanted size and posts a request, Build reserves new lines and offers them, and TakeBuilt
 * copies the old contents over and swaps. The two threads meet only in asked_ and built_; Build
 * never touches the live lines. The panel methods pass indices around, with -1 for a panel that
 * was not made, and placing such a panel does nothing.
 */
#include "cards/effects/effect_frame.h"

#include <algorithm>
#include <cmath>

#include "plugins/param_info.h"
#include "themes/gui_control.h"

namespace efx {

// Cards of one kind share their descriptors; the first one declares them for all.
int64_t LengthInSamples(const TDSPBasePlugin& Card, int32_t LengthIndex, int32_t UnitIndex)
{
    const double ms = Card.GetParameterInt(UnitIndex) == 1 ? double(Card.GetParameter(LengthIndex)) * Card.MsPerTick
                                                           : double(Card.GetParameter(LengthIndex));
    // The clamp comes before the rounding because llround has no defined result for a value
    // outside 64 bits. 500 ms at 44.1 samples per ms gives 22050.
    return std::llround(std::clamp(ms * Card.Info->SamplesPerMs, -1e15, 1e15));
}

void ReserveStore(TRizudUdivDelay& Card, int32_t MaxMs)
{
    const size_t n = size_t(std::max(MaxMs, Card.DelayBaseLength)) * size_t(Card.Info->SamplesPerMs);
    Card.DelayLeft.reserve(n);
    Card.DelayRight.reserve(n);
}

int32_t LongestLength(const TDSPBasePlugin& Card, int32_t LengthIndex, int32_t UnitIndex)
{
    // A card whose parameters are not declared yet has no length.
    if (!Card.ValidParameter(LengthIndex)) return 0;
    const double top = Card.ParamInfo(LengthIndex).Max;
    const bool ticks = Card.GetParameterInt(UnitIndex) == 1;
    // A beat at 10 BPM lasts 6000 ms and a tick is a 120th of it, 50 ms: a top of 100 ticks is
    // 5000 ms.
    const double mostMs = ticks ? top * 60000.0 / kSlowestTempo / 120.0 : top;
    return int32_t(std::llround(mostMs * Card.Info->SamplesPerMs));
}

int32_t LengthWithinRange(const TDSPBasePlugin& Card, int32_t LengthIndex, int32_t UnitIndex)
{
    const int64_t most = LongestLength(Card, LengthIndex, UnitIndex);
    // Clamped while still 64 bits wide, so a huge length is cut to the limit instead of wrapping
    // when narrowed; a negative one becomes 0.
    return int32_t(std::clamp<int64_t>(LengthInSamples(Card, LengthIndex, UnitIndex), 0, most));
}

// A request still waiting would otherwise call Build on a destroyed object.
StoreGrowth::~StoreGrowth() { CancelPostBacks(Handler()); }

int32_t StoreGrowth::Fit(int32_t Frames)
{
    // Both lines must hold the length, so the smaller capacity counts.
    const auto held = int32_t(std::min(left_.capacity(), right_.capacity()));
    if (Frames <= held) return Frames;
    if (Frames > asked_.load(std::memory_order_relaxed)) {
        // Stored before posting, since Build may run at once and has to find the size. While 5000
        // is pending, 4000 posts nothing and 6000 posts again.
        asked_.store(Frames, std::memory_order_relaxed);
        // A refused post asks again at the next length or tempo change.
        if (!PostBack(0, nullptr, 0, 0, Handler())) asked_.store(0, std::memory_order_relaxed);
    }
    return held;
}

void StoreGrowth::Build(const PostBackRequest&)
{
    const int32_t frames = asked_.exchange(0, std::memory_order_relaxed);
    // Of two pending requests the first takes the largest size and leaves 0, so the second ends
    // here.
    if (frames <= 0) return;
    Lines lines;
    lines.Left.reserve(size_t(frames));
    lines.Right.reserve(size_t(frames));
    built_.Offer(std::move(lines));
}

bool StoreGrowth::TakeBuilt()
{
    return built_.Take([this](Lines& Next) {
        // Within the new lines' capacity: no allocation here.
        Next.Left.assign(left_.begin(), left_.end());
        Next.Right.assign(right_.begin(), right_.end());
        // left_ and right_ are references, so this exchanges the owner's vectors; the old memory
        // leaves in Next. The size stays as it was, only the capacity is larger.
        left_.swap(Next.Left);
        right_.swap(Next.Right);
    });
}

template <class Base> void EffectCard<Base>::AddMainPanel(const std::string& Caption)
{
    if (!this->HasEditor() || !this->Body) return;
    auto* panel = new TSPThemeGUIPanel(this->Body.get(), Caption);
    panel->ShowCaption = true;
    MainPanel = this->AddPanel(panel);
}

template <class Base> void EffectCard<Base>::PlaceMainPanel(int16_t Height, int16_t Gap)
{
    if (MainPanel < 0) return;
    const TSPThemeGUIPanel* title = this->Panels[size_t(this->TitlePanelIndex)];
    const int32_t top = title->AbsTop + title->Height + Gap;
    // Some cards give a panel taller than their editor leaves under the title: it ends at the
    // editor's edge, where its controls end anyway.
    this->SetPanelBounds(MainPanel, int16_t(title->AbsLeft), int16_t(top), int16_t(title->Width),
                         int16_t(std::min<int32_t>(Height, this->EditorHeight - top)));
}

template <class Base> int32_t EffectCard<Base>::AddInnerPanel(const std::string& Caption)
{
    if (MainPanel < 0) return -1;
    auto* panel = new TSPThemeGUIPanel(this->Panels[size_t(MainPanel)], Caption);
    panel->ShowCaption = true;
    return this->AddPanel(panel);
}

template <class Base>
void EffectCard<Base>::PlaceInnerPanel(int32_t Panel, int16_t FromRight, int16_t Width, int16_t Height)
{
    if (Panel < 0 || MainPanel < 0) return;
    // Reads the main panel's bounds, so PlaceMainPanel has to run first.
    const TSPThemeGUIPanel* main = this->Panels[size_t(MainPanel)];
    this->SetPanelBounds(Panel, int16_t(main->AbsLeft + main->Width - FromRight), int16_t(main->AbsTop + 2), Width,
                         Height);
}

// The template's longer methods are defined in this source file, so another base needs its own
// line here to link.
template class EffectCard<TRizududivFX>;
template class EffectCard<TRizudUdivDelay>;
template class EffectCard<TRizududivReverb>;

} // namespace efx
