#pragma once
#include <QSqlError>
#include <QString>
#include <stdexcept>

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

private:
    QString m_message;
    QString m_statement;
    QString m_sqlState;
};

// The server's text without the libpq severity prefix.
QString serverText(const QString &raw);

} // namespace kv::data
