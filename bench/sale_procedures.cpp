// The database work of one ten-line member sale (five services, five products, two staff
// on every line): ledger and payment record, member totals, points, commission lines,
// consumed items and five stock movements, in one transaction. Run once through the
// stored functions as the checkout runs it, and once as the same writes sent as plain
// statements; prints the median of each and their ratio.
//
// Usage: kv_bench_sale [cluster info file] [repetitions]
// The cluster info file is the one kv_test_cluster writes (default: $KV_TEST_CLUSTER);
// a scratch copy of its kv_template database is made and dropped.
#include "data/ConnectionString.h"
#include "data/DbError.h"
#include "util/IniFile.h"
#include "data/TMyADOQuery.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlError>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <vector>
#include "BenchSupport.h"
#include <unistd.h>

using namespace kv;
using namespace kv::data;

namespace {

// The member ID matches the row main seeds, and Operator tags every staged work row so that
// clearWork can find and delete them by U_Name.
const QString Member = QStringLiteral("0000001");
const QString Operator = QStringLiteral("admin");
const QString When = QStringLiteral("2024-03-01 10:00");

// Holds one query per SQL text, created and given its SQL on the first run only; later runs just
// rebind the parameters, so a Statement must always be called with the same text, which Session's
// keying ensures.
struct Statement {
    std::unique_ptr<TMyADOQuery> q;
    void run(QSqlDatabase db, const QString &sql, std::initializer_list<QVariant> params)
    {
        if (!q) {
            q = std::make_unique<TMyADOQuery>(db);
            q->setSql(sql);
        }
        q->setParams(params);
        // The kind of call is chosen from the text. The function calls (for example "select * from
        // p_Insert_Stock(...)") and the "for update" lock are opened and closed at once, so their
        // rows are fetched but never read. Inserts and updates go to ExecSQL.
        if (sql.trimmed().startsWith(QLatin1String("select"), Qt::CaseInsensitive)) {
            q->Open();
            q->Close();
        } else {
            q->ExecSQL();
        }
    }
};

// Statements keyed by their text, prepared once and reused like a window's queries.
class Session {
public:
    explicit Session(QSqlDatabase db) : m_db(db) {}
    // The map's operator[] default-constructs a Statement the first time a text is seen, so each
    // distinct text gets one prepared query that lives as long as the Session.
    void run(const QString &sql, std::initializer_list<QVariant> params = {})
    {
        m_statements[sql].run(m_db, sql, params);
    }
    QSqlDatabase db() const { return m_db; }

private:
    QSqlDatabase m_db;
    std::map<QString, Statement> m_statements;
};

// Stages the ten work lines for Operator. Codes 00001 to 00005 get zt 1 and 00006 to 00010 get zt
// 2; every line is quantity 2 at 35.5. Each line has two staff rows: 老张 by ratio (tclx 1, tcbl 10)
// and 小李 at a fixed amount (tclx 2, tcje 3).
void stage(Session &s)
{
    for (int i = 1; i <= 10; ++i) {
        const int zt = i <= 5 ? 1 : 2;
        // Zero-padded to five digits, so 7 becomes "00007". This matches the lpad product IDs
        // 00006 to 00010 that main seeds.
        const QString code = QStringLiteral("%1").arg(i, 5, 10, QLatin1Char('0'));
        s.run(QStringLiteral("insert into T_Consumption (T_ID, T_Name, zt, dj, sl, tcbz, U_Name) "
                             "values (:v0, :v1, :v2, :v3, :v4, :v5, :v6)"),
              {code, QStringLiteral("项目") + code, zt, QStringLiteral("35.5"), 2, QStringLiteral("老张;小李;"), Operator});
        // The placeholders :v1, :v2 and :v3 appear in both value rows, so one named binding fills
        // both staff rows with the same code, zt and operator.
        s.run(QStringLiteral("insert into T_StaffTC (Staff_name, T_id, zt, tclx, tcbl, tcje, bz, T_Save, U_Name) "
                             "values (:v0, :v1, :v2, 1, 10, 0, '比例10%', 1, :v3), (:v4, :v1, :v2, 2, 0, 3, '固定3元', 1, :v3)"),
              {QStringLiteral("老张"), code, zt, Operator, QStringLiteral("小李")});
    }
}

// Runs after the timer is read in measure, so deleting the staged rows is never timed, and the
// next repetition's stage starts from no work rows.
void clearWork(Session &s)
{
    s.run(QStringLiteral("delete from T_Consumption where U_Name = :v0"), {Operator});
    s.run(QStringLiteral("delete from T_StaffTC where U_Name = :v0"), {Operator});
}

// The checkout's save through the functions.
void saveWithFunctions(Session &s, int n)
{
    // The document ID is "2024030110" followed by n padded to six digits, so n = 7 gives
    // "2024030110000007". The statement path uses "20" in place of "10", which keeps the two
    // paths' IDs apart. n restarts at 0 on each call to measure.
    const QString dj = QStringLiteral("2024030110%1").arg(n, 6, 10, QLatin1Char('0'));
    // The amounts mirror the ledger row written in saveWithStatements: 710 due, 700 paid, 10 off
    // and 700 from the card, with 70 points.
    s.run(QStringLiteral("select * from p_Insert_Member_Account(:v0, :v1, :v2, :v3, :v4, :v5, :v6, :v7, :v8, :v9, "
                         ":v10, :v11, :v12, :v13, :v14, :v15, :v16, :v17, :v18, :v19, :v20, :v21, :v22, :v23, :v24, "
                         ":v25, :v26, :v27, :v28, :v29)"),
          {Member, When, QString(), QString(), QStringLiteral("710"), QStringLiteral("700"), QStringLiteral("10"), dj,
           QStringLiteral("会员消费"), QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("700"),
           QStringLiteral("0"), QStringLiteral("0"), Operator, QStringLiteral("会员消费;"), QString(), QStringLiteral("0"),
           QString(), 2, 70, QString(), QString(), QString(), QString(), QString(), 0, QString(), QStringLiteral("-700")});
    // The spending total is a plain update in both paths, so it costs the same on each side of the
    // ratio.
    s.run(QStringLiteral("update Member set Member_xfje = Member_xfje + :v0 where Member_ID = :v1"),
          {QStringLiteral("700"), Member});
    s.run(QStringLiteral("select * from p_Inset_Member_Integral(:v0, :v1, :v2, :v3, :v4, :v5)"),
          {Operator, Member, When, QStringLiteral("会员消费时积分"), 70.0, 0.0});
    // These two calls pass no line data, only the operator, member, time and document ID. The
    // statement path reads the same work from the rows that stage left under Operator.
    s.run(QStringLiteral("select * from p_Inset_StaffTC(:v0, :v1, :v2, :v3, :v4, :v5)"),
          {Operator, Member, When, QString(), QString(), dj});
    s.run(QStringLiteral("select * from p_Inset_MemberConsumption(:v0, :v1, :v2, :v3, :v4, :v5, :v6)"),
          {Operator, Member, When, QString(), QString(), dj, QString()});
    for (int i = 6; i <= 10; ++i)
        s.run(QStringLiteral("select * from p_Insert_Stock(:v0, :v1, :v2, :v3, :v4, :v5, :v6, :v7, :v8, :v9, :v10)"),
              {QStringLiteral("%1").arg(i, 5, 10, QLatin1Char('0')), -2.0, 35.5, dj, When, Operator, QString(),
               QString(), 6, QStringLiteral("产品消费"), Member});
}

// The same writes as plain statements from the client.
void saveWithStatements(Session &s, int n)
{
    const QString dj = QStringLiteral("2024030120%1").arg(n, 6, 10, QLatin1Char('0'));
    s.run(QStringLiteral("insert into Member_Account (Member_ID, Date_Time, Chain_ID, Chain_Name, YS, SS, YH, DJ_ID, BZ, "
                         "Card_Money, Package_Money, XJ, CZK, XYK, DJQ, U_Name, NR, Staff_Name, tcje, tcbz, "
                         "Consumption_ZT, Consumption_Integral, CpNO, Temp_M_Name, Temp_M_Tel, Temp_M_Add) values "
                         "(:v0, :v1, '', '', 710, 700, 10, :v2, '会员消费', 0, 0, 0, 700, 0, 0, :v3, '会员消费;', '', 0, "
                         "'', 2, 70, '', '', '', '') returning id"),
          {Member, When, dj, Operator});
    s.run(QStringLiteral("insert into Member_Account_FKJL (Member_ID, Date_Time, Chain_ID, Chain_Name, SS, YH, DJ_ID, BZ, "
                         "XJ, CZK, XYK, DJQ, U_Name, NR, Consumption_ZT, Fk_zt) values "
                         "(:v0, :v1, '', '', 700, 10, :v2, '会员消费', 0, 700, 0, 0, :v3, '会员消费;', 2, 2)"),
          {Member, When, dj, Operator});
    s.run(QStringLiteral("update Member set Member_YS = Member_YS + 710, Member_SS = Member_SS + 700, "
                         "Member_YH = Member_YH + 10, Member_Money = Member_Money - 700 where Member_ID = :v0"),
          {Member});
    s.run(QStringLiteral("update Member set Member_xfje = Member_xfje + :v0 where Member_ID = :v1"),
          {QStringLiteral("700"), Member});
    s.run(QStringLiteral("update Member set Member_Integral = Member_Integral + 70 where Member_ID = :v0 "
                         "returning Member_Integral"),
          {Member});
    // The history row copies Member_Integral after the update above. Running it first would record
    // the total from before this sale's 70 points.
    s.run(QStringLiteral("insert into Member_Integral (Member_ID, Date_Time, Integral_Add, Integral_Dec, Integral, U_Name, bz) "
                         "select :v0, :v1, 70, 0, Member_Integral, :v2, '会员消费时积分' from Member where Member_ID = :v0"),
          {Member, When, Operator});
    // Each staff row is joined to its line by operator, code and zt, giving 20 commission rows. A
    // ratio row gets 2 × 35.5 × 10 / 100 = 7.1, and a fixed row gets 2 × 3 = 6. Ordering by c.id
    // and s.id keeps the lines' order.
    s.run(QStringLiteral("insert into StaffTC (Staff_name, T_ID, T_Name, zt, dj, sl, tcbz, tcje, Date_Time, Member_ID, "
                         "DJ_ID, U_Name, Chain_ID, Chain_Name) "
                         "select s.Staff_name, s.T_id, c.T_Name, s.zt, c.dj, c.sl, s.bz, "
                         "case when s.tclx = 1 then round(c.sl * c.dj * s.tcbl / 100, 4) else round(c.sl * s.tcje, 4) end, "
                         ":v0, :v1, :v2, :v3, '', '' from T_StaffTC s join T_Consumption c on c.U_Name = s.U_Name "
                         "and c.T_ID = s.T_id and c.zt = s.zt where s.U_Name = :v3 and s.T_Save = 1 and s.zt in (1, 2) "
                         "order by c.id, s.id"),
          {When, Member, dj, Operator});
    s.run(QStringLiteral("insert into Member_Consumption (Member_ID, Date_Time, T_ID, T_Name, zt, dj, sl, tcyg, "
                         "Consumption_id, CpNO, U_name, Chain_ID, Chain_Name) "
                         "select :v0, :v1, T_ID, T_Name, zt, dj, sl, tcbz, :v2, '', :v3, '', '' from T_Consumption "
                         "where U_Name = :v3 order by id"),
          {Member, When, dj, Operator});
    for (int i = 6; i <= 10; ++i) {
        const QString code = QStringLiteral("%1").arg(i, 5, 10, QLatin1Char('0'));
        // The row is locked first, then decremented. The StockChange insert then reads P_SL after
        // the decrement, so the first save on fresh stock records KC_sl 99998 from 100000.
        s.run(QStringLiteral("select P_SL, P_CBJ from Stock where P_ID = :v0 and Chain_ID = '' for update"), {code});
        s.run(QStringLiteral("update Stock set P_SL = P_SL - 2 where P_ID = :v0 and Chain_ID = ''"), {code});
        s.run(QStringLiteral("insert into StockChange (id, zt, Ztsm, P_ID, Dj, sl, cb, KC_sl, Date_Time, U_Name, Chain_ID, "
                             "Chain_Name, DW_ID) select :v0, 6, '产品消费', P_ID, 35.5, -2, P_CBJ, P_SL, :v1, :v2, '', '', :v3 "
                             "from Stock where P_ID = :v4 and Chain_ID = ''"),
              {dj, When, Operator, Member, code});
    }
}


// Per repetition, stage runs before the timer and clearWork after it. The timer covers begin, the
// whole save and commit, and each time is stored in milliseconds with its fraction.
std::vector<double> measure(Session &s, int reps, const std::function<void(Session &, int)> &save)
{
    std::vector<double> ms;
    for (int n = 0; n < reps; ++n) {
        stage(s);
        QElapsedTimer t;
        t.start();
        execScript(s.db(), QStringLiteral("begin"));
        save(s, n);
        execScript(s.db(), QStringLiteral("commit"));
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
        clearWork(s);
    }
    return ms;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString infoPath = args.value(1, QString::fromLocal8Bit(qgetenv("KV_TEST_CLUSTER")));
    // A count that isn't a number becomes 0. Each of the four rounds runs reps / 4 saves, so 202
    // yields 50 per round and 200 saves per path; the printed count comes from f.size().
    const int reps = args.value(2, QStringLiteral("200")).toInt();
    if (infoPath.isEmpty()) {
        std::fprintf(stderr, "usage: kv_bench_sale <cluster info file> [repetitions]\n");
        return 2;
    }
    int rc = 0;
    try {
        bench::ScratchDatabase scratch(infoPath, QStringLiteral("kv_bench"));
        QSqlDatabase db = scratch.open(QStringLiteral("bench"));
        // The seed data: a member with a large card balance, the two staff that stage names, and
        // products 00006 to 00010 with 100000 in stock at cost 20. At 2 per save, that stock lasts
        // many thousands of saves.
        execScript(db, QStringLiteral(
            "insert into Member (Member_ID, Member_Name, Member_Money) values ('0000001', '会员', 1000000);"
            "insert into Staff_LB (Staff_LB) values ('技师');"
            "insert into Staff (Staff_ID, Staff_Name, Staff_LB) values ('00001', '老张', '技师'), ('00002', '小李', '技师');"
            "insert into Product (P_ID, P_Name, P_S_Price) select lpad(g::text, 5, '0'), '产品', 35.5 "
            "  from generate_series(6, 10) g;"
            "insert into Stock (P_ID, Chain_ID, P_SL, P_CBJ) select lpad(g::text, 5, '0'), '', 100000, 20 "
            "  from generate_series(6, 10) g;"));
        {
            Session s(db);
            // Warm both paths (plans, caches) before measuring.
            measure(s, 5, saveWithFunctions);
            // Warm-up results are discarded. Both paths share one Session, so each path's texts
            // are prepared here before timing begins.
            measure(s, 5, saveWithStatements);
            std::vector<double> f, p;
            for (int round = 0; round < 4; ++round) { // interleaved, so drift hits both alike
                const auto a = measure(s, reps / 4, saveWithFunctions);
                const auto b = measure(s, reps / 4, saveWithStatements);
                f.insert(f.end(), a.begin(), a.end());
                p.insert(p.end(), b.begin(), b.end());
            }
            // Each median covers all four interleaved rounds of its path.
            const double mf = bench::median(f), mp = bench::median(p);
            std::printf("ten-line member sale, %d saves each\n", int(f.size()));
            std::printf("  through the functions: median %.2f ms (goal < 10 ms)\n", mf);
            std::printf("  as plain statements:   median %.2f ms\n", mp);
            // The ratio is time through the functions over time as plain statements, so 8 ms
            // against 5 ms prints 1.60. A zero statement median prints 0 instead of dividing.
            std::printf("  ratio: %.2f (goal <= 2)\n", mp > 0 ? mf / mp : 0.0);
        } // the prepared statements go before their connection
        db.close();
    } catch (const std::exception &e) {
        // A failure in setup, seeding or any save ends the run with exit code 1. A missing info
        // file gives exit code 2.
        std::fprintf(stderr, "benchmark failed: %s\n", e.what());
        rc = 1;
    }
    // This runs outside the try block, on success or failure, after db and scratch have gone out
    // of scope, so no handle to the "bench" connection is left when it is removed.
    QSqlDatabase::removeDatabase(QStringLiteral("bench"));
    return rc;
}
