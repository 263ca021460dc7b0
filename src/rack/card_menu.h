#pragma once

// The card menu every card box pops up: its items by name, prepared for one card (checks,
// visibility, the tags) and acting on that card through the rack and the window's commands.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/application.h"
#include "rack/rack_window_commands.h"
#include "rack/synth.h"

namespace rack {

struct CardMenuItem {
    std::string Name, Caption, Hint;
    int32_t Tag = 0;
    bool Checked = false, Enabled = true, Visible = true;
    std::function<void(int32_t CardId)> Click;
};

class CardMenu {
public:
    CardMenu(TSynth& Rack, RackWindowCommands& Commands);

    // Sets every item for the card: tags, checks, what is shown.
    void PrepareFor(int32_t CardId);
    const CardMenuItem* Find(const std::string& Name) const;
    // Runs the item's action for the card it was prepared for; false when hidden or disabled.
    bool Choose(const std::string& Name);
    // The visible items as a menu model whose clicks act on the prepared card.
    std::shared_ptr<TMenuItemModel> Model();

    // Windows the menu opens; each may stay empty (its item then does nothing).
    std::function<bool(TDSPPLuginX& Card)> ShowProperties;
    std::function<void(TDSPPLuginX& Card)> ShowParameters;
    std::function<void(TDSPPLuginX& Card)> ShowAbout;
    std::function<void(int32_t Topic)> ShowHelp;
    // A random source for "Random Pan", 0..1.
    std::function<float()> Random;

private:
    CardMenuItem& Add(const std::string& Name, const std::string& Caption, const std::string& Hint,
                      std::function<void(int32_t)> Click);
    TSynth& rack_;
    RackWindowCommands& commands_;
    std::vector<CardMenuItem> items_;
    int32_t cardId_ = -1;
};

} // namespace rack
