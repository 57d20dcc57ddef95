/*
 * Keeps the operator's staged lines of a purchase or a purchase return in TempTable and turns them
 * into stock movements on save. Every read and write binds the current user. The add, modify and
 * delete helpers refuse quantities that are not above zero. stagedLine, linesQuery and shortfalls
 * read the same rows. save reads and locks the lines, creates and locks their Stock rows, checks a
 * return for shortfalls, then calls p_Insert_Stock and writes one log line for each staged line.
 */
#include "stock/DocumentStore.h"
#include "data/Kinds.h"
#include "data/SavePattern.h"
#include "data/Session.h"
#include "data/TDM.h"
#include "data/TMyADOQuery.h"

namespace kv::stock::document {

using data::TMyADOQuery;

namespace {
// A reference into the session, read on each call, so every query uses the user current at that
// moment.
const QString &op() { return data::session().CurrentUser; }

void refuseQuantity(Money quantity)
{
    // Anything not above a default-constructed Money throws, negatives included, although the
    // message names only zero.
    if (quantity <= Money())
        throw data::SaveRefused(QStringLiteral("数量不能为0"));
}
} // namespace

Suppliers suppliers()
{
    // "无" is paired with the empty id so that names[i] and ids[i] always describe the same
    // supplier.
    Suppliers s{{QStringLiteral("无")}, {QString()}};
    TMyADOQuery q;
    // Only suppliers not stopped are listed, ordered by id; ids are trimmed and names are not.
    q.setSql(QStringLiteral("select Provide_Name, Provide_id from ProvideBasic where Provide_Stop = 0 order by Provide_id"));
    q.Open();
    for (; !q.Eof(); q.Next()) {
        s.names << q.Fields(0).AsString();
        s.ids << q.Fields(1).AsString().trimmed();
    }
    return s;
}

data::ListQuery productQuery(const QString &category, const QString &text)
{
    data::SqlBuilder s(QStringLiteral(
        "select P.P_ID, P.P_Name, P.P_TM, P.Product_Lb, P.P_Unit, P.P_Specification, P.P_P_Price, P.ZJ_Price, "
        "P.P_S_Price, L.NoteName from Product P left join Product_Lb L on L.Child_Num = P.Product_Lb "
        "where P.P_ID <> '' and P.p_zt = 0"));
    // true adds the bar code to the searched columns; only active products with a non-empty code
    // are listed.
    filterProducts(s, category, text, true);
    return s.query(QStringLiteral("P_ID"));
}

data::ListQuery linesQuery()
{
    data::ListQuery q;
    q.key = QStringLiteral("id");
    // zje is the line total dj * sl. The left join keeps a line whose product row is gone, with
    // empty product columns.
    q.sql = QStringLiteral(
        "select T.id, T.p_id, P.P_Name, T.dj, T.sl, T.dj * T.sl as zje, P.P_Unit, P.P_Specification, P.Product_Lb, "
        "T.Chain_ID, T.Chain_Name from TempTable T left join Product P on P.P_ID = T.p_id where T.U_Name = :v0");
    q.params << op();
    return q;
}

data::ListQuery historyQuery(const QString &code)
{
    data::ListQuery q;
    // Movements have no key of their own; the row's place tells them apart.
    q.key = QStringLiteral("hid");
    // Only purchases and purchase returns of this product are selected, with no branch filter.
    q.sql = QStringLiteral("select ctid::text as hid, id, Date_Time, dj, sl, dj * sl as zje from StockChange "
                           "where (zt = :v0 or zt = :v1) and P_ID = :v2");
    q.params << data::kindCode(data::StockMovement::Purchase) << data::kindCode(data::StockMovement::PurchaseReturn)
             << code;
    return q;
}

void clearLines()
{
    TMyADOQuery q;
    // Only this operator's lines are removed.
    q.setSql(QStringLiteral("delete from TempTable where U_Name = :v0"));
    q.setParams({op()});
    q.ExecSQL();
}

void addLine(data::Tx &, const QString &code, Money price, Money quantity)
{
    refuseQuantity(quantity);
    const data::Session &s = data::session();
    TMyADOQuery q;
    q.setSql(QStringLiteral("insert into TempTable (p_id, dj, sl, U_Name, Chain_ID, Chain_Name) "
                            "values (:v0, cast(:v1 as numeric), cast(:v2 as numeric), :v3, :v4, :v5)"));
    // Money travels as its decimal text and is cast to numeric in SQL. The line is stamped with
    // the session's branch.
    q.setParams({code, price.toString(), quantity.toString(), s.CurrentUser, s.CurrentChainID, s.CurrentChainName});
    q.ExecSQL();
}

void modifyLine(data::Tx &, int id, Money price, Money quantity)
{
    refuseQuantity(quantity);
    const data::Session &s = data::session();
    TMyADOQuery q;
    q.setSql(QStringLiteral("update TempTable set dj = cast(:v0 as numeric), sl = cast(:v1 as numeric), Chain_ID = :v2, "
                            "Chain_Name = :v3 where id = :v4 and U_Name = :v5"));
    q.setParams({price.toString(), quantity.toString(), s.CurrentChainID, s.CurrentChainName, id, s.CurrentUser});
    q.ExecSQL();
}

void deleteLine(data::Tx &, int id)
{
    TMyADOQuery q;
    q.setSql(QStringLiteral("delete from TempTable where id = :v0 and U_Name = :v1"));
    q.setParams({id, op()});
    q.ExecSQL();
}

int stagedLine(const QString &code)
{
    TMyADOQuery q;
    // If a product was staged more than once, the earliest line (lowest id) is returned.
    q.setSql(QStringLiteral("select id from TempTable where U_Name = :v0 and p_id = :v1 order by id limit 1"));
    q.setParams({op(), code});
    q.Open();
    return q.Eof() ? 0 : q.Fields(0).AsInteger();
}

QList<Shortfall> shortfalls()
{
    TMyADOQuery q;
    q.setSql(QStringLiteral("select p_id, P_SL, SL from p_Select_TempTableStock(:v0)"));
    q.setParams({op()});
    q.Open();
    QList<Shortfall> out;
    for (; !q.Eof(); q.Next())
        out << Shortfall{q.Fields(0).AsString(), Money::fromText(q.Fields(1).AsString()),
                         Money::fromText(q.Fields(2).AsString())};
    return out;
}

QString shortfallText(const QList<Shortfall> &rows)
{
    QString text;
    // Each row ends in a newline; an empty list gives an empty string.
    for (const Shortfall &r : rows)
        text += QStringLiteral("产品编号：") + r.code + QStringLiteral("  库存数量：") + r.inStock.toString() +
                QStringLiteral("  退货数量：") + r.toReturn.toString() + u'\n';
    return text;
}

void save(data::Tx &, Kind kind, const QString &supplierId, const DocumentStamp &stamp, bool belowZero)
{
    struct Line {
        QString code, name, chainId, chainName;
        Money price, quantity;
    };
    QList<Line> lines;
    {
        TMyADOQuery q;
        q.setSql(QStringLiteral("select T.p_id, P.P_Name, T.Chain_ID, T.Chain_Name, T.dj, T.sl from TempTable T "
                                "left join Product P on P.P_ID = T.p_id where T.U_Name = :v0 order by T.id "
                                "for update of T"));
        q.setParams({op()});
        q.Open();
        for (; !q.Eof(); q.Next())
            lines << Line{q.Fields(0).AsString(), q.Fields(1).AsString(), q.Fields(2).AsString(),
                          q.Fields(3).AsString(), Money::fromText(q.Fields(4).AsString()),
                          Money::fromText(q.Fields(5).AsString())};
    }
    // An empty document is refused before any Stock row is touched.
    if (lines.isEmpty())
        throw data::SaveRefused(kNoLines);
    // Each quantity is checked again before any stock write, and one bad line refuses the whole
    // document.
    for (const Line &l : lines)
        refuseQuantity(l.quantity);

    // Every desk takes the rows in the same order, so two documents never deadlock. A
    // row created here starts empty at the price of its first line, as the movement would
    // create it. One statement for all rows, taken in code order; a row that exists is
    // locked and not written ("where false" locks without a new row version).
    {
        TMyADOQuery q;
        // coalesce turns a null product or branch into '', and collate "C" makes the order
        // bytewise whatever the database locale. Example: product A staged at price 5 (id 3) and
        // at price 6 (id 7) yields one new row with P_CBJ 5.
        q.setSql(QStringLiteral(
            "insert into Stock (P_ID, Chain_ID, Chain_Name, P_SL, P_CBJ) "
            "select distinct on (p_id, chain_id) p_id, chain_id, chain_name, 0, dj from ("
            "  select coalesce(T.p_id, '') collate \"C\" as p_id, coalesce(T.Chain_ID, '') collate \"C\" as chain_id, "
            "         coalesce(T.Chain_Name, '') as chain_name, coalesce(T.dj, 0) as dj, T.id "
            "  from TempTable T where T.U_Name = :v0) l "
            "order by p_id, chain_id, id "
            "on conflict (P_ID, Chain_ID) do update set P_SL = Stock.P_SL where false"));
        q.setParams({op()});
        q.ExecSQL();
    }
    // belowZero skips the test. The test runs after the Stock locks, so the stock it reads cannot
    // change before the movements are written.
    if (kind == Kind::Return && !belowZero) {
        const QList<Shortfall> s = shortfalls();
        if (!s.isEmpty())
            throw data::SaveRefused(kShortfallRefused + u'\n' + shortfallText(s));
    }

    const bool purchase = kind == Kind::Purchase;
    const QString ztsm = purchase ? QStringLiteral("采购进货") : QStringLiteral("采购退货");
    const QString logHead = purchase ? QStringLiteral("产品进货:") : QStringLiteral("产品退货:");
    for (const Line &l : lines) {
        TMyADOQuery q;
        q.setSql(QStringLiteral("select * from p_Insert_Stock(:v0, cast(:v1 as numeric), cast(:v2 as numeric), :v3, :v4, "
                                ":v5, :v6, :v7, :v8, :v9, :v10)"));
        // A return passes the quantity negated (returning 3 sends -3) at an unchanged price. Every
        // line shares stamp.id, which ties them into one document.
        q.setParams({l.code, (purchase ? l.quantity : -l.quantity).toString(), l.price.toString(), stamp.id,
                     stamp.dateTime, op(), l.chainId, l.chainName,
                     data::kindCode(purchase ? data::StockMovement::Purchase : data::StockMovement::PurchaseReturn),
                     ztsm, supplierId});
        // The procedure is run as a select; its result set is closed unread.
        q.Open();
        q.Close();
        // The name comes from the left join, so it is empty if the product row is missing.
        // Example: "产品进货:" + name + ";单价5元;数量3".
        data::dm()->InsertRz(logHead + l.name + QStringLiteral(";单价") + l.price.toString() + QStringLiteral("元;数量") +
                             l.quantity.toString());
    }
}

} // namespace kv::stock::document
