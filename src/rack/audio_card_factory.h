#pragma once

// The audio card's factory for the card table, without the voice pool the card itself needs.

class TDSPPLuginX;

namespace rack {

TDSPPLuginX** AudioCardRizudUdivMain();

} // namespace rack
