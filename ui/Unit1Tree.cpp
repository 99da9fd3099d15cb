// Section tree panel: the tree of sections and its tool bar commands.
#include "Unit1.h"

#include "messages.h"
#include "section_tree_view.h"
#include "tree_shape.h"
#include "ui_Unit1.h"

#include <QMessageBox>
#include <QToolButton>
#include <vector>

void TForm1::ConnectTreePanel()
{
    connect(ToolButton1, &QToolButton::clicked, this, &TForm1::ToolButton1Click);
    connect(ToolButton2, &QToolButton::clicked, this, &TForm1::ToolButton2Click);
    connect(ToolButton8, &QToolButton::clicked, this, &TForm1::ToolButton8Click);
    connect(ToolButton9, &QToolButton::clicked, this, &TForm1::ToolButton9Click);
    AttachTreeHandlers();
}

void TForm1::AttachTreeHandlers()
{
    SectionTreeView* tree = ui->TreeView1;
    treeHandlers_ = {
        connect(tree, &QTreeWidget::itemSelectionChanged, this, &TForm1::TreeView1SelectionChanged),
        connect(tree, &SectionTreeView::editingEnded, this, &TForm1::TreeView1EditingEnd),
        connect(tree, &QTreeWidget::itemExpanded, this, &TForm1::TreeView1Expanded),
        connect(tree, &QTreeWidget::itemCollapsed, this, &TForm1::TreeView1Collapsed),
    };
}

void TForm1::DetachTreeHandlers()
{
    for (const QMetaObject::Connection& handler : std::as_const(treeHandlers_))
        disconnect(handler);
    treeHandlers_.clear();
}

void TForm1::RebuildTree()
{
    DetachTreeHandlers();
    SectionTreeView* tree = ui->TreeView1;
    // Forgotten open states cost nothing; clearing the tree with them held would update each of them.
    tree->collapseAll();
    tree->clear();

    // Children are gathered first and handed over in one call per parent: item by item, a store
    // of a hundred thousand sections would make the view relayout on every insertion.
    const TreeShape shape = ComputeTreeShape(data_.karts);
    std::vector<QTreeWidgetItem*> nodes;
    nodes.reserve(shape.nodes.size());
    std::vector<QList<QTreeWidgetItem*>> children(shape.nodes.size());
    QList<QTreeWidgetItem*> topLevel;
    for (const TreeShape::Node& planned : shape.nodes)
    {
        const tkart& section = data_.karts[planned.section];
        QTreeWidgetItem* node = NewSectionNode(section.name, section.id);
        nodes.push_back(node);
        if (planned.parent == TreeShape::kTopLevel)
            topLevel.append(node);
        else
            children[static_cast<std::size_t>(planned.parent)].append(node);
    }
    for (std::size_t k = 0; k < nodes.size(); ++k)
        if (!children[k].isEmpty())
            nodes[k]->addChildren(children[k]);
    tree->addTopLevelItems(topLevel);

    // With the handlers detached, the order in which states are set makes no difference.
    for (std::size_t k = 0; k < nodes.size(); ++k)
        if (shape.nodes[k].expanded)
            nodes[k]->setExpanded(true);

    AttachTreeHandlers();
}

QTreeWidgetItem* TForm1::SelectedNode() const
{
    const auto selected = ui->TreeView1->selectedItems();
    return selected.isEmpty() ? nullptr : selected.constFirst();
}

void TForm1::AddSectionNode(std::int32_t parent, QTreeWidgetItem* parentNode)
{
    const std::int32_t id = AddSection(data_.karts, parent);
    QTreeWidgetItem* node = NewSectionNode(SectionById(data_.karts, id).name, id);
    if (!parentNode)
    {
        ui->TreeView1->addTopLevelItem(node);
        return;
    }
    parentNode->addChild(node);
    // A new child shows at once: the parent opens, and the open is recorded as if the user made it.
    if (!parentNode->isExpanded())
        parentNode->setExpanded(true);
}

void TForm1::ToolButton1Click()
{
    // A node whose data names no section (damaged store) has no parent to read: add at the top level.
    const std::int32_t selectedId = SelectedSectionId();
    if (selectedId == 0)
        AddSectionNode(0, nullptr);
    else
        AddSectionNode(SectionById(data_.karts, selectedId).parent, SelectedNode()->parent());
    MarkModified();
}

void TForm1::ToolButton2Click()
{
    const std::int32_t selectedId = SelectedSectionId();
    if (selectedId == 0)
        AddSectionNode(0, nullptr);
    else
        AddSectionNode(selectedId, SelectedNode());
    MarkModified();
}

void TForm1::ToolButton8Click()
{
    // A label still being edited is stored first, while its node's id still names its section.
    ui->TreeView1->CommitOpenEdit();
    const QTreeWidgetItem* selected = SelectedNode();
    const std::int32_t selectedId = SelectedSectionId();
    if (!selected || selected->childCount() > 0 || selectedId == 0)
        return;

    QMessageBox question(QMessageBox::Question, Messages::ConfirmationCaption(), Messages::ConfirmDeleteRecord(),
                         QMessageBox::Yes | QMessageBox::No, this);
    if (question.exec() != QMessageBox::Yes)
        return;
    DeleteSection(data_.karts, selectedId);
    RebuildTree();
    MarkModified();
}

void TForm1::ToolButton9Click()
{
    // Expanded states are already in the store; this only makes the exit write them.
    MarkModified();
}

void TForm1::TreeView1EditingEnd(QTreeWidgetItem* node)
{
    const std::int32_t id = NodeId(node);
    if (!IsSectionId(data_.karts, id))
        return;
    RenameSection(data_.karts, id, node->text(0).toStdString());
    // The store drops line breaks; the label shows what was stored.
    node->setText(0, QString::fromStdString(SectionById(data_.karts, id).name));
    MarkModified();
}

void TForm1::TreeView1Expanded(QTreeWidgetItem* node)
{
    const std::int32_t id = NodeId(node);
    if (IsSectionId(data_.karts, id))
        SetSectionExpanded(data_.karts, id, true);
}

void TForm1::TreeView1Collapsed(QTreeWidgetItem* node)
{
    const std::int32_t id = NodeId(node);
    if (IsSectionId(data_.karts, id))
        SetSectionExpanded(data_.karts, id, false);
}
