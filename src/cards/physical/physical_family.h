#pragma once

// The physical-model cards by factory and library name; their classes stay in their own
// sources, so the rack's registry includes only this.

class TDSPPLuginX;

namespace physical {

TDSPPLuginX** BrassRizudUdivMain();
TDSPPLuginX** FluteRizudUdivMain();
TDSPPLuginX** ShakersRizudUdivMain();
TDSPPLuginX** ClarinetRizudUdivMain();
TDSPPLuginX** StifKarpRizudUdivMain();
TDSPPLuginX** PluckedRizudUdivMain();
TDSPPLuginX** FMVoicesRizudUdivMain();
TDSPPLuginX** RhodesFMRizudUdivMain();
TDSPPLuginX** WurlitzerRizudUdivMain();
TDSPPLuginX** SitarRizudUdivMain();
TDSPPLuginX** FMFluteRizudUdivMain();
TDSPPLuginX** FeedbackFMRizudUdivMain();
TDSPPLuginX** SaxofonyRizudUdivMain();
TDSPPLuginX** BowedRizudUdivMain();
TDSPPLuginX** BlowHoleRizudUdivMain();
TDSPPLuginX** BottleRizudUdivMain();
TDSPPLuginX** Mesh2DRizudUdivMain();
TDSPPLuginX** HammondFMRizudUdivMain();
TDSPPLuginX** BandedWGRizudUdivMain();
TDSPPLuginX** FMBellsRizudUdivMain();
TDSPPLuginX** ModalBarRizudUdivMain();

} // namespace physical
