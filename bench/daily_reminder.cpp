// The daily reminder with 100,000 members, 150,000 cars and 1,000,000 consumed items:
// the time to open TF_Everyday (its first page on screen; the median of eight openings,
// the first, cold one among them and also printed apart), beside the bare SQL that reads
// the same first page and beside the seven kinds' plain union read to its end.
//
// Usage: kv_bench_everyday [cluster info file] [members]
// The cluster info file is the one kv_test_cluster writes (default: $KV_TEST_CLUSTER);
// a scratch copy of its kv_template database is made and dropped.
#include "data/Session.h"
#include "members/EverydayStore.h"
#include "members/TF_Everyday.h"
#include "widgets/DataGrid.h"
#include "BenchMain.h"
#include <QElapsedTimer>
#include <cstdio>
#include <vector>

using namespace kv;
using namespace kv::data;
using bench::bare;
using bench::inlined;
using bench::ms;

namespace {

// Today in the middle of the data: every kind has rows due.
const QDate Today(2026, 5, 17);

QString rows(int members)
{
    return QStringLiteral(
               "insert into Member (Member_ID, Member_Name, Member_Tel, Member_Birthday, Member_Birthday_zt, "
               "  Member_EndDate, Chain_ID) "
               "  select lpad(g::text, 7, '0'), '会员' || g, '139' || lpad((g * 7919 % 100000000)::text, 8, '0'), "
               "         case when g % 20 = 0 then '' else lpad((1 + g % 12)::text, 2, '0') || '-' || "
               "           lpad((1 + (g / 12) % 28)::text, 2, '0') end, (g % 10 = 0)::int, "
               "         case when g % 3 = 0 then '' else to_char(date '2025-01-01' + g % 1000, 'YYYY-MM-DD') end, '' "
               "  from generate_series(1, %1) g;"
               "insert into M_CarBasic (M_ID, M_CarNO, InsuranceDate, CensorDate) "
               "  select lpad((1 + g * 2 / 3)::text, 7, '0'), '京A' || lpad(g::text, 6, '0'), "
               "         to_char(date '2025-06-01' + g * 13 % 730, 'YYYY-MM-DD'), "
               "         case when g % 4 = 0 then '' else to_char(date '2025-06-01' + g * 7 % 730, 'YYYY-MM-DD') end "
               "  from generate_series(1, %1 * 3 / 2) g;"
               "insert into Services (S_ID, S_Name, S_HF, S_Hlzq) "
               "  select lpad(g::text, 5, '0'), '服务' || g, (array[0, 7, 15, 30])[1 + g % 4], "
               "         (array[0, 30, 60, 90])[1 + g * 3 % 4] "
               "  from generate_series(1, 50) g;"
               "insert into Member_Consumption (Member_ID, Date_Time, T_ID, T_Name, zt, sl, dj, Consumption_id, Chain_ID) "
               "  select lpad((1 + g * 31 % %1)::text, 7, '0'), "
               "         to_char(timestamp '2023-06-01 08:00' + (g * 97 % 1080) * interval '1 day' "
               "                 + (g % 600) * interval '1 minute', 'YYYY-MM-DD HH24:MI'), "
               "         lpad((1 + g % 50)::text, 5, '0'), '服务', (array[1, 2, 3])[1 + g % 3], 1, 30, g / 4, '' "
               "  from generate_series(1, %1 * 10) g;"
               "insert into Member_Remind (Member_ID, Remind_Type, Remind_DateTime, Remind_bz, Remind_Content) "
               "  select lpad((1 + g * 5)::text, 7, '0'), g % 4, "
               "         case g % 4 when 0 then to_char(date '2026-01-01' + g % 365, 'YYYY-MM-DD') || ' 09:00' "
               "           when 1 then '09:00' when 2 then lpad((1 + g % 28)::text, 2, '0') || ' 09:00' "
               "           else to_char(date '2026-01-01' + g % 365, 'MM-DD') || ' 09:00' end, '', '提醒' || g "
               "  from generate_series(1, %1 / 5) g;")
        .arg(members);
}

double timeBare(QSqlDatabase db, const QString &sql)
{
    return bench::timed(7, [&] { bare(db, sql); });
}

} // namespace

int main(int argc, char **argv)
{
    return bench::windowBench(argc, argv, "kv_bench_everyday", "[members]", [](bench::Run &run) {
        QSqlDatabase db = run.db;
        const int members = run.arg(0, 100000);
        execScript(db, rows(members));
        execScript(db, QStringLiteral("vacuum analyze"));
        bench::SharedDesk desk(db);
        SystemParameters &p = data::dm()->SystemParams;
        p.MemberBirthday_Remind = 3;
        p.MemberMaturity_Remind = 7;
        p.MemberReturn_Remind = 7;
        p.MemberNursing_Remind = 7;
        p.hf_Remind = 2;
        p.by_Remind = 2;
        const members::EverydayDays days{3, 7, 7, 7, 2, 2};
        const ListQuery q = members::everyday::listQuery(Today, days, session().CurrentChainID);
        // The window and its bare first page by turns: on a busy machine the load moves
        // between runs, and each pair shares it. Nothing reads the list before the first
        // opening, which meets it as a desk does, once and cold.
        const QString firstPageSql =
            QStringLiteral("select * from (") + inlined(q) + QStringLiteral(") kv_q order by n limit 256");
        std::vector<double> open, firstPages;
        for (int i = 0; i < 8; ++i) {
            QElapsedTimer t;
            t.start();
            members::TF_Everyday w(false, nullptr, Today);
            w.show();
            run.app.processEvents();
            open.push_back(ms(t));
            // The count runs after the first page; left running, it would share the
            // server with the next opening, which a desk never does.
            if (auto *grid = w.findChild<widgets::DataGrid *>(QStringLiteral("DBGridEh1")))
                grid->model()->waitForCount();
            w.reject();
            QElapsedTimer b;
            b.start();
            bare(db, firstPageSql);
            firstPages.push_back(ms(b));
        }
        TMyADOQuery n(db);
        n.setSql(QStringLiteral("select count(*) from (") + inlined(q) + QStringLiteral(") kv_q"));
        n.Open();
        std::printf("daily reminder, %d members, %d cars, %d consumed items: %d rows due\n", members, members * 3 / 2,
                    members * 10, n.Fields(0).AsInteger());
        // The first opening stays in the figure: a desk opens the window soon after start.
        // Its bare first page, read right after it, finds the server warm.
        const double cold = open.front(), coldPage = firstPages.front();
        const double window = bench::median(open);
        const double firstPage = bench::median(firstPages);
        // The seven kinds as a plain union, every row read: what the list costs at least.
        QString kinds = inlined(q);
        kinds = kinds.mid(kinds.indexOf(QStringLiteral(" from (")) + 7);
        kinds.chop(QStringLiteral(") kinds").size());
        const double plain = timeBare(db, kinds);
        std::printf("  %-34s %8.1f ms   bare first page %7.1f ms (x%.2f)   plain union %7.1f ms   "
                    "goal < 300 ms and at most x1.2%s\n",
                    "open TF_Everyday", window, firstPage, firstPage > 0 ? window / firstPage : 0.0, plain,
                    window >= 300 || window > 1.2 * firstPage ? "  ** over **" : "");
        std::printf("  %-34s %8.1f ms   bare first page %7.1f ms (x%.2f)   goal < 300 ms%s\n",
                    "of them the first, cold", cold, coldPage, coldPage > 0 ? cold / coldPage : 0.0,
                    cold >= 300 ? "  ** over **" : "");
    });
}
