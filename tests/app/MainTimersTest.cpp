/*
 * Checks MainTimers, which arms the main window's timers and does their work: counted backup
 * ticks, the daily reminder dialog, birthday greetings through the SMS gateway, and caller-ID
 * polling. The fixture builds it with a factory of ManualTimer objects and a clock lambda. Each
 * test fires a timer with tick() and moves time by setting now. showNotice is replaced so popups
 * collect into notices. armAtStartup and armAtShow decide from settings and SystemParams which
 * timers run, and the TimerNTimer slots are also called directly, as a later start would. An
 * SmsSimulator stands in for the gateway, and its call log counts the sends.
 */
#include "app/MainTimers.h"
#include "Patience.h"
#include "app/TForm1.h"
#include "data/Session.h"
#include "devices/CallerId.h"
#include "devices/SmsGateway.h"
#include "devices/SmsSimulator.h"
#include "devices/TF_Tel.h"
#include "util/Dialogs.h"
#include "util/LunarCalendar.h"
#include "util/Settings.h"
#include "widgets/DataGrid.h"
#include "FakeModem.h"
#include "WindowTest.h"
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QToolButton>

using namespace kv;
using kv::app::MainTimers;
using kv::app::ManualTimer;
namespace seam = kv::ui::seam;

namespace {

// Fixed clock for the fixture; backup file names and birthday windows in these tests are derived
// from it.
const QDateTime Now(QDate(2026, 5, 17), QTime(9, 7, 30));

class MainTimersTest : public test::WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        // The user is set because the SMS records written by the greetings carry U_Name.
        data::session().CurrentUser = "admin";
        m_window = std::make_unique<QWidget>();
        // The timers are parented to m_window, so they are destroyed with it in TearDown.
        timers = new MainTimers(
            m_window.get(), [](QObject *parent) { return new ManualTimer(parent); }, [this] { return now; });
        timers->showNotice = [this](const QString &title, const QString &text) { notices << title + u'|' + text; };
    }
    void TearDown() override
    {
        m_window.reset();
        // The caller-ID box and the gateway are reset from settings so one test's simulators do
        // not carry into the next.
        devices::setCallerIdBox(nullptr);
        devices::installSmsGateway(devices::backendFromSettings());
        WindowTest::TearDown();
    }
    // The cast holds because the fixture's factory only makes ManualTimer objects.
    static void tick(app::MainTimer *t) { static_cast<ManualTimer *>(t)->tick(); }
    // kind goes into Member_Birthday_zt, where 0 is a solar and 1 a lunar birthday. Money 12.5
    // appears as 12.50 in greetings.
    void member(const char *id, const char *tel, const QString &birthday, int kind, const char *plate = "")
    {
        exec("insert into Member (Member_ID, Member_Name, Member_Tel, Member_Birthday, Member_Birthday_zt, Member_Skin,"
             " Member_Money, Member_xfje, Member_Integral) values (:v0, :v1, :v2, :v3, :v4, :v5, 12.5, 300, 40)",
             {id, QStringLiteral("车主") + id, tel, birthday, kind, QString::fromUtf8(plate)});
    }
    // The simulator is signed in with SkInit before use, and the SMS session gets the same account
    // and a birthday template with placeholders. Numbers in failing are refused by the simulator.
    devices::SmsSimulator *gateway(const QStringList &failing = {})
    {
        devices::SmsSimulator::Config c;
        c.accounts = {{"shop", "secret"}};
        c.balance = 1000;
        c.failingNumbers = failing;
        auto s = std::make_unique<devices::SmsSimulator>(c);
        devices::SmsSimulator *sim = s.get();
        devices::installSmsGateway(std::move(s));
        EXPECT_EQ(devices::smsGateway().SkInit("sim:1", "shop", "secret"), 0);
        data::SmsSession &sms = data::smsSession();
        sms.SmsUser = "shop";
        sms.SmsPassword = "secret";
        sms.SmsOnBirthday = true;
        sms.SmsBirthdayText = QStringLiteral("<会员姓名>，<生日日期>生日快乐！余额<卡内余额>");
        return sim;
    }
    // Each SkMultiSend line in the call log is one send call.
    static int sends(const devices::SmsSimulator *sim)
    {
        int n = 0;
        for (const QString &l : sim->callLog())
            n += l.startsWith("SkMultiSend ");
        return n;
    }

    QDateTime now = Now;
    MainTimers *timers = nullptr;
    QStringList notices;

private:
    std::unique_ptr<QWidget> m_window;
};

TEST_F(MainTimersTest, TheBackupTimerStartsOnlyWithItsSwitchAndHours)
{
    struct Case {
        bool on;
        int hours;
        bool active;
        int interval;
        int ticks;
    };
    // Switched off or zero hours leaves Timer2 stopped. Up to 596 hours the interval is the whole
    // period in ms, for example 596 × 3600000 = 2,145,600,000, which fits an int. 597 hours would
    // be 2,149,200,000, above 2,147,483,647, so the timer runs hourly and backupTicks counts the
    // hours instead.
    const Case cases[] = {
        {true, 0, false, 0, 0},          {false, 5, false, 0, 0},
        {true, 1, true, 3600000, 0},     {true, 596, true, 596 * 3600000, 0},
        {true, 597, true, 3600000, 597}, {true, 600, true, 3600000, 600},
    };
    for (const Case &c : cases) {
        settings::write(settings::F_Bf_Auto, c.on);
        settings::write(settings::F_Bf_Hours, c.hours);
        MainTimers t(nullptr, [](QObject *parent) { return new ManualTimer(parent); });
        t.armAtStartup();
        EXPECT_EQ(t.Timer2->isActive(), c.active) << c.hours;
        if (c.active) {
            EXPECT_EQ(t.Timer2->interval(), c.interval) << c.hours;
        }
        EXPECT_EQ(t.backupTicks(), c.ticks) << c.hours;
    }
}

TEST_F(MainTimersTest, SixHundredHoursBackUpAtTheSixHundredthHourlyTick)
{
    settings::write(settings::F_Bf_Auto, true);
    settings::write(settings::F_Bf_Hours, 600);
    settings::write(settings::F_Bf_Folder, "/backups");
    QStringList files;
    timers->backup = [&](const QString &file) { files << file; };
    timers->armAtStartup();
    // 599 hourly ticks write nothing. The 600th writes a file named from the folder and the
    // clock's year, month, day, hour and minute without zero padding, so 9:07 becomes 9_7.
    for (int i = 0; i < 599; ++i)
        tick(timers->Timer2);
    EXPECT_TRUE(files.isEmpty());
    tick(timers->Timer2);
    EXPECT_EQ(files, QStringList{"/backups/2026_5_17_9_7.Dat"});
    // The count starts again after a backup; another 600 ticks give a second file, and the timer
    // keeps running.
    for (int i = 0; i < 600; ++i)
        tick(timers->Timer2);
    EXPECT_EQ(files.size(), 2);
    EXPECT_TRUE(timers->Timer2->isActive());
}

TEST_F(MainTimersTest, ABackupIsWrittenBesideTheWindowAndAFailureOnlyLogs)
{
    QTemporaryDir dir;
    settings::write(settings::F_Bf_Auto, true);
    settings::write(settings::F_Bf_Hours, 2);
    // The folder is written with spaces around it, and the file still lands in the directory, so
    // the setting is trimmed.
    settings::write(settings::F_Bf_Folder, " " + dir.path() + " ");
    timers->armAtStartup();
    // backupFinished carries the error text as its second argument, empty on success.
    QSignalSpy done(timers, &MainTimers::backupFinished);
    tick(timers->Timer2);
    EXPECT_TRUE(timers->backupRunning()); // the window goes on meanwhile
    ASSERT_TRUE(done.wait(kv::test::PatienceMs));
    EXPECT_EQ(done.at(0).at(1).toString(), "");
    EXPECT_TRUE(QFile::exists(dir.filePath("2026_5_17_9_7.Dat")));
    EXPECT_EQ(count("Sys_Log"), 0);

    // A missing folder makes the backup fail; that is only written to Sys_Log, with no dialog, and
    // the timer stays armed.
    settings::write(settings::F_Bf_Folder, dir.filePath("missing"));
    tick(timers->Timer2);
    ASSERT_TRUE(done.wait(kv::test::PatienceMs));
    EXPECT_EQ(count("Sys_Log", "NR like '自动备份数据库失败：%'"), 1);
    EXPECT_TRUE(seam::shown().isEmpty());
    EXPECT_TRUE(timers->Timer2->isActive());
}

TEST_F(MainTimersTest, TheDailyReminderOpensOnceTickedAndTheButtonOpensItUnticked)
{
    settings::write(settings::F_Everyday_Everyday, false);
    timers->armAtShow();
    EXPECT_FALSE(timers->Timer1->isActive());
    settings::write(settings::F_Everyday_Everyday, true);
    timers->armAtShow();
    ASSERT_TRUE(timers->Timer1->isActive());
    EXPECT_EQ(timers->Timer1->interval(), 2000);
    // The setting is cleared after arming. The timer still opens the dialog with its box ticked,
    // and the setting is ticked again after the dialog closes.
    settings::write(settings::F_Everyday_Everyday, false);
    bool ticked = false;
    seam::modal([&](QDialog *d) {
        EXPECT_EQ(d->objectName(), "F_Everyday");
        ticked = test::WindowTest::child<QCheckBox>(d, "CheckBox2")->isChecked();
        return int(QDialog::Rejected);
    });
    tick(timers->Timer1);
    EXPECT_TRUE(ticked);
    EXPECT_TRUE(settings::read(settings::F_Everyday_Everyday));
    EXPECT_FALSE(timers->Timer1->isActive());
    tick(timers->Timer1); // once only
    EXPECT_EQ(seam::pending(), 0);

    app::TForm1 w;
    seam::modal([&](QDialog *d) {
        ticked = test::WindowTest::child<QCheckBox>(d, "CheckBox2")->isChecked();
        return int(QDialog::Rejected);
    });
    // The toolbar button in Panel1 opens the same dialog with the box left unticked.
    QToolButton *button = test::WindowTest::child<QWidget>(&w, "Panel1")->findChild<QToolButton *>("AdvShapeButton1");
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->isEnabled());
    button->click();
    EXPECT_FALSE(ticked);
}

TEST_F(MainTimersTest, BirthdayGreetingsAreMarkedOnlyWhenTheGatewayTookThem)
{
    // Birthdays up to three days ahead are due. Member 1 is one day ahead, with a trailing space
    // on the phone. Member 2 is two days ahead on the lunar calendar. Member 3 is today but
    // refused by the gateway, member 4 has no phone, member 5 is four days ahead, and member 6
    // already carries this year's mark.
    dm().SystemParams.MemberBirthday_Remind = 3;
    devices::SmsSimulator *sim = gateway({"13800000003"});
    member("0000001", "13800000001 ", "05-18", 0);
    member("0000002", "13800000002", LunarDateText(1, Now.date().addDays(2)), 1);
    member("0000003", "13800000003", "05-17", 0);       // the gateway refuses the number
    member("0000004", "  ", "05-19", 0);                 // no phone
    member("0000005", "13800000005", "05-21", 0);        // too far ahead
    exec("insert into Member (Member_ID, Member_Tel, Member_Birthday, SrSMS_ZT) values ('0000006', '1', '05-17', '2026')");

    timers->armAtStartup();
    ASSERT_TRUE(timers->Timer5->isActive());
    EXPECT_EQ(timers->Timer5->interval(), 7000);
    // With send code 7020 every send fails. The three due members with phones (1, 2, 3) get a
    // failure record, and only member 6 keeps a mark; Timer5 fires once and stops.
    sim->setSendCode(7020);
    tick(timers->Timer5);
    EXPECT_FALSE(timers->Timer5->isActive());
    EXPECT_EQ(count("SMS_Record", "zt like '余额不足！%' and bz = '生日提醒'"), 3);
    EXPECT_EQ(count("Member", "SrSMS_ZT = '2026'"), 1);

    sim->setSendCode(0);
    // With sends succeeding, members 1 and 2 are marked. Member 3, refused by the gateway, stays
    // unmarked and gets a second failure record. The greeting fills the name, the solar-prefixed
    // birthday and the balance to two decimals, and keeps the phone as stored.
    timers->Timer5Timer(); // the next start
    EXPECT_EQ(scalar("select string_agg(Member_ID, ',' order by Member_ID) from Member where SrSMS_ZT = '2026'").toString(),
              "0000001,0000002,0000006");
    EXPECT_EQ(scalar("select nr || '|' || Tel || '|' || zt || '|' || U_Name || '|' || sl from SMS_Record"
                     " where M_Name = '车主0000001' and zt = '发送完成！'")
                  .toString(),
              "车主0000001，公历05-18生日快乐！余额12.50|13800000001 |发送完成！|admin|1");
    EXPECT_EQ(count("SMS_Record", "M_Name = '车主0000003' and zt like '%发送失败的手机号：13800000003'"), 2);
    EXPECT_TRUE(sim->callLog().join('\n').contains("SkMultiSend 13800000001 "));
    EXPECT_FALSE(sim->callLog().join('\n').contains("SkMultiSend 13800000005"));

    // A third start sends only to member 3, because the others are marked.
    const int before = sends(sim);
    timers->Timer5Timer();
    EXPECT_EQ(sends(sim), before + 1); // only the refused number again
}

// Seven lead days across the year end: a birthday on 2 January greeted on 30 December is
// not greeted again on 1 January; its mark is the year of that birthday, so the next
// December greets it again. The same for a lunar birthday on that day, and for one past
// the lunar new year.
TEST_F(MainTimersTest, ABirthdayPastTheYearEndIsGreetedOnce)
{
    dm().SystemParams.MemberBirthday_Remind = 7;
    // The lunar new year is found by stepping day by day from mid-January until the lunar text
    // reads 01-01.
    QDate newYear(2027, 1, 15); // lunar new year: the first day of lunar 01-01 in early 2027
    while (LunarDateText(1, newYear) != "01-01")
        newYear = newYear.addDays(1);
    ASSERT_LT(newYear, QDate(2027, 3, 1));
    devices::SmsSimulator *sim = gateway();
    member("0000001", "13800000001", "01-02", 0);
    member("0000002", "13800000002", LunarDateText(1, QDate(2027, 1, 2)), 1);
    member("0000003", "13800000003", "01-02", 1); // lunar 01-02: the day after the lunar new year
    auto greetOn = [&](const QDate &day) {
        now = QDateTime(day, QTime(9, 0));
        const int before = sends(sim);
        timers->Timer5Timer();
        return sends(sim) - before;
    };
    auto marks = [&] {
        return scalar("select string_agg(Member_ID || ':' || coalesce(SrSMS_ZT, ''), ',' order by Member_ID) from Member")
            .toString();
    };
    // At the year's end, the solar and the lunar member whose birthdays fall within seven days are
    // greeted. Member 1's mark is the year of the birthday, the next year; member 2's is the lunar
    // year of the greeting day.
    EXPECT_EQ(greetOn(QDate(2026, 12, 30)), 2);
    EXPECT_EQ(marks(), "0000001:2027,0000002:" + QString::number(SolarToLunar(QDate(2026, 12, 30)).year) + ",0000003:");
    // On the next day the marks stop both from being greeted again.
    EXPECT_EQ(greetOn(QDate(2027, 1, 1)), 0);
    // Five days before the lunar new year, member 3's lunar 01-02 is six days ahead, so it is
    // greeted and marked with the next year.
    EXPECT_EQ(greetOn(newYear.addDays(-5)), 1);
    EXPECT_EQ(marks().section(',', 2), "0000003:2027");
    EXPECT_EQ(greetOn(newYear.addDays(1)), 0);
    // A year later member 1 is greeted again and its mark moves on by one year.
    greetOn(QDate(2027, 12, 30));
    EXPECT_EQ(marks().section(',', 0, 0), "0000001:2028");
    EXPECT_EQ(count("SMS_Record", "M_Name = '车主0000001' and zt = '发送完成！'"), 2);
}

TEST_F(MainTimersTest, WithoutAnAccountNothingIsSent)
{
    devices::SmsSimulator *sim = gateway();
    // With no SMS password, nothing is sent and no record is written.
    data::smsSession().SmsPassword.clear();
    member("0000001", "13800000001", "05-17", 0);
    timers->Timer5Timer();
    EXPECT_EQ(sends(sim), 0);
    EXPECT_EQ(count("SMS_Record"), 0);
}

TEST_F(MainTimersTest, EachCallIsRecordedAndAnnouncedAndAFailedInsertPollsOn)
{
    // The simulated caller-ID box has two lines.
    auto box = std::make_unique<devices::SimulatedCallerId>(2);
    devices::SimulatedCallerId *calls = box.get();
    devices::setCallerIdBox(std::move(box));
    timers->armAtStartup();
    // With Telephone off, armAtStartup leaves the box untouched and Timer4 stopped.
    EXPECT_FALSE(timers->Timer4->isActive()); // caller ID off
    EXPECT_TRUE(calls->calls().isEmpty());

    dm().SystemParams.Telephone = true;
    member("0000002", "13812345678", "", 0, "京A2");
    member("0000001", "0755-12345678", "", 0, "京A1");
    timers->armAtStartup();
    // Once enabled, the box is initialised and set to type 1, both line states start at 0, and
    // Timer4 polls every second.
    EXPECT_EQ(calls->calls(), QStringList({"SW_Init", "SW_SetType 1"}));
    EXPECT_EQ(timers->callerLines(), 2);
    EXPECT_EQ(timers->lineStates(), QVector<int>({0, 0}));
    ASSERT_TRUE(timers->Timer4->isActive());
    EXPECT_EQ(timers->Timer4->interval(), 1000);

    calls->ring(1, "12345678"); // both phones hold it: the first card number
    calls->ring(0, "");
    tick(timers->Timer4);
    EXPECT_EQ(notices, QStringList({"会员来电提示|陌生人来电：", "会员来电提示|会员：车主0000001\n电话：12345678\n车牌：京A1"}));
    EXPECT_EQ(scalar("select string_agg(M_id || '/' || M_Name || '/' || Tel_HM || '/' || cp_hm || '/' || Date_Time, ';'"
                     " order by id) from Tel_Record")
                  .toString(),
              "///" "/2026-05-17 09:07:30;0000001/车主0000001/12345678/京A1/2026-05-17 09:07:30");
    EXPECT_TRUE(timers->Timer4->isActive());

    // Renaming the table makes the record insert fail. The call is still announced and polling
    // goes on; that call is not stored, so three rows remain.
    exec("alter table Tel_Record rename to Tel_Record_gone");
    calls->ring(0, "99999");
    tick(timers->Timer4);
    EXPECT_EQ(notices.last(), "会员来电提示|陌生人来电：99999");
    EXPECT_TRUE(timers->Timer4->isActive());
    exec("alter table Tel_Record_gone rename to Tel_Record");
    calls->ring(0, "13812345678");
    tick(timers->Timer4);
    EXPECT_EQ(notices.last(), "会员来电提示|会员：车主0000002\n电话：13812345678\n车牌：京A2");
    EXPECT_EQ(count("Tel_Record"), 3);

    // The call list shows them.
    devices::TF_Tel list;
    test::WindowTest::child<QPushButton>(&list, "Button1")->click();
    auto *grid = test::WindowTest::child<widgets::DataGrid>(&list, "DBGridEh1");
    // The call list's Button1 shows today's calls only. The rows carry the fixture's clock, so
    // none show until they are moved to the current time.
    EXPECT_EQ(grid->model()->rowCount(), 0); // today is not the day of the calls
    exec("update Tel_Record set Date_Time = :v0", {QDateTime::currentDateTime().toString("yyyy-MM-dd HH:mm:ss")});
    test::WindowTest::child<QPushButton>(&list, "Button1")->click();
    EXPECT_EQ(grid->model()->rowCount(), 3);
}

TEST_F(MainTimersTest, ACallOnTheModemIsRecordedAnnouncedAndListed)
{
    test::FakeModem modem;
    ASSERT_FALSE(modem.slave.isEmpty());
    // The fake modem's terminal is linked under the program directory, and that path is set as the
    // caller-ID port.
    const QString link = programDir() + "/modem";
    ASSERT_TRUE(QFile::link(modem.slave, link));
    settings::write(settings::CallerID_Port, link);
    devices::installCallerId();
    dm().SystemParams.Telephone = true;
    member("0000001", "13812345678", "", 0, "京A1");
    // The clock is set to the real time so the stored call falls on today and the call list shows
    // it.
    now = QDateTime::currentDateTime();
    timers->armAtStartup();
    // Arming sends ATZ, then AT+VCID=1, to switch on caller-ID reports.
    EXPECT_EQ(modem.receivedUntil("AT+VCID=1\r"), QByteArray("ATZ\rAT+VCID=1\r"));
    modem.send("\r\nRING\r\n\r\nDATE = 1216\r\nTIME = 0930\r\nNMBR = 13812345678\r\n\r\nRING\r\n");
    // Timer4 is ticked repeatedly until the modem's lines have arrived and produced a notice.
    test::waitUntil([&] {
        tick(timers->Timer4);
        return !notices.isEmpty();
    });
    EXPECT_EQ(notices, QStringList{"会员来电提示|会员：车主0000001\n电话：13812345678\n车牌：京A1"});
    EXPECT_EQ(count("Tel_Record", "M_id = '0000001' and Tel_HM = '13812345678' and cp_hm = '京A1'"), 1);
    devices::TF_Tel list;
    test::WindowTest::child<QPushButton>(&list, "Button1")->click();
    auto *grid = test::WindowTest::child<widgets::DataGrid>(&list, "DBGridEh1");
    ASSERT_EQ(grid->model()->rowCount(), 1);
    EXPECT_EQ(grid->model()->text(0, QStringLiteral("cp_hm")), "京A1");
}

// A start on a day with something of each kind: the reminder lists it, the greeting
// goes once.
TEST_F(MainTimersTest, ADayAtTheDesk)
{
    // Member 1's birthday is due within three days, and member 2's insurance date is today with a
    // daily reminder set. The reminder lists the birthday, insurance and daily kinds in that
    // order, and one greeting is sent.
    dm().SystemParams.MemberBirthday_Remind = 3;
    devices::SmsSimulator *sim = gateway();
    QTemporaryDir dir;
    exec("insert into Member (Member_ID, Member_Name, Member_Tel, Member_Birthday, Member_Birthday_zt) values"
         " ('0000001', '王一', '13800000001', '05-18', 0), ('0000002', '李二', '13800000002', '', 0)");
    exec("insert into M_CarBasic (M_ID, M_CarNO, InsuranceDate) values ('0000002', '京A2', '2026-05-17')");
    exec("insert into Member_Remind (Member_ID, Remind_Type, Remind_DateTime, Remind_bz, Remind_Content)"
         " values ('0000002', 1, '2025-01-01 08:00', '08:00', '打电话')");
    QStringList kinds;
    seam::modal([&](QDialog *d) {
        auto *grid = test::WindowTest::child<widgets::DataGrid>(d, "DBGridEh1");
        for (int r = 0; r < grid->model()->rowCount(); ++r)
            kinds << grid->model()->text(r, QStringLiteral("lx"));
        return int(QDialog::Rejected);
    });
    timers->armAtStartup();
    timers->armAtShow();
    tick(timers->Timer1);
    tick(timers->Timer5);
    EXPECT_EQ(kinds, QStringList({"会员生日提醒", "保险到期提醒", "每日提醒"}));
    EXPECT_EQ(sends(sim), 1);
    EXPECT_EQ(count("SMS_Record", "bz = '生日提醒' and Tel = '13800000001'"), 1);

    // A second MainTimers stands for the next program start; the mark left by the first greeting
    // stops a second send.
    MainTimers next(nullptr, [](QObject *parent) { return new ManualTimer(parent); }, [this] { return now; });
    next.armAtStartup();
    tick(next.Timer5);
    EXPECT_EQ(sends(sim), 1);
}

} // namespace
