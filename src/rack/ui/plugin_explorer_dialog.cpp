/*
 * Shows the explorer's node tree in a modal dialog and hands the chosen node back to the explorer
 * for insertion. The tree items carry plain pointers to the explorer's nodes, so the explorer must
 * outlive the dialog. The Insert button and a double click both end in InsertSelected, where the
 * explorer decides whether the dialog closes with OK.
 */
#include "rack/ui/plugin_explorer_dialog.h"

#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

#include "rack/rack_window_commands.h"

namespace rack {

namespace {

constexpr int kNodeRole = Qt::UserRole + 1;

// A null Parent makes top-level items; the recursion then passes the item just made.
void AddNodes(QTreeWidgetItem* Parent, QTreeWidget* Tree, const std::vector<std::unique_ptr<ExplorerNode>>& Nodes)
{
    for (const auto& node : Nodes) {
        auto* item = Parent ? new QTreeWidgetItem(Parent) : new QTreeWidgetItem(Tree);
        item->setText(0, QString::fromStdString(node->Caption));
        // Stored as const void*, the type InsertSelected asks the variant for; the explorer keeps
        // ownership of the node.
        item->setData(0, kNodeRole, QVariant::fromValue(static_cast<const void*>(node.get())));
        AddNodes(item, Tree, node->Children);
    }
}

} // namespace

PluginExplorerDialog::PluginExplorerDialog(PluginExplorer& Explorer, QWidget* parent)
    : QDialog(parent, Qt::Tool), explorer_(Explorer), tree_(new QTreeWidget(this))
{
    setWindowTitle("Select Plugin");
    setSizeGripEnabled(true);
    tree_->setObjectName("tv");
    tree_->setHeaderHidden(true);
    AddNodes(nullptr, tree_, Explorer.Roots());
    auto* buttons = new QHBoxLayout;
    const auto button = [&](const char* Caption) {
        auto* b = new QPushButton(Caption, this);
        b->setObjectName(QString(Caption).remove('&'));
        buttons->addWidget(b);
        return b;
    };
    connect(button("Expand"), &QPushButton::clicked, tree_, &QTreeWidget::expandAll);
    connect(button("Contract"), &QPushButton::clicked, tree_, &QTreeWidget::collapseAll);
    connect(button("Insert"), &QPushButton::clicked, this, [this] { InsertSelected(false); });
    connect(button("&Close"), &QPushButton::clicked, this, &QDialog::reject);
    connect(tree_, &QTreeWidget::itemDoubleClicked, this, [this] { InsertSelected(true); });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tree_);
    layout->addLayout(buttons);
    resize(300, 420);
}

// With no current item the explorer still gets the call, with a null node. The Insert button
// passes false for Quiet, a double click true.
void PluginExplorerDialog::InsertSelected(bool Quiet)
{
    const QTreeWidgetItem* item = tree_->currentItem();
    const auto* node = item ? static_cast<const ExplorerNode*>(item->data(0, kNodeRole).value<const void*>()) : nullptr;
    explorer_.Insert(node, Quiet);
    if (explorer_.CloseWithOk()) accept();
}

bool RunPluginExplorer(TSynth& Rack, const TSynth::PluginMenus& Menus, TPoint Placement, TPoint Area, bool Exchange)
{
    // Declared before the dialog, so it is destroyed after it.
    PluginExplorer explorer(Rack, Menus, Placement, Area, Exchange);
    explorer.MarkSongModified = [&Rack] { MarkRackEdited(Rack); };
    PluginExplorerDialog dialog(explorer);
    return dialog.exec() == QDialog::Accepted;
}

} // namespace rack
