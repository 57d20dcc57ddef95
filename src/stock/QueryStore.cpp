/*
 * Builds the stock report queries with SqlBuilder, binding each value as a parameter and keying
 * each list by product code, supplier id or, for movement rows, ctid text. Date filters go through
 * dayRange, which compares the stored time text with day strings. Branch, category and text
 * filters are added on top, and both purchase reports share purchaseWhere. changeCost is the
 * single write: it locks the product's Stock row in the session's branch, replaces the average
 * cost and logs the old and the typed values.
 */
#include "stock/QueryStore.h"
#include "data/Kinds.h"
#include "stock/StockStore.h"
#include "data/SavePattern.h"
#include "data/Session.h"
#include "data/TDM.h"
#include "data/TMyADOQuery.h"

namespace kv::stock::queries {

namespace {
// The yyyy-MM-dd form orders the same way as the stored "yyyy-MM-dd hh:mm:ss" text that
// DocumentStamp writes.
QString day(const QDate &d) { return d.toString(QStringLiteral("yyyy-MM-dd")); }

// The stored time text on one of the days from `from` to `to`, both included: a plain
// range on the text (the end is the day after), so the index on the time serves it.
QString dayRange(data::SqlBuilder &s, const QString &column, const QDate &from, const QDate &to)
{
    // Example: from = to = day D gives "column >= D and column < D+1", which takes every time on
    // D.
    const QString a = s.bind(day(from));
    const QString b = s.bind(day(to.addDays(1)));
    return column + QStringLiteral(" >= ") + a + QStringLiteral(" and ") + column + QStringLiteral(" < ") + b;
}
} // namespace

// Index 0 is "所有类型". Example: ticks {false, true, false, true} give {1, 3}, and any list whose
// first tick is set gives {}.
QList<int> tickedKinds(const QList<bool> &ticks)
{
    QList<int> kinds;
    for (int i = 0; i < ticks.size(); ++i) {
        if (!ticks[i])
            continue;
        if (i == 0)
            return {};
        kinds << i;
    }
    return kinds;
}

data::ListQuery movementQuery(const MovementFilter &f)
{
    // Movements have no key of their own; the row's place tells them apart.
    data::SqlBuilder s(QStringLiteral(
        "select C.ctid::text as rk, C.Date_Time, C.zt, C.Ztsm, C.P_ID, P.P_Name, P.Product_Lb, P.P_Unit, "
        "P.P_Specification, C.Dj, C.Dj * abs(C.sl) as zje, C.U_Name, C.KC_sl, C.Chain_ID, C.Chain_Name, L.NoteName, "
        "case when C.sl <= 0 then abs(C.sl) else 0 end as OUT_SL, case when C.sl >= 0 then C.sl else 0 end as IN_SL "
        "from StockChange C join Product P on P.P_ID = C.P_ID left join Product_Lb L on L.Child_Num = P.Product_Lb "
        "where "));
    // The date range comes first, so every later clause starts with " and".
    s.add(dayRange(s, QStringLiteral("C.Date_Time"), f.from, f.to));
    const QString chain = data::session().CurrentChainID;
    // An empty branch or "01" skips the branch filter.
    if (!chain.isEmpty() && chain != QStringLiteral("01"))
        s.add(QStringLiteral(" and C.Chain_ID = ") + s.bind(chain));
    // false leaves the bar code out of the text search.
    filterProducts(s, f.category, f.text, false);
    if (!f.kinds.isEmpty()) {
        QStringList names;
        // Each kind is bound separately, which builds "C.zt in (:a, :b, …)".
        for (int k : f.kinds)
            names << s.bind(k);
        s.add(QStringLiteral(" and C.zt in (") + names.join(QStringLiteral(", ")) + u')');
    }
    return s.query(QStringLiteral("rk"));
}

data::ListQuery stockQuery(const QString &category, const QString &text, bool withDisabled, bool withZero)
{
    // The inner join on the session's branch keeps only products with a stock row there. zcb is
    // stock at cost, zxs stock at sale price, and p_zt becomes a boolean.
    data::SqlBuilder s(QStringLiteral(
        "select P.P_ID, P.P_Name, P.P_TM, P.Product_Lb, P.P_Unit, P.P_BZ, S.Chain_Name, S.Chain_ID, L.NoteName, "
        "P.P_Specification, P.P_P_Price, P.P_S_Price, coalesce(S.P_SL, 0) as P_SL, coalesce(S.P_CBJ, 0) as P_CBJ, "
        "coalesce(S.P_SL * S.P_CBJ, 0) as zcb, coalesce(S.P_SL * P.P_S_Price, 0) as zxs, "
        "(coalesce(P.p_zt, 0) <> 0) as p_zt "
        "from Product P join Stock S on S.P_ID = P.P_ID and S.Chain_ID = "));
    // addValue binds the branch id right after the "=" that ends the base text.
    s.addValue(data::session().CurrentChainID);
    s.add(QStringLiteral(" left join Product_Lb L on L.Child_Num = P.Product_Lb where P.P_ID <> ''"));
    filterProducts(s, category, text, false);
    if (!withDisabled)
        s.add(QStringLiteral(" and P.p_zt = 0"));
    // Negative stock is kept; only rows of exactly zero are dropped.
    if (!withZero)
        s.add(QStringLiteral(" and S.P_SL <> 0"));
    return s.query(QStringLiteral("P_ID"));
}

void changeCost(data::Tx &, const QString &code, Money cost, const QString &typed)
{
    const data::Session &s = data::session();
    data::TMyADOQuery q;
    // "for update" locks the row, so a concurrent change waits and the old cost logged is the one
    // actually replaced.
    q.setSql(QStringLiteral("select P_CBJ from Stock where P_ID = :v0 and Chain_ID = :v1 for update"));
    q.setParams({code, s.CurrentChainID});
    q.Open();
    if (q.Eof())
        throw data::SaveRefused(QStringLiteral("该产品没有库存记录，不能修改成本价！"));
    const Money old = Money::fromText(q.Fields(0).AsString());
    // The query is closed before q is reused for the update.
    q.Close();
    q.setSql(QStringLiteral("update Stock set P_CBJ = cast(:v0 as numeric) where P_ID = :v1 and Chain_ID = :v2"));
    q.setParams({cost.toString(), code, s.CurrentChainID});
    q.ExecSQL();
    // The log records the typed text as entered, not cost.toString().
    data::dm()->InsertRz(QStringLiteral("修改成本价：产品编号：") + code + QStringLiteral(" 由成本价：") + old.toString() +
                         QStringLiteral("修改成：") + typed);
}

namespace {
// Purchases and returns in the date range, the supplier's name containing the text.
void purchaseWhere(data::SqlBuilder &s, const QDate &from, const QDate &to, const QString &supplier)
{
    const QString purchase = s.bind(data::kindCode(data::StockMovement::Purchase));
    const QString purchaseReturn = s.bind(data::kindCode(data::StockMovement::PurchaseReturn));
    // arg fills %1 and %2 with the two bound placeholders.
    s.add(QStringLiteral(" where C.zt in (%1, %2) and ").arg(purchase, purchaseReturn));
    s.add(dayRange(s, QStringLiteral("C.Date_Time"), from, to));
    if (!supplier.isEmpty())
        s.add(QStringLiteral(" and B.Provide_Name ilike ") + s.bind(data::containsPattern(supplier)));
}
} // namespace

data::ListQuery purchaseSummary(const QDate &from, const QDate &to, const QString &supplier)
{
    // coalesce makes movements without a supplier, or whose supplier row is gone, group together
    // under ''. Returns are stored with negative sl, so the sums come out net.
    data::SqlBuilder s(QStringLiteral("select coalesce(C.DW_ID, '') as dw_id, coalesce(B.Provide_Name, '') as Provide_Name, "
                                      "sum(C.sl) as tsl, sum(C.sl * C.Dj) as tje "
                                      "from StockChange C left join ProvideBasic B on B.Provide_id = C.DW_ID"));
    purchaseWhere(s, from, to, supplier);
    s.add(QStringLiteral(" group by coalesce(C.DW_ID, ''), coalesce(B.Provide_Name, '')"));
    return s.query(QStringLiteral("dw_id"));
}

data::ListQuery purchaseDetail(const QDate &from, const QDate &to, const QString &supplier, const QString &product)
{
    data::SqlBuilder s(QStringLiteral("select C.ctid::text as rk, C.P_ID, P.P_Name, P.P_Unit, C.sl, C.Dj, C.sl * C.Dj as zje, "
                                      "C.Date_Time, B.Provide_Name, C.Chain_Name, C.U_Name "
                                      "from StockChange C left join Product P on P.P_ID = C.P_ID "
                                      "left join ProvideBasic B on B.Provide_id = C.DW_ID"));
    purchaseWhere(s, from, to, supplier);
    // The product text is searched in code, name and name code, with no category and no bar code.
    filterProducts(s, QString(), product, false);
    return s.query(QStringLiteral("rk"));
}

} // namespace kv::stock::queries
