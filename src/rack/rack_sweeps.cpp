// Rack-wide passes over every card: the boxes kept on the rack area, the theme style applied
// again, and the busy question asked before the song is run.
#include <algorithm>

#include "rack/card_panel.h"
#include "rack/synth.h"

namespace {
constexpr int32_t kLargestPanelPosition = 800;
constexpr int32_t kBusyQuery = 8032;
} // namespace

void TSynth::ClampPanelPositions()
{
    for (int32_t i = 0; i < Cards.Count(); ++i) {
        TRizudUdivRecord& record = *Cards.RecordAt(i);
        auto* panel = static_cast<TRizudUdivPanel*>(record.Panel);
        if (!panel) continue;
        const int32_t left = std::clamp(panel->Left, 0, kLargestPanelPosition);
        const int32_t top = std::clamp(panel->Top, 0, kLargestPanelPosition);
        if (left == panel->Left && top == panel->Top) continue;
        panel->Left = left;
        panel->Top = top;
        SetCardBoxPosition(record, top, left);
    }
}

void TSynth::ReapplyCardThemes()
{
    ForEveryCard([](TDSPPLuginX& Card) {
        const int32_t before = Card.ThemeIndex;
        if (Card.ResolveThemeIndex() != before) Card.ApplyThemeIndex();
    });
}

bool TSynth::AnyCardBusy()
{
    for (int32_t i = 0; i < Cards.Count(); ++i)
        if (TDSPPLuginX* card = Cards.CardAt(i); card && card->Perform(kBusyQuery, nullptr, 0, 0, 0) == 0) return true;
    return false;
}
