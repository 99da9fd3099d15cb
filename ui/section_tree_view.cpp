#include "section_tree_view.h"

bool SectionTreeView::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    const bool started = QTreeWidget::edit(index, trigger, event);
    // The current item may already be another one when the editor closes.
    if (started)
        editedItem_ = itemFromIndex(index);
    return started;
}

void SectionTreeView::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    QTreeWidget::closeEditor(editor, hint);
    QTreeWidgetItem* item = editedItem_;
    editedItem_ = nullptr;
    if (item)
        emit editingEnded(item);
}

void SectionTreeView::CommitOpenEdit()
{
    if (!editedItem_)
        return;
    if (QWidget* editor = indexWidget(indexFromItem(editedItem_)))
    {
        commitData(editor);
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}
