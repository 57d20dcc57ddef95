/*
 * Checks the SMS path end to end against the process's single SMS gateway: template filling, the
 * checks that stop a send before the gateway, the text for each gateway result, background sign-in
 * and the automatic messages written to SMS_Record. Most tests swap in an SmsSimulator through
 * installSimulator and read back its call log. One test runs the real SMPP backend against a
 * TestSmsCentre. The sign-in and automatic-SMS tests set data::smsSession() fields first, because
 * startLoginSignIn and sendAutoSms read the account, switches and preview flag from there.
 */
#include "TestDb.h"
#include "Patience.h"
#include "TestSmsCentre.h"
#include "devices/SmppBackend.h"
#include "data/Session.h"
#include "devices/MyThread.h"
#include "devices/SmsGateway.h"
#include "devices/SmsSend.h"
#include "devices/SmsSimulator.h"
#include "util/Dialogs.h"
#include <QTest>
#include <atomic>

using namespace kv;
using namespace kv::devices;

namespace {

// The process's gateway on a simulator the test keeps a hand on.
SmsSimulator *installSimulator(SmsSimulator::Config c = {}, bool signIn = true)
{
    // A default account lets every test sign in as shop/secret unless its config names others.
    if (c.accounts.isEmpty())
        c.accounts = {{"shop", "secret"}};
    auto sim = std::make_unique<SmsSimulator>(c);
    // The raw pointer is taken before the move so the test can still steer and inspect the
    // simulator after handing it to the gateway.
    SmsSimulator *s = sim.get();
    installSmsGateway(std::move(sim));
    // Passing false leaves the gateway signed out, for the tests that drive the sign-in
    // themselves.
    if (signIn) {
        EXPECT_EQ(smsGateway().SkInit("sim:1", "shop", "secret"), 0);
    }
    return s;
}

TEST(SmsTemplate, PlaceholdersAreFilledInOnePass)
{
    SmsTemplateValues v;
    v.cardNo = "0000123";
    v.name = "张三";
    v.paid = Money::fromText("100");
    v.spent = Money::fromText("35.5");
    // Traced through the cases: 1234.567 shows as 1234.57 and 12.6 points as 13, so money keeps
    // two decimals and points are rounded to whole numbers.
    v.totalSpent = Money::fromText("1234.567");
    v.points = Money::fromText("12.6");
    v.currentPoints = Money::fromText("300");
    v.balance = Money::fromText("64.5");
    v.birthday = "农历08-15";
    v.now = QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7));
    struct Case { const char *templ; const char *name; const char *out; };
    const Case cases[] = {
        {"欢迎光临", "张三", "欢迎光临"},
        {"<会员姓名>您好，<会员姓名>！", "张三", "张三您好，张三！"},
        {"卡号<会员卡号>交费<交费金额>消费<消费金额>累计<累计消费>", "张三", "卡号0000123交费100.00消费35.50累计1234.57"},
        {"积分<本次积分>/<当前积分>余额<卡内余额>", "张三", "积分13/300余额64.50"},
        {"<当前日期> <当前时间> <生日日期>", "张三", "2026-03-04 05:06:07 农历08-15"},
        // A value holding placeholder text is not filled again.
        {"<会员姓名>余额<卡内余额>", "<卡内余额>", "<卡内余额>余额64.50"},
        {"<会员姓名", "张三", "<会员姓名"},
        {"<兑换积分>", "张三", "<兑换积分>"},
    };
    // The member name is replaced per case, so one case can check that filled-in text is not
    // scanned again for placeholders.
    for (const Case &c : cases) {
        v.name = QString::fromUtf8(c.name);
        EXPECT_EQ(FillSmsTemplate(QString::fromUtf8(c.templ), v), QString::fromUtf8(c.out)) << c.templ;
    }
}

TEST(SmsSend, EmptyPhoneOrTextNeverReachesTheGateway)
{
    SmsSimulator *sim = installSimulator();
    // Counted after sign-in so the sign-in call is not mistaken for a send.
    const int before = int(sim->callLog().size());
    struct Case { const char *phone, *text, *message; };
    // Blank-only phone or text counts as empty, so each reports its own message and never reaches
    // the gateway.
    for (const Case &c : {Case{"  ", "你好", "发送手机号为空"}, Case{"13800138000", " \n ", "短信内容为空"}}) {
        const SmsSendResult r = SMS_Send(c.phone, c.text);
        EXPECT_FALSE(r.attempted);
        EXPECT_FALSE(r.delivered());
        EXPECT_EQ(r.message, QString::fromUtf8(c.message));
    }
    EXPECT_EQ(sim->callLog().size(), before);
}

TEST(SmsSend, EachGatewayCodeGivesItsMessage)
{
    struct Case { int code; const char *message; };
    const Case cases[] = {
        {7001, "数据校验错误！"}, {7020, "余额不足！"}, {7035, "短信内容无效！"},
        {7061, "部分号码或全部号码群发被拒绝！"}, {-3, "发送格式不正确！"}, {-2, "号码为空或发送内容为空！"},
        {-1, "网络错误，或调用组件错误！"}, {-5, "短信中心每次登录后都随即断开连接"}, {4242, ""},
    };
    for (const Case &c : cases) {
        // A fresh simulator per case keeps one case's send code from leaking into the next.
        SmsSimulator *sim = installSimulator();
        sim->setSendCode(c.code);
        const SmsSendResult r = SMS_Send("13800138000", "你好");
        EXPECT_TRUE(r.attempted);
        EXPECT_EQ(r.code, c.code);
        EXPECT_FALSE(r.delivered());
        EXPECT_TRUE(r.message.startsWith(QString::fromUtf8(c.message))) << r.message.toStdString();
    }
    installSimulator();
    // Spaces around the number and the text are trimmed before sending.
    const SmsSendResult ok = SMS_Send(" 13800138000 ", " 你好 ");
    EXPECT_EQ(ok.message, "发送完成！");
    EXPECT_TRUE(ok.delivered());
}

TEST(SmsSend, NotSignedInIsRefusedByTheContentCheck)
{
    installSimulator({}, false);
    EXPECT_EQ(Get_Str("你好"), "用户未登录，请先登录！");
    const SmsSendResult r = SMS_Send("13800138000", "你好");
    EXPECT_FALSE(r.attempted);
    EXPECT_EQ(r.message, "用户未登录，请先登录！");
    // The refusal comes from the content check, which shares the text of gateway code -10054.
    EXPECT_EQ(sendCodeText(-10054), "用户未登录，请先登录！");
}

TEST(SmsSend, APartialFailureNamesTheFailedNumberAndIsNotDelivered)
{
    SmsSimulator::Config c;
    c.failingNumbers = {"13900139000"};
    installSimulator(c);
    // Numbers are separated by semicolons; a code of 0 with a failed number still means not
    // delivered.
    const SmsSendResult r = SMS_Send("13800138000;13900139000", "你好");
    EXPECT_TRUE(r.attempted);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.message, "发送完成！;发送失败的手机号：13900139000");
    EXPECT_FALSE(r.delivered());
}

TEST(SmsSend, NumbersInDoubtAreListedApartFromTheFailedOnes)
{
    // A centre that drops the session on the second number and refuses the third.
    test::TestSmsCentre::Script script;
    // dropAtSubmit counts submits from zero, so the centre aborts on the second number, and the
    // third number gets a non-zero submit status.
    script.dropAtSubmit = 1;
    script.submitStatus.insert("13700137000", 0x0B);
    test::TestSmsCentre centre(script);
    SmppBackend::Config config;
    config.timeoutMs = 3000;
    config.throttleWaitMs = 10;
    installSmsGateway(std::make_unique<SmppBackend>(config));
    ASSERT_EQ(smsGateway().SkInit(centre.server(), "shop", "secret"), 0);
    const SmsSendResult r = SMS_Send("13800138000;13900139000;13700137000;13600136000", "你好");
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.failed, QStringList{"13700137000"});
    EXPECT_EQ(r.unknown, QStringList{"13900139000"});
    EXPECT_EQ(r.message, "发送完成！;发送失败的手机号：13700137000;状态未知的手机号：13900139000");
    EXPECT_FALSE(r.delivered());
    // The separator argument joins the three parts, so the same text can be built for display on
    // separate lines.
    EXPECT_EQ(sendResultText(0, {"1"}, {"2"}, "\n"), "发送完成！\n发送失败的手机号：1\n状态未知的手机号：2");
    // Puts a plain simulator back as the gateway so the SMPP backend, tied to a centre that is
    // about to be destroyed, is not left installed.
    installSmsGateway(std::make_unique<SmsSimulator>(SmsSimulator::Config()));
}

TEST(SmsSend, ARefusedWordStopsTheSend)
{
    SmsSimulator::Config c;
    c.refusedWords = {"发票"};
    SmsSimulator *sim = installSimulator(c);
    // A refused word stops the send before SkMultiSend is ever called.
    const SmsSendResult r = SMS_Send("13800138000", "代开发票");
    EXPECT_FALSE(r.attempted);
    EXPECT_TRUE(r.message.contains("(发票)"));
    for (const QString &l : sim->callLog())
        EXPECT_FALSE(l.startsWith("SkMultiSend"));
}

TEST(SmsSignIn, ASlowSignInMakesAGuiSendWaitAndNoCallsOverlap)
{
    SmsSimulator::Config c;
    // The delay keeps the background sign-in running while the send below is made.
    c.delayMs = 150;
    c.balance = 500;
    SmsSimulator *sim = installSimulator(c, false);
    data::SmsSession &s = data::smsSession();
    s = data::SmsSession{};
    s.SmsUser = "shop";
    s.SmsPassword = "secret";
    s.SmsServer = "sim:1";
    s.AutoSignIn = true;
    QObject receiver;
    QString status;
    ASSERT_TRUE(startLoginSignIn(&receiver, [&](const QString &t) { status = t; }));
    // Sent at once from this thread: it must wait for the sign-in, not answer "not signed in".
    const SmsSendResult r = SMS_Send("13800138000", "你好");
    EXPECT_EQ(r.message, "发送完成！");
    EXPECT_TRUE(QTest::qWaitFor([&] { return !status.isEmpty(); }, kv::test::PatienceMs));
    EXPECT_TRUE(status.startsWith("短信用户登录成功;剩余条数:")) << status.toStdString();
    // Joins the sign-in before reading the call log, whose first entry must be the sign-in.
    waitForLoginSignIn();
    EXPECT_EQ(sim->callLog().value(0), "SkInit shop");
    // The simulator records the most gateway calls in flight at once; 1 means the send waited for
    // the sign-in rather than overlapping it.
    EXPECT_EQ(sim->maxConcurrent(), 1);
}

TEST(SmsSignIn, NoAccountOrNoAutomaticSignInStartsNothing)
{
    installSimulator({}, false);
    data::SmsSession &s = data::smsSession();
    s = data::SmsSession{};
    s.SmsUser = "shop";
    s.AutoSignIn = false;
    QObject receiver;
    // Both the account and the automatic switch are needed; lacking either, nothing starts and
    // false is returned.
    EXPECT_FALSE(startLoginSignIn(&receiver, [](const QString &) {}));
    s.SmsUser.clear();
    s.AutoSignIn = true;
    EXPECT_FALSE(startLoginSignIn(&receiver, [](const QString &) {}));
}

TEST(SmsSignIn, AWrongPasswordReportsItsText)
{
    installSimulator({}, false);
    data::SmsSession &s = data::smsSession();
    s = data::SmsSession{};
    s.SmsUser = "shop";
    s.SmsPassword = "nope";
    s.AutoSignIn = true;
    QObject receiver;
    QString status;
    ASSERT_TRUE(startLoginSignIn(&receiver, [&](const QString &t) { status = t; }));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !status.isEmpty(); }, kv::test::PatienceMs));
    EXPECT_EQ(status, "短信用户登录失败:密码错误！");
    waitForLoginSignIn();
}

class AutoSmsTest : public test::DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // The current user is what ends up in the U_Name column of each logged message.
        data::session().CurrentUser = "bob";
        data::SmsSession &s = data::smsSession();
        s = data::SmsSession{};
        s.SmsUser = "shop";
        s.SmsPassword = "secret";
        sim = installSimulator();
    }
    void TearDown() override
    {
        // The preview hook is process-wide, so it is cleared to keep it out of later tests.
        setSmsPreview({});
        DbTest::TearDown();
    }
    AutoSms event()
    {
        AutoSms a;
        a.enabled = true;
        a.templ = "<会员姓名>您好，余额<卡内余额>";
        a.values.name = "张三";
        a.values.cardNo = "0000001";
        a.values.balance = Money::fromText("12");
        // The padded number is logged trimmed, as the Tel column check shows.
        a.phone = " 13800138000 ";
        a.kind = "会员交费";
        return a;
    }
    SmsSimulator *sim = nullptr;
};

TEST_F(AutoSmsTest, SentAndLoggedWithTheCallersKind)
{
    const AutoSmsResult r = sendAutoSms(event());
    EXPECT_EQ(r.outcome, AutoSmsOutcome::Sent);
    EXPECT_TRUE(r.send.delivered());
    EXPECT_EQ(count("SMS_Record", "Tel='13800138000' and nr=:v0 and M_Name='张三' and zt=:v1 and U_Name='bob' "
                                  "and sl=1 and bz='会员交费'",
                    {"张三您好，余额12.00", "发送完成！"}),
              1);
}

TEST_F(AutoSmsTest, NothingHappensWithoutSwitchAccountOrPhone)
{
    // Each round breaks one condition; the account is restored first so only that condition
    // differs.
    for (int i = 0; i < 3; ++i) {
        AutoSms a = event();
        data::smsSession().SmsUser = "shop";
        if (i == 0)
            a.enabled = false;
        if (i == 1)
            data::smsSession().SmsUser = " ";
        if (i == 2)
            a.phone = "  ";
        EXPECT_EQ(sendAutoSms(a).outcome, AutoSmsOutcome::Skipped) << i;
    }
    EXPECT_EQ(count("SMS_Record"), 0);
}

TEST_F(AutoSmsTest, ThePreviewCanChangeTheNumberOrCancel)
{
    data::smsSession().SmsConfirm = true;
    // The hook sees the trimmed number and the filled text; changing the number redirects both the
    // send and the log row.
    setSmsPreview([](SmsPreview &p, QWidget *) {
        EXPECT_EQ(p.phone, "13800138000");
        EXPECT_EQ(p.text, "张三您好，余额12.00");
        p.phone = "13900139000";
        return true;
    });
    EXPECT_EQ(sendAutoSms(event()).outcome, AutoSmsOutcome::Sent);
    EXPECT_EQ(count("SMS_Record", "Tel='13900139000'"), 1);
    EXPECT_TRUE(sim->callLog().last().startsWith("SkMultiSend 13900139000 "));
    // Returning false cancels: no send and no new row.
    setSmsPreview([](SmsPreview &, QWidget *) { return false; });
    EXPECT_EQ(sendAutoSms(event()).outcome, AutoSmsOutcome::Cancelled);
    EXPECT_EQ(count("SMS_Record"), 1);
    // Without the preview switch the window is never asked.
    data::smsSession().SmsConfirm = false;
    EXPECT_EQ(sendAutoSms(event()).outcome, AutoSmsOutcome::Sent);
}

TEST_F(AutoSmsTest, AFailedSendIsLoggedWithItsText)
{
    sim->setSendCode(7020);
    const AutoSmsResult r = sendAutoSms(event());
    // The outcome is Sent whenever the gateway was called; delivery is read from r.send, and the
    // failure text is logged in zt.
    EXPECT_EQ(r.outcome, AutoSmsOutcome::Sent);
    EXPECT_FALSE(r.send.delivered());
    EXPECT_EQ(count("SMS_Record", "zt like '余额不足！%'"), 1);
}

} // namespace
