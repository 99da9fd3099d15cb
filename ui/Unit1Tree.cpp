// Section tree panel: the tree of sections and its tool bar commands.
#include "ui/Unit1.h"

#include "ui/messages.h"
#include "ui/section_tree_model.h"
#include "ui/section_tree_view.h"
#include "ui_Unit1.h"

#include <QMessageBox>
#include <QToolButton>

void TForm1::ConnectTreePanel()
{
    connect(ToolButton1, &QToolButton::clicked, this, &TForm1::ToolButton1Click);
    connect(ToolButton2, &QToolButton::clicked, this, &TForm1::ToolButton2Click);
    connect(ToolButton8, &QToolButton::clicked, this, &TForm1::ToolButton8Click);
    connect(ToolButton9, &QToolButton::clicked, this, &TForm1::ToolButton9Click);
    // The tree's model follows the store from the start: a new database gets its first section added
    // without ever being rebuilt. Rebuilding attaches the handlers.
    RebuildTree();
}

void TForm1::AttachTreeHandlers()
{
    SectionTreeView* tree = ui->TreeView1;
    treeHandlers_ = {
        connect(tree->selectionModel(), &QItemSelectionModel::selectionChanged, this,
                &TForm1::TreeView1SelectionChanged),
        connect(tree, &SectionTreeView::editingEnded, this, &TForm1::TreeView1EditingEnd),
        connect(tree, &QTreeView::expanded, this, &TForm1::TreeView1Expanded),
        connect(tree, &QTreeView::collapsed, this, &TForm1::TreeView1Collapsed),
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
    // With the handlers detached, the saved open states are set without being recorded again.
    DetachTreeHandlers();
    ui->TreeView1->ShowStore(session_.karts);
    AttachTreeHandlers();
}

void TForm1::AddSectionNode(std::int32_t parent, const QModelIndex& parentNode)
{
    AddSection(session_.karts, parent);
    SectionTreeView* tree = ui->TreeView1;
    tree->sections()->AppendLastSection(parentNode);
    // A new child shows at once: the parent opens, and the open is recorded as if the user made it.
    if (parentNode.isValid() && !tree->isExpanded(parentNode))
        tree->expand(parentNode);
}

void TForm1::ToolButton1Click()
{
    // A node whose data names no section (damaged store) has no parent to read: add at the top level.
    const std::int32_t selectedId = SelectedSectionId();
    if (selectedId == 0)
        AddSectionNode(0, {});
    else
        AddSectionNode(SectionById(session_.karts, selectedId).parent, ui->TreeView1->SelectedNode().parent());
    MarkModified();
}

void TForm1::ToolButton2Click()
{
    const std::int32_t selectedId = SelectedSectionId();
    if (selectedId == 0)
        AddSectionNode(0, {});
    else
        AddSectionNode(selectedId, ui->TreeView1->SelectedNode());
    MarkModified();
}

void TForm1::ToolButton8Click()
{
    // A label still being edited is stored first, while its node's id still names its section.
    ui->TreeView1->CommitOpenEdit();
    const QModelIndex selected = ui->TreeView1->SelectedNode();
    const std::int32_t selectedId = SelectedSectionId();
    if (!selected.isValid() || ui->TreeView1->model()->hasChildren(selected) || selectedId == 0)
        return;

    QMessageBox question(QMessageBox::Question, Messages::ConfirmationCaption(), Messages::ConfirmDeleteRecord(),
                         QMessageBox::Yes | QMessageBox::No, this);
    if (question.exec() != QMessageBox::Yes)
        return;
    DetachCard();
    DeleteSection(session_.karts, selectedId);
    RebuildTree();
    MarkModified();
}

void TForm1::ToolButton9Click()
{
    // Expanded states are already in the store; this only makes the exit write them.
    MarkModified();
}

void TForm1::TreeView1EditingEnd(const QModelIndex& node)
{
    // The label's text reached the store through the tree's model; even a cancelled edit marks the
    // database modified, as a committed one that kept the name does.
    if (IsSectionId(session_.karts, node.data(Qt::UserRole).toInt()))
        MarkModified();
}

void TForm1::TreeView1Expanded(const QModelIndex& node)
{
    const std::int32_t id = node.data(Qt::UserRole).toInt();
    if (IsSectionId(session_.karts, id))
        SetSectionExpanded(session_.karts, id, true);
}

void TForm1::TreeView1Collapsed(const QModelIndex& node)
{
    const std::int32_t id = node.data(Qt::UserRole).toInt();
    if (IsSectionId(session_.karts, id))
        SetSectionExpanded(session_.karts, id, false);
}
