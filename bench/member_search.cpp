// The consumption panel with 100,000 members: the member search by card number, plate,
// phone, name and name code, each beside the bare indexed query of that one field and beside the
// panel's own statement sent bare, in the same run; and a ten-line
// checkout from the payment window's split to the commit.
//
// Usage: kv_bench_members [cluster info file] [members] [repetitions]
// The cluster info file is the one kv_test_cluster writes (default: $KV_TEST_CLUSTER);
// a scratch copy of its kv_template database is made and dropped.
#include "data/SavePattern.h"
#include "data/Session.h"
#include "data/TDM.h"
#include "data/TMyADOQuery.h"
#include "data/TRmoHelper.h"
#include "pos/CheckoutStore.h"
#include "pos/PanelStore.h"
#include "BenchSupport.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>

using namespace kv;
using namespace kv::data;
using bench::ms;

namespace {

// What the panel runs for a search: up to two matches, enough to tell one from several.
double panelSearch(const QString &text, const SystemParameters &p)
{
    // Only the wall time of the call comes back, in ms. The matches it returns are discarded, so
    // building the statement inside firstMatches counts toward the panel's figure as well as the
    // query.
    QElapsedTimer t;
    t.start();
    pos::panel::firstMatches(text, p);
    return ms(t);
}

// Runs one statement and binds the values in list order as :v0, :v1 and so on. For example, the
// phone case binds :v0 to the full number and :v1 to the lookup part.
double bare(const QString &sql, const QVariantList &values)
{
    QElapsedTimer t;
    t.start();
    // The query object is built inside the timed span, so its setup counts toward the bare figure.
    TMyADOQuery r;
    r.setSql(sql);
    for (int i = 0; i < values.size(); ++i)
        r.setParam(QStringLiteral(":v%1").arg(i), values[i]);
    r.Open();
    // Reading to Eof puts the fetch of every returned row into the figure, not just the execute.
    // Under limit 2 that is at most two rows.
    while (!r.Eof())
        r.Next();
    return ms(t);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString infoPath = args.value(1, QString::fromLocal8Bit(qgetenv("KV_TEST_CLUSTER")));
    // toInt yields 0 for text that is not a number, so generate_series(1, 0) would then insert no
    // members.
    const int members = args.value(2, QStringLiteral("100000")).toInt();
    // An odd count gives the median a single middle sample.
    const int reps = args.value(3, QStringLiteral("101")).toInt();
    // Exit code 2 means no cluster info was given; 1 is kept for failures caught below.
    if (infoPath.isEmpty()) {
        std::fprintf(stderr, "usage: kv_bench_members <cluster info file> [members] [repetitions]\n");
        return 2;
    }
    int rc = 0;
    try {
        bench::ScratchDatabase scratch(infoPath, QStringLiteral("kv_bench_members"));
        // The scratch database is opened under the SharedConnection name, the same name removed
        // after the try block.
        QSqlDatabase db = scratch.open(QString::fromLatin1(SharedConnection));
        // Member g gets a 7-digit ID, the phone 139 followed by g padded to 8 digits, and the
        // plate 粤B followed by g padded to 5. For g = 50000 that is 0050000, 13900050000 and
        // 粤B50000. Services 00001–00005 and stocked products 00006–00010 back the checkout below.
        execScript(db, QStringLiteral(
                           "insert into Member (Member_ID, Member_Name, Member_Name_Code, Member_Tel, Member_Skin, "
                           "Member_Money) select lpad(g::text, 7, '0'), '会员' || g, upper(substr(md5(g::text), 1, 4)), "
                           "'139' || lpad(g::text, 8, '0'), '粤B' || lpad(g::text, 5, '0'), 100000 "
                           "from generate_series(1, %1) g;"
                           "insert into Services (S_ID, S_Name, S_Price) select lpad(g::text, 5, '0'), '服务' || g, 30 "
                           "from generate_series(1, 5) g;"
                           "insert into Product (P_ID, P_Name, P_S_Price) select lpad(g::text, 5, '0'), '产品', 35.5 "
                           "from generate_series(6, 10) g;"
                           "insert into Stock (P_ID, Chain_ID, P_SL, P_CBJ) select lpad(g::text, 5, '0'), '', 1000000, 20 "
                           "from generate_series(6, 10) g;")
                           .arg(members));
        // Refreshes planner statistics for the new rows before anything is timed.
        execScript(db, QStringLiteral("vacuum analyze"));
        // The pos calls below take no connection argument. The helper bound to this database is
        // made global before them and cleared before the scratch copy goes away.
        TRmoHelper helper(0);
        helper.setConnection(db);
        TRmoHelper::setGlobal(&helper);
        // Matches the U_Name 'bench' written into the pending checkout lines.
        session().CurrentUser = QStringLiteral("bench");
        {
            // Three parameter sets: the defaults, a phone set with SelectTJ given as shown, and
            // one with CreditCard on. The case names below call them contains, phone and reader.
            SystemParameters contains;
            SystemParameters phone;
            phone.SelectTJ = QStringLiteral("0001000");
            SystemParameters exact;
            exact.CreditCard = true;
            // With 100,000 members, code is 0050000, the middle member. tel is 13900025000, which
            // the fill gave to member 0025000.
            const QString code = QString::fromLatin1(QByteArray::number(members / 2)).rightJustified(7, u'0');
            const QString tel = QStringLiteral("139%1").arg(members / 4, 8, 10, QChar(u'0'));
            // Each case pairs the text typed into the panel and the parameters it runs under with
            // a one-field statement and its values.
            struct Case {
                const char *name;
                QString text;
                const SystemParameters *p;
                QString bareSql;
                QVariantList bareValue;
            } cases[] = {
                {"card number (reader)", code, &exact, QStringLiteral("select Member_ID from Member where Member_ID = :v0"),
                 {code}},
                {"card number (contains)", code, &contains,
                 QStringLiteral("select Member_ID from Member where Member_ID ilike :v0 limit 2"),
                 {containsPattern(code)}},
                {"plate", QStringLiteral("B%1").arg(members / 3, 5, 10, QChar(u'0')), &contains,
                 QStringLiteral("select Member_ID from Member where Member_Skin ilike :v0 limit 2"),
                 {containsPattern(QStringLiteral("B%1").arg(members / 3, 5, 10, QChar(u'0')))}},
                // The phone's test as the panel writes it (the whole number tested on the
                // rows its lookup part finds), on the same trigram index.
                {"phone", tel, &phone,
                 QStringLiteral("select Member_ID from Member where %1 limit 2")
                     .arg(phoneSearch(tel).test(QStringLiteral("Member_Tel"), QStringLiteral(":v0"), QStringLiteral(":v1"))),
                 {phoneSearch(tel).full, phoneSearch(tel).lookup}},
                {"name", QStringLiteral("会员%1").arg(members / 3), &contains,
                 QStringLiteral("select Member_ID from Member where Member_Name ilike :v0 limit 2"),
                 {containsPattern(QStringLiteral("会员%1").arg(members / 3))}},
                {"name code", QStringLiteral("A1B2"), &contains,
                 QStringLiteral("select Member_ID from Member where Member_Name_Code ilike :v0 limit 2"),
                 {containsPattern(QStringLiteral("A1B2"))}},
            };
            // Each case runs once untimed, then reps times with three measurements interleaved.
            std::printf("member search, %d members, median of %d\n", members, reps);
            for (const Case &c : cases) {
                // These warm-up passes fill caches and plans before the medians are collected.
                panelSearch(c.text, *c.p);
                bare(c.bareSql, c.bareValue);
                // The panel's own statement sent bare: what the program adds to its SQL.
                const QString sameSql = pos::panel::firstMatchesSql(c.text, *c.p);
                // The panel's parameters are bound by bare as :v0, :v1, … in order. The panel's
                // statement must name its placeholders that way for them to bind.
                const QVariantList sameValue = pos::panel::search(c.text, *c.p).params;
                std::vector<double> a, b, s;
                // The three timings alternate within each repetition, so a change in server state
                // over the run touches all three alike.
                for (int i = 0; i < reps; ++i) {
                    a.push_back(panelSearch(c.text, *c.p));
                    b.push_back(bare(c.bareSql, c.bareValue));
                    s.push_back(bare(sameSql, sameValue));
                }
                // This local ms is a double that hides bench::ms for the rest of the loop body.
                const double ma = bench::median(a), mb = bench::median(b), ms = bench::median(s);
                // The goals are printed text only; nothing fails or is marked when a figure
                // exceeds them. A ratio prints as 0.00 when its bare median is zero.
                std::printf("  %-24s panel %.2f ms (goal < 20 ms), bare one-field %.2f ms, ratio %.2f (goal <= 2); "
                            "bare same statement %.2f ms, ratio %.2f\n",
                            c.name, ma, mb, mb > 0 ? ma / mb : 0.0, ms, ms > 0 ? ma / ms : 0.0);
            }

            // Ten lines (five services, five products) paid by combined tenders.
            std::vector<double> saves;
            for (int i = 0; i < reps; ++i) {
                // Ten pending lines T_ID 00001–00010 at price 30 and quantity 1, so 300 is due. zt
                // is 1 for the five services and 2 for the five products.
                execScript(db, QStringLiteral(
                                   "insert into T_Consumption (T_ID, T_Name, zt, dj, sl, tcbz, U_Name) "
                                   "select lpad(g::text, 5, '0'), 'x', case when g <= 5 then 1 else 2 end, 30, 1, '', "
                                   "'bench' from generate_series(1, 10) g"));
                // 200 by card plus 100 in cash gives 300 received, exactly the amount due.
                Settlement w;
                w.due = Money::fromInt(300);
                w.card = Money::fromInt(200);
                w.cash = Money::fromInt(100);
                w.received = Money::fromInt(300);
                // The insert and the Settlement filling stay outside the timed span; only settle
                // plus the transaction are measured.
                QElapsedTimer t;
                t.start();
                pos::CheckoutInput in;
                in.memberId = code;
                // Combined tender of 300 against the window's split.
                in.amounts = pos::settle(pos::SaleTender::Combined, Money::fromInt(300), w);
                in.points = 30;
                // A failed save comes back in SaveOutcome rather than as an exception, hence the
                // check after the time is recorded.
                const SaveOutcome o = saveInTransaction(helper, [&](data::Tx &tx) { pos::checkout(tx, in); });
                saves.push_back(ms(t));
                // The first failed save ends the whole benchmark through the catch below, with
                // exit code 1.
                if (!o.saved())
                    throw std::runtime_error(o.text.toStdString());
                // Only these two tables are cleared between repetitions; anything else the
                // checkout writes stays and accumulates over the reps.
                execScript(db, QStringLiteral("delete from T_Consumption; delete from T_StaffTC"));
            }
            std::printf("ten-line checkout, payment split to commit: median %.2f ms (goal < 30 ms)\n",
                        bench::median(saves));
        }
        // Cleared while the helper is still alive, before the scratch database leaves scope.
        TRmoHelper::setGlobal(nullptr);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        rc = 1;
    }
    // Runs after the try block, once every QSqlDatabase handle on that name is gone. Qt warns if a
    // connection is removed while still in use.
    QSqlDatabase::removeDatabase(QString::fromLatin1(SharedConnection));
    return rc;
}
