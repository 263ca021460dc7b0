#pragma once

// The rack's factory of the design card: the card registry needs no more of it.

class TDSPPLuginX;

TDSPPLuginX** RizudUdivDesignMain();
