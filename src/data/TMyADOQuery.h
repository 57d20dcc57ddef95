#pragma once
#include "data/Connection.h"
#include "data/DbError.h"
#include "data/PreparedStatements.h"
#include "data/SqlText.h"
#include "util/Money.h"
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <QVariant>
#include <initializer_list>
#include <memory>

namespace kv::data {

class TRmoHelper;
class MemoryResult;

// The name of the one shared connection every window uses.
inline constexpr char SharedConnection[] = "ADOConnection1";
QSqlDatabase sharedConnection();

// A flag as stored, read as text: set when it is a non-zero whole number (a bit column
// holds any of them as set) or "t"/"true"; clear when null, empty, 0 or any other text.
bool flagIsSet(const QString &stored);

// One column of the current row.
class Field {
public:
    Field() = default;
    Field(QString name, QVariant value) : m_name(std::move(name)), m_value(std::move(value)) {}
    const QString &name() const { return m_name; }
    const QVariant &value() const { return m_value; }
    bool IsNull() const { return m_value.isNull(); }
    QString AsString() const { return m_value.isNull() ? QString() : m_value.toString(); }
    int AsInteger() const { return m_value.toInt(); }
    qlonglong AsLargeInt() const { return m_value.toLongLong(); }
    bool AsBoolean() const; // flagIsSet of its text; null is clear
    Money AsMoney() const { return Money::fromVariant(m_value); }

private:
    QString m_name;
    QVariant m_value;
};

// The query every window uses: close, set the text, set parameters (":v0", ":v1"… by
// position in text order, or by name), then Open or ExecSQL. A statement with parameters
// is prepared once per connection and text, whichever query object runs it, and every
// later run is one EXECUTE. Errors throw DbError.
class TMyADOQuery {
public:
    explicit TMyADOQuery(QSqlDatabase db = sharedConnection());
    TMyADOQuery(const TMyADOQuery &) = delete;
    TMyADOQuery &operator=(const TMyADOQuery &) = delete;

    bool NetChain = false;               // route through the remote helper
    TRmoHelper *ADORmoClient = nullptr;  // carried into queries made for the tree helpers

    // The SQL lines; edit them while the query is closed.
    QStringList &SQL() { return m_sql; }
    void setSql(const QString &text);
    QString sqlText() const { return m_sql.join(u'\n'); }

    // Parameters by name (with or without the colon) and by position in text order.
    void setParam(const QString &name, const QVariant &value);
    void setParams(std::initializer_list<QVariant> values);
    QStringList paramNames() const; // distinct, in text order
    QVariant paramValue(const QString &name) const;

    void Open();
    int ExecSQL();
    void Close();
    bool Active() const { return m_active || m_memory; }
    int RowsAffected() const { return m_rowsAffected; }

    // Reading the open result.
    bool Eof() const;
    void First();
    void Next();
    int RecordCount() const;
    int FieldCount() const;
    Field FieldByName(const QString &name) const; // names compare without case; missing throws
    Field Fields(int index) const;
    bool hasField(const QString &name) const;
    QSqlQuery &raw() { return m_query; }
    // A result read from elsewhere (the remote client): the reading functions walk it
    // until the query is closed or run again.
    void setMemoryResult(std::shared_ptr<MemoryResult> result);
    MemoryResult *memoryResult() const { return m_memory.get(); }
    QSqlDatabase database() const { return m_db; }

    // Runs one or more statements unprepared (scripts, batches); the last one's rows, if
    // any, are readable when open is true.
    void execDirect(const QString &sql, bool open);

private:
    void followConnection();
    QString executeText(const QString &name, const QVector<sqltext::ParamRef> &refs) const;
    void run();
    QSqlDatabase m_db;
    QSqlQuery m_query;
    QStringList m_sql;
    ConnectionIdentity m_on; // the opening of the connection m_query last ran on
    QVector<QPair<QString, QVariant>> m_params;
    bool m_active = false;
    int m_rowsAffected = 0;
    std::shared_ptr<MemoryResult> m_memory;
    friend class TRmoHelper;
};

// Runs a whole script on the connection in one round trip (libpq's simple protocol):
// the statements run in one implicit transaction unless the script holds its own, and
// the first failure stops it and throws.
void execScript(QSqlDatabase db, const QString &sql);

} // namespace kv::data
