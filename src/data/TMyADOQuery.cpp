#include "data/TMyADOQuery.h"
#include "data/MemoryResult.h"
#include "data/SqlText.h"
#include "data/TRmoHelper.h"
#include <QSqlDriver>
#include <QSqlError>
#include <libpq-fe.h>

namespace kv::data {

QSqlDatabase sharedConnection()
{
    return QSqlDatabase::database(QString::fromLatin1(SharedConnection), false);
}

bool Field::AsBoolean() const
{
    if (m_value.isNull())
        return false;
    const QString s = m_value.toString().trimmed().toLower();
    return s == u"1" || s == u"true" || s == u"t" || s == u"-1" || (s.toInt() != 0);
}

TMyADOQuery::TMyADOQuery(QSqlDatabase db) : m_db(db), m_query(db)
{
    m_query.setForwardOnly(false);
    m_query.setNumericalPrecisionPolicy(QSql::HighPrecision);
}

void TMyADOQuery::setSql(const QString &text)
{
    m_sql = QStringList{text};
}

void TMyADOQuery::setParam(const QString &name, const QVariant &value)
{
    QString n = name.startsWith(u':') ? name.mid(1) : name;
    // Qt binds a null QString as NULL; an empty text stays an empty text.
    QVariant v = value;
    if (v.typeId() == QMetaType::QString && v.toString().isNull())
        v = QString(u""_qs);
    if (v.typeId() == QMetaType::Bool)
        v = v.toBool() ? 1 : 0;
    for (auto &p : m_params)
        if (p.first.compare(n, Qt::CaseInsensitive) == 0) {
            p.second = v;
            return;
        }
    m_params.append({n, v});
}

void TMyADOQuery::setParams(std::initializer_list<QVariant> values)
{
    const QStringList names = paramNames();
    int i = 0;
    for (const QVariant &v : values) {
        Q_ASSERT(i < names.size());
        if (i < names.size())
            setParam(names[i], v);
        ++i;
    }
}

QStringList TMyADOQuery::paramNames() const
{
    QStringList out;
    for (const auto &p : sqltext::findParams(sqlText()))
        if (!out.contains(p.name, Qt::CaseInsensitive))
            out << p.name;
    return out;
}

QVariant TMyADOQuery::paramValue(const QString &name) const
{
    QString n = name.startsWith(u':') ? name.mid(1) : name;
    for (const auto &p : m_params)
        if (p.first.compare(n, Qt::CaseInsensitive) == 0)
            return p.second;
    return {};
}

namespace {
// A statement about to run outside a transaction may first open a lost connection again.
void beforeStatement(QSqlDatabase &db)
{
    ConnectionKeeper::ensureOpen(db);
}
} // namespace

void TMyADOQuery::prepareIfNeeded(bool prepare)
{
    const QString text = sqlText();
    const ConnectionIdentity on = connectionIdentity(m_db);
    if (!(on == m_prepareOn)) {
        // Reopened since the last prepare: the server-side statement is gone, and the
        // driver's attempt to free it fails on the new connection.
        shieldTransaction(m_db, [this] { m_query = QSqlQuery(m_db); });
        m_query.setForwardOnly(false);
        m_query.setNumericalPrecisionPolicy(QSql::HighPrecision);
        m_prepared.clear();
        m_prepareOn = on;
    }
    if (!prepare || (text == m_prepared && !m_prepared.isEmpty()))
        return;
    m_prepared.clear();
    // Qt's named placeholders: ours are the same ":name" tokens, found outside quotes.
    if (!m_query.prepare(text))
        throw ConnectionKeeper::translate(m_db, DbError::from(m_query.lastError(), text));
    m_prepared = text;
}

void TMyADOQuery::bindAll()
{
    for (const QString &name : paramNames())
        m_query.bindValue(u':' + name, paramValue(name));
}

void TMyADOQuery::run()
{
    beforeStatement(m_db);
    const QString text = sqlText();
    if (paramNames().isEmpty()) {
        // Nothing to bind: run it as it stands (PostgreSQL cannot prepare DDL).
        prepareIfNeeded(false);
        if (!m_query.exec(text))
            throw ConnectionKeeper::translate(m_db, DbError::from(m_query.lastError(), text));
        m_prepared.clear();
        return;
    }
    prepareIfNeeded(true);
    bindAll();
    if (!m_query.exec())
        throw ConnectionKeeper::translate(m_db, DbError::from(m_query.lastError(), m_prepared));
}

void TMyADOQuery::Open()
{
    if (NetChain) {
        Q_ASSERT(ADORmoClient || TRmoHelper::global());
        (ADORmoClient ? ADORmoClient : TRmoHelper::global())->Open(*this, QString());
        return;
    }
    m_memory.reset();
    m_active = false;
    run();
    m_active = true;
    m_query.first();
}

int TMyADOQuery::ExecSQL()
{
    if (NetChain) {
        (ADORmoClient ? ADORmoClient : TRmoHelper::global())->ExecSQL(*this);
        return 0;
    }
    m_memory.reset();
    m_active = false;
    run();
    m_rowsAffected = m_query.numRowsAffected();
    m_active = m_query.isSelect();
    if (m_active)
        m_query.first();
    return m_rowsAffected;
}

void TMyADOQuery::Close()
{
    m_query.finish();
    m_active = false;
    m_memory.reset();
}

void TMyADOQuery::setMemoryResult(std::shared_ptr<MemoryResult> result)
{
    m_query.finish();
    m_active = false;
    m_memory = std::move(result);
}

void TMyADOQuery::execDirect(const QString &sql, bool open)
{
    beforeStatement(m_db);
    m_memory.reset();
    prepareIfNeeded(false);
    m_prepared.clear();
    if (!open) {
        try {
            execScript(m_db, sql);
        } catch (const DbError &e) {
            throw ConnectionKeeper::translate(m_db, e);
        }
        m_active = false;
        return;
    }
    if (!m_query.exec(sql)) {
        m_active = false;
        throw ConnectionKeeper::translate(m_db, DbError::from(m_query.lastError(), sql));
    }
    m_active = m_query.isSelect();
    if (m_active)
        m_query.first();
}

bool TMyADOQuery::Eof() const
{
    if (m_memory)
        return m_memory->eof();
    return !m_active || !m_query.isValid();
}

void TMyADOQuery::First()
{
    if (m_memory)
        m_memory->first();
    else if (m_active)
        m_query.first();
}

void TMyADOQuery::Next()
{
    if (m_memory)
        m_memory->next();
    else if (m_active)
        m_query.next();
}

int TMyADOQuery::RecordCount() const
{
    if (m_memory)
        return m_memory->recordCount();
    return m_active ? m_query.size() : 0;
}

int TMyADOQuery::FieldCount() const
{
    if (m_memory)
        return int(m_memory->fields.size());
    return m_query.record().count();
}

bool TMyADOQuery::hasField(const QString &name) const
{
    if (m_memory)
        return m_memory->indexOf(name) >= 0;
    return m_query.record().indexOf(name) >= 0;
}

Field TMyADOQuery::FieldByName(const QString &name) const
{
    if (m_memory) {
        const int i = m_memory->indexOf(name);
        if (i < 0)
            throw DbError(QStringLiteral("Field '%1' not found").arg(name), sqlText());
        return Field(m_memory->fields[i].name, m_memory->value(i));
    }
    const QSqlRecord r = m_query.record();
    const int i = r.indexOf(name);
    if (i < 0)
        throw DbError(QStringLiteral("Field '%1' not found").arg(name), sqlText());
    return Field(r.fieldName(i), m_query.isValid() ? m_query.value(i) : QVariant());
}

Field TMyADOQuery::Fields(int index) const
{
    if (m_memory) {
        if (index < 0 || index >= m_memory->fields.size())
            throw DbError(QStringLiteral("Field index %1 out of range").arg(index), sqlText());
        return Field(m_memory->fields[index].name, m_memory->value(index));
    }
    const QSqlRecord r = m_query.record();
    if (index < 0 || index >= r.count())
        throw DbError(QStringLiteral("Field index %1 out of range").arg(index), sqlText());
    return Field(r.fieldName(index), m_query.isValid() ? m_query.value(index) : QVariant());
}

void execScript(QSqlDatabase db, const QString &sql)
{
    if (!db.isOpen())
        throw DbError(QStringLiteral("connection is not open"), sql);
    const QVariant h = db.driver()->handle();
    auto *conn = h.isValid() ? *static_cast<PGconn *const *>(h.data()) : nullptr;
    if (!conn)
        throw DbError(QStringLiteral("connection is not open"), sql);
    PGresult *res = PQexec(conn, sql.toUtf8().constData());
    const ExecStatusType st = PQresultStatus(res);
    if (st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK || st == PGRES_EMPTY_QUERY) {
        PQclear(res);
        return;
    }
    const QString msg = serverText(QString::fromUtf8(res ? PQresultErrorMessage(res) : PQerrorMessage(conn)));
    const QString state = res ? QString::fromLatin1(PQresultErrorField(res, PG_DIAG_SQLSTATE)) : QString();
    PQclear(res);
    throw DbError(msg.isEmpty() ? QStringLiteral("script failed") : msg, sql, state);
}

} // namespace kv::data
