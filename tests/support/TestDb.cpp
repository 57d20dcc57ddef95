#include "TestDb.h"
#include "util/AppPaths.h"
#include "data/ConnectionString.h"
#include "util/Dialogs.h"
#include "util/Process.h"
#include "TestCluster.h"
#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlError>
#include <QRandomGenerator>
#include <stdexcept>
#include <atomic>
#include <unistd.h>

namespace kv::test {

namespace {
ClusterInfo cluster()
{
    ClusterInfo info;
    if (!readClusterInfo(&info))
        throw std::runtime_error("no test cluster: run the tests through ctest (fixture kv_pg)");
    return info;
}

QSqlDatabase adminConnection()
{
    data::ConnectionSettings s;
    s.server = DbTest::clusterServer();
    s.database = QStringLiteral("postgres");
    QSqlDatabase db = data::makeConnection(QStringLiteral("test_admin"), s);
    if (!db.open())
        throw std::runtime_error(db.lastError().text().toStdString());
    return db;
}
} // namespace

// A fixture's setup that cannot make what its test stands on throws: the exception ends
// every SetUp above it too, so no test body and no fixture's own rows reach a database
// that is not the test's (an ASSERT would end this SetUp alone).
[[noreturn]] static void setupFailed(const std::string &what)
{
    throw std::runtime_error("test setup failed: " + what);
}

void UiTest::SetUp()
{
    if (!m_dir.isValid())
        setupFailed("no temporary program folder: " + m_dir.errorString().toStdString());
    paths::setProgramDir(m_dir.path());
    ui::seam::install();
    // Anything shown that the test did not script (a message, a question, a file dialog,
    // a window) fails it rather than taking its default: an error box nobody expected is a
    // fault even when the test reads only what came after it.
    ui::seam::setStrict([](const QString &complaint) { ADD_FAILURE() << complaint.toStdString(); });
    setEndProcessHandler([](int code) { throw ProcessEnded{code}; });
}

void UiTest::TearDown()
{
    EXPECT_EQ(ui::seam::pending(), 0) << "scripted answers or expected messages left unused";
    setEndProcessHandler(nullptr);
    ui::seam::uninstall();
}

QString DbTest::clusterServer()
{
    const ClusterInfo c = cluster();
    return c.host + u',' + QString::number(c.port);
}

QString createDatabase(const QString &prefix, const QString &templateName)
{
    // The process id alone repeats across runs of a long-lived cluster; a random part
    // keeps a name from meeting one made before.
    static std::atomic<int> n{0};
    static const QString run = QString::number(QRandomGenerator::system()->generate(), 36);
    const QString name = QStringLiteral("%1_%2_%3_%4").arg(prefix).arg(::getpid()).arg(run).arg(n++);
    QSqlDatabase admin = adminConnection();
    // A file copy, not a logged one: far less to write for a small database. Test
    // databases are never dropped one by one; the cluster goes away with the run.
    data::execScript(admin, QStringLiteral("CREATE DATABASE %1 TEMPLATE %2 STRATEGY FILE_COPY")
                                .arg(name, templateName.isEmpty() ? QString::fromLatin1(TemplateDatabase) : templateName));
    return name;
}

int claimSessionLock(QSqlDatabase db, const QString &name)
{
    data::TMyADOQuery q(db);
    q.setSql(QStringLiteral("select * from p_LineData(:v0)"));
    q.setParams({QStringLiteral("veskcar") + name});
    q.Open();
    return q.FieldByName(QStringLiteral("LineData")).AsInteger();
}

void dropDatabase(const QString &name)
{
    QSqlDatabase admin = adminConnection();
    data::execScript(admin, QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name));
    admin.close();
}

void DbTest::SetUp()
{
    UiTest::SetUp();
    try {
        m_name = createDatabase(QStringLiteral("t"), templateName());
    } catch (const std::exception &e) {
        setupFailed(e.what());
    }
    data::ConnectionSettings s;
    s.server = clusterServer();
    s.database = m_name;
    QSqlDatabase db = data::makeConnection(QString::fromLatin1(data::SharedConnection), s);
    if (!db.open())
        setupFailed(db.lastError().text().toStdString());
    m_helper = std::make_unique<data::TRmoHelper>(0);
    m_helper->setConnection(db);
    data::TRmoHelper::setGlobal(m_helper.get());
}

QString DbTest::templateName() const
{
    return QString::fromLatin1(TemplateDatabase);
}

void DbTest::TearDown()
{
    data::TRmoHelper::setGlobal(nullptr);
    m_helper.reset();
    for (const QString &c : m_extra) {
        QSqlDatabase::database(c, false).close();
        QSqlDatabase::removeDatabase(c);
    }
    // Closed and pointed at no database: a later test whose setup fails cannot reopen
    // this one by the connection's name.
    QSqlDatabase shared = QSqlDatabase::database(QString::fromLatin1(data::SharedConnection), false);
    shared.close();
    shared.setDatabaseName(QStringLiteral("kv_no_test_database"));
    UiTest::TearDown();
}

QSqlDatabase DbTest::openSecond(const QString &name)
{
    data::ConnectionSettings s;
    s.server = clusterServer();
    s.database = m_name;
    QSqlDatabase db = data::makeConnection(name, s);
    if (!db.open())
        ADD_FAILURE() << db.lastError().text().toStdString();
    m_extra << name;
    return db;
}

QVariant DbTest::scalar(const QString &sql, const QVariantList &params)
{
    data::TMyADOQuery q;
    q.setSql(sql);
    const QStringList names = q.paramNames();
    for (int i = 0; i < params.size() && i < names.size(); ++i)
        q.setParam(names[i], params[i]);
    try {
        q.Open();
    } catch (const data::DbError &e) {
        ADD_FAILURE() << e.message().toStdString() << "\n in: " << sql.toStdString();
        return {};
    }
    return q.Eof() ? QVariant() : q.Fields(0).value();
}

void DbTest::exec(const QString &sql, const QVariantList &params)
{
    data::TMyADOQuery q;
    q.setSql(sql);
    const QStringList names = q.paramNames();
    for (int i = 0; i < params.size() && i < names.size(); ++i)
        q.setParam(names[i], params[i]);
    try {
        q.ExecSQL();
    } catch (const data::DbError &e) {
        ADD_FAILURE() << e.message().toStdString() << "\n in: " << sql.toStdString();
    }
}

int DbTest::count(const QString &table, const QString &where, const QVariantList &params)
{
    return scalar(QStringLiteral("select count(*) from ") + table + (where.isEmpty() ? QString() : QStringLiteral(" where ") + where),
                  params).toInt();
}

} // namespace kv::test
