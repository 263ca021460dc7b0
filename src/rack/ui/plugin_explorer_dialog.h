#pragma once

// "Select Plugin": the plug-in explorer's tree with Expand, Contract, Insert and Close.

#include <QtWidgets/QDialog>
#include <QtWidgets/QTreeWidget>

#include "rack/plugin_explorer.h"

namespace rack {

class PluginExplorerDialog : public QDialog {
    Q_OBJECT
public:
    PluginExplorerDialog(PluginExplorer& Explorer, QWidget* parent = nullptr);

    QTreeWidget* Tree() const { return tree_; }
    // Inserts the selected node's card; in exchange mode the dialog then closes with OK.
    void InsertSelected(bool Quiet);

private:
    PluginExplorer& explorer_;
    QTreeWidget* tree_;
};

// Runs the dialog modally for the rack's exchange operations; true when a card was inserted.
bool RunPluginExplorer(TSynth& Rack, const TSynth::PluginMenus& Menus, TPoint Placement, TPoint Area, bool Exchange);

} // namespace rack
