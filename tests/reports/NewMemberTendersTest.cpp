#include "ReportsFixture.h"
#include "data/Ledger.h"
#include "data/SavePattern.h"
#include "data/Session.h"
#include "reports/Statistics.h"
#include <QDate>

using namespace kv;
using namespace kv::reports;

namespace {

Money m(const char *text)
{
    return Money::fromText(QString::fromLatin1(text));
}

class NewMemberTenders : public test::ReportsTest {};

// A new member's card of 500.00 and package of 300.00, paid as each case says.
struct Case {
    const char *name;
    const char *received; // SS; below 800.00 the rest is owed
    const char *cash;     // XJ: the cash taken, received less change
    const char *credit, *voucher;
    // What the card record and the package record carry: SS, cash, credit, voucher.
    const char *cardRecord, *packageRecord;
};

const Case Cases[] = {
    {"cash 1000.00 with 200.00 change", "800", "800", "0", "0", "500/500/0/0", "300/300/0/0"},
    {"credit card only", "800", "0", "800", "0", "500/0/500/0", "300/0/300/0"},
    {"cash and credit card", "800", "600", "200", "0", "500/500/0/0", "300/100/200/0"},
    {"cash and voucher", "800", "100", "0", "700", "500/100/0/400", "300/0/0/300"},
    {"600.00 paid, cash and credit card, the rest owed", "600", "400", "200", "0", "500/400/100/0", "100/0/100/0"},
};

} // namespace

// Each payment record of the two carries its own share of the tenders, adding up to its
// amount, the two together the bill's; the day's cash income is the cash taken.
TEST_F(NewMemberTenders, EachRecordCarriesItsOwnShareOfTheTenders)
{
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    for (const Case &c : Cases) {
        SCOPED_TRACE(c.name);
        exec("delete from Member_Account; delete from Member_Account_FKJL");
        data::ledger::Row r = data::ledger::Row::ofSession();
        r.memberId = QStringLiteral("0000001");
        r.dateTime = today + QStringLiteral(" 10:00");
        r.amounts.due = m("800");
        r.amounts.received = m(c.received);
        r.amounts.netCash = m(c.cash);
        r.amounts.credit = m(c.credit);
        r.amounts.voucher = m(c.voucher);
        r.bz = QStringLiteral("添加会员时交费;");
        r.cardMoney = m("500");
        r.packageMoney = m("300");
        r.consumptionZt = 1;
        r.knje = m("500");
        ASSERT_TRUE(data::saveInTransaction([&](data::Tx &tx) { data::ledger::insert(tx, r); }).saved());

        auto record = [&](int kind) {
            return scalar("select concat_ws('/', ss::integer, xj::integer, xyk::integer, djq::integer) "
                          "from Member_Account_FKJL where fk_zt = :v0",
                          {kind})
                .toString();
        };
        EXPECT_EQ(record(0), QString::fromLatin1(c.cardRecord));
        EXPECT_EQ(record(1), QString::fromLatin1(c.packageRecord));
        EXPECT_EQ(count("Member_Account_FKJL", "xj + czk + xyk + djq <> ss"), 0);
        EXPECT_EQ(scalar("select concat_ws('/', sum(ss)::integer, sum(xj)::integer, sum(czk)::integer, "
                         "sum(xyk)::integer, sum(djq)::integer) from Member_Account_FKJL")
                      .toString(),
                  QStringLiteral("%1/%2/0/%3/%4")
                      .arg(QString::fromLatin1(c.received), QString::fromLatin1(c.cash), QString::fromLatin1(c.credit),
                           QString::fromLatin1(c.voucher)));

        const Figures f = computeFigures(
            StatisticsFilter::overall(QDate::currentDate(), QDate::currentDate(), data::session().CurrentChainID));
        EXPECT_EQ(f.value(TotalCash), m(c.cash));
        EXPECT_EQ(f.value(NewCash), m(c.cash));
        EXPECT_EQ(f.value(TotalCredit), m(c.credit));
        EXPECT_EQ(f.value(TotalVoucher), m(c.voucher));
    }
}
