#include "dsp/butterworth_flt32.h"

int32_t ButterworthFlt32(float* Buffer, int32_t Count, TButterworthRecord* Record)
{
    RunBiquad<false>(Buffer, Buffer, Count, *Record);
    return 0;
}
