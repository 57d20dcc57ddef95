/*
 * Tests the TDM data module against a test database. The cases cover points arithmetic, 58 mm
 * receipt padding, date parsing, balance and ID lookups, category tree walking, the cash drawer
 * pulse, card reading and double-points rules. They also cover start-up parameters, member state
 * refresh, recovery from a killed connection, and session settings that override a login's own
 * defaults. Every fixture attaches a fresh TDM to the test's shared helper in SetUp and destroys
 * it in TearDown. TearDown also clears the card reader, so a scripted reader never leaks into the
 * next test.
 */
#include "data/Connection.h"
#include "Patience.h"
#include "util/DateFormats.h"
#include "util/Dialogs.h"
#include "widgets/RunSave.h"
#include "data/MemberCardReader.h"
#include "data/Session.h"
#include "util/Settings.h"
#include "data/TDM.h"
#include "TestDb.h"
#include <QFile>
#include <QTest>
#include <QLineEdit>
#include <QTreeWidget>
#include <QSqlError>
#include <functional>

using namespace kv;
using namespace kv::data;

namespace {
class DataModule : public test::DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        m_dm = std::make_unique<TDM>();
        m_dm->attachShared(&helper());
        // Every right is granted so no test trips over a permission check.
        session() = kv::test::sessionWithEveryRight();
    }
    void TearDown() override
    {
        m_dm.reset();
        setCardReader(nullptr);
        DbTest::TearDown();
    }
    TDM &dm() { return *m_dm; }
    std::unique_ptr<TDM> m_dm;
};

// One top-up points case. perPoint is the money per point, kind selects how birthday is matched,
// birthday is "MM-dd" or empty, and points is the expected result.
struct PointsCase {
    const char *perPoint;
    const char *amount;
    bool birthdayRule;
    int kind;
    const char *birthday;
    bool doubleDay;
    QDate today;
    qint64 points;
};
} // namespace

TEST_F(DataModule, TopUpPointsAreExactAndDoubledByBirthdayAndDoubleDay)
{
    const QDate may20(2024, 5, 20);
    const QDate lunarNewYear(2024, 2, 10); // lunar 01-01
    // 95/10 gives 9.5, truncated to 9; the birthday doubles it to 18 and the double day doubles
    // again to 36. Kind 0 matches the calendar date, kind 1 the lunar date, and kind 2 never
    // matches. A perPoint of 0 yields 0, and -95 truncates toward zero to -9.
    const PointsCase cases[] = {
        {"10", "95", false, 0, "05-20", false, may20, 9},
        {"10", "95", true, 0, "05-20", false, may20, 18},
        {"10", "95", true, 0, "05-20", true, may20, 36},
        {"10", "95", false, 0, "", true, may20, 18},
        {"10", "95", true, 0, "05-21", false, may20, 9},
        {"0.10", "0.30", false, 0, "", false, may20, 3}, // a double quotient would give 2.999…
        {"0.30", "0.90", false, 0, "", false, may20, 3},
        {"0", "100", true, 0, "05-20", true, may20, 0},
        {"10", "-95", false, 0, "", false, may20, -9},
        {"10", "95", true, 1, "01-01", false, lunarNewYear, 18},
        {"10", "95", true, 0, "01-01", false, lunarNewYear, 9},
        {"10", "95", true, 1, "05-20", false, may20, 9},
        {"10", "95", true, 2, "05-20", false, may20, 9},
        {"10", "95", true, 1, "", false, QDate(1850, 1, 1), 9}, // outside the lunar tables
    };
    for (const PointsCase &c : cases) {
        // The rules are read from the module's own fields, so each case rewrites them before
        // calling.
        dm().SystemParams.Package_JF = Money::fromText(QString::fromLatin1(c.perPoint));
        dm().SystemParams.Member_Birthday = c.birthdayRule;
        dm().DoublePointsToday = c.doubleDay;
        EXPECT_EQ(dm().Selectczhyjf(c.kind, QString::fromLatin1(c.birthday), Money::fromText(QString::fromLatin1(c.amount)), c.today),
                  c.points)
            << c.perPoint << " " << c.amount << " kind " << c.kind << " " << c.birthday;
    }
}

// Padding is (32 − GBK byte count) / 2, rounded down and never below 0. Ten ASCII bytes give 11,
// 31 bytes give 0, and each Chinese character counts as two bytes, so three of them give 13.
TEST_F(DataModule, Tab58BtCentresOnThirtyTwoGbkColumns)
{
    const struct {
        QString text;
        int pad;
    } cases[] = {
        {QString(), 16},
        {QStringLiteral("0123456789"), 11},
        {QString(30, u'x'), 1},
        {QString(31, u'x'), 0},
        {QString(32, u'x'), 0},
        {QStringLiteral("会员卡"), 13},            // 6 bytes
        {QStringLiteral("储值卡交费小票AB"), 8},   // 16 bytes
        {QString(16, QChar(0x4E2D)), 0},           // 32 bytes
    };
    for (const auto &c : cases)
        EXPECT_EQ(TDM::Tab58Bt(c.text), c.pad) << c.text.toStdString();
    // Tab(n) yields n spaces, and any count of zero or less yields an empty string.
    EXPECT_EQ(TDM::Tab(3), "   ");
    EXPECT_EQ(TDM::Tab(0), "");
    EXPECT_EQ(TDM::Tab(-2), "");
}

TEST_F(DataModule, ChangeDateTimeTakesDatesWithOrWithoutTime)
{
    EXPECT_EQ(TDM::ChangeDateTime("2024-02-03 08:05:00"), QDateTime(QDate(2024, 2, 3), QTime(8, 5, 0)));
    EXPECT_EQ(TDM::ChangeDateTime("2024-02-03 08:05"), QDateTime(QDate(2024, 2, 3), QTime(8, 5, 0)));
    EXPECT_EQ(TDM::ChangeDateTime("2024-02-03"), QDateTime(QDate(2024, 2, 3), QTime(0, 0, 0)));
    // Impossible dates or times, other separators, empty text and non-dates all throw instead of
    // returning an invalid QDateTime.
    for (const char *bad : {"2024-02-30", "2024/02/03", "2024-02-03 25:00", "", "2024-02-03 08:60:00", "abc"})
        EXPECT_THROW(TDM::ChangeDateTime(QString::fromLatin1(bad)), std::invalid_argument) << bad;
}

TEST_F(DataModule, CardBalanceOfMemberAndOfNoMember)
{
    exec("insert into Member (Member_ID, Member_Money) values (:v0, :v1)", {"0000001", "12.3456"});
    // All four decimal places come back, and an unknown ID yields zero, as does an ID made of
    // quotes.
    EXPECT_EQ(dm().GetMemberKnje("0000001").toString(), "12.3456");
    EXPECT_TRUE(dm().GetMemberKnje("9999999").isZero());
    EXPECT_TRUE(dm().GetMemberKnje("' or ''='").isZero());
}

TEST_F(DataModule, OperationLogLineCarriesOperatorAndTime)
{
    session().CurrentUser = "bob";
    dm().InsertRz("登录程序");
    // The line takes its user from the session, the given text and an empty Chain_ID.
    EXPECT_EQ(count("Sys_Log", "U_Name='bob' and NR=:v0 and Chain_ID=''", {"登录程序"}), 1);
    const QString rq = scalar("select rq from Sys_Log where U_Name='bob'").toString();
    EXPECT_TRUE(QDateTime::fromString(rq, QString::fromLatin1(fmt::DateTime)).isValid()) << rq.toStdString();
}

TEST_F(DataModule, GetIdNeverHandsOutAnIdInUse)
{
    // The ID starts as the time's hhmmss and goes up by one while Users already has it. 083015 and
    // 083016 are taken, so 083017 comes back. From 235959 it becomes 235960, which is no clock
    // time, so the step is numeric.
    EXPECT_EQ(dm().GetId(QTime(8, 30, 15)), "083015");
    exec("insert into Users (id, U_Name) values ('083015', 'a'), ('083016', 'b'), ('235959', 'c')");
    EXPECT_EQ(dm().GetId(QTime(8, 30, 15)), "083017");
    EXPECT_EQ(dm().GetId(QTime(23, 59, 59)), "235960");
}

TEST_F(DataModule, CategoryCodesBelowANodeAreBoundAsOneArray)
{
    // Rows in ID order; a child listed before its parent's sibling, and a cycle.
    const QVector<CategoryRow> rows = {
        {1, "0", "00000001", "所有产品", false, 0}, {2, "00000001", "00000002", "a", false, 0},
        {3, "00000001", "00000003", "b", false, 0}, {4, "00000002", "00000004", "a1", false, 0},
        {5, "00000001", "x'y\"z", "odd", false, 0}, {6, "00000007", "00000008", "loop", false, 0},
        {7, "00000008", "00000007", "loop", false, 0},
    };
    // The walk is depth first, in row order: 00000002, then its child 00000004, then 00000003 and
    // the odd code. A leaf or an unknown code yields nothing, and the 7→8→7 cycle stops after 8.
    const QStringList codes = TDM::GetString("00000001", rows);
    EXPECT_EQ(codes, (QStringList{"00000002", "00000004", "00000003", "x'y\"z"}));
    EXPECT_TRUE(TDM::GetString("00000004", rows).isEmpty());
    EXPECT_TRUE(TDM::GetString("no such code", rows).isEmpty());
    EXPECT_EQ(TDM::GetString("00000007", rows), QStringList{"00000008"}); // the cycle ends

    exec("create temporary table t_codes (code varchar(50))");
    exec("insert into t_codes values ('00000002'), ('00000004'), ('00000003'), ('00000005'), (:v0)", {"x'y\"z"});
    // The codes travel as one text[] parameter, so the quoted code still matches. 00000005 is not
    // among them, which leaves 4.
    EXPECT_EQ(scalar("select count(*) from t_codes where code = any(:v0::text[])", {TDM::codeArray(codes)}).toInt(), 4);
    // An empty array matches no row instead of failing.
    EXPECT_EQ(scalar("select count(*) from t_codes where code = any(:v0::text[])", {TDM::codeArray({})}).toInt(), 0);
}

TEST_F(DataModule, CashDrawerPulseGoesToThePrinterOfTheReceipts)
{
    // With no receipt printer in the settings, the pulse goes nowhere and the call reports false.
    EXPECT_FALSE(dm().OpenQX()); // no printer set
    const QString sink = programDir() + "/drawer.bin";
    settings::write(settings::Print58_Printer, sink);
    // A plain file path counts as the printer, so the test can read back exactly the bytes
    // written.
    EXPECT_TRUE(dm().OpenQX());
    QFile f(sink);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("\x1B\x70\x00\x3C\xFF", 5));
    settings::write(settings::Print58_Printer, programDir() + "/no/such/folder/lp0");
    // A path whose folder is missing, or a name that is neither a path nor a known queue, makes
    // the call return false.
    EXPECT_FALSE(dm().OpenQX());
    settings::write(settings::Print58_Printer, QStringLiteral("NoSuchQueueAnywhere"));
    EXPECT_FALSE(dm().OpenQX());
}

namespace {
// Records every read in calls and returns the scripted card, failing when the card is empty.
class ScriptedReader : public MemberCardReader {
public:
    QString card;
    QStringList calls;
    bool Read4442Card(QWidget *, QString &no) override { calls << "4442"; no = card; return !card.isEmpty(); }
    bool ReadMifareCard(QWidget *, QString &no) override { calls << "M1"; no = card; return !card.isEmpty(); }
};
} // namespace

TEST_F(DataModule, ReadIcReadsOnlyWhenTheReaderIsOnAndACardIsThere)
{
    auto owned = std::make_unique<ScriptedReader>();
    ScriptedReader *reader = owned.get();
    setCardReader(std::move(owned));
    reader->card = "0001234";
    QString no;

    // With the reader switched off, no read is attempted at all.
    EXPECT_FALSE(dm().Read_IC(nullptr, no)); // reader off
    EXPECT_TRUE(reader->calls.isEmpty());
    settings::write(settings::IC_ICzt, true);
    settings::write(settings::IC_IClx, 2);
    // IClx 2 reads nothing; calls shows no read was made for it.
    EXPECT_FALSE(dm().Read_IC(nullptr, no));

    settings::write(settings::IC_IClx, 1);
    EXPECT_TRUE(dm().Read_IC(nullptr, no));
    EXPECT_EQ(no, "0001234");
    settings::write(settings::IC_IClx, 0);
    reader->card.clear();
    EXPECT_FALSE(dm().Read_IC(nullptr, no));
    // IClx 1 used the M1 read and IClx 0 the 4442 read, and nothing else was called.
    EXPECT_EQ(reader->calls, (QStringList{"M1", "4442"}));
}

TEST_F(DataModule, NullReaderReadsNoCard)
{
    settings::write(settings::IC_ICzt, true);
    QString no;
    // With no reader installed, switching reading on still yields no card.
    EXPECT_FALSE(dm().Read_IC(nullptr, no));
}

TEST_F(DataModule, DoublePointsDayRules)
{
    const QDate friday(2024, 5, 17), saturday(2024, 5, 18), sunday(2024, 5, 19);
    // Mode 0 is off whatever the range and week. Mode 1 is a date range that includes both ends.
    // Mode 2 uses a weekly mask with one character per weekday, Monday first, so "0000011" marks
    // Saturday and Sunday. A mask too short to reach the day counts as off, and mode 3 is never
    // on.
    EXPECT_FALSE(TDM::IsDoublePointsDay(0, "2024-01-01", "2024-12-31", "1111111", friday));
    EXPECT_TRUE(TDM::IsDoublePointsDay(1, "2024-05-17", "2024-05-18", "", friday));
    EXPECT_TRUE(TDM::IsDoublePointsDay(1, "2024-05-17", "2024-05-18", "", saturday));
    EXPECT_FALSE(TDM::IsDoublePointsDay(1, "2024-05-17", "2024-05-18", "", sunday));
    EXPECT_FALSE(TDM::IsDoublePointsDay(2, "", "", "0000011", friday));
    EXPECT_TRUE(TDM::IsDoublePointsDay(2, "", "", "0000011", saturday));
    EXPECT_TRUE(TDM::IsDoublePointsDay(2, "", "", "0000011", sunday));
    EXPECT_FALSE(TDM::IsDoublePointsDay(2, "", "", "00000", sunday)); // short string
    EXPECT_FALSE(TDM::IsDoublePointsDay(3, "2024-01-01", "2024-12-31", "1111111", friday));
}

TEST_F(DataModule, StartUpSettingsAreReadFromTheShopRows)
{
    exec("update Sys_Parameter set UseID=1, xsw=1, MemberBirthday_Remind=3, SMS_TX=0, IC=1, IC_LX=1, IC_DK=3, IC_MM='abcd'");
    exec("update jfsz set Package_JF=10, Member_Birthday=1, Double_zt=2, Double_Week='0000011'");
    // Card reader settings come back as the return value, while the rest goes into SystemParams
    // and the SMS session.
    const CardReaderParameters ic = dm().LoadSysParameter();
    EXPECT_TRUE(dm().SystemParams.UseID);
    EXPECT_EQ(dm().SystemParams.xsw, 1);
    EXPECT_EQ(dm().SystemParams.MemberBirthday_Remind, 3);
    EXPECT_FALSE(smsSession().SmsConfirm);
    EXPECT_TRUE(ic.IC);
    EXPECT_EQ(ic.IC_LX, 1);
    EXPECT_EQ(ic.IC_DK, 3);
    EXPECT_EQ(ic.IC_MM, "abcd");
    // 2024-05-18 is a Saturday, and Double_zt 2 with mask "0000011" makes it a double day. The
    // Friday before is not.
    dm().LoadPointsRules(QDate(2024, 5, 18));
    EXPECT_EQ(dm().SystemParams.Package_JF.toString(), "10");
    EXPECT_TRUE(dm().SystemParams.Member_Birthday);
    EXPECT_TRUE(dm().DoublePointsToday);
    dm().LoadPointsRules(QDate(2024, 5, 17));
    EXPECT_FALSE(dm().DoublePointsToday);
}

TEST_F(DataModule, MemberStatesFollowTheirEndDates)
{
    exec("insert into Member (Member_ID, Member_EndDate, Member_zt) values "
         "('1', '2024-05-19', 0), ('2', '2024-05-20', 0), ('3', '2024-05-21', 2), ('4', '', 2), ('5', '2024-05-21', 1),"
         " ('6', '2024-05-19', 1), ('7', '2024-05-20', 1), ('8', '2024-05-19', 3)");
    // Ending on the refresh date itself already counts as ended.
    dm().RefreshMemberStates(QDate(2024, 5, 20));
    // A lost card stays lost past its end date: only "解挂" makes it usable again.
    const int expected[] = {2, 2, 0, 2, 1, 1, 1, 2};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(scalar("select Member_zt from Member where Member_ID=:v0", {QString::number(i + 1)}).toInt(), expected[i])
            << "member " << i + 1;
}

namespace {
// The data module on a database of its own; another desk's connection ends this one's
// server session, as a server restart or a cut link would.
class Connection : public DataModule {
protected:
    void SetUp() override
    {
        DataModule::SetUp();
        session().CurrentUser = "admin";
        ConnectionKeeper::setNotify([](const QString &text) { ui::message(text, QStringLiteral("系统信息")); });
        m_other = openSecond("other");
    }
    void TearDown() override
    {
        ConnectionKeeper::setNotify(nullptr);
        DataModule::TearDown();
    }
    int backend()
    {
        TMyADOQuery q;
        q.setSql("select pg_backend_pid()");
        q.Open();
        return q.Fields(0).AsInteger();
    }
    // Ends the shared connection's server session and waits until its process has gone
    // (and with it the socket's far end).
    void dropShared(int pid)
    {
        TMyADOQuery q(m_other);
        // The server waits up to the shared patience period for the process to exit before
        // answering.
        q.setSql(QStringLiteral("select pg_terminate_backend(:v0, %1)").arg(test::PatienceMs));
        q.setParams({pid});
        q.Open();
        ASSERT_TRUE(q.Fields(0).AsBoolean());
    }
    bool saveLogLine(const QString &text)
    {
        return widgets::runSave([&](data::Tx &) { m_dm->InsertRz(text); });
    }
    int logLines(const QString &text) { return count("Sys_Log", "NR = :v0", {text}); }

    QSqlDatabase m_other;
};
} // namespace

TEST_F(Connection, DroppedBetweenTwoSavesCostsOneMessageAndTheNextSaveSucceeds)
{
    ASSERT_TRUE(saveLogLine("first"));
    int reclaimed = 0;
    QObject::connect(m_dm.get(), &TDM::reconnected, [&] { ++reclaimed; });
    dropShared(backend());
    // The expected notice is declared before the save that provokes it.
    ui::seam::expectMessage(QString::fromUtf8(ConnectionLostText));
    ASSERT_TRUE(saveLogLine("second"));
    EXPECT_EQ(ui::seam::messages(), QStringList{QString::fromUtf8(ConnectionLostText)});
    EXPECT_EQ(logLines("second"), 1);
    EXPECT_EQ(reclaimed, 1);
    // Statements prepared on the old connection run on the new one.
    ASSERT_TRUE(saveLogLine("third"));
    EXPECT_EQ(logLines("third"), 1);
    EXPECT_EQ(ui::seam::messages().size(), 1);
}

TEST_F(Connection, DroppedInsideASaveFailsItWholeInChineseAndTheNextSaveReconnectsSilently)
{
    exec("create table c_t (name text)");
    const int pid = backend();
    ui::seam::expectMessage(QString::fromUtf8(ConnectionLostText));
    const bool saved = widgets::runSave([&](data::Tx &) {
        TMyADOQuery q;
        q.setSql("insert into c_t values (:v0)");
        q.setParams({QStringLiteral("before")});
        q.ExecSQL();
        dropShared(pid);
        q.setParams({QStringLiteral("after")});
        q.ExecSQL();
    });
    EXPECT_FALSE(saved);
    ASSERT_EQ(ui::seam::shown().size(), 1);
    EXPECT_EQ(ui::seam::shown()[0].text, QString::fromUtf8(ConnectionLostText));
    EXPECT_EQ(ui::seam::shown()[0].caption, QStringLiteral("保存失败"));
    ASSERT_TRUE(saveLogLine("next"));
    EXPECT_EQ(ui::seam::shown().size(), 1); // told once
    EXPECT_EQ(count("c_t"), 0);
    EXPECT_EQ(logLines("next"), 1);
}

TEST_F(Connection, AReadAfterTheDropReconnectsAndAnswers)
{
    TMyADOQuery q;
    q.setSql("select count(*) from Users where U_Name <> :v0");
    q.setParams({QStringLiteral("nobody")});
    q.Open();
    const int users = q.Fields(0).AsInteger();
    q.Close();
    dropShared(backend());
    ui::seam::expectMessage(QString::fromUtf8(ConnectionLostText));
    q.Open(); // the statement prepared before the drop
    EXPECT_EQ(q.Fields(0).AsInteger(), users);
    EXPECT_EQ(ui::seam::messages().size(), 1);
}

namespace {
// The shop's login with defaults of its own in the test's database: a read-only default and
// a search path without the shop's tables, as a login may give itself.
class LoginDefaults : public test::DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // These defaults apply only to sessions opened afterwards, which is every connection the
        // test below makes.
        execScript(sharedConnection(),
                   QStringLiteral("ALTER ROLE CURRENT_USER IN DATABASE %1 SET default_transaction_read_only = on;"
                                  "ALTER ROLE CURRENT_USER IN DATABASE %1 SET search_path = pg_temp")
                       .arg(databaseName()));
    }
};
} // namespace

// Every way the program opens a connection (the shared one, another thread's, the list
// counts' on the client library) sets what its statements rely on over the login's defaults.
TEST_F(LoginDefaults, EveryOpeningOfTheProgramSetsItsOwnSessionSettings)
{
    // Each case opens a fresh connection under the same name, reads back the two settings and then
    // writes a row.
    ConnectionSettings s;
    s.server = clusterServer();
    s.database = databaseName();
    struct Case { const char *name; std::function<QString(QSqlDatabase &)> open; };
    const Case cases[] = {
        {"openConnection", [](QSqlDatabase &db) { QString e; return openConnection(db, &e) ? QString() : e + db.lastError().text(); }},
        {"openSession", [](QSqlDatabase &db) { QString e; return openSession(db, &e) ? QString() : e; }},
        {"the client library", [](QSqlDatabase &db) {
             // A plain opening, then the settings on its handle, as the list counts set them.
             if (!db.open())
                 return db.lastError().text();
             QString e;
             return applySessionSettings(pgHandle(db), &e) ? QString() : e;
         }},
    };
    for (const Case &c : cases) {
        QSqlDatabase db = makeConnection(QStringLiteral("defaults"), s);
        ASSERT_EQ(c.open(db), QString()) << c.name;
        TMyADOQuery q(db);
        q.setSql("select current_setting('default_transaction_read_only') || ' ' || current_setting('search_path')");
        q.Open();
        // "off public" shows both defaults were overridden by the opening itself.
        EXPECT_EQ(q.Fields(0).AsString(), "off public") << c.name;
        q.Close();
        // The insert succeeds only if the session is writable and Sys_Log resolves through the
        // search path.
        EXPECT_NO_THROW(execScript(db, "insert into Sys_Log (U_Name, NR) values ('admin', 'written')")) << c.name;
        db.close();
    }
    // The connection name is reused by each case, so it is removed only once, after the loop has
    // closed the last one.
    QSqlDatabase::removeDatabase(QStringLiteral("defaults"));
}
