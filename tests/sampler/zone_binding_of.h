#pragma once

#include <cstdint>

#include "sampler/zone_bindings.h"

namespace tlv_test {

// The binding of a control's tag, for the tables of cases that name controls by tag.
inline const smp::ZoneBinding* ZoneBindingOf(int32_t tag)
{
    for (const smp::ZoneBinding& b : smp::ZoneBindings())
        if (b.Tag == tag) return &b;
    return nullptr;
}

} // namespace tlv_test
