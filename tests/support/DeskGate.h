#pragma once
#include "data/TMyADOQuery.h"

namespace kv::test {

// How many desk programs wait at the race gate `key` of the gate connection's database
// (each desk waits for a shared lock the test holds; other tests' desks wait at the gates
// of their own databases meanwhile).
inline int desksAtGate(QSqlDatabase gate, int key)
{
    data::TMyADOQuery q(gate);
    q.setSql(QStringLiteral("select count(*) from pg_locks where locktype = 'advisory' and classid = :v0 "
                            "and objid = 1 and objsubid = 2 and not granted "
                            "and database = (select oid from pg_database where datname = current_database())"));
    q.setParams({key});
    q.Open();
    return q.Fields(0).AsInteger();
}

} // namespace kv::test
