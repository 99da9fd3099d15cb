#pragma once

// The section tree's nodes read through the view's model, the way any view of it would.
#include <QAbstractItemView>
#include <QItemSelectionModel>
#include <QModelIndexList>

// Every node, top to bottom as the fully expanded tree shows them.
inline QModelIndexList AllNodes(const QAbstractItemView* tree, const QModelIndex& parent = {})
{
    QModelIndexList nodes;
    const QAbstractItemModel* model = tree->model();
    for (int row = 0; row < model->rowCount(parent); ++row)
    {
        const QModelIndex node = model->index(row, 0, parent);
        nodes << node << AllNodes(tree, node);
    }
    return nodes;
}

// The first node top to bottom whose `role` data is `value`, or an invalid index.
inline QModelIndex FirstNodeWith(const QAbstractItemView* tree, const QVariant& value, int role = Qt::DisplayRole)
{
    for (const QModelIndex& node : AllNodes(tree))
        if (node.data(role) == value)
            return node;
    return {};
}

inline QModelIndexList SelectedNodes(const QAbstractItemView* tree)
{
    return tree->selectionModel()->selectedIndexes();
}
