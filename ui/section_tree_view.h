#pragma once

#include "core/store.h"

#include <QElapsedTimer>
#include <QTreeView>

class SectionTreeModel;

// The section tree: one selected node, never sorted, labels edited in place, and the selection
// still highlighted when the focus is elsewhere. Reports the end of every in-place label edit,
// committed or cancelled, with the node that was being edited.
class SectionTreeView : public QTreeView
{
    Q_OBJECT

public:
    explicit SectionTreeView(QWidget* parent = nullptr);

    SectionTreeModel* sections() const { return sections_; }
    // Shows the store's sections anew, each node open as the store saved it. The opens are reported
    // through `expanded` like a user's; whoever records them detaches first.
    void ShowStore(tkarts& karts);
    // The selected node, or an invalid index.
    QModelIndex SelectedNode() const;
    // The id the selected node shows, or 0 when none is selected.
    std::int32_t SelectedNodeId() const;

    // Puts the text of a label editor still open into the store and closes the editor.
    void CommitOpenEdit();

    void reset() override;
    // Type-ahead as the toolkit does it (letters typed in quick succession add up, the same letter again
    // steps through the rows it begins), in one pass over the shown rows however large the tree.
    void keyboardSearch(const QString& search) override;

signals:
    void editingEnded(const QModelIndex& node);

protected:
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
    bool viewportEvent(QEvent* event) override;

private:
    // The first shown row from `from` on, wrapping round at the end, whose label starts with `prefix`.
    QModelIndex FirstRowStartingWith(const QString& prefix, const QModelIndex& from);

    SectionTreeModel* sections_;
    QPersistentModelIndex editedNode_;
    QString typed_;
    QElapsedTimer sinceLastKey_;
};
