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
    return std::llround(std::clamp(ms * Card.Info->SamplesPerMs, -1e15, 1e15));
}

int32_t BoundedLength(const TDSPBasePlugin& Card, int32_t LengthIndex, int32_t UnitIndex, int32_t MaxMs)
{
    const int64_t most = int64_t(MaxMs) * Card.Info->SamplesPerMs;
    return int32_t(std::clamp<int64_t>(LengthInSamples(Card, LengthIndex, UnitIndex), 0, most));
}

void ReserveStore(TRizudUdivDelay& Card, int32_t MaxMs)
{
    const size_t n = size_t(std::max(MaxMs, Card.DelayBaseLength)) * size_t(Card.Info->SamplesPerMs);
    Card.DelayLeft.reserve(n);
    Card.DelayRight.reserve(n);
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
    const TSPThemeGUIPanel* main = this->Panels[size_t(MainPanel)];
    this->SetPanelBounds(Panel, int16_t(main->AbsLeft + main->Width - FromRight), int16_t(main->AbsTop + 2), Width,
                         Height);
}

template class EffectCard<TRizududivFX>;
template class EffectCard<TRizudUdivDelay>;
template class EffectCard<TRizududivReverb>;

} // namespace efx
