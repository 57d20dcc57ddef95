#include "Patience.h"
#include "data/SavePattern.h"
#include "pos/CheckoutStore.h"
#include "DeskGate.h"
#include "FrontDesks.h"
#include "PosDbTest.h"
#include <QDateTime>
#include <QSet>

using namespace kv;
using namespace kv::data;
using namespace kv::pos;

namespace {
QDateTime at(const char *text) { return QDateTime::fromString(QString::fromLatin1(text), "yyyy-MM-dd hh:mm:ss"); }
} // namespace

class OrderNumberTest : public test::PosDbTest {
protected:
    // The last number handed out, as the sequence keeps it.
    void lastNumber(const char *time)
    {
        scalar("select setval('Order_Number_Seq', extract(epoch from cast(:v0 as timestamp))::bigint)", {time});
    }
    QString pick(const QDateTime &now)
    {
        QString no;
        EXPECT_TRUE(saveInTransaction(helper(), [&](data::Tx &) { no = nextOrderNumber(now); }).saved());
        return no;
    }
    // The seconds by which a number runs ahead of the moment.
    static qint64 lead(const QString &no, const QDateTime &now)
    {
        return now.secsTo(QDateTime::fromString(no, "yyyyMMddhhmmss"));
    }
};

TEST_F(OrderNumberTest, ANumberIsTheLaterOfTheClockAndTheLastOnePlusASecond)
{
    const struct {
        const char *last, *clock, *number;
    } cases[] = {
        {"2026-12-16 10:01:00", "2026-12-16 10:00:59", "20261216100101"}, // ahead of the clock
        {"2026-12-16 10:01:00", "2026-12-16 10:01:00", "20261216100101"},
        {"2026-12-16 10:01:00", "2026-12-16 10:01:01", "20261216100101"},
        {"2026-12-16 10:01:00", "2026-12-16 23:05:00", "20261216230500"}, // the clock, however far on
        {"2026-12-31 23:59:59", "2026-12-31 23:59:59", "20270101000000"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.clock);
        lastNumber(c.last);
        EXPECT_EQ(pick(at(c.clock)), QString::fromLatin1(c.number));
    }
}

// A sale that rolls back leaves its number unused: no later sale gets it again.
TEST_F(OrderNumberTest, ANumberIsNeverGivenTwiceEvenWhenItsSaleRollsBack)
{
    lastNumber("2026-12-16 10:00:00");
    QString first;
    const SaveOutcome o = saveInTransaction(helper(), [&](data::Tx &) {
        first = nextOrderNumber(at("2026-12-16 10:00:00"));
        throw SaveRefused(QStringLiteral("refused"));
    });
    EXPECT_FALSE(o.saved());
    EXPECT_EQ(first, "20261216100001");
    EXPECT_EQ(pick(at("2026-12-16 10:00:00")), "20261216100002");
}

// Desk 1's sale has its number and waits, before its commit, at a gate the test holds. Desk
// 2's sale meanwhile picks the next number and commits: a sale's number holds up no other
// desk until that sale ends.
TEST_F(OrderNumberTest, AnOpenSaleHoldsUpNoOtherDesksOrderNumber)
{
    QSqlDatabase gate = openSecond("gate");
    exec("create function kv_hold() returns trigger language plpgsql as $$ begin "
         "perform pg_advisory_lock_shared(32345, 1); perform pg_advisory_unlock_shared(32345, 1); "
         "return new; end $$");
    exec("create trigger kv_hold before insert on Member_Account for each row when (new.U_Name = 'desk1') "
         "execute function kv_hold()");
    execScript(gate, "select pg_advisory_lock(32345, 1)");
    test::FrontDesks desks(clusterServer(), databaseName(), {"desk1", "desk2"}, gate);
    desks.send(0, "sale 无 1 credit 10");
    // Desk 1 at the gate of this test's database: other tests' desks wait at gates of the
    // same number in theirs meanwhile.
    ASSERT_TRUE(test::waitUntil([&] { return test::desksAtGate(gate, 32345) == 1; }));
    EXPECT_EQ(desks.run(1, "sale 无 1 credit 10"), "saved");
    execScript(gate, "select pg_advisory_unlock(32345, 1)");
    EXPECT_EQ(desks.answer(0), "saved");
    const QStringList numbers =
        scalar("select string_agg(DJ_ID, ' ' order by U_Name) from Member_Account").toString().split(u' ');
    ASSERT_EQ(numbers.size(), 2);
    EXPECT_LT(numbers[0], numbers[1]); // desk 1 picked first
}

// Three desks, each a process with its own connection, save 20 sales each at once: every
// number is distinct, and the last runs ahead of the clock by no more than the sales need,
// one a second.
TEST_F(OrderNumberTest, ThreeDesksAtOnceGetDistinctNumbersThatKeepUpWithTheClock)
{
    constexpr int Sales = 20;
    QSqlDatabase gate = openSecond("gate");
    lastNumber("2000-01-01 00:00:00");
    const QDateTime start = QDateTime::currentDateTime().addSecs(-1);
    {
        test::FrontDesks desks(clusterServer(), databaseName(), {"desk1", "desk2", "desk3"}, gate);
        execScript(gate, "select pg_advisory_lock(32344, 1)");
        for (int d = 0; d < 3; ++d) {
            desks.send(d, "race sale 无 1 credit 10");
            for (int n = 1; n < Sales; ++n)
                desks.send(d, "sale 无 1 credit 10");
        }
        ASSERT_TRUE(test::waitUntil([&] { return test::desksAtGate(gate, 32344) == 3; }));
        execScript(gate, "select pg_advisory_unlock(32344, 1)");
        for (int d = 0; d < 3; ++d)
            for (int n = 0; n < Sales; ++n)
                ASSERT_EQ(desks.answer(d), "saved") << "desk " << d << ", sale " << n;
    }
    const QDateTime end = QDateTime::currentDateTime();
    EXPECT_EQ(count("Member_Account"), 3 * Sales);
    EXPECT_EQ(scalar("select count(distinct DJ_ID) from Member_Account").toInt(), 3 * Sales);
    const QString first = scalar("select min(DJ_ID) from Member_Account").toString();
    const QString last = scalar("select max(DJ_ID) from Member_Account").toString();
    EXPECT_GE(lead(first, start), 0) << first.toStdString();
    EXPECT_LE(lead(last, end), 3 * Sales) << last.toStdString();
}
