// Backup and restore of a shop with 100,000 members and 1,000,000 ledger rows: the time of
// BackupDatabase and RestoreDatabase, each beside the bare tool run on the same database
// (pg_dump -Fc, and pg_restore into an empty database). Goals: backup under 15 s, restore
// under 60 s.
//
// Usage: kv_bench_backup [cluster info file] [members] [ledger rows]
// The cluster info file is the one kv_test_cluster writes (default: $KV_TEST_CLUSTER);
// a scratch copy of its kv_template database is made and dropped.
#include "admin/BackupService.h"
#include "data/TMyADOQuery.h"
#include "server/PgTools.h"
#include "BenchSupport.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <cstdio>

using namespace kv;

namespace {
using bench::ms;

// A tool run as BackupDatabase runs it, timed.
double tool(const QSqlDatabase &db, const QString &name, const QStringList &args)
{
    // The password file carries the connection's credentials to the tool through PGPASSFILE, so
    // the tool can run with -w and never prompt; it stays in scope until the tool has finished.
    const pg::PassFile pass(db.hostName(), db.port(), db.userName(), db.password());
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PGPASSFILE"), pass.path());
    p.setProcessEnvironment(env);
    // Standard output is discarded, but standard error stays readable so that a failed run can
    // throw with the tool's own message.
    p.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer t;
    // The timer starts before the process is launched, so the figure includes process start-up, as
    // a run through BackupDatabase does.
    t.start();
    p.start(pg::tool(name), QStringList{QStringLiteral("-h"), db.hostName(), QStringLiteral("-p"),
                                        QString::number(db.port()), QStringLiteral("-U"), db.userName(),
                                        QStringLiteral("-w")}
                                + args);
    // -1 waits with no time limit; any nonzero exit code is a failure.
    p.waitForFinished(-1);
    if (p.exitCode() != 0)
        throw std::runtime_error(p.readAllStandardError().toStdString());
    return ms(t);
}

// Returns the first column of the first row as an integer; throws with the SQL text when the query
// fails or returns no row.
qint64 scalar(QSqlDatabase db, const QString &sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql) || !q.next())
        throw std::runtime_error(sql.toStdString());
    return q.value(0).toLongLong();
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString info = argc > 1 ? QString::fromLocal8Bit(argv[1]) : qEnvironmentVariable("KV_TEST_CLUSTER");
    // std::atoi gives 0 for a non-numeric argument.
    const int members = argc > 2 ? std::atoi(argv[2]) : 100000;
    const int ledger = argc > 3 ? std::atoi(argv[3]) : 1000000;
    try {
        // Two copies, each named after its prefix and the process id: one for BackupDatabase and
        // RestoreDatabase, one as the empty target of the bare pg_restore. Both are dropped when
        // the try block is left, including when it is left by an exception.
        bench::ScratchDatabase scratch(info, QStringLiteral("kv_bench_backup"));
        bench::ScratchDatabase bare(info, QStringLiteral("kv_bench_backup_bare"));
        QSqlDatabase db = scratch.open(QStringLiteral("bench"));
        QElapsedTimer fill;
        fill.start();
        // Ledger rows are spread over the members by 1 + g % members, so with 100,000 members row
        // 100,000 goes to member 0000001. One row falls every 90 seconds, so 1,000,000 rows span
        // about 1,042 days from 2020-01-01.
        data::execScript(db, QStringLiteral(
                                 "insert into Member (Member_ID, Member_Name, Member_Name_Code, Member_Tel, Member_Card_Type, "
                                 "                    Member_JoinDate, Member_Money) "
                                 "  select lpad(g::text, 7, '0'), '会员' || g, upper(substr(md5(g::text), 1, 4)), "
                                 "         '138' || lpad(g::text, 8, '0'), '金卡', '2020-01-01', g % 1000 "
                                 "  from generate_series(1, %1) g;"
                                 "insert into Member_Account (Member_ID, Date_Time, YS, SS, YH, XJ, CZK, DJ_ID, BZ, U_Name, "
                                 "                            Consumption_ZT) "
                                 "  select lpad((1 + g % %1)::text, 7, '0'), "
                                 "         to_char(timestamp '2020-01-01' + g * interval '90 seconds', 'YYYY-MM-DD HH24:MI'), "
                                 "         g % 300, g % 300, 0, g % 300, 0, to_char(g, 'FM00000000000000'), '会员消费', 'admin', "
                                 "         1 + g % 2 "
                                 "  from generate_series(1, %2) g;")
                                 .arg(members)
                                 .arg(ledger));
        // The vacuum runs before any timing, so both tools meet fresh statistics; the printed fill
        // time includes it.
        data::execScript(db, QStringLiteral("vacuum analyze"));
        std::printf("filled %d members and %d ledger rows in %.1f s\n\n", members, ledger, ms(fill) / 1000);

        QTemporaryDir dir;
        const QString file = dir.filePath(admin::BackupFileName());
        QElapsedTimer t;
        t.start();
        admin::BackupDatabase(db, file);
        const double backup = ms(t);
        // The bare dump writes to its own file, so the program's backup file is left unchanged for
        // the restore.
        const double dump = tool(db, QStringLiteral("pg_dump"),
                                 {QStringLiteral("-Fc"), QStringLiteral("-f"), dir.filePath(QStringLiteral("bare.dump")),
                                  QStringLiteral("-d"), db.databaseName()});
        // The size is truncated to whole megabytes.
        std::printf("backup   %8.0f ms   (pg_dump -Fc alone %8.0f ms)   %lld MB   goal < 15000 ms\n", backup, dump,
                    QFileInfo(file).size() / (1024 * 1024));

        // A newer table that the restore removes, and rows it brings back.
        data::execScript(db, QStringLiteral("create table bench_newer (x int); delete from Member_Account;"));
        t.restart();
        // The restore must drop bench_newer and bring back the deleted ledger rows; the count
        // check after the restore shows whether it did.
        admin::RestoreDatabase(db, file);
        const double restore = ms(t);
        QSqlDatabase other = bare.open(QStringLiteral("bench_bare"));
        // The public schema is emptied so that pg_restore loads into an empty database; --no-owner
        // and --no-privileges skip ownership and grants.
        data::execScript(other, QStringLiteral("drop schema public cascade; create schema public;"));
        const double plain = tool(other, QStringLiteral("pg_restore"),
                                  {QStringLiteral("--no-owner"), QStringLiteral("--no-privileges"), QStringLiteral("-d"),
                                   other.databaseName(), file});
        std::printf("restore  %8.0f ms   (pg_restore alone  %8.0f ms)   goal < 60000 ms\n", restore, plain);
        // The ledger count should equal the ledger argument. "kept" means bench_newer survived the
        // restore.
        std::printf("restored ledger rows %lld, newer table %s\n", scalar(db, QStringLiteral("select count(*) from Member_Account")),
                    scalar(db, QStringLiteral("select count(*) from pg_tables where tablename = 'bench_newer'")) ? "kept" : "gone");
        other.close();
        db.close();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "kv_bench_backup: %s\n", e.what());
        // Any failure returns 1.
        return 1;
    }
    return 0;
}
