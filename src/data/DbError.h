#pragma once
#include <QLoggingCategory>
#include <QSqlError>
#include <QString>
#include <stdexcept>
#include <utility>

namespace kv::data {

// Every database failure: the server's message as the operator sees it, and the
// statement that failed (never shown, but kept for the log and for tests).
class DbError : public std::runtime_error {
public:
    DbError(const QString &message, const QString &statement = {}, const QString &sqlState = {});
    static DbError from(const QSqlError &e, const QString &statement);
    const QString &message() const { return m_message; }
    const QString &statement() const { return m_statement; }
    const QString &sqlState() const { return m_sqlState; }
    // What the operator reads: a Chinese sentence for the kind of failure; the server's
    // text goes behind it as the detail.
    QString userText() const;
    // The error with a sentence of the caller's own in place of the one the SQLSTATE
    // gives; a new value, so it can be thrown as it stands.
    DbError withUserText(const QString &text) &&
    {
        m_userText = text;
        return std::move(*this);
    }
    // One kv.sql log line with the statement and the SQLSTATE; called wherever the
    // error is shown.
    void log() const;

private:
    QString m_message;
    QString m_statement;
    QString m_sqlState;
    QString m_userText;
};

// The server could not write: the disk of the database is full (SQLSTATE 53100).
inline const QString DiskFullText =
    QStringLiteral("数据库所在的磁盘已满，数据没有保存。请清理该磁盘，腾出空间后再试！");

// A save that waited the session's lock wait (LockWait) for a row another desk holds gives
// up (SQLSTATE 55P03): that desk is alive and still saving (a dead desk's session ends
// sooner). The operator reads this under "保存失败" and the window keeps what was typed.
inline const QString LockWaitText = QStringLiteral("另一台电脑正在保存这个会员的资料，请稍后再试！");

// Database errors that reached the operator, with their statement and SQLSTATE.
Q_DECLARE_LOGGING_CATEGORY(kvSql)

// The server's text without the libpq severity prefix.
QString serverText(const QString &raw);

} // namespace kv::data
