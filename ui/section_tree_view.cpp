#include "ui/section_tree_view.h"

#include "ui/readable_selection.h"
#include "ui/section_tree_model.h"
#include "ui/tool_tip_text.h"

#include <QApplication>
#include <QHelpEvent>
#include <QStyledItemDelegate>
#include <QToolTip>
#include <algorithm>

namespace {
constexpr int kItemHeight = 18;

// Every row is one line of the same height, so the view can place any of 100 000 rows without
// measuring the ones above it; a font taller than the row still gets the height it needs.
class SectionRowDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QSize natural = QStyledItemDelegate::sizeHint(option, index);
        return {natural.width(), std::max(kItemHeight, natural.height())};
    }
};
} // namespace

SectionTreeView::SectionTreeView(QWidget* parent) : QTreeView(parent), sections_(new SectionTreeModel(this))
{
    setModel(sections_);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSortingEnabled(false);
    setHeaderHidden(true);
    setUniformRowHeights(true);
    setItemDelegate(new SectionRowDelegate(this));
    // The selected section stays visibly selected while the user works in the card or the notes.
    QPalette colours = palette();
    colours.setColor(QPalette::Inactive, QPalette::Highlight, colours.color(QPalette::Active, QPalette::Highlight));
    colours.setColor(QPalette::Inactive, QPalette::HighlightedText,
                     colours.color(QPalette::Active, QPalette::HighlightedText));
    setPalette(WithReadableSelection(colours));
}

void SectionTreeView::ShowStore(tkarts& karts)
{
    // The reset forgets every open state at once; opening the saved ones before the next layout
    // only notes them, so their order costs nothing.
    sections_->ShowStore(karts);
    for (const QModelIndex& node : sections_->SavedOpenNodes())
        expand(node);
}

QModelIndex SectionTreeView::SelectedNode() const
{
    const QModelIndexList selected = selectionModel()->selectedIndexes();
    return selected.isEmpty() ? QModelIndex() : selected.constFirst();
}

std::int32_t SectionTreeView::SelectedNodeId() const
{
    return SelectedNode().data(Qt::UserRole).toInt();
}

bool SectionTreeView::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    const bool started = QTreeView::edit(index, trigger, event);
    // The current node may already be another one when the editor closes.
    if (started)
        editedNode_ = index;
    return started;
}

void SectionTreeView::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    QTreeView::closeEditor(editor, hint);
    const QModelIndex node = editedNode_;
    editedNode_ = QPersistentModelIndex();
    if (node.isValid())
        emit editingEnded(node);
}

void SectionTreeView::reset()
{
    // Showing the store anew drops an open editor with its node; nothing is left to report.
    editedNode_ = QPersistentModelIndex();
    QTreeView::reset();
}

void SectionTreeView::CommitOpenEdit()
{
    if (!editedNode_.isValid())
        return;
    if (QWidget* editor = indexWidget(editedNode_))
    {
        commitData(editor);
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

void SectionTreeView::keyboardSearch(const QString& search)
{
    const bool continues = !search.isEmpty() && sinceLastKey_.isValid() &&
                           sinceLastKey_.elapsed() <= QApplication::keyboardInputInterval();
    sinceLastKey_.start();
    typed_ = continues ? typed_ + search : search;
    if (typed_.isEmpty() || model()->rowCount() == 0)
        return;
    const bool sameLetter = typed_.size() > 1 && typed_.count(typed_.back()) == typed_.size();
    const QString prefix = sameLetter ? QString(typed_.back()) : typed_;
    // A new search, or the same letter again, looks past the current row; more letters may still fit it.
    const QModelIndex top = model()->index(0, 0);
    QModelIndex from = currentIndex().isValid() ? currentIndex() : top;
    if (currentIndex().isValid() && (!continues || sameLetter))
        from = indexBelow(from).isValid() ? indexBelow(from) : top;
    const QModelIndex found = FirstRowStartingWith(prefix, from);
    if (found.isValid())
        setCurrentIndex(found);
}

QModelIndex SectionTreeView::FirstRowStartingWith(const QString& prefix, const QModelIndex& from)
{
    const auto startsWithPrefix = [this, &prefix](const QModelIndex& row) {
        return sections_->LabelStartsWith(row, prefix);
    };
    // indexBelow walks the rows the view has laid out, in order: each step costs the same whatever the depth.
    for (QModelIndex row = from; row.isValid(); row = indexBelow(row))
        if (startsWithPrefix(row))
            return row;
    for (QModelIndex row = model()->index(0, 0); row.isValid() && row != from; row = indexBelow(row))
        if (startsWithPrefix(row))
            return row;
    return {};
}

bool SectionTreeView::viewportEvent(QEvent* event)
{
    // A label cut off by the tree's width shows in full as a tool tip.
    if (event->type() == QEvent::ToolTip)
    {
        const auto* help = static_cast<QHelpEvent*>(event);
        const QModelIndex index = indexAt(help->pos());
        const QRect shown = visualRect(index).intersected(viewport()->rect());
        if (index.isValid() && sizeHintForIndex(index).width() > shown.width())
            QToolTip::showText(help->globalPos(), ToolTipText(index.data().toString()), viewport(), shown);
        else
            QToolTip::hideText();
        return true;
    }
    return QTreeView::viewportEvent(event);
}
