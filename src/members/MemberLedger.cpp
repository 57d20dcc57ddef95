/*
 * Writes one member ledger row through p_Insert_Member_Account and returns the integer the
 * function yields in its first column. insert requires an open transaction, takes branch and
 * operator from the session, and binds every Entry field by name.
 */
#include "members/MemberLedger.h"
#include "data/SavePattern.h"
#include "data/Session.h"
#include "data/TMyADOQuery.h"

namespace kv::members::ledger {

int insert(const Entry &e)
{
    // Runs first, before any query is built or bound.
    data::requireTransaction();
    const data::Session &s = data::session();
    data::TMyADOQuery q;
    q.setSql(QStringLiteral(
        "select * from p_Insert_Member_Account(:Member_ID, :RQ, :Chain_ID, :Chain_Name, :YS, :SS, :YH, :DJ_ID, :BZ, "
        ":Card_Money, :Package_Money, :XJ, :CZK, :XYK, :DJQ, :U_Name, :NR, :Staff_Name, :tcje, :tcbz, "
        ":Consumption_ZT, :Consumption_Integral, :CpNO, :Temp_M_Name, :Temp_M_Tel, :Temp_M_Add, :Temp_M_Bz, "
        ":Temp_ZT, :T_Name, :knje)"));
    // Each key must match a :name in the SQL above; Money values are sent as their text, and the
    // branch and operator come from the session rather than from Entry.
    const std::pair<const char *, QVariant> values[] = {
        {"Member_ID", e.memberId},
        {"RQ", e.dateTime},
        {"Chain_ID", s.CurrentChainID},
        {"Chain_Name", s.CurrentChainName},
        {"YS", e.ys.toString()},
        {"SS", e.ss.toString()},
        {"YH", e.yh.toString()},
        {"DJ_ID", e.djId},
        {"BZ", e.bz},
        {"Card_Money", e.cardMoney.toString()},
        {"Package_Money", e.packageMoney.toString()},
        {"XJ", e.xj.toString()},
        {"CZK", e.czk.toString()},
        {"XYK", e.xyk.toString()},
        {"DJQ", e.djq.toString()},
        {"U_Name", s.CurrentUser},
        {"NR", e.nr},
        {"Staff_Name", e.staffName},
        {"tcje", e.tcje.toString()},
        {"tcbz", e.tcbz},
        {"Consumption_ZT", e.consumptionZt},
        {"Consumption_Integral", e.consumptionIntegral},
        {"CpNO", e.cpNo},
        {"Temp_M_Name", e.tempName},
        {"Temp_M_Tel", e.tempTel},
        {"Temp_M_Add", e.tempAdd},
        {"Temp_M_Bz", e.tempBz},
        {"Temp_ZT", e.tempZt},
        {"T_Name", e.tName},
        {"knje", e.knje.toString()},
    };
    for (const auto &[name, value] : values)
        q.setParam(QString::fromLatin1(name), value);
    q.Open();
    // Reads the first column of the first result row as the new row's id.
    return q.Fields(0).AsInteger();
}

} // namespace kv::members::ledger
