/*
 * Builds category trees on screen from the data layer's rows. Each node keeps its code under
 * Qt::UserRole and its whole record under RecordRole, which nodeData reads back. Add and rename
 * change the table first and mirror the change on the node only when that succeeds. Every node
 * creation also overwrites one shared static record.
 */
#include "widgets/CategoryTree.h"
#include "data/DbError.h"
#include "data/TMyADOQuery.h"
#include "widgets/DataModuleUi.h"
#include <QSet>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace kv::widgets {

using namespace kv::data;

namespace {
// One above Qt::UserRole, because Qt::UserRole already holds the bare code.
constexpr int RecordRole = Qt::UserRole + 1;

// One record shared by all trees. makeNode overwrites it for each node it creates, so after a
// whole load it holds the last node loaded, and it names a new node only until the next node is
// made.
TTree_NodeDate &current()
{
    static TTree_NodeDate d;
    return d;
}

QTreeWidgetItem *makeNode(const TTree_NodeDate &d, QTreeWidgetItem *parent, QTreeWidget *tree)
{
    auto *item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree);
    item->setText(0, d.NoteName);
    item->setData(0, Qt::UserRole, d.Child_Num); // the code GetString reads
    item->setData(0, RecordRole, QVariant::fromValue(d));
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    current() = d;
    return item;
}

// Each expanded code scans all of source, so n rows cost about n×n comparisons. Codes are compared
// trimmed, so a Father_Num of "0   " matches "0". A code appearing twice gets its children only
// under the first node carrying it.
void loadBelow(const QString &parentCode, QTreeWidgetItem *parentNode, const QVector<CategoryRow> &source,
               QTreeWidget *tree, QSet<QString> &expanded)
{
    if (expanded.contains(parentCode))
        return;
    expanded.insert(parentCode);
    for (const CategoryRow &r : source) {
        if (r.Father_Num.trimmed() != parentCode)
            continue;
        TTree_NodeDate d;
        d.ID = r.ID;
        d.Child_Num = r.Child_Num.trimmed();
        d.NoteName = r.NoteName.trimmed();
        d.Folder = r.Folder;
        d.FileType = r.FileType;
        QTreeWidgetItem *node = makeNode(d, parentNode, tree);
        loadBelow(d.Child_Num, node, source, tree, expanded);
    }
}

// A deep copy with no parent of its own; the caller attaches the returned top item.
QTreeWidgetItem *copyNode(const QTreeWidgetItem *from)
{
    auto *to = new QTreeWidgetItem;
    to->setText(0, from->text(0));
    to->setData(0, Qt::UserRole, from->data(0, Qt::UserRole));
    to->setData(0, RecordRole, from->data(0, RecordRole));
    to->setFlags(from->flags());
    for (int i = 0; i < from->childCount(); ++i)
        to->addChild(copyNode(from->child(i)));
    return to;
}

// A null parentCode means top level: an empty parent code goes to insertCategoryRow and the node
// gets no parent item. Only DbError is caught, with newNode left null.
bool addCategory(CategoryTable table, const QString *parentCode, QTreeWidgetItem *&newNode, QTreeWidget *tree,
                 QTreeWidgetItem *parentNode)
{
    newNode = nullptr;
    try {
        const TTree_NodeDate d = insertCategoryRow(table, parentCode ? *parentCode : QString(), sharedConnection());
        newNode = makeNode(d, parentCode ? parentNode : nullptr, tree);
        return true;
    } catch (const DbError &) {
        return false;
    }
}
} // namespace

TTree_NodeDate nodeData(const QTreeWidgetItem *node)
{
    return node ? node->data(0, RecordRole).value<TTree_NodeDate>() : TTree_NodeDate{};
}

const TTree_NodeDate &CurrentTreeNodeData()
{
    return current();
}

void LoadCategoryTree(const QString &parentCode, QTreeWidgetItem *parentNode, const QVector<CategoryRow> &source,
                      QTreeWidget *tree)
{
    // Repaints are held off while the whole subtree is added, then resumed once.
    tree->setUpdatesEnabled(false);
    QSet<QString> expanded;
    loadBelow(parentCode, parentNode, source, tree, expanded);
    tree->setUpdatesEnabled(true);
}

void loadCategoryTree(CategoryTable table, QTreeWidget *tree)
{
    // The rows are read before the tree is cleared, so a read that throws leaves the old tree
    // standing.
    const QVector<CategoryRow> rows = readCategoryRows(table);
    tree->clear();
    LoadCategoryTree(QStringLiteral("0"), nullptr, rows, tree);
}

void copyCategoryTree(const QTreeWidget *from, QTreeWidget *to)
{
    to->clear();
    for (int i = 0; i < from->topLevelItemCount(); ++i)
        to->addTopLevelItem(copyNode(from->topLevelItem(i)));
}

bool AddRootCategory(CategoryTable table, QTreeWidgetItem *&newNode, QTreeWidget *tree)
{
    return addCategory(table, nullptr, newNode, tree, nullptr);
}

bool AddChildCategory(CategoryTable table, const QString &parentCode, QTreeWidgetItem *&newNode, QTreeWidget *tree,
                      QTreeWidgetItem *parentNode)
{
    return addCategory(table, &parentCode, newNode, tree, parentNode);
}

// Recursion deletes each grandchild's row before its parent's. Only table rows go; the tree items
// stay.
void DeleteChildCategories(CategoryTable table, QTreeWidgetItem *node)
{
    if (!node)
        return;
    for (int i = 0; i < node->childCount(); ++i) {
        QTreeWidgetItem *child = node->child(i);
        DeleteChildCategories(table, child);
        DeleteCategoryRow(table, nodeData(child).ID);
    }
}

// The table is updated first; on DbError the node's record and text stay unchanged. The record
// keeps the name trimmed while the text keeps it as given, e.g. " Tea " is stored as "Tea" but
// shown as " Tea ".
bool RenameCategory(QTreeWidgetItem *node, const QString &newText, CategoryTable table)
{
    if (!node)
        return false;
    TTree_NodeDate d = nodeData(node);
    try {
        renameCategoryRow(table, d.ID, newText);
    } catch (const DbError &) {
        return false;
    }
    d.NoteName = newText.trimmed();
    node->setData(0, RecordRole, QVariant::fromValue(d));
    if (node->text(0) != newText)
        node->setText(0, newText);
    return true;
}

QStringList subtreeCodes(const QTreeWidgetItem *node)
{
    QStringList out;
    if (!node)
        return out;
    out << nodeData(node).Child_Num;
    out << GetString(node);
    return out;
}

QTreeWidgetItem *findCategoryNode(QTreeWidget *tree, const QString &text)
{
    // An exact, case-sensitive match over every node in depth-first order, collapsed branches
    // included.
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if ((*it)->text(0) == text)
            return *it;
    return nullptr;
}

} // namespace kv::widgets
