/*
 * Runs SQL on a Qt PostgreSQL connection and reads the result from either the live QSqlQuery or an
 * installed MemoryResult. Text without parameters runs as it stands. Text with parameters goes
 * through runPrepared, followed by an EXECUTE whose literals the driver formats. Open and ExecSQL
 * clear any memory result, mark the query inactive, run, then move to the first row. Every reader
 * checks m_memory first, then m_active. Before each run, a lost connection is reopened and m_query
 * is rebuilt if the connection's opening has changed. NetChain sends Open and ExecSQL to the
 * remote helper instead.
 */
#include "data/TMyADOQuery.h"
#include "data/MemoryResult.h"
#include "data/SqlText.h"
#include "data/TRmoHelper.h"
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QDateTime>
#include <QRegularExpression>
#include <libpq-fe.h>

namespace kv::data {

// Looked up with open=false, so fetching the handle never opens the connection by itself.
QSqlDatabase sharedConnection()
{
    return QSqlDatabase::database(QString::fromLatin1(SharedConnection), false);
}

bool flagIsSet(const QString &stored)
{
    // Trimmed and lower-cased first, so " TRUE " and "t" are set; toInt gives 0 for other words,
    // while "2" or "-1" are set.
    const QString s = stored.trimmed().toLower();
    return s == u"true" || s == u"t" || s.toInt() != 0;
}

bool Field::AsBoolean() const
{
    return !m_value.isNull() && flagIsSet(m_value.toString());
}

TMyADOQuery::TMyADOQuery(QSqlDatabase db) : m_db(db), m_query(db)
{
    // Scrollable so First can return to row one after Next; HighPrecision keeps numeric columns at
    // full precision.
    m_query.setForwardOnly(false);
    m_query.setNumericalPrecisionPolicy(QSql::HighPrecision);
}

void TMyADOQuery::setSql(const QString &text)
{
    // Parameter values set earlier are kept for the new text.
    m_sql = QStringList{text};
}

void TMyADOQuery::setParam(const QString &name, const QVariant &value)
{
    // Stored without the colon, so ":v0" and "v0" name the same slot.
    QString n = name.startsWith(u':') ? name.mid(1) : name;
    // Qt binds a null QString as NULL; an empty text stays an empty text.
    QVariant v = value;
    if (v.typeId() == QMetaType::QString && v.toString().isNull())
        v = QString(u""_qs);
    // A bool is stored as 1 or 0, so executeText formats it as a number literal.
    if (v.typeId() == QMetaType::Bool)
        v = v.toBool() ? 1 : 0;
    // Names match without case: setting "V0" after "v0" overwrites the value instead of adding an
    // entry.
    for (auto &p : m_params)
        if (p.first.compare(n, Qt::CaseInsensitive) == 0) {
            p.second = v;
            return;
        }
    m_params.append({n, v});
}

void TMyADOQuery::setParams(std::initializer_list<QVariant> values)
{
    // For "a=:x OR b=:y OR c=:x", {1, 2} sets x=1 and y=2; a value beyond the names trips the
    // assert in debug builds and is dropped otherwise.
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
    // An unset name gives an invalid QVariant, which executeText sends as NULL.
    return {};
}

namespace {
// A statement about to run outside a transaction may first open a lost connection again.
void beforeStatement(QSqlDatabase &db)
{
    ConnectionKeeper::ensureOpen(db);
}

// A pattern search (LIKE, ILIKE) is planned for its pattern on every run: on one plan
// for any pattern, a search under a limit reads the whole table (a member search of
// 0.5 ms took 50 ms at 100,000 members).
Planning planningOf(const QString &text)
{
    static const QRegularExpression like(QStringLiteral("\\bi?like\\b"), QRegularExpression::CaseInsensitiveOption);
    return like.match(text).hasMatch() ? Planning::ForItsValues : Planning::Settled;
}

// The statement's body for the server: each ":name" occurrence becomes a positional
// parameter of its own, as the driver's own prepare does, so every occurrence takes its
// type from where it stands.
QString numberedBody(const QString &text, const QVector<sqltext::ParamRef> &refs)
{
    // For "a=:x and b=:x" the body is "a=$1 and b=$2"; executeText then sends x's value once for
    // each occurrence, so the positions line up.
    QString body;
    int from = 0;
    for (int i = 0; i < refs.size(); ++i) {
        // Copies the text between the previous reference and this one; refs must be in ascending,
        // non-overlapping order.
        body += QStringView(text).mid(from, refs[i].pos - from);
        body += QStringLiteral("$%1").arg(i + 1);
        from = refs[i].pos + refs[i].length;
    }
    body += QStringView(text).mid(from);
    return body;
}

// Which bound values the driver sends as NULL.
bool boundNull(const QVariant &v)
{
    if (v.isNull())
        return true;
    switch (v.typeId()) {
    case QMetaType::QString:
        // Only a null QString counts; setParam turns null strings into empty ones, so a text
        // parameter set to QString() is sent as ''.
        return v.toString().isNull();
    case QMetaType::QByteArray:
        return v.toByteArray().isNull();
    case QMetaType::QDate:
        return !v.toDate().isValid();
    case QMetaType::QTime:
        return !v.toTime().isValid();
    case QMetaType::QDateTime:
        return !v.toDateTime().isValid();
    default:
        return false;
    }
}

} // namespace

void TMyADOQuery::followConnection()
{
    const ConnectionIdentity on = connectionIdentity(m_db);
    // Comparing identities detects a reconnect even though m_db is the same handle.
    if (on == m_on)
        return;
    // Reopened: the old result belongs to the closed opening. Nothing is freed on the
    // server (this query never prepares there), so no statement can fail here.
    m_query = QSqlQuery(m_db);
    // A new QSqlQuery starts with default settings, so both are applied again.
    m_query.setForwardOnly(false);
    m_query.setNumericalPrecisionPolicy(QSql::HighPrecision);
    m_on = on;
}

QString TMyADOQuery::executeText(const QString &name, const QVector<sqltext::ParamRef> &refs) const
{
    // The literals the driver itself would send for these values.
    QString args;
    // One field is reused; its meta type picks the literal's form (quoted text, number, timestamp)
    // even when the value is cleared to NULL.
    QSqlField f;
    for (const auto &r : refs) {
        const QVariant v = paramValue(r.name);
        f.setMetaType(v.metaType());
        if (boundNull(v))
            f.clear();
        else
            f.setValue(v);
        if (!args.isEmpty())
            args += u", "_qs;
        args += m_db.driver()->formatValue(f);
    }
    // Values 5 and "abc" for statement s1 give EXECUTE s1 (5, 'abc').
    return QStringLiteral("EXECUTE %1 (%2)").arg(name, args);
}

void TMyADOQuery::run()
{
    // Reopen before following, so m_query is rebuilt on the reopened connection before it runs.
    beforeStatement(m_db);
    followConnection();
    const QString text = sqlText();
    const QVector<sqltext::ParamRef> refs = sqltext::findParams(text);
    if (refs.isEmpty()) {
        // Nothing to bind: run it as it stands (PostgreSQL cannot prepare DDL).
        if (!m_query.exec(text))
            throw ConnectionKeeper::translate(m_db, DbError::from(m_query.lastError(), text));
        return;
    }
    try {
        // The callback runs the EXECUTE for the statement runPrepared supplies and reports failure
        // as a DbError, or nullopt on success.
        runPrepared(m_db, text, numberedBody(text, refs), planningOf(text),
                    [&](const PreparedStatement &p) -> std::optional<DbError> {
                        if (m_query.exec(executeText(p.name, refs)))
                            return std::nullopt;
                        return DbError::from(m_query.lastError(), text);
                    });
    } catch (const DbError &e) {
        throw ConnectionKeeper::translate(m_db, e);
    }
}

void TMyADOQuery::Open()
{
    if (NetChain) {
        // An empty SQL argument makes the helper run this query's own text and parameters.
        Q_ASSERT(ADORmoClient || TRmoHelper::global());
        (ADORmoClient ? ADORmoClient : TRmoHelper::global())->Open(*this, QString());
        return;
    }
    m_memory.reset();
    // m_active stays false if run throws, so a failed open reads as Eof.
    m_active = false;
    run();
    m_active = true;
    m_query.first();
}

int TMyADOQuery::ExecSQL()
{
    if (NetChain) {
        (ADORmoClient ? ADORmoClient : TRmoHelper::global())->ExecSQL(*this);
        // The remote route's count is not returned; 0 is.
        return 0;
    }
    m_memory.reset();
    m_active = false;
    run();
    m_rowsAffected = m_query.numRowsAffected();
    // Only a statement that returns rows stays active, so after an UPDATE, Eof is true and
    // RecordCount is 0.
    m_active = m_query.isSelect();
    if (m_active)
        m_query.first();
    return m_rowsAffected;
}

void TMyADOQuery::Close()
{
    // The SQL lines and parameter values stay for the next run.
    m_query.finish();
    m_active = false;
    m_memory.reset();
}

void TMyADOQuery::setMemoryResult(std::shared_ptr<MemoryResult> result)
{
    // Readers check m_memory first, so only the installed rows are seen until Close or the next
    // run resets it.
    m_query.finish();
    m_active = false;
    m_memory = std::move(result);
}

void TMyADOQuery::execDirect(const QString &sql, bool open)
{
    beforeStatement(m_db);
    m_memory.reset();
    followConnection();
    if (!open) {
        try {
            // Without open, the text goes through libpq's simple protocol, so several
            // semicolon-separated statements run in one round trip.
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
    // An inactive query, or a position before the first or after the last row, reads as the end.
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
    // QSqlQuery::size gives -1 when the driver cannot tell the row count.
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
    // Off a row (empty result or past the end), the field keeps its name with a null value, so
    // AsString gives an empty string instead of throwing.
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
    PGconn *conn = pgHandle(db);
    if (!conn)
        throw DbError(QStringLiteral("connection is not open"), sql);
    PGresult *res = PQexec(conn, sql.toUtf8().constData());
    const ExecStatusType st = PQresultStatus(res);
    // An empty script counts as success; any rows returned are discarded.
    if (st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK || st == PGRES_EMPTY_QUERY) {
        PQclear(res);
        return;
    }
    // With no result from PQexec, the message comes from the connection and no SQLSTATE is read.
    const QString msg = serverText(QString::fromUtf8(res ? PQresultErrorMessage(res) : PQerrorMessage(conn)));
    const QString state = res ? QString::fromLatin1(PQresultErrorField(res, PG_DIAG_SQLSTATE)) : QString();
    PQclear(res);
    throw DbError(msg.isEmpty() ? QStringLiteral("script failed") : msg, sql, state);
}

} // namespace kv::data
