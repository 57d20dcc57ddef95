#pragma once
#include "data/ConnectionString.h"
#include "data/DbError.h"
#include "data/SavePattern.h"
#include "data/TMyADOQuery.h"
#include "data/TRmoHelper.h"
#include <QCoreApplication>
#include <QStringList>
#include <cstdio>

namespace kv::test {

// The frame of a desk program, a process of its own that a race test starts with
// <server> <database> as its first arguments: the application and the shared connection,
// made the program's global helper while the frame lives.
class DeskProgram {
public:
    // `fewest` and `most` bound the arguments, the program's own name among them (-1: no
    // bound above).
    DeskProgram(int &argc, char **argv, int fewest, int most = -1) : m_app(argc, argv), m_args(m_app.arguments())
    {
        if (m_args.size() < fewest || (most >= 0 && m_args.size() > most)) {
            m_failure = 2;
            return;
        }
        data::ConnectionSettings s;
        s.server = m_args[1];
        s.database = m_args[2];
        m_db = data::makeConnection(QString::fromLatin1(data::SharedConnection), s);
        if (!m_db.open()) {
            m_failure = 3;
            return;
        }
        m_helper.setConnection(m_db);
        data::TRmoHelper::setGlobal(&m_helper);
    }
    ~DeskProgram()
    {
        if (m_failure == 0)
            data::TRmoHelper::setGlobal(nullptr);
    }
    DeskProgram(const DeskProgram &) = delete;
    DeskProgram &operator=(const DeskProgram &) = delete;

    // The program's exit code where it cannot run: 2 for wrong arguments, 3 where the
    // connection failed; 0 once connected.
    int failure() const { return m_failure; }
    const QStringList &args() const { return m_args; }
    QSqlDatabase &db() { return m_db; }
    data::TRmoHelper &helper() { return m_helper; }

    // The start of a race: the test holds this shared lock until every desk waits for it.
    // False where the wait failed.
    bool awaitStart(int key)
    {
        try {
            data::execScript(m_db, QStringLiteral("select pg_advisory_lock_shared(%1, 1)").arg(key));
            data::execScript(m_db, QStringLiteral("select pg_advisory_unlock_shared(%1, 1)").arg(key));
        } catch (const data::DbError &) {
            return false;
        }
        return true;
    }

private:
    QCoreApplication m_app;
    QStringList m_args;
    QSqlDatabase m_db;
    data::TRmoHelper m_helper;
    int m_failure = 0;
};

// A save's outcome as the race tests read it: "saved" or the refusal's text.
inline void printOutcome(const data::SaveOutcome &o)
{
    std::printf("%s\n", o.saved() ? "saved" : o.text.toUtf8().constData());
}

} // namespace kv::test
