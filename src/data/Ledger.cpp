/*
 * Writes one member-ledger row, or one stand-alone payment record, by calling an installed
 * database function through a select. Each argument is bound by name from a name/value table, and
 * every amount goes through amount() as Money's text form. The row overload returns the integer
 * the function yields; the payment overload reads nothing back.
 */
#include "data/Ledger.h"
#include "data/SavePattern.h"
#include "data/Session.h"

namespace kv::data::ledger {

namespace {
// Every Money argument of both inserts is bound as its toString() text rather than as a number.
QVariant amount(Money m)
{
    return m.toString();
}
} // namespace

// Only branch id, branch name and operator come from the session. Every other field keeps its
// default, for example consumptionZt 1 and tempZt 0.
Row Row::ofSession()
{
    const Session &s = session();
    Row r;
    r.chainId = s.CurrentChainID;
    r.chainName = s.CurrentChainName;
    r.operatorName = s.CurrentUser;
    return r;
}

int insert(data::Tx &, const Row &row, QSqlDatabase db)
{
    TMyADOQuery q(db);
    // The call is positional, so the placeholder order in this text must match the function's
    // parameter order. The names in values[] only choose which placeholder each value fills.
    q.setSql(QStringLiteral("select ") + AccountFunction +
             QStringLiteral("(:Member_ID, :RQ, :Chain_ID, :Chain_Name, :YS, :SS, :YH, :DJ_ID, :BZ, "
                            ":Card_Money, :Package_Money, :XJ, :CZK, :XYK, :DJQ, :U_Name, :NR, :Staff_Name, :tcje, "
                            ":tcbz, :Consumption_ZT, :Consumption_Integral, :CpNO, :Temp_M_Name, :Temp_M_Tel, "
                            ":Temp_M_Add, :Temp_M_Bz, :Temp_ZT, :T_Name, :knje)"));
    const Amounts &a = row.amounts;
    // One table of pairs gives each placeholder exactly one binding line, and the loop below binds
    // them all.
    const std::pair<const char *, QVariant> values[] = {
        {"Member_ID", row.memberId},
        {"RQ", row.dateTime},
        {"Chain_ID", row.chainId},
        {"Chain_Name", row.chainName},
        {"YS", amount(a.due)},
        {"SS", amount(a.received)},
        {"YH", amount(a.discount)},
        {"DJ_ID", row.orderNo},
        {"BZ", row.bz},
        {"Card_Money", amount(row.cardMoney)},
        {"Package_Money", amount(row.packageMoney)},
        {"XJ", amount(a.netCash)},
        {"CZK", amount(a.card)},
        {"XYK", amount(a.credit)},
        {"DJQ", amount(a.voucher)},
        {"U_Name", row.operatorName},
        {"NR", row.nr},
        {"Staff_Name", row.staffName},
        {"tcje", amount(row.tcje)},
        {"tcbz", row.tcbz},
        {"Consumption_ZT", row.consumptionZt},
        {"Consumption_Integral", qlonglong(row.consumptionIntegral)},
        {"CpNO", row.cpNo},
        {"Temp_M_Name", row.tempName},
        {"Temp_M_Tel", row.tempTel},
        {"Temp_M_Add", row.tempAdd},
        {"Temp_M_Bz", row.tempBz},
        {"Temp_ZT", row.tempZt},
        {"T_Name", row.tName},
        {"knje", amount(row.knje)},
    };
    for (const auto &[name, value] : values)
        q.setParam(QString::fromLatin1(name), value);
    // Open() runs the select; the function's result comes back as a one-row, one-column set.
    q.Open();
    // Column 0 of the first row is the function's return value, read as an integer.
    return q.Fields(0).AsInteger();
}

void insert(data::Tx &, const PaymentRecord &record, QSqlDatabase db)
{
    TMyADOQuery q(db);
    // Sixteen arguments: there is no YS, no card or package money, no commission or
    // temporary-member fields, and Fk_zt is the one argument the ledger row lacks.
    q.setSql(QStringLiteral("select ") + PaymentRecordFunction +
             QStringLiteral("(:Member_ID, :RQ, :Chain_ID, :Chain_Name, :SS, :YH, :DJ_ID, :BZ, :XJ, :CZK, :XYK, "
                            ":DJQ, :U_Name, :NR, :Consumption_ZT, :Fk_zt)"));
    const Amounts &a = record.amounts;
    const std::pair<const char *, QVariant> values[] = {
        {"Member_ID", record.memberId},
        {"RQ", record.dateTime},
        {"Chain_ID", record.chainId},
        {"Chain_Name", record.chainName},
        {"SS", amount(a.received)},
        {"YH", amount(a.discount)},
        {"DJ_ID", record.orderNo},
        {"BZ", record.bz},
        {"XJ", amount(a.netCash)},
        {"CZK", amount(a.card)},
        {"XYK", amount(a.credit)},
        {"DJQ", amount(a.voucher)},
        {"U_Name", record.operatorName},
        {"NR", record.nr},
        {"Consumption_ZT", record.consumptionZt},
        {"Fk_zt", record.fkZt},
    };
    for (const auto &[name, value] : values)
        q.setParam(QString::fromLatin1(name), value);
    // The result set is opened but nothing is read from it.
    q.Open();
}

} // namespace kv::data::ledger
