#pragma once
#include "data/Tx.h"
#include "catalogue/SchemeStore.h"
#include "data/ListSql.h"
#include "util/Money.h"
#include <QString>
#include <QStringList>
#include <QVector>

namespace kv::catalogue {

// Commission types: Deduct_Type.
enum class CommissionType { None = 0, Percent = 1, Fixed = 2 };

// What one type and value store: Deduct_Proportion, Deduct_Money, Deduct_bz.
struct CommissionValues {
    CommissionType type = CommissionType::None;
    Money proportion;
    Money money;
    QString bz;
};

// One staff category's scheme of an item as the browser shows it (no row: "不提成", 0, 0).
struct CommissionRow {
    int id = 0; // the category's id
    QString Staff_LB;
    QString tclx;
    Money tcbl;
    Money tcje;
    QString bz;
    int D_ZT = 0;
    int D_Type = 0;
};

// One of the operator's work rows (T_Deduct_Program).
struct CommissionWorkRow {
    int id = 0;
    QString Staff_LB;
    int Deduct_Type = 0;
    Money Deduct_Proportion;
    Money Deduct_Money;
};

// Commission schemes per item and staff category. Saves run inside the caller's
// transaction. Kinds: 1 service, 2 product, 3 card type, 4 package.
namespace commission {

// "不提成", "按比例提成(%)", "按固定金额提成": the choices of the type boxes.
QStringList typeChoices();
// The type table: type 0 zeros; 1 v percent of the list price; 2 v as the amount. An
// empty value counts as 0; the description embeds the value as typed. No range on v.
CommissionValues values(int type, const QString &typed, Money listPrice);
// v × price / 100, exact to four decimals.
Money percentOf(Money v, Money price);

data::ListQuery itemsQuery(int kind, const QString &text);
// Every staff category with the item's row (the oldest, if a category has several).
data::ListQuery rowsQuery(int kind, const QString &code);
QVector<CommissionRow> rows(int kind, const QString &code);

// Replaces the operator's work rows by one per category row of the item.
void stage(const QString &operatorName, int kind, const QString &code);
data::ListQuery workQuery(const QString &operatorName);
bool workRow(int id, const QString &operatorName, CommissionWorkRow &out);
// Rewrites one of the operator's own work rows; another operator's row is refused.
void updateWorkRow(int id, const QString &operatorName, const QString &typeText, const CommissionValues &v);

// One scheme for every category (p_Update_Deduct_Program), for this item or every item
// of the kind.
void saveUniform(data::Tx &, int kind, const QString &code, const CommissionValues &v, bool everyItem);
// The operator's work rows as the scheme (p_Update_Deduct_Program1).
void savePerCategory(data::Tx &, int kind, const QString &code, bool everyItem, const QString &operatorName);

} // namespace commission
} // namespace kv::catalogue
