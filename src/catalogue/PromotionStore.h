#pragma once
#include "data/Tx.h"
#include "catalogue/SchemeStore.h"
#include "data/ListSql.h"
#include "util/Money.h"
#include <QDate>
#include <QString>
#include <QStringList>
#include <QVector>

namespace kv::catalogue {

// Promotion types: Promotions_Type.
enum class PromotionType { None = 0, Rate = 1, Fixed = 2 };

// What one type and value store: Promotions_dzl, Promotions_Money, Promotions_bz.
struct PromotionValues {
    PromotionType type = PromotionType::None;
    Money dzl = Money::fromInt(1);
    Money money;
    QString bz;
};

// One card type's scheme of an item as the browser shows it (no row: "不优惠", 1, 0).
struct PromotionRow {
    QString id; // the card type's code
    QString Card_Name;
    QString yhlx;
    Money dzl = Money::fromInt(1);
    Money yhje;
    QString bz;
    int D_ZT = 0;
    int D_Type = 0;
    QString Date_Begin;
    QString Date_End;
};

// One of the operator's work rows (T_Promotions).
struct PromotionWorkRow {
    int id = 0;
    QString C_Name;
    int Promotions_Type = 0;
    Money Promotions_dzl = Money::fromInt(1);
    Money Promotions_Money;
};

// The validity of a scheme: both dates, or none (always valid).
struct Validity {
    bool limited = false;
    QDate begin;
    QDate end;
};

// Promotion schemes per item and card type. Saves run inside the caller's transaction.
// Kinds: 1 service, 2 product, 3 package. Scopes: 0 this item, 1 every item of the
// kind, 2 every item of the item's category.
namespace promotions {

// The key of the rate's field, for the caller to hand to values() and map to its widget.
namespace field {
inline const QString Rate = QStringLiteral("promotion.rate");
} // namespace field

// "不优惠", "按折扣率优惠", "按固定售价优惠".
QStringList typeChoices();
// The type table: type 0 the list price at rate 1; 1 the rate (0 becomes 1, above 1 is
// refused under "系统信息" naming the field key `field`) times the list price; 2 the price as
// typed at rate 1. An empty value counts as 0; descriptions embed the value as typed.
PromotionValues values(int type, const QString &typed, Money listPrice, const QString &field = QString());

data::ListQuery itemsQuery(int kind, const QString &text);
// The name of the item's category node (services and products; empty for none).
QString categoryName(int kind, const QString &code);
// The scope choices of an item of this kind ("保存方式：").
QStringList scopeChoices(int kind, const QString &categoryName);

// Every card type with the item's row (the oldest, if a type has several).
data::ListQuery rowsQuery(int kind, const QString &code);
QVector<PromotionRow> rows(int kind, const QString &code);

// Replaces the operator's work rows by one per card-type row of the item.
void stage(const QString &operatorName, int kind, const QString &code);
data::ListQuery workQuery(const QString &operatorName);
bool workRow(int id, const QString &operatorName, PromotionWorkRow &out);
// Rewrites one of the operator's own work rows; another operator's row is refused.
void updateWorkRow(int id, const QString &operatorName, const QString &typeText, const PromotionValues &v);

// One scheme for every card type (p_Update_Promotions), set today.
void saveUniform(data::Tx &, int kind, const QString &code, const PromotionValues &v, int scope, const Validity &valid,
                 const QDate &today = QDate::currentDate());
// The operator's work rows as the scheme (p_Update_Promotions1), set today.
void savePerCardType(data::Tx &, int kind, const QString &code, int scope, const QString &operatorName, const Validity &valid,
                     const QDate &today = QDate::currentDate());

// The query tab: schemes set between the two days (both included), searched in the
// item's code, name and name code; expired ones (an end before today) only when asked.
data::ListQuery setQuery(const QDate &from, const QDate &to, const QString &text, bool showExpired,
                         const QDate &today = QDate::currentDate());

} // namespace promotions
} // namespace kv::catalogue
