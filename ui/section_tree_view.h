#pragma once

#include <QElapsedTimer>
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
    // Type-ahead as the toolkit does it (letters typed in quick succession add up, the same letter again
    // steps through the rows it begins), in one pass over the shown rows however large the tree.
    void keyboardSearch(const QString& search) override;

signals:
    void editingEnded(QTreeWidgetItem* item);

protected:
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
    bool viewportEvent(QEvent* event) override;

private:
    // The first shown row from `from` on, wrapping round at the end, whose label starts with `prefix`.
    QModelIndex FirstRowStartingWith(const QString& prefix, const QModelIndex& from);

    QTreeWidgetItem* editedItem_ = nullptr;
    QString typed_;
    QElapsedTimer sinceLastKey_;
};

// A node showing a section: its name as text, its id as data.
QTreeWidgetItem* NewSectionNode(const std::string& name, std::int32_t id);
std::int32_t NodeId(const QTreeWidgetItem* node);
