/*
 * Records a shift handover by calling the database function p_Insert_JB with the operator, the
 * first 16 characters of the login time, now in the bill date-time format, and the branch.
 */
#include "reports/ShiftStore.h"
#include "data/TMyADOQuery.h"
#include "util/DateFormats.h"

namespace kv::reports {

void ShiftStore::recordHandover(const QString &user, const QString &loginTime, const QString &chainId,
                                const QDateTime &now)
{
    data::TMyADOQuery q;
    q.setSql(QStringLiteral("select * from p_Insert_JB(:u_name, :rq_begin, :rq_end, :Chain_ID)"));
    q.setParam(QStringLiteral("u_name"), user);
    q.setParam(QStringLiteral("rq_begin"), loginTime.left(16));
    q.setParam(QStringLiteral("rq_end"), now.toString(QString::fromLatin1(fmt::BillDateTime)));
    q.setParam(QStringLiteral("Chain_ID"), chainId);
    q.Open();
}

} // namespace kv::reports
