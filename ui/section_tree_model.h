#pragma once

#include "core/store.h"

#include <QAbstractItemModel>
#include <cstddef>
#include <cstdint>
#include <vector>

// The sections of the store as the tree shows them. Nodes live in flat tables built from
// ComputeTreeShape, so showing a hundred thousand sections allocates a few arrays, not a hundred
// thousand objects; a node's label is read from the store when the view asks for it.
// Index data: the display and edit roles give the section's name, Qt::UserRole its id.
class SectionTreeModel final : public QAbstractItemModel
{
    Q_OBJECT

public:
    using QAbstractItemModel::QAbstractItemModel;

    // Shows `karts`, which must outlive the model or the next call; the nodes are placed anew.
    void ShowStore(tkarts& karts);
    // Gives the section last added to the store a node, the last child of `parent` (invalid: top level).
    QModelIndex AppendLastSection(const QModelIndex& parent);

    // The nodes left open by the store's saved states, in node order.
    std::vector<QModelIndex> SavedOpenNodes() const;
    // The first node, top to bottom, whose data is `id`; invalid when there is none.
    QModelIndex NodeOfId(std::int32_t id) const;
    // The data of every node, top to bottom as the tree shows them when fully expanded.
    std::vector<std::int32_t> IdsInTreeOrder() const;
    // Whether the node's label starts with `prefix`, ignoring case. Only the start of the name is
    // decoded: type-ahead through a hundred thousand rows reads a few letters of each.
    bool LabelStartsWith(const QModelIndex& index, const QString& prefix) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    // Stores an edited label with RenameSection, so the label then shows what the store kept.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    struct Node
    {
        std::size_t section; // store position of the section the node shows
        std::int32_t parent; // index of the parent node, or TreeShape::kTopLevel
        int row;             // position among the parent's children
        bool savedOpen;      // the open state read from the store when shown
    };

    // Slot 0 holds the top level, slot n + 1 the children of node n.
    static std::size_t SlotOf(std::int32_t parentNode) { return static_cast<std::size_t>(parentNode + 1); }
    std::size_t SlotOf(const QModelIndex& parent) const;
    // Gathers each parent's children into one array, in node order, and numbers their rows.
    void GroupChildren();
    QModelIndex IndexOfNode(std::size_t node) const;
    // Node numbers top to bottom, as the tree shows them when fully expanded.
    std::vector<std::size_t> NodesInTreeOrder() const;
    const tkart* SectionOf(const QModelIndex& index) const;
    // The id of the section a node shows; 0 when the store no longer holds it.
    std::int32_t IdOfNode(std::size_t node) const;

    tkarts* karts_ = nullptr;
    std::vector<Node> nodes_;
    std::vector<std::size_t> childStart_{0, 0}; // per slot: where its children begin in `children_`
    std::vector<std::size_t> children_;         // node numbers grouped by parent slot
};
