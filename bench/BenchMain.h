#pragma once
// The frame of a benchmark of windows: offscreen, nothing modal, a scratch copy of the
// test cluster's upgraded template open as the shared connection, dropped at the end.
#include "BenchSupport.h"
#include "data/TDM.h"
#include "data/TMyADOQuery.h"
#include "data/TRmoHelper.h"
#include "util/Dialogs.h"
#include <QApplication>
#include <QStringList>
#include <cstdio>
#include <sys/resource.h>

namespace kv::bench {

struct Run {
    QApplication &app;
    QStringList args; // the arguments after the cluster info file
    QSqlDatabase db;  // the scratch database, as the shared connection
    int arg(int i, int fallback) const { return args.value(i, QString::number(fallback)).toInt(); }
};

// The cluster info file is the first argument (else $KV_TEST_CLUSTER), the scratch
// database is named after the benchmark. 0 when the body ran, 1 when it threw, 2 for
// no info file.
// A database kept filled across runs (ScratchDatabase::keptFill), named by the arguments.
struct KeptFill {
    QString database;
    std::function<void(QSqlDatabase)> fill;
};

inline int windowBench(int argc, char **argv, const char *name, const char *usage,
                       const std::function<void(Run &)> &body,
                       const std::function<KeptFill(const QStringList &args)> &kept = {})
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString infoPath = args.value(1, QString::fromLocal8Bit(qgetenv("KV_TEST_CLUSTER")));
    if (infoPath.isEmpty()) {
        std::fprintf(stderr, "usage: %s <cluster info file> %s\n", name, usage);
        return 2;
    }
    ui::seam::install(); // nothing modal may stop the run
    int rc = 0;
    try {
        QString templ = QStringLiteral("kv_template");
        if (kept) {
            const KeptFill k = kept(args.mid(2));
            templ = ScratchDatabase::keptFill(infoPath, k.database, k.fill);
        }
        ScratchDatabase scratch(infoPath, QString::fromLatin1(name), templ);
        Run run{app, args.mid(2), scratch.open(QString::fromLatin1(data::SharedConnection))};
        body(run);
        run.db.close();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "benchmark failed: %s\n", e.what());
        rc = 1;
    }
    QSqlDatabase::removeDatabase(QString::fromLatin1(data::SharedConnection));
    return rc;
}

// The transaction helper and the data module on the database, as the windows find
// them, for the scope.
class SharedDesk {
public:
    explicit SharedDesk(QSqlDatabase db) : m_helper(0)
    {
        m_helper.setConnection(db);
        data::TRmoHelper::setGlobal(&m_helper);
        m_dm.attachShared(&m_helper);
        data::setDm(&m_dm);
    }
    ~SharedDesk()
    {
        data::setDm(nullptr);
        data::TRmoHelper::setGlobal(nullptr);
    }

private:
    data::TRmoHelper m_helper;
    data::TDM m_dm;
};

inline void printPeakMemory(int goalMb = 150)
{
    struct rusage ru {};
    getrusage(RUSAGE_SELF, &ru);
    std::printf("peak memory: %.1f MB (goal < %d MB)\n", double(ru.ru_maxrss) / 1024.0, goalMb);
}

} // namespace kv::bench
