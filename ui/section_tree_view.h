#pragma once

#include <QTreeWidget>
#include <cstdint>
#include <string>

// The section tree: one selected node, never sorted, labels edited in place, and the selection
// still highlighted when the focus is elsewhere. Reports the end of every in-place label edit,
// committed or cancelled, with the item that was being edited.
class SectionTreeView : public QTreeWidget
{
    Q_OBJECT

public:
    explicit SectionTreeView(QWidget* parent = nullptr);

    // Puts the text of a label editor still open into its item and closes the editor.
    void CommitOpenEdit();

    void reset() override;

signals:
    void editingEnded(QTreeWidgetItem* item);

protected:
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
    bool viewportEvent(QEvent* event) override;

private:
    QTreeWidgetItem* editedItem_ = nullptr;
};

// A node showing a section: its name as text, its id as data.
QTreeWidgetItem* NewSectionNode(const std::string& name, std::int32_t id);
std::int32_t NodeId(const QTreeWidgetItem* node);
