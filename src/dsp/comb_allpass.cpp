#include "dsp/comb_allpass.h"

void TDSPFbkDelayBase::SetDelay(float Units)
{
    TDSPDelaySetLength::SetDelay(Units);
    FitFractionalLoop();
}
