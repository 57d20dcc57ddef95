/*
 * These tests drive the SMS windows against an in-process gateway simulator. They cover sign-in
 * and the stored account, the switches and templates, number lists built from members, the checks,
 * custom and group sends with the log rows they write, password change, the send preview, and text
 * and Excel import. SetUp installs a fresh simulator and resets the SMS session. A test that sends
 * must therefore either sign in through TF_SMS or call SkInit and fill the session itself. Message
 * boxes and dialogs go through the seam, which records the texts shown and is scripted with
 * expectMessage, answer and modal.
 */
#include "TestDb.h"
#include "data/Session.h"
#include "devices/SmsGateway.h"
#include "devices/SmsSend.h"
#include "devices/SmsSimulator.h"
#include "sms/SmsLinks.h"
#include "sms/TF_SMS.h"
#include "sms/TF_SMS_Excel.h"
#include "sms/TF_SMS_Pass.h"
#include "sms/TF_SMS_Txt.h"
#include "sms/TF_Send_SMS.h"
#include "sms/TF_Send_SMS_QF.h"
#include "util/Dialogs.h"
#include "util/Gbk.h"
#include "util/Settings.h"
#include "util/StringCipher.h"
#include "widgets/DataGrid.h"
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <xlsxwriter.h>

using namespace kv;
using namespace kv::sms;
namespace seam = kv::ui::seam;

namespace {

class SmsWindow : public test::DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        data::session().CurrentUser = "bob";
        // Resets the session so that no sign-in carries over from an earlier test.
        data::smsSession() = data::SmsSession{};
        devices::SmsSimulator::Config c;
        // The simulator knows one account and refuses one word; every gateway call lands in its
        // call log.
        c.accounts = {{"shop", "secret"}};
        c.balance = 1234;
        c.refusedWords = {"发票"};
        auto s = std::make_unique<devices::SmsSimulator>(c);
        sim = s.get();
        devices::installSmsGateway(std::move(s));
        // Two server lists: index 0 has one server and index 1 has two, and the chosen index
        // decides what SMS_Net stores.
        settings::write(settings::SMS_NetList0, "sim:1");
        settings::write(settings::SMS_NetList1, "sim:2;sim:3");
        // Status bar text is captured so the sign-in status can be checked.
        setStatusPanel([this](const QString &t) { status = t; });
        data::TRmoHelper::setGlobal(&helper());
    }
    void TearDown() override
    {
        setStatusPanel({});
        data::TRmoHelper::setGlobal(nullptr);
        DbTest::TearDown();
    }
    template <class T> T *w(QWidget &win, const char *name)
    {
        // A missing child fails the test but still returns null, which click skips.
        T *c = win.findChild<T *>(QString::fromLatin1(name));
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    void click(QWidget &win, const char *name)
    {
        if (QAbstractButton *b = w<QAbstractButton>(win, name))
            b->click();
    }
    void type(QWidget &win, const char *name, const QString &text)
    {
        QLineEdit *e = w<QLineEdit>(win, name);
        // Cleared first so the typed keys replace the old text.
        e->clear();
        // Keys for plain text; the test library types no Chinese.
        bool ascii = true;
        for (QChar c : text)
            ascii = ascii && c.unicode() < 0x80;
        if (ascii)
            QTest::keyClicks(e, text);
        else
            e->setText(text);
    }
    void signIn(TF_SMS &f)
    {
        type(f, "AdvEdit1", "shop");
        type(f, "AdvEdit2", "secret");
        seam::expectMessage("登录成功！");
        click(f, "Button1");
    }
    QStringList sends() const
    {
        QStringList out;
        // A multi-send is logged as its name, a space, the numbers and the text; cutting the
        // 12-character prefix leaves "numbers text".
        for (const QString &l : sim->callLog())
            if (l.startsWith("SkMultiSend "))
                out.append(l.mid(12));
        return out;
    }
    devices::SmsSimulator *sim = nullptr;
    QString status;
};

TEST_F(SmsWindow, AWrongPasswordStoresNothing)
{
    TF_SMS f;
    f.FormCreate();
    type(f, "AdvEdit1", "shop");
    type(f, "AdvEdit2", "wrong");
    seam::expectMessage("密码错误，请重新输入！");
    click(f, "Button1");
    // A refused sign-in stores nothing: SMS_SYS stays empty, SMS_Net unset and the session without
    // a user.
    EXPECT_EQ(seam::messages(), QStringList{"密码错误，请重新输入！"});
    EXPECT_EQ(scalar("select SMS_Name||SMS_Pass from SMS_SYS").toString(), "");
    EXPECT_EQ(settings::read(settings::SMS_Net), "");
    EXPECT_TRUE(data::smsSession().SmsUser.isEmpty());
}

TEST_F(SmsWindow, ASignInStoresTheAccountEncipheredAndTheServerList)
{
    TF_SMS f;
    f.FormCreate();
    // Index 1 picks the second server list, which is saved as net 1 and as SMS_Net "sim:2;sim:3".
    w<QComboBox>(f, "AdvComboBox1")->setCurrentIndex(1);
    signIn(f);
    EXPECT_EQ(seam::messages(), QStringList{"登录成功！"});
    const QString stored = scalar("select SMS_Pass from SMS_SYS").toString();
    EXPECT_NE(stored, "secret");
    // The password is stored only in its enciphered form under settings::cipherKey() and deciphers
    // back to what was typed.
    EXPECT_TRUE(IsEnciphered(stored, settings::cipherKey()));
    EXPECT_EQ(DecipherText(stored, settings::cipherKey()), "secret");
    EXPECT_EQ(scalar("select SMS_Name||':'||net from SMS_SYS").toString(), "shop:1");
    EXPECT_EQ(settings::read(settings::SMS_Net), "sim:2;sim:3");
    EXPECT_EQ(w<QLabel>(f, "Label5")->text(), "123条");
    EXPECT_EQ(status, "短信用户登录成功;剩余条数:123条");
    EXPECT_EQ(data::smsSession().SmsUser, "shop");
    EXPECT_EQ(data::smsSession().SmsPassword, "secret");
    EXPECT_EQ(data::smsSession().SmsNetwork, 1);
    // Opening again shows the account deciphered.
    TF_SMS g;
    g.FormCreate();
    EXPECT_EQ(w<QLineEdit>(g, "AdvEdit2")->text(), "secret");
    // The window fills in the deciphered password but shows it in password echo mode.
    EXPECT_EQ(w<QLineEdit>(g, "AdvEdit2")->echoMode(), QLineEdit::Password);
}

TEST_F(SmsWindow, AnOlderPlainPasswordIsTriedOnceAfterARefusalAndThenStoredEnciphered)
{
    devices::SmsSimulator::Config c;
    c.accounts = {{"shop", "888888"}};
    auto s = std::make_unique<devices::SmsSimulator>(c);
    sim = s.get();
    devices::installSmsGateway(std::move(s));
    // "888888" as an older installation stored it; it also deciphers to "qu".
    exec("update SMS_SYS set SMS_Name='shop', SMS_Pass='888888'");
    TF_SMS f;
    f.FormCreate();
    seam::expectMessage("登录成功！");
    // With no password typed, the stored one is tried deciphered first and refused, then tried as
    // plain text: two SkInit calls, after which it is rewritten enciphered.
    click(f, "Button1");
    EXPECT_EQ(seam::messages(), QStringList{"登录成功！"});
    EXPECT_EQ(sim->callLog().filter("SkInit").size(), 2);
    const QString stored = scalar("select SMS_Pass from SMS_SYS").toString();
    EXPECT_NE(stored, "888888");
    EXPECT_EQ(DecipherText(stored, settings::cipherKey()), "888888");
    EXPECT_EQ(data::smsSession().SmsPassword, "888888");

    // A password the operator typed is never tried another way.
    seam::clear();
    exec("update SMS_SYS set SMS_Pass='888888'");
    TF_SMS g;
    g.FormCreate();
    type(g, "AdvEdit2", "wrong");
    const int before = sim->callLog().filter("SkInit").size();
    seam::expectMessage("密码错误，请重新输入！");
    click(g, "Button1");
    EXPECT_EQ(seam::messages(), QStringList{"密码错误，请重新输入！"});
    // A typed password is tried once only, and the stored plain value is left unchanged.
    EXPECT_EQ(sim->callLog().filter("SkInit").size(), before + 1);
    EXPECT_EQ(scalar("select SMS_Pass from SMS_SYS").toString(), "888888");
}

TEST_F(SmsWindow, EmptyAccountOrPasswordIsRefusedBeforeTheGateway)
{
    TF_SMS f;
    f.FormCreate();
    seam::expectMessage("用户名称不能为空,请重新输入！");
    click(f, "Button1");
    type(f, "AdvEdit1", "shop");
    seam::expectMessage("用户密码不能为空,请重新输入！");
    click(f, "Button1");
    EXPECT_EQ(seam::messages(), (QStringList{"用户名称不能为空,请重新输入！", "用户密码不能为空,请重新输入！"}));
    // Both empty-field checks come before any gateway call, so the call log stays empty.
    EXPECT_TRUE(sim->callLog().isEmpty());
}

TEST_F(SmsWindow, SwitchesAndTemplatesAreWrittenAndKeptInTheSession)
{
    TF_SMS f;
    f.FormCreate();
    click(f, "CheckBox3");
    click(f, "CheckBox1");
    // Each check box writes its column at once, CheckBox3 hyjf and CheckBox1 Auto_dl, while hysr
    // stays 0; the session flags follow.
    EXPECT_EQ(scalar("select hyjf||','||Auto_dl||','||hysr from SMS_SYS").toString(), "1,1,0");
    EXPECT_TRUE(data::smsSession().SmsOnPayment);
    EXPECT_TRUE(data::smsSession().AutoSignIn);
    QPlainTextEdit *memo = w<QPlainTextEdit>(f, "Memo2");
    memo->setPlainText("余额<卡内余额> & 谢谢");
    seam::expectMessage("短信内容中存在非法字符“&”，请修改后再保存！");
    click(f, "Button6");
    EXPECT_EQ(seam::messages().last(), "短信内容中存在非法字符“&”，请修改后再保存！");
    // The refused character is selected in the memo and nothing is saved.
    EXPECT_EQ(memo->textCursor().selectedText(), "&");
    EXPECT_EQ(scalar("select hyjf_nr from SMS_SYS").toString(), "");
    memo->setPlainText("  余额<卡内余额>谢谢  ");
    // The counter uses the trimmed text: 10 characters leave 50 of 60.
    EXPECT_EQ(w<QLabel>(f, "Label7")->text(), "您还可以输入50个字");
    seam::expectMessage("保存成功！");
    click(f, "Button6");
    EXPECT_EQ(seam::messages().last(), "保存成功！");
    // The trimmed template is kept both in SMS_SYS and in the session.
    EXPECT_EQ(scalar("select hyjf_nr from SMS_SYS").toString(), "余额<卡内余额>谢谢");
    EXPECT_EQ(data::smsSession().SmsPaymentText, "余额<卡内余额>谢谢");
    click(f, "Button7");
    EXPECT_TRUE(memo->toPlainText().isEmpty());
}

TEST_F(SmsWindow, TheGroupButtonTakesUsableMembersWithMobilePhones)
{
    exec("insert into Member (Member_ID, Member_Name, Member_Tel, Member_zt, Member_Pass) values "
         "('0000001','甲','13800138000 ',0,'hash'), ('0000002','乙','138001380001',0,''), "
         "('0000003','丙','01088888888',0,''), ('0000004','丁','',0,''), ('0000005','戊','13900139000',1,'')");
    TF_SMS f;
    f.FormCreate();
    click(f, "Button10");
    auto *grid = w<widgets::DataGrid>(f, "DBGridEh1");
    // Button10 lists the four members with Member_zt 0 and exposes no Member_Pass field.
    EXPECT_EQ(grid->model()->rowCount(), 4);
    EXPECT_EQ(grid->model()->fieldIndex("Member_Pass"), -1);
    click(f, "Button12");
    // Button12 takes only the valid mobile numbers of the listed rows, here the trimmed 11-digit
    // one, and brings the numbers tab to the front.
    EXPECT_EQ(w<QPlainTextEdit>(f, "Memo5")->toPlainText(), "13800138000");
    EXPECT_EQ(w<QLabel>(f, "Label12")->text(), "共有1个电话");
    EXPECT_EQ(w<QTabWidget>(f, "RzPageControl1")->currentWidget()->objectName(), "TabSheet3");
    click(f, "CheckBox6");
    // CheckBox6 narrows the list from four rows to three at once.
    EXPECT_EQ(grid->model()->rowCount(), 3);
    type(f, "AdvEdit3", "丙");
    click(f, "Button10");
    ASSERT_EQ(grid->model()->rowCount(), 1);
    grid->selectRow(0);
    // Button13 takes the selected row's phone even though it starts with 0.
    click(f, "Button13");
    EXPECT_EQ(w<QPlainTextEdit>(f, "Memo5")->toPlainText(), "01088888888");
}

TEST_F(SmsWindow, TheAdvancedQueryListsWhatTheMemberQuerySelectsOverAllMembers)
{
    exec("insert into Member (Member_ID, Member_Name, Member_Tel, Member_zt, Member_Pass, Member_Card_Type, "
         "Member_Money, Member_xfje, Member_Integral, Member_Birthday, Member_EndDate, Member_JoinDate, Member_Staff, "
         "Chain_Name, Member_bz) values "
         "('0000001','甲','13800138000',0,'hash','金卡',10,20,30,'05-01','2027-01-01','2026-01-02 10:00','小王','总店','vip'), "
         "('0000002','甲二','13900139000',1,'','金卡',10,20,30,'05-01','2027-01-01','2026-01-02','小王','总店','vip'), "
         "('0000003','乙','13700137000',0,'','银卡',10,20,30,'05-01','2027-01-01','2026-01-02','小王','总店','vip')");
    // Every column the member query's criteria name, as it names them.
    const QString conditions =
        " and Member.Member_ID ilike :v0 and Member_Name ilike :v1 and Member_Card_Type = :v2 and Member_Tel ilike :v3"
        " and Member_Money >= :v4 and Member_xfje > :v5 and Member_Integral = :v6 and Member_Birthday between :v7 and :v8"
        " and Member_EndDate between :v9 and :v10 and left(Member_JoinDate, 10) between :v11 and :v12"
        " and Member_Staff = :v13 and Chain_Name = :v14 and Member_bz ilike :v15";
    // The values bind to :v0..:v15 in list order; the join date is cut to ten characters, so
    // "2026-01-02 10:00" falls in January.
    const QVariantList params{"%000%", "%甲%", "金卡", "%1%", "10", "19", 30, "04-01", "06-01",
                              "2026-12-01", "2027-02-01", "2026-01-01", "2026-01-31", "小王", "总店", "%vip%"};
    bool cancel = false;
    // The opener gets a base that builds the list from conditions and parameters; returning
    // nullopt stands for a cancelled query.
    setMemberQueryOpener([&](QWidget *, const MemberQueryBase &base) -> std::optional<data::ListQuery> {
        if (cancel)
            return std::nullopt;
        return base(conditions, params);
    });
    TF_SMS f;
    f.FormCreate();
    auto *grid = w<widgets::DataGrid>(f, "DBGridEh1");
    ASSERT_TRUE(w<QPushButton>(f, "Button11")->isEnabled());
    click(f, "Button11");
    // Disabled members too: the query runs over all members.
    EXPECT_EQ(grid->model()->rowCount(), 2);
    // 0000003 fails the name and card type conditions; 0000002 is disabled but still listed.
    EXPECT_EQ(grid->model()->text(1, "Member_Name"), "甲二");
    EXPECT_EQ(grid->model()->fieldIndex("Member_Pass"), -1);
    click(f, "Button12");
    // Both numbers are valid mobiles and are joined one per line.
    EXPECT_EQ(w<QPlainTextEdit>(f, "Memo5")->toPlainText(), "13800138000\n13900139000");

    cancel = true;
    click(f, "Button11");
    EXPECT_EQ(grid->model()->rowCount(), 2); // a cancelled query keeps the list
    // The opener is global, so it is cleared for later tests.
    setMemberQueryOpener({});
}

TEST_F(SmsWindow, TheNumberCheckNamesAndSelectsTheFirstBadLine)
{
    TF_SMS f;
    f.FormCreate();
    seam::expectMessage("请输入发送短信手机号码！");
    // An empty list, a bad number and a clean list each give their own message; a 12-digit number
    // starting with 0 passes this check.
    click(f, "Button16");
    w<QPlainTextEdit>(f, "Memo5")->setPlainText("13800138000\n2380013800\n13900139000");
    seam::expectMessage("有非法的手机号[2380013800]，请修改后再发送短信！");
    click(f, "Button16");
    w<QPlainTextEdit>(f, "Memo5")->setPlainText("13800138000\n010888888888");
    seam::expectMessage("检查完成，所有手机号全部合法！");
    click(f, "Button16");
    EXPECT_EQ(seam::messages(), (QStringList{"请输入发送短信手机号码！", "有非法的手机号[2380013800]，请修改后再发送短信！",
                                             "检查完成，所有手机号全部合法！"}));
}

TEST_F(SmsWindow, ACustomSendOf120BytesGoesAt121ItAsks)
{
    TF_SMS f;
    f.FormCreate();
    signIn(f);
    seam::clear();
    w<QPlainTextEdit>(f, "Memo5")->setPlainText("13800138000\n13900139000");
    const QString text60(60, u'好');
    // Each of these characters takes 2 bytes in GBK, so 60 of them make exactly 120 bytes, which
    // are sent without a question.
    ASSERT_EQ(gbk::encode(text60).size(), 120);
    w<QPlainTextEdit>(f, "Memo6")->setPlainText(text60);
    click(f, "Button18");
    EXPECT_TRUE(seam::messages().isEmpty()) << seam::messages().join("|").toStdString();
    // Memo7 shows the result, and one custom record stores both numbers and the text under the
    // current user.
    EXPECT_EQ(w<QPlainTextEdit>(f, "Memo7")->toPlainText(), "发送完成！");
    EXPECT_EQ(count("SMS_Record", "Tel=:v0 and nr=:v1 and zt='发送完成！' and bz='自定义发送' and M_Name='' and U_Name='bob'",
                    {"13800138000\n13900139000", text60}),
              1);
    click(f, "Button19");
    w<QPlainTextEdit>(f, "Memo6")->setPlainText(text60 + "a");
    // One byte more asks first; answering no sends nothing and writes no record, so both counts
    // stay at 1.
    seam::answer(false);
    click(f, "Button18");
    EXPECT_EQ(seam::messages(), QStringList{"短信内容过长，可能会导致内容接收不全，是否继续?"});
    EXPECT_EQ(sends().size(), 1);
    EXPECT_EQ(count("SMS_Record"), 1);
}

TEST_F(SmsWindow, ARefusedWordIsShownAndSelected)
{
    TF_SMS f;
    f.FormCreate();
    signIn(f);
    seam::clear();
    QPlainTextEdit *memo = w<QPlainTextEdit>(f, "Memo6");
    memo->setPlainText("可开发票");
    seam::expectMessageContaining("(发票)");
    click(f, "Button17");
    // Button17 has the gateway check the text; the refusal names the word in parentheses, and the
    // window selects it in the memo.
    EXPECT_TRUE(seam::messages().value(0).contains("(发票)"));
    EXPECT_EQ(memo->textCursor().selectedText(), "发票");
    memo->setPlainText("欢迎光临");
    seam::expectMessage("检查完成，输入内容全部合法！");
    click(f, "Button17");
    EXPECT_EQ(seam::messages().last(), "检查完成，输入内容全部合法！");
}

TEST_F(SmsWindow, AGroupRowOfTheLogIsSentAgainWithItsOriginalText)
{
    data::smsSession().SmsUser = "shop";
    data::smsSession().SmsPassword = "secret";
    ASSERT_EQ(devices::smsGateway().SkInit("sim:1", "shop", "secret"), 0);
    // The log holds the text escaped, as a group send stores it.
    devices::recordSms("13800138000;13900139000", "会员%20您好%0a欢迎", "", "发送完成！", "会员群发");
    TF_SMS f;
    f.FormCreate();
    click(f, "Button20");
    auto *grid = w<widgets::DataGrid>(f, "DBGridEh2");
    ASSERT_EQ(grid->model()->rowCount(), 1);
    grid->selectRow(0);
    // Button22 opens the resend dialog with the text unescaped and the phone count; the script
    // clicks its Button1 to send, then returns Rejected.
    seam::modal([&](QDialog *d) {
        EXPECT_EQ(w<QPlainTextEdit>(*d, "Memo2")->toPlainText(), "会员 您好\n欢迎");
        EXPECT_EQ(w<QLabel>(*d, "Label2")->text(), "共有2个电话");
        click(*d, "Button1");
        return int(QDialog::Rejected);
    });
    seam::expectMessage("发送完成，请查看发送记录是否在发送中出现问题！");
    click(f, "Button22");
    // The centre receives the unescaped text, and the new record stores it escaped again, so two
    // rows match.
    EXPECT_EQ(sends(), QStringList{"13800138000;13900139000 会员 您好\n欢迎"});
    EXPECT_EQ(count("SMS_Record", "nr='会员%20您好%0a欢迎' and bz='会员群发'"), 2);
    EXPECT_EQ(grid->model()->rowCount(), 2); // the log shows the new row
}

TEST_F(SmsWindow, ACustomRowOfTheLogSplitsItsLines)
{
    data::smsSession().SmsUser = "shop";
    data::smsSession().SmsPassword = "secret";
    ASSERT_EQ(devices::smsGateway().SkInit("sim:1", "shop", "secret"), 0);
    TF_Send_SMS_QF q;
    // Numbers on separate lines, including a trailing newline, go out as one list joined with ";".
    q.setMessage("13800138000\n13900139000\n", "你好");
    seam::expectMessage("发送完成，请查看发送记录是否在发送中出现问题！");
    click(q, "Button1");
    EXPECT_EQ(sends(), QStringList{"13800138000;13900139000 你好"});
}

TEST_F(SmsWindow, ClearingTheLogAsksAndLogsTheDeletion)
{
    devices::recordSms("13800138000", "x", "", "发送完成！", "自定义发送");
    TF_SMS f;
    f.FormCreate();
    // Answering no keeps the log; answering yes deletes every record and writes one Sys_Log line
    // under the current user.
    seam::answer(false);
    click(f, "Button23");
    EXPECT_EQ(count("SMS_Record"), 1);
    seam::answer(true);
    click(f, "Button23");
    EXPECT_EQ(count("SMS_Record"), 0);
    EXPECT_EQ(count("Sys_Log", "NR='清除所有短信记录' and U_Name='bob'"), 1);
}

TEST_F(SmsWindow, GroupSendsChunksOfAHundredEachNumberOnce)
{
    data::smsSession().SmsUser = "shop";
    data::smsSession().SmsPassword = "secret";
    ASSERT_EQ(devices::smsGateway().SkInit("sim:1", "shop", "secret"), 0);
    QStringList all;
    QString list;
    for (int i = 0; i < 250; ++i) {
        all.append(QString::number(13800000000LL + i));
        // The numbers mix newlines and semicolons; 250 numbers go out in three chunks of at most
        // 100.
        list += all.last() + (i % 7 == 0 ? "\n" : ";");
    }
    TF_Send_SMS_QF q;
    q.setMessage(list, "周末 特惠");
    seam::expectMessage("发送完成，请查看发送记录是否在发送中出现问题！");
    click(q, "Button1");
    EXPECT_EQ(seam::messages().last(), "发送完成，请查看发送记录是否在发送中出现问题！");
    QStringList seen;
    for (const QString &s : sends()) {
        EXPECT_TRUE(s.endsWith(" 周末 特惠"));
        seen += s.section(u' ', 0, 0).split(u';');
    }
    EXPECT_EQ(sends().size(), 3);
    EXPECT_EQ(seen, all);
    // One record per chunk, each with the text escaped.
    EXPECT_EQ(count("SMS_Record", "bz='会员群发' and nr='周末%20特惠'"), 3);
}

TEST_F(SmsWindow, AGroupSendStopsWhenTheCentreEndsEverySessionAndLogsTheRestFailed)
{
    data::smsSession().SmsUser = "shop";
    data::smsSession().SmsPassword = "secret";
    ASSERT_EQ(devices::smsGateway().SkInit("sim:1", "shop", "secret"), 0);
    // Every send now returns SessionsClosed, so the first chunk ends the run.
    sim->setSendCode(devices::smscode::SessionsClosed);
    QStringList all;
    for (int i = 0; i < 250; ++i)
        all.append(QString::number(13800000000LL + i));
    TF_Send_SMS_QF q;
    q.setMessage(all.join(u';'), "周末特惠");
    const QString stop = devices::sendCodeText(devices::smscode::SessionsClosed);
    seam::expectMessage(stop + "请查看发送记录，稍后重发发送失败的手机号。");
    click(q, "Button1");
    EXPECT_EQ(sends().size(), 1); // the later chunks never went to the centre
    EXPECT_TRUE(stop.contains("断开连接"));
    EXPECT_EQ(seam::messages().last(), stop + "请查看发送记录，稍后重发发送失败的手机号。");
    // One row per chunk, each naming all its numbers failed, so the log can send them again.
    for (int chunk = 0; chunk < 3; ++chunk) {
        // Each chunk's record names the stop text and then all of that chunk's numbers as failed.
        const QString numbers = all.mid(chunk * 100, 100).join(u';');
        EXPECT_EQ(count("SMS_Record", "bz='会员群发' and Tel=:v0 and zt=:v1",
                        {numbers, stop + ";发送失败的手机号：" + numbers}),
                  1)
            << chunk;
    }
}

TEST_F(SmsWindow, GroupSendNeedsTheAccountAndTheContentRule)
{
    // Checks run in this order: numbers, content rule, account; SetUp left the session without an
    // account, so the last case stops there.
    TF_Send_SMS_QF q;
    q.setMessage("", "x");
    seam::expectMessage("发送手机号不能为空,请重新输入！");
    click(q, "Button1");
    q.setMessage("13800138000", "50% off");
    seam::expectMessage("短信内容中存在非法字符“%”，请修改后再保存！");
    click(q, "Button1");
    q.setMessage("13800138000", "ok");
    seam::expectMessage("短信用户名称或密码有问题，请设置后再发！");
    click(q, "Button1");
    EXPECT_EQ(seam::messages(), (QStringList{"发送手机号不能为空,请重新输入！", "短信内容中存在非法字符“%”，请修改后再保存！",
                                             "短信用户名称或密码有问题，请设置后再发！"}));
    EXPECT_TRUE(sends().isEmpty());
}

TEST_F(SmsWindow, PasswordChangeChecksThenStoresTheNewPasswordEnciphered)
{
    data::smsSession().SmsPassword = "secret";
    {
        TF_SMS_Pass p;
        type(p, "AdvEdit1", "secret");
        type(p, "AdvEdit2", "new1");
        type(p, "AdvEdit3", "new2");
        seam::expectMessage("两次输入的密码不相同，请重新输入！");
        click(p, "Button1");
        type(p, "AdvEdit1", "nope");
        type(p, "AdvEdit3", "new1");
        seam::expectMessage("原始密码不能正确，请重新输入！");
        click(p, "Button1");
        type(p, "AdvEdit1", "secret");
        seam::expectMessage("用户还未登录，请先登录！");
        click(p, "Button1"); // not signed in
        // The dialog closes as accepted even though nothing was changed.
        EXPECT_EQ(p.result(), QDialog::Accepted);
    }
    EXPECT_EQ(seam::messages(), (QStringList{"两次输入的密码不相同，请重新输入！", "原始密码不能正确，请重新输入！",
                                             "用户还未登录，请先登录！"}));
    // After a gateway sign-in the same entries succeed.
    ASSERT_EQ(devices::smsGateway().SkInit("sim:1", "shop", "secret"), 0);
    seam::clear();
    TF_SMS_Pass p;
    type(p, "AdvEdit1", "secret");
    type(p, "AdvEdit2", "new1");
    type(p, "AdvEdit3", "new1");
    seam::expectMessage("修改密码成功！请保管好您的帐号和密码，以免被盗用或丢失！");
    click(p, "Button1");
    EXPECT_EQ(seam::messages(), QStringList{"修改密码成功！请保管好您的帐号和密码，以免被盗用或丢失！"});
    // The gateway, the enciphered SMS_SYS value and the session all take the new password.
    EXPECT_EQ(sim->password("shop"), "new1");
    EXPECT_EQ(DecipherText(scalar("select SMS_Pass from SMS_SYS").toString(), settings::cipherKey()), "new1");
    EXPECT_EQ(data::smsSession().SmsPassword, "new1");
}

TEST_F(SmsWindow, ThePreviewSendsTheEditedNumberAndCanBeSwitchedOff)
{
    // With the preview installed and SmsConfirm set, sendAutoSms opens the preview before anything
    // is sent.
    installSmsPreview();
    data::smsSession().SmsUser = "shop";
    data::smsSession().SmsPassword = "secret";
    data::smsSession().SmsConfirm = true;
    ASSERT_EQ(devices::smsGateway().SkInit("sim:1", "shop", "secret"), 0);
    seam::modal([&](QDialog *d) {
        EXPECT_EQ(w<QLabel>(*d, "Label6")->text(), "13800138000");
        EXPECT_EQ(w<QLabel>(*d, "Label4")->text(), "张三");
        // Clicking the number label shows an edit field, so the number can be changed before
        // sending.
        QTest::mouseClick(w<QLabel>(*d, "Label6"), Qt::LeftButton);
        QLineEdit *e = w<QLineEdit>(*d, "AdvEdit1");
        EXPECT_FALSE(e->isHidden());
        e->setText("13900139000");
        w<QPlainTextEdit>(*d, "Memo1")->setPlainText("A&B");
        // The first Button1 is refused for "&", which is then selected, and the dialog stays open;
        // the second sends the corrected text.
        click(*d, "Button1");
        EXPECT_EQ(w<QPlainTextEdit>(*d, "Memo1")->textCursor().selectedText(), "&");
        w<QPlainTextEdit>(*d, "Memo1")->setPlainText("你好");
        click(*d, "Button1");
        return d->result();
    });
    seam::expectMessage("短信内容中存在非法字符“&”，请修改后再保存！"); // the first send, refused
    devices::AutoSms a;
    a.enabled = true;
    a.templ = "<会员姓名>";
    a.values.name = "张三";
    a.phone = "13800138000";
    a.kind = "会员消费";
    EXPECT_EQ(devices::sendAutoSms(a).outcome, devices::AutoSmsOutcome::Sent);
    // The centre gets the edited number and the preview's text rather than the filled template.
    EXPECT_EQ(sends(), QStringList{"13900139000 你好"});
    EXPECT_EQ(count("SMS_Record", "Tel='13900139000' and bz='会员消费'"), 1);
    devices::setSmsPreview({});

    TF_Send_SMS p;
    // CheckBox1 switches SMS_Tx in Sys_Parameter and the session flag together, starting from the
    // session's true.
    click(p, "CheckBox1");
    EXPECT_EQ(scalar("select SMS_Tx from Sys_Parameter").toInt(), 0);
    EXPECT_FALSE(data::smsSession().SmsConfirm);
    click(p, "CheckBox1");
    EXPECT_EQ(scalar("select SMS_Tx from Sys_Parameter").toInt(), 1);
    EXPECT_TRUE(data::smsSession().SmsConfirm);
}

TEST_F(SmsWindow, TextImportReadsUtf8OrGbkAndSplitsBySeparator)
{
    struct Case { QByteArray bytes; const char *radio; QString expect; };
    // The radio button picks the separator, 2 comma, 4 space, 3 semicolon and 1 line break, and
    // both GBK and UTF-8 bytes decode.
    const Case cases[] = {
        {QByteArray("13800138000,13900139000"), "RadioButton2", "13800138000\n13900139000"},
        {gbk::encode("张三 13800138000"), "RadioButton4", "张三\n13800138000"},
        {QString("李四;13700137000").toUtf8(), "RadioButton3", "李四\n13700137000"},
        {QByteArray("1\n2"), "RadioButton1", "1\n2"},
    };
    for (const Case &c : cases) {
        QFile f(programDir() + "/n.txt");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.bytes);
        f.close();
        TF_SMS_Txt t;
        // The file seam answers Button1's open dialog with this path.
        seam::file(f.fileName());
        click(t, "Button1");
        click(t, c.radio);
        EXPECT_EQ(t.numbersText(), c.expect);
    }
    TF_SMS_Txt t;
    QFile f(programDir() + "/o.txt");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("1x2x3");
    f.close();
    t.loadFile(f.fileName());
    click(t, "RadioButton5");
    type(t, "Edit1", "x");
    // The signal is emitted directly so the custom separator in Edit1 is applied without a change
    // of focus.
    w<QLineEdit>(t, "Edit1")->editingFinished();
    EXPECT_EQ(t.numbersText(), "1\n2\n3");
    EXPECT_EQ(w<QLabel>(t, "Label1")->text(), "共有3个电话");
}

TEST_F(SmsWindow, ExcelImportReadsAColumnUntilTheFirstEmptyCell)
{
    const QByteArray path = (programDir() + "/phones.xlsx").toLocal8Bit();
    lxw_workbook *wb = workbook_new(path.constData());
    lxw_worksheet *ws = workbook_add_worksheet(wb, nullptr);
    // libxlsxwriter counts from 0, so these cells are in the column the window calls 2.
    worksheet_write_number(ws, 0, 1, 13800138000.0, nullptr);
    worksheet_write_string(ws, 1, 1, " 13900139000 ", nullptr);
    worksheet_write_string(ws, 3, 1, "13700137000", nullptr);
    ASSERT_EQ(workbook_close(wb), LXW_NO_ERROR);
    TF_SMS_Excel x;
    ASSERT_TRUE(x.loadFile(QString::fromLocal8Bit(path)));
    EXPECT_TRUE(x.numbersText().isEmpty()); // column 1 is empty
    type(x, "AdvEdit1", "2");
    // Column 2 is read downward until the first empty cell, so the fourth row's number is never
    // reached; the spaced number comes back trimmed.
    EXPECT_EQ(x.numbersText(), "13800138000\n13900139000");
    type(x, "AdvEdit1", "0");
    EXPECT_EQ(x.numbersText(), "13800138000\n13900139000"); // 0 reads nothing
    seam::expectMessageContaining("打开EXCEL失败,错误信息:");
    // A missing file fails and shows the error message with its fixed prefix.
    EXPECT_FALSE(x.loadFile(programDir() + "/missing.xls"));
    EXPECT_TRUE(seam::messages().value(0).startsWith("打开EXCEL失败,错误信息:"));
}

} // namespace
