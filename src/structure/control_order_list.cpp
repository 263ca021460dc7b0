#include "structure/control_order_list.h"

#include <algorithm>

#include "spmodules/gui_control.h"
#include "structure/sp_list.h"

namespace sct {

namespace {

int32_t LargestIndex(const std::vector<TSPGuiControl*>& List)
{
    int32_t m = 0;
    for (const TSPGuiControl* c : List)
        m = std::max(m, c->ControlOrder);
    return m;
}

} // namespace

ControlOrderList::ControlOrderList(TSPList& Level) : FLevel(Level)
{
    std::vector<TSPGuiControl*> list;
    FLevel.CollectControllers(list, false);
    if (!list.empty()) {
        const int32_t first = list.front()->ControlOrder;
        for (size_t i = 0; i < list.size(); ++i)
            list[i]->SetControlIndex(first + int32_t(i));
    }
    Selected.assign(list.size(), false);
}

std::vector<std::string> ControlOrderList::Lines()
{
    std::vector<TSPGuiControl*> list;
    FLevel.CollectControllers(list, false);
    std::vector<std::string> lines;
    for (TSPGuiControl* c : list) {
        std::string holder;
        if (c->Level && c->Level != &FLevel) {
            auto* level = static_cast<TSPList*>(c->Level);
            if (level->OwnerModule) holder = level->OwnerModule->Caption;
        }
        lines.push_back(std::to_string(c->ControlOrder) + " : " + holder + " : " +
                        (c->Caption.empty() ? c->Name : c->Caption));
    }
    Selected.resize(lines.size(), false);
    return lines;
}

int32_t ControlOrderList::CurrentLine() const
{
    const auto it = std::find(Selected.begin(), Selected.end(), true);
    return it == Selected.end() ? -1 : int32_t(it - Selected.begin());
}

void ControlOrderList::Move(int32_t D)
{
    std::vector<TSPGuiControl*> list;
    FLevel.CollectControllers(list, false);
    const int32_t n = int32_t(list.size());
    Selected.resize(size_t(n), false);
    std::vector<bool> flags = Selected;
    int32_t m = LargestIndex(list);
    auto visit = [&](int32_t p) {
        if (!flags[size_t(p)]) return;
        const int32_t q = p + D;
        if (q >= 0 && q < n) {
            Selected[size_t(p)] = false;
            Selected[size_t(q)] = true;
            list[size_t(q)]->SetControlIndex(list[size_t(q)]->ControlOrder - D);
        }
        list[size_t(p)]->SetControlIndex(std::clamp(list[size_t(p)]->ControlOrder + D, 0, m));
        m = LargestIndex(list);
    };
    if (D < 0)
        for (int32_t p = 0; p < n; ++p)
            visit(p);
    else
        for (int32_t p = n - 1; p >= 0; --p)
            visit(p);
}

void ControlOrderList::ToMidiNumbers() { FLevel.OrderToMidiNumbers(); }

} // namespace sct
