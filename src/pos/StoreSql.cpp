/*
 * Helpers shared by the sale stores. exec binds params[i] to :vi by name and runs the statement;
 * intArray turns {1, 2, 3} into "{1,2,3}", and no values into "{}".
 */
#include "pos/StoreSql.h"
#include "data/TMyADOQuery.h"
#include <QStringList>

namespace kv::pos::store {

void exec(const QString &sql, const QVariantList &params)
{
    data::TMyADOQuery q;
    q.setSql(sql);
    for (int i = 0; i < params.size(); ++i)
        q.setParam(QStringLiteral("v%1").arg(i), params[i]);
    q.ExecSQL();
}

QString intArray(const QVector<int> &values)
{
    QStringList parts;
    for (int v : values)
        parts << QString::number(v);
    return u'{' + parts.join(u',') + u'}';
}

} // namespace kv::pos::store
