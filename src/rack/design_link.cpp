#include "rack/design_link.h"

#include "structure/design_card.h"

namespace rack {

std::optional<bool> DesignInSong(const TDSPPLuginX& Card)
{
    if (const auto* design = dynamic_cast<const TRizudUdivDesignHost*>(&Card)) return design->InSong;
    return std::nullopt;
}

bool ToggleDesignInSong(TDSPPLuginX& Card)
{
    auto* design = dynamic_cast<TRizudUdivDesignHost*>(&Card);
    if (!design) return false;
    const bool was = design->InSong;
    // Un-linking asks for a file; a cancel leaves the design where it was.
    return design->SetLinked(!was) && design->InSong != was;
}

} // namespace rack
