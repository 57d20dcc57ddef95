/*
 * Turns a failed Qt SQL call into a DbError. from() strips the severity prefix and a trailing
 * "(…)" line off the server text, falls back to the driver text and then to a fixed sentence, and
 * keeps the SQLSTATE. userText() maps that state to the operator's sentence, and log() writes one
 * kv.sql line.
 */
#include "data/DbError.h"

namespace kv::data {

Q_LOGGING_CATEGORY(kvSql, "kv.sql")

DbError::DbError(const QString &message, const QString &statement, const QString &sqlState)
    : std::runtime_error(message.toStdString()), m_message(message), m_statement(statement), m_sqlState(sqlState)
{
}

QString serverText(const QString &raw)
{
    QString t = raw.trimmed();
    // Prefixes are tried once each in this order. "ERROR: FATAL: x" loses both and becomes "x",
    // but "FATAL: ERROR: x" keeps "ERROR: x".
    for (const QString &prefix : {QStringLiteral("ERROR:"), QStringLiteral("FATAL:"), QStringLiteral("错误:")})
        if (t.startsWith(prefix))
            t = t.mid(prefix.size()).trimmed();
    // libpq adds a "(SQLSTATE)" line in some driver paths.
    int nl = t.lastIndexOf(u'\n');
    // Example: "duplicate key\n(23505)" becomes "duplicate key". A last line that does not start
    // with "(" is kept, and nl > 0 leaves a text that begins with its newline untouched.
    if (nl > 0 && t.mid(nl + 1).startsWith(u'('))
        t = t.left(nl).trimmed();
    return t;
}

DbError DbError::from(const QSqlError &e, const QString &statement)
{
    // The server text wins; the driver text is used only when the stripped server text is empty.
    QString text = serverText(e.databaseText());
    if (text.isEmpty())
        text = serverText(e.driverText());
    if (text.isEmpty())
        text = QStringLiteral("unknown database error");
    return DbError(text, statement, e.nativeErrorCode());
}

} // namespace kv::data

namespace kv::data {

QString DbError::userText() const
{
    // A sentence set by withUserText overrides every SQLSTATE mapping below.
    if (!m_userText.isEmpty())
        return m_userText;
    const QString &c = m_sqlState;
    if (c == u"23505")
        return QStringLiteral("数据已存在，不能重复保存！");
    if (c == u"23503")
        return QStringLiteral("数据正在被其它记录使用，不能修改或删除！");
    if (c == u"23502" || c == u"23514")
        return QStringLiteral("数据不完整或不符合要求，不能保存！");
    if (c == u"22001")
        return QStringLiteral("输入的内容过长，不能保存！");
    // The first matching test wins, so 22001 keeps its own sentence and only the other class-22
    // codes land here.
    if (c.startsWith(u"22"))
        return QStringLiteral("输入的数据格式不正确！");
    if (c == u"40001" || c == u"40P01")
        return QStringLiteral("数据正被其它操作员使用，请稍后再试！");
    if (c == u"55P03")
        return LockWaitText;
    if (c.startsWith(u"08") || c == u"57P01" || c == u"57P02" || c == u"57P03")
        return QStringLiteral("数据库连接已断开，正在重新连接…");
    if (c == u"53100")
        return DiskFullText;
    if (c == u"57014")
        return QStringLiteral("数据库操作已取消！");
    if (c == u"28P01" || c == u"28000")
        return QStringLiteral("数据库登录失败！");
    return QStringLiteral("数据库操作失败！");
}

void DbError::log() const
{
    // An empty SQLSTATE prints as "-" so the line keeps its shape, and simplified() folds a
    // multi-line statement onto one line.
    qCWarning(kvSql).noquote() << "SQLSTATE" << (m_sqlState.isEmpty() ? QStringLiteral("-") : m_sqlState) << m_message
                               << "| statement:" << m_statement.simplified();
}

} // namespace kv::data
