#pragma once

// Walks over the panel controls of a level and every level nested in it.

#include "spmodules/gui_control.h"
#include "structure/sp_list.h"

template <class F> void TSPList::EachGuiControl(F Fn)
{
    for (auto& p : FProcessors) {
        if (auto* c = dynamic_cast<TSPGuiControl*>(p.get())) Fn(*c);
        if (TSPList* Nested = NestedOf(*p)) Nested->EachGuiControl(Fn);
    }
}
