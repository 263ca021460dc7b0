#include "plugins/card_hooks.h"

namespace cards {

CardHooks& Hooks()
{
    static CardHooks hooks;
    return hooks;
}

} // namespace cards
