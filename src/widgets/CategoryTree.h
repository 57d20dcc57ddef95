#pragma once
#include "data/CategoryTree.h"

class QTreeWidget;
class QTreeWidgetItem;

// The category trees on screen; the rows and their statements are data's.
namespace kv::widgets {

using data::CategoryRow;
using data::CategoryTable;
using data::TTree_NodeDate;

TTree_NodeDate nodeData(const QTreeWidgetItem *node);
// The record the functions below created last (a new node's code and ID after an add).
const TTree_NodeDate &CurrentTreeNodeData();

// Adds the subtree below parentCode under parentNode (top level when null), depth
// first, in the order of source. Each code is expanded once, so rows whose parents
// form a cycle end the walk instead of looping.
void LoadCategoryTree(const QString &parentCode, QTreeWidgetItem *parentNode, const QVector<CategoryRow> &source,
                      QTreeWidget *tree);
// Clears the tree and loads the whole table from the parent code "0".
void loadCategoryTree(CategoryTable table, QTreeWidget *tree);
// Copies the nodes of one tree (with their records) into another.
void copyCategoryTree(const QTreeWidget *from, QTreeWidget *to);

// A new row "新类型" at the top level or under a parent, with the next 8-digit code;
// false on any error.
bool AddRootCategory(CategoryTable table, QTreeWidgetItem *&newNode, QTreeWidget *tree);
bool AddChildCategory(CategoryTable table, const QString &parentCode, QTreeWidgetItem *&newNode, QTreeWidget *tree,
                      QTreeWidgetItem *parentNode);
// Deletes the rows of every descendant of the node, deepest first (not the node's own);
// errors throw DbError.
void DeleteChildCategories(CategoryTable table, QTreeWidgetItem *node);
// Sets the node's NoteName in the table and on the node; false on any error.
bool RenameCategory(QTreeWidgetItem *node, const QString &newText, CategoryTable table);

// The node's own code followed by the codes of all its descendants, depth first: the
// categories a list shows for a chosen node.
QStringList subtreeCodes(const QTreeWidgetItem *node);
// The first node in tree order whose text equals the text; null when none.
QTreeWidgetItem *findCategoryNode(QTreeWidget *tree, const QString &text);

} // namespace kv::widgets
