#pragma once
#include "data/ConnectionString.h"
#include "upload/DataPacket.h"
#include "util/Dialogs.h"
#include "FakeUploadServer.h"
#include "util/Settings.h"
#include "util/StringCipher.h"
#include "upload/TForm1.h"
#include "upload/Tdm.h"
#include "TestDb.h"
#include <QCheckBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include "Patience.h"
#include <QSignalSpy>
#include <QTest>
#include <functional>

namespace kv::test {

// A shop database, the fake upload server and the upload settings pointing at it.
class UploadTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        ASSERT_TRUE(fake.start());
        settings::write(settings::Android_Run, true);
        settings::write(settings::Android_ServerIP, QStringLiteral("127.0.0.1"));
        settings::write(settings::Android_Port, fake.portText());
        settings::write(settings::Android_User, QStringLiteral("shop"));
        settings::write(settings::Android_Pass, EncipherText(QStringLiteral("pw"), settings::cipherKey()));
        settings::write(settings::Android_Time, QStringLiteral("60"));
    }

    QString conStr() const
    {
        data::ConnectionSettings s;
        s.server = clusterServer();
        s.database = databaseName();
        return s.toString();
    }

    std::unique_ptr<upload::TForm1> makeForm()
    {
        auto f = std::make_unique<upload::TForm1>(dm);
        EXPECT_TRUE(f->FormCreate(conStr()));
        f->FormShow();
        return f;
    }

    template <class T> static T *child(QWidget &w, const char *name)
    {
        T *c = w.findChild<T *>(QString::fromLatin1(name));
        EXPECT_NE(c, nullptr) << name;
        return c;
    }

    // The log lines without their time stamps.
    static QStringList log(upload::TForm1 &f)
    {
        QStringList out;
        const QString text = child<QPlainTextEdit>(f, "Memo1")->toPlainText();
        if (text.isEmpty())
            return out;
        for (const QString &line : text.split(u'\n')) {
            const int colon = line.indexOf(u'：');
            EXPECT_EQ(colon, 19) << line.toStdString(); // "yyyy-MM-dd HH:mm:ss："
            out << line.mid(colon + 1);
        }
        return out;
    }

    // Clicks "开始上传" for the day and waits until that upload has ended.
    bool uploadDay(upload::TForm1 &f, const QDate &day)
    {
        child<QDateEdit>(f, "DateTimePicker1")->setDate(day);
        QSignalSpy done(&f, &upload::TForm1::uploadFinished);
        ui::seam::expectMessage(QStringLiteral("开始上传数据，上传内容请查看上传日志！"));
        child<QPushButton>(f, "Button5")->click();
        return done.count() > 0 || done.wait(PatienceMs);
    }

    // The remote calls of the upload itself (connects and the login read left out).
    QStringList uploadCalls() const
    {
        QStringList out;
        for (const QString &m : fake.methods())
            if (m != u"EchoString" && m != u"GetSearchData")
                out << m;
        return out;
    }

    // Runs the event loop until the condition holds; false when it never did.
    static bool waitUntil(const std::function<bool()> &done) { return test::waitUntilServing(done); }

    FakeUploadServer fake;
    upload::Tdm dm;
};

} // namespace kv::test
