/*
 * Blocks until it holds the transaction-level advisory lock keyed by this program's class and the
 * kind's number.
 */
#include "data/CheckLock.h"

namespace kv::data {

namespace {
constexpr int CheckLockClass = 0x4B57;
} // namespace

void lockCheck(CheckLock what, QSqlDatabase db)
{
    TMyADOQuery q(db);
    q.setSql(QStringLiteral("select pg_advisory_xact_lock(:v0, :v1)"));
    q.setParams({CheckLockClass, static_cast<int>(what)});
    q.Open();
}

} // namespace kv::data
