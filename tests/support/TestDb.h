#pragma once
#include "data/Session.h"
#include "data/TMyADOQuery.h"
#include "data/TRmoHelper.h"
#include <QTemporaryDir>
#include <QVariant>
#include "QtPrint.h"
#include <gtest/gtest.h>
#include <memory>

namespace kv::test {

// A fresh session whose six rights strings hold every right, as the rights editor writes
// them for an operator with every box ticked; a test of a denied right sets its own.
inline data::Session sessionWithEveryRight()
{
    data::Session s;
    for (int i = 0; i < data::rights::ModuleCount; ++i) {
        const data::rights::Module &m = data::rights::modules()[i];
        s.*(m.field) = QString(m.count, u'1');
    }
    return s;
}

// Ends a test that reached an "end of the process" instead of ending the test runner.
struct ProcessEnded {
    int code;
};

// Every test: the dialog seam on and strict (a message must be expected, a question, file
// dialog or window scripted, and a script left unused fails the test too), the program
// folder in a fresh temporary folder, and a process end turned into ProcessEnded.
class UiTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    QString programDir() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
};

// A database of its own, copied from the template, open as the shared connection, with
// the transaction helper on it.
class DbTest : public UiTest {
public:
    // The server address of the test cluster ("socket folder,port").
    static QString clusterServer();

protected:
    void SetUp() override;
    void TearDown() override;
    // The template the test's database is copied from; kv_template_base for a test that
    // starts where a fresh install starts, before the upgrade steps.
    virtual QString templateName() const;

    QString databaseName() const { return m_name; }
    // One value of the first row (an invalid QVariant for no row); failures fail the test.
    QVariant scalar(const QString &sql, const QVariantList &params = {});
    void exec(const QString &sql, const QVariantList &params = {});
    int count(const QString &table, const QString &where = QString(), const QVariantList &params = {});
    // A second connection to the same database (another desk).
    QSqlDatabase openSecond(const QString &name);

    data::TRmoHelper &helper() { return *m_helper; }

private:
    QString m_name;
    std::unique_ptr<data::TRmoHelper> m_helper;
    QStringList m_extra;
};

// Asks the session lock for an operator on that connection, as another desk would:
// 0 taken, 1 already held.
int claimSessionLock(QSqlDatabase db, const QString &name);

// Creates a database copied from the template (the upgraded one by default); the caller
// drops it.
QString createDatabase(const QString &prefix, const QString &templateName = {});
void dropDatabase(const QString &name);

} // namespace kv::test
