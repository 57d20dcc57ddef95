#include "data/DbError.h"

namespace kv::data {

DbError::DbError(const QString &message, const QString &statement, const QString &sqlState)
    : std::runtime_error(message.toStdString()), m_message(message), m_statement(statement), m_sqlState(sqlState)
{
}

QString serverText(const QString &raw)
{
    QString t = raw.trimmed();
    for (const QString &prefix : {QStringLiteral("ERROR:"), QStringLiteral("FATAL:"), QStringLiteral("错误:")})
        if (t.startsWith(prefix))
            t = t.mid(prefix.size()).trimmed();
    // libpq adds a "(SQLSTATE)" line in some driver paths.
    int nl = t.lastIndexOf(u'\n');
    if (nl > 0 && t.mid(nl + 1).startsWith(u'('))
        t = t.left(nl).trimmed();
    return t;
}

DbError DbError::from(const QSqlError &e, const QString &statement)
{
    QString text = serverText(e.databaseText());
    if (text.isEmpty())
        text = serverText(e.driverText());
    if (text.isEmpty())
        text = QStringLiteral("unknown database error");
    return DbError(text, statement, e.nativeErrorCode());
}

} // namespace kv::data
