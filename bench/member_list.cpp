// The member list with 100,000 members: the time to open TF_Member_Basic (first page on
// screen) and to search it by card number, plate, name code and (advanced query) phone,
// each on screen beside the bare query that reads the same rows, the two timed by turns
// after the same preparation; then peak memory.
//
// Usage: kv_bench_member_list [cluster info file] [members]
// The cluster info file is the one kv_test_cluster writes (default: $KV_TEST_CLUSTER);
// a scratch copy of its kv_template database is made and dropped.
#include "data/TDM.h"
#include "data/TMyADOQuery.h"
#include "members/MemberQueryStore.h"
#include "members/MemberStore.h"
#include "members/TF_Member_Basic.h"
#include "util/Dialogs.h"
#include "widgets/DataGrid.h"
#include "BenchMain.h"
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QSqlQuery>
#include <QSqlRecord>
#include <functional>
#include <cstdio>
#include <vector>

using namespace kv;
using namespace kv::data;
using bench::bare;
using bench::ms;

namespace {

// The list's own select, its parameters written in, on the key's index: the same 256 rows.
QString bareOf(const ListQuery &q)
{
    return QStringLiteral("select * from (") + bench::inlined(q) + QStringLiteral(") kv_q order by Member_ID limit 256");
}

void line(const char *what, double value, double bareValue, double goal, double factor)
{
    const bool over = value >= goal || (bareValue > 0 && value > factor * bareValue);
    std::printf("  %-34s %8.1f ms   bare query %7.1f ms  (x%.1f)   goal < %.0f ms, at most x%.0f%s\n", what, value,
                bareValue, bareValue > 0 ? value / bareValue : 0.0, goal, factor, over ? "  ** over **" : "");
}

QString memberRows(int members)
{
    return QStringLiteral(
               "insert into Member (Member_ID, Member_Name, Member_Name_Code, Member_Tel, Member_Skin, Member_zt, "
               "  Member_Card_Type, Member_Money, Member_Integral, Member_JoinDate, Member_Birthday, Member_Birthday_zt) "
               "  select lpad(g::text, 7, '0'), '会员' || g, upper(substr(md5(g::text), 1, 5)), "
               "         '139' || lpad((g::bigint * 7919 % 100000000)::text, 8, '0'), '京A' || lpad((g * 31 % 100000)::text, 5, '0') || ';', "
               "         (g % 40 = 0)::int, '金卡', g % 1000, g % 500, '2024-01-01 10:00', "
               "         lpad((1 + g % 12)::text, 2, '0') || '-' || lpad((1 + g % 28)::text, 2, '0'), 0 "
               "  from generate_series(1, %1) g;"
               "insert into Member_Package (Member_ID, S_id, Package_CS, Package_SYCS, Package_LX) "
               "  select lpad(g::text, 7, '0'), '00001', 10, g % 10, 0 from generate_series(1, %1, 3) g;")
        .arg(members);
}
} // namespace

int main(int argc, char **argv)
{
    return bench::windowBench(argc, argv, "kv_bench_member_list", "[members]", [](bench::Run &run) {
        QApplication &app = run.app;
        QSqlDatabase db = run.db;
        const int members = run.arg(0, 100000);
        execScript(db, memberRows(members));
        execScript(db, QStringLiteral("vacuum analyze"));
        {
            bench::SharedDesk desk(db);
            std::printf("member list, %d members\n", members);

            std::vector<double> open;
            for (int i = 0; i < 7; ++i) {
                QElapsedTimer t;
                t.start();
                members::TF_Member_Basic w;
                w.show();
                app.processEvents();
                open.push_back(ms(t));
                w.reject();
            }
            open.erase(open.begin());
            std::printf("  %-34s %8.1f ms   (the whole window: widgets, card types, first page on screen)\n",
                        "open TF_Member_Basic", bench::median(open));

            members::TF_Member_Basic w;
            w.show();
            app.processEvents();
            auto *text = w.findChild<QLineEdit *>(QStringLiteral("AdvEdit2"));
            // Each search by turns with its bare query, both after the same preparation: the
            // whole list shown and counted, as the window stands when an operator types.
            const int runs = 21;
            auto showAll = [&] {
                text->clear();
                w.BitBtn1Click();
                app.processEvents();
                w.grid()->model()->waitForTotals();
            };
            {
                const auto [first, bareFirst] = bench::byTurns(runs, showAll, [&] {
                    w.BitBtn1Click();
                    app.processEvents();
                }, [&] { bare(db, bareOf(members::store::searchQuery(members::store::States::Usable, {}, {}))); });
                line("open the list (first page on screen)", first, bareFirst, 50, 5);
            }
            auto timedSearch = [&](const char *what, const std::function<void()> &typeIt, const std::function<void()> &run,
                                   const ListQuery &query) {
                const QString bareSql = bareOf(query);
                // The typed text is on screen before the Enter, as an operator's keys
                // echo one by one: only the search itself is timed.
                const auto [shown, bareShown] = bench::byTurns(runs, [&] {
                    showAll();
                    typeIt();
                    app.processEvents();
                }, [&] {
                    run();
                    app.processEvents();
                }, [&] { bare(db, bareSql); });
                line(what, shown, bareShown, 20, 2);
            };
            auto search = [&](const char *what, const QString &typed) {
                timedSearch(what, [&] { text->setText(typed); }, [&] { w.BitBtn1Click(); },
                            members::store::searchQuery(members::store::States::Usable, {}, typed));
            };
            search("search by card number", QStringLiteral("0054321"));
            search("search by plate", QStringLiteral("京A12345"));
            TMyADOQuery q(db);
            q.setSql(QStringLiteral("select Member_Name_Code from Member where Member_ID = '0054321'"));
            q.Open();
            const QString code = q.Fields(0).AsString();
            search("search by name code", code);
            q.setSql(QStringLiteral("select Member_Tel from Member where Member_ID = '0054321'"));
            q.Open();
            const QString tel = q.Fields(0).AsString();
            members::query::Criteria c;
            c.tel = tel;
            timedSearch("advanced query by phone", [] {}, [&] { w.showMembers(members::query::build(c)); },
                        members::query::build(c));
            w.reject();
            bench::printPeakMemory();
        }
    });
}
