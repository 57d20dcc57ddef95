/*
 * Drives the upload window end to end against the fixture's fake upload server and a real shop
 * database. Each test builds a form with makeForm, acts through the form's named child widgets or
 * by calling its slots directly, and checks up to three outputs: the remote calls the fake
 * recorded, the log lines without their time stamps, and the messages the dialog seam collected.
 * Tables and tableLog give the four tables' upload order and each table's expected log block.
 * BlockingServer replaces the HTTP connector through dm.setConnector when a test needs an upload
 * held open. Settings are written before makeForm because creating the form connects right away,
 * as the connect counts and the empty call lists show.
 */
#include "UploadFixture.h"
#include "Patience.h"
#include "upload/TUpdate.h"
#include "upload/LogText.h"
#include <QTextBlock>
#include <QTextDocument>
#include <QSemaphore>
#include <QSystemTrayIcon>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QCoreApplication>
#include <atomic>

using namespace kv;
using namespace kv::test;
using upload::TForm1;

namespace {

// Thirty-nine dashes: the line that opens and closes each table's block in the log.
const QString Rule(39, u'-');

// For one table: the remote method, then the log texts for its start, its row-count prefix, its
// error prefix and its completion.
struct TableTexts {
    const char *method, *start, *count, *error, *done;
};
// Listed in the order the upload sends them; tests that look a table up by index rely on this
// order.
const TableTexts Tables[] = {
    {"Update_member", "开始上传会员信息记录", "本地会员信息记录数：", "上传会员信息记录出错：", "上传会员信息记录完成"},
    {"Update_Account", "开始上传会员交费汇总信息记录", "本地会员交费汇总信息记录数：",
     "上传会员交费汇总信息记录出错：", "上传会员交费汇总信息记录完成"},
    {"Update_Consumption", "开始上传会员消费信息记录", "本地会员消费信息记录数：", "上传会员消费信息记录出错：",
     "上传会员消费信息记录完成"},
    {"Update_Account_FKJL", "开始上传会员交费信息记录", "本地会员交费信息记录数：", "上传会员交费信息记录出错：",
     "上传会员交费信息记录完成"},
};

// The log of one table's upload.
QStringList tableLog(const TableTexts &t, int rows, const QString &error = QString())
{
    // Five lines: the rule, the start text, the count prefix with the row number appended, then
    // either the completion text or the error prefix followed by the error, and the closing rule.
    // Only a null error means success, so an empty but non-null error yields the bare error
    // prefix. For example, 0 rows and no error give the count prefix followed by "0" and then the
    // completion text.
    return {Rule, QString::fromUtf8(t.start), QString::fromUtf8(t.count) + QString::number(rows),
            error.isNull() ? QString::fromUtf8(t.done) : QString::fromUtf8(t.error) + error, Rule};
}

QStringList uploadMethods()
{
    // The four table uploads in order, then End_rq, which the failure tests show is left out when
    // any table fails.
    return {"Update_member", "Update_Account", "Update_Consumption", "Update_Account_FKJL", "End_rq"};
}

} // namespace

TEST_F(UploadTest, ADayWithoutRowsStillMakesTheFourCallsWithEmptyPacketsAndCloses)
{
    auto f = makeForm();
    ASSERT_TRUE(uploadDay(*f, QDate(2030, 1, 2)));

    // Even with nothing to send, each table gets its call and End_rq closes the day.
    EXPECT_EQ(uploadCalls(), uploadMethods());
    for (const auto &t : Tables) {
        SCOPED_TRACE(t.method);
        const auto calls = fake.callsOf(t.method);
        ASSERT_EQ(calls.size(), 1);
        const QJsonArray p = calls[0].parameters;
        // Packet, day and a third parameter; only the first two are checked here.
        ASSERT_EQ(p.size(), 3);
        EXPECT_EQ(p[1].toString(), u"2030-01-02");
        const upload::DataPacket packet = upload::XmlPacketEncoder().decode(p[0].toString());
        EXPECT_EQ(packet.rowCount(), 0);
        // An empty packet still declares its columns.
        EXPECT_FALSE(packet.fields.isEmpty());
        // Basic authorization built from the user and password the fixture stored, with the
        // password deciphered from its enciphered setting.
        EXPECT_EQ(calls[0].authorization, "Basic " + QByteArray("shop:pw").toBase64());
    }

    QStringList want{QStringLiteral("连接服务器成功！"), QStringLiteral("打开本地数据库成功！")};
    for (const auto &t : Tables)
        want << tableLog(t, 0);
    // The log holds exactly the connect and open lines and then the four blocks, each with a count
    // of 0.
    EXPECT_EQ(log(*f), want);
    EXPECT_TRUE(ui::seam::messages().contains(QStringLiteral("开始上传数据，上传内容请查看上传日志！")));
    // After the run the tray no longer animates, its tooltip reports the last success, and the
    // upload button is enabled again.
    EXPECT_FALSE(f->animating());
    EXPECT_TRUE(f->trayIcon()->toolTip().startsWith(QStringLiteral("移动客户端数据上传\n上次上传成功：")))
        << f->trayIcon()->toolTip().toStdString();
    EXPECT_TRUE(child<QPushButton>(*f, "Button5")->isEnabled());
}

TEST_F(UploadTest, AFailingTableIsLoggedAndTheNextOneStillGoes)
{
    struct Case {
        int table;
        std::function<void(FakeUploadServer &)> setUp;
        QString logged;
    };
    // Each case makes one table fail in a different way: an answer with text the log must carry, a
    // server-side fault, an HTTP 401, and a dropped connection. logged holds the text expected
    // after the error prefix, or null when only the prefix is checked.
    const QList<Case> cases{
        {1, [](FakeUploadServer &s) { s.answer("Update_Account", {"X", 1}); }, "X"},
        {0, [](FakeUploadServer &s) { s.fail("Update_member", QStringLiteral("会员表已锁定")); },
         QStringLiteral("会员表已锁定")},
        {3, [](FakeUploadServer &s) { s.status("Update_Account_FKJL", 401); }, QString()},
        // The packet was read and the answer lost: sent once, an error, no closing call.
        {2, [](FakeUploadServer &s) { s.dropAfterReading("Update_Consumption"); },
         QStringLiteral("服务器没有应答（连接已断开）")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(Tables[c.table].method);
        // A fresh server for each case, with the port setting pointed at it before makeForm, so
        // calls from earlier cases cannot mix in.
        FakeUploadServer server;
        ASSERT_TRUE(server.start());
        settings::write(settings::Android_Port, server.portText());
        c.setUp(server);
        auto f = makeForm();
        ASSERT_TRUE(uploadDay(*f, QDate(2030, 1, 2)));

        QStringList calls;
        for (const QString &m : server.methods())
            if (m != u"EchoString" && m != u"GetSearchData")
                calls << m;
        // Every table is still tried, but the day is not reported complete.
        QStringList tried = uploadMethods();
        tried.removeAll("End_rq");
        // All four tables are tried in order, but End_rq is missing because one of them failed.
        EXPECT_EQ(calls, tried);
        const QStringList lines = log(*f);
        for (int i = 0; i < 4; ++i) {
            const QString error = QString::fromUtf8(Tables[i].error);
            const bool failed = i == c.table;
            // Found by the table's start text. The result line is two lines further down, after
            // the count line.
            const int at = lines.indexOf(QString::fromUtf8(Tables[i].start));
            ASSERT_GE(at, 0);
            ASSERT_LT(at + 2, lines.size());
            if (failed && !c.logged.isNull())
                EXPECT_EQ(lines[at + 2], error + c.logged);
            else if (failed)
                EXPECT_TRUE(lines[at + 2].startsWith(error)) << lines[at + 2].toStdString();
            else
                EXPECT_EQ(lines[at + 2], QString::fromUtf8(Tables[i].done));
        }
    }
}

TEST_F(UploadTest, ServerTextIsLoggedOnOneShortLineWithoutControlCharacters)
{
    // An escape sequence, a bell, a CR LF pair and a right-to-left override, followed by 5000
    // filler characters to go past the line limit.
    const QString noisy = QStringLiteral("bad\x1b[31mtext\u0007\r\nmore\u202e") + QString(5000, u'y');
    fake.answer("Update_Account", {noisy, 1});
    // Clear_Data's answer also holds control characters, and its message must show them removed.
    fake.answer("Clear_Data", {QStringLiteral("无\u0007权\x1b限"), 1});
    auto f = makeForm();
    ASSERT_TRUE(uploadDay(*f, QDate(2030, 1, 2)));
    ui::seam::expectMessage(QStringLiteral("保存出错！无权限"));
    // Button6 sends Clear_Data; its answer ends up as the second message.
    child<QPushButton>(*f, "Button6")->click();

    const QString error = QString::fromUtf8(Tables[1].error);
    const QStringList lines = log(*f);
    const int at = lines.indexOf(QString::fromUtf8(Tables[1].start));
    ASSERT_GE(at, 0);
    const QString line = lines.value(at + 2);
    // The escape and bell characters are dropped while the printable "[31m" stays, and the CR LF
    // pair becomes a single space.
    EXPECT_TRUE(line.startsWith(error + QStringLiteral("bad[31mtext moreyyy"))) << line.left(80).toStdString();
    // The document block still includes the time stamp, so the length limit is checked on the full
    // line as shown.
    const QString full = child<QPlainTextEdit>(*f, "Memo1")->document()->findBlockByNumber(at + 2).text();
    EXPECT_LE(full.size(), upload::MaxLogLine);
    for (const QString &l : lines)
        for (QChar ch : l)
            EXPECT_FALSE(ch.category() == QChar::Other_Control || ch.category() == QChar::Other_Format)
                << l.left(80).toStdString();
    // Index 1, because the upload's start message is the first one.
    EXPECT_EQ(ui::seam::messages().value(1), QStringLiteral("保存出错！无权限"));
}

namespace {
// The columns as the upload server knows them.
const QStringList AccountColumns = QStringLiteral(
    "id Member_ID Date_Time YS SS YH Card_Money Package_Money XJ CZK XYK DJQ DJ_ID BZ NR U_Name Staff_Name tcje "
    "tcbz Consumption_ZT Consumption_Integral CpNO Temp_M_Name Temp_M_Tel Temp_M_Add hkzt Chain_ID Chain_Name").split(u' ');
const QStringList ConsumptionColumns = QStringLiteral(
    "id Member_ID Date_Time T_ID T_Name zt dj sl tcyg sycs Consumption_id CpNO U_name Member_Package_id Chain_ID "
    "Chain_Name").split(u' ');
const QStringList PaymentColumns = QStringLiteral(
    "id Member_ID Date_Time SS YH DJ_ID BZ XJ CZK XYK DJQ NR U_Name Consumption_ZT Fk_zt Chain_ID Chain_Name").split(u' ');
} // namespace

TEST_F(UploadTest, PacketsCarryExactlyTheDaysRowsUnderTheShopsColumnNames)
{
    const QString member = "insert into Member (Member_ID, Member_Name, Member_Tel, Member_Card_Type, Member_JoinDate) "
                           "values (:v0, :v1, :v2, :v3, :v4)";
    // Two members joined on the uploaded day, one with only a date and one with a time, and a
    // third on the following day.
    exec(member, {"0000001", QStringLiteral("张三"), "13800000001", QStringLiteral("金卡"), "2024-05-06"});
    exec(member, {"0000002", QStringLiteral("李四"), "13800000002", QStringLiteral("银卡"), "2024-05-06 10:00"});
    exec(member, {"0000003", QStringLiteral("王五"), "13800000003", QStringLiteral("金卡"), "2024-05-07"});
    const QString account = "insert into Member_Account (Member_ID, Date_Time, YS, DJ_ID, NR) values (:v0, :v1, :v2, :v3, :v4)";
    // Two bills fall on the day. One is a minute before the day starts and one is exactly at the
    // next midnight, so both bounds of the day are exercised.
    exec(account, {"0000001", "2024-05-06 09:30", "12.34", "20240506093000", QStringLiteral("洗车")});
    exec(account, {"0000002", "2024-05-06 18:00", "100", "20240506180000", QStringLiteral("充值")});
    exec(account, {"0000001", "2024-05-05 23:59", "1", "20240505235900", ""});
    exec(account, {"0000001", "2024-05-07 00:00", "2", "20240507000000", ""});
    const QString item = "insert into Member_Consumption (Member_ID, Date_Time, T_ID, T_Name, zt, dj, sl) "
                         "values (:v0, :v1, :v2, :v3, 1, :v4, 1)";
    // One consumption row and one payment row fall on the day; the other row of each lies on a
    // later date.
    exec(item, {"0000001", "2024-05-06 09:30", "00001", QStringLiteral("精洗"), "12.34"});
    exec(item, {"0000001", "2024-05-16 09:30", "00001", QStringLiteral("精洗"), "12.34"});
    const QString payment = "insert into Member_Account_FKJL (Member_ID, Date_Time, SS, DJ_ID) values (:v0, :v1, :v2, :v3)";
    exec(payment, {"0000002", "2024-05-06 18:00", "100", "20240506180000"});
    exec(payment, {"0000002", "2024-06-06 18:00", "5", "20240606180000"});

    auto f = makeForm();
    ASSERT_TRUE(uploadDay(*f, QDate(2024, 5, 6)));
    ASSERT_EQ(uploadCalls(), uploadMethods());

    // Returns an empty packet when the method was never called. When it was called more than once,
    // only the first call is used, after the count expectation has already failed.
    auto packetOf = [&](const char *method) {
        const auto calls = fake.callsOf(method);
        EXPECT_EQ(calls.size(), 1);
        return calls.isEmpty() ? upload::DataPacket{} : upload::XmlPacketEncoder().decode(calls[0].parameters[0].toString());
    };
    auto names = [](const upload::DataPacket &p) {
        QStringList out;
        for (const auto &fd : p.fields)
            out << fd.name;
        return out;
    };

    const upload::DataPacket members = packetOf("Update_member");
    // The member packet carries the member columns under the server's names.
    EXPECT_EQ(names(members), (QStringList{"m_id", "m_name", "m_tel", "m_hylx", "rq"}));
    ASSERT_EQ(members.rowCount(), 2);
    EXPECT_EQ(members.value(0, "m_id").toString(), u"0000001");
    EXPECT_EQ(members.value(0, "m_name").toString(), QStringLiteral("张三"));
    EXPECT_EQ(members.value(0, "m_hylx").toString(), QStringLiteral("金卡"));
    EXPECT_EQ(members.value(1, "m_id").toString(), u"0000002");
    // A member who joined with a time keeps that time in rq.
    EXPECT_EQ(members.value(1, "rq").toString(), u"2024-05-06 10:00");

    struct TableCase {
        const char *method, *table;
        const QStringList *columns;
        int rows;
    };
    for (const TableCase &t : {TableCase{"Update_Account", "member_account", &AccountColumns, 2},
                               TableCase{"Update_Consumption", "member_consumption", &ConsumptionColumns, 1},
                               TableCase{"Update_Account_FKJL", "member_account_fkjl", &PaymentColumns, 1}}) {
        SCOPED_TRACE(t.method);
        const upload::DataPacket p = packetOf(t.method);
        // Every column of the table goes out, each spelled as the shop's schema spells it.
        EXPECT_EQ(p.fields.size(), count("information_schema.columns", "table_name = :v0", {t.table}));
        for (const QString &n : names(p))
            EXPECT_TRUE(t.columns->contains(n)) << n.toStdString();
        ASSERT_EQ(p.rowCount(), t.rows);
        for (int r = 0; r < p.rowCount(); ++r)
            EXPECT_TRUE(p.value(r, "Date_Time").toString().startsWith(u"2024-05-06"));
        EXPECT_EQ(fake.callsOf(t.method)[0].parameters[1].toString(), u"2024-05-06");
    }

    const upload::DataPacket bills = packetOf("Update_Account");
    const int ys = bills.indexOf("YS");
    ASSERT_GE(ys, 0);
    EXPECT_EQ(bills.fields[ys].name, u"YS");
    // A decimal column goes out as fixed with width 19 and 4 decimals, so the stored 12.34 reads
    // back as 12.3400.
    EXPECT_EQ(bills.fields[ys].type, upload::PacketField::Fixed);
    EXPECT_EQ(bills.fields[ys].width, 19);
    EXPECT_EQ(bills.fields[ys].decimals, 4);
    EXPECT_EQ(bills.value(0, "YS").toString(), u"12.3400");
    EXPECT_EQ(bills.value(0, "NR").toString(), QStringLiteral("洗车"));
    EXPECT_EQ(bills.fields[bills.indexOf("id")].type, upload::PacketField::Int32);

    const QStringList lines = log(*f);
    // Each logged count matches the rows its packet carried.
    EXPECT_TRUE(lines.contains(QStringLiteral("本地会员信息记录数：2")));
    EXPECT_TRUE(lines.contains(QStringLiteral("本地会员交费汇总信息记录数：2")));
    EXPECT_TRUE(lines.contains(QStringLiteral("本地会员消费信息记录数：1")));
    EXPECT_TRUE(lines.contains(QStringLiteral("本地会员交费信息记录数：1")));
}

namespace {
// A server whose member upload waits until the test lets it go.
class BlockingServer : public upload::ServerMethods {
public:
    // entered tells the test that Update_member has begun. release lets the call return; if it is
    // never released, the call returns on its own once the patience runs out.
    QSemaphore entered, release;
    // Atomic because the upload thread increments them while the test thread reads them.
    std::atomic<int> memberCalls{0}, endCalls{0};
    QString EchoString(const QString &v) override { return v; }
    QString ReverseString(const QString &v) override { return v; }
    int GetSearchData(const QString &, QString &) override { return 1; }
    int ExecSQLStr(const QString &, QString &) override { return 0; }
    int Update_User(const QString &, const QString &, QString &) override { return 0; }
    int Update_member(const QString &, const QString &, QString &) override
    {
        ++memberCalls;
        entered.release();
        release.tryAcquire(1, kv::test::PatienceMs);
        return 0;
    }
    int Update_Account_FKJL(const QString &, const QString &, QString &) override { return 0; }
    int Update_Consumption(const QString &, const QString &, QString &) override { return 0; }
    int Update_Account(const QString &, const QString &, QString &) override { return 0; }
    int Clear_Data(QString &) override { return 0; }
    int End_rq(QString &) override
    {
        ++endCalls;
        return 0;
    }
    int Get_use(QString &, QString &, QString &) override { return 0; }
    int Get_End_rq(QString &, QString &) override { return 0; }
};
} // namespace

TEST_F(UploadTest, ATimerTickWhileAnUploadRunsStartsNoSecondOne)
{
    auto server = std::make_shared<BlockingServer>();
    int connects = 0;
    // Every connect the form makes goes through here and gets the same blocking server.
    dm.setConnector([&](const upload::ServerAddress &) {
        ++connects;
        return server;
    });
    auto f = makeForm();
    // Creating the form connects once.
    ASSERT_EQ(connects, 1);
    QSignalSpy done(f.get(), &TForm1::uploadFinished);
    ui::seam::expectMessage(QStringLiteral("开始上传数据，上传内容请查看上传日志！"));
    child<QPushButton>(*f, "Button5")->click();
    ASSERT_TRUE(server->entered.tryAcquire(1, kv::test::PatienceMs));
    ASSERT_TRUE(f->uploading());
    // Pressing upload connects again before the run starts.
    EXPECT_EQ(connects, 2);
    // The tray shows the upload while it runs.
    EXPECT_TRUE(waitUntil([&] { return f->animating(); }));
    EXPECT_EQ(f->trayIcon()->toolTip(), QStringLiteral("正在上传数据"));

    // A tick and a second press while the member call is held must neither connect nor start a
    // run.
    f->Timer1Timer();
    f->Button5Click();
    EXPECT_EQ(connects, 2); // no reconnect under the running upload
    // The buttons that would start other work stay disabled while the upload runs.
    EXPECT_FALSE(child<QPushButton>(*f, "Button5")->isEnabled());
    EXPECT_FALSE(child<QPushButton>(*f, "Button1")->isEnabled());
    EXPECT_FALSE(child<QPushButton>(*f, "Button2")->isEnabled());

    server->release.release();
    ASSERT_TRUE(done.wait(test::PatienceMs));
    EXPECT_EQ(server->memberCalls.load(), 1);
    // Exactly one run: the member call once and End_rq once.
    EXPECT_EQ(server->endCalls.load(), 1);

    // Once it has ended the next tick uploads again.
    server->release.release();
    f->Timer1Timer();
    // The tick after the run reconnects, which makes the third connect.
    EXPECT_EQ(connects, 3);
    ASSERT_TRUE(done.count() > 1 || done.wait(test::PatienceMs));
    EXPECT_EQ(server->memberCalls.load(), 2);
    EXPECT_TRUE(child<QPushButton>(*f, "Button5")->isEnabled());
}

TEST_F(UploadTest, TheTimerRunsOnlyOnAPositiveNumberOfMinutesThatFits)
{
    struct Case {
        const char *time;
        int interval; // 0: off
    };
    // Minutes times 60000 must fit in an int. 35791 gives 2,147,460,000, below 2,147,483,647,
    // while 35792 gives 2,147,520,000 and turns the timer off. Zero, negative, empty and
    // non-numeric times turn it off as well.
    for (const Case c : {Case{"60", 3600000}, Case{"1", 60000}, Case{"0", 0}, Case{"abc", 0}, Case{"", 0},
                         Case{"-5", 0}, Case{"35791", 35791 * 60000}, Case{"35792", 0}, Case{"99999999", 0}}) {
        SCOPED_TRACE(c.time);
        settings::write(settings::Android_Time, QString::fromLatin1(c.time));
        auto f = makeForm();
        // The form arms the timer only once the shop database has opened.
        ASSERT_TRUE(log(*f).contains(QStringLiteral("打开本地数据库成功！"))) << log(*f).join(u'\n').toStdString();
        EXPECT_EQ(f->timer()->isActive(), c.interval > 0);
        if (c.interval > 0) {
            EXPECT_EQ(f->timer()->interval(), c.interval);
        }
    }
}

TEST_F(UploadTest, TheShopDatabaseIsGivenTimeToAnswerAfterBoot)
{
    // One failed open at the start costs the day's timed uploads: a server still busy with
    // a machine's start gets far longer than a window's two seconds.
    {
        // The block scope ends this handle before removeDatabase runs; Qt warns when a connection
        // that is still referenced is removed.
        QSqlDatabase db = upload::shopConnection(QStringLiteral("slow start"), conStr());
        // The options are split on ';', so the setting must appear as an entry of its own.
        EXPECT_TRUE(db.connectOptions().split(u';').contains(QStringLiteral("connect_timeout=30")))
            << db.connectOptions().toStdString();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("slow start"));
}

TEST_F(UploadTest, SavingTheTimeChecksItAndArmsTheTimer)
{
    struct Case {
        const char *text;
        bool saved;
        int interval;
    };
    auto f = makeForm();
    // Rejected: empty, non-numeric, negative, and too large for the millisecond interval. " 30 "
    // is saved trimmed as 30 minutes, which is 1,800,000 ms, and "0" is saved with the timer off.
    for (const Case c : {Case{"", false, 0}, Case{"abc", false, 0}, Case{"-1", false, 0}, Case{"99999", false, 0},
                         Case{" 30 ", true, 1800000}, Case{"0", true, 0}}) {
        SCOPED_TRACE(c.text);
        ui::seam::clear();
        // Reset before each case, so a rejected save can be seen to leave the earlier value in
        // place.
        settings::write(settings::Android_Time, QStringLiteral("7"));
        child<QLineEdit>(*f, "Edit3")->setText(QString::fromLatin1(c.text));
        ui::seam::expectMessage(c.saved ? QStringLiteral("保存完成！") : QStringLiteral("请输入正确的时间！"));
        child<QPushButton>(*f, "Button4")->click();
        EXPECT_EQ(ui::seam::messages(),
                  QStringList{c.saved ? QStringLiteral("保存完成！") : QStringLiteral("请输入正确的时间！")});
        EXPECT_EQ(settings::read(settings::Android_Time),
                  c.saved ? QString::fromLatin1(c.text).trimmed() : QStringLiteral("7"));
        // The timer is checked only for entries that were saved.
        if (c.saved) {
            EXPECT_EQ(f->timer()->isActive(), c.interval > 0);
            if (c.interval > 0) {
                EXPECT_EQ(f->timer()->interval(), c.interval);
            }
        }
    }
}

TEST_F(UploadTest, UntickedUploadConnectsToNothing)
{
    settings::write(settings::Android_Run, false);
    auto f = makeForm();
    // With Run off, the form makes no remote call at all, not even the connection check.
    EXPECT_TRUE(fake.calls().isEmpty());
    EXPECT_FALSE(f->timer()->isActive());
    EXPECT_TRUE(log(*f).isEmpty());
    EXPECT_FALSE(child<QPushButton>(*f, "Button1")->isEnabled());
    EXPECT_FALSE(child<QPushButton>(*f, "Button2")->isEnabled());
    ui::seam::expectMessage(QStringLiteral("服务器未连接，请先连接服务器！"));
    // Without a connection, the upload button reports that the server is not connected instead of
    // starting.
    child<QPushButton>(*f, "Button5")->click();
    EXPECT_EQ(ui::seam::messages(), QStringList{QStringLiteral("服务器未连接，请先连接服务器！")});
    EXPECT_FALSE(f->uploading());

    // Ticking the box writes Run and frees the server buttons.
    child<QCheckBox>(*f, "CheckBox1")->click();
    EXPECT_TRUE(settings::read(settings::Android_Run));
    EXPECT_TRUE(child<QPushButton>(*f, "Button1")->isEnabled());
}

TEST_F(UploadTest, WithTheUploadSwitchedOffNoTimerRunsAndNoTickReachesTheServer)
{
    struct Case {
        const char *name;
        bool runAtStart;
    };
    // Switching off before the form is created and switching off while the timer runs must end in
    // the same state.
    for (const Case c : {Case{"unticked at start", false}, Case{"unticked while running", true}}) {
        SCOPED_TRACE(c.name);
        ui::seam::clear();
        fake.clear();
        settings::write(settings::Android_Run, c.runAtStart);
        auto f = makeForm();
        auto *box = child<QCheckBox>(*f, "CheckBox1");
        if (c.runAtStart) {
            ASSERT_TRUE(f->timer()->isActive());
            box->click();
            EXPECT_FALSE(settings::read(settings::Android_Run));
            EXPECT_FALSE(f->timer()->isActive()); // at once, not at the next start
        }
        ASSERT_FALSE(box->isChecked());
        // Drops the calls made at start, so the tick below is checked on its own.
        fake.clear();
        // Saving the time writes it but arms nothing.
        child<QLineEdit>(*f, "Edit3")->setText(QStringLiteral("1"));
        ui::seam::expectMessage(QStringLiteral("保存完成！"));
        child<QPushButton>(*f, "Button4")->click();
        EXPECT_EQ(ui::seam::messages().value(0), QStringLiteral("保存完成！"));
        EXPECT_EQ(settings::read(settings::Android_Time), u"1");
        EXPECT_FALSE(f->timer()->isActive());
        // A tick that comes all the same connects to nothing and sends nothing.
        f->Timer1Timer();
        EXPECT_FALSE(f->uploading());
        EXPECT_TRUE(fake.calls().isEmpty()) << fake.methods().join(u' ').toStdString();
    }
}

TEST_F(UploadTest, ABillBookedDuringAnUploadReachesNoneOfTheRunsPackets)
{
    const QString day = QStringLiteral("2024-05-06");
    // Books one bill for a member on the day: a member row plus one row in each of the three bill
    // tables.
    auto bill = [&](const char *member, const char *bill) {
        exec("insert into Member (Member_ID, Member_Name, Member_Tel, Member_Card_Type, Member_JoinDate) "
             "values (:v0, :v1, '', '', :v2)",
             {member, member, day + " 09:00"});
        exec("insert into Member_Account (Member_ID, Date_Time, YS, DJ_ID) values (:v0, :v1, 10, :v2)",
             {member, day + " 09:30", bill});
        exec("insert into Member_Consumption (Member_ID, Date_Time, T_ID, T_Name, zt, dj, sl) "
             "values (:v0, :v1, '00001', 'x', 1, 10, 1)",
             {member, day + " 09:30"});
        exec("insert into Member_Account_FKJL (Member_ID, Date_Time, SS, DJ_ID) values (:v0, :v1, 10, :v2)",
             {member, day + " 09:30", bill});
    };
    bill("0000001", "20240506093000");
    // The shop books the next bill while the upload sends its second kind.
    fake.beforeAnswer("Update_Account", [&] { bill("0000002", "20240506093100"); });
    auto f = makeForm();
    ASSERT_TRUE(uploadDay(*f, QDate(2024, 5, 6)));
    ASSERT_EQ(uploadCalls(), uploadMethods());

    struct Kind {
        const char *method, *memberColumn;
    };
    for (const Kind k : {Kind{"Update_member", "m_id"}, Kind{"Update_Account", "Member_ID"},
                         Kind{"Update_Consumption", "Member_ID"}, Kind{"Update_Account_FKJL", "Member_ID"}}) {
        SCOPED_TRACE(k.method);
        const auto calls = fake.callsOf(k.method);
        ASSERT_EQ(calls.size(), 1);
        const upload::DataPacket p = upload::XmlPacketEncoder().decode(calls[0].parameters[0].toString());
        QStringList members;
        for (int row = 0; row < p.rowCount(); ++row)
            members << p.value(row, QString::fromLatin1(k.memberColumn)).toString();
        // Every packet holds only the first member, including the packets sent after the second
        // member was booked.
        EXPECT_EQ(members, QStringList{"0000001"});
    }
}

TEST_F(UploadTest, TheMobileLoginIsReadFromTheServerAtStart)
{
    upload::DataPacket users;
    users.fields = {{"u_name", upload::PacketField::String, 50, 0}, {"u_mm", upload::PacketField::String, 50, 0}};
    users.rows << QVariantList{QStringLiteral("店长"), "1234"};
    // The login read is answered with an encoded one-row user packet.
    fake.answer("GetSearchData", {upload::XmlPacketEncoder().encode(users), 0});
    auto f = makeForm();
    const auto calls = fake.callsOf("GetSearchData");
    ASSERT_EQ(calls.size(), 1);
    // The login is read with exactly this query.
    EXPECT_EQ(calls[0].parameters[0].toString(), u"select * from Users");
    EXPECT_EQ(child<QLineEdit>(*f, "Edit4")->text(), QStringLiteral("店长"));
    EXPECT_EQ(child<QLineEdit>(*f, "Edit5")->text(), u"1234");
    // The password field hides its text.
    EXPECT_EQ(child<QLineEdit>(*f, "Edit5")->echoMode(), QLineEdit::Password);
}

TEST_F(UploadTest, WithoutAServerNothingUploadsAndTheFailuresAreLogged)
{
    // Stopped before the form starts, so the form's first connect fails.
    fake.stop();
    auto f = makeForm();
    // The connect failure comes first, and the database still opens.
    EXPECT_EQ(log(*f), (QStringList{QStringLiteral("连接失败，请检查IP和端口号是否正确！"),
                                    QStringLiteral("打开本地数据库成功！")}));
    // Upload, clear and login saving each refuse with the same message while no connection exists.
    for (const char *button : {"Button5", "Button6", "Button7"}) {
        ui::seam::expectMessage(QStringLiteral("服务器未连接，请先连接服务器！"));
        child<QPushButton>(*f, button)->click();
    }
    EXPECT_EQ(ui::seam::messages(), QStringList(3, QStringLiteral("服务器未连接，请先连接服务器！")));
    // A tick without a connection logs the same text instead of uploading.
    f->Timer1Timer();
    EXPECT_EQ(log(*f).last(), QStringLiteral("服务器未连接，请先连接服务器！"));
    EXPECT_FALSE(f->uploading());
}

TEST_F(UploadTest, AFailedReconnectIsLoggedAndStartsNothing)
{
    auto f = makeForm();
    ASSERT_EQ(log(*f).first(), QStringLiteral("连接服务器成功！"));
    fake.status("EchoString", 401); // the server now refuses the login
    // Pressing upload reconnects first, and the refused check ends it there.
    child<QPushButton>(*f, "Button5")->click();
    EXPECT_EQ(log(*f).last(), QStringLiteral("连接服务器失败！"));
    EXPECT_FALSE(f->uploading());
    EXPECT_TRUE(uploadCalls().isEmpty());
    // Not even the upload start message appears, since the run never began.
    EXPECT_TRUE(ui::seam::messages().isEmpty());
}

TEST_F(UploadTest, TestingTheServerChecksTheAddressFirst)
{
    auto f = makeForm();
    // Listening on port 0 picks a free port; closing it again leaves a port where nothing listens.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    const QString deadPort = QString::number(closed.serverPort());
    closed.close();
    struct Case {
        QString host, port, message;
    };
    // The cases are an empty host, a blank port, a host padded with spaces that must be trimmed,
    // and the closed port.
    for (const Case &c : {Case{"", "1", QStringLiteral("请输入服务器IP！")},
                          Case{" 127.0.0.1 ", " ", QStringLiteral("请输入端口号！")},
                          Case{" 127.0.0.1 ", fake.portText(), QStringLiteral("测试成功，连接正常！")},
                          Case{"127.0.0.1", deadPort, QStringLiteral("连接失败，请检查IP和端口号是否正确！")}}) {
        SCOPED_TRACE(c.message.toStdString());
        ui::seam::clear();
        child<QLineEdit>(*f, "Edit1")->setText(c.host);
        child<QLineEdit>(*f, "Edit2")->setText(c.port);
        ui::seam::expectMessage(c.message);
        child<QPushButton>(*f, "Button2")->click();
        EXPECT_EQ(ui::seam::messages(), QStringList{c.message});
        ASSERT_FALSE(ui::seam::shown().isEmpty());
        // Every outcome is shown under the same caption.
        EXPECT_EQ(ui::seam::shown().last().caption, QStringLiteral("系统信息"));
    }
}

TEST_F(UploadTest, SavingTheServerWritesTheAddressAndTheLoginEnciphered)
{
    // Cleared so that the values checked below can only come from the save.
    settings::write(settings::Android_ServerIP, QString());
    settings::write(settings::Android_User, QString());
    settings::write(settings::Android_Pass, QString());
    auto f = makeForm();
    child<QLineEdit>(*f, "Edit1")->setText(" 127.0.0.1 ");
    // Spaces around the host and port must be trimmed before they are stored.
    child<QLineEdit>(*f, "Edit2")->setText(" " + fake.portText() + " ");
    child<QLineEdit>(*f, "Edit6")->setText("desk");
    child<QLineEdit>(*f, "Edit7")->setText("top secret");
    ui::seam::expectMessage(QStringLiteral("保存成功，请重启本软件！"));
    child<QPushButton>(*f, "Button1")->click();
    EXPECT_EQ(ui::seam::messages(), QStringList{QStringLiteral("保存成功，请重启本软件！")});
    EXPECT_EQ(settings::read(settings::Android_ServerIP), u"127.0.0.1");
    EXPECT_EQ(settings::read(settings::Android_Port), fake.portText());
    EXPECT_EQ(settings::read(settings::Android_User), u"desk");
    const QString stored = settings::read(settings::Android_Pass);
    // The stored password must not contain the plain text, yet it must decipher back to it with
    // the settings key.
    EXPECT_FALSE(stored.contains("secret"));
    EXPECT_EQ(DecipherText(stored, settings::cipherKey()), u"top secret");
    // The connect used the saved login.
    EXPECT_EQ(fake.calls().last().authorization, "Basic " + QByteArray("desk:top secret").toBase64());
}

TEST_F(UploadTest, AnOlderPlainServerPasswordIsTriedOnceAfterARefusalAndThenStoredEnciphered)
{
    const QString enciphered = EncipherText(QStringLiteral("888888"), settings::cipherKey());
    struct Case {
        const char *name;
        QString stored;
        QByteArray accepted; // the login the server takes
        const char *logged;
        int echoes;          // connection checks the server saw
        QString storedAfter; // "" = enciphered 888888 anew
    } cases[] = {
        {"plain, right", "888888", "shop:888888", "连接服务器成功！", 2, ""},
        {"enciphered, right", enciphered, "shop:888888", "连接服务器成功！", 1, enciphered},
        {"plain, wrong", "888888", "shop:other", "连接失败，请检查IP和端口号是否正确！", 2, "888888"},
    };
    // A plain stored password the server accepts costs two connection checks, because the
    // deciphered attempt is refused first, and it is then stored enciphered. An enciphered one
    // needs one check and stays as it is. A plain one the server refuses also costs two checks and
    // stays as stored.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        fake.clear();
        // The fake accepts only this Basic login and refuses all others.
        fake.requireAuthorization("Basic " + c.accepted.toBase64());
        // "888888" as an older installation stored it; it also deciphers to "qu".
        settings::write(settings::Android_Pass, c.stored);
        auto f = makeForm();
        EXPECT_EQ(log(*f).value(0), QString::fromUtf8(c.logged));
        // The echo count shows how many logins were tried: one with the stored value as
        // deciphered, and a second with it as plain text.
        EXPECT_EQ(fake.callsOf("EchoString").size(), c.echoes);
        const QString after = settings::read(settings::Android_Pass);
        // An empty storedAfter means a fresh encipherment whose exact text is not fixed, so it is
        // checked by deciphering.
        if (c.storedAfter.isEmpty()) {
            EXPECT_NE(after, u"888888");
            EXPECT_EQ(DecipherText(after, settings::cipherKey()), u"888888");
        } else {
            EXPECT_EQ(after, c.storedAfter);
        }
    }
    // Saving the server unchanged keeps what is stored.
    fake.clear();
    settings::write(settings::Android_Pass, QStringLiteral("888888"));
    fake.requireAuthorization("Basic " + QByteArray("shop:888888").toBase64());
    auto f = makeForm();
    // Written plain again after the start has re-enciphered it, so the enciphered value checked
    // below must come from the save.
    settings::write(settings::Android_Pass, QStringLiteral("888888"));
    ui::seam::clear();
    ui::seam::expectMessage(QStringLiteral("保存成功，请重启本软件！"));
    child<QPushButton>(*f, "Button1")->click();
    EXPECT_EQ(ui::seam::messages(), QStringList{QStringLiteral("保存成功，请重启本软件！")});
    EXPECT_EQ(DecipherText(settings::read(settings::Android_Pass), settings::cipherKey()), u"888888");
}

TEST_F(UploadTest, ClearingAndTheMobileLoginShowTheServersAnswer)
{
    auto f = makeForm();
    fake.answer("Clear_Data", {QStringLiteral("无权限"), 1});
    ui::seam::expectMessage(QStringLiteral("保存出错！无权限"));
    child<QPushButton>(*f, "Button6")->click();
    // A success answer follows and gives the plain completion message.
    fake.answer("Clear_Data", {"", 0});
    ui::seam::expectMessage(QStringLiteral("保存完成！"));
    child<QPushButton>(*f, "Button6")->click();
    // Padded text, which must reach Update_User trimmed.
    child<QLineEdit>(*f, "Edit4")->setText(" boss ");
    child<QLineEdit>(*f, "Edit5")->setText(" 8888 ");
    ui::seam::expectMessage(QStringLiteral("保存完成！"));
    child<QPushButton>(*f, "Button7")->click();
    EXPECT_EQ(ui::seam::messages(), (QStringList{QStringLiteral("保存出错！无权限"), QStringLiteral("保存完成！"),
                                                 QStringLiteral("保存完成！")}));
    const auto user = fake.callsOf("Update_User");
    ASSERT_EQ(user.size(), 1);
    // The trimmed name and password, with an empty third parameter.
    EXPECT_EQ(user[0].parameters, (QJsonArray{"boss", "8888", ""}));
}

TEST_F(UploadTest, ClosingHidesToTheTrayAndOnlyTheTrayMenuEndsIt)
{
    auto f = makeForm();
    f->show();
    // Escape hides the window to the tray, or minimises it where no tray exists so the window can
    // still be reached.
    QTest::keyClick(f.get(), Qt::Key_Escape);
    if (f->trayAvailable())
        EXPECT_FALSE(f->isVisible());
    else
        EXPECT_TRUE(f->isMinimized()); // no tray: it stays reachable
    f->showNormal();
    f->close(); // the close box does the same
    if (f->trayAvailable())
        EXPECT_FALSE(f->isVisible());
    else
        EXPECT_TRUE(f->isMinimized());

    // The quit question is answered no, so the form must stay.
    ui::seam::answer(false);
    f->N2Click();
    ASSERT_EQ(ui::seam::shown().size(), 1);
    EXPECT_EQ(ui::seam::shown()[0].text, QStringLiteral("是否要退出数据上传程序？"));
    EXPECT_EQ(ui::seam::shown()[0].caption, QStringLiteral("系统提示"));
    // N1Click brings the window back, visible and not minimised.
    f->N1Click();
    EXPECT_TRUE(f->isVisible());
    EXPECT_FALSE(f->isMinimized());
}

TEST_F(UploadTest, NoConnectionStringMeansNoWindow)
{
    // Empty and whitespace-only connection strings both refuse to create the window.
    for (const char *input : {"", "  \n\t"}) {
        upload::TForm1 f(dm);
        EXPECT_FALSE(f.FormCreate(QString::fromUtf8(input)));
    }
}

TEST_F(UploadTest, AShopDatabaseThatDoesNotOpenIsLogged)
{
    data::ConnectionSettings s;
    s.server = clusterServer();
    s.database = QStringLiteral("no_such_database");
    upload::TForm1 f(dm);
    ASSERT_TRUE(f.FormCreate(s.toString()));
    f.FormShow();
    const QStringList lines = log(f);
    // The connect line plus the failure line.
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("打开本地数据库失败！"))) << lines[1].toStdString();
    // The failure line carries more than the prefix: the reason follows it.
    EXPECT_GT(lines[1].size(), QStringLiteral("打开本地数据库失败！").size());
    // The timer stays off when the shop database did not open.
    EXPECT_FALSE(f.timer()->isActive());

    // The upload thread on such a database sends nothing, not even the closing call.
    auto *t = new upload::TUpdate;
    t->Server = dm.server();
    t->rq = "2024-05-06";
    t->Con_Str = s.toString();
    QStringList threadLog;
    bool ended = false;
    QObject guard;
    // Queued to a guard object on the test thread, so the lambdas run there during waitUntil's
    // event loop, and the connections end when guard goes out of scope.
    QObject::connect(t, &upload::TUpdate::log, &guard, [&](const QString &l) { threadLog << l; }, Qt::QueuedConnection);
    QObject::connect(t, &QThread::finished, &guard, [&] { ended = true; }, Qt::QueuedConnection);
    fake.clear();
    t->start();
    ASSERT_TRUE(waitUntil([&] { return ended; }));
    // Exactly one line, the open failure, and no remote call at all.
    ASSERT_EQ(threadLog.size(), 1);
    EXPECT_TRUE(threadLog[0].startsWith(QStringLiteral("打开本地数据库失败！")));
    EXPECT_TRUE(fake.calls().isEmpty());
}

TEST_F(UploadTest, ATickAfterAFailedReconnectConnectsAgainAndUploadsAndTheTraySaysWhen)
{
    auto f = makeForm();
    ASSERT_EQ(log(*f).first(), QStringLiteral("连接服务器成功！"));
    // The server is away at one tick: the reconnect fails and the tray says so.
    fake.status("EchoString", 503);
    f->Timer1Timer();
    EXPECT_EQ(log(*f).last(), QStringLiteral("连接服务器失败！"));
    EXPECT_FALSE(f->uploading());
    EXPECT_TRUE(f->trayIcon()->toolTip().startsWith(QStringLiteral("移动客户端数据上传\n上次上传失败：")))
        << f->trayIcon()->toolTip().toStdString();

    // Back at the next tick: that tick connects again and the day goes up.
    fake.answer("EchoString", {"Fernhop"});
    QSignalSpy done(f.get(), &TForm1::uploadFinished);
    f->Timer1Timer();
    ASSERT_TRUE(f->uploading());
    // Allows up to a minute for the whole run.
    ASSERT_TRUE(done.wait(60000));
    EXPECT_EQ(uploadCalls(), uploadMethods());
    const QString tip = f->trayIcon()->toolTip();
    EXPECT_TRUE(tip.contains(QStringLiteral("\n上次上传成功：") + QDate::currentDate().toString("yyyy-MM-dd")))
        << tip.toStdString();
    // The earlier failure stays in the tooltip beside the new success.
    EXPECT_TRUE(tip.contains(QStringLiteral("\n上次上传失败："))) << tip.toStdString();

    // A run that is not complete counts as a failure too.
    fake.clear();
    fake.fail("Update_member", QStringLiteral("忙"));
    const QString before = tip;
    f->Timer1Timer();
    // done.count() > 1 covers a second finish that arrived before the wait began.
    ASSERT_TRUE(done.count() > 1 || done.wait(60000));
    // With a failed table, End_rq is left out and the tooltip counts the run as a failure.
    EXPECT_FALSE(uploadCalls().contains("End_rq"));
    EXPECT_TRUE(f->trayIcon()->toolTip().contains(QStringLiteral("\n上次上传失败：")));
}

TEST_F(UploadTest, TheConnectProbeRunsOffTheWindowsThreadAndTheWindowGoesOn)
{
    auto f = makeForm();
    // A server that answers only once the window has shown it still takes events.
    QSemaphore gate;
    std::atomic<bool> onGuiThread{true};
    // Records whether the connect ran on the GUI thread and holds it until the window's checks
    // have run. A null server after 20 s means the gate was never opened.
    dm.setConnector([&](const upload::ServerAddress &a) {
        onGuiThread = QThread::currentThread() == qApp->thread();
        if (!gate.tryAcquire(1, 20000))
            return std::shared_ptr<upload::ServerMethods>();
        return upload::Tdm::httpConnect(a);
    });
    bool sawBusyWindow = false;
    // Runs from the event loop while the connect is still held, which can only happen if the click
    // keeps the window's events going.
    QTimer::singleShot(0, f.get(), [&] {
        // While the form is connecting, the test and upload buttons are both disabled.
        sawBusyWindow = f->connecting() && !child<QPushButton>(*f, "Button2")->isEnabled()
                        && !child<QPushButton>(*f, "Button5")->isEnabled();
        // A second press and a tick meanwhile start nothing.
        child<QPushButton>(*f, "Button2")->click();
        f->Timer1Timer();
        gate.release();
    });
    ui::seam::expectMessage(QStringLiteral("测试成功，连接正常！"));
    child<QPushButton>(*f, "Button2")->click();
    // The connect ran on a thread other than the window's.
    EXPECT_FALSE(onGuiThread.load());
    EXPECT_TRUE(sawBusyWindow);
    // Exactly one message: the second press and the tick added nothing.
    EXPECT_EQ(ui::seam::messages(), QStringList{QStringLiteral("测试成功，连接正常！")});
    EXPECT_TRUE(child<QPushButton>(*f, "Button2")->isEnabled());
    // The tick during the connect started no upload.
    EXPECT_FALSE(f->uploading());
}
