/*
 * Lets callers initialise descriptors with a ParamKind, which is turned into its code by KindCode
 * while the other arguments pass through unchanged.
 */
#include "plugins/param_kind.h"

#include "plugins/param_info.h"

void InitParamInfo(ParamKind Kind, TParamInfo& Descriptor, const std::string& Name, uint8_t Randomizable,
                   int32_t Default, int32_t Min, int32_t Max, const std::string& Hint)
{
    // The converted code selects the overload that takes an int16_t; passing Kind itself would
    // pick this function again and recurse without end. The two functions below depend on the
    // conversion likewise.
    InitParamInfo(KindCode(Kind), Descriptor, Name, Randomizable, Default, Min, Max, Hint);
}

void InitParamInfoStep(ParamKind Kind, TParamInfo& Descriptor, const std::string& Name, uint8_t Randomizable,
                       int32_t Default, int32_t Min, int32_t Max, float Step, const std::string& Hint)
{
    InitParamInfoStep(KindCode(Kind), Descriptor, Name, Randomizable, Default, Min, Max, Step, Hint);
}

void InitParamInfoReal(ParamKind Kind, TParamInfo& Descriptor, const std::string& Name, uint8_t Randomizable,
                       int32_t Default, int32_t IntMin, int32_t IntMax, float Min, float Max, float Step,
                       uint8_t LegacyConversion, const std::string& Hint)
{
    InitParamInfoReal(KindCode(Kind), Descriptor, Name, Randomizable, Default, IntMin, IntMax, Min, Max, Step,
                      LegacyConversion, Hint);
}
