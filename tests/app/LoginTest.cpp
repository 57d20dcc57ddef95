/*
 * Drives the login path against a live PostgreSQL database. LoginService::logIn checks a Users
 * row, fills the shared session and SMS session, writes Sys_Log and rehashes the stored password.
 * It also takes a lock per user name that another connection can try through claimSessionLock. The
 * Login fixture adds the operator bob and calls the service directly. LoginWindow builds the
 * TF_Login dialog over it and drives it with simulated clicks and keys, answering message boxes
 * through the ui seam. Lock tests open extra named connections as other desks and end them with
 * endDesk so the server drops their locks.
 */
#include "util/Dialogs.h"
#include "Patience.h"
#include "app/LoginService.h"
#include "util/PasswordHash.h"
#include "data/Session.h"
#include "data/TDM.h"
#include "app/TF_Login.h"
#include "data/TF_Proc.h"
#include "data/DbError.h"
#include "data/SchemaUpgrade.h"
#include "WindowTest.h"
#include "app/MainStartup.h"
#include "app/TForm1.h"
#include "devices/MyThread.h"
#include "devices/SmsSimulator.h"
#include "devices/SmsGateway.h"
#include "util/Settings.h"
#include "util/StringCipher.h"
#include <QLabel>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace kv;
using namespace kv::app;
using namespace kv::data;
namespace seam = kv::ui::seam;

namespace {
// These are the exact texts the window must show for a name locked at another desk and for a
// refused password. Register them with seam::expectMessage before the click, then compare
// seam::messages() against them.
const QString InUse = QStringLiteral("请选择其它用户，该用户已经登录！");
const QString WrongPassword = QStringLiteral("您输入的密码不正确，请重新输入！");

class Login : public test::WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        // bob's rights columns differ in length and one is empty, so the tests can see each column
        // copied into the session unchanged. His password is stored as plain text, which the first
        // successful login replaces with a hash.
        exec("insert into Users (id, U_Name, U_Pass, M_Consume, Member, Report, Stock, Basic_Settings, System) "
             "values ('083015', 'bob', 'secret', '1101', '1', '111111', '', '01', '11111110')");
    }
    // A fresh service over the shared data module is built for each attempt, so no service state
    // carries from one call to the next. The tests pass change=true for a change of operator after
    // a first login.
    LoginService::Result logIn(const QString &name, const QString &pass, bool change = false)
    {
        LoginService s(dm());
        return s.logIn(name, pass, change);
    }
    // Another desk: claims the name on a connection of its own; 0 when it got it.
    static int claimOn(QSqlDatabase db, const QString &name) { return test::claimSessionLock(db, name); }
    // Closes a desk's connection and waits for its server process to be gone, so the
    // locks it held are released.
    void endDesk(const QString &connection)
    {
        QSqlDatabase db = QSqlDatabase::database(connection, false);
        TMyADOQuery q(db);
        // The server process id is read while the connection can still be queried; after the close
        // it can no longer be asked.
        q.setSql("select pg_backend_pid()");
        q.Open();
        const int pid = q.Fields(0).AsInteger();
        q.Close();
        db.close();
        // Closing the client can return before the server process ends. Polling pg_stat_activity
        // until the pid is gone makes sure that session's locks are released before the test logs
        // in again; otherwise the next login could still get InUse.
        test::waitUntilServing([&] { return count("pg_stat_activity", "pid=:v0", {pid}) == 0; });
        ASSERT_EQ(count("pg_stat_activity", "pid=:v0", {pid}), 0);
    }
};
} // namespace

TEST_F(Login, AdminWithItsEmptyPasswordGetsEveryRightWhateverItsColumnsHold)
{
    // Every rights column is blanked (Report set to '0') to show that admin's rights do not come
    // from these columns.
    exec("update Users set M_Consume='', Member='', Report='0', Stock='', Basic_Settings='', System='' where U_Name='admin'");
    ASSERT_EQ(logIn("admin", ""), LoginService::Result::Ok);
    const Session &s = session();
    EXPECT_EQ(s.CurrentUser, "admin");
    for (const QString &r : {s.ConsumeRights, s.MemberRights, s.ReportRights, s.StockRights, s.BasicRights, s.SystemRights})
        EXPECT_EQ(r, QString(58, u'1'));
    EXPECT_TRUE(s.CurrentChainID.isEmpty());
    EXPECT_TRUE(QDateTime::fromString(s.LoginTime, "yyyy-MM-dd HH:mm:ss").isValid()) << s.LoginTime.toStdString();
    // A successful login writes exactly one Sys_Log line for the user with this NR text.
    EXPECT_EQ(count("Sys_Log", "U_Name='admin' and NR=:v0", {"登录程序"}), 1);
    // The empty password is kept hashed from now on, and still works.
    const QString stored = scalar("select U_Pass from Users where U_Name='admin'").toString();
    // Even the empty password is rewritten as a hash by the first successful login.
    EXPECT_TRUE(password::isHash(stored));
    EXPECT_TRUE(password::verify("", stored));
}

TEST_F(Login, OtherOperatorsGetTheirOwnRightsStrings)
{
    ASSERT_EQ(logIn("bob", "secret"), LoginService::Result::Ok);
    const Session &s = session();
    EXPECT_EQ(s.ConsumeRights, "1101");
    EXPECT_EQ(s.ReportRights, "111111");
    EXPECT_EQ(s.StockRights, "");
    EXPECT_EQ(s.BasicRights, "01");
    EXPECT_EQ(s.SystemRights, "11111110");
}

TEST_F(Login, PlainStoredPasswordAcceptsExactlyItsTextAndIsStoredHashedAfter)
{
    // Wrong case, a trailing space, the empty string and a prefix are each refused. A refusal
    // leaves the plain stored value untouched, sets no session user and logs nothing.
    for (const char *wrong : {"Secret", "secret ", "", "secre"}) {
        EXPECT_EQ(logIn("bob", QString::fromLatin1(wrong)), LoginService::Result::WrongPassword) << wrong;
        EXPECT_EQ(scalar("select U_Pass from Users where U_Name='bob'").toString(), "secret");
    }
    EXPECT_TRUE(session().CurrentUser.isEmpty());
    EXPECT_EQ(count("Sys_Log"), 0);

    ASSERT_EQ(logIn("bob", "secret"), LoginService::Result::Ok);
    const QString stored = scalar("select U_Pass from Users where U_Name='bob'").toString();
    // The accepted plain value is replaced by an argon2id hash of the same password.
    EXPECT_TRUE(stored.startsWith("$argon2id$")) << stored.toStdString();
    EXPECT_TRUE(password::verify("secret", stored));
    // The hashed row goes on accepting the password and refusing others.
    EXPECT_EQ(logIn("bob", "Secret", true), LoginService::Result::WrongPassword);
    EXPECT_EQ(logIn("bob", "secret", true), LoginService::Result::Ok);
    // A login against a current hash does not rewrite it, so the stored value stays exactly as it
    // was.
    EXPECT_EQ(scalar("select U_Pass from Users where U_Name='bob'").toString(), stored);
}

// A hash an older version wrote with costlier limits (64 MiB) is written again at the
// login with today's, and still only its password logs in.
TEST_F(Login, AHashOfOlderLimitsIsWrittenAgainWithTodaysAtTheLogin)
{
    const QString older = "$argon2id$v=19$m=65536,t=2,p=1$kPt9PBSIAAcaYVEuX0ezUg$s5rKs5Q2jJAVaXLs795SQUa/WmLDDPaW3PHjnyCw9JU";
    exec("update Users set U_Pass = :v0 where U_Name = 'bob'", {older});
    // A wrong password against the older hash leaves the row untouched, so the rewrite only
    // follows a successful verify.
    EXPECT_EQ(logIn("bob", "Secret"), LoginService::Result::WrongPassword);
    EXPECT_EQ(scalar("select U_Pass from Users where U_Name='bob'").toString(), older);
    ASSERT_EQ(logIn("bob", "secret"), LoginService::Result::Ok);
    const QString stored = scalar("select U_Pass from Users where U_Name='bob'").toString();
    EXPECT_NE(stored, older);
    // The new hash carries today's limits and needsRehash reports nothing to do, so later logins
    // leave it alone.
    EXPECT_TRUE(stored.startsWith("$argon2id$v=19$m=19456,t=2,p=1$")) << stored.toStdString();
    EXPECT_FALSE(password::needsRehash(stored));
    EXPECT_EQ(logIn("bob", "Secret", true), LoginService::Result::WrongPassword);
    EXPECT_EQ(logIn("bob", "secret", true), LoginService::Result::Ok);
}

TEST_F(Login, NameLoggedInAtAnotherDeskIsRefusedUntilThatProgramEnds)
{
    QSqlDatabase desk = openSecond("desk2");
    ASSERT_EQ(claimOn(desk, "bob"), 0); // bob logged in over there
    // The refusal comes before any other effect. No session user is set, nothing is logged, and
    // the plain password is not rehashed even though it was right.
    EXPECT_EQ(logIn("bob", "secret"), LoginService::Result::InUse);
    EXPECT_TRUE(session().CurrentUser.isEmpty());
    EXPECT_EQ(count("Sys_Log"), 0);
    EXPECT_EQ(scalar("select U_Pass from Users where U_Name='bob'").toString(), "secret");

    endDesk("desk2");
    EXPECT_EQ(logIn("bob", "secret"), LoginService::Result::Ok);
    QSqlDatabase third = openSecond("desk3");
    // After its login this program holds bob's lock, so a third desk's claim fails with 1.
    EXPECT_EQ(claimOn(third, "bob"), 1);
}

TEST_F(Login, ChangeOfOperatorFreesThePreviousNameAtOnce)
{
    ASSERT_EQ(logIn("admin", ""), LoginService::Result::Ok);
    // The other desk is opened before the change of operator so that its claims test the state
    // after the change.
    QSqlDatabase desk = openSecond("desk2");
    ASSERT_EQ(logIn("bob", "secret", true), LoginService::Result::Ok);
    EXPECT_EQ(session().CurrentUser, "bob");
    // admin's lock is released by the change, so the other desk takes it at once, while bob's is
    // now held here.
    EXPECT_EQ(claimOn(desk, "admin"), 0);
    EXPECT_EQ(claimOn(desk, "bob"), 1);
}

TEST_F(Login, RefusedChangeOfOperatorKeepsTheSessionRecordAndTouchesNoOtherLock)
{
    ASSERT_EQ(logIn("admin", ""), LoginService::Result::Ok);
    QSqlDatabase desk = openSecond("desk2");
    ASSERT_EQ(claimOn(desk, "bob"), 0);
    EXPECT_EQ(logIn("bob", "secret", true), LoginService::Result::InUse);
    // A refused change keeps the previous session user and admin's full rights as they were.
    EXPECT_EQ(session().CurrentUser, "admin");
    EXPECT_EQ(session().SystemRights, QString(58, u'1'));
    QSqlDatabase third = openSecond("desk3");
    EXPECT_EQ(claimOn(third, "bob"), 1);   // still the other desk's
    // Neither name can be taken by a third desk: bob stays with desk2 and admin with this program.
    EXPECT_EQ(claimOn(third, "admin"), 1); // and this desk keeps its own name
    // A later change of operator frees nothing of bob's either.
    EXPECT_EQ(logIn("admin", "", true), LoginService::Result::Ok);
    EXPECT_EQ(claimOn(third, "bob"), 1);
}

TEST_F(Login, LockIsClaimedAgainAfterTheConnectionIsReopened)
{
    ASSERT_EQ(logIn("bob", "secret"), LoginService::Result::Ok);
    QString error;
    // Reconnect opens a new server session; the lock taken at login belonged to the old one.
    ASSERT_TRUE(dm().Reconnect(&error)) << error.toStdString();
    QSqlDatabase desk = openSecond("desk2");
    LoginService s(dm());
    // reclaimLock takes the current user's lock again on the new connection, which desk2's failed
    // claim then shows.
    EXPECT_TRUE(s.reclaimLock());
    EXPECT_EQ(claimOn(desk, "bob"), 1);
}

TEST_F(Login, SmsSettingsAreLoadedWithThePasswordDeciphered)
{
    // The stored password here is plain text, and the session still ends up with that same text.
    // Columns map as hysr to birthday, hyxf to consume, hyjf to payment, dhjf to redeem and
    // Auto_dl to AutoSignIn.
    exec("update SMS_SYS set SMS_Name='shop', SMS_Pass='plainpw', net=1, hysr=1, hyxf=0, hyjf=1, dhjf=1, "
         "hysr_nr='生日快乐<会员姓名>', hyjf_nr='p', hyxf_nr='c', dhjf_nr='r', Auto_dl=1");
    ASSERT_EQ(logIn("admin", ""), LoginService::Result::Ok);
    const SmsSession &sms = smsSession();
    EXPECT_EQ(sms.SmsUser, "shop");
    EXPECT_EQ(sms.SmsPassword, "plainpw");
    EXPECT_EQ(sms.SmsNetwork, 1);
    EXPECT_TRUE(sms.SmsOnBirthday);
    EXPECT_FALSE(sms.SmsOnConsume);
    EXPECT_TRUE(sms.SmsOnPayment);
    EXPECT_TRUE(sms.SmsOnRedeem);
    EXPECT_EQ(sms.SmsBirthdayText, "生日快乐<会员姓名>");
    EXPECT_TRUE(sms.AutoSignIn);
}

TEST_F(Login, TheGatewaySignInAfterTheLoginShowsTheBalanceOnTheStatusBar)
{
    // The simulator backend is chosen in settings, and its account and balance are written to the
    // Sys_Setup ini before installSmsGateway reads them.
    settings::write(settings::SMS_Backend, "simulator");
    IniFile ini = settings::open(settings::Ini::Sys_Setup);
    ini.writeString("SMS_Simulator", "Accounts", "shop:pw123");
    ini.writeInteger("SMS_Simulator", "Balance", 1234);
    devices::installSmsGateway(devices::backendFromSettings());
    // The SMS_SYS password is stored enciphered with the program's cipher key, matching the
    // account written above.
    exec("update SMS_SYS set SMS_Name='shop', SMS_Pass=:v0, Auto_dl=1", {EncipherText("pw123", settings::cipherKey())});
    ASSERT_EQ(logIn("admin", ""), LoginService::Result::Ok);
    TForm1 w;
    ASSERT_TRUE(StartSmsSignIn(w));
    // The sign-in runs in the background, so the test waits for status panel 4 to be filled.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !w.statusPanel(4)->text().isEmpty(); }, kv::test::PatienceMs));
    EXPECT_EQ(w.statusPanel(4)->text(), "短信用户登录成功;剩余条数:123条");
    // This waits for the background sign-in to finish before the settings row is changed again.
    devices::waitForLoginSignIn();
    // Switched off: no sign-in at the next login.
    exec("update SMS_SYS set Auto_dl=0");
    ASSERT_EQ(logIn("admin", "", true), LoginService::Result::Ok);
    // With Auto_dl at 0, StartSmsSignIn returns false and starts nothing.
    EXPECT_FALSE(StartSmsSignIn(w));
}

TEST_F(Login, AnOlderPlainSmsPasswordIsTriedOnceAfterTheGatewayRefusedItsDecipheredReading)
{
    settings::write(settings::SMS_Backend, "simulator");
    const QString enciphered = EncipherText("888888", settings::cipherKey());
    // Each case gives the stored SMS_Pass, the password the simulated gateway accepts, the start
    // of the expected status text, the number of SkInit calls in the simulator's log, and SMS_Pass
    // afterwards. A plain stored value makes two sign-ins: the deciphered reading is refused, then
    // the text as stored is tried. If that second try succeeds the value is stored enciphered
    // anew; if it fails it stays plain. A right enciphered value needs one sign-in and stays as it
    // was.
    struct Case {
        const char *name;
        QString stored;
        const char *account; // the gateway's password
        const char *status;
        int signIns;
        QString storedAfter; // "" = enciphered 888888 anew
    } cases[] = {
        {"plain, right", "888888", "888888", "短信用户登录成功", 2, ""},
        {"enciphered, right", enciphered, "888888", "短信用户登录成功", 1, enciphered},
        {"plain, wrong", "888888", "other", "短信用户登录失败:密码错误！", 2, "888888"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        IniFile ini = settings::open(settings::Ini::Sys_Setup);
        ini.writeString("SMS_Simulator", "Accounts", QStringLiteral("shop:") + QLatin1String(c.account));
        devices::installSmsGateway(devices::backendFromSettings());
        // The cast holds because the backend was just built from settings that name the simulator.
        auto &sim = static_cast<devices::SmsSimulator &>(devices::smsGateway().backend());
        exec("update SMS_SYS set SMS_Name='shop', SMS_Pass=:v0, Auto_dl=1", {c.stored});
        // Each round logs admin in again so the SMS session reads the SMS_SYS row just written.
        ASSERT_EQ(logIn("admin", "", true), LoginService::Result::Ok);
        TForm1 w;
        ASSERT_TRUE(StartSmsSignIn(w));
        EXPECT_TRUE(QTest::qWaitFor([&] { return !w.statusPanel(4)->text().isEmpty(); }, kv::test::PatienceMs));
        EXPECT_TRUE(w.statusPanel(4)->text().startsWith(QString::fromUtf8(c.status))) << w.statusPanel(4)->text().toStdString();
        devices::waitForLoginSignIn();
        // This delivers events queued by the finished sign-in before the call log and the stored
        // value are read.
        QCoreApplication::processEvents();
        EXPECT_EQ(sim.callLog().filter("SkInit").size(), c.signIns);
        const QString after = scalar("select SMS_Pass from SMS_SYS").toString();
        // An empty storedAfter means a fresh encipherment, which can't be compared as text. It is
        // deciphered instead, and the session must hold the plain password.
        if (c.storedAfter.isEmpty()) {
            EXPECT_NE(after, "888888");
            EXPECT_EQ(DecipherText(after, settings::cipherKey()), "888888");
            EXPECT_EQ(smsSession().SmsPassword, "888888");
        } else {
            EXPECT_EQ(after, c.storedAfter);
        }
    }
}

// The window, driven as an operator drives it.
class LoginWindow : public Login {
protected:
    void SetUp() override
    {
        Login::SetUp();
        // The window is opened after the base SetUp so its operator list already contains bob.
        open();
    }
    void open()
    {
        m_window = std::make_unique<TF_Login>(&dm(), false, false);
        // Cancel and Esc end the process through this hook, so the fixture records the exit code
        // instead of letting the test run end.
        m_window->exitProcess = [this](int code) { m_exits << code; };
        m_window->show();
        combo = child<QComboBox>(m_window.get(), "AdvComboBox1");
        pass = child<QLineEdit>(m_window.get(), "AdvEdit1");
        ok = child<QPushButton>(m_window.get(), "RzBmpButton1");
    }
    void TearDown() override
    {
        // The window is reset before the base class tears down.
        m_window.reset();
        Login::TearDown();
    }
    std::unique_ptr<TF_Login> m_window;
    QList<int> m_exits;
    QComboBox *combo = nullptr;
    QLineEdit *pass = nullptr;
    QPushButton *ok = nullptr;
};

TEST_F(LoginWindow, ListsTheOperatorsAndLogsInByButtonOrEnter)
{
    // Only the two operators are listed, admin first and preselected.
    ASSERT_EQ(combo->count(), 2);
    EXPECT_EQ(combo->itemText(0), "admin");
    EXPECT_EQ(combo->currentText(), "admin");
    EXPECT_EQ(pass->echoMode(), QLineEdit::Password);

    combo->setCurrentIndex(combo->findText("bob"));
    QTest::keyClicks(pass, "wrong");
    // The refusal box is modal, so its text must be registered with the seam before the click that
    // raises it.
    seam::expectMessage(WrongPassword);
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_EQ(seam::messages(), QStringList{WrongPassword});
    // A refusal leaves the dialog rejected and still shown for another try.
    EXPECT_EQ(m_window->result(), QDialog::Rejected);
    EXPECT_TRUE(m_window->isVisible());

    pass->clear();
    QTest::keyClicks(pass, "secret");
    // Return in the password field submits just as the OK button does.
    QTest::keyClick(pass, Qt::Key_Return);
    EXPECT_EQ(m_window->result(), QDialog::Accepted);
    EXPECT_EQ(session().CurrentUser, "bob");
    EXPECT_TRUE(m_exits.isEmpty());
}

TEST_F(LoginWindow, AdminHintAndRefusalKeepTheWindowOpen)
{
    pass->setFocus();
    QApplication::processEvents();
    // Focus is put on the password first and events processed, so the Return in the combo produces
    // a real focus change.
    QTest::keyClick(combo, Qt::Key_Return); // moves on to the password
    // admin's stored password is empty, so gaining focus sets this hint.
    EXPECT_EQ(pass->toolTip(), "admin初始密码为空");

    QSqlDatabase desk = openSecond("desk2");
    // With admin locked at desk2, OK shows InUse and the window stays open without exiting.
    ASSERT_EQ(claimOn(desk, "admin"), 0);
    seam::expectMessage(InUse);
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_EQ(seam::messages(), QStringList{InUse});
    EXPECT_TRUE(m_window->isVisible());
    EXPECT_TRUE(m_exits.isEmpty());
}

TEST_F(LoginWindow, CancelOrEscEndsTheProcess)
{
    // RzBmpButton2 is the cancel button; it reports exit code 0 and logs no one in.
    QTest::mouseClick(m_window->findChild<QPushButton *>("RzBmpButton2"), Qt::LeftButton);
    EXPECT_EQ(m_exits, QList<int>{0});
    EXPECT_TRUE(session().CurrentUser.isEmpty());
}

TEST_F(LoginWindow, EscEndsTheProcess)
{
    QTest::keyClick(m_window.get(), Qt::Key_Escape);
    EXPECT_EQ(m_exits, QList<int>{0});
    EXPECT_EQ(m_window->result(), QDialog::Rejected);
}

TEST_F(Login, EachLoginKeepsOneScriptHolderOnly)
{
    // Three logins of one program: the first, and two changes of operator.
    for (int i = 0; i < 3; ++i) {
        LoginService s(dm());
        ASSERT_EQ(s.logIn("admin", "", i > 0), LoginService::Result::Ok);
    }
    // Three logins leave a single TF_Proc child of the data module, not one per login, and
    // currentProc points at it.
    EXPECT_EQ(dm().findChildren<TF_Proc *>().size(), 1);
    ASSERT_NE(currentProc(), nullptr);
    EXPECT_EQ(currentProc()->parent(), &dm());
}

TEST_F(LoginWindow, FocusOnThePasswordChecksNoHash)
{
    // The hint follows the stored text; a hashed value is only checked by the log-in.
    struct Case {
        QString stored;
        bool hint;
    };
    // Only an empty stored value gives the hint. A hash, even of the empty password, is treated
    // like any other text here.
    const Case cases[] = {{"", true}, {password::hash(""), false}, {"x", false}};
    for (const Case &c : cases) {
        exec("update Users set U_Pass=:v0 where U_Name='admin'", {c.stored});
        // The window is rebuilt for each case so it reads the stored value anew.
        m_window.reset();
        open();
        // Focus goes back and forth three times to show the hint stays as decided however often
        // the field gains focus.
        for (int i = 0; i < 3; ++i) {
            combo->setFocus();
            QApplication::processEvents();
            pass->setFocus();
            QApplication::processEvents();
        }
        EXPECT_EQ(pass->toolTip() == "admin初始密码为空", c.hint) << c.stored.toStdString();
    }
    // The hashed empty password still logs in.
    exec("update Users set U_Pass=:v0 where U_Name='admin'", {password::hash("")});
    // The window from the last case stays open with an empty password field, and OK logs in
    // against the hashed empty password.
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_EQ(m_window->result(), QDialog::Accepted);
}

TEST_F(LoginWindow, AStepThatFailsIsToldAtEveryLoginUntilItCompletes)
{
    // Step 29 reinstalls a procedure, so it always runs a statement.
    exec("delete from Data_ver where D_VER = 29");
    // The hook is cleared on scope exit, so a failed ASSERT that returns early does not leave it
    // installed for later tests.
    struct HookOff {
        ~HookOff() { setStatementHook(nullptr); }
    } off;
    // Every statement of step 29 throws, so that upgrade step cannot commit.
    setStatementHook([](int step, const QString &) {
        if (step == 29)
            throw DbError(QStringLiteral("disk full"));
    });
    const QString told = QStringLiteral("数据库升级第29步未完成，部分功能可能无法使用。");
    seam::expectMessage(told);
    QTest::mouseClick(ok, Qt::LeftButton);
    // A failed step does not block the login. One message is shown, and its detail carries the
    // DbError text.
    EXPECT_EQ(m_window->result(), QDialog::Accepted);
    ASSERT_EQ(seam::shown().size(), 1);
    EXPECT_TRUE(seam::shown().at(0).detail.contains("disk full")) << seam::shown().at(0).detail.toStdString();

    // The next login (here a change of operator) tries again; once the step commits
    // there is nothing to tell.
    setStatementHook(nullptr);
    LoginService next(dm());
    ASSERT_EQ(next.logIn("admin", "", true), LoginService::Result::Ok);
    EXPECT_TRUE(next.failedSteps().isEmpty());
    // Once the step commits, its Data_ver row is present again and failedSteps is empty.
    EXPECT_EQ(count("Data_ver", "D_VER = 29"), 1);
}
