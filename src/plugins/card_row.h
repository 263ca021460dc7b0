#pragma once

// One built-in card as its family lists it. Each family keeps one table of these rows; the rack's
// registry, the display names and the wave editor's effect list are all read from them.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "plugins/dsp_plugin_x.h"

namespace cards {

struct CardRow {
    // The name racks and songs store for the card; never renamed.
    std::string_view LibraryName;
    TDSPPLuginX** (*Factory)() = nullptr;
    // The name the card is offered under in menus, dialogs and new tracks; empty for a second
    // library name of a card, which is only read from files.
    std::string_view DisplayName;
    // What the made card reports as its kind.
    CardKind Kind = kKindEffect;
    // The wave editor's effect processing offers the card.
    bool WaveEditor = false;
};

// The rows of several tables in one, in the order given.
template <size_t... N> constexpr std::array<CardRow, (N + ...)> JoinCardRows(const std::array<CardRow, N>&... Parts)
{
    std::array<CardRow, (N + ...)> all{};
    auto next = all.begin();
    ((next = std::ranges::copy(Parts, next).out), ...);
    return all;
}

// The row offered under DisplayName, compared exactly; null when none.
constexpr const CardRow* FindByDisplayName(std::span<const CardRow> Rows, std::string_view DisplayName)
{
    if (DisplayName.empty()) return nullptr;
    const auto row = std::ranges::find(Rows, DisplayName, &CardRow::DisplayName);
    return row == Rows.end() ? nullptr : &*row;
}

} // namespace cards
