// Checkouts of several desks at once and their order numbers: for 1, 2, 3 and 8 desks,
// each a process with its own connection selling walk-in sales one after another, the
// checkouts a second of all desks together and the median wait of one checkout (begin to
// commit), beside the same ledger row and payment record written as plain statements with
// a number of the desk's own (no shared pick: the floor of the same writes) and beside the
// earlier pick (a lock held until the commit, probing the ledger a second at a time); then
// how far the numbers run ahead of the clock after a 10 s burst of three desks.
//
// Usage: kv_bench_orders [cluster info file] [seconds per run]
// The cluster info file is the one kv_test_cluster writes (default: $KV_TEST_CLUSTER);
// a scratch copy of its kv_template database is made and dropped. Run it on the cluster
// with the private server's own settings (bench/write_benches.sh) for durable commits.
#include "data/ConnectionString.h"
#include "data/SavePattern.h"
#include "data/Session.h"
#include "data/TDM.h"
#include "data/TMyADOQuery.h"
#include "data/TRmoHelper.h"
#include "pos/CheckoutStore.h"
#include "BenchSupport.h"
#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <cstdio>
#include <memory>

using namespace kv;
using namespace kv::data;
using bench::ms;

namespace {

constexpr int GateKey = 32350;

// The three ways a desk saves a sale.
enum class Mode { Store, Bare, Probe };
const char *const ModeNames[] = {"store", "bare", "probe"};

void plain(QSqlDatabase db, const QString &sql, const QVariantList &params = {})
{
    TMyADOQuery q(db);
    q.setSql(sql);
    for (int i = 0; i < params.size(); ++i)
        q.setParam(QStringLiteral("v%1").arg(i), params[i]);
    q.ExecSQL();
}

// The sale's ledger row and payment record as plain statements, under the number given.
void bareSale(QSqlDatabase db, const QString &no, const QString &op)
{
    const QString now = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm"));
    plain(db, QStringLiteral("insert into Member_Account (Member_ID, Date_Time, YS, SS, YH, DJ_ID, BZ, XYK, U_Name, "
                             "Consumption_ZT) values ('无', :v0, 10, 10, 0, :v1, '会员消费时交费', 10, :v2, 2)"),
          {now, no, op});
    plain(db, QStringLiteral("insert into Member_Account_FKJL (Member_ID, Date_Time, SS, YH, DJ_ID, BZ, XYK, U_Name, "
                             "Consumption_ZT, Fk_zt) values ('无', :v0, 10, 0, :v1, '会员消费时交费', 10, :v2, 2, 2)"),
          {now, no, op});
}

// The earlier pick: a shop-wide lock until the commit, then the ledger probed a second at
// a time from the clock.
QString probedNumber(QSqlDatabase db)
{
    plain(db, QStringLiteral("select pg_advisory_xact_lock(19287, 12)"));
    TMyADOQuery q(db);
    q.setSql(QStringLiteral("select 1 from Member_Account where DJ_ID = :v0 limit 1"));
    for (QDateTime at = QDateTime::currentDateTime();; at = at.addSecs(1)) {
        const QString no = at.toString(QStringLiteral("yyyyMMddhhmmss"));
        q.setParams({no});
        q.Open();
        if (q.Eof())
            return no;
    }
}

// One desk: waits at the gate, then saves sales one after another for the seconds given;
// prints the wait of each save in ms on one line.
int desk(const QStringList &args)
{
    ConnectionSettings s;
    s.server = args.value(2);
    s.database = args.value(3);
    const QString op = args.value(4);
    const Mode mode = Mode(args.value(5).toInt());
    const int seconds = args.value(6).toInt();
    QSqlDatabase db = makeConnection(QString::fromLatin1(SharedConnection), s);
    if (!db.open())
        return 3;
    TRmoHelper helper(0);
    helper.setConnection(db);
    TRmoHelper::setGlobal(&helper);
    TDM dm;
    dm.attachShared(&helper);
    setDm(&dm);
    session().CurrentUser = op;
    plain(db, QStringLiteral("select pg_advisory_lock_shared(%1, 1)").arg(GateKey));
    plain(db, QStringLiteral("select pg_advisory_unlock_shared(%1, 1)").arg(GateKey));
    std::vector<double> waits;
    QElapsedTimer run;
    run.start();
    int own = 0;
    while (run.elapsed() < seconds * 1000) {
        QElapsedTimer t;
        t.start();
        const SaveOutcome o = saveInTransaction(helper, [&](data::Tx &tx) {
            switch (mode) {
            case Mode::Store: {
                pos::CheckoutInput in;
                in.memberId = QStringLiteral("无");
                in.walkIn = true;
                in.amounts = pos::settle(pos::SaleTender::Credit, Money::fromInt(10));
                pos::checkout(tx, in);
                break;
            }
            case Mode::Bare:
                bareSale(db, op + QString::number(++own), op);
                break;
            case Mode::Probe:
                bareSale(db, probedNumber(db), op);
                break;
            }
        });
        if (!o.saved()) {
            std::fprintf(stderr, "desk %s: %s\n", qPrintable(op), qPrintable(o.text));
            return 4;
        }
        waits.push_back(ms(t));
    }
    for (const double w : waits)
        std::printf("%.3f ", w);
    std::printf("\n");
    setDm(nullptr);
    TRmoHelper::setGlobal(nullptr);
    return 0;
}

struct Figures {
    double perSecond = 0, medianWait = 0;
};

// `desks` desks saving by `mode` for `seconds`, let go at one moment.
Figures race(QSqlDatabase db, const bench::ScratchDatabase &scratch, Mode mode, int desks, int seconds)
{
    execScript(db, QStringLiteral("truncate Member_Account, Member_Account_FKJL; "
                                  "select setval('Order_Number_Seq', 0, false)"));
    execScript(db, QStringLiteral("select pg_advisory_lock(%1, 1)").arg(GateKey));
    std::vector<std::unique_ptr<QProcess>> procs;
    for (int d = 0; d < desks; ++d) {
        auto p = std::make_unique<QProcess>();
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--desk"), scratch.settings().server, scratch.settings().database,
                  QStringLiteral("desk%1").arg(d + 1), QString::number(int(mode)), QString::number(seconds)});
        p->waitForStarted(10000);
        procs.push_back(std::move(p));
    }
    TMyADOQuery q(db);
    q.setSql(QStringLiteral("select count(*) from pg_locks where locktype = 'advisory' and classid = :v0 "
                            "and objid = 1 and not granted"));
    q.setParams({GateKey});
    for (int tries = 0; tries < 10000; ++tries) {
        q.Open();
        if (q.Fields(0).AsInteger() >= desks)
            break;
        QThread::msleep(2);
    }
    execScript(db, QStringLiteral("select pg_advisory_unlock(%1, 1)").arg(GateKey));
    std::vector<double> waits;
    for (auto &p : procs) {
        p->waitForFinished(seconds * 1000 + 60000);
        for (const QByteArray &w : p->readAllStandardOutput().trimmed().split(' '))
            if (!w.isEmpty())
                waits.push_back(w.toDouble());
        if (p->exitCode() != 0)
            throw std::runtime_error("a desk failed");
    }
    return {double(waits.size()) / seconds, bench::median(waits)};
}

// Seconds by which the newest number runs ahead of the clock now.
qint64 lead(QSqlDatabase db)
{
    TMyADOQuery q(db);
    q.setSql(QStringLiteral("select max(DJ_ID) from Member_Account"));
    q.Open();
    return QDateTime::currentDateTime().secsTo(QDateTime::fromString(q.Fields(0).AsString(), "yyyyMMddhhmmss"));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.value(1) == u"--desk")
        return desk(args);
    const QString infoPath = args.value(1, QString::fromLocal8Bit(qgetenv("KV_TEST_CLUSTER")));
    const int seconds = args.value(2, QStringLiteral("3")).toInt();
    if (infoPath.isEmpty()) {
        std::fprintf(stderr, "usage: kv_bench_orders <cluster info file> [seconds per run]\n");
        return 2;
    }
    int rc = 0;
    try {
        bench::ScratchDatabase scratch(infoPath, QStringLiteral("kv_bench_orders"));
        QSqlDatabase db = scratch.open(QStringLiteral("bench_main"));
        std::printf("desks  %-34s %-34s %-34s\n", "checkout (store)", "bare ledger writes, own numbers",
                    "earlier pick (lock to commit, probe)");
        double lone = 0;
        for (const int desks : {1, 2, 3, 8}) {
            Figures f[3];
            for (int m = 0; m < 3; ++m)
                f[m] = race(db, scratch, Mode(m), desks, seconds);
            if (desks == 1)
                lone = f[0].medianWait;
            std::printf("%5d  %7.1f/s, median wait %6.2f ms     %7.1f/s, median wait %6.2f ms     %7.1f/s, median "
                        "wait %6.2f ms\n",
                        desks, f[0].perSecond, f[0].medianWait, f[1].perSecond, f[1].medianWait, f[2].perSecond,
                        f[2].medianWait);
            if (desks == 3)
                std::printf("       3 desks: median wait %.2f times one lone checkout (goal at most 2)\n",
                            f[0].medianWait / lone);
        }
        for (const Mode m : {Mode::Store, Mode::Probe}) {
            const Figures f = race(db, scratch, m, 3, 10);
            std::printf("10 s burst of 3 desks (%s): %.0f checkouts, the newest number %lld s ahead of the clock\n",
                        ModeNames[int(m)], f.perSecond * 10, static_cast<long long>(lead(db)));
        }
        db.close();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "benchmark failed: %s\n", e.what());
        rc = 1;
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bench_main"));
    return rc;
}
