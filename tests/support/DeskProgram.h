#pragma once
#include "data/ConnectionString.h"
#include "data/DbError.h"
#include "data/SavePattern.h"
#include "data/TMyADOQuery.h"
#include "data/TRmoHelper.h"
#include <QStringList>
#include <cstdio>

namespace kv::test {

// The frame of a desk program, a process of its own that a race test starts with
// <server> <database> as its first arguments: the shared connection, made the program's
// global helper while the frame lives.
class DeskProgram {
public:
    explicit DeskProgram(const QStringList &args)
    {
        data::ConnectionSettings s;
        s.server = args.value(1);
        s.database = args.value(2);
        m_db = data::makeConnection(QString::fromLatin1(data::SharedConnection), s);
        m_open = m_db.open();
        if (m_open) {
            m_helper.setConnection(m_db);
            data::TRmoHelper::setGlobal(&m_helper);
        }
    }
    ~DeskProgram()
    {
        if (m_open)
            data::TRmoHelper::setGlobal(nullptr);
    }
    DeskProgram(const DeskProgram &) = delete;
    DeskProgram &operator=(const DeskProgram &) = delete;

    bool open() const { return m_open; }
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
    QSqlDatabase m_db;
    data::TRmoHelper m_helper;
    bool m_open = false;
};

// A save's outcome as the race tests read it: "saved" or the refusal's text.
inline void printOutcome(const data::SaveOutcome &o)
{
    std::printf("%s\n", o.saved() ? "saved" : o.text.toUtf8().constData());
}

} // namespace kv::test
