/*
 * Presents the sections of a store as a one-column Qt tree. Each entry of nodes_ links a position
 * in the store to a parent node, and GroupChildren derives from these links the flat arrays
 * childStart_ and children_, in which slot 0 holds the top level and slot n + 1 the children of
 * node n. A model index carries its node number as internal id, so lookups go from index to node
 * to section. After nodes_ changes, GroupChildren must run before rows are read again.
 */
#include "ui/section_tree_model.h"

#include "core/tree_shape.h"

#include <QStringDecoder>
#include <algorithm>

void SectionTreeModel::ShowStore(tkarts& karts)
{
    beginResetModel();
    // The store is kept by address, not copied, so it must outlive its use here.
    karts_ = &karts;
    const TreeShape shape = ComputeTreeShape(karts);
    nodes_.clear();
    nodes_.reserve(shape.nodes.size());
    // Row 0 is a placeholder: GroupChildren works out the real rows.
    for (const TreeShape::Node& planned : shape.nodes)
        nodes_.push_back({planned.section, planned.parent, 0, planned.expanded});
    GroupChildren();
    endResetModel();
}

// Expects the new section to be in the store already, as its last element. The node goes to the
// end of nodes_, so existing node numbers, and the indexes built on them, keep their meaning.
QModelIndex SectionTreeModel::AppendLastSection(const QModelIndex& parent)
{
    const std::size_t slot = SlotOf(parent);
    const int row = static_cast<int>(childStart_[slot + 1] - childStart_[slot]);
    beginInsertRows(parent, row, row);
    const std::int32_t parentNode =
        parent.isValid() ? static_cast<std::int32_t>(parent.internalId()) : TreeShape::kTopLevel;
    nodes_.push_back({karts_->size() - 1, parentNode, row, false});
    // Regrouping costs a pass over the nodes, nothing next to what a user's click waits for.
    GroupChildren();
    endInsertRows();
    return IndexOfNode(nodes_.size() - 1);
}

// A counting sort of the nodes by parent. With nodes 0 and 2 at the top level and node 1 under
// node 0, the counts become the starts 0, 2, 3, 3, 3 and children_ becomes 0, 2, 1. The extra last
// start lets every slot find its end at slot + 1.
void SectionTreeModel::GroupChildren()
{
    childStart_.assign(nodes_.size() + 2, 0);
    for (const Node& node : nodes_)
        ++childStart_[SlotOf(node.parent) + 1];
    for (std::size_t slot = 1; slot < childStart_.size(); ++slot)
        childStart_[slot] += childStart_[slot - 1];
    children_.resize(nodes_.size());
    std::vector<std::size_t> next(childStart_.begin(), childStart_.end() - 1);
    // Going through the nodes in order keeps siblings in the order of nodes_, so an appended node
    // gets the last row, the one AppendLastSection announced to the views.
    for (std::size_t n = 0; n < nodes_.size(); ++n)
    {
        const std::size_t slot = SlotOf(nodes_[n].parent);
        nodes_[n].row = static_cast<int>(next[slot] - childStart_[slot]);
        children_[next[slot]++] = n;
    }
}

std::size_t SectionTreeModel::SlotOf(const QModelIndex& parent) const
{
    return parent.isValid() ? static_cast<std::size_t>(parent.internalId()) + 1 : 0;
}

QModelIndex SectionTreeModel::IndexOfNode(std::size_t node) const
{
    return createIndex(nodes_[node].row, 0, static_cast<quintptr>(node));
}

std::vector<QModelIndex> SectionTreeModel::SavedOpenNodes() const
{
    std::vector<QModelIndex> open;
    for (std::size_t n = 0; n < nodes_.size(); ++n)
        if (nodes_[n].savedOpen)
            open.push_back(IndexOfNode(n));
    return open;
}

// Walks the tree depth first, each parent before its children, with its own stack instead of
// recursion, so deep nesting cannot exhaust the call stack.
std::vector<std::size_t> SectionTreeModel::NodesInTreeOrder() const
{
    std::vector<std::size_t> order;
    order.reserve(nodes_.size());
    // Children go on the stack last first, so the first child comes off next.
    std::vector<std::size_t> pending;
    const auto pushChildren = [&](std::size_t slot) {
        for (std::size_t k = childStart_[slot + 1]; k > childStart_[slot]; --k)
            pending.push_back(children_[k - 1]);
    };
    pushChildren(0);
    while (!pending.empty())
    {
        const std::size_t node = pending.back();
        pending.pop_back();
        order.push_back(node);
        pushChildren(SlotOf(static_cast<std::int32_t>(node)));
    }
    return order;
}

// Gives 0 when the node's section is no longer in the store.
std::int32_t SectionTreeModel::IdOfNode(std::size_t node) const
{
    const std::size_t section = nodes_[node].section;
    return karts_ && section < karts_->size() ? (*karts_)[section].id : 0;
}

// Searches in tree order, so if an id occurs twice the topmost node is found; an unknown id gives
// an invalid index.
QModelIndex SectionTreeModel::NodeOfId(std::int32_t id) const
{
    for (const std::size_t node : NodesInTreeOrder())
        if (IdOfNode(node) == id)
            return IndexOfNode(node);
    return {};
}

std::vector<std::int32_t> SectionTreeModel::IdsInTreeOrder() const
{
    std::vector<std::int32_t> ids;
    ids.reserve(nodes_.size());
    for (const std::size_t node : NodesInTreeOrder())
        ids.push_back(IdOfNode(node));
    return ids;
}

bool SectionTreeModel::LabelStartsWith(const QModelIndex& index, const QString& prefix) const
{
    const tkart* section = SectionOf(index);
    if (!section)
        return false;
    if (prefix.isEmpty())
        return true;
    // A UTF-16 unit comes from at most three bytes of UTF-8: these bytes hold the units compared, and
    // a character cut at the end decodes to a replacement after them.
    const std::string& name = section->name;
    // For a prefix of 2 units, at most 6 bytes of the name are looked at, however long it is.
    const QByteArrayView start(name.data(), std::min(static_cast<qsizetype>(name.size()), 3 * prefix.size()));
    // Most rows differ in their first letter, so it is compared alone first: an ASCII byte as it is,
    // anything else decoded on the stack (surrogates fold in pairs and skip this).
    const QChar wanted = prefix.front();
    if (!start.isEmpty() && !wanted.isSurrogate())
    {
        QChar first = QLatin1Char(start.front());
        if (static_cast<unsigned char>(start.front()) >= 0x80)
        {
            // Three bytes hold any character that fits one UTF-16 unit, and cannot decode to more
            // than three units.
            QChar units[3];
            QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
            decoder.appendToBuffer(units, start.first(std::min<qsizetype>(start.size(), 3)));
            first = units[0];
        }
        // This only rules names out; a matching first letter still needs the full comparison
        // below.
        if (!first.isSurrogate() && first.toCaseFolded() != wanted.toCaseFolded())
            return false;
    }
    return QString::fromUtf8(start).startsWith(prefix, Qt::CaseInsensitive);
}

QModelIndex SectionTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    if (row < 0 || column != 0)
        return {};
    const std::size_t slot = SlotOf(parent);
    const std::size_t at = childStart_[slot] + static_cast<std::size_t>(row);
    // Without this check a row past the end would run into the next slot: with starts 0, 2, 3, row
    // 2 of the top level would show a child of node 0.
    if (at >= childStart_[slot + 1])
        return {};
    return IndexOfNode(children_[at]);
}

QModelIndex SectionTreeModel::parent(const QModelIndex& child) const
{
    if (!child.isValid())
        return {};
    const std::int32_t parentNode = nodes_[child.internalId()].parent;
    if (parentNode == TreeShape::kTopLevel)
        return {};
    return IndexOfNode(static_cast<std::size_t>(parentNode));
}

int SectionTreeModel::rowCount(const QModelIndex& parent) const
{
    // By Qt's convention only column 0 has children.
    if (parent.column() > 0)
        return 0;
    const std::size_t slot = SlotOf(parent);
    return static_cast<int>(childStart_[slot + 1] - childStart_[slot]);
}

int SectionTreeModel::columnCount(const QModelIndex&) const
{
    return 1;
}

const tkart* SectionTreeModel::SectionOf(const QModelIndex& index) const
{
    // The store may have lost sections since the nodes were placed; such a node shows nothing.
    if (!index.isValid() || !karts_)
        return nullptr;
    const std::size_t section = nodes_[index.internalId()].section;
    return section < karts_->size() ? &(*karts_)[section] : nullptr;
}

QVariant SectionTreeModel::data(const QModelIndex& index, int role) const
{
    const tkart* section = SectionOf(index);
    if (!section)
        return {};
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return QString::fromStdString(section->name);
    if (role == Qt::UserRole)
        return section->id;
    return {};
}

bool SectionTreeModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    const tkart* section = SectionOf(index);
    // A node whose data names no section (damaged store) has no name to store: the label stays as it was.
    if (!section || role != Qt::EditRole || !IsSectionId(*karts_, section->id))
        return false;
    const std::int32_t id = section->id;
    RenameSection(*karts_, id, value.toString().toStdString());
    // Both roles are named because data() serves the section's name under each of them.
    emit dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
    return true;
}

Qt::ItemFlags SectionTreeModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // A node whose section is gone is editable too; setData turns such an edit down.
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable;
}
