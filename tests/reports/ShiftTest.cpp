/*
 * These tests check the shift and overall figures that computeFigures derives from the fixture's
 * rows. They also cover the TF_jb window, which shows those figures counted from the login minute,
 * and its print menu. The handover tests check that the outgoing shift is written to U_Jbtj before
 * the next operator signs in. One table of expected variables serves both the computed figures and
 * the window's labels, and each label is found by its variable's name.
 */
#include "ReportsFixture.h"
#include "reports/FigureBoard.h"
#include "reports/Statistics.h"
#include "reports/TF_jb.h"
#include "util/Dialogs.h"
#include "widgets/Openers.h"
#include <QDateTimeEdit>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

using namespace kv;
using namespace kv::reports;
namespace seam = kv::ui::seam;

namespace {

class Shift : public test::ReportsTest {
protected:
    // Each figure's label has the variable name as its object name, so a figure is read straight
    // from the window by name.
    QString shown(QWidget &w, const char *variable) { return child<QLabel>(&w, QString::fromUtf8(variable))->text(); }
};

struct Expect {
    const char *variable;
    const char *text;
};

// The complete set of shift variables; the first test also checks that no other variable is
// produced.
const Expect ShiftFigures[] = {
    {"新增会员数", "1人"},           {"新增会员储值卡交费", "300.00"}, {"新增会员套餐交费", "500.00"},
    {"新增会员实收", "800.00"},      {"新增会员现金", "700.00"},       {"新增会员信用卡", "100.00"},
    {"新增会员代金券", "0.00"},      {"会员交费储值卡交费", "200.00"}, {"会员交费套餐交费", "400.00"},
    {"会员交费实收", "600.00"},      {"会员交费现金", "150.00"},       {"会员交费信用卡", "400.00"},
    {"会员交费代金券", "50.00"},     {"会员交费储值卡", "0.00"},       {"储值卡退费", "80.00"},
    {"套餐退费", "0.00"},            {"实退", "80.00"},                {"会员退费现金", "80.00"},
    {"会员退费信用卡", "0.00"},      {"会员退费代金券", "0.00"},       {"单次护理", "60.00"},
    {"产品消费", "90.00"},           {"套餐消费", "30.00"},            {"实收金额", "150.00"},
    {"会员消费现金", "50.00"},       {"会员消费信用卡", "0.00"},       {"会员消费代金券", "0.00"},
    {"会员消费储值卡", "100.00"},    {"会员还款现金", "70.00"},        {"会员还款信用卡", "0.00"},
    {"会员还款代金券", "0.00"},      {"会员还款储值卡", "0.00"},       {"会员还款合计", "70.00"},
    // 800 + 600 - 80 + 150 + 70; cash 700 + 150 - 80 + 50 + 70
    {"营业总额", "1540.00"},         {"现金收入", "890.00"},           {"信用卡收入", "500.00"},
    {"代金券收入", "50.00"},
};

TEST_F(Shift, EveryFigureOfOneShiftFromTheLoginMinute)
{
    shiftFixture();
    // Bounds are the operator and the login minute; the 09:04 top-up of 999 and the other
    // operator's 555 sale fall out.
    const Figures f = computeFigures(StatisticsFilter::shift("张三", "2026-03-01 09:05", "2026-03-01 23:59:59"));
    const QMap<QString, QString> vars = f.variables();
    for (const Expect &e : ShiftFigures)
        EXPECT_EQ(vars.value(QString::fromUtf8(e.variable)), QString::fromUtf8(e.text)) << e.variable;
    // With every expected pair matching, equal sizes prove there is no extra variable.
    EXPECT_EQ(vars.size(), int(std::size(ShiftFigures)));
}

TEST_F(Shift, TheWindowShowsTheShiftSinceLoginAtOnce)
{
    shiftFixture();
    // The window fills its figures on construction from the session's login time, with no query
    // step.
    TF_jb w;
    for (const Expect &e : ShiftFigures)
        EXPECT_EQ(shown(w, e.variable), QString::fromUtf8(e.text)) << e.variable;
    EXPECT_EQ(child<QDateTimeEdit>(&w, "DateTimePicker1")->dateTime().toString("yyyy-MM-dd HH:mm:ss"),
              "2026-03-01 09:05:30");
    // The arrears are computed but kept off screen.
    EXPECT_TRUE(child<QLabel>(&w, "会员消费欠款")->isHidden());
}

TEST_F(Shift, AnEmptyShiftShowsZeroEverywhere)
{
    TF_jb w;
    for (const Expect &e : ShiftFigures) {
        // Only the member count has its own unit suffix; every amount on an empty database shows
        // as 0.00.
        const QString expected = QString::fromUtf8(e.variable) == "新增会员数" ? "0人" : "0.00";
        EXPECT_EQ(shown(w, e.variable), expected) << e.variable;
    }
}

TEST_F(Shift, TheOverallFiguresTakeEveryOperatorOfTheDays)
{
    shiftFixture();
    // Overall figures span whole days and every operator: sale paid 150 + 555 = 705, card top-ups
    // 200 + 999 = 1199, services 60 + 555 = 615; only 0000001 joined on that day.
    const Figures f = computeFigures(StatisticsFilter::overall(QDate(2026, 3, 1), QDate(2026, 3, 1), ""));
    EXPECT_EQ(f.text(NewMembers), "1人");
    EXPECT_EQ(f.text(SalePaid), "705.00");       // both operators' sales
    EXPECT_EQ(f.text(PayCard), "1199.00");       // the top-up before the login too
    EXPECT_EQ(f.text(SaleService), "615.00");
    // A range with no rows gives zeros, again with the member suffix.
    const Figures none = computeFigures(StatisticsFilter::overall(QDate(2026, 3, 2), QDate(2026, 3, 31), ""));
    EXPECT_EQ(none.text(Total), "0.00");
    EXPECT_EQ(none.text(NewMembers), "0人");
}

TEST_F(Shift, TotalsAddTheFiguresAsShown)
{
    // Two payments of 0.004 show 0.00 each, so the total shown is 0.00, not 0.01.
    pay({"2026-03-01 10:00", 0, "添加会员时交费;", "0.004", "0.004"});
    pay({"2026-03-01 10:00", 0, "储值卡交费;", "0.004", "0.004"});
    // Amounts are kept to four decimals: NewPaid takes only the new-member payment, 0.004, which
    // is 40 units.
    const Figures f = computeFigures(StatisticsFilter::shift("张三", "2026-03-01 09:05", "2026-03-01 23:59:59"));
    EXPECT_EQ(f.value(NewPaid), Money::fromUnits(40));
    EXPECT_EQ(f.text(NewPaid), "0.00");
    EXPECT_EQ(f.text(PayPaid), "0.00");
    // Totals sum the rounded 0.00 figures, not the exact 0.008.
    EXPECT_EQ(f.text(Total), "0.00");
    EXPECT_EQ(f.text(TotalCash), "0.00");
}

TEST_F(Shift, PrintPreviewsTheChosenPaperWithTheShownFigures)
{
    shiftFixture();
    TF_jb w;
    auto *print = child<QToolButton>(&w, "Button2");
    ASSERT_TRUE(print->menu());
    // The menu order does not follow the numbering in the names: the first entry, the 58 mm
    // receipt, is U_Change2.
    const QStringList names = {"U_Change2", "U_Change0", "U_Change1"};
    const QStringList captions = {"58毫米小票", "76毫米小票", "标准A4"};
    for (int i = 0; i < 3; ++i) {
        QAction *a = print->menu()->actions().at(i);
        EXPECT_EQ(a->objectName(), names[i]);
        EXPECT_EQ(a->text(), captions[i]);
        // Each trigger opens a modal preview; the scripted answer rejects it so the loop never
        // waits.
        seam::modal([](QDialog *) { return int(QDialog::Rejected); });
        a->trigger();
    }
    const auto &runs = widgets::reportseam::runs();
    ASSERT_EQ(runs.size(), 3);
    // A run loads report/<action name>.rmf in preview mode, and its variables carry the shown
    // figures plus the operator and the login time.
    EXPECT_EQ(runs[0].name, "report/U_Change2.rmf");
    EXPECT_TRUE(runs[0].preview);
    EXPECT_EQ(runs[0].variables.value("营业总额"), "1540.00");
    EXPECT_EQ(runs[0].variables.value("操作员"), "张三");
    EXPECT_EQ(runs[0].variables.value("rq1"), "2026-03-01 09:05:30");
    QStringList texts;
    // The A4 run's pages are flattened to their text items so the printed total can be found.
    for (const widgets::ReportPage &p : runs[2].pages)
        texts << p.textList();
    EXPECT_TRUE(texts.contains("营业总额：1540.00")) << texts.join('|').toStdString();
    EXPECT_TRUE(texts.contains("现金交费：")) << "the history's figures print empty";
}

// The handover, with the login standing in: it signs 李四 in, or is closed.
class Handover : public Shift {
protected:
    // Replaces the operator change: when signing in it switches the session to another user and
    // login time; otherwise it calls beforeEnd and returns false, as a closed login would.
    void login(bool signsIn)
    {
        widgets::setChangeOperator([this, signsIn](QWidget *, const std::function<void()> &beforeEnd) {
            ++logins;
            if (!signsIn) {
                if (beforeEnd)
                    beforeEnd();
                return false;
            }
            data::session().CurrentUser = "李四";
            data::session().LoginTime = "2026-03-01 18:00:00";
            return true;
        });
    }
    int logins = 0;
};

TEST_F(Handover, RecordsTheOutgoingShiftFromItsLoginMinute)
{
    shiftFixture();
    login(true);
    TF_jb w;
    // Edited bounds change the screen, never the record.
    child<QDateTimeEdit>(&w, "DateTimePicker1")->setDateTime(QDateTime(QDate(2026, 3, 1), QTime(12, 0)));
    // Button3 hands over; the record still starts at the login minute 09:05 although the picker
    // was moved to 12:00.
    child<QPushButton>(&w, "Button3")->click();
    EXPECT_EQ(logins, 1);
    EXPECT_EQ(w.result(), QDialog::Accepted);
    ASSERT_EQ(count("U_Jbtj"), 1);
    EXPECT_EQ(scalar("select U_Name from U_Jbtj").toString(), "张三");
    EXPECT_EQ(scalar("select Rq_Begin from U_Jbtj").toString(), "2026-03-01 09:05");
    // The end time is stored to the minute, 16 characters as in yyyy-MM-dd HH:mm.
    EXPECT_EQ(scalar("select length(Rq_End) from U_Jbtj").toInt(), 16);
    // Stored amounts have four decimals; XJ 890 is the shift's cash, CZK 100 the stored-value part
    // of the sale.
    EXPECT_EQ(scalar("select XJ::text from U_Jbtj").toString(), "890.0000");
    EXPECT_EQ(scalar("select CZK::text from U_Jbtj").toString(), "100.0000");
    EXPECT_EQ(scalar("select XYK::text from U_Jbtj").toString(), "500.0000");
    EXPECT_EQ(scalar("select DJQ::text from U_Jbtj").toString(), "50.0000");
    EXPECT_EQ(data::session().CurrentUser, "李四");
}

TEST_F(Handover, AClosedLoginStillRecordsTheShiftOnce)
{
    shiftFixture();
    // The replaced login calls beforeEnd and returns false; the shift is still recorded exactly
    // once.
    login(false);
    TF_jb w;
    child<QPushButton>(&w, "Button3")->click();
    EXPECT_EQ(logins, 1);
    ASSERT_EQ(count("U_Jbtj"), 1);
    EXPECT_EQ(scalar("select U_Name || ' ' || Rq_Begin from U_Jbtj").toString(), "张三 2026-03-01 09:05");
}

} // namespace
