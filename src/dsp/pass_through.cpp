#include "dsp/pass_through.h"

#include "dsp/rate_info.h"

void TDSPBufSig::SetInfo(TDSPRateInfo& Record)
{
    TDSPPassThrough::SetInfo(Record);
    // Sized here, on the owner's thread: a block pull only writes into it.
    Buffer.assign(size_t(Info->AllocBlockBytes) / sizeof(float), 0.0f);
    ReadPosition = 0;
}
