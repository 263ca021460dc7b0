#pragma once

// The effect cards over the instrument cards' FX rack: no voices, the rack's roles placed at
// parameters of the card's own, the rack's pages as a notebook below the card's main panel.

#include <cstdint>
#include <string>

#include "synthengine/fx_rack.h"

namespace efx {

// Where a card puts the rack's roles: role r at First + r, the two roles added last (kept out
// of older programs) at their own indexes.
struct RolePlacement {
    int32_t First;
    int32_t Role315, Role316;
};

class FXRackCard : public TRizududivGFXSynth {
public:
    explicit FXRackCard(RolePlacement Roles) : roles_(Roles) {}

    // Places the roles once per card, then the rack builds its lookup.
    void PrepareEditor() override;
    // Programs stored before version 12 know neither of the two last roles.
    void UpgradeProgram(int32_t Program, int32_t Version) override;
    void UpdatePanels() override;

protected:
    int32_t RoleParameter(int32_t Role) const;
    // The rack's main switches, gains and effect order on Panel (control rows, once per type).
    // The rack's main controls on Panel; FromLeft leaves out those left of it.
    void PlaceMainControls(int32_t Panel, int32_t FromLeft = 0);
    // The rack's pages Gap pixels below Above, the title's width, and their buttons in a row
    // just below Above.
    void LayoutPagesBelow(int32_t Above, int16_t Gap);

    int32_t PagesAbove = -1;

private:
    RolePlacement roles_;
};

} // namespace efx
