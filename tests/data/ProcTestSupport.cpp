/*
 * Gives the ProcTest fixture its helpers for calling database functions. call and callRow build
 * "select * from name(:v0, …)" with one placeholder per argument and pass it to rows, which binds
 * the values by position, opens the query and reads every row as a list of texts. A DbError inside
 * rows is recorded as a test failure, and the rows read before it are returned. callError returns
 * the error's message instead, or an empty string when the call succeeds. Ledger::args, ledger and
 * addMember build their calls on the same helpers.
 */
#include "ProcTestSupport.h"
#include "data/DbError.h"
#include "data/TMyADOQuery.h"

namespace kv::test {

namespace {
// Builds the placeholder list by index. For n = 3 it gives ":v0, :v1, :v2"; for n of zero or less
// it gives an empty text, so the call reads "name()".
QString placeholders(int n)
{
    QStringList p;
    for (int i = 0; i < n; ++i)
        p << QStringLiteral(":v%1").arg(i);
    return p.join(QStringLiteral(", "));
}

// A null value is spelled "<null>" so that a test can tell it apart from an empty text.
QString text(const QVariant &v)
{
    if (v.isNull())
        return QStringLiteral("<null>");
    return v.toString();
}
} // namespace

QList<QStringList> ProcTest::rows(const QString &sql, const QVariantList &params, QSqlDatabase db)
{
    // A default-constructed db is invalid, so leaving it out means the shared connection is used.
    data::TMyADOQuery q(db.isValid() ? db : data::sharedConnection());
    q.setSql(sql);
    const QStringList names = q.paramNames();
    // Binds by position up to the shorter of the two lists, so any values beyond the placeholders
    // are dropped.
    for (int i = 0; i < params.size() && i < names.size(); ++i)
        q.setParam(names[i], params[i]);
    QList<QStringList> out;
    try {
        q.Open();
        for (; !q.Eof(); q.Next()) {
            QStringList row;
            for (int c = 0; c < q.FieldCount(); ++c)
                row << text(q.Fields(c).value());
            out << row;
        }
    } catch (const data::DbError &e) {
        // Records the failure without rethrowing, so the test goes on; out keeps the rows read
        // before the error.
        ADD_FAILURE() << e.message().toStdString() << "\n in: " << sql.toStdString();
    }
    return out;
}

QList<QStringList> ProcTest::call(const QString &name, const QVariantList &args, QSqlDatabase db)
{
    return rows(QStringLiteral("select * from %1(%2)").arg(name, placeholders(int(args.size()))), args, db);
}

QStringList ProcTest::callRow(const QString &name, const QVariantList &args, QSqlDatabase db)
{
    const QList<QStringList> r = call(name, args, db);
    // A call that gave no row yields an empty list rather than an exception.
    return r.isEmpty() ? QStringList() : r.first();
}

QString ProcTest::callError(const QString &name, const QVariantList &args)
{
    data::TMyADOQuery q;
    q.setSql(QStringLiteral("select * from %1(%2)").arg(name, placeholders(int(args.size()))));
    const QStringList names = q.paramNames();
    // Binds each argument to the name in the same position; placeholders() made one name per
    // argument.
    for (int i = 0; i < args.size(); ++i)
        q.setParam(names[i], args[i]);
    try {
        q.Open();
    } catch (const data::DbError &e) {
        return e.message();
    }
    return QString();
}

QVariantList ProcTest::Ledger::args() const
{
    // Thirty values, with two empty texts in the third and fourth places. They follow the ledger
    // function's placeholders in order, so any reordering here shifts every later argument.
    return {memberId, rq, QString(), QString(), ys, ss, yh, djId, bz, cardMoney, packageMoney,
            xj, czk, xyk, djq, uName, nr, staff, tcje, tcbz, consumptionZt, points, cpno,
            tempName, tempTel, tempAdd, tempBz, tempZt, tName, knje};
}

int ProcTest::ledger(const Ledger &l)
{
    const QStringList r = callRow(QStringLiteral("p_Insert_Member_Account"), l.args());
    // Returns -1 when the call gave no row, which includes a failed call; otherwise the first
    // column of the first row as an integer, which toInt turns into 0 for non-numeric text.
    return r.isEmpty() ? -1 : r.first().toInt();
}

void ProcTest::addMember(const QString &id, const QString &cardType)
{
    // The member's name is "会员" followed by the id, so id "0000001" gets the name "会员0000001".
    exec(QStringLiteral("insert into Member (Member_ID, Member_Name, Member_Card_Type) values (:v0, :v1, :v2)"),
         {id, QStringLiteral("会员") + id, cardType});
}

} // namespace kv::test
