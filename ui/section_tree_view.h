#pragma once

#include <QTreeWidget>

// The section tree. Reports the end of every in-place label edit, committed or cancelled,
// with the item that was being edited.
class SectionTreeView : public QTreeWidget
{
    Q_OBJECT

public:
    using QTreeWidget::QTreeWidget;

    // Puts the text of a label editor still open into its item and closes the editor.
    void CommitOpenEdit();

signals:
    void editingEnded(QTreeWidgetItem* item);

protected:
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    QTreeWidgetItem* editedItem_ = nullptr;
};
