/*
 * Thin wrappers that each run one parameterised statement on a fresh TMyADOQuery and return a
 * count, one text column, a changed-row count, or one value read under the caller's lock;
 * addSearch grows a list query's SQL and parameter list together.
 */
#include "catalogue/StoreSql.h"
#include "data/TMyADOQuery.h"

namespace kv::catalogue::sql {

using data::TMyADOQuery;

namespace {
void prepare(TMyADOQuery &q, const QString &sql, std::initializer_list<QVariant> params)
{
    q.setSql(sql);
    q.setParams(params);
}
} // namespace

int countOf(const QString &sql, std::initializer_list<QVariant> params)
{
    TMyADOQuery q;
    prepare(q, sql, params);
    q.Open();
    // No row gives 0, so an empty result reads the same as a count of zero.
    return q.Eof() ? 0 : q.Fields(0).AsInteger();
}

QStringList column(const QString &sql, std::initializer_list<QVariant> params)
{
    TMyADOQuery q;
    prepare(q, sql, params);
    q.Open();
    QStringList out;
    for (; !q.Eof(); q.Next())
        out << q.Fields(0).AsString();
    return out;
}

int exec(const QString &sql, std::initializer_list<QVariant> params)
{
    TMyADOQuery q;
    prepare(q, sql, params);
    q.ExecSQL();
    return q.RowsAffected();
}

bool lockedText(const QString &sql, std::initializer_list<QVariant> params, QString &out)
{
    TMyADOQuery q;
    prepare(q, sql, params);
    q.Open();
    if (q.Eof())
        return false;
    out = q.Fields(0).AsString();
    return true;
}

void addSearch(data::ListQuery &q, const QString &text, const QStringList &columns)
{
    if (text.isEmpty())
        return;
    // The placeholder number is the current parameter count, so it names the slot the text is
    // about to fill: with two parameters already present it is ":v2", and every column test shares
    // it.
    const QString p = QStringLiteral(":v%1").arg(q.params.size());
    QStringList tests;
    for (const QString &c : columns)
        tests << c + QStringLiteral(" ilike ") + p;
    q.sql += QStringLiteral(" and (") + tests.join(QStringLiteral(" or ")) + u')';
    // Exactly one parameter is appended, however many columns are tested.
    q.params << data::containsPattern(text);
}

} // namespace kv::catalogue::sql
