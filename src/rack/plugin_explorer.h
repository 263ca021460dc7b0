#pragma once

// The plug-in explorer's model: the VST, Custom and Native menus as one tree, and inserting
// cards from it one after another, each placed diagonally from the last.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/geometry.h"
#include "rack/rack_connections.h"
#include "rack/synth.h"

namespace rack {

struct ExplorerNode {
    std::string Caption;
    // The card's library name or file; empty for a group.
    std::string Data;
    std::vector<std::unique_ptr<ExplorerNode>> Children;
    bool IsPlugin() const { return !Data.empty(); }
};

inline constexpr const char* kNotAPlugin = "The item selected is not a plugin.";

class PluginExplorer {
public:
    static constexpr int32_t kStep = 32;

    // The tree lists the VST menu (Menus.Others), the Custom menu (Menus.Effects) and the Native
    // menu (Menus.Instruments) in that order. Placement: where the first card goes; Area: the
    // size of the rack's card area.
    PluginExplorer(TSynth& Rack, const TSynth::PluginMenus& Menus, TPoint Placement, TPoint Area, bool Exchange);

    const std::vector<std::unique_ptr<ExplorerNode>>& Roots() const { return roots_; }
    // Inserts the node's card; a group says so unless Quiet (a double click).
    bool Insert(const ExplorerNode* Node, bool Quiet = false);
    TPoint Placement() const { return placement_; }
    // Set in exchange mode by the first insert: the dialog closes with OK.
    bool CloseWithOk() const { return closeWithOk_; }

    std::function<void()> MarkSongModified;

private:
    void AddMenu(const TMenuItemModel* Menu);
    TSynth& rack_;
    std::vector<std::unique_ptr<ExplorerNode>> roots_;
    TPoint placement_;
    TPoint area_;
    bool exchange_;
    bool closeWithOk_ = false;
};

} // namespace rack
