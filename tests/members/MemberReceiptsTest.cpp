/*
 * Tests receipt printing for top-ups, package purchases, card refunds, package refunds and new
 * members. Most kinds are checked in two modes: raw printing, where useRaw routes the output bytes
 * to printed() for comparison with golden files and GBK text, and template printing, where
 * useTemplate sends the receipt through a report whose texts and template names the report seam
 * records. The package-refund test first runs MemberMoneyStore::refundPackage in a transaction and
 * turns the lines it reports into receipt lines with receiptLines. A new member prints up to three
 * receipts, each dropped when its part is absent or its printing is switched off.
 */
#include "members/MemberReceipts.h"
#include "data/SavePattern.h"
#include "ReceiptSupport.h"
#include "util/Dialogs.h"
#include "util/Gbk.h"
#include "widgets/Report.h"
#include <QDialog>

using namespace kv;
using namespace kv::members;

namespace {

class MemberReceiptsTest : public test::ReceiptDbTest {
protected:
    // The line total is price times count; for example "80.5" × 2 gives 161.00, which the purchase
    // template is expected to show.
    static ReceiptPackageLine line(const char *name, int count, const char *price, int kind = 0)
    {
        ReceiptPackageLine l;
        l.name = QString::fromUtf8(name);
        l.count = count;
        l.price = Money::fromText(QString::fromLatin1(price));
        l.total = l.price * count;
        l.kind = kind;
        return l;
    }
    // The three totals are 250 + 161 + 36 = 447, the "套餐总值：447元" the purchase template shows. The
    // last line is of kind 1.
    static QList<ReceiptPackageLine> threeLines()
    {
        // The first name has 14 bytes: its count follows it directly.
        return {line("豪华精洗套餐A1", 10, "25"), line("打蜡", 2, "80.5"), line("玻璃水", 3, "12", 1)};
    }
    // Printed bytes are GBK, so the expected text is encoded the same way before searching.
    static bool contains(const QByteArray &bytes, const char *text)
    {
        return bytes.contains(gbk::encode(QString::fromUtf8(text)));
    }
};

} // namespace

TEST_F(MemberReceiptsTest, TopUpReceipt)
{
    useRaw(2);
    TopUpReceipt r;
    r.cardNo = "0000001";
    r.name = "张三";
    r.cardType = "金卡";
    r.phone = "13800000000";
    r.pointsText = "120分";
    r.charged = "500.00";
    r.stored = "600.00";
    r.balance = Money::fromInt(650);
    r.cash = Money::fromInt(300);
    r.credit = Money::fromInt(200);
    r.remark = "充五百送一百";
    // The top-up receipt sets no voucher amount, yet the template must still print "代金券交费：0.00元".
    EXPECT_TRUE(printTopUpReceipt(r));
    test::expectGolden(printed(), "members/golden/kind2_topup.bin");

    // Without the phone key the phone line goes; an empty phone never prints it.
    useRaw(2, false);
    printTopUpReceipt(r);
    EXPECT_FALSE(contains(printed(), "联系电话"));
    useRaw(2, true);
    // A phone of a single space counts as empty, so the phone line is left out even with the phone
    // key on.
    r.phone = " ";
    printTopUpReceipt(r);
    EXPECT_FALSE(contains(printed(), "联系电话"));

    useTemplate(2);
    printTopUpReceipt(r);
    const QStringList texts = reportTexts();
    for (const char *t : {"会员卡号：0000001", "会员积分：120分", "交费金额：500.00元", "实际存入：600.00元",
                          "卡内金额：650.00元", "现金交费：300.00元", "信用卡交费：200.00元", "代金券交费：0.00元",
                          "备注：充五百送一百", "操作员：收银员"})
        EXPECT_TRUE(texts.contains(QString::fromUtf8(t))) << t;
    // The top-up template prints directly, with no preview.
    EXPECT_FALSE(widgets::reportseam::runs()[0].preview);
}

TEST_F(MemberReceiptsTest, PackagePurchaseReceipt)
{
    // The purchase receipt carries no balance field; the "卡内余额：88.50" line comes from this Member
    // row.
    exec("insert into Member (Member_ID, Member_Name, Member_Money) values ('0000002', '李四', 88.5)");
    useRaw(3);
    PackagePurchaseReceipt r;
    r.cardNo = "0000002";
    r.name = "李四";
    r.phone = "13900000000";
    r.pointsBefore = 40;
    r.points = 16;
    r.price = "399.00";
    r.lines = threeLines();
    r.valueLabel = "套餐总值" + linesTotal(r.lines).toString() + "元";
    r.cash = Money::fromInt(299);
    r.card = Money::fromInt(100);
    r.adviser = "无";
    EXPECT_TRUE(printPackagePurchaseReceipt(r));
    const QByteArray out = printed();
    test::expectGolden(out, "members/golden/kind3_purchase.bin");
    // The raw line shows the 14-byte name followed directly by its count 10, then price 25 and
    // total 250.
    EXPECT_TRUE(contains(out, "卡内余额：88.50\n"));
    EXPECT_TRUE(contains(out, "豪华精洗套餐A110    25    250\n"));

    // The second argument picks the layout, so the run uses report/Package2.rmf; the points line
    // shows 40 + 16 = 56.
    useTemplate(3, 2);
    printPackagePurchaseReceipt(r);
    const QStringList texts = reportTexts();
    for (const char *t : {"会员积分：56分", "套餐总值：447元", "交费金额：399.00元", "美容顾问：无", "玻璃水", "161.00"})
        EXPECT_TRUE(texts.contains(QString::fromUtf8(t))) << t;
    EXPECT_EQ(widgets::reportseam::runs()[0].name, QStringLiteral("report/Package2.rmf"));
}

TEST_F(MemberReceiptsTest, CardRefundReceipt)
{
    useRaw(4);
    CardRefundReceipt r;
    r.cardNo = "0000003";
    r.name = "王五";
    r.cardType = "银卡";
    r.pointsText = "7分";
    r.amount = "100.00";
    r.balanceAfter = Money::fromText("23.4");
    r.cash = Money::fromInt(100);
    r.remark = "";
    EXPECT_TRUE(printCardRefundReceipt(r));
    test::expectGolden(printed(), "members/golden/kind4_refund.bin");
}

TEST_F(MemberReceiptsTest, PackageRefundListsWhatWasRefunded)
{
    // The refund reads the names from Services or Product according to the line's Package_LX: S_id
    // 00001 is 精洗 as a service and 玻璃水 as a product.
    exec("insert into Member (Member_ID, Member_Name) values ('0000004', '赵六')");
    exec("insert into Services (S_ID, S_Name, S_Price) values ('00001', '精洗', 40), ('00002', '打蜡', 90)");
    exec("insert into Product (P_ID, P_Name, P_S_Price) values ('00001', '玻璃水', 15)");
    auto line = [this](const char *values) {
        return scalar(QStringLiteral("insert into Member_Package (Member_ID, S_id, Package_CS, Package_SYCS, "
                                     "Package_DJ, Package_LX) values %1 returning id")
                          .arg(QLatin1String(values)))
            .toInt();
    };
    // Each helper call inserts a package line and returns its generated id, which the refund then
    // names.
    const int service = line("('0000004', '00001', 10, 4, 30, 0)");
    line("('0000004', '00002', 5, 5, 80, 0)"); // not marked
    const int product = line("('0000004', '00001', 6, 2, 12, 1)");
    // Marked for refund on another member's line by another desk: none of this receipt's.
    exec("insert into Member_Package (Member_ID, S_id, Package_CS, Package_SYCS, Package_TFCS, Package_DJ, xzzt) "
         "values ('0000009', '00002', 5, 5, 5, 80, 1)");
    PackageRefund refund;
    refund.memberId = "0000004";
    // Refunded values use each line's own Package_DJ: 3 × 30 = 90 for the service and 2 × 12 = 24
    // for the product, 114 in all, matching the amount. The receipt lines come back service first
    // although the refund names the product first.
    refund.lines = {{product, 2}, {service, 3}}; // 3 of the service and 2 of the product
    refund.shownTotal = refund.amount = Money::fromInt(114);
    refund.amountText = "114.00";
    QVector<PackageLine> refunded;
    ASSERT_TRUE(data::saveInTransaction(helper(), [&](data::Tx &tx) {
                    MemberMoneyStore().refundPackage(tx, refund, nullptr, &refunded);
                }).saved());
    const QList<ReceiptPackageLine> lines = receiptLines(refunded);
    // Only the two named lines are reported; the unmarked line and the other member's marked line
    // are not.
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0].name, QStringLiteral("精洗"));
    EXPECT_EQ(lines[0].count, 3);
    EXPECT_EQ(lines[0].total, Money::fromInt(90));
    EXPECT_EQ(lines[1].name, QStringLiteral("玻璃水"));
    EXPECT_EQ(lines[1].count, 2);
    EXPECT_EQ(lines[1].total, Money::fromInt(24));
    EXPECT_EQ(lines[1].kind, 1);

    PackageRefundReceipt r;
    r.cardNo = "0000004";
    r.name = "赵六";
    r.balanceText = "10.00元";
    r.pointsBefore = 30;
    // Points shown are 30 − 11 = 19.
    r.pointsBack = 11;
    r.lines = lines;
    r.valueLabel = "退费总值" + linesTotal(lines).toString() + "元";
    r.amount = "114.00";
    r.cash = Money::fromInt(114);
    useRaw(5);
    EXPECT_TRUE(printPackageRefundReceipt(r));
    test::expectGolden(printed(), "members/golden/kind5_refund.bin");

    // The template opens the preview; its lines add up to the refund's value.
    useTemplate(5);
    ui::seam::modal([](QDialog *) { return int(QDialog::Rejected); }); // the preview, closed
    printPackageRefundReceipt(r);
    ASSERT_EQ(widgets::reportseam::runs().size(), 1);
    EXPECT_TRUE(widgets::reportseam::runs()[0].preview);
    const QStringList texts = reportTexts();
    for (const char *t : {"退费总值114元", "会员积分：19分", "精洗", "3", "90.00", "玻璃水", "2", "24.00", "退费金额：114.00元"})
        EXPECT_TRUE(texts.contains(QString::fromUtf8(t))) << t;
}

TEST_F(MemberReceiptsTest, NewMemberPrintsItsThreeReceipts)
{
    NewMemberReceipt r;
    r.cardNo = "0000005";
    r.name = "钱七";
    r.cardType = "金卡";
    r.phone = "13700000000";
    r.points = 25;
    r.cardAmount = "1000.00";
    r.cardPrice = "800.00";
    r.packagePrice = "300.00";
    r.expiry = "2027-03-01";
    r.joinDate = "2026-03-01";
    r.adviser = "小周";
    r.cash = Money::fromInt(800);
    r.credit = Money::fromInt(300);
    r.lines = {line("精洗", 10, "30")};
    // Every kind from 1 to 3 is routed to raw printing, so a single golden file holds all three
    // new-member receipts in sequence.
    for (int kind = 1; kind <= 3; ++kind)
        useRaw(kind);
    printNewMemberReceipts(r);
    test::expectGolden(printed(), "members/golden/kind1_new_member.bin");

    // A card price of 0.00 drops the card receipt (Card0.rmf), and an empty line list drops the
    // package receipt (Package0.rmf); the member receipt always prints while kind 1 is on.
    struct Case {
        const char *cardPrice;
        bool lines;
        QStringList templates;
    } cases[] = {
        {"800.00", true, {"report/Member0.rmf", "report/Card0.rmf", "report/Package0.rmf"}},
        {"0.00", true, {"report/Member0.rmf", "report/Package0.rmf"}},
        {"800.00", false, {"report/Member0.rmf", "report/Card0.rmf"}},
    };
    for (int kind = 1; kind <= 3; ++kind)
        useTemplate(kind);
    for (const Case &c : cases) {
        widgets::reportseam::clear();
        NewMemberReceipt v = r;
        v.cardPrice = c.cardPrice;
        if (!c.lines)
            v.lines.clear();
        printNewMemberReceipts(v);
        QStringList names;
        for (const auto &run : widgets::reportseam::runs())
            names << run.name;
        EXPECT_EQ(names, c.templates);
    }
    // The texts come from the last case's runs, where run 0 is the member receipt and run 1 the
    // card receipt.
    const QStringList member = reportTexts(0);
    for (const char *t : {"会员积分：25", "卡内金额：1000.00", "到期日期：2027-03-01", "加入日期：2026-03-01",
                          "联系电话：13700000000", "美容顾问：小周"})
        EXPECT_TRUE(member.contains(QString::fromUtf8(t))) << t;
    const QStringList card = reportTexts(1);
    for (const char *t : {"会员积分：25分", "卡内金额：1000.00元", "交费金额：800.00元", "现金交费：800.00元",
                          "信用卡交费：300.00元", "代金券交费：0.00元", "备注：添加会员时交费"})
        EXPECT_TRUE(card.contains(QString::fromUtf8(t))) << t;

    // Receipts switched off print nothing.
    widgets::reportseam::clear();
    // With printing after each kind switched off, neither the templates nor the raw printer get
    // any output.
    for (int kind = 1; kind <= 3; ++kind)
        settings::write(settings::printAfter(kind), false);
    printNewMemberReceipts(r);
    EXPECT_TRUE(widgets::reportseam::runs().isEmpty());
    EXPECT_TRUE(printed().isEmpty());
}
