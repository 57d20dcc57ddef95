/*
 * Drives the overall statistics window TF_R_Zhtj, whose figures appear only after a query or a
 * date preset. Its summary text can be sent by SMS to the owner's number kept in settings, and its
 * print menu runs three templates. SetUp installs a simulated SMS gateway logged into the shop
 * account, and open builds a fresh window with both date pickers set, which every test calls
 * before clicking. Tests that need figures first fill the fixture's day with shiftFixture, and
 * message boxes are expected through seam::expectMessage before the click that raises them.
 */
#include "ReportsFixture.h"
#include "devices/SmsGateway.h"
#include "devices/SmsSimulator.h"
#include "reports/TF_R_Zhtj.h"
#include "util/Dialogs.h"
#include "util/Settings.h"
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace kv;
using namespace kv::reports;
namespace seam = kv::ui::seam;

namespace {

class Overall : public test::ReportsTest {
protected:
    void SetUp() override
    {
        ReportsTest::SetUp();
        devices::SmsSimulator::Config c;
        c.accounts = {{"shop", "secret"}};
        c.balance = 1000;
        auto s = std::make_unique<devices::SmsSimulator>(c);
        sim = s.get();
        // The gateway takes ownership of the simulator, so sim is taken from s before the move.
        devices::installSmsGateway(std::move(s));
        // Logs in with the one account the simulator was configured with.
        devices::smsGateway().SkInit("sim:1", "shop", "secret");
    }
    void open(const QDate &from, const QDate &to)
    {
        w = std::make_unique<TF_R_Zhtj>();
        child<QDateEdit>(w.get(), "DateTimePicker1")->setDate(from);
        child<QDateEdit>(w.get(), "DateTimePicker2")->setDate(to);
    }
    void click(const char *name) { child<QPushButton>(w.get(), name)->click(); }
    // Figure labels are looked up by an object name equal to the figure's caption, so shown reads
    // what the window displays for that figure.
    QString shown(const char *variable) { return child<QLabel>(w.get(), QString::fromUtf8(variable))->text(); }
    // Points into the gateway installed in SetUp, which owns it, and is valid only until another
    // gateway is installed.
    devices::SmsSimulator *sim = nullptr;
    std::unique_ptr<TF_R_Zhtj> w;
};

TEST_F(Overall, QueriesTheDaysOnlyWhenAsked)
{
    shiftFixture();
    open(QDate(2026, 3, 1), QDate(2026, 3, 1));
    // Before Button1 the label shows zero even though the day has records.
    EXPECT_EQ(shown("营业总额"), "0.00");
    click("Button1");
    // Every operator of the day: 张三's 1540 + the top-up before the login + 李四's sale.
    EXPECT_EQ(shown("营业总额"), "3094.00");
    EXPECT_EQ(shown("新增会员数"), "1人");
    EXPECT_FALSE(child<QComboBox>(w.get(), "AdvComboBox1")->isEnabled());
}

TEST_F(Overall, TheSummaryCarriesTheLastQuerysFiguresAndTheDatesShown)
{
    shiftFixture();
    settings::write(settings::Tel_Tel, "13800138000");
    open(QDate(2026, 3, 1), QDate(2026, 3, 1));
    click("Button1");
    // New dates without a query: the dates change in the text, the figures do not.
    child<QDateEdit>(w.get(), "DateTimePicker2")->setDate(QDate(2026, 3, 31));
    const QString text = "查询日期:2026-03-01至2026-03-31,营业总额:3094.00,现-金收入:2444.00,信-用-卡收入:500.00,代金券:50.00";
    // The summary takes its dates from the current pickers, now 03-01 to 03-31, but its 3094.00
    // and tender figures from the last query over 03-01 only.
    EXPECT_EQ(w->summaryText(), text);
    // The expected message is registered before the click that shows it.
    seam::expectMessage("发送完成！");
    click("Button4");
    EXPECT_EQ(seam::messages(), QStringList{"发送完成！"});
    ASSERT_EQ(count("SMS_Record"), 1);
    EXPECT_EQ(scalar("select Tel from SMS_Record").toString(), "13800138000");
    EXPECT_EQ(scalar("select nr from SMS_Record").toString(), text);
    EXPECT_EQ(scalar("select zt from SMS_Record").toString(), "发送完成！");
    EXPECT_EQ(scalar("select bz from SMS_Record").toString(), "营业统计发短信");
    EXPECT_EQ(scalar("select U_Name || '/' || M_Name || '/' || sl from SMS_Record").toString(), "张三//1");
    // The call log proves the gateway was asked to send to the stored number, not just that a row
    // was written.
    EXPECT_TRUE(sim->callLog().join('\n').contains("13800138000"));
}

// A gateway whose send answers a code that has no text.
struct SilentGateway : devices::SmsSimulator {
    using SmsSimulator::SmsSimulator;
    // Every send answers code 4242 and leaves the other two fields empty, so the window has no
    // answer text to show.
    devices::SmsSendOutcome send(const QStringList &, const QString &) override { return {4242, {}, {}}; }
};

TEST_F(Overall, AnEmptyAnswerIsLoggedAsAFailure)
{
    settings::write(settings::Tel_Tel, "13800138000");
    devices::SmsSimulator::Config c;
    c.accounts = {{"shop", "secret"}};
    // This test sends without querying and reads nothing through sim, which belonged to the
    // replaced gateway.
    devices::installSmsGateway(std::make_unique<SilentGateway>(c));
    devices::smsGateway().SkInit("sim:1", "shop", "secret");
    open(QDate(2026, 3, 1), QDate(2026, 3, 1));
    seam::expectMessage("发送失败，网络问题或其它错误！");
    click("Button4");
    // The failure message, not the numeric code, is what goes into zt.
    EXPECT_EQ(scalar("select zt from SMS_Record").toString(), "发送失败，网络问题或其它错误！");
}

TEST_F(Overall, WithoutANumberThePhonePanelOpens)
{
    open(QDate(2026, 3, 1), QDate(2026, 3, 1));
    auto *panel = child<QWidget>(w.get(), "Panel3");
    EXPECT_TRUE(panel->isHidden());
    seam::expectMessage("没有设置老板手机号，请先设置手机号码！");
    // Without Tel_Tel set, Button4 stops before sending: it shows the message, reveals the phone
    // panel, writes no SMS_Record and leaves no send in the call log.
    click("Button4");
    EXPECT_FALSE(panel->isHidden());
    EXPECT_EQ(count("SMS_Record"), 0);
    EXPECT_TRUE(sim->callLog().filter("send").isEmpty());
}

TEST_F(Overall, TheNumberIsStoredTrimmed)
{
    open(QDate(2026, 3, 1), QDate(2026, 3, 1));
    // Button3 opens the phone panel, and Return in the edit saves the trimmed number and hides the
    // panel again.
    click("Button3");
    auto *edit = child<QLineEdit>(w.get(), "AdvEdit1");
    edit->setText("  13900001111 ");
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(settings::read(settings::Tel_Tel), "13900001111");
    EXPECT_TRUE(child<QWidget>(w.get(), "Panel3")->isHidden());
    // The close button hides without saving.
    click("Button3");
    edit->setText("1");
    click("Button7");
    EXPECT_EQ(settings::read(settings::Tel_Tel), "13900001111");
}

TEST_F(Overall, PrintsTheZhtjTemplatesWithDatesAndBranch)
{
    shiftFixture();
    open(QDate(2026, 3, 1), QDate(2026, 3, 1));
    click("Button1");
    auto *print = child<QToolButton>(w.get(), "Button2");
    const QStringList names = {"zhtj2", "zhtj0", "zhtj1"};
    // The menu order is zhtj2, zhtj0, zhtj1, so runs[1] below is zhtj0. The reject stub is armed
    // again before each trigger because each print opens its own dialog.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(print->menu()->actions().at(i)->objectName(), names[i]);
        seam::modal([](QDialog *) { return int(QDialog::Rejected); });
        print->menu()->actions().at(i)->trigger();
    }
    const auto &runs = widgets::reportseam::runs();
    ASSERT_EQ(runs.size(), 3);
    EXPECT_EQ(runs[1].name, "report/zhtj0.rmf");
    // Dates reach the template as plain days without times, and the branch variable is only
    // checked for presence.
    EXPECT_EQ(runs[1].variables.value("rq1"), "2026-03-01");
    EXPECT_EQ(runs[1].variables.value("rq2"), "2026-03-01");
    EXPECT_TRUE(runs[1].variables.contains("分店"));
    EXPECT_EQ(runs[1].variables.value("营业总额"), "3094.00");
}

TEST_F(Overall, PresetsSetTheDatesAndQuery)
{
    shiftFixture();
    open(QDate(2026, 3, 2), QDate(2026, 3, 2));
    auto *presets = child<QToolButton>(w.get(), "SpeedButton1");
    QStringList captions;
    for (QAction *a : presets->menu()->actions())
        captions << a->text();
    EXPECT_EQ(captions, QStringList({"今天", "昨天", "本周", "本月", "本年", "所有"}));
    // The last preset spans 2000-01-01 to today and queries at once. The total shows without
    // Button1 and now includes the 03-01 records outside the opened 03-02 range.
    presets->menu()->actions().last()->trigger();
    EXPECT_EQ(child<QDateEdit>(w.get(), "DateTimePicker1")->date(), QDate(2000, 1, 1));
    EXPECT_EQ(child<QDateEdit>(w.get(), "DateTimePicker2")->date(), QDate::currentDate());
    EXPECT_EQ(shown("营业总额"), "3094.00");
}

} // namespace
