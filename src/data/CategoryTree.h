#pragma once
#include <QMetaType>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVector>

class QTreeWidget;
class QTreeWidgetItem;

namespace kv::data {

// The two category tables; the only tables the tree functions touch.
enum class CategoryTable { Product_Lb, Services_Lb };
QString tableName(CategoryTable table);

// The record hung on every tree node.
struct TTree_NodeDate {
    int ID = 0;
    QString Child_Num;
    QString NoteName;
    bool Folder = false;
    int FileType = 0;
    int Reserved = 0;     // kept for the record's shape; never read
    QString ReservedText; // likewise
};

// One row of a category table.
struct CategoryRow {
    int ID = 0;
    QString Father_Num;
    QString Child_Num;
    QString NoteName;
    bool Folder = false;
    int FileType = 0;
};

TTree_NodeDate nodeData(const QTreeWidgetItem *node);
// The record the functions below created last (a new node's code and ID after an add).
const TTree_NodeDate &CurrentTreeNodeData();

// Every row of the table in ID order; errors throw DbError.
QVector<CategoryRow> readCategoryRows(CategoryTable table);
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
// The row of such an add on that connection (parentCode empty: the top level), in a
// transaction of its own that holds the table's check lock from reading the largest ID to
// the commit; errors throw DbError.
TTree_NodeDate insertCategoryRow(CategoryTable table, const QString &parentCode, QSqlDatabase db);
// Deletes the rows of every descendant of the node, deepest first (not the node's own);
// errors throw DbError.
void DeleteChildCategories(CategoryTable table, QTreeWidgetItem *node);
void DeleteCategoryRow(CategoryTable table, int id);
// Rows whose parent is this code.
int childCategoryCount(CategoryTable table, const QString &code);
// Sets the node's NoteName in the table and on the node; false on any error.
bool RenameCategory(QTreeWidgetItem *node, const QString &newText, CategoryTable table);

// The node's own code followed by the codes of all its descendants, depth first: the
// categories a list shows for a chosen node.
QStringList subtreeCodes(const QTreeWidgetItem *node);
// The first node in tree order whose text equals the text; null when none.
QTreeWidgetItem *findCategoryNode(QTreeWidget *tree, const QString &text);

// The code of the top node every installation has.
inline constexpr char TopCategoryCode[] = "00000001";

} // namespace kv::data

Q_DECLARE_METATYPE(kv::data::TTree_NodeDate)
