/*
 * Checks that store writes run only inside data::saveInTransaction. Compile-time asserts show that
 * callers cannot make, copy or move a data::Tx, and that each listed store write needs a Tx& to be
 * called. At run time, every entry of Calls runs inside a save: it must see an open transaction,
 * end as saved or as refused with its expected text, and leave no transaction open. A second test
 * checks that another thread sees no transaction while a save is open. The fixture seeds a log
 * row, supplier S01, and member 0000009 whose package row 1 has five uses left.
 */
#include "../admin/AdminFixture.h"
#include "admin/LogStore.h"
#include "catalogue/SupplierStore.h"
#include "data/SavePattern.h"
#include "data/TRmoHelper.h"
#include "data/Ledger.h"
#include "members/MemberCardStore.h"
#include "members/MemberMoneyStore.h"
#include "pos/CheckoutStore.h"
#include "pos/SaleStore.h"
#include "sms/SmsStore.h"
#include "stock/DocumentStore.h"
#include "stock/QueryStore.h"
#include <QDateTime>
#include <thread>
#include <type_traits>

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
        // A log row in the session's chain, so clearing the log has something to remove.
        exec("insert into Sys_Log (Chain_ID, U_Name, rq, nr) values (:v0, 'admin', '2026-01-01 10:00', '旧日志')",
             {data::session().CurrentChainID});
        // Supplier S01, with Provide_Stop 0, is the one the supplier-delete entry removes.
        exec("insert into ProvideBasic (Provide_id, Provide_Name, Provide_Stop) values ('S01', '华通汽配', 0)");
        // A member whose package row 1 has five uses left, for the package picks.
        exec("insert into Member (Member_ID, Member_Name) values ('0000009', '王五')");
        // Row 1 has Package_CS 5 and Package_SYCS 5 for S01; the package-use and product-package
        // entries all address this row by id 1.
        exec("insert into Member_Package (id, Member_ID, S_id, Package_CS, Package_SYCS, Package_DJ, Package_LX) "
             "values (1, '0000009', 'S01', 5, 5, 10, 0)");
    }
};

struct StoreCall {
    const char *name;
    std::function<void(data::Tx &)> call;
    // A null refused means the entry is expected to save.
    const char *refused = nullptr; // the refusal's text; none: saved
};

// All entries run in this order within one test, against the same fixture database.
const StoreCall Calls[] = {
    {"sale checkout",
     [](data::Tx &tx) {
         pos::CheckoutInput in;
         // A walk-in checkout with member '无' and no lines is expected to save.
         in.memberId = QStringLiteral("无");
         in.walkIn = true;
         pos::checkout(tx, in);
     }},
    {"ledger row",
     [](data::Tx &tx) {
         data::ledger::Row e = data::ledger::Row::ofSession();
         e.memberId = QStringLiteral("000001");
         e.dateTime = QStringLiteral("2026-01-01 10:00");
         data::ledger::insert(tx, e);
     }},
    {"top-up",
     [](data::Tx &tx) {
         members::TopUp t;
         // Member 000001 is not seeded (only 0000009 is), so the top-up is refused with the
         // no-such-member text.
         t.memberId = QStringLiteral("000001");
         t.stored = t.charged = Money::fromInt(100);
         members::MemberMoneyStore().topUp(tx, t);
     },
     "该会员不存在，请重新选择会员！"},
    {"supplier delete", [](data::Tx &tx) { catalogue::suppliers::remove(tx, QStringLiteral("S01")); }},
    {"purchase document",
     [](data::Tx &tx) {
         // An empty line list is refused with the text asking for goods to be chosen first.
         stock::document::save(tx, stock::document::Kind::Purchase, {},
                               stock::DocumentStamp::at(QDateTime::currentDateTime()), false);
     },
     "请先选择商品后再保存！"},
    {"operation log cleared", [](data::Tx &tx) { admin::ClearLog(tx); }},
    {"SMS log cleared", [](data::Tx &tx) { sms::SmsStore::clearLog(tx); }},
    {"card change",
     [](data::Tx &tx) { members::cards::changeCard(tx, QStringLiteral("000001"), QStringLiteral("000002")); },
     "原会员卡号不存在，请重新选择会员！"},
    {"card type change",
     [](data::Tx &tx) { members::cards::changeType(tx, QStringLiteral("000001"), QStringLiteral("金卡"), QString()); },
     "请选择会员卡类型！"},
    {"cost change", [](data::Tx &tx) { stock::queries::changeCost(tx, QStringLiteral("P01"), Money::fromInt(5), "5"); },
     "该产品没有库存记录，不能修改成本价！"},
    {"package use picked",
     [](data::Tx &tx) {
         // After the line owner come the count used and the uses left that the window showed; 1 of
         // 5 fits.
         pos::sale::savePackageUse(tx, {QStringLiteral("admin"), pos::sale::PackageUse, QStringLiteral("S01"), 1}, 1,
                                   5);
     }},
    {"package use beyond its uses",
     [](data::Tx &tx) {
         // A count of 6 against 5 left is refused.
         pos::sale::savePackageUse(tx, {QStringLiteral("admin"), pos::sale::PackageUse, QStringLiteral("S01"), 1}, 6,
                                   5);
     },
     "消费次数大于剩余次数，请重新输入！"},
    // The window showed nine uses left; the row has five now.
    {"package use beyond the row's uses now",
     [](data::Tx &tx) {
         // The window's 9 is not what counts: the row's 5 is, so a count of 6 is still refused.
         pos::sale::savePackageUse(tx, {QStringLiteral("admin"), pos::sale::PackageUse, QStringLiteral("S01"), 1}, 6,
                                   9);
     },
     "消费次数大于剩余次数，请重新输入！"},
    {"product package beyond the row's count now", [](data::Tx &tx) { pos::sale::saveProductPackage(tx, 1, 6, 9); },
     "消费数量大于剩余数量！"},
    {"product package picked", [](data::Tx &tx) { pos::sale::saveProductPackage(tx, 1, 1, 5); }},
    {"product package beyond its count", [](data::Tx &tx) { pos::sale::saveProductPackage(tx, 1, 6, 5); },
     "消费数量大于剩余数量！"},
};

// Only the guard of an open transaction makes a token, and nobody keeps or copies one.
static_assert(!std::is_default_constructible_v<data::Tx>);
static_assert(!std::is_copy_constructible_v<data::Tx> && !std::is_move_constructible_v<data::Tx>);
static_assert(!std::is_copy_assignable_v<data::Tx> && !std::is_move_assignable_v<data::Tx>);
static_assert(!std::is_constructible_v<data::Tx, data::Tx &&>);

// A store write does not compile without the token of a save; with one it does.
using Mode = data::SaveMode;
// Each pair shows the same function is not callable without the Tx& and is callable with it; the
// entries that have only a negative assert check just the call without it.
static_assert(!std::is_invocable_v<decltype(&pos::checkout), const pos::CheckoutInput &>);
static_assert(std::is_invocable_v<decltype(&pos::checkout), data::Tx &, const pos::CheckoutInput &>);
static_assert(!std::is_invocable_v<decltype(&members::cards::changeCard), const QString &, const QString &>);
static_assert(std::is_invocable_v<decltype(&members::cards::changeCard), data::Tx &, const QString &, const QString &>);
static_assert(!std::is_invocable_v<decltype(&members::cards::changeType), QString, QString, QString>);
static_assert(!std::is_invocable_v<decltype(&stock::queries::changeCost), QString, Money, QString>);
static_assert(!std::is_invocable_v<decltype(&admin::ClearLog)>);
static_assert(!std::is_invocable_v<decltype(&sms::SmsStore::clearLog)>);
static_assert(!std::is_invocable_v<decltype(&members::MemberMoneyStore::topUp), members::MemberMoneyStore &,
                                   const members::TopUp &>);
static_assert(std::is_invocable_v<decltype(&members::MemberMoneyStore::topUp), members::MemberMoneyStore &, data::Tx &,
                                  const members::TopUp &>);
static_assert(!std::is_invocable_v<decltype(&catalogue::suppliers::save), const catalogue::SupplierRecord &, Mode>);
static_assert(!std::is_invocable_v<decltype(&pos::sale::savePackageUse), const pos::sale::LineOwner &, int, int>);
static_assert(
    std::is_invocable_v<decltype(&pos::sale::savePackageUse), data::Tx &, const pos::sale::LineOwner &, int, int>);
static_assert(!std::is_invocable_v<decltype(&pos::sale::saveProductPackage), int, int, int>);
static_assert(std::is_invocable_v<decltype(&pos::sale::saveProductPackage), data::Tx &, int, int, int>);
// A save's body is handed the token; a body that cannot take one is no save.
static_assert(!std::is_invocable_v<decltype(static_cast<data::SaveOutcome (*)(const data::SaveBody &)>(
                                       &data::saveInTransaction)),
                                   void (*)()>);
} // namespace

// Inside a save every store write goes on to its own checks, ends as its row says, and the
// transaction closes with the save.
TEST_F(SaveTransactionTest, StoreWritesRunInsideASaveOnly)
{
    for (const StoreCall &c : Calls) {
        EXPECT_FALSE(data::inTransaction()) << c.name;
        bool inside = false;
        // The body records inTransaction before the store call, so inside is set even when the
        // call is refused.
        const data::SaveOutcome o = data::saveInTransaction(helper(), [&](data::Tx &tx) {
            inside = data::inTransaction();
            c.call(tx);
        });
        if (c.refused) {
            EXPECT_EQ(o.status, data::SaveOutcome::Refused) << c.name << ": " << o.text.toStdString();
            EXPECT_EQ(o.text, QString::fromUtf8(c.refused)) << c.name;
        } else {
            EXPECT_TRUE(o.saved()) << c.name << ": " << o.text.toStdString();
        }
        EXPECT_TRUE(inside) << c.name;
        EXPECT_FALSE(data::inTransaction()) << c.name;
        // Both the thread-level flag and the helper's own transaction must be closed after every
        // entry, whether it saved or was refused.
        EXPECT_FALSE(helper().inTransaction()) << c.name;
    }
}

// A save begun on one thread opens no transaction for another thread's store calls.
TEST_F(SaveTransactionTest, ASaveCountsOnlyOnItsOwnThread)
{
    // Starts true, so the assertion passes only if the other thread actually wrote false.
    bool elsewhere = true;
    const data::SaveOutcome o = data::saveInTransaction(helper(), [&](data::Tx &) {
        EXPECT_TRUE(data::inTransaction());
        // The thread is joined inside the body, so its check runs while the save is still open.
        std::thread([&] { elsewhere = data::inTransaction(); }).join();
    });
    EXPECT_TRUE(o.saved());
    EXPECT_FALSE(elsewhere);
    EXPECT_FALSE(data::inTransaction());
}
