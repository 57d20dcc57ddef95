/*
 * Sends a packed backup file through a local SMTP stub and checks what reached the server and what
 * the mail reported. Each TEmail runs on its own thread, reports once through the reported signal,
 * may emit plainPasswordWorked along the way, and frees itself; sendAndWait turns all of that into
 * a Report. The tests cover the STARTTLS path, the headers, the wording of each failure and server
 * refusal, the order in which two readings of a stored password are tried, and the stall bound on
 * the last reply. Each test checks that the original backup stays and only the packed copy is
 * removed.
 */
#include "admin/TEmail.h"
#include "admin/Zipx.h"
#include "server/PgTools.h"
#include "SmtpStub.h"
#include "TestDb.h"
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QPointer>
#include <QRegularExpression>
#include <cstdlib>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace kv;
using namespace kv::admin;
using kv::test::SmtpStub;
using kv::test::certPath;

namespace {

// Gathers what one send told the test; done stays false if the 30-second wait ran out first.
struct Report {
    bool done = false;
    bool ok = false;
    QString reason;
    QString detail;
    QStringList plainWorked; // passwords the mail asked to store enciphered
};

Report sendAndWait(TEmail *mail)
{
    Report r;
    QEventLoop loop;
    // Queued connections make the slots run inside the local loop on the test's thread, whatever
    // thread the mail emits from.
    QObject::connect(mail, &TEmail::plainPasswordWorked, &loop, [&](const QString &p) { r.plainWorked << p; },
                     Qt::QueuedConnection);
    QObject::connect(mail, &TEmail::reported, &loop, [&](bool ok, const QString &reason, const QString &detail) {
        r.done = true;
        r.ok = ok;
        r.reason = reason;
        r.detail = detail;
        loop.quit();
    }, Qt::QueuedConnection);
    // The guard turns null once the mail deletes itself, which is how the end of its thread is
    // seen.
    QPointer<TEmail> guard(mail);
    mail->start();
    // A fallback bound, so a mail that never reports can't hang the test.
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    loop.exec();
    // Let the thread end and free itself.
    EXPECT_TRUE(QTest::qWaitFor([&] {
        // Deferred deletes are delivered explicitly on each poll so the self-deletion can
        // complete.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return guard.isNull();
    }, 10000)) << "the mail thread ends and frees itself";
    return r;
}

class MailTest : public test::UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        // The packed attachment is named after this file with .zipx added.
        backup = dir.filePath(QStringLiteral("2024_3_5_9_7.Dat"));
        QFile f(backup);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Twenty thousand comma-separated multiples of 31 make up the backup; content keeps its
        // bytes for the check after unpacking.
        for (int i = 0; i < 20000; ++i)
            f.write(QByteArray::number(i * 31) + ',');
        f.close();
        f.open(QIODevice::ReadOnly);
        content = f.readAll();
    }
    TEmail *mail(int port, const QString &password = QStringLiteral("s3cret-pass"))
    {
        // Two recipients separated by a semicolon, so the second one must be parsed out too.
        auto *m = new TEmail(QStringLiteral("127.0.0.1"), port, QStringLiteral("shop@example.com"),
                             password, QStringLiteral("boss@example.com; keeper@example.com"), backup);
        // Trusting the stub's certificate lets STARTTLS succeed; a five-second connect timeout
        // keeps the unreachable case short.
        m->setCaFile(certPath("smtp-stub.crt"));
        m->setConnectTimeoutSeconds(5);
        return m;
    }
    QStringList filesLeft() const { return QDir(dir.path()).entryList(QDir::Files); }
    QTemporaryDir dir;
    QString backup;
    QByteArray content;
};

TEST_F(MailTest, TheServerGetsThePackedBackupOverStartTls)
{
    SmtpStub stub(true);
    const Report r = sendAndWait(mail(stub.serverPort()));
    ASSERT_TRUE(r.done);
    EXPECT_TRUE(r.ok) << r.reason.toStdString();
    EXPECT_EQ(stub.user, QByteArray("shop@example.com"));
    EXPECT_EQ(stub.password, QByteArray("s3cret-pass"));
    // AUTH never appears in the cleartext part of the session, only after the upgrade.
    EXPECT_FALSE(stub.plainText.contains("AUTH"));
    EXPECT_TRUE(stub.secureText.contains("RCPT TO:<keeper@example.com>"));
    // The subject is encoded as UTF-8 in base64 form.
    EXPECT_TRUE(stub.message.contains("Subject: =?UTF-8?B?" + QStringLiteral("Ondrel软件管理软件数据备份").toUtf8().toBase64()));
    EXPECT_TRUE(r.plainWorked.isEmpty());

    // The attachment inflates to the backup.
    const int name = stub.message.indexOf("filename=\"2024_3_5_9_7.Dat.zipx\"");
    ASSERT_GE(name, 0);
    // The part body starts after the blank line that follows the attachment's headers and ends at
    // the next boundary; its base64 lines are joined before decoding.
    const int start = stub.message.indexOf("\r\n\r\n", name) + 4;
    const int end = stub.message.indexOf("\r\n--", start);
    const QByteArray packed = QByteArray::fromBase64(stub.message.mid(start, end - start).replace("\r\n", ""));
    QTemporaryDir other;
    const QString got = other.filePath(QStringLiteral("got.Dat.zipx"));
    QFile g(got);
    ASSERT_TRUE(g.open(QIODevice::WriteOnly));
    g.write(packed);
    g.close();
    const QString unpacked = ZipxUnpack(got);
    QFile u(unpacked);
    ASSERT_TRUE(u.open(QIODevice::ReadOnly));
    EXPECT_EQ(u.readAll(), content);

    // Only the packed copy was removed.
    EXPECT_EQ(filesLeft(), QStringList{QStringLiteral("2024_3_5_9_7.Dat")});
}

TEST_F(MailTest, WithoutStartTlsNoPasswordIsSent)
{
    SmtpStub stub(false);
    const Report r = sendAndWait(mail(stub.serverPort()));
    ASSERT_TRUE(r.done);
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.reason.isEmpty());
    EXPECT_FALSE(stub.plainText.contains("AUTH"));
    // Neither the AUTH command nor the base64 password appears, and no message is sent.
    EXPECT_FALSE(stub.plainText.contains(QByteArray("s3cret-pass").toBase64()));
    EXPECT_TRUE(stub.message.isEmpty());
    EXPECT_EQ(filesLeft(), QStringList{QStringLiteral("2024_3_5_9_7.Dat")});
}

TEST_F(MailTest, AnUnreachableHostIsReportedAndTheBackupKept)
{
    const Report r = sendAndWait(mail(pg::freePort()));
    ASSERT_TRUE(r.done);
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.reason.isEmpty());
    EXPECT_EQ(filesLeft(), QStringList{QStringLiteral("2024_3_5_9_7.Dat")});
}

// The header lines of the message, up to the first blank line.
QList<QByteArray> headerLines(const QByteArray &message)
{
    // Lines keep their trailing carriage return, which header() trims off.
    return message.left(message.indexOf("\r\n\r\n")).split('\n');
}
QByteArray header(const QByteArray &message, const QByteArray &name)
{
    QByteArray found;
    int count = 0;
    for (const QByteArray &line : headerLines(message))
        if (line.startsWith(name + ": ")) {
            // The last matching line wins; the count check flags a duplicated header.
            found = line.mid(name.size() + 2).trimmed();
            ++count;
        }
    EXPECT_LE(count, 1) << name.constData();
    return found;
}

TEST_F(MailTest, TheMailCarriesItsDateAndAMessageIdOfItsOwn)
{
    QByteArray ids[2];
    for (QByteArray &id : ids) {
        SmtpStub stub(true);
        const Report r = sendAndWait(mail(stub.serverPort()));
        ASSERT_TRUE(r.ok) << r.reason.toStdString();
        const QByteArray date = header(stub.message, "Date");
        ASSERT_FALSE(date.isEmpty()) << stub.message.left(600).constData();
        // The date must parse as RFC 2822 and lie within two minutes of now.
        const QDateTime sent = QDateTime::fromString(QString::fromLatin1(date), Qt::RFC2822Date);
        ASSERT_TRUE(sent.isValid()) << date.constData();
        EXPECT_LT(std::abs(sent.secsTo(QDateTime::currentDateTime())), 120) << date.constData();
        // English names and a numeric zone, whatever the desk's language.
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^(Mon|Tue|Wed|Thu|Fri|Sat|Sun), \\d{1,2} "
                                                      "(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) "
                                                      "\\d{4} \\d\\d:\\d\\d:\\d\\d [+-]\\d{4}$"))
                        .match(QString::fromLatin1(date))
                        .hasMatch())
            << date.constData();
        id = header(stub.message, "Message-ID");
        // The id is in angle brackets, with a local part free of spaces and brackets, and the
        // sender's domain.
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^<[^<>@\\s]+@example\\.com>$")).match(QString::fromLatin1(id)).hasMatch())
            << id.constData();
    }
    // Two sends must not reuse an id.
    EXPECT_NE(ids[0], ids[1]);
}

TEST_F(MailTest, EachCauseOfFailureReadsAsOurOwnSentence)
{
    struct Case {
        const char *name;
        bool startTls;   // the server offers STARTTLS
        bool trustStub;  // its certificate is trusted
        bool reachable;
        const char *password;
        QString reason;
    } cases[] = {
        {"login refused", true, true, true, "wrong", TEmail::loginRefusedText()},
        {"certificate not trusted", true, false, true, "s3cret-pass", TEmail::untrustedText()},
        {"no STARTTLS", false, true, true, "s3cret-pass", TEmail::noStartTlsText()},
        {"server unreachable", true, true, false, "s3cret-pass", TEmail::unreachableText()},
        {"server silent after the message", true, true, true, "s3cret-pass", TEmail::timedOutText()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SmtpStub stub(c.startTls);
        stub.acceptPassword = "s3cret-pass";
        // Only the timeout case keeps the stub silent after the message data.
        stub.silentAfterData = c.reason == TEmail::timedOutText();
        TEmail *m = mail(c.reachable ? stub.serverPort() : pg::freePort(), QString::fromLatin1(c.password));
        // A stall of a second is enough for the test; the shop's limits are longer.
        m->setTransferLimits(60, 1);
        // An empty CA file leaves the stub's certificate untrusted.
        if (!c.trustStub)
            m->setCaFile(QString());
        const Report r = sendAndWait(m);
        ASSERT_TRUE(r.done);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.reason, c.reason);
        // The library's words stay behind the details button.
        EXPECT_FALSE(r.detail.isEmpty());
        // The reason is the mail's own sentence and does not quote the detail.
        EXPECT_FALSE(r.reason.contains(r.detail));
        // No case asks to store a password, because none of them sets a plain reading.
        EXPECT_TRUE(r.plainWorked.isEmpty());
        EXPECT_EQ(filesLeft(), QStringList{QStringLiteral("2024_3_5_9_7.Dat")});
    }
}

TEST_F(MailTest, AStoredPasswordThatReadsTwoWaysIsTriedPlainOnlyAfterARefusal)
{
    struct Case {
        const char *name;
        const char *accepted;  // the password the server takes
        bool ok;
        int logins;            // passwords the server was offered
        QStringList toStore;   // what the mail asks to keep enciphered
    } cases[] = {
        {"the deciphered reading", "qu", true, 1, {}},
        {"the plain reading", "888888", true, 2, {"888888"}},
        {"neither", "other", false, 2, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SmtpStub stub(true);
        stub.acceptPassword = c.accepted;
        // "888888" as stored deciphers to "qu".
        TEmail *m = mail(stub.serverPort(), QStringLiteral("qu"));
        m->setPlainReading(QStringLiteral("888888"));
        const Report r = sendAndWait(m);
        ASSERT_TRUE(r.done);
        EXPECT_EQ(r.ok, c.ok) << r.reason.toStdString();
        // The plain reading is offered only after the deciphered one is refused, so it costs a
        // second login; only a plain reading that works is signalled for storing.
        EXPECT_EQ(stub.logins, c.logins);
        EXPECT_EQ(r.plainWorked, c.toStore);
        EXPECT_EQ(stub.message.isEmpty(), !c.ok);
        if (!c.ok) {
            EXPECT_EQ(r.reason, TEmail::loginRefusedText());
        }
    }
}

} // namespace
// A refusal after the server has answered is told by what it refused, never as a
// connection that failed; the server's own words go behind the details.
TEST_F(MailTest, ARefusalReadsAsWhatTheServerRefused)
{
    struct Case {
        const char *stage; // the command refused ("." the message itself)
        const char *reply;
        QString reason;
    } cases[] = {
        {".", "552 5.3.4 Message size exceeds fixed limit", TEmail::tooLargeText()},
        {"MAIL", "552 5.3.4 Message size exceeds fixed maximum message size", TEmail::tooLargeText()},
        {"DATA", "552 Too much mail data", TEmail::tooLargeText()},
        {"RCPT", "550 5.1.1 <boss@example.com>: Recipient address rejected: User unknown", TEmail::mailboxRefusedText()},
        {"RCPT", "553 sorry, that domain isn't in my list of allowed rcpthosts", TEmail::mailboxRefusedText()},
        {"MAIL", "553 5.1.8 Sender address rejected: Domain not found", TEmail::senderRefusedText()},
        {"RCPT", "554 5.7.1 Relay access denied", TEmail::policyRefusedText()},
        {".", "550 5.7.1 Message rejected as spam", TEmail::policyRefusedText()},
        {"MAIL", "530 5.7.0 Authentication required", TEmail::policyRefusedText()},
        {".", "451 4.3.0 Temporary lookup failure", TEmail::refusedText()},
        {"RCPT", "452 Too many recipients", TEmail::refusedText()},
        {"DATA", "554 Transaction failed", TEmail::refusedText()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.stage) + " " + c.reply);
        SmtpStub stub(true);
        // The stub answers the given stage with this reply instead of accepting.
        stub.refuse.insert(c.stage, c.reply);
        const Report r = sendAndWait(mail(stub.serverPort()));
        ASSERT_TRUE(r.done);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.reason, c.reason);
        // A reply from the server is never reported as an unreachable host.
        EXPECT_NE(r.reason, TEmail::unreachableText());
        // The detail starts with the server's reply text as sent.
        EXPECT_TRUE(r.detail.startsWith(QString::fromLatin1(c.reply))) << r.detail.toStdString();
        EXPECT_EQ(filesLeft(), QStringList{QStringLiteral("2024_3_5_9_7.Dat")});
    }
}

// A server that takes the message and never answers it: the wait for its reply has the
// stall bound of its own, where the floor on the speed, an average, would take three times
// as long to fall (minutes at a shop's bound). The whole mail's bound is far off.
TEST_F(MailTest, AServerSilentAfterTheMessageIsGivenUpAtTheStallBound)
{
    SmtpStub stub(true);
    stub.silentAfterData = true;
    TEmail *m = mail(stub.serverPort());
    // A whole-mail bound of 600 against a stall bound of 1, so only the stall bound can end this
    // send within the test's wait.
    m->setTransferLimits(600, 1);
    const Report r = sendAndWait(m);
    ASSERT_TRUE(r.done);
    EXPECT_EQ(r.reason, TEmail::timedOutText());
    // The reply's own bound gave up, not the speed floor.
    EXPECT_TRUE(r.detail.contains(QStringLiteral("response timeout"), Qt::CaseInsensitive)) << r.detail.toStdString();
    // The message itself reached the stub before it went silent.
    EXPECT_FALSE(stub.message.isEmpty());
}
