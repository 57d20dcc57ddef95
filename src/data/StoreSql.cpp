/*
 * Small statement helpers that each build a fresh TMyADOQuery, bind the values by position through
 * prepare, run it and read the first field of the result. addSearch reuses SqlBuilder to extend a
 * ListQuery in place, and the two array builders produce PostgreSQL array literals meant to be
 * bound as one parameter.
 */
#include "data/StoreSql.h"
#include "data/SqlBuilder.h"
#include "data/TMyADOQuery.h"

namespace kv::data::sql {

namespace {
void prepare(TMyADOQuery &q, const QString &sql, const QVariantList &params)
{
    q.setSql(sql);
    for (int i = 0; i < params.size(); ++i)
        q.setParam(QStringLiteral("v%1").arg(i), params[i]);
}
} // namespace

int countOf(const QString &sql, const QVariantList &params)
{
    TMyADOQuery q;
    prepare(q, sql, params);
    q.Open();
    // With no row the result is 0.
    return q.Eof() ? 0 : q.Fields(0).AsInteger();
}

QStringList column(const QString &sql, const QVariantList &params)
{
    TMyADOQuery q;
    prepare(q, sql, params);
    q.Open();
    QStringList out;
    for (; !q.Eof(); q.Next())
        out << q.Fields(0).AsString();
    return out;
}

int exec(const QString &sql, const QVariantList &params)
{
    TMyADOQuery q;
    prepare(q, sql, params);
    q.ExecSQL();
    return q.RowsAffected();
}

bool lockedText(const QString &sql, const QVariantList &params, QString &out)
{
    TMyADOQuery q;
    prepare(q, sql, params);
    q.Open();
    if (q.Eof())
        return false;
    out = q.Fields(0).AsString();
    return true;
}

void addSearch(ListQuery &q, const QString &text, const QStringList &columns)
{
    // The builder starts from the query's own parameters, so the search pattern becomes :vN with N
    // equal to their count.
    SqlBuilder s(q.sql, q.params);
    s.contains(text, columns);
    q.sql = s.sql();
    q.params = s.params();
}

QString intArray(const QVector<int> &values)
{
    QStringList parts;
    for (int v : values)
        parts << QString::number(v);
    // An empty list gives "{}".
    return u'{' + parts.join(u',') + u'}';
}

QString textArray(const QStringList &values)
{
    QStringList quoted;
    for (QString v : values) {
        // Backslashes are escaped before quotes, or the backslash added for a quote would be
        // doubled: a"b becomes "a\"b".
        v.replace(u'\\', QStringLiteral("\\\\"));
        v.replace(u'"', QStringLiteral("\\\""));
        quoted << u'"' + v + u'"';
    }
    return u'{' + quoted.join(u',') + u'}';
}

} // namespace kv::data::sql
