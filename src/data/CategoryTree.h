#pragma once
#include <QMetaType>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVector>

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

// Every row of the table in ID order; errors throw DbError.
QVector<CategoryRow> readCategoryRows(CategoryTable table);
// A new row "新类型" with the next 8-digit code on that connection (parentCode empty:
// the top level), in a transaction of its own that holds the table's check lock from
// reading the largest ID to the commit; errors throw DbError.
TTree_NodeDate insertCategoryRow(CategoryTable table, const QString &parentCode, QSqlDatabase db);
void DeleteCategoryRow(CategoryTable table, int id);
// Rows whose parent is this code.
int childCategoryCount(CategoryTable table, const QString &code);
// Sets a row's NoteName; errors throw DbError.
void renameCategoryRow(CategoryTable table, int id, const QString &newText);

// The code of the top node every installation has.
inline constexpr char TopCategoryCode[] = "00000001";

} // namespace kv::data

Q_DECLARE_METATYPE(kv::data::TTree_NodeDate)
