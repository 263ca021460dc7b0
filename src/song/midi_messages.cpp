/*
 * Packs a 14-bit parameter number and value into four controller messages for RPN or NRPN. The
 * number pair comes first and the data entry pair last, because data entry acts on the parameter
 * selected just before it.
 */
#include "song/midi_messages.h"

#include <algorithm>

#include "foundation/event_record.h"
#include "foundation/midi_utils.h"

namespace {
std::array<uint32_t, 4> ParameterMessages(uint8_t channel, int32_t number, int32_t value, uint8_t msbController,
                                          uint8_t lsbController)
{
    constexpr uint8_t kDataEntryMsb = 6;
    constexpr uint8_t kDataEntryLsb = 38;
    const uint8_t status = uint8_t(fnd::kKindControl + (channel & 0x0F));
    // A value of 300 splits into 300 >> 7 = 2 and 300 & 0x7F = 44; bits above the fourteenth are
    // dropped.
    return {MakeShortMessage(status, msbController, uint8_t((number >> 7) & 0x7F)),
            MakeShortMessage(status, lsbController, uint8_t(number & 0x7F)),
            MakeShortMessage(status, kDataEntryMsb, uint8_t((value >> 7) & 0x7F)),
            MakeShortMessage(status, kDataEntryLsb, uint8_t(value & 0x7F))};
}
} // namespace

std::array<uint32_t, 4> song::RpnMessages(uint8_t channel, int32_t number, int32_t value)
{
    return ParameterMessages(channel, number, value, 101, 100);
}

std::array<uint32_t, 4> song::NrpnMessages(uint8_t channel, int32_t number, int32_t value)
{
    return ParameterMessages(channel, number, value, 99, 98);
}
