/*
 * Tests the SMS gateway against two back ends, and then each back end on its own. GatewayContract
 * runs every TEST_P once with a SimulatorRig and once with an SmppRig. Each rig builds an
 * SmsGateway, names the servers to sign in to, can refuse a number before the gateway is built,
 * and reports which numbers reached the far side. The Smpp fixture drives SmppBackend against a
 * scripted TestSmsCentre to cover status mapping, bounded PDU parsing, throttling, ended sessions
 * and numbers in doubt. The plain TEST cases check the status texts and the simulator's balance,
 * refusals, log and outbox.
 */
#include "TestSmsCentre.h"
#include "Patience.h"
#include "CategoryLog.h"
#include "data/Session.h"
#include "devices/MyThread.h"
#include "devices/SmppBackend.h"
#include "devices/SmsSimulator.h"
#include <QMap>
#include <functional>
#include <QTest>
#include <mutex>
#include <gtest/gtest.h>

using namespace kv;
using namespace kv::devices;
using test::TestSmsCentre;

namespace {

// One back end with a world the contract can script: an account "shop"/"secret" and
// numbers that are refused.
class Rig {
public:
    virtual ~Rig() = default;
    // Every contract test calls refuseNumber before its first gateway() call, so the refusal is
    // part of the world the gateway starts with.
    virtual void refuseNumber(const QByteArray &n) = 0;
    virtual std::unique_ptr<SmsGateway> gateway() = 0;
    virtual QString servers() const = 0;
    virtual QStringList delivered() const = 0;
};

class SimulatorRig : public Rig {
public:
    // The one account, with a balance of 1000 units.
    SimulatorRig() { m_config.accounts = {{"shop", "secret"}}; m_config.balance = 1000; }
    void refuseNumber(const QByteArray &n) override { m_config.failingNumbers.append(QString::fromLatin1(n)); }
    std::unique_ptr<SmsGateway> gateway() override
    {
        // The gateway owns the simulator; m_sim keeps a plain pointer for delivered(), so
        // delivered() can only be used after gateway() and while that gateway lives.
        auto sim = std::make_unique<SmsSimulator>(m_config);
        m_sim = sim.get();
        return std::make_unique<SmsGateway>(std::move(sim));
    }
    QString servers() const override { return QStringLiteral("sim:1"); }
    // Deliveries are rebuilt from the simulator's call log. Each SkMultiSend line's second
    // space-separated field is split on ';', and numbers on the refusal list are dropped. When
    // sendCode is not 0, no number counts as delivered.
    QStringList delivered() const override
    {
        QStringList out;
        for (const QString &l : m_sim->callLog()) {
            if (l.startsWith(QStringLiteral("SkMultiSend ")) && m_config.sendCode == 0) {
                for (const QString &n : l.section(u' ', 1, 1).split(u';')) {
                    if (!m_config.failingNumbers.contains(n))
                        out.append(n);
                }
            }
        }
        return out;
    }

private:
    SmsSimulator::Config m_config;
    SmsSimulator *m_sim = nullptr;
};

class SmppRig : public Rig {
public:
    // A refused number is scripted as submit status 0x0B, which the status test maps to a number
    // fault.
    void refuseNumber(const QByteArray &n) override { m_script.submitStatus.insert(n, 0x0B); }
    std::unique_ptr<SmsGateway> gateway() override
    {
        // Each call starts a new centre from the current script, so refusals must be added first.
        // The back end gets no address here; the address comes from servers() at SkInit.
        m_centre = std::make_unique<TestSmsCentre>(m_script);
        SmppBackend::Config c;
        c.timeoutMs = 3000;
        return std::make_unique<SmsGateway>(std::make_unique<SmppBackend>(c));
    }
    QString servers() const override { return m_centre->server(); }
    // A submit counts as delivered when its destination has no scripted status, or status 0.
    QStringList delivered() const override
    {
        QStringList out;
        const QList<smpp::Submit> all = m_centre->submits();
        for (int i = 0; i < all.size(); ++i) {
            const QByteArray d = all.at(i).dest;
            if (m_script.submitStatus.value(d, 0) == 0)
                out.append(QString::fromLatin1(d));
        }
        return out;
    }
    TestSmsCentre::Script m_script;
    std::unique_ptr<TestSmsCentre> m_centre;
};

class GatewayContract : public ::testing::TestWithParam<const char *> {
protected:
    void SetUp() override
    {
        // The test parameter picks the rig, and any name other than "simulator" gets the SMPP rig.
        if (QByteArray(GetParam()) == "simulator")
            m_rig = std::make_unique<SimulatorRig>();
        else
            m_rig = std::make_unique<SmppRig>();
    }
    SmsGateway &gateway()
    {
        // The gateway is built on first use, so a test can script the rig first.
        if (!m_gateway)
            m_gateway = m_rig->gateway();
        return *m_gateway;
    }
    int signIn(const QString &user = "shop", const QString &pass = "secret")
    {
        return gateway().SkInit(m_rig->servers(), user, pass);
    }
    void TearDown() override
    {
        // The gateway is reset before the rig, so the back end is gone before the centre or
        // simulator state it talks to.
        m_gateway.reset();
        m_rig.reset();
    }
    std::unique_ptr<Rig> m_rig;
    std::unique_ptr<SmsGateway> m_gateway;
};

TEST_P(GatewayContract, EveryCallBeforeTheSignInAnswersNotSignedIn)
{
    QStringList failed;
    // SkMultiSend reports not-signed-in as -10054, while the other calls report 10054.
    EXPECT_EQ(gateway().SkMultiSend("13800138000", "你好", failed), -10054);
    std::optional<int> units;
    EXPECT_EQ(gateway().SkQueryAccu(units), 10054);
    QString msg;
    EXPECT_EQ(gateway().SkCheckContent("你好", msg), 10054);
    EXPECT_EQ(gateway().SkModifyPwd("x"), 10054);
    EXPECT_TRUE(m_rig->delivered().isEmpty());
}

TEST_P(GatewayContract, SignInAnswersByAccount)
{
    struct Case { const char *user, *pass; int code; };
    // Spaces around the account and password are ignored, so " shop " with " secret " signs in.
    for (const Case &c : {Case{"nobody", "secret", 7010}, Case{"shop", "wrong", 7011}, Case{" shop ", " secret ", 0}}) {
        // Each case starts from a fresh gateway, and the SMPP rig is rebuilt too, so each case
        // gets its own centre.
        m_gateway.reset();
        if (QByteArray(GetParam()) != "simulator")
            m_rig = std::make_unique<SmppRig>();
        EXPECT_EQ(signIn(c.user, c.pass), c.code) << c.user << "/" << c.pass;
        EXPECT_EQ(gateway().signedIn(), c.code == 0);
    }
}

TEST_P(GatewayContract, ARefusedSignInLeavesTheGatewaySignedOut)
{
    ASSERT_EQ(signIn("shop", "wrong"), 7011);
    QStringList failed;
    // A refused sign-in leaves later sends answering not-signed-in, just as before any sign-in.
    EXPECT_EQ(gateway().SkMultiSend("13800138000", "你好", failed), -10054);
}

TEST_P(GatewayContract, NumbersOnePerLineOrSeparatedAreEachSentOnce)
{
    ASSERT_EQ(signIn(), 0);
    QStringList failed;
    // CRLF, LF and ';' all separate numbers, and the trailing newline adds no empty number.
    EXPECT_EQ(gateway().SkMultiSend("13800138000\r\n13900139000;13700137000\n", "会员您好", failed), 0);
    EXPECT_TRUE(failed.isEmpty());
    QStringList got = m_rig->delivered();
    got.sort();
    EXPECT_EQ(got, (QStringList{"13700137000", "13800138000", "13900139000"}));
}

TEST_P(GatewayContract, APartialFailureSendsTheRestAndNamesTheFailedNumber)
{
    m_rig->refuseNumber("13900139000");
    ASSERT_EQ(signIn(), 0);
    QStringList failed;
    // A send with some numbers refused still returns 0 and lists those numbers in failed.
    EXPECT_EQ(gateway().SkMultiSend("13800138000;13900139000", "会员您好", failed), 0);
    EXPECT_EQ(failed, QStringList{"13900139000"});
    EXPECT_EQ(m_rig->delivered(), QStringList{"13800138000"});
}

TEST_P(GatewayContract, EveryNumberRefusedIsRefused)
{
    m_rig->refuseNumber("13900139000");
    ASSERT_EQ(signIn(), 0);
    QStringList failed;
    // When every number is refused, the call itself fails with 7061.
    EXPECT_EQ(gateway().SkMultiSend("13900139000", "会员您好", failed), 7061);
    EXPECT_EQ(failed, QStringList{"13900139000"});
}

TEST_P(GatewayContract, EmptyNumbersOrTextAreRefusedWithoutSending)
{
    ASSERT_EQ(signIn(), 0);
    QStringList failed;
    // A list of only separators and blanks, or a text of only spaces, gives -2 and sends nothing.
    EXPECT_EQ(gateway().SkMultiSend(" ;\n", "你好", failed), -2);
    EXPECT_EQ(gateway().SkMultiSend("13800138000", "  ", failed), -2);
    EXPECT_TRUE(m_rig->delivered().isEmpty());
}

// The name generator makes each test name end in /simulator or /smpp.
INSTANTIATE_TEST_SUITE_P(Backends, GatewayContract, ::testing::Values("simulator", "smpp"),
                         [](const auto &info) { return std::string(info.param); });

// ---- SMPP only --------------------------------------------------------------

TEST(SmppStatus, CommandStatusesMapToTheGatewayCodes)
{
    struct Case { uint32_t status; int bind; SubmitFault submit; };
    // 0x0F and 0x0E are the only bind refusals here, giving 7010 and 7011, the account and
    // password codes that signInStatusText words. Every other nonzero status fails a bind with -1.
    // For submits, each nonzero status falls into the number, content or session fault.
    const Case cases[] = {
        {0x00, 0, SubmitFault::None},          {0x0F, 7010, SubmitFault::Session},
        {0x0E, 7011, SubmitFault::Session},    {0x0D, -1, SubmitFault::Session},
        {0x0B, -1, SubmitFault::Number},       {0x50, -1, SubmitFault::Number},
        {0x51, -1, SubmitFault::Number},       {0x01, -1, SubmitFault::Content},
        {0xC2, -1, SubmitFault::Content},      {0x58, -1, SubmitFault::Session},
        {0x14, -1, SubmitFault::Session},      {0x08, -1, SubmitFault::Session},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(bindStatusCode(c.status), c.bind) << std::hex << c.status;
        EXPECT_EQ(submitFault(c.status), c.submit) << std::hex << c.status;
        // Never the low-balance code, which the callers show as such.
        EXPECT_NE(bindStatusCode(c.status), 7020);
    }
}

// A PDU as bytes: the length field as given (not necessarily the true one), then the rest.
QByteArray rawPdu(uint32_t length, uint32_t id, uint32_t status, uint32_t seq, const QByteArray &body = {})
{
    // Each field is written as four bytes, high byte first, so the header is 16 bytes; for
    // example, a length of 0x80000010 becomes 80 00 00 10.
    QByteArray b;
    for (uint32_t v : {length, id, status, seq})
        b.append(char(v >> 24)).append(char(v >> 16)).append(char(v >> 8)).append(char(v));
    return b + body;
}

TEST(SmppPdu, HostileBytesAreTakenApartWithinTheCap)
{
    struct Case {
        const char *name;
        QByteArray buffer;
        bool taken;
        bool bad;
        qsizetype left; // bytes still held
    };
    const QByteArray good = smpp::headerOnly(smpp::EnquireLink, 7);
    // Fewer than four bytes, or a cut-off header, waits for more and keeps the bytes. A length
    // under 16, over 4096, or with the high bit set is bad and empties the buffer. A PDU of
    // exactly 4096 bytes (16 header plus 4080 body) is taken. After one whole PDU, the five bytes
    // of the next one stay in the buffer.
    const Case cases[] = {
        {"nothing", {}, false, false, 0},
        {"three bytes of a length", QByteArray("\x00\x00\x00", 3), false, false, 3},
        {"length 0", rawPdu(0, smpp::EnquireLink, 0, 1), false, true, 0},
        {"length below a header", rawPdu(15, smpp::EnquireLink, 0, 1), false, true, 0},
        {"length past the cap", rawPdu(4097, smpp::DeliverSm, 0, 1), false, true, 0},
        {"length of all ones", rawPdu(0xFFFFFFFF, smpp::DeliverSm, 0, 1), false, true, 0},
        {"length with the sign bit", rawPdu(0x80000010, smpp::DeliverSm, 0, 1), false, true, 0},
        {"a header cut off", good.left(10), false, false, 10},
        {"a PDU at the cap", rawPdu(4096, smpp::DeliverSm, 0, 1, QByteArray(4080, '\x01')), true, false, 0},
        {"a PDU and a piece of the next", good + good.left(5), true, false, 5},
    };
    for (const Case &c : cases) {
        QByteArray buf = c.buffer;
        bool bad = false;
        const std::optional<QByteArray> pdu = smpp::takePdu(buf, &bad);
        EXPECT_EQ(pdu.has_value(), c.taken) << c.name;
        EXPECT_EQ(bad, c.bad) << c.name;
        EXPECT_EQ(buf.size(), c.left) << c.name;
        if (pdu) {
            EXPECT_LE(pdu->size(), smpp::MaxPduSize) << c.name;
        }
    }
    // Bodies that lie: each is refused or read within its fields, never past the bytes.
    const QByteArray submit = smpp::submitSm(3, smpp::Submit{0, 0, "10086", 1, 1, "13800138000", 0, 8, "\x4f\x60"});
    QByteArray longSm = submit;
    longSm[longSm.size() - 3] = char(0xFE); // sm_length 254 with two bytes behind it
    QByteArray unterminated = rawPdu(0, smpp::BindTransmitter, 0, 1, QByteArray(200, 'A'));
    // Byte 3 is the low byte of the length field. The 216-byte PDU fits in it, so the length is
    // true but the 200 letters have no terminating zero.
    unterminated[3] = char(unterminated.size());
    const struct {
        const char *name;
        QByteArray pdu;
    } bodies[] = {
        {"a submit cut short", submit.left(submit.size() - 6)},
        {"sm_length past the end", longSm},
        {"a string without its end", unterminated},
        {"control characters", rawPdu(0, smpp::BindTransmitter, 0, 1, QByteArray("\x01\x1b\x07\x00\x7f\x00", 6))},
        {"a bind read as a submit", smpp::bindTransmitter(1, smpp::Bind{"shop", "secret"})},
    };
    // Both parsers run on every body, including the wrong kind. Whatever they accept must stay
    // within the field limits, and each body must take under a second of thread CPU time, so a
    // lying length cannot keep a parser busy.
    for (const auto &b : bodies) {
        const double cpuBefore = test::threadCpuMs();
        if (const std::optional<smpp::Submit> m = smpp::parseSubmitSm(b.pdu)) {
            EXPECT_LE(m->message.size(), 254) << b.name;
            EXPECT_LE(m->dest.size(), 20) << b.name;
        }
        if (const std::optional<smpp::Bind> m = smpp::parseBindTransmitter(b.pdu)) {
            EXPECT_LE(m->systemId.size(), smpp::MaxSystemId) << b.name;
            EXPECT_LE(m->password.size(), smpp::MaxPassword) << b.name;
        }
        EXPECT_LT(test::threadCpuMs() - cpuBefore, 1000) << b.name;
    }
}

class Smpp : public ::testing::Test {
protected:
    // start always sets timeoutMs to 3000, whatever config is passed, so a test that needs a
    // different timeout builds its gateway itself.
    void start() { start(TestSmsCentre::Script(), SmppBackend::Config()); }
    void start(TestSmsCentre::Script script, SmppBackend::Config c = SmppBackend::Config())
    {
        centre = std::make_unique<TestSmsCentre>(std::move(script));
        c.timeoutMs = 3000;
        auto b = std::make_unique<SmppBackend>(c);
        // backend points into the gateway that owns it and stays valid until gateway is reset.
        backend = b.get();
        gateway = std::make_unique<SmsGateway>(std::move(b));
    }
    void TearDown() override
    {
        // Tests that loop over cases call TearDown themselves between rounds; resetting the empty
        // pointers again at the end does nothing.
        gateway.reset();
        centre.reset();
    }
    std::unique_ptr<TestSmsCentre> centre;
    SmppBackend *backend = nullptr;
    std::unique_ptr<SmsGateway> gateway;
};

TEST_F(Smpp, SubmitStatusesOfTheCentreGiveTheCodesAndTheUnsentNumbers)
{
    struct Case { uint32_t status; int code; QStringList failed; int tries; };
    // Only the middle number gets a status. Busy statuses are resent three times, 1 + 3 submits,
    // and then that number and the rest fail with -1. 0x01 is a content fault that stops the send
    // with 7035 and leaves the rest unsent. 0x0B is a number fault, so only that number fails and
    // the call returns 0.
    const Case cases[] = {
        // Throttled every time: tried again up to the bound, then the rest stays unsent.
        {0x58, -1, {"13900139000", "13700137000"}, 1 + 3},
        {0x14, -1, {"13900139000", "13700137000"}, 1 + 3}, // queue full: the rate limit of many centres
        {0x01, 7035, {"13900139000", "13700137000"}, 1},
        {0x0B, 0, {"13900139000"}, 1},
    };
    for (const Case &c : cases) {
        TestSmsCentre::Script s;
        s.submitStatus.insert("13900139000", c.status);
        SmppBackend::Config config;
        // Short waits between resends keep the busy cases fast.
        config.throttleRetries = 3;
        config.throttleWaitMs = 10;
        config.throttleMaxWaitMs = 20;
        start(s, config);
        ASSERT_EQ(gateway->SkInit(centre->server(), "shop", "secret"), 0);
        QStringList failed;
        EXPECT_EQ(gateway->SkMultiSend("13800138000;13900139000;13700137000", "会员您好", failed), c.code)
            << std::hex << c.status;
        EXPECT_EQ(failed, c.failed) << std::hex << c.status;
        int tries = 0;
        for (const smpp::Submit &m : centre->submits())
            tries += m.dest == "13900139000";
        EXPECT_EQ(tries, c.tries) << std::hex << c.status;
        TearDown();
    }
}

TEST_F(Smpp, AHostileAnswerToTheBindEndsTheSignInAtOnceAndIsLogged)
{
    struct Case {
        const char *name;
        QByteArray reply;
        int code;
        const char *logged; // part of a log line, or nothing
    };
    const QByteArray ok = smpp::bindTransmitterResp(1, 0, "smsc");
    QByteArray flood;
    for (int i = 0; i < 200; ++i)
        flood += smpp::headerOnly(smpp::EnquireLink, 5000 + i);
    // Impossible lengths end the sign-in with -1 and are logged. A generic_nack or an unbind in
    // place of the answer fails with -1. An answer to sequence 77 is skipped and the real answer
    // after it is accepted. 200 keep-alives before the answer do not stop it, and an answer body
    // of control bytes with no string end still signs in.
    const Case cases[] = {
        {"length of all ones", rawPdu(0xFFFFFFFF, smpp::BindTransmitterResp, 0, 1), -1, "impossible length"},
        {"length below a header", rawPdu(8, smpp::BindTransmitterResp, 0, 1), -1, "impossible length"},
        {"length past the cap", rawPdu(100000, smpp::BindTransmitterResp, 0, 1, QByteArray(5000, 'x')), -1,
         "impossible length"},
        {"a refusal as generic_nack", rawPdu(16, smpp::GenericNack, 0x03, 1), -1, nullptr},
        {"an unbind instead of the answer", smpp::headerOnly(smpp::Unbind, 9), -1, nullptr},
        {"the answer of another request first", smpp::bindTransmitterResp(77, 0x0E, "x") + ok, 0, nullptr},
        {"keep-alives before the answer", flood + ok, 0, nullptr},
        {"an answer with control characters and no string end",
         rawPdu(16 + 40, smpp::BindTransmitterResp, 0, 1, QByteArray(40, '\x1b')), 0, nullptr},
    };
    for (const Case &c : cases) {
        // Captures the lines logged under the kv.sms category for this case.
        test::CategoryLog log("kv.sms");
        TestSmsCentre::Script s;
        s.bindReply = c.reply;
        start(s);
        const double cpuBefore = test::threadCpuMs();
        EXPECT_EQ(gateway->SkInit(centre->server(), "shop", "secret"), c.code) << c.name;
        // The sign-in must end within a second of thread CPU time, whatever the centre sent.
        EXPECT_LT(test::threadCpuMs() - cpuBefore, 1000) << c.name;
        if (c.logged) {
            EXPECT_TRUE(log.lines().join('\n').contains(QLatin1String(c.logged))) << c.name;
        }
        TearDown();
    }
}

TEST_F(Smpp, AGroupSendToACentreThatLimitsTheRateWaitsAndSendsEveryMessage)
{
  for (uint32_t busy : {0x58u, 0x14u}) {
    SCOPED_TRACE(busy);
    TestSmsCentre::Script s;
    // The centre answers busy after every tenth accepted submit.
    s.throttleAfter = 10;
    s.busyStatus = busy;
    start(s); // the shipped pauses
    ASSERT_EQ(gateway->SkInit(centre->server(), "shop", "secret"), 0);
    QStringList numbers;
    for (int i = 0; i < 25; ++i)
        numbers << QStringLiteral("1380013%1").arg(i, 4, 10, QLatin1Char('0'));
    QStringList failed;
    EXPECT_EQ(gateway->SkMultiSend(numbers.join(u';'), "会员您好", failed), 0);
    EXPECT_TRUE(failed.isEmpty()) << failed.join(u',').toStdString();
    QStringList accepted;
    for (const QByteArray &d : centre->accepted())
        accepted << QString::fromLatin1(d);
    EXPECT_EQ(accepted, numbers); // each once, in order
    EXPECT_EQ(centre->throttled(), 2); // after the 10th and the 20th
    EXPECT_EQ(centre->binds().size(), 1);
    TearDown();
  }
}

TEST_F(Smpp, TheLoginStatusLineSaysWhenTheCentreEndsTheSessionAndWhenASendSignsInAgain)
{
    // end points to the TestSmsCentre member that ends the sessions, either by unbind or by
    // closing the connection.
    struct Case { const char *name; void (TestSmsCentre::*end)(); };
    const Case cases[] = {{"unbind", &TestSmsCentre::unbindSessions}, {"close", &TestSmsCentre::dropSessions}};
    for (const Case &c : cases) {
        centre = std::make_unique<TestSmsCentre>();
        SmppBackend::Config config;
        config.timeoutMs = 3000;
        // installSmsGateway replaces the gateway behind smsGateway(), which the login sign-in and
        // the later send both use.
        installSmsGateway(std::make_unique<SmppBackend>(config));
        data::SmsSession &sms = data::smsSession();
        // The global session is reset, so no setting from the earlier case remains.
        sms = data::SmsSession{};
        sms.SmsServer = centre->server();
        sms.SmsUser = "shop";
        sms.SmsPassword = "secret";
        sms.AutoSignIn = true;
        QObject statusBar;
        QStringList shown;
        // The callback collects every status line that the sign-in posts for statusBar.
        ASSERT_TRUE(startLoginSignIn(&statusBar, [&](const QString &t) { shown << t; }));
        waitForLoginSignIn();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !shown.isEmpty(); }, kv::test::PatienceMs)) << c.name;
        EXPECT_EQ(shown.last(), "短信用户登录成功") << c.name;

        (centre.get()->*c.end)();
        // After the centre ends the session, the status line changes to the dropped-session text.
        EXPECT_TRUE(QTest::qWaitFor([&] { return shown.last() == sessionDroppedStatusText(); }, test::PatienceMs)) << c.name;
        QStringList failed;
        // The next send signs in again by itself, which shows as a second bind and the success
        // text once more.
        EXPECT_EQ(smsGateway().SkMultiSend("13800138000", "你好", failed), 0) << c.name;
        EXPECT_TRUE(QTest::qWaitFor([&] { return shown.last() == "短信用户登录成功"; }, test::PatienceMs)) << c.name;
        EXPECT_EQ(centre->binds().size(), 2) << c.name;

        // Our own unbind, when the gateway is replaced, is no session the centre ended.
        installSmsGateway(std::make_unique<SmsSimulator>(SmsSimulator::Config()));
        // The old session has ended (the centre has its unbind) and its thread is gone, so
        // whatever it reported is queued already: a call queued after it runs after it.
        EXPECT_TRUE(QTest::qWaitFor([&] { return centre->commands().contains(smpp::Unbind); }, test::PatienceMs))
            << c.name;
        bool delivered = false;
        QMetaObject::invokeMethod(&statusBar, [&] { delivered = true; }, Qt::QueuedConnection);
        ASSERT_TRUE(QTest::qWaitFor([&] { return delivered; }, test::PatienceMs)) << c.name;
        EXPECT_EQ(shown.last(), "短信用户登录成功") << c.name;
        // The global session is cleared so it does not reach later tests.
        data::smsSession() = data::SmsSession{};
        centre.reset();
    }
}

TEST_F(Smpp, AChineseTextGoesAsUcs2OnePduPerNumberAndSenderSettingsAreUsed)
{
    SmppBackend::Config c;
    // The sender number and the address types are copied into every submit.
    c.sender = "10690000";
    c.sourceTon = 5;
    c.sourceNpi = 0;
    c.destTon = 1;
    c.destNpi = 1;
    start(TestSmsCentre::Script(), c);
    ASSERT_EQ(gateway->SkInit(centre->server(), "shop", "secret"), 0);
    QStringList failed;
    // %20 and %0a in the text arrive as a space and a newline. Each number gets one submit with
    // data coding 8.
    ASSERT_EQ(gateway->SkMultiSend("13800138000\n13900139000", "尊敬的会员%20您好%0a欢迎", failed), 0);
    const QList<smpp::Submit> got = centre->submits();
    ASSERT_EQ(got.size(), 2);
    for (const smpp::Submit &s : got) {
        EXPECT_EQ(s.dataCoding, 8);
        EXPECT_EQ(s.esmClass, 0);
        EXPECT_EQ(s.source, "10690000");
        EXPECT_EQ(s.sourceTon, 5);
        EXPECT_EQ(s.destTon, 1);
        EXPECT_EQ(smpp::joinParts({smpp::Part{s.dataCoding, s.esmClass, s.message}}), "尊敬的会员 您好\n欢迎");
    }
    EXPECT_EQ(got.at(0).dest, "13800138000");
    EXPECT_EQ(got.at(1).dest, "13900139000");
}

TEST_F(Smpp, ALongChineseTextIsSplitWithAConcatenationHeader)
{
    start();
    ASSERT_EQ(gateway->SkInit(centre->server(), "shop", "secret"), 0);
    QString text;
    // 150 distinct CJK characters, starting at U+4E00.
    for (int i = 0; i < 150; ++i)
        text += QChar(0x4e00 + i);
    QStringList failed;
    ASSERT_EQ(gateway->SkMultiSend("13800138000", text, failed), 0);
    const QList<smpp::Submit> got = centre->submits();
    ASSERT_EQ(got.size(), 3); // 67 + 67 + 16
    QList<smpp::Part> parts;
    for (int i = 0; i < got.size(); ++i) {
        const smpp::Submit &s = got.at(i);
        EXPECT_EQ(s.esmClass, 0x40);
        EXPECT_EQ(s.dataCoding, 8);
        ASSERT_GE(s.message.size(), 6);
        // Each part is at most 140 bytes: a 6-byte header plus 67 two-byte characters is exactly
        // 140.
        EXPECT_LE(s.message.size(), 140);
        // Every part starts with the same three header bytes, followed by one reference shared by
        // all parts, the part count 3, and the part number counted from 1.
        EXPECT_EQ(s.message.left(3), QByteArray("\x05\x00\x03", 3));
        EXPECT_EQ(s.message.at(3), got.at(0).message.at(3)); // one reference
        EXPECT_EQ(s.message.at(4), 3);
        EXPECT_EQ(s.message.at(5), i + 1);
        parts.append(smpp::Part{s.dataCoding, s.esmClass, s.message});
    }
    // joining the parts gives back the original text exactly.
    EXPECT_EQ(smpp::joinParts(parts), text);
}

TEST_F(Smpp, TextSplittingKeepsSurrogatePairsAndPlainTextInOctets)
{
    // Plain letters fit 160 to a part with data coding 0, and Chinese characters fit 70; one more
    // character in either case makes two parts.
    const QList<smpp::Part> plain = smpp::splitText(QString(160, u'a'), 1);
    ASSERT_EQ(plain.size(), 1);
    EXPECT_EQ(plain.at(0).dataCoding, 0);
    EXPECT_EQ(smpp::splitText(QString(161, u'a'), 1).size(), 2);
    EXPECT_EQ(smpp::splitText(QString(70, u'中'), 1).size(), 1);
    EXPECT_EQ(smpp::splitText(QString(71, u'中'), 1).size(), 2);
    // 66 Chinese characters, then one emoji taking two UTF-16 units, then 10 more. The first part
    // ends after the 66, so the surrogate pair is never cut.
    QString mixed = QString(66, u'中') + QString::fromUtf8("😀") + QString(10, u'中');
    const QList<smpp::Part> parts = smpp::splitText(mixed, 9);
    EXPECT_EQ(smpp::joinParts(parts), mixed);
    EXPECT_EQ(smpp::joinParts(parts.mid(0, 1)), QString(66, u'中'));
}

TEST_F(Smpp, TheCentresEnquireLinkIsAnsweredWhileIdle)
{
    start();
    ASSERT_EQ(gateway->SkInit(centre->server(), "shop", "secret"), 0);
    // The centre asks for a keep-alive, and the back end answers it with no call from the test and
    // stays bound.
    centre->sendEnquireLink();
    EXPECT_TRUE(QTest::qWaitFor([&] { return centre->enquireLinkAnswers() == 1; }, kv::test::PatienceMs));
    EXPECT_TRUE(backend->bound());
}

TEST_F(Smpp, AnIdleBindSendsItsOwnKeepAlive)
{
    SmppBackend::Config c;
    // With a 1000 ms interval, the idle back end sends its own enquire_link.
    c.enquireLinkMs = 1000;
    start(TestSmsCentre::Script(), c);
    ASSERT_EQ(gateway->SkInit(centre->server(), "shop", "secret"), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return centre->commands().contains(smpp::EnquireLink); }, kv::test::PatienceMs));
}

TEST_F(Smpp, SignInTakesTheFirstServerThatAnswers)
{
    start();
    // Nothing listens on port 1.
    EXPECT_EQ(gateway->SkInit("127.0.0.1:1;" + centre->server(), "shop", "secret"), 0);
    // Only the second server received a bind.
    EXPECT_EQ(centre->binds().size(), 1);
}

TEST_F(Smpp, NoServerAnsweringIsANetworkError)
{
    start();
    EXPECT_EQ(gateway->SkInit("127.0.0.1:1", "shop", "secret"), -1);
    // An empty server list also gives -1.
    EXPECT_EQ(gateway->SkInit("", "shop", "secret"), -1);
}

TEST_F(Smpp, ABindNobodyAnswersIsANetworkError)
{
    TestSmsCentre::Script s;
    // The centre never answers the bind. A 300 ms timeout ends the sign-in with -1; it is set
    // without start() because start forces 3000.
    s.silentBind = true;
    centre = std::make_unique<TestSmsCentre>(s);
    SmppBackend::Config c;
    c.timeoutMs = 300;
    gateway = std::make_unique<SmsGateway>(std::make_unique<SmppBackend>(c));
    EXPECT_EQ(gateway->SkInit(centre->server(), "shop", "secret"), -1);
}

TEST_F(Smpp, AnAccountOrPasswordTooLongForABindIsRefusedBeforeConnecting)
{
    start();
    EXPECT_EQ(gateway->SkInit(centre->server(), QString(16, u'a'), "secret"), 7010);
    EXPECT_EQ(gateway->SkInit(centre->server(), "shop", "123456789"), 7011);
    EXPECT_TRUE(centre->binds().isEmpty());
    // The account limit is 15 characters and the password limit 8, so 16 letters give 7010 and a
    // nine-digit password gives 7011, and no bind reaches the centre.
    EXPECT_EQ(gateway->maxUserLength(), 15);
    EXPECT_EQ(gateway->maxPasswordLength(), 8);
}

TEST_F(Smpp, BalanceIsNotAvailableContentIsAcceptedPasswordChangeFails)
{
    start();
    ASSERT_EQ(gateway->SkInit(centre->server(), "shop", "secret"), 0);
    // units starts at 5, so the test sees the SMPP back end clear it; there is no balance over
    // SMPP, and the status text leaves the count out.
    std::optional<int> units = 5;
    EXPECT_EQ(gateway->SkQueryAccu(units), 0);
    EXPECT_FALSE(units.has_value());
    EXPECT_EQ(signInStatusText(0, units), "短信用户登录成功");
    QString msg;
    EXPECT_EQ(gateway->SkCheckContent("任何内容", msg), 0);
    const int pw = gateway->SkModifyPwd("newpass");
    // The password change fails, but with a code other than not-signed-in.
    EXPECT_NE(pw, 0);
    EXPECT_NE(pw, 10054);
}

TEST_F(Smpp, AfterADroppedConnectionTheNextSendBindsAgain)
{
    TestSmsCentre::Script s;
    // The connection drops at submit index 0, so the first send fails with -1; the second send
    // binds again and goes through.
    s.dropAtSubmit = 0;
    start(s);
    ASSERT_EQ(gateway->SkInit(centre->server(), "shop", "secret"), 0);
    QStringList failed;
    EXPECT_EQ(gateway->SkMultiSend("13800138000", "你好", failed), -1);
    EXPECT_EQ(gateway->SkMultiSend("13900139000", "你好", failed), 0);
    EXPECT_EQ(centre->binds().size(), 2);
    EXPECT_TRUE(failed.isEmpty());
}

namespace {
// One scenario: how the script is set, the text, which numbers must be accepted, failed or in
// doubt, the bind count the centre sees, and whether the new session began with a keep-alive.
struct InDoubtCase {
    const char *name;
    std::function<void(TestSmsCentre::Script &)> script;
    QString text;
    QStringList sent, failed, unknown;
    int binds;
    bool proved; // the new session showed that the centre answers before a number went
};
QString longChinese() { return QString(100, QChar(0x4F60)); } // two UCS-2 parts
} // namespace

// A centre that may have taken a message without saying so: the number is kept apart,
// never sent again, and the rest goes on in a new session.
TEST_F(Smpp, NumbersTheCentreMayHoldAreInDoubtAndTheRestGoesOnAfterABindAgain)
{
    const QString a = "13800138000", b = "13900139000", c = "13700137000";
    // Submits are counted from 0. With a one-part text, index 1 is number b. With the two-part
    // long text, a takes submits 0 and 1, so index 3 is b's second part. In every drop or silence
    // b is in doubt while a and c go, and a generic_nack fails b outright on one bind.
    const InDoubtCase cases[] = {
        {"dropped on a submit", [](auto &s) { s.dropAtSubmit = 1; }, "你好", {a, c}, {}, {b}, 2, true},
        {"a submit never answered", [](auto &s) { s.silentAtSubmit = 1; }, "你好", {a, c}, {}, {b}, 2, true},
        {"dropped between the parts of a long text", [](auto &s) { s.dropAtSubmit = 3; }, longChinese(),
         {a, c}, {}, {b}, 2, true},
        // Refused as busy and then dropped: nothing went, so the same number goes again.
        {"dropped after a busy answer", [](auto &s) { s.dropAfterBusyAt = 1; }, "你好", {a, b, c}, {}, {}, 2, false},
        {"a generic_nack", [](auto &s) { s.nackAtSubmit = 1; }, "你好", {a, c}, {b}, {}, 1, false},
    };
    for (const InDoubtCase &k : cases) {
        SCOPED_TRACE(k.name);
        TestSmsCentre::Script s;
        k.script(s);
        SmppBackend::Config config;
        config.throttleWaitMs = 10;
        config.throttleMaxWaitMs = 10;
        // After the busy answer the centre says goodbye, and the resend waits until the
        // desk's own end of the connection has had it.
        int resends = 0;
        // A dropAfterBusyAt of 0 or more marks the busy case, and only then does the resend hook
        // run.
        if (s.dropAfterBusyAt >= 0)
            config.beforeResend = [&] {
                // resends counts the hook runs; exactly one is expected in the busy case.
                ++resends;
                centre->closeSessions();
                EXPECT_TRUE(kv::test::waitUntil([&] { return centre->clientsHaveTheClose(); }));
            };
        start(s, config);
        ASSERT_EQ(gateway->SkInit(centre->server(), "shop", "secret"), 0);
        QStringList failed, unknown;
        // The optional fourth argument collects the numbers in doubt, separate from failed.
        EXPECT_EQ(gateway->SkMultiSend(QStringList{a, b, c}.join(u';'), k.text, failed, &unknown), 0);
        EXPECT_EQ(failed, k.failed);
        EXPECT_EQ(unknown, k.unknown);
        QStringList accepted;
        // Duplicates are dropped because each part of a long text is accepted separately.
        for (const QByteArray &d : centre->accepted())
            if (!accepted.contains(QString::fromLatin1(d)))
                accepted << QString::fromLatin1(d);
        for (const QString &n : k.sent)
            EXPECT_TRUE(accepted.contains(n)) << n.toStdString();
        // Every number reached the centre once at most (each part once for a long text),
        // the busy refusal and its resend apart.
        const int parts = int(smpp::splitText(k.text, 1).size());
        QMap<QByteArray, int> submits;
        for (const smpp::Submit &m : centre->submits())
            ++submits[m.dest];
        for (auto it = submits.cbegin(); it != submits.cend(); ++it)
            EXPECT_LE(it.value(), parts + (s.dropAfterBusyAt >= 0 ? 1 : 0)) << it.key().toStdString();
        EXPECT_EQ(centre->binds().size(), k.binds);
        const QList<uint32_t> commands = centre->commands();
        // Finds the index of the second BindTransmitter by searching after the first one; the
        // result is -1 when there was only one bind.
        const qsizetype rebind = commands.indexOf(smpp::BindTransmitter, commands.indexOf(smpp::BindTransmitter) + 1);
        if (rebind >= 0) {
            // After a rebind, the first command is an enquire_link when the new session was proved
            // before sending, and a submit otherwise.
            EXPECT_EQ(commands.value(rebind + 1), k.proved ? smpp::EnquireLink : smpp::SubmitSm);
        }
        EXPECT_EQ(resends, s.dropAfterBusyAt >= 0 ? 1 : 0);
        TearDown();
    }
}

// A centre that ends every session as soon as it has answered the bind (one that allows the
// account fewer sessions than it has open) reads no submit: the send stops after a few
// binds, what it never wrote is failed and can be sent again, and only a number whose
// submit went into a session that then ended is in doubt.
TEST_F(Smpp, ACentreThatEndsEverySessionAfterItsBindStopsTheSendAfterAFewBinds)
{
    using AfterBind = TestSmsCentre::Script::AfterBind;
    const struct {
        const char *name;
        AfterBind end;
    } cases[] = {{"closed after the bind", AfterBind::Close}, {"unbound after the bind", AfterBind::Unbind}};
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        TestSmsCentre::Script s;
        s.afterBind = k.end;
        SmppBackend::Config config;
        config.throttleWaitMs = 10;
        config.throttleMaxWaitMs = 10;
        start(s, config);
        ASSERT_EQ(gateway->SkInit(centre->server(), "shop", "secret"), 0);
        QStringList numbers;
        for (int i = 0; i < 20; ++i)
            numbers << QStringLiteral("1390013%1").arg(i, 4, 10, QLatin1Char('0'));
        QStringList failed, unknown;
        // The send stops with SessionsClosed after at most three binds. The numbers come back in
        // order, with at most the first in doubt and the rest failed, and the centre accepted
        // nothing.
        EXPECT_EQ(gateway->SkMultiSend(numbers.join(u';'), "会员您好", failed, &unknown), smscode::SessionsClosed);
        EXPECT_LE(centre->binds().size(), 3);
        EXPECT_LE(unknown.size(), 1) << unknown.join(u',').toStdString();
        EXPECT_EQ(unknown + failed, numbers); // each number once, the one in doubt being the first
        EXPECT_TRUE(centre->accepted().isEmpty());

        // Sent again later, the failed numbers get one new bind, and stop again when the
        // centre still ends the session.
        const int before = int(centre->binds().size());
        QStringList again, againUnknown;
        EXPECT_EQ(gateway->SkMultiSend(failed.join(u';'), "会员您好", again, &againUnknown), smscode::SessionsClosed);
        // The retry costs exactly one new bind.
        EXPECT_EQ(centre->binds().size(), before + 1);
        EXPECT_LE(againUnknown.size(), 1);
        EXPECT_EQ(againUnknown + again, failed);

        // Once the centre keeps the session again, the failed numbers all go.
        centre->setAfterBind(AfterBind::Stay);
        QStringList last, lastUnknown;
        EXPECT_EQ(gateway->SkMultiSend(again.join(u';'), "会员您好", last, &lastUnknown), 0);
        EXPECT_TRUE(last.isEmpty() && lastUnknown.isEmpty());
        QStringList accepted;
        for (const QByteArray &d : centre->accepted())
            accepted << QString::fromLatin1(d);
        EXPECT_EQ(accepted, again);
        TearDown();
    }
}

TEST_F(Smpp, AGenericNackAloneIsNeverASend)
{
    TestSmsCentre::Script s;
    // The very first submit gets a generic_nack, which counts as failed with 7061 and never as in
    // doubt.
    s.nackAtSubmit = 0;
    start(s);
    ASSERT_EQ(gateway->SkInit(centre->server(), "shop", "secret"), 0);
    QStringList failed, unknown;
    EXPECT_EQ(gateway->SkMultiSend("13800138000", "你好", failed, &unknown), 7061);
    EXPECT_EQ(failed, QStringList{"13800138000"});
    EXPECT_TRUE(unknown.isEmpty());
}

TEST_F(Smpp, UnbindEndsTheBind)
{
    start();
    ASSERT_EQ(gateway->SkInit(centre->server(), "shop", "secret"), 0);
    // unbind clears bound() at once, and the centre then receives the Unbind.
    backend->unbind();
    EXPECT_FALSE(backend->bound());
    EXPECT_TRUE(QTest::qWaitFor([&] { return centre->commands().contains(smpp::Unbind); }, kv::test::PatienceMs));
}

// ---- simulator only ----------------------------------------------------------

TEST(Simulator, BalanceRefusalsAndALogWithoutPasswords)
{
    SmsSimulator::Config c;
    c.accounts = {{"shop", "secret"}};
    c.balance = 1234;
    // SkCheckContent refuses any text containing this word and names the word in parentheses.
    c.refusedWords = {"赌博"};
    auto sim = std::make_unique<SmsSimulator>(c);
    SmsSimulator *s = sim.get();
    SmsGateway g(std::move(sim));
    ASSERT_EQ(g.SkInit("x:1", "shop", "secret"), 0);
    std::optional<int> units;
    ASSERT_EQ(g.SkQueryAccu(units), 0);
    // A balance of 1234 units shows as 123 in the status text.
    EXPECT_EQ(signInStatusText(0, units), "短信用户登录成功;剩余条数:123条");
    QString msg;
    EXPECT_NE(g.SkCheckContent("欢迎赌博光临", msg), 0);
    EXPECT_TRUE(msg.contains("(赌博)")) << msg.toStdString();
    EXPECT_EQ(g.SkModifyPwd("newpass"), 0);
    // The password change takes effect in the simulator's account table.
    EXPECT_EQ(s->password("shop"), "newpass");
    // The call log never records the old or the new password.
    for (const QString &line : s->callLog()) {
        EXPECT_FALSE(line.contains("secret")) << line.toStdString();
        EXPECT_FALSE(line.contains("newpass")) << line.toStdString();
    }
}

TEST(Simulator, InjectedCodesAreAnsweredAndAcceptedMessagesReachTheOutbox)
{
    QTemporaryDir dir;
    SmsSimulator::Config c;
    c.accounts = {{"shop", "secret"}};
    c.outbox = dir.filePath("outbox.txt");
    auto sim = std::make_unique<SmsSimulator>(c);
    SmsSimulator *s = sim.get();
    SmsGateway g(std::move(sim));
    ASSERT_EQ(g.SkInit("x:1", "shop", "secret"), 0);
    QStringList failed;
    // %20 becomes a space in the outbox line.
    ASSERT_EQ(g.SkMultiSend("13800138000", "你好%20朋友", failed), 0);
    // With the injected code 7020, the send returns it and writes nothing, so the outbox still has
    // only one line.
    s->setSendCode(7020);
    EXPECT_EQ(g.SkMultiSend("13900139000", "你好", failed), 7020);
    QFile f(c.outbox);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 1);
    // Each outbox line ends with a tab, the number, a tab and the decoded text.
    EXPECT_TRUE(lines.at(0).endsWith("\t13800138000\t你好 朋友"));
}

TEST(Simulator, SignInStatusTexts)
{
    struct Case { int code; std::optional<int> units; const char *text; };
    // 1234 units show as 123 and 9 units as 0. Without units, only the success text appears. 7010
    // and 7011 have their own failure texts, and -1 gives an empty line.
    const Case cases[] = {
        {0, 1234, "短信用户登录成功;剩余条数:123条"},
        {0, 9, "短信用户登录成功;剩余条数:0条"},
        {0, std::nullopt, "短信用户登录成功"},
        {7010, std::nullopt, "短信用户登录失败:用户名不存在或错误！"},
        {7011, std::nullopt, "短信用户登录失败:密码错误！"},
        {-1, std::nullopt, ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(signInStatusText(c.code, c.units), QString::fromUtf8(c.text)) << c.code;
}

} // namespace
