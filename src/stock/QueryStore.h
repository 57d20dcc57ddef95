#pragma once
#include "data/Tx.h"
#include "data/ListSql.h"
#include "util/Money.h"
#include <QDate>
#include <QList>
#include <QString>

// The stock queries: movements, stock on hand at average cost, purchases per supplier,
// and the correction of a product's average cost. Writes run inside the caller's
// transaction (runSave).
namespace kv::stock::queries {

// The movement kinds of the type panel after "所有类型", in order: the n-th stands for
// movement kind n.
inline const QStringList kKindNames = {QStringLiteral("期初建账"), QStringLiteral("产品进货"),
                                       QStringLiteral("产品退货"), QStringLiteral("调拔出库"),
                                       QStringLiteral("调拔入库"), QStringLiteral("产品销售"),
                                       QStringLiteral("销售退货")};

// The kinds the ticks of the type panel choose, "所有类型" first: empty when it is ticked
// or nothing is (no kind filter).
QList<int> tickedKinds(const QList<bool> &ticks);

struct MovementFilter {
    QDate from, to;
    QString category; // empty: all
    QString text;     // in code, name or name code
    QList<int> kinds; // empty: every kind
};
// StockChange rows with their products, in the branch rule (the head office and a desk
// without a branch see every branch).
data::ListQuery movementQuery(const MovementFilter &f);

// Products with a stock row in the session's branch, by product code.
data::ListQuery stockQuery(const QString &category, const QString &text, bool withDisabled, bool withZero);

// The product's average cost in the session's branch set to `cost`, with its log line;
// refused when the product has no stock row there any more.
void changeCost(data::Tx &, const QString &code, Money cost, const QString &typed);

// Purchases and returns per supplier (net of returns) and their lines; supplier and
// product texts are contained in the names.
data::ListQuery purchaseSummary(const QDate &from, const QDate &to, const QString &supplier);
data::ListQuery purchaseDetail(const QDate &from, const QDate &to, const QString &supplier, const QString &product);

} // namespace kv::stock::queries
