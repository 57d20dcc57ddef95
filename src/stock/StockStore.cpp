/*
 * Helpers shared by the stock windows (the cost right, the category list, the product filter, the
 * document stamp) and the opening-stock functions. filterProducts appends " and …" clauses, so the
 * base query must already hold a where clause and the aliases P and L. The opening functions work
 * on the session's branch: listQuery pairs products with that branch's stock, otherMovements
 * counts non-opening movements, and save calls p_Insert_StockBegin, turning its refusal into
 * SaveRefused.
 */
#include "stock/StockStore.h"
#include "data/Kinds.h"
#include "data/DbError.h"
#include "data/SavePattern.h"
#include "data/Session.h"
#include "data/TMyADOQuery.h"

namespace kv::stock {

using data::TMyADOQuery;

bool showsCost()
{
    return data::RightAllowed(data::session().StockRights, data::rights::StockShowCost);
}

QStringList categoryNames()
{
    TMyADOQuery q;
    // coalesce keeps rows whose Product_Lb is null, since '' differs from '0'.
    q.setSql(QStringLiteral("select NoteName from Product_Lb where coalesce(Product_Lb, '') <> '0' order by Child_Num"));
    q.Open();
    QStringList out;
    for (; !q.Eof(); q.Next())
        out << q.Fields(0).AsString();
    return out;
}

void filterProducts(data::SqlBuilder &s, const QString &category, const QString &text, bool barcode)
{
    // The category must match exactly, unlike the text, which only needs to be contained.
    if (!category.isEmpty())
        s.add(QStringLiteral(" and L.NoteName = ") + s.bind(category));
    QStringList columns{QStringLiteral("P.P_ID"), QStringLiteral("P.P_Name"), QStringLiteral("P.P_Name_Code")};
    if (barcode)
        columns << QStringLiteral("P.P_TM");
    s.contains(text, columns);
}

DocumentStamp DocumentStamp::at(const QDateTime &t)
{
    // Both strings come from the same t, so a document's id and time always agree. Example: a
    // moment at 09:05:07 gives an id ending "090507" and a time ending "09:05:07".
    return {t.toString(QStringLiteral("yyyyMMddhhmmss")), t.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))};
}

namespace opening {

data::ListQuery listQuery(const QString &category, const QString &text)
{
    // One stock row per product: the session's branch.
    data::SqlBuilder s(QStringLiteral(
                           "select P.P_ID, P.P_Name, P.P_TM, P.Product_Lb, P.P_Unit, L.NoteName, P.P_Specification, "
                           "P.P_P_Price, P.P_S_Price, coalesce(S.P_SL, 0) as P_SL, coalesce(S.P_CBJ, 0) as P_CBJ, "
                           "S.Chain_ID, S.Chain_Name, coalesce(S.P_SL * S.P_CBJ, 0) as zje from Product P "
                           "left join Stock S on S.P_ID = P.P_ID and S.Chain_ID = :v0 "
                           "left join Product_Lb L on L.Child_Num = P.Product_Lb where P.P_ID <> '' and P.p_zt = 0"),
                       {data::session().CurrentChainID});
    filterProducts(s, category, text, true);
    return s.query(QStringLiteral("P_ID"));
}

int otherMovements(const QString &code)
{
    TMyADOQuery q;
    // Only movements of this branch are counted.
    q.setSql(QStringLiteral("select count(*) from StockChange where P_ID = :v0 and zt <> :v1 and Chain_ID = :v2"));
    q.setParams({code, data::kindCode(data::StockMovement::Opening), data::session().CurrentChainID});
    q.Open();
    return q.Fields(0).AsInteger();
}

void save(data::Tx &, const QString &code, Money quantity, Money price, const DocumentStamp &stamp)
{
    const data::Session &s = data::session();
    TMyADOQuery q;
    q.setSql(QStringLiteral("select * from p_Insert_StockBegin(:v0, cast(:v1 as numeric), cast(:v2 as numeric), :v3, "
                            ":v4, :v5, :v6, :v7)"));
    q.setParams({code, quantity.toString(), price.toString(), stamp.id, stamp.dateTime, s.CurrentUser,
                 s.CurrentChainID, s.CurrentChainName});
    try {
        q.Open();
    } catch (const data::DbError &e) {
        // Only an error whose message contains kRefusal becomes SaveRefused, with that same text;
        // any other database error is rethrown unchanged.
        if (e.message().contains(kRefusal))
            throw data::SaveRefused(kRefusal);
        throw;
    }
}

} // namespace opening
} // namespace kv::stock
