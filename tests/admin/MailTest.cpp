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

struct Report {
    bool done = false;
    bool ok = false;
    QString reason;
};

Report sendAndWait(TEmail *mail)
{
    Report r;
    QEventLoop loop;
    QObject::connect(mail, &TEmail::reported, &loop, [&](bool ok, const QString &reason) {
        r = {true, ok, reason};
        loop.quit();
    }, Qt::QueuedConnection);
    QPointer<TEmail> guard(mail);
    mail->start();
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    loop.exec();
    // Let the thread end and free itself.
    QTest::qWaitFor([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return guard.isNull();
    }, 10000);
    EXPECT_TRUE(guard.isNull()) << "the mail thread frees itself";
    return r;
}

class MailTest : public test::UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        backup = dir.filePath(QStringLiteral("2024_3_5_9_7.Dat"));
        QFile f(backup);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        for (int i = 0; i < 20000; ++i)
            f.write(QByteArray::number(i * 31) + ',');
        f.close();
        f.open(QIODevice::ReadOnly);
        content = f.readAll();
    }
    TEmail *mail(int port)
    {
        auto *m = new TEmail(QStringLiteral("127.0.0.1"), port, QStringLiteral("shop@example.com"),
                             QStringLiteral("s3cret-pass"), QStringLiteral("boss@example.com; keeper@example.com"), backup);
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
    EXPECT_FALSE(stub.plainText.contains("AUTH"));
    EXPECT_TRUE(stub.secureText.contains("RCPT TO:<keeper@example.com>"));
    EXPECT_TRUE(stub.message.contains("Subject: =?UTF-8?B?" + QStringLiteral("Ondrel软件管理软件数据备份").toUtf8().toBase64()));

    // The attachment inflates to the backup.
    const int name = stub.message.indexOf("filename=\"2024_3_5_9_7.Dat.zipx\"");
    ASSERT_GE(name, 0);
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

} // namespace
