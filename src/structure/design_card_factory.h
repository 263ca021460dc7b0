#pragma once

// The rack's factory of the design card: the card registry needs no more of it.

class TDSPPLuginX;

TDSPPLuginX** RizudUdivDesignMain();

namespace sct {
// "New Plugin" and the Native "Designer": the designer on the new design card's (empty) design.
// False when Card is no design card or the design window cannot open.
bool OpenNewDesign(TDSPPLuginX& Card);
} // namespace sct
