/*
 * Checks receipt printing from SaleReceipt values built in code. In raw mode it compares the
 * printer bytes against golden files and searches them for single lines. In template mode it
 * checks the texts, pages and preview flag of the recorded report runs. memberSale() builds the
 * shared starting sale, and each test changes its tenders, lines or walk-in fields before
 * printing. The last test reads package uses back from stored consumption rows.
 */
#include "pos/SaleReceipt.h"
#include "ReceiptSupport.h"
#include "util/Dialogs.h"
#include "util/Gbk.h"
#include <QDialog>

using namespace kv;
using namespace kv::pos;

namespace {

class SaleReceiptTest : public test::ReceiptDbTest {
protected:
    void SetUp() override
    {
        ReceiptDbTest::SetUp();
        // Every test starts in raw mode for layout 6. The template tests switch to template mode
        // themselves.
        useRaw(6);
    }
    static SaleLine item(const char *name, const char *price, const char *count, const char *staff)
    {
        SaleLine l;
        l.name = QString::fromUtf8(name);
        l.price = Money::fromText(QString::fromLatin1(price));
        l.count = Money::fromText(QString::fromLatin1(count));
        // A line's total is price times count, for example 100.5 × 1 = 100.50 and 30 × 2 = 60.00.
        l.total = l.price * l.count;
        l.staff = QString::fromUtf8(staff);
        return l;
    }
    static SaleReceipt memberSale()
    {
        SaleReceipt r;
        r.cardNo = "0000001";
        r.name = "张三";
        r.cardType = "金卡";
        r.phone = "13800000000";
        r.car.plate = "粤B12345";
        r.car.carType = "大众朗逸";
        r.balanceAfter = Money::fromInt(500);
        r.pointsAfter = 116;
        r.points = 16;
        r.services = {item("精致洗车", "30", "2", "小李"), item("全车打蜡", "100.5", "1", "小王,小张")};
        // Set by hand to match the two services: 60.00 + 100.50 = 160.50.
        r.total = Money::fromText("160.5");
        r.due = r.total;
        r.remark = "常客";
        return r;
    }
    static bool contains(const QByteArray &bytes, const char *text)
    {
        return bytes.contains(gbk::encode(QString::fromUtf8(text)));
    }
};

} // namespace

TEST_F(SaleReceiptTest, RawReceipts)
{
    struct Case {
        const char *golden;
        SaleReceipt sale;
    };
    // Services only, paid from the card.
    SaleReceipt services = memberSale();
    // The card pays the whole 160.50, so the balance after is 500 − 160.50 = 339.50.
    services.card = services.total;
    services.balanceAfter = Money::fromInt(500) - services.total;
    services.received = services.total;
    // Fully on account: no tender lines, the whole total owed.
    SaleReceipt account = memberSale();
    // Adding 15 × 2 = 30 of product raises the total to 160.50 + 30 = 190.50. No tender is set, so
    // all of it stays due.
    account.products = {item("玻璃水", "15", "2", "小周")};
    account.total = account.due = Money::fromText("190.5");
    // Cash with change, services, products and package uses.
    SaleReceipt cash = memberSale();
    cash.products = {item("玻璃水", "15", "2", "小周")};
    cash.packageUses = {PackageUse{"00003", "豪华精洗套餐A1", Money::fromInt(20), Money::fromInt(1), 9, "小李"}};
    cash.total = cash.due = Money::fromText("190.5");
    cash.cash = Money::fromInt(200);
    // 200 cash against a total of 190.50 leaves 9.50 change.
    cash.change = Money::fromText("9.5");
    cash.received = cash.total;
    // Walk-in: the walk-in fields, no balance or points lines.
    SaleReceipt walkIn = memberSale();
    walkIn.walkIn = true;
    walkIn.cardNo = "无";
    // The padding around the name is part of what the golden file checks.
    walkIn.name = "  陈先生 ";
    walkIn.cardType = "";
    walkIn.phone = "";
    walkIn.car.plate = "京A00001";
    walkIn.points = 0;
    walkIn.cash = walkIn.received = walkIn.total;
    const Case cases[] = {{"sale_services_only.bin", services},
                          {"sale_on_account.bin", account},
                          {"sale_cash_change.bin", cash},
                          {"sale_walk_in.bin", walkIn}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.golden);
        // printSaleReceipt reports success through its return value, which is checked for each
        // case.
        EXPECT_TRUE(printSaleReceipt(c.sale));
        test::expectGolden(printed(), QStringLiteral("pos/golden/") + c.golden);
    }
}

TEST_F(SaleReceiptTest, SectionsTendersAndTheChangeLine)
{
    SaleReceipt r = memberSale();
    // Only 100 of the 160.50 is paid by card, so 60.50 stays owed and the balance drops from 500
    // to 400. With no products, package uses or cash, those sections and lines must be absent.
    r.card = Money::fromInt(100);
    r.balanceAfter = Money::fromInt(400);
    r.received = Money::fromInt(100);
    printSaleReceipt(r);
    QByteArray out = printed();
    EXPECT_FALSE(contains(out, "产品消费"));
    EXPECT_FALSE(contains(out, "套餐消费"));
    EXPECT_TRUE(contains(out, "储值卡交费:100.00元\n"));
    EXPECT_FALSE(contains(out, "现金交费"));
    EXPECT_TRUE(contains(out, "挂账金额:60.50元\n"));
    EXPECT_TRUE(contains(out, "卡内余额:400.00元\n"));
    EXPECT_TRUE(contains(out, "会员积分:116分\n"));

    // Two copies: the whole receipt twice, one drawer pulse.
    settings::Receipt58 layout = settings::readReceipt58(6);
    layout.copies = 2;
    layout.cashDrawer = true;
    settings::writeReceipt58(6, layout);
    printSaleReceipt(r);
    out = printed();
    // The length 5 is needed because the sequence contains a zero byte, which would otherwise end
    // the array early.
    EXPECT_EQ(out.count(QByteArray("\x1B\x70\x00\x3C\xFF", 5)), 1);
    // The print-time line appears once in each copy, so counting it gives the number of copies
    // printed.
    EXPECT_EQ(out.count(gbk::encode(QStringLiteral("打印时间:2026-03-01 09:05:07\n"))), 2);

    // A reprint shows the bill's operator.
    r.operatorName = "老板";
    printSaleReceipt(r);
    EXPECT_TRUE(contains(printed(), "操作员:老板\n"));
}

TEST_F(SaleReceiptTest, TemplateReceipt)
{
    useTemplate(6);
    SaleReceipt r = memberSale();
    r.cash = Money::fromInt(200);
    // 200 cash − 160.50 = 39.50 change. The total is not raised for the added product line.
    r.change = Money::fromText("39.5");
    r.received = r.total;
    r.products = {item("玻璃水", "15", "2", "小周")};
    EXPECT_TRUE(printSaleReceipt(r));
    const QStringList texts = reportTexts();
    // Worked summaries: two services with counts 2 + 1 = 3 and 160.50 in all, and one product with
    // quantity 2 for 30.00. With no card tender, the card line still shows 0.00.
    for (const char *t : {"会员卡号：0000001", "会员积分：116分", "卡内余额：500.00元", "消费总额：160.50元",
                          "找零金额：39.50元", "现金交费：200.00元", "储值卡交费：0.00元", "车牌号码：粤B12345",
                          "品牌车型：大众朗逸", "精致洗车", "全车打蜡", "100.50", "玻璃水", "30.00",
                          "服务：共2项，次数3，金额160.50元", "产品：共1项，数量2，金额30.00元", "操作员：收银员"})
        EXPECT_TRUE(texts.contains(QString::fromUtf8(t))) << t;
    // Without the third argument the report runs without a preview.
    EXPECT_FALSE(widgets::reportseam::runs()[0].preview);

    // Arrears take the change's place, with their own label; a walk-in shows "无".
    widgets::reportseam::clear();
    r.cash = Money();
    r.change = Money();
    // Receiving 60 of 160.50 leaves 100.50 owed, which is shown in place of the change.
    r.received = Money::fromInt(60);
    r.walkIn = true;
    r.name = " 陈先生 ";
    // The preview dialog is answered as rejected, so the test does not block. The print call must
    // still return true.
    ui::seam::modal([](QDialog *) { return int(QDialog::Rejected); }); // the preview, closed
    EXPECT_TRUE(printSaleReceipt(r, nullptr, true));
    const QStringList walkIn = reportTexts();
    EXPECT_TRUE(walkIn.contains(QStringLiteral("挂账金额：100.50元")));
    // The walk-in flag alone hides the member's card, type, points and balance that memberSale
    // set. The padded name shows trimmed.
    for (const char *t : {"会员卡号：无", "会员类型：无", "会员积分：0分", "卡内余额：0.00元", "会员姓名：陈先生"})
        EXPECT_TRUE(walkIn.contains(QString::fromUtf8(t))) << t;
    EXPECT_TRUE(widgets::reportseam::runs()[0].preview);
}

TEST_F(SaleReceiptTest, LongNamesStaffAndRemarkPrintWholeInEveryLayout)
{
    SaleReceipt r = memberSale();
    const QString service = QStringLiteral("全车镀晶封釉内饰深度清洁消毒除味养护服务");
    const QString remark = QStringLiteral("客户要求下次保养时提前一天电话通知并预约上午九点到");
    // These guard the test data's lengths, so the long name and remark stay as long as this test
    // means them to be.
    ASSERT_EQ(service.size(), 20);
    ASSERT_EQ(remark.size(), 25);
    r.services = {item("精致洗车", "30", "2", "小李"), item("全车打蜡", "100.5", "1", "小王,小张,小赵,小钱")};
    r.services[0].name = service;
    r.remark = remark;
    r.packageUses = {PackageUse{"00003", "豪华精洗套餐（含内饰清洁与打蜡）", Money::fromInt(20), Money::fromInt(1), 9, "小李"}};
    // Layouts 0, 1 and 2 of the template are each printed once, and each must produce exactly one
    // report run.
    for (int layout = 0; layout < 3; ++layout) {
        useTemplate(6, layout);
        widgets::reportseam::clear();
        EXPECT_TRUE(printSaleReceipt(r));
        ASSERT_EQ(widgets::reportseam::runs().size(), 1);
        bool name = false, note = false;
        for (const widgets::ReportPage &p : widgets::reportseam::runs()[0].pages)
            for (const widgets::ReportText &t : p.texts) {
                name = name || t.text == service;
                // The remark is matched by its end, since its text can carry a label before it.
                note = note || t.text.endsWith(remark);
                // Fields and the remark wrap; every text of those shows whole.
                if (!t.lines.isEmpty() || t.text == service || t.text.endsWith(remark) || t.text.contains(u',')) {
                    EXPECT_TRUE(test::showsWhole(t)) << "layout " << layout;
                }
            }
        EXPECT_TRUE(name) << "layout " << layout;
        EXPECT_TRUE(note) << "layout " << layout;
    }
}

// Four services and four products do not fit one bill form: the second sheet starts with
// the form's title, marked as going on, and the member, not with the totals alone.
TEST_F(SaleReceiptTest, ABillThatRunsOntoASecondSheetStartsItWithTheTitleAndTheMember)
{
    useTemplate(6, 1);
    SaleReceipt r = memberSale();
    r.services = {item("精致洗车", "30", "1", "小李"), item("全车打蜡", "100", "1", "小王"),
                  item("内饰清洁", "80", "1", "小张"), item("轮毂护理", "60", "1", "小李")};
    r.products = {item("玻璃水", "15", "2", "小周"), item("雨刮片", "45", "1", "小周"),
                  item("车蜡", "90", "1", "小王"), item("香薰", "25", "1", "小张")};
    // The total is set directly to 510, not derived from the lines.
    r.total = r.due = Money::fromInt(510);
    r.cash = r.received = r.total;
    EXPECT_TRUE(printSaleReceipt(r));
    ASSERT_EQ(widgets::reportseam::runs().size(), 1);
    const QList<widgets::ReportPage> &pages = widgets::reportseam::runs()[0].pages;
    ASSERT_EQ(pages.size(), 2);
    const QStringList first = pages[0].textList(), second = pages[1].textList();
    EXPECT_EQ(first.value(0), QStringLiteral("会员消费单"));
    EXPECT_EQ(second.value(0), QStringLiteral("会员消费单（续）"));
    for (const QStringList &sheet : {first, second}) {
        EXPECT_TRUE(sheet.contains(QStringLiteral("会员卡号：0000001"))) << sheet.join(u'|').toStdString();
        EXPECT_TRUE(sheet.contains(QStringLiteral("会员姓名：张三"))) << sheet.join(u'|').toStdString();
    }
    EXPECT_TRUE(second.contains(QStringLiteral("消费总额：510.00元")));
    // The continuation mark may appear only on the second sheet.
    EXPECT_EQ(first.filter(QStringLiteral("续")).size(), 0);
    // Every text of a sheet lies on it.
    for (const widgets::ReportPage &p : pages)
        for (const widgets::ReportText &t : p.texts)
            EXPECT_LE(t.rect.bottom(), p.height - 5 + 1e-9) << t.text.toStdString();
}

TEST_F(SaleReceiptTest, PackageUsesOfAnOrder)
{
    // Three rows belong to the order: two of kind 3 and one of kind 1. The fourth row is kind 3
    // but of another order.
    exec("insert into Member_Consumption (Member_ID, T_ID, T_Name, zt, dj, sl, tcyg, sycs, Consumption_id) values "
         "('0000001', '00001', '精洗', 3, 20, 1, '小李', 9, '20260301090500'), "
         "('0000001', '00002', '打蜡', 1, 90, 1, '小王', 0, '20260301090500'), "
         "('0000001', '00003', '镀膜', 3, 50, 2, '小张', 1, '20260301090500'), "
         "('0000001', '00001', '精洗', 3, 20, 1, '小李', 8, '20260302090500')");
    const QList<PackageUse> uses = readPackageUses("20260301090500");
    // Only the two kind 3 rows of the order come back, in the order they were inserted. sycs
    // becomes remaining and sl becomes used.
    ASSERT_EQ(uses.size(), 2);
    EXPECT_EQ(uses[0].name, QStringLiteral("精洗"));
    EXPECT_EQ(uses[0].remaining, 9);
    EXPECT_EQ(uses[0].staff, QStringLiteral("小李"));
    EXPECT_EQ(uses[1].used, Money::fromInt(2));
    EXPECT_EQ(uses[1].itemId, QStringLiteral("00003"));
}
