#pragma once

// The card menu's "Save Plugin In Song" on a design card, kept apart from the menu because the
// design's headers and the sampler's do not mix in one file.

#include <optional>

class TDSPPLuginX;

namespace rack {

// Whether the design card keeps its design inside the song; nothing for any other card.
std::optional<bool> DesignInSong(const TDSPPLuginX& Card);
// Moves the design into the song or out to a file the user names; true when it moved.
bool ToggleDesignInSong(TDSPPLuginX& Card);

} // namespace rack
