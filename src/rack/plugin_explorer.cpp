/*
 * Turns the rack's plug-in menus into a tree and creates the card of a chosen node. The
 * constructor walks the menus once, so the tree is a snapshot of them; Insert then hands a node's
 * data to the rack and moves the stored placement on for the next card.
 */
#include "rack/plugin_explorer.h"

#include <mutex>

#include "foundation/application.h"
#include "platform/user_interface.h"
#include "rack/rack_window_commands.h"

namespace rack {

namespace {

std::unique_ptr<ExplorerNode> NodeOf(const TMenuItemModel& Item)
{
    auto node = std::make_unique<ExplorerNode>();
    node->Caption = WithoutAmpersands(Item.Caption);
    // Only an item that can be clicked and has no submenu carries data; anything else becomes a
    // group.
    if (Item.OnClick && Item.Items.empty()) {
        // Built-in cards are tagged below 2 and named by caption; files carry their path.
        node->Data = Item.Tag < 2 ? NativeLibraryName(node->Caption) : Item.Hint;
        return node;
    }
    for (const auto& child : Item.Items)
        if (child->Enabled && child->Caption != "-") node->Children.push_back(NodeOf(*child));
    return node;
}

} // namespace

PluginExplorer::PluginExplorer(TSynth& Rack, const TSynth::PluginMenus& Menus, TPoint Placement, TPoint Area,
                               bool Exchange)
    : rack_(Rack), placement_(Placement), area_(Area), exchange_(Exchange)
{
    AddMenu(Menus.Others);
    AddMenu(Menus.Effects);
    AddMenu(Menus.Instruments);
}

void PluginExplorer::AddMenu(const TMenuItemModel* Menu)
{
    if (Menu && Menu->Enabled) roots_.push_back(NodeOf(*Menu));
}

bool PluginExplorer::Insert(const ExplorerNode* Node, bool Quiet)
{
    if (!Node || !Node->IsPlugin()) {
        if (!Quiet) ShowInfoMessage(kNotAPlugin);
        return false;
    }
    const bool made = rack_.CreateCard(Node->Data, placement_.Y, true, rack_.NextFreeCardId(), placement_.X);
    if (made && MarkSongModified) MarkSongModified();
    // The next card goes down and right, back into the area when it would leave it.
    const TPoint moved{placement_.X + kStep, placement_.Y + kStep};
    // In an area 600 high, Y 580 would move to 612 and wraps to 580 - 600 + 64 = 44. The place
    // advances even when no card was made.
    placement_.Y = moved.Y > area_.Y ? placement_.Y - area_.Y + 2 * kStep : moved.Y;
    placement_.X = moved.X > area_.X ? moved.X - area_.X + kStep : moved.X;
    if (exchange_) closeWithOk_ = true;
    return made;
}

} // namespace rack
