#pragma once
// What the benchmarks share: a scratch copy of the test cluster's upgraded template
// database, dropped at the end, and the median of a run.
#include "data/ConnectionString.h"
#include "util/IniFile.h"
#include "data/ListSql.h"
#include "data/TMyADOQuery.h"
#include <QSqlDatabase>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>
#include <functional>
#include <stdexcept>
#include <unistd.h>
#include <vector>

namespace kv::bench {

inline double ms(const QElapsedTimer &t) { return double(t.nsecsElapsed()) / 1e6; }

// Twenty categories under the top node and the products in them, with names and name
// codes that vary like real ones; every fiftieth product disabled.
inline QString productRows(int products)
{
    return QStringLiteral(
               "insert into Product_Lb (Father_Num, Child_Num, NoteName, Folder, FileType, Product_Lb) "
               "  select '00000001', lpad((100 + g)::text, 8, '0'), '类别' || g, 0, 0, lpad((100 + g)::text, 8, '0') "
               "  from generate_series(1, 20) g;"
               "insert into Product (P_ID, P_Name, P_Name_Code, P_TM, Product_Lb, p_unit, P_Specification, p_p_price, "
               "                     P_S_Price, p_zt, p_bz) "
               "  select lpad(g::text, 6, '0'), '产品' || g, upper(substr(md5(g::text), 1, 6)), '69' || g, "
               "         lpad((101 + g % 20)::text, 8, '0'), '瓶', '500ml', 10 + g % 50, 20 + g % 70, "
               "         (g % 50 = 0)::int, '' "
               "  from generate_series(1, %1) g;")
        .arg(products);
}

// A plain query read to its end as any window would read it.
inline void bare(QSqlDatabase db, const QString &sql)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(sql))
        throw std::runtime_error(q.lastError().text().toStdString());
    const int n = q.record().count();
    while (q.next())
        for (int i = 0; i < n; ++i)
            (void)q.value(i).toString();
}

// A statement with its :v0, :v1… parameters written in as quoted texts.
inline QString inlined(QString sql, const QVariantList &params)
{
    // From the last: :v1 must not take the front of :v10.
    for (int i = int(params.size()) - 1; i >= 0; --i) {
        QString v = params[i].toString();
        v.replace(u'\'', QStringLiteral("''"));
        sql.replace(QStringLiteral(":v%1").arg(i), u'\'' + v + u'\'');
    }
    return sql;
}
inline QString inlined(const data::ListQuery &q) { return inlined(q.sql, q.params); }

// The condition of a list's select, parameters written in: what follows its first " where "
// up to its " group by ", so that a bare query selects exactly the list's rows.
inline QString whereOf(const data::ListQuery &q)
{
    const QString sql = inlined(q);
    const qsizetype from = sql.indexOf(QStringLiteral(" where "));
    if (from < 0)
        throw std::runtime_error("the list's select has no where");
    const qsizetype to = sql.indexOf(QStringLiteral(" group by "), from);
    return sql.mid(from + 7, to < 0 ? -1 : to - from - 7);
}

inline double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// The median of runs of a step, the first run left out (it warms caches and plans);
// prepare, when given, runs before each and is not timed.
inline double timed(int runs, const std::function<void()> &prepare, const std::function<void()> &step)
{
    std::vector<double> v;
    for (int i = 0; i <= runs; ++i) {
        if (prepare)
            prepare();
        QElapsedTimer t;
        t.start();
        step();
        if (i > 0)
            v.push_back(ms(t));
    }
    return median(v);
}
inline double timed(int runs, const std::function<void()> &step) { return timed(runs, {}, step); }

// A step and its bare counterpart by turns, each after the same preparation, so that
// both meet the server, its caches and the machine's load of the moment alike (a bare
// step run again and again straight after itself finds everything warm, which a desk's
// click never does; on a busy machine the load moves between runs, and each pair shares
// it). Medians of both, the first pair left out.
struct Pair {
    double program, bare;
};
inline Pair byTurns(int runs, const std::function<void()> &prepare, const std::function<void()> &step,
                    const std::function<void()> &bareStep)
{
    std::vector<double> p, b;
    for (int i = 0; i <= runs; ++i) {
        for (int which = 0; which < 2; ++which) {
            if (prepare)
                prepare();
            QElapsedTimer t;
            t.start();
            (which == 0 ? step : bareStep)();
            if (i > 0)
                (which == 0 ? p : b).push_back(ms(t));
        }
    }
    return {median(p), median(b)};
}

class ScratchDatabase {
public:
    // infoPath: the cluster info file written by kv_test_cluster start.
    // The copy is made of templ: the upgraded template, or a database kept filled (keptFill).
    ScratchDatabase(const QString &infoPath, const QString &prefix, const QString &templ = QStringLiteral("kv_template"))
        : m_admin(adminOf(infoPath))
    {
        m_name = QStringLiteral("%1_%2").arg(prefix).arg(::getpid());
        adminExec(QStringLiteral("CREATE DATABASE %1 TEMPLATE %2").arg(m_name, templ));
    }
    ~ScratchDatabase()
    {
        try {
            adminExec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_name));
        } catch (const std::exception &) {
        }
    }
    data::ConnectionSettings settings() const
    {
        data::ConnectionSettings s = m_admin;
        s.database = m_name;
        return s;
    }
    // Opens a named connection on the scratch database; throws when it cannot.
    QSqlDatabase open(const QString &connectionName) const
    {
        QSqlDatabase db = data::makeConnection(connectionName, settings());
        if (!db.open())
            throw std::runtime_error(db.lastError().text().toStdString());
        return db;
    }

    // A database of the cluster filled once and kept for the next runs: made from the upgraded
    // template and filled when the cluster has none of that name whole (the fill's last
    // step marks it), so that a run copies it in seconds instead of filling it again.
    static QString keptFill(const QString &infoPath, const QString &name,
                            const std::function<void(QSqlDatabase)> &fill)
    {
        const data::ConnectionSettings server = adminOf(infoPath);
        bool whole = false;
        {
            QSqlDatabase admin = data::makeConnection(QStringLiteral("bench_kept"), server);
            if (!admin.open())
                throw std::runtime_error("no server: " + admin.lastError().text().toStdString());
            QSqlQuery q(admin);
            q.exec(QStringLiteral("select 1 from pg_database where datname = '%1'").arg(name));
            if (q.next()) {
                data::ConnectionSettings s = server;
                s.database = name;
                QSqlDatabase kept = data::makeConnection(QStringLiteral("bench_kept_fill"), s);
                whole = kept.open() && QSqlQuery(kept).exec(QStringLiteral("select 1 from bench_fill_whole"));
                kept.close();
            }
            admin.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("bench_kept_fill"));
        QSqlDatabase::removeDatabase(QStringLiteral("bench_kept"));
        if (whole)
            return name;
        adminExec(server, QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name));
        adminExec(server, QStringLiteral("CREATE DATABASE %1 TEMPLATE kv_template").arg(name));
        {
            data::ConnectionSettings s = server;
            s.database = name;
            QSqlDatabase db = data::makeConnection(QStringLiteral("bench_kept_fill"), s);
            if (!db.open())
                throw std::runtime_error(db.lastError().text().toStdString());
            fill(db);
            data::execScript(db, QStringLiteral("create table bench_fill_whole (x int)"));
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("bench_kept_fill"));
        return name;
    }

private:
    static data::ConnectionSettings adminOf(const QString &infoPath)
    {
        const IniFile info(infoPath);
        data::ConnectionSettings s;
        s.server = info.readString(QStringLiteral("Cluster"), QStringLiteral("Host")) + u','
                   + QString::number(info.readInteger(QStringLiteral("Cluster"), QStringLiteral("Port"), 0));
        s.database = QStringLiteral("postgres");
        return s;
    }
    void adminExec(const QString &sql) { adminExec(m_admin, sql); }
    static void adminExec(const data::ConnectionSettings &server, const QString &sql)
    {
        {
            QSqlDatabase admin = data::makeConnection(QStringLiteral("bench_admin"), server);
            if (!admin.open())
                throw std::runtime_error("no server: " + admin.lastError().text().toStdString());
            data::execScript(admin, sql);
            admin.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("bench_admin"));
    }
    data::ConnectionSettings m_admin;
    QString m_name;
};

} // namespace kv::bench
