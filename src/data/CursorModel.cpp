#include "data/CursorModel.h"
#include "data/Connection.h"
#include "data/DbError.h"
#include "data/PreparedStatements.h"
#include "data/SqlText.h"
#include "data/TMyADOQuery.h"
#include "util/Money.h"
#include <QRegularExpression>
#include <QSqlDriver>
#include <QPromise>
#include <QtConcurrent/QtConcurrentRun>
#include <QtDebug>
#include <libpq-fe.h>
#include <algorithm>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace kv::data {

namespace {
// How many pages stay in memory; the rest are read again when the view comes back.
constexpr int kPagesHeld = 64;

// Output columns are used unquoted in the paging statements; only plain names pass.
void checkName(const QString &name)
{
    static const QRegularExpression ident(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    if (!ident.match(name).hasMatch())
        throw DbError(QStringLiteral("not a column name: %1").arg(name));
}

// A statement in libpq's form: $n placeholders, the values as text.
struct Statement {
    QString text;
    QVector<QByteArray> values;
    QVector<bool> nulls;

    int add(const QByteArray &value, bool null = false)
    {
        values << value;
        nulls << null;
        return int(values.size());
    }
    QString ref(const QByteArray &value, bool null = false) { return u'$' + QString::number(add(value, null)); }
};

// The list's select with its :names numbered $1, $2… (one per distinct name, in order
// of first use, as TMyADOQuery binds them), and its values.
Statement numbered(const ListQuery &q)
{
    Statement st;
    const QVector<sqltext::ParamRef> refs = sqltext::findParams(q.sql);
    QStringList names;
    int at = 0;
    for (const sqltext::ParamRef &r : refs) {
        int n = -1;
        for (int i = 0; i < names.size(); ++i)
            if (names[i].compare(r.name, Qt::CaseInsensitive) == 0)
                n = i;
        if (n < 0) {
            names << r.name;
            n = int(names.size()) - 1;
        }
        st.text += QStringView(q.sql).mid(at, r.pos - at);
        st.text += u'$' + QString::number(n + 1);
        at = r.pos + r.length;
    }
    st.text += QStringView(q.sql).mid(at);
    for (int i = 0; i < names.size(); ++i) {
        const QVariant v = q.params.value(i);
        if (v.typeId() == QMetaType::Bool)
            st.add(v.toBool() ? "1" : "0");
        else if (v.typeId() == QMetaType::QString || !v.isNull())
            st.add(v.toString().toUtf8()); // an empty text stays '', never NULL
        else
            st.add({}, true);
    }
    return st;
}

struct ResultDeleter {
    void operator()(PGresult *r) const { PQclear(r); }
};
using Result = std::unique_ptr<PGresult, ResultDeleter>;

// The values as libpq takes them: a null pointer for NULL.
QVector<const char *> valuesOf(const Statement &st)
{
    QVector<const char *> pointers(st.values.size(), nullptr);
    for (int i = 0; i < st.values.size(); ++i)
        if (!st.nulls[i])
            pointers[i] = st.values[i].constData();
    return pointers;
}

bool failed(const Result &res)
{
    const ExecStatusType status = PQresultStatus(res.get());
    return status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK;
}

// Once, on a connection of its own (a count's).
Result run(PGconn *conn, const Statement &st)
{
    if (!conn)
        throw DbError(QStringLiteral("connection is not open"), st.text);
    const QVector<const char *> values = valuesOf(st);
    Result res(PQexecParams(conn, st.text.toUtf8().constData(), int(st.values.size()), nullptr, values.constData(),
                            nullptr, nullptr, 0));
    if (failed(res))
        throw resultError(conn, res.get(), st.text);
    return res;
}

// On the list's connection, kept prepared: a list runs its few statements again and again
// (every search, every page), and the server's parsing of a list's whole select was a
// fifth of a search. Each run is still planned for its values, as a statement sent whole.
Result runKept(const QSqlDatabase &db, const Statement &st)
{
    PGconn *conn = pgHandle(db);
    if (!conn)
        throw DbError(QStringLiteral("connection is not open"), st.text);
    const QVector<const char *> values = valuesOf(st);
    Result res;
    runPrepared(db, st.text, st.text, Planning::ForItsValues, [&](const PreparedStatement &p) -> std::optional<DbError> {
        res.reset(PQexecPrepared(conn, p.name.toUtf8().constData(), int(st.values.size()), values.constData(), nullptr,
                                 nullptr, 0));
        if (!failed(res))
            return std::nullopt;
        return resultError(conn, res.get(), st.text);
    });
    return res;
}

// On the list's connection, which is opened again first when it was lost.
Result runOn(const QSqlDatabase &db, const Statement &st)
{
    QSqlDatabase d = db;
    ConnectionKeeper::ensureOpen(d);
    try {
        return runKept(d, st);
    } catch (const DbError &e) {
        throw ConnectionKeeper::translate(d, e);
    }
}

QString value(const PGresult *r, int row, int field)
{
    if (PQgetisnull(r, row, field))
        return {};
    return QString::fromUtf8(PQgetvalue(r, row, field), PQgetlength(r, row, field));
}

// The order clause of (order, key), ascending with nulls last or descending with nulls
// first: each the reverse of the other, as PostgreSQL has them by default.
QString orderClause(const QString &order, bool nullable, const QString &key, bool desc)
{
    const QString dir = desc ? QStringLiteral(" desc") : QStringLiteral(" asc");
    if (order.compare(key, Qt::CaseInsensitive) == 0)
        return key + dir;
    const QString nulls = nullable ? (desc ? QStringLiteral(" nulls first") : QStringLiteral(" nulls last")) : QString();
    return order + dir + nulls + QStringLiteral(", ") + key + dir;
}

// The rows after a bound in that order (or from it on, inclusive).
QString afterClause(Statement &st, const QString &order, bool nullable, const QString &key, bool desc,
                    const CursorModel::Bound &b, bool inclusive)
{
    const QString op = desc ? (inclusive ? QStringLiteral("<=") : QStringLiteral("<"))
                            : (inclusive ? QStringLiteral(">=") : QStringLiteral(">"));
    if (order.compare(key, Qt::CaseInsensitive) == 0)
        return QStringLiteral("%1 %2 %3").arg(key, op, st.ref(b.key));
    if (!nullable) // the row comparison an index on (order, key) serves
        return QStringLiteral("(%1, %2) %3 (%4, %5)").arg(order, key, op, st.ref(b.order), st.ref(b.key));
    const QString k = st.ref(b.key);
    if (b.orderNull)
        return desc ? QStringLiteral("(%1 is not null or %2 %3 %4)").arg(order, key, op, k)
                    : QStringLiteral("(%1 is null and %2 %3 %4)").arg(order, key, op, k);
    const QString v = st.ref(b.order);
    const QString strict = desc ? QStringLiteral("<") : QStringLiteral(">");
    return QStringLiteral("(%1 %2 %3 or (%1 = %3 and %4 %5 %6)%7)")
        .arg(order, strict, v, key, op, k, desc ? QString() : QStringLiteral(" or %1 is null").arg(order));
}

// The server's guess of how many rows the list has, from its plan.
Statement estimateOf(const ListQuery &q)
{
    Statement st = numbered(q);
    st.text = QStringLiteral("explain select * from (%1) kv_q").arg(st.text);
    return st;
}

int estimateIn(const PGresult *r)
{
    if (PQntuples(r) > 0) {
        static const QRegularExpression rows(QStringLiteral(" rows=(\\d+)"));
        const QRegularExpressionMatch m = rows.match(QString::fromUtf8(PQgetvalue(r, 0, 0)));
        if (m.hasMatch())
            return int(std::min<qint64>(m.captured(1).toLongLong(), std::numeric_limits<int>::max() / 2));
    }
    return 0;
}

// The server's estimate of the length, the count, then the sums, on a connection of
// their own so that the list never waits. Each comes back as a result of its own, in
// that order, also when it failed. The estimate places a jump to the end made before
// the count, which may take long on a large list.
struct TotalsJob {
    QByteArray conninfo;
    Statement estimate;
    Statement count;
    Statement sums; // empty text: no sum columns
    int generation = 0;
    std::shared_ptr<CursorModel::Cancel> cancel;
    void run(QPromise<CursorModel::Totals> &promise) const;
};

QByteArray conninfoOf(const QSqlDatabase &db)
{
    auto quote = [](const QString &v) {
        QString s = v;
        s.replace(u'\\', QStringLiteral("\\\\"));
        s.replace(u'\'', QStringLiteral("\\'"));
        return u'\'' + s + u'\'';
    };
    QStringList parts;
    if (!db.hostName().isEmpty())
        parts << QStringLiteral("host=") + quote(db.hostName());
    if (db.port() > 0)
        parts << QStringLiteral("port=%1").arg(db.port());
    parts << QStringLiteral("dbname=") + quote(db.databaseName());
    if (!db.userName().isEmpty())
        parts << QStringLiteral("user=") + quote(db.userName());
    if (!db.password().isEmpty())
        parts << QStringLiteral("password=") + quote(db.password());
    // The address's own settings (TLS to a remote server); the timeout below wins.
    const QString options = db.connectOptions();
    if (!options.isEmpty())
        parts << QString(options).replace(u';', u' ');
    parts << QStringLiteral("connect_timeout=5 client_encoding=UTF8 application_name='Kelvorin list count'");
    return parts.join(u' ').toUtf8();
}
} // namespace

struct CursorModel::Cancel {
    std::mutex lock;
    bool cancelled = false;
    QVector<PGcancel *> running;
};

namespace {
// A connection for the counts, with the program's session settings (a count that cannot
// have them still runs: it only reads).
PGconn *connectForCounts(const QByteArray &info)
{
    PGconn *conn = PQconnectdb(info.constData());
    QString error;
    if (PQstatus(conn) == CONNECTION_OK && !applySessionSettings(conn, &error))
        qWarning() << "list count: the session settings were refused:" << error;
    return conn;
}

// Connections for the counts, kept idle between lists: starting a server process costs
// more than counting a short list, and a list opened right after another would pay
// it again.
class CountConnections {
public:
    ~CountConnections()
    {
        for (auto &[info, conn] : m_idle)
            PQfinish(conn);
    }
    PGconn *take(const QByteArray &info)
    {
        {
            std::lock_guard<std::mutex> g(m_lock);
            for (auto it = m_idle.begin(); it != m_idle.end(); ++it)
                if (it->first == info) {
                    PGconn *conn = it->second;
                    m_idle.erase(it);
                    return conn;
                }
        }
        return connectForCounts(info);
    }
    void give(const QByteArray &info, PGconn *conn)
    {
        if (PQstatus(conn) != CONNECTION_OK || PQtransactionStatus(conn) != PQTRANS_IDLE) {
            PQfinish(conn);
            return;
        }
        PGconn *dropped = nullptr;
        {
            std::lock_guard<std::mutex> g(m_lock);
            if (m_idle.size() >= kKept) {
                dropped = m_idle.front().second;
                m_idle.erase(m_idle.begin());
            }
            m_idle.emplace_back(info, conn);
        }
        if (dropped)
            PQfinish(dropped);
    }

private:
    static constexpr size_t kKept = 3; // a list being replaced and the one replacing it
    std::mutex m_lock;
    std::vector<std::pair<QByteArray, PGconn *>> m_idle;
};

CountConnections &countConnections()
{
    static CountConnections pool;
    return pool;
}
} // namespace

void TotalsJob::run(QPromise<CursorModel::Totals> &promise) const
{
    using Answer = CursorModel::Answer;
    CursorModel::Totals guess, rows, total;
    guess.generation = rows.generation = total.generation = generation;
    guess.answer = Answer::Estimate;
    total.answer = Answer::Sums;
    PGconn *conn = countConnections().take(conninfo);
    PGcancel *handle = nullptr;
    bool stopped = false;
    // A new query of the list cancels this one through the handle of the connection
    // in use; a cancel request never outlives the handle's registration, so it cannot
    // reach the next list's count on the same connection.
    auto watch = [&] {
        std::lock_guard<std::mutex> g(cancel->lock);
        if (handle) {
            cancel->running.removeOne(handle);
            PQfreeCancel(handle);
            handle = nullptr;
        }
        stopped = cancel->cancelled;
        if (!stopped && PQstatus(conn) == CONNECTION_OK) {
            handle = PQgetCancel(conn);
            cancel->running << handle;
        }
    };
    watch();
    auto query = [&](const Statement &st, CursorModel::Totals &t) {
        {
            std::lock_guard<std::mutex> g(cancel->lock);
            stopped = cancel->cancelled;
        }
        for (int attempt = 0; !stopped && !st.text.isEmpty(); ++attempt) {
            try {
                if (PQstatus(conn) != CONNECTION_OK)
                    throw DbError(QString::fromUtf8(PQerrorMessage(conn)));
                const Result r = data::run(conn, st);
                if (t.answer == Answer::Estimate)
                    t.count = estimateIn(r.get());
                else if (PQntuples(r.get()) == 1) {
                    if (t.answer == Answer::Sums)
                        for (int i = 0; i < PQnfields(r.get()); ++i)
                            t.values << value(r.get(), 0, i);
                    else
                        t.count = QByteArray(PQgetvalue(r.get(), 0, 0)).toLongLong();
                }
                return;
            } catch (const DbError &e) {
                {
                    std::lock_guard<std::mutex> g(cancel->lock);
                    stopped = cancel->cancelled;
                }
                if (stopped)
                    return;
                // A connection kept idle may have lost its server (restarted, or the
                // restore ended the other sessions): once more on a new one.
                if (attempt == 0 && PQstatus(conn) != CONNECTION_OK) {
                    PQfinish(conn);
                    conn = connectForCounts(conninfo);
                    watch();
                    continue;
                }
                qWarning() << "list count:" << e.message();
                return;
            }
        }
    };
    query(estimate, guess);
    promise.addResult(guess);
    query(count, rows);
    promise.addResult(rows);
    query(sums, total);
    promise.addResult(total);
    if (handle) {
        std::lock_guard<std::mutex> g(cancel->lock);
        cancel->running.removeOne(handle);
        PQfreeCancel(handle);
    }
    countConnections().give(conninfo, conn);
}

CursorModel::CursorModel(QObject *parent) : QAbstractTableModel(parent), m_cancel(std::make_shared<Cancel>())
{
    connect(&m_watcher, &QFutureWatcher<Totals>::resultReadyAt, this,
            [this](int i) { applyTotals(m_watcher.resultAt(i)); });
}

CursorModel::~CursorModel()
{
    // A count still running holds a connection to the database; stop it and let it end.
    cancelTotals();
    for (QFuture<Totals> &f : m_running)
        f.waitForFinished();
}

void CursorModel::cancelTotals()
{
    const std::shared_ptr<Cancel> c = m_cancel;
    {
        std::lock_guard<std::mutex> g(c->lock);
        if (c->cancelled)
            return;
        c->cancelled = true;
        if (c->running.isEmpty())
            return; // nothing started yet: the job sees the flag before its query
    }
    // A cancel request goes over a connection of its own and waits for the server to
    // take it; the window's thread must not wait with it. The handles stay registered,
    // and so valid, until the lock lets their job go on.
    std::thread([c] {
        std::lock_guard<std::mutex> g(c->lock);
        char error[256];
        for (PGcancel *h : c->running)
            PQcancel(h, error, sizeof error);
    }).detach();
}

void CursorModel::setColumns(const QVector<GridColumn> &columns)
{
    beginResetModel();
    m_columns = columns;
    m_columnField.fill(-1, m_columns.size());
    for (int c = 0; c < m_columns.size(); ++c)
        m_columnField[c] = fieldIndex(m_columns[c].field);
    endResetModel();
}

int CursorModel::columnOf(const QString &field) const
{
    for (int c = 0; c < m_columns.size(); ++c)
        if (m_columns[c].field.compare(field, Qt::CaseInsensitive) == 0)
            return c;
    return -1;
}

int CursorModel::fieldIndex(const QString &field) const
{
    for (int i = 0; i < m_fields.size(); ++i)
        if (m_fields[i].compare(field, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

CursorModel::Order CursorModel::currentOrder() const
{
    if (m_sortColumn >= 0 && m_sortColumn < m_columns.size())
        return {m_columns[m_sortColumn].field, m_sortOrder == Qt::DescendingOrder, true};
    return {m_query.order.isEmpty() ? m_query.key : m_query.order, m_query.descending, false};
}

namespace {
// The conditions that read the rows after a bound in (order, key) order, one statement
// each, in turn (this gives the one of `step` and how many there are): every one is a plain range or an IS NULL test that the index on
// (order desc nulls first, key desc) serves in either direction, so a page never sorts
// the whole list. Nulls come first when descending and last when ascending, so a
// nullable order needs a second statement where the bound's side of the nulls ends.
QString afterStep(Statement &st, const QString &order, bool nullable, const QString &key, bool desc,
                  const CursorModel::Bound &b, bool inclusive, int step, int *steps)
{
    const QString op = desc ? (inclusive ? QStringLiteral("<=") : QStringLiteral("<"))
                            : (inclusive ? QStringLiteral(">=") : QStringLiteral(">"));
    *steps = 1;
    if (order.compare(key, Qt::CaseInsensitive) == 0)
        return QStringLiteral("%1 %2 %3").arg(key, op, st.ref(b.key));
    if (!nullable || !b.orderNull) {
        // A row comparison leaves the nulls out, which is right unless they follow.
        if (nullable && !desc)
            *steps = 2;
        if (step == 1)
            return QStringLiteral("%1 is null").arg(order);
        return QStringLiteral("(%1, %2) %3 (%4, %5)").arg(order, key, op, st.ref(b.order), st.ref(b.key));
    }
    if (desc)
        *steps = 2;
    if (step == 1)
        return QStringLiteral("%1 is not null").arg(order);
    return QStringLiteral("%1 is null and %2 %3 %4").arg(order, key, op, st.ref(b.key));
}
} // namespace

bool CursorModel::seeksInOneStep(const Order &o, const Bound &b, bool desc) const
{
    return !o.nullable || o.field.compare(m_query.key, Qt::CaseInsensitive) == 0 || desc != b.orderNull;
}

CursorModel::Page CursorModel::fetch(const ListQuery &q, const Order &o, const Bound *from, bool inclusive,
                                     bool reverse, int limit, int offset, QStringList *fields) const
{
    checkName(q.key);
    checkName(o.field);
    const bool desc = o.desc != reverse;
    Page page;
    Rows rows; // in the order read
    Bound firstRead, lastRead;
    int steps = 1;
    for (int step = 0; step < steps && rows.size() < limit; ++step) {
        Statement st = numbered(q);
        QString sql = QStringLiteral("select * from (%1) kv_q").arg(st.text);
        if (from) {
            sql += QStringLiteral(" where ") + afterStep(st, o.field, o.nullable, q.key, desc, *from, inclusive, step, &steps);
            // An offset counts over one statement only; the callers skip rows by offset
            // only where one statement reads them all.
            Q_ASSERT(offset == 0 || steps == 1);
        }
        sql += QStringLiteral(" order by ") + orderClause(o.field, o.nullable, q.key, desc);
        if (offset > 0 && step == 0)
            sql += QStringLiteral(" offset %1").arg(offset);
        sql += QStringLiteral(" limit %1").arg(limit - rows.size());
        st.text = sql;
        Result r = runOn(m_db, st);
        const PGresult *res = r.get();
        const int width = PQnfields(res);
        if (fields && fields->isEmpty())
            for (int i = 0; i < width; ++i)
                *fields << QString::fromUtf8(PQfname(res, i));
        int orderAt = -1, keyAt = -1;
        for (int i = 0; i < width; ++i) {
            const QByteArray name(PQfname(res, i));
            if (name.compare(o.field.toUtf8(), Qt::CaseInsensitive) == 0)
                orderAt = i;
            if (name.compare(q.key.toUtf8(), Qt::CaseInsensitive) == 0)
                keyAt = i;
        }
        auto bound = [&](int at) {
            Bound b;
            if (orderAt >= 0) {
                b.orderNull = PQgetisnull(res, at, orderAt);
                b.order = QByteArray(PQgetvalue(res, at, orderAt), PQgetlength(res, at, orderAt));
            }
            if (keyAt >= 0)
                b.key = QByteArray(PQgetvalue(res, at, keyAt), PQgetlength(res, at, keyAt));
            return b;
        };
        const int n = PQntuples(res);
        if (n == 0)
            continue;
        if (rows.isEmpty())
            firstRead = bound(0);
        lastRead = bound(n - 1);
        rows.append(std::shared_ptr<const PGresult>(r.release(),
                                                    [](const PGresult *p) { PQclear(const_cast<PGresult *>(p)); }));
    }
    if (reverse)
        rows.reverse();
    page.rows = std::move(rows);
    if (!page.rows.isEmpty()) {
        page.first = reverse ? lastRead : firstRead;
        page.last = reverse ? firstRead : lastRead;
    }
    return page;
}

void CursorModel::close()
{
    beginResetModel();
    m_open = false;
    m_more = false;
    m_pages.clear();
    m_fields.clear();
    m_sums.clear();
    m_total = -1;
    m_provisional = false;
    m_sumsKnown = false;
    ++m_generation;
    cancelTotals();
    m_columnField.fill(-1, m_columns.size());
    endResetModel();
    emit totalsChanged();
}

void CursorModel::open(const ListQuery &query, QSqlDatabase db)
{
    // Read first, change after: a failing query leaves the rows shown as they were.
    const QSqlDatabase previousDb = m_db;
    const ListQuery previousQuery = m_query;
    m_db = db;
    m_query = query;
    QStringList fields;
    Page first;
    try {
        first = fetch(query, currentOrder(), nullptr, false, false, m_pageSize, 0, &fields);
    } catch (...) {
        m_db = previousDb;
        m_query = previousQuery;
        throw;
    }

    beginResetModel();
    m_fields = fields;
    for (int c = 0; c < m_columns.size(); ++c)
        m_columnField[c] = fieldIndex(m_columns[c].field);
    m_pages.clear();
    m_sums.clear();
    ++m_generation;
    cancelTotals();
    m_open = true;
    m_provisional = false;
    const int got = int(first.rows.size());
    if (got < m_pageSize) {
        // The whole list is here: count and sums need no query.
        m_total = got;
        m_more = false;
        for (const GridColumn &c : m_columns) {
            if (!c.sum)
                continue;
            Money total;
            const int f = fieldIndex(c.field);
            for (const Rows::Row &r : first.rows)
                total += Money::fromText(r.value(f));
            m_sums << total.toString();
        }
        m_sumsKnown = true;
    } else {
        m_total = -1;
        m_sumsKnown = false;
        m_more = true;
    }
    if (got > 0)
        m_pages.emplace(0, std::move(first));
    endResetModel();
    if (m_total < 0)
        startTotals();
    emit totalsChanged();
}

void CursorModel::reopen()
{
    if (!m_query.isEmpty())
        open(m_query, m_db);
}

void CursorModel::startTotals()
{
    m_running.erase(std::remove_if(m_running.begin(), m_running.end(), [](const QFuture<Totals> &f) { return f.isFinished(); }),
                    m_running.end());
    m_cancel = std::make_shared<Cancel>();
    TotalsJob job;
    job.conninfo = conninfoOf(m_db);
    job.generation = m_generation;
    job.cancel = m_cancel;
    m_estimated = -1;
    job.estimate = estimateOf(m_query);
    const Statement base = numbered(m_query);
    // The count alone comes back first (an index serves it); the sums follow.
    job.count = base;
    job.count.text = QStringLiteral("select count(*) from (%1) kv_q").arg(base.text);
    QStringList parts;
    for (const GridColumn &c : m_columns)
        if (c.sum) {
            checkName(c.field);
            parts << QStringLiteral("coalesce(sum(%1),0)::text").arg(c.field);
        }
    if (parts.isEmpty()) {
        m_sumsKnown = true;
    } else {
        job.sums = base;
        job.sums.text = QStringLiteral("select %1 from (%2) kv_q").arg(parts.join(u','), base.text);
    }
    QFuture<Totals> f = QtConcurrent::run([job](QPromise<Totals> &promise) { job.run(promise); });
    m_running << f;
    m_watcher.setFuture(f);
}

void CursorModel::applyTotals(const Totals &t)
{
    if (t.generation != m_generation)
        return;
    if (t.answer == Answer::Sums) {
        if (m_sumsKnown)
            return;
        m_sums = t.values;
        m_sumsKnown = true;
        emit totalsChanged();
        return;
    }
    if (t.answer == Answer::Estimate) {
        if (t.count < 0 || m_estimated >= 0)
            return;
        m_estimated = int(t.count);
        // An end placed before the estimate came stands at a guess: it moves to where
        // the estimate puts it until the count comes.
        if (m_provisional) {
            const int tail = tailStart(); // the rows read from the start and the end stay apart
            moveEnd(std::max(m_estimated, std::min(loadedEnd(), tail) + m_total - tail));
        }
        return;
    }
    if (m_total >= 0 && !m_provisional)
        return;
    if (t.count < 0) {
        // No count: the list goes on page by page, the end no longer placed by a guess.
        if (m_provisional) {
            dropTail();
            emit totalsChanged();
        }
        return;
    }
    if (m_provisional) {
        const int tail = tailStart();
        m_provisional = false;
        moveEnd(int(std::max<qint64>(std::min<qint64>(t.count, std::numeric_limits<int>::max() / 2), m_total - tail)));
        return;
    }
    const int loaded = loadedEnd();
    const int total = int(std::max<qint64>(t.count, loaded));
    m_more = false;
    if (total > loaded) {
        beginInsertRows({}, loaded, total - 1);
        m_total = total;
        endInsertRows();
    } else {
        m_total = total;
    }
    emit totalsChanged();
}

// The end placed before the count moves (with every page read from it) to `count`,
// rows added or taken away in the gap before it. Called with the end still provisional
// for the estimate, no longer for the count.
void CursorModel::moveEnd(int count)
{
    const int tail = tailStart();
    const int delta = count - m_total;
    auto shifted = [&] {
        std::map<int, Page> pages;
        for (auto &[at, page] : m_pages) {
            page.fromEnd = page.fromEnd && m_provisional;
            pages.emplace(at >= tail ? at + delta : at, std::move(page));
        }
        m_pages = std::move(pages);
    };
    if (delta > 0) {
        beginInsertRows({}, tail, tail + delta - 1);
        shifted();
        m_total = count;
        endInsertRows();
    } else if (delta < 0) {
        const int from = tail + delta;
        beginRemoveRows({}, from, tail - 1);
        // Pages read from the start that reach past the new place of the end hold rows
        // of the end again: they go and are read anew when shown.
        for (auto it = m_pages.begin(); it != m_pages.end();)
            it = !it->second.fromEnd && it->first + int(it->second.rows.size()) > from ? m_pages.erase(it) : std::next(it);
        shifted();
        m_total = count;
        endRemoveRows();
    } else {
        shifted();
    }
    emit totalsChanged();
    if (delta != 0)
        emit endMoved();
}

void CursorModel::dropTail()
{
    // Back to the rows read from the start, the list unended.
    const int head = loadedEnd();
    beginRemoveRows({}, head, m_total - 1);
    for (auto it = m_pages.begin(); it != m_pages.end();)
        it = it->first >= head ? m_pages.erase(it) : std::next(it);
    m_total = -1;
    m_provisional = false;
    m_more = true;
    endRemoveRows();
}

CursorModel::Bound CursorModel::boundOf(const Rows::Row &row, const Order &o) const
{
    Bound b;
    const QString order = row.value(fieldIndex(o.field));
    b.orderNull = order.isNull();
    b.order = order.toUtf8();
    b.key = row.value(fieldIndex(m_query.key)).toUtf8();
    return b;
}

int CursorModel::readLast()
{
    if (!m_open)
        return -1;
    if (m_total >= 0)
        return m_total - 1; // the page itself is read (backwards) when the row is shown
    const Order o = currentOrder();
    Page tail;
    try {
        tail = fetch(m_query, o, nullptr, false, true, m_pageSize, 0, nullptr);
    } catch (const DbError &e) {
        qWarning() << "list end:" << e.message();
        waitForCount();
        return m_total - 1;
    }
    const int loaded = loadedEnd();
    const int keyAt = fieldIndex(m_query.key);
    // Does the end reach back into the rows read from the start? Then the list is whole.
    int overlap = -1;
    if (!tail.rows.isEmpty())
        for (const auto &[at, page] : m_pages) {
            for (int i = 0; i < page.rows.size() && overlap < 0; ++i)
                if (page.rows[i].value(keyAt) == tail.rows.first().value(keyAt))
                    overlap = at + i;
            if (overlap >= 0 || at + int(page.rows.size()) >= loaded)
                break;
        }
    if (overlap >= 0 || tail.rows.size() < m_pageSize) {
        const int total = std::max(loaded, overlap >= 0 ? overlap + int(tail.rows.size()) : loaded);
        m_more = false;
        if (total > loaded) {
            const int skip = loaded - overlap;
            Page rest;
            rest.rows = tail.rows.mid(skip);
            rest.first = boundOf(rest.rows.first(), o);
            rest.last = tail.last;
            beginInsertRows({}, loaded, total - 1);
            m_total = total;
            place(loaded, std::move(rest), loaded);
            endInsertRows();
        } else {
            m_total = total;
        }
        emit totalsChanged();
        return m_total - 1;
    }
    // The estimate is taken if it has come, events run or not, but not waited for:
    // before it the end stands ten pages after the rows read from the start, room to
    // read back from it, and moves when the estimate comes.
    if (m_estimated < 0) {
        const QFuture<Totals> f = m_watcher.future();
        if (f.resultCount() > 0)
            applyTotals(f.resultAt(0));
    }
    const int guess = m_estimated >= 0 ? m_estimated : loaded + 10 * m_pageSize;
    const int total = std::max(guess, loaded + int(tail.rows.size()));
    tail.fromEnd = true;
    beginInsertRows({}, loaded, total - 1);
    m_total = total;
    m_provisional = true;
    m_more = false;
    place(total - int(tail.rows.size()), std::move(tail), total - 1);
    endInsertRows();
    return m_total - 1;
}

void CursorModel::waitForCount()
{
    if (!m_open || (m_total >= 0 && !m_provisional))
        return;
    QFuture<Totals> f = m_watcher.future();
    for (const int i : {0, 1}) // the estimate, then the count alone
        if (f.resultCount() > i || !f.isFinished())
            applyTotals(f.resultAt(i));
    if (m_provisional)
        dropTail(); // the count failed: the end's place is not known
    if (m_total < 0) {
        // The count failed: read on to the end.
        while (canFetchMore())
            fetchMore();
        if (m_total < 0) {
            m_total = loadedEnd();
            emit totalsChanged();
        }
    }
}

void CursorModel::waitForTotals()
{
    waitForCount();
    if (!m_open || m_sumsKnown)
        return;
    QFuture<Totals> f = m_watcher.future();
    f.waitForFinished();
    if (f.resultCount() > 2)
        applyTotals(f.resultAt(2));
    if (!m_sumsKnown) {
        m_sumsKnown = true; // a failed sum shows as empty
        emit totalsChanged();
    }
}

int CursorModel::totalCount() const
{
    return m_total >= 0 ? m_total : loadedEnd();
}

int CursorModel::loadedEnd() const
{
    int end = 0;
    for (const auto &[start, page] : m_pages) {
        if (start > end)
            break;
        end = std::max(end, start + int(page.rows.size()));
    }
    return end;
}

QString CursorModel::totalOf(const QString &field) const
{
    int n = 0;
    for (const GridColumn &c : m_columns) {
        if (!c.sum)
            continue;
        if (c.field.compare(field, Qt::CaseInsensitive) == 0)
            return n < m_sums.size() ? m_sums[n] : QString();
        ++n;
    }
    return {};
}

void CursorModel::place(int start, Page &&page, int near)
{
    if (page.rows.isEmpty())
        return;
    m_pages[start] = std::move(page);
    while (int(m_pages.size()) > kPagesHeld) {
        auto far = m_pages.begin();
        int farthest = -1;
        for (auto it = m_pages.begin(); it != m_pages.end(); ++it) {
            const int d = std::abs(it->first - near);
            if (it->first != start && d > farthest) {
                farthest = d;
                far = it;
            }
        }
        m_pages.erase(far);
    }
}

int CursorModel::tailStart() const
{
    int start = totalCount();
    for (const auto &[at, page] : m_pages)
        if (page.fromEnd)
            start = std::min(start, at);
    return start;
}

const CursorModel::Page *CursorModel::load(int r)
{
    if (!m_open || r < 0 || r >= rowCount())
        return nullptr;
    auto next = m_pages.upper_bound(r);
    if (next != m_pages.begin()) {
        auto prev = std::prev(next);
        if (r < prev->first + int(prev->second.rows.size()))
            return &prev->second;
    }
    const auto prev = next == m_pages.begin() ? m_pages.end() : std::prev(next);
    const int gapStart = prev == m_pages.end() ? 0 : prev->first + int(prev->second.rows.size());
    const int gapEnd = next == m_pages.end() ? rowCount() : next->first;
    if (gapEnd - gapStart <= 0)
        return nullptr;
    const Order o = currentOrder();
    // Until the count comes the rows read backwards from the end stand at a guessed place
    // (see readLast): a page is placed from the start or from the end, never mixing them.
    const bool inTail = m_provisional
        && (r >= tailStart() || (next != m_pages.end() && next->second.fromEnd && gapEnd - r <= r - gapStart));
    const bool prevUsable = prev != m_pages.end() && (!m_provisional || prev->second.fromEnd == inTail);
    const bool nextUsable = next != m_pages.end() && (!m_provisional || next->second.fromEnd == inTail);
    try {
        int start;
        Page page;
        if (prevUsable && r - gapStart < m_pageSize) {
            page = fetch(m_query, o, &prev->second.last, false, false,
                         std::min(gapEnd - gapStart, m_pageSize + (r - gapStart)), 0, nullptr);
            start = gapStart;
        } else if (nextUsable && gapEnd - r <= m_pageSize) {
            page = fetch(m_query, o, &next->second.first, false, true, std::min(gapEnd - gapStart, m_pageSize), 0, nullptr);
            start = gapEnd - int(page.rows.size());
        } else {
            // A jump: the page around the row, reached by skipping from whichever known
            // place is nearest (the start, the end, or a page held on either side), so a
            // jump never skips more than half the list.
            start = std::max(gapStart, r - r % m_pageSize);
            const int size = std::min(m_pageSize, gapEnd - start);
            const int end = start + size;
            const bool desc = o.desc;
            enum From { Start, End, Prev, Next } from = Start;
            int skip = start;
            auto consider = [&](From f, int n) {
                if (n >= 0 && n < skip) {
                    from = f;
                    skip = n;
                }
            };
            if (inTail) {
                from = End;
                skip = rowCount() - end;
            } else if (m_provisional) {
                // rows before the guessed tail: from the start only
            } else {
                consider(End, rowCount() - end);
            }
            if (prevUsable && seeksInOneStep(o, prev->second.last, desc))
                consider(Prev, start - gapStart);
            if (nextUsable && seeksInOneStep(o, next->second.first, !desc))
                consider(Next, gapEnd - end);
            switch (from) {
            case Start: page = fetch(m_query, o, nullptr, false, false, size, start, nullptr); break;
            case End: page = fetch(m_query, o, nullptr, false, true, size, rowCount() - end, nullptr); break;
            case Prev: page = fetch(m_query, o, &prev->second.last, false, false, size, start - gapStart, nullptr); break;
            case Next: page = fetch(m_query, o, &next->second.first, false, true, size, gapEnd - end, nullptr); break;
            }
            if (from == End || from == Next)
                start = end - int(page.rows.size());
        }
        page.fromEnd = inTail;
        place(start, std::move(page), r);
    } catch (const DbError &e) {
        // The list keeps what it holds; the row shows empty.
        qWarning() << "list page:" << e.message();
        return nullptr;
    }
    auto it = m_pages.upper_bound(r);
    if (it == m_pages.begin())
        return nullptr;
    --it;
    return r < it->first + int(it->second.rows.size()) ? &it->second : nullptr;
}

QString CursorModel::Rows::Row::value(int field) const
{
    if (!result || field < 0 || field >= PQnfields(result))
        return {};
    return kv::data::value(result, at, field);
}

QStringList CursorModel::Rows::Row::fields() const
{
    QStringList out;
    const int width = result ? PQnfields(result) : 0;
    out.reserve(width);
    for (int i = 0; i < width; ++i)
        out << kv::data::value(result, at, i);
    return out;
}

void CursorModel::Rows::append(std::shared_ptr<const pg_result> result)
{
    const int n = PQntuples(result.get());
    m_rows.reserve(m_rows.size() + n);
    for (int t = 0; t < n; ++t)
        m_rows.append({result.get(), t});
    m_results.push_back(std::move(result));
}

void CursorModel::Rows::reverse()
{
    std::reverse(m_rows.begin(), m_rows.end());
}

CursorModel::Rows CursorModel::Rows::mid(int from) const
{
    Rows out;
    out.m_results = m_results; // shared: the slice's rows point into them
    out.m_rows = m_rows.mid(from);
    return out;
}

const CursorModel::Rows::Row *CursorModel::row(int r) const
{
    const Page *p = const_cast<CursorModel *>(this)->load(r);
    if (!p)
        return nullptr;
    for (const auto &[start, page] : m_pages)
        if (&page == p)
            return &page.rows[r - start];
    return nullptr;
}

QString CursorModel::text(int r, const QString &field) const
{
    const int f = fieldIndex(field);
    const Rows::Row *v = f < 0 ? nullptr : row(r);
    return v ? v->value(f) : QString();
}

QString CursorModel::text(int r, int column) const
{
    const Rows::Row *v = row(r);
    return v ? rawText(*v, column) : QString();
}

int CursorModel::fieldOfColumn(int column) const
{
    return column < 0 || column >= m_columnField.size() ? -1 : m_columnField[column];
}

QString CursorModel::rawText(const QStringList &fields, int column) const
{
    return fields.value(fieldOfColumn(column));
}

QString CursorModel::rawText(const Rows::Row &row, int column) const
{
    return row.value(fieldOfColumn(column));
}

bool CursorModel::isChecked(const QStringList &fields, int column) const
{
    return flagIsSet(rawText(fields, column));
}

bool CursorModel::isChecked(int r, int column) const
{
    return flagIsSet(text(r, column));
}

QString CursorModel::cellText(const QStringList &fields, int column) const
{
    return shown(rawText(fields, column), column);
}

QString CursorModel::shown(const QString &raw, int column) const
{
    if (column < 0 || column >= m_columns.size())
        return {};
    if (m_columns[column].kind == GridColumn::Check)
        return flagIsSet(raw) ? QStringLiteral("√") : QString();
    return columnText(m_columns[column].kind, raw);
}

QString columnText(GridColumn::Kind kind, const QString &s)
{
    switch (kind) {
    case GridColumn::Money: return s.isNull() ? QString() : Money::fromText(s).toString(2);
    case GridColumn::Number: return s.isNull() ? QString() : decimalText(s);
    case GridColumn::Points: return s.isNull() ? QString() : Money::fromText(s).toString(0);
    case GridColumn::Check:
    case GridColumn::Text: break;
    }
    return s;
}

int CursorModel::findRow(const QString &field, const QString &wanted)
{
    const int f = fieldIndex(field);
    if (f < 0 || !m_open)
        return -1;
    for (const auto &[start, page] : m_pages)
        for (int i = 0; i < page.rows.size(); ++i)
            if (page.rows[i].value(f) == wanted)
                return start + i;
    waitForCount();
    if (loadedEnd() >= m_total && int(m_pages.size()) == 1)
        return -1; // every row is held
    try {
        checkName(field);
        const Order o = currentOrder();
        checkName(o.field);
        checkName(m_query.key);
        // The row's place in the order, then how many rows come before it.
        Statement st = numbered(m_query);
        st.text = QStringLiteral("select %1, %2 from (%3) kv_q where %4 = %5 order by %6 limit 1")
                      .arg(o.field, m_query.key, st.text, field, st.ref(wanted.toUtf8()),
                           orderClause(o.field, o.nullable, m_query.key, o.desc));
        const Result hit = runOn(m_db, st);
        if (PQntuples(hit.get()) == 0)
            return -1;
        Bound b;
        b.orderNull = PQgetisnull(hit.get(), 0, 0);
        b.order = PQgetvalue(hit.get(), 0, 0);
        b.key = PQgetvalue(hit.get(), 0, 1);
        Statement before = numbered(m_query);
        const QString cond = afterClause(before, o.field, o.nullable, m_query.key, !o.desc, b, false);
        before.text = QStringLiteral("select count(*) from (%1) kv_q where %2").arg(before.text, cond);
        const Result n = runOn(m_db, before);
        const int pos = QByteArray(PQgetvalue(n.get(), 0, 0)).toInt();
        if (pos >= m_total)
            return -1;
        Page page = fetch(m_query, o, &b, true, false, std::min(m_pageSize, m_total - pos), 0, nullptr);
        if (page.rows.isEmpty())
            return -1;
        // The rows around it are read again from here.
        for (auto it = m_pages.begin(); it != m_pages.end();)
            it = it->first + int(it->second.rows.size()) > pos && it->first < pos + int(page.rows.size()) ? m_pages.erase(it)
                                                                                                          : std::next(it);
        place(pos, std::move(page), pos);
        return pos;
    } catch (const DbError &e) {
        qWarning() << "list locate:" << e.message();
        return -1;
    }
}

void CursorModel::forEachRow(const std::function<void(const QStringList &fields)> &visit)
{
    if (!m_open)
        return;
    const Order o = currentOrder();
    constexpr int kChunk = 2000;
    Page page = fetch(m_query, o, nullptr, false, false, kChunk, 0, nullptr);
    for (;;) {
        for (const Rows::Row &r : page.rows)
            visit(r.fields());
        if (page.rows.size() < kChunk)
            break;
        const Bound last = page.last;
        page = fetch(m_query, o, &last, false, false, kChunk, 0, nullptr);
    }
}

int CursorModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : totalCount();
}

int CursorModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant CursorModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.column() >= m_columns.size())
        return {};
    const GridColumn &c = m_columns[index.column()];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole: {
        if (c.kind == GridColumn::Check)
            return {};
        const Rows::Row *r = row(index.row());
        return r ? shown(rawText(*r, index.column()), index.column()) : QString();
    }
    case Qt::CheckStateRole:
        if (c.kind == GridColumn::Check)
            return isChecked(index.row(), index.column()) ? Qt::Checked : Qt::Unchecked;
        return {};
    case Qt::TextAlignmentRole:
        if (c.kind == GridColumn::Money || c.kind == GridColumn::Number || c.kind == GridColumn::Points)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        if (c.kind == GridColumn::Check)
            return int(Qt::AlignCenter);
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    default:
        return {};
    }
}

QVariant CursorModel::headerData(int section, Qt::Orientation o, int role) const
{
    if (o == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < m_columns.size())
        return m_columns[section].caption;
    return QAbstractTableModel::headerData(section, o, role);
}

Qt::ItemFlags CursorModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable; // read-only, check boxes too
}

bool CursorModel::canFetchMore(const QModelIndex &parent) const
{
    return !parent.isValid() && m_open && m_more && m_total < 0;
}

void CursorModel::fetchMore(const QModelIndex &parent)
{
    if (!canFetchMore(parent))
        return;
    const int end = loadedEnd();
    auto last = m_pages.upper_bound(end - 1);
    if (last == m_pages.begin()) {
        m_more = false;
        return;
    }
    --last;
    Page page;
    try {
        page = fetch(m_query, currentOrder(), &last->second.last, false, false, m_pageSize, 0, nullptr);
    } catch (const DbError &e) {
        qWarning() << "list page:" << e.message();
        m_more = false;
        return;
    }
    if (page.rows.size() < m_pageSize)
        m_more = false;
    if (page.rows.isEmpty())
        return;
    const int n = int(page.rows.size());
    beginInsertRows({}, end, end + n - 1);
    place(end, std::move(page), end);
    endInsertRows();
}

void CursorModel::sort(int column, Qt::SortOrder order)
{
    if (column >= m_columns.size() || (column >= 0 && m_open && fieldIndex(m_columns[column].field) < 0))
        return;
    // The rows are in that order already. QTableView::sortByColumn asks twice (through
    // the header's signal and again itself): one read of a million rows is enough.
    if (m_open && (column < 0 ? m_sortColumn < 0 : column == m_sortColumn && order == m_sortOrder))
        return;
    const int oldColumn = m_sortColumn;
    const Qt::SortOrder oldOrder = m_sortOrder;
    m_sortColumn = column;
    m_sortOrder = order;
    if (!m_open)
        return;
    Page first;
    try {
        first = fetch(m_query, currentOrder(), nullptr, false, false, m_pageSize, 0, nullptr);
    } catch (const DbError &e) {
        qWarning() << "list order:" << e.message();
        m_sortColumn = oldColumn;
        m_sortOrder = oldOrder;
        return;
    }
    // Same rows, another order: the count and sums stand.
    beginResetModel();
    m_pages.clear();
    if (!first.rows.isEmpty())
        m_pages.emplace(0, std::move(first));
    if (m_provisional) {
        m_total = -1; // the count still runs; the end placed by the guess is gone
        m_provisional = false;
    }
    if (m_total < 0)
        m_more = true;
    endResetModel();
}

} // namespace kv::data
