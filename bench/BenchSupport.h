#pragma once
// What the benchmarks share: a scratch copy of the test cluster's upgraded template
// database, dropped at the end, and the median of a run.
#include "data/ConnectionString.h"
#include "util/IniFile.h"
#include "data/TMyADOQuery.h"
#include <QSqlDatabase>
#include <QSqlError>
#include <algorithm>
#include <stdexcept>
#include <unistd.h>
#include <vector>

namespace kv::bench {

inline double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

class ScratchDatabase {
public:
    // infoPath: the cluster info file written by kv_test_cluster start.
    ScratchDatabase(const QString &infoPath, const QString &prefix)
    {
        const IniFile info(infoPath);
        m_admin.server = info.readString(QStringLiteral("Cluster"), QStringLiteral("Host")) + u','
                         + QString::number(info.readInteger(QStringLiteral("Cluster"), QStringLiteral("Port"), 0));
        m_admin.database = QStringLiteral("postgres");
        m_name = QStringLiteral("%1_%2").arg(prefix).arg(::getpid());
        adminExec(QStringLiteral("CREATE DATABASE %1 TEMPLATE kv_template").arg(m_name));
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

private:
    void adminExec(const QString &sql)
    {
        {
            QSqlDatabase admin = data::makeConnection(QStringLiteral("bench_admin"), m_admin);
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
