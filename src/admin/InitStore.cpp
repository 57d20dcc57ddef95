/*
 * Checks that the session user is admin, then runs one of four clear-outs chosen by InitChoice.
 * The first three call the database function p_Initialization with a mode number (plus two dates
 * for the range) and log a line through InsertRz. The stock clear-out runs three direct statements
 * and logs nothing.
 */
#include "admin/InitStore.h"
#include "util/Captions.h"
#include "data/SavePattern.h"
#include "data/Session.h"
#include "data/TDM.h"
#include "data/TMyADOQuery.h"

namespace kv::admin {

namespace {
// Executes one statement with the values bound in order to :v0, :v1…; the query object lives only
// for this call.
void run(const QString &sql, std::initializer_list<QVariant> params = {})
{
    data::TMyADOQuery q;
    q.setSql(sql);
    q.setParams(params);
    q.ExecSQL();
}
} // namespace

void InitializeData(data::Tx &, InitChoice choice, const QDate &from, const QDate &to)
{
    if (data::session().CurrentUser != data::AdminName)
        throw data::SaveRefused(QStringLiteral("只有admin用户才能初始化数据库！"), ui::InfoCaption);
    const QString init = QStringLiteral("select p_Initialization(:v0, :v1, :v2)");
    const QString d1 = from.toString(QStringLiteral("yyyy-MM-dd"));
    const QString d2 = to.toString(QStringLiteral("yyyy-MM-dd"));
    switch (choice) {
    case InitChoice::Everything:
        run(init, {1, QString(), QString()});
        data::dm()->InsertRz(QStringLiteral("清除所有信息，只保留admin用户"));
        break;
    case InitChoice::BusinessKeepMembers:
        run(init, {2, QString(), QString()});
        data::dm()->InsertRz(QStringLiteral("清除所有营业数据，保留会员信息"));
        break;
    case InitChoice::BusinessInRange:
        // Only the range mode passes the dates; the other modes pass null strings for :v1 and :v2.
        run(init, {3, d1, d2});
        data::dm()->InsertRz(QStringLiteral("清除指定时间段的营业数据") + QStringLiteral("营业时间") + d1 + QStringLiteral("至") + d2);
        break;
    case InitChoice::Stock:
        // Zeroes P_SL and P_CBJ of every Stock row and empties both change tables; unlike the
        // other choices, no log line is written.
        run(QStringLiteral("update Stock set P_SL=0,P_CBJ=0"));
        run(QStringLiteral("delete from Stock_Exchange"));
        run(QStringLiteral("delete from StockChange"));
        break;
    }
}

} // namespace kv::admin
