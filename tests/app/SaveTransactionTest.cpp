#include "../admin/AdminFixture.h"
#include "admin/LogStore.h"
#include "catalogue/SupplierStore.h"
#include "data/SavePattern.h"
#include "data/TRmoHelper.h"
#include "data/Ledger.h"
#include "members/MemberMoneyStore.h"
#include "pos/CheckoutStore.h"
#include "sms/SmsStore.h"
#include "stock/DocumentStore.h"
#include <QDateTime>
#include <thread>

using namespace kv;

namespace {
class SaveTransactionTest : public AdminTest {
protected:
    // Rows of the tables a write below would touch, to see that nothing was written.
    int rows()
    {
        return count("Sys_Log") + count("Member_Account") + count("ProvideBasic") + count("SMS_Record") +
               count("StockChange");
    }
    void SetUp() override
    {
        AdminTest::SetUp();
        exec("insert into Sys_Log (Chain_ID, U_Name, rq, nr) values (:v0, 'admin', '2026-01-01 10:00', '旧日志')",
             {data::session().CurrentChainID});
        exec("insert into ProvideBasic (Provide_id, Provide_Name, Provide_Stop) values ('S01', '华通汽配', 0)");
    }
};

struct StoreCall {
    const char *name;
    std::function<void()> call;
};

const StoreCall Calls[] = {
    {"sale checkout",
     [] {
         pos::CheckoutInput in;
         in.memberId = QStringLiteral("无");
         in.walkIn = true;
         pos::checkout(in);
     }},
    {"ledger row",
     [] {
         data::ledger::Row e = data::ledger::Row::ofSession();
         e.memberId = QStringLiteral("000001");
         e.dateTime = QStringLiteral("2026-01-01 10:00");
         data::ledger::insert(e);
     }},
    {"top-up",
     [] {
         members::TopUp t;
         t.memberId = QStringLiteral("000001");
         t.stored = t.charged = Money::fromInt(100);
         members::MemberMoneyStore().topUp(t);
     }},
    {"supplier delete", [] { catalogue::suppliers::remove(QStringLiteral("S01")); }},
    {"purchase document",
     [] {
         stock::document::save(stock::document::Kind::Purchase, {}, stock::DocumentStamp::at(QDateTime::currentDateTime()),
                               false);
     }},
    {"operation log cleared", [] { admin::ClearLog(); }},
    {"SMS log cleared", [] { sms::SmsStore::clearLog(); }},
};
} // namespace

// A store write called with no save open refuses before it writes anything; inside a save
// the same call goes on to its own checks.
TEST_F(SaveTransactionTest, StoreWritesRefuseToRunOutsideASave)
{
    const int before = rows();
    for (const StoreCall &c : Calls) {
        EXPECT_FALSE(data::inTransaction()) << c.name;
        EXPECT_THROW(c.call(), data::NoTransaction) << c.name;
        EXPECT_EQ(rows(), before) << c.name;
        EXPECT_FALSE(helper().inTransaction()) << c.name;
    }
    const QString outside = QString::fromUtf8(data::NoTransaction().what());
    for (const StoreCall &c : Calls) {
        const data::SaveOutcome o = data::saveInTransaction(helper(), c.call);
        EXPECT_NE(o.text, outside) << c.name;
        EXPECT_FALSE(data::inTransaction()) << c.name;
    }
}

// The operator reads the refusal in Chinese whichever way it reaches a box.
TEST(NoTransaction, SpeaksChinese)
{
    const QString text = QString::fromUtf8(data::NoTransaction().what());
    EXPECT_FALSE(text.isEmpty());
    for (const QChar ch : text)
        EXPECT_FALSE(ch.isLetter() && ch.unicode() < 0x80) << text.toStdString();
}

// A save begun on one thread opens no transaction for another thread's store calls.
TEST_F(SaveTransactionTest, ASaveCountsOnlyOnItsOwnThread)
{
    bool elsewhere = true;
    const data::SaveOutcome o = data::saveInTransaction(helper(), [&] {
        EXPECT_TRUE(data::inTransaction());
        std::thread([&] { elsewhere = data::inTransaction(); }).join();
    });
    EXPECT_TRUE(o.saved());
    EXPECT_FALSE(elsewhere);
    EXPECT_FALSE(data::inTransaction());
}
