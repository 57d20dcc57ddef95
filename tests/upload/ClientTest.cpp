/*
 * Tests TServerMethods1Client against a FakeUploadServer listening on a free local port. Each test
 * scripts the fake's replies per remote method, calls the client, then reads back the requests the
 * fake recorded. The tests check what goes out (POST path, "_parameters" order, Basic login) and
 * how answers are read (in-out values, return code, and RemoteError for failures, redirects,
 * oversized, malformed or lost answers).
 */
#include "FakeUploadServer.h"
#include "QtPrint.h"
#include "upload/TServerMethods1Client.h"
#include <QJsonObject>
#include <QTcpServer>
#include <functional>
#include <gtest/gtest.h>

using namespace kv::upload;
using kv::test::FakeUploadServer;

namespace {

class Client : public ::testing::Test {
protected:
    // ASSERT stops the test when the fake cannot listen, so no call goes to a closed port.
    void SetUp() override { ASSERT_TRUE(fake.start()); }
    // The default password holds a colon, so the authentication test shows that user and password
    // are joined at the first colon without escaping.
    TServerMethods1Client client(const QString &user = "shop", const QString &pass = "s3cr:t")
    {
        return TServerMethods1Client({"127.0.0.1", fake.portText(), user, pass}, 10000);
    }
    FakeUploadServer fake;
};

// The remote method's name, the "_parameters" array the fake must receive, the result array it
// answers with, and the call that checks the values read back.
struct MethodCase {
    const char *method;
    QJsonArray wantParameters;
    QJsonArray answer;
    std::function<void(TServerMethods1Client &)> call;
};

} // namespace

// The answer array follows the real server's layout: in-out values first, the return code last.
// For Get_use, sending u, m, r and answering {U2, M2, R2, 5} must leave the three variables as U2,
// M2, R2 and return 5.
TEST_F(Client, EveryMethodPostsItsParametersInOrderAndReadsItsAnswers)
{
    // Each case calls one method with marked in-out values, answers with new ones and
    // checks that they come back into the right variables.
    const QList<MethodCase> cases{
        {"EchoString", {"abc"}, {"abc!"}, [](auto &c) { EXPECT_EQ(c.EchoString("abc"), u"abc!"); }},
        {"ReverseString", {"abc"}, {"cba"}, [](auto &c) { EXPECT_EQ(c.ReverseString("abc"), u"cba"); }},
        {"GetSearchData", {"select 1", "in"}, {"<packet/>", 0}, [](auto &c) {
             // The in-out value is posted with its starting content ("in"); a pure out value like
             // ExecSQLStr's starts empty and is posted as "".
             QString v = "in";
             EXPECT_EQ(c.GetSearchData("select 1", v), 0);
             EXPECT_EQ(v, u"<packet/>");
         }},
        {"ExecSQLStr", {"delete x", ""}, {"done", 3}, [](auto &c) {
             QString r;
             EXPECT_EQ(c.ExecSQLStr("delete x", r), 3);
             EXPECT_EQ(r, u"done");
         }},
        {"Update_User", {"王", "pw", ""}, {"ok", 0}, [](auto &c) {
             QString r;
             EXPECT_EQ(c.Update_User(QStringLiteral("王"), "pw", r), 0);
             EXPECT_EQ(r, u"ok");
         }},
        {"Update_member", {"P1", "2024-05-06", ""}, {"m", 1}, [](auto &c) {
             QString r;
             EXPECT_EQ(c.Update_member("P1", "2024-05-06", r), 1);
             EXPECT_EQ(r, u"m");
         }},
        {"Update_Account_FKJL", {"P2", "2024-05-06", ""}, {"f", 0}, [](auto &c) {
             QString r;
             EXPECT_EQ(c.Update_Account_FKJL("P2", "2024-05-06", r), 0);
             EXPECT_EQ(r, u"f");
         }},
        {"Update_Consumption", {"P3", "2024-05-06", ""}, {"c", 0}, [](auto &c) {
             QString r;
             EXPECT_EQ(c.Update_Consumption("P3", "2024-05-06", r), 0);
             EXPECT_EQ(r, u"c");
         }},
        {"Update_Account", {"P4", "2024-05-06", ""}, {"a", 2}, [](auto &c) {
             QString r;
             EXPECT_EQ(c.Update_Account("P4", "2024-05-06", r), 2);
             EXPECT_EQ(r, u"a");
         }},
        {"Clear_Data", {""}, {"cleared", 0}, [](auto &c) {
             QString r;
             EXPECT_EQ(c.Clear_Data(r), 0);
             EXPECT_EQ(r, u"cleared");
         }},
        {"End_rq", {""}, {"end", 0}, [](auto &c) {
             QString r;
             EXPECT_EQ(c.End_rq(r), 0);
             EXPECT_EQ(r, u"end");
         }},
        {"Get_use", {"u", "m", "r"}, {"U2", "M2", "R2", 5}, [](auto &c) {
             QString u = "u", m = "m", r = "r";
             EXPECT_EQ(c.Get_use(u, m, r), 5);
             EXPECT_EQ(u, u"U2");
             EXPECT_EQ(m, u"M2");
             EXPECT_EQ(r, u"R2");
         }},
        {"Get_End_rq", {"d", ""}, {"2024-05-05", "x", 0}, [](auto &c) {
             QString d = "d", r;
             EXPECT_EQ(c.Get_End_rq(d, r), 0);
             EXPECT_EQ(d, u"2024-05-05");
             EXPECT_EQ(r, u"x");
         }},
    };
    // One client serves every case. Clearing the fake's calls first means calls() holds only this
    // case's request, and the ASSERT ends the loop at the first method that posts no request or
    // more than one.
    auto c = client();
    for (const MethodCase &mc : cases) {
        SCOPED_TRACE(mc.method);
        fake.clear();
        fake.answer(mc.method, mc.answer);
        mc.call(c);
        ASSERT_EQ(fake.calls().size(), 1);
        const auto &call = fake.calls().first();
        EXPECT_EQ(call.httpMethod, u"POST");
        // Every method goes to the same REST prefix; only the last path segment, the method name,
        // varies.
        EXPECT_EQ(call.path, QStringLiteral("/datasnap/rest/TServerMethods1/") + mc.method);
        EXPECT_EQ(call.parameters, mc.wantParameters);
    }
}

TEST_F(Client, SendsTheServerLoginAsBasicAuthentication)
{
    auto c = client("shop", "s3cr:t");
    c.EchoString("x");
    ASSERT_EQ(fake.calls().size(), 1);
    // The header must be "Basic " followed by base64 of exactly "shop:s3cr:t", with the password's
    // own colon left as it is.
    EXPECT_EQ(fake.calls()[0].authorization, "Basic " + QByteArray("shop:s3cr:t").toBase64());

    fake.clear();
    // With an empty user and password no Authorization header is sent at all, not an encoded ":".
    auto anonymous = client("", "");
    anonymous.EchoString("x");
    EXPECT_TRUE(fake.calls()[0].authorization.isEmpty());
}

TEST_F(Client, FailedCallsThrowWithTheReason)
{
    auto c = client();
    QString r;
    // A 500 reply carrying {"error": text} must surface that text unchanged as the RemoteError's
    // message.
    fake.fail("End_rq", QStringLiteral("服务器内部错误"));
    try {
        c.End_rq(r);
        ADD_FAILURE() << "no error";
    } catch (const RemoteError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("服务器内部错误"));
    }

    // A bare status with no body must still fail the call rather than read as an empty success.
    fake.status("Clear_Data", 401);
    EXPECT_THROW(c.Clear_Data(r), RemoteError);

    // The answer has only the return code, with no slot for the out text, so reading it must fail.
    fake.answer("Update_member", {0}); // too short: the text is missing
    EXPECT_THROW(c.Update_member("p", "d", r), RemoteError);

    // The return-code slot is not a number, so it is an error rather than a code.
    fake.answer("Update_Account", {"x", "not a number"});
    EXPECT_THROW(c.Update_Account("p", "d", r), RemoteError);
}

TEST_F(Client, NoServerOrABadAddressThrows)
{
    // Binding to port 0 then closing frees a port that nothing listens on. The other cases are an
    // empty host, a non-numeric port, and port 70000, which is above 65535; each must throw.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    const QString port = QString::number(closed.serverPort());
    closed.close();
    for (const auto &[host, p] : QList<QPair<QString, QString>>{{"127.0.0.1", port}, {"", "80"},
                                                                 {"127.0.0.1", "abc"}, {"127.0.0.1", "70000"}}) {
        SCOPED_TRACE((host + ":" + p).toStdString());
        TServerMethods1Client c({host, p, "", ""}, 5000);
        EXPECT_THROW(c.EchoString("x"), RemoteError);
    }
}

TEST_F(Client, ARedirectIsAnErrorNamingTheNewAddressAndNothingGoesThere)
{
    // A second fake is the redirect target. The redirect's body reads as success, so only refusing
    // the status keeps the call from passing. The message must name the target, and the target
    // must record nothing.
    FakeUploadServer elsewhere;
    ASSERT_TRUE(elsewhere.start());
    const QString target = "http://127.0.0.1:" + elsewhere.portText() + "/datasnap/rest/TServerMethods1/Update_member";
    auto c = client();
    for (int status : {301, 302, 303, 307, 308}) {
        SCOPED_TRACE(status);
        fake.redirect("Update_member", status, target);
        QString r;
        try {
            c.Update_member("packet", "2024-05-06", r);
            ADD_FAILURE() << "a redirect counted as an answer";
        } catch (const RemoteError &e) {
            EXPECT_TRUE(e.message().contains(target)) << e.message().toStdString();
        }
    }
    // Neither the packets nor the login went to the other address.
    EXPECT_TRUE(elsewhere.calls().isEmpty());
}

TEST_F(Client, AnOversizedAnswerIsRefusedWithoutKeepingIt)
{
    // 6 MiB of text is placed in both the error field and the result field. Either way the call
    // must fail, and the message must stay under 1000 characters.
    const QByteArray huge(6 * 1024 * 1024, 'x');
    auto c = client();
    QString r;
    struct Case {
        const char *name;
        int status;
        QByteArray body;
    };
    for (const Case &k : {Case{"error text", 500, "{\"error\":\"" + huge + "\"}"},
                          Case{"result text", 200, "{\"result\":[\"" + huge + "\",0]}"}}) {
        SCOPED_TRACE(k.name);
        fake.raw("End_rq", k.status, k.body);
        try {
            c.End_rq(r);
            ADD_FAILURE() << "an oversized answer counted as success";
        } catch (const RemoteError &e) {
            EXPECT_LT(e.message().size(), 1000);
        }
    }
}

TEST_F(Client, OnlyTheExactIntegerZeroIsSuccess)
{
    auto c = client();
    // True only when the call returns exactly 0; a RemoteError counts as not succeeding.
    auto succeeded = [&](const QJsonArray &answer) {
        fake.answer("Update_Account", answer);
        QString r;
        try {
            return c.Update_Account("p", "d", r) == 0;
        } catch (const RemoteError &) {
            return false;
        }
    };
    EXPECT_TRUE(succeeded({"", 0}));
    struct Case {
        const char *name;
        QJsonValue result;
    };
    // Each value either looks like zero or converts to 0 in a loose reading (text "0", 0.4 and
    // -0.5 truncated, false, null, an array or object holding 0, "0x"). None of them may count as
    // success.
    for (const Case &k : {Case{"text 0", "0"}, Case{"fraction", 0.4}, Case{"negative fraction", -0.5},
                          Case{"false", false}, Case{"null", QJsonValue()}, Case{"array", QJsonArray{0}},
                          Case{"object", QJsonObject{{"v", 0}}}, Case{"text 0x", "0x"}}) {
        SCOPED_TRACE(k.name);
        EXPECT_FALSE(succeeded({"", k.result}));
    }
    // Other integers are answers, not failures of the call.
    fake.answer("Update_Account", {"busy", 7});
    QString r;
    EXPECT_EQ(c.Update_Account("p", "d", r), 7);
}

TEST_F(Client, ACallWhoseAnswerIsLostGoesOutOnceAndIsAnError)
{
    // The server reads the packet and closes without a word: the network layer must not
    // send it again by itself, and no later answer of 0 may pass for this call's.
    auto c = client();
    // A finished successful call comes first, so a reusable connection already exists before any
    // answer is dropped.
    EXPECT_EQ(c.EchoString("x"), u"x"); // a connection the manager could think of reusing
    for (const char *method : {"Update_Consumption", "End_rq", "EchoString"}) {
        SCOPED_TRACE(method);
        fake.clear();
        // The fake records the request, then aborts the socket once. callsOf being 1 below proves
        // the client did not resend it automatically.
        fake.dropAfterReading(method);
        QString r;
        try {
            if (QByteArray(method) == "Update_Consumption")
                c.Update_Consumption("packet", "2024-05-06", r);
            else if (QByteArray(method) == "End_rq")
                c.End_rq(r);
            else
                c.EchoString("x");
            ADD_FAILURE() << "a lost answer counted as one";
        } catch (const RemoteError &e) {
            EXPECT_EQ(e.message(), QStringLiteral("服务器没有应答（连接已断开）"));
        }
        EXPECT_EQ(fake.callsOf(method).size(), 1);
    }
}
