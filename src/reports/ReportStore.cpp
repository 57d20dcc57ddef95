/*
 * Builds the SQL behind the report windows' lists and the handover detail sums, each list as a
 * ListQuery made from a SqlBuilder. Fixed select text is appended, each user value is bound as a
 * placeholder, and optional filters are added only when their input is set. query() then sets the
 * key and the sort column. Date filters go through period(), which compares the stored date text
 * against the first day and an exclusive bound from dayEnd, so the column's index can serve the
 * range. Each list has a matching columns function giving field, title, kind and width for the
 * grid.
 */
#include "reports/ReportStore.h"
#include "data/SqlBuilder.h"
#include "data/StoreSql.h"
#include "data/Kinds.h"
#include "data/TMyADOQuery.h"
#include "reports/Statistics.h"
#include "util/DateFormats.h"

namespace kv::reports {

namespace {

using Sql = data::SqlBuilder;

// The column's date text within the period (both days included).
void period(Sql &s, const QString &column, const Period &p)
{
    // Lower bound: the first day's text, which every time text of that day sorts at or above.
    s.add(QStringLiteral(" and %1 >= %2").arg(column, s.bind(fmt::date(p.from))));
    // Upper bound is exclusive: dayEnd bumps the last character of the last day's text. A day
    // ending in '5' gives one ending in '6', and one ending in '9' gives ':', the character after
    // '9'. Every time text that starts with the last day sorts below this bound, whatever time
    // follows it.
    s.add(QStringLiteral(" and %1 < %2").arg(column, s.bind(dayEnd(fmt::date(p.to)))));
}

using data::sql::column;

// Two decimals, then 元: a sum of 150.5 prints as 150.50元.
QString yuan(Money m) { return m.toString(2) + QStringLiteral("元"); }

// The kind text of a bill line c, its kinds bound next; service lines read `service`.
QString itemKindText(Sql &s, const QString &service)
{
    // The three kind codes are bound here, while the caller builds its select text and before it
    // binds its where values, so the values are bound in the order the text uses them. The service
    // label is written into the text rather than bound, and any other zt gives an empty text.
    const QString serviceKind = s.bind(data::kindCode(data::ItemKind::Service));
    const QString productKind = s.bind(data::kindCode(data::ItemKind::Product));
    const QString packageUse = s.bind(data::kindCode(data::ItemKind::PackageUse));
    return QStringLiteral("case c.zt when %1 then '%4' when %2 then '产品消费' when %3 then '套餐消费' else '' end")
        .arg(serviceKind, productKind, packageUse, service);
}

} // namespace

// A period's rows newest first: an index on (time desc, id desc) gives the first page
// straight from the newest row of the period, where an order by a computed text would sort
// every row of the period first (seconds at a few years of a busy shop).
ListQuery byTimeNewestFirst(const Sql &s, const QString &time = QStringLiteral("Date_Time"))
{
    // id is passed as the key and the time column as the sort column; descending turns the order
    // to newest first.
    ListQuery q = s.query(QStringLiteral("id"), time);
    q.descending = true;
    return q;
}

// ---- shift history ---------------------------------------------------------------

ListQuery ReportStore::handovers(const Period &p, const QString &chainId, const QString &user)
{
    Sql s;
    s.add(QStringLiteral("select id, Rq_Begin, Rq_End, XJ, CZK, XYK, DJQ, U_Name, Chain_ID from U_Jbtj where true"));
    // The period filters on the end time, so a shift that began before the first day but ended
    // inside the period is listed.
    period(s, QStringLiteral("Rq_End"), p);
    // The branch is always bound, even when empty; only the operator filter is optional.
    s.add(QStringLiteral(" and Chain_ID = ") + s.bind(chainId));
    if (!user.isEmpty())
        s.add(QStringLiteral(" and U_Name = ") + s.bind(user));
    // Sorted on the start time, although the period filters on the end time.
    return byTimeNewestFirst(s, QStringLiteral("Rq_Begin"));
}

QVector<GridColumn> ReportStore::handoverColumns()
{
    return {
        {"Rq_Begin", "开始时间", GridColumn::Text, 130},
        {"Rq_End", "结束时间", GridColumn::Text, 130},
        {"XJ", "现金收入", GridColumn::Money, 90, true, true},
        {"CZK", "储值卡消费", GridColumn::Money, 90, true, true},
        {"XYK", "信用卡收入", GridColumn::Money, 90, true, true},
        {"DJQ", "代金券收入", GridColumn::Money, 90, true, true},
        {"U_Name", "操作员", GridColumn::Text, 80},
    };
}

QStringList ReportStore::branchOperators(const QString &chainId)
{
    // column() returns the first column of each row, with the branch bound to :v0; names come in
    // id order.
    return column(QStringLiteral("select U_Name from Users where Chain_ID = :v0 order by id"), {chainId});
}

QMap<QString, QString> ReportStore::handoverDetail(const QString &begin, const QString &end, const QString &chainId,
                                                   const QString &user)
{
    // Both queries share this where text and the same four values, so both cover the same
    // operator, branch and time span. The end is compared with <=, so a record stamped exactly at
    // the handover's end counts.
    const QString where = QStringLiteral(" where Date_Time >= :v0 and Date_Time <= :v1 and Chain_ID = :v2 and U_Name = :v3");
    data::TMyADOQuery pay;
    // Consumption_ZT 1 rows feed the 交费 figures and 2 rows the 消费 figures. One pass with filtered
    // sums gives all seven, and there is no czk sum for the 交费 rows.
    pay.setSql(QStringLiteral(
        "select coalesce(sum(xj) filter (where Consumption_ZT = 1), 0), coalesce(sum(xyk) filter (where Consumption_ZT = 1), 0), "
        "coalesce(sum(djq) filter (where Consumption_ZT = 1), 0), coalesce(sum(xj) filter (where Consumption_ZT = 2), 0), "
        "coalesce(sum(czk) filter (where Consumption_ZT = 2), 0), coalesce(sum(xyk) filter (where Consumption_ZT = 2), 0), "
        "coalesce(sum(djq) filter (where Consumption_ZT = 2), 0) from Member_Account_FKJL") + where);
    pay.setParams({begin, end, chainId, user});
    pay.Open();
    data::TMyADOQuery owed;
    // Owed is what was due less what was paid and the discount (ys - ss - yh), split by the same
    // two Consumption_ZT values.
    owed.setSql(QStringLiteral("select coalesce(sum(ys - ss - yh) filter (where Consumption_ZT = 1), 0), "
                               "coalesce(sum(ys - ss - yh) filter (where Consumption_ZT = 2), 0) from Member_Account") + where);
    owed.setParams({begin, end, chainId, user});
    owed.Open();
    // Every sum is wrapped in coalesce, so a span with no records reads 0 instead of null and
    // prints as 0.00元.
    auto m = [](data::TMyADOQuery &q, int i) { return q.Fields(i).AsMoney(); };
    const Money cashIn = m(pay, 0), creditIn = m(pay, 1), voucherIn = m(pay, 2);
    const Money cashSale = m(pay, 3), cardSale = m(pay, 4), creditSale = m(pay, 5), voucherSale = m(pay, 6);
    const Money owedIn = m(owed, 0), owedSale = m(owed, 1);
    // The income lines add a method's 交费 and 消费: cash 交费 of 100.00 and cash 消费 of 50.50 give 现金收入
    // 150.50元. rq1, rq2 and 操作员 carry the inputs unformatted.
    return {
        {QStringLiteral("rq1"), begin},
        {QStringLiteral("rq2"), end},
        {QStringLiteral("操作员"), user},
        {QStringLiteral("现金交费"), yuan(cashIn)},
        {QStringLiteral("信用卡交费"), yuan(creditIn)},
        {QStringLiteral("代金券交费"), yuan(voucherIn)},
        {QStringLiteral("交费合计"), yuan(cashIn + creditIn + voucherIn)},
        {QStringLiteral("现金消费"), yuan(cashSale)},
        {QStringLiteral("储值卡消费"), yuan(cardSale)},
        {QStringLiteral("信用卡消费"), yuan(creditSale)},
        {QStringLiteral("代金券消费"), yuan(voucherSale)},
        {QStringLiteral("消费合计"), yuan(cashSale + cardSale + creditSale + voucherSale)},
        {QStringLiteral("充值或购买套餐欠款"), yuan(owedIn)},
        {QStringLiteral("消费欠款"), yuan(owedSale)},
        {QStringLiteral("欠款合计"), yuan(owedIn + owedSale)},
        {QStringLiteral("现金收入"), yuan(cashIn + cashSale)},
        {QStringLiteral("信用卡收入"), yuan(creditIn + creditSale)},
        {QStringLiteral("代金券收入"), yuan(voucherIn + voucherSale)},
    };
}

// ---- staff commission ------------------------------------------------------------

QStringList ReportStore::activeStaff(const QString &chainId)
{
    // Only rows with Staff_zt 0, of the branch, in Staff_ID order.
    return column(QStringLiteral("select Staff_Name from Staff where Staff_zt = 0 and Chain_ID = :v0 order by Staff_ID"),
                  {chainId});
}

namespace {
// Shared head of the commission queries: the caller's select list, the period on Date_Time, and
// the optional staff and branch filters. The 'where true' lets each filter start with 'and'.
// Callers append their group by after it.
Sql commissionWhere(const QString &select, const Period &p, const QString &staff, const QString &chainId)
{
    Sql s;
    s.add(select + QStringLiteral(" from StaffTC where true"));
    period(s, QStringLiteral("Date_Time"), p);
    if (!staff.isEmpty())
        s.add(QStringLiteral(" and Staff_name = ") + s.bind(staff));
    // The head office ("01") and a session without a branch see every branch.
    if (!chainId.isEmpty() && chainId != QLatin1String("01"))
        s.add(QStringLiteral(" and Chain_ID = ") + s.bind(chainId));
    return s;
}
} // namespace

ListQuery ReportStore::commissionTotals(const Period &p, const QString &staff, const QString &chainId)
{
    // Grouping by name gives one row per staff name, so the name serves as the list key.
    Sql s = commissionWhere(QStringLiteral("select Staff_name, sum(tcje) as zje"), p, staff, chainId);
    s.add(QStringLiteral(" group by Staff_name"));
    return s.query(QStringLiteral("Staff_name"));
}

QVector<GridColumn> ReportStore::commissionTotalColumns()
{
    return {{"Staff_name", "员工姓名", GridColumn::Text, 100}, {"zje", "提成金额", GridColumn::Money, 100, true, true}};
}

ListQuery ReportStore::staffLines(const Period &p, const QString &staff)
{
    Sql s;
    // Not built on commissionWhere: here the staff name is required and no branch filter applies.
    s.add(QStringLiteral("select id, Date_Time, T_ID, T_Name, dj * sl as xfje, tcje, U_Name, tcbz "
                         "from StaffTC where Staff_name = "));
    // The name is bound right after the '=' text and before period adds its conditions.
    s.add(s.bind(staff));
    period(s, QStringLiteral("Date_Time"), p);
    return byTimeNewestFirst(s);
}

QVector<GridColumn> ReportStore::staffLineColumns()
{
    return {
        {"Date_Time", "日期", GridColumn::Text, 130},
        {"T_ID", "项目/产品编号", GridColumn::Text, 100},
        {"T_Name", "项目/产品名称", GridColumn::Text, 140},
        {"xfje", "消费金额", GridColumn::Money, 90, true, true},
        {"tcje", "提成金额", GridColumn::Money, 90, true, true},
        {"U_Name", "操作员", GridColumn::Text, 80},
        {"tcbz", "备注", GridColumn::Text, 160},
    };
}

ListQuery ReportStore::commissionLines(const Period &p, const QString &staff, const QString &chainId)
{
    // trim_scale drops the quantity's trailing zeros, so 2.000 shows as 2. xfje is each line's
    // price times quantity.
    Sql s = commissionWhere(QStringLiteral("select id, Date_Time, Staff_name, T_ID, T_Name, dj, trim_scale(sl) as sl, "
                                           "dj * sl as xfje, tcje, U_Name, tcbz"),
                            p, staff, chainId);
    return byTimeNewestFirst(s);
}

QVector<GridColumn> ReportStore::commissionLineColumns()
{
    return {
        {"Date_Time", "日期", GridColumn::Text, 130},
        {"Staff_name", "员工名称", GridColumn::Text, 90},
        {"T_ID", "项目/产品编号", GridColumn::Text, 100},
        {"T_Name", "项目/产品名称", GridColumn::Text, 140},
        {"dj", "单价", GridColumn::Money, 80},
        {"sl", "数量", GridColumn::Number, 60, true, true},
        {"xfje", "消费金额", GridColumn::Money, 90, true, true},
        {"tcje", "提成金额", GridColumn::Money, 90, true, true},
        {"U_Name", "操作员", GridColumn::Text, 80},
        {"tcbz", "备注", GridColumn::Text, 160},
    };
}

// ---- consumption analysis ----------------------------------------------------------

ListQuery ReportStore::inactiveMembers(const QDate &cutoff, const QString &search, bool allBranches,
                                       const QString &chainId)
{
    // The latest item of each member, found through the member's own index entries.
    Sql s;
    // The latest time is found per member in a subquery and filtered outside it, where its alias
    // zhxfsj can be used. A member with no items has a null latest time; since null < bound is not
    // true, such members never appear.
    s.add(QStringLiteral(
        "select * from (select m.Member_ID, m.Member_Name, m.Member_Card_Type, m.Member_Money, m.Member_xfje, "
        "m.Member_Integral, m.Member_Tel, m.Chain_Name, m.Member_bz, "
        "(select max(c.Date_Time) from Member_Consumption c where c.Member_ID = m.Member_ID) as zhxfsj "
        "from Member m where m.Member_ID <> '无'"));
    // Search and branch filter the member rows inside the subquery, before the latest time is
    // compared.
    s.contains(search, {"m.Member_ID", "m.Member_Name", "m.Member_Name_Code"});
    if (!allBranches)
        s.add(QStringLiteral(" and m.Chain_ID = ") + s.bind(chainId));
    // dayEnd makes the cutoff day inclusive: a member whose latest item falls anywhere on that day
    // is listed.
    s.add(QStringLiteral(") t where t.zhxfsj < ") + s.bind(dayEnd(fmt::date(cutoff))));
    return s.query(QStringLiteral("Member_ID"));
}

QVector<GridColumn> ReportStore::inactiveColumns()
{
    return {
        {"Member_ID", "会员卡号", GridColumn::Text, 90},
        {"Member_Name", "会员姓名", GridColumn::Text, 80},
        {"Member_Card_Type", "会员类型", GridColumn::Text, 80},
        {"Member_Money", "卡内余额", GridColumn::Money, 80},
        {"Member_xfje", "累计消费", GridColumn::Money, 80},
        {"Member_Integral", "积分", GridColumn::Points, 60},
        {"Member_Tel", "联系电话", GridColumn::Text, 100},
        {"zhxfsj", "最后消费时间", GridColumn::Text, 130},
        {"Chain_Name", "所属分店", GridColumn::Text, 80},
        {"Member_bz", "备注", GridColumn::Text, 140},
    };
}

ListQuery ReportStore::memberRanking(const Period &p, const QString &chainName, const QString &search)
{
    Sql s;
    // One row per member with items of the branch in the period, with the amount (price times
    // quantity) and the number of lines. The inner join drops lines whose Member_ID has no Member
    // row.
    s.add(QStringLiteral(
        "select c.Member_ID, m.Member_Name, m.Member_Tel, m.Chain_ID, m.Chain_Name, m.Member_Card_Type, "
        "sum(c.dj * c.sl) as zje, count(*) as zcs from Member_Consumption c join Member m on m.Member_ID = c.Member_ID "
        "where true"));
    period(s, QStringLiteral("c.Date_Time"), p);
    // The branch is matched on the consumption line's own branch name, not on the member's branch.
    s.add(QStringLiteral(" and c.Chain_Name = ") + s.bind(chainName));
    s.contains(search, {"c.Member_ID", "m.Member_Name", "m.Member_Name_Code"});
    s.add(QStringLiteral(" group by c.Member_ID, m.Member_Name, m.Member_Tel, m.Chain_ID, m.Chain_Name, m.Member_Card_Type"));
    return s.query(QStringLiteral("Member_ID"));
}

QVector<GridColumn> ReportStore::memberRankingColumns()
{
    return {
        {"Member_ID", "会员卡号", GridColumn::Text, 90},
        {"Member_Name", "会员姓名", GridColumn::Text, 80},
        {"Member_Card_Type", "会员类型", GridColumn::Text, 80},
        {"Member_Tel", "联系电话", GridColumn::Text, 100},
        {"zje", "消费金额", GridColumn::Money, 90, true, true},
        {"zcs", "消费次数", GridColumn::Number, 70, true, true},
        {"Chain_Name", "所属分店", GridColumn::Text, 80},
    };
}

ListQuery ReportStore::itemRanking(const Period &p, const QString &chainName, const QString &search, bool products)
{
    Sql s;
    // kid joins code and name with chr(1) into one key per group, since the group by allows one
    // T_ID under several names. rk is the negated amount, so ordering by rk lists the largest
    // amount first: amounts 300 and 120 give rk -300 and -120.
    s.add(QStringLiteral("select T_ID || chr(1) || T_Name as kid, -sum(sl * dj) as rk, T_ID, T_Name, trim_scale(sum(sl)) as zsl, "
                         "sum(sl * dj) as zje from Member_Consumption c where "));
    // The kind condition opens the where clause, so it has to come before period, whose text
    // begins with 'and'.
    if (products)
        s.add(QStringLiteral("zt = ") + s.bind(data::kindCode(data::ItemKind::Product)));
    else
        s.add(data::serviceItems(QStringLiteral("c"), s));
    period(s, QStringLiteral("Date_Time"), p);
    s.add(QStringLiteral(" and Chain_Name = ") + s.bind(chainName));
    s.contains(search, {"T_ID", "T_Name"});
    s.add(QStringLiteral(" group by T_ID, T_Name"));
    return s.query(QStringLiteral("kid"), QStringLiteral("rk"));
}

QVector<GridColumn> ReportStore::itemRankingColumns(bool products)
{
    // Only the titles differ: for services zsl is titled as a count (消费次数).
    if (products)
        return {
            {"T_ID", "产品编号", GridColumn::Text, 90},
            {"T_Name", "产品名称", GridColumn::Text, 160},
            {"zsl", "消费数量", GridColumn::Number, 80, true, true},
            {"zje", "消费金额", GridColumn::Money, 90, true, true},
        };
    return {
        {"T_ID", "服务编号", GridColumn::Text, 90},
        {"T_Name", "服务名称", GridColumn::Text, 160},
        {"zsl", "消费次数", GridColumn::Number, 80, true, true},
        {"zje", "消费金额", GridColumn::Money, 90, true, true},
    };
}

// ---- consumption statistics --------------------------------------------------------

QStringList ReportStore::cardTypes()
{
    // No parameters; card names in ID order.
    return column(QStringLiteral("select Card_Name from Card_Type order by ID"), {});
}

namespace {
void memberKind(Sql &s, const ReportStore::Filter &f, const QString &memberColumn)
{
    // All adds nothing. WalkIn tests the caller's own member column against '无'. CardType tests
    // m.Member_Card_Type, so the caller's query must join Member as m.
    if (f.kind == ReportStore::MemberKind::WalkIn)
        s.add(QStringLiteral(" and %1 = '无'").arg(memberColumn));
    else if (f.kind == ReportStore::MemberKind::CardType)
        s.add(QStringLiteral(" and m.Member_Card_Type = ") + s.bind(f.cardType));
}
} // namespace

ListQuery ReportStore::bills(const Filter &f, bool onAccountOnly)
{
    Sql s;
    // On the on-account list, name and phone come from the member alone. Otherwise, bills with
    // member ID '无' show the name and phone stored on the bill itself.
    const QString name = onAccountOnly ? QStringLiteral("m.Member_Name")
                                       : QStringLiteral("case when a.Member_ID = '无' then a.Temp_M_Name else m.Member_Name end");
    const QString tel = onAccountOnly ? QStringLiteral("m.Member_Tel")
                                      : QStringLiteral("case when a.Member_ID = '无' then a.Temp_M_Tel else m.Member_Tel end");
    // Consumption_ZT 2 keeps only sales bills. qk is the amount still owed, and xfje is the amount
    // after the discount.
    s.add(QStringLiteral("select a.id, a.Member_ID, %1 as M_Name, a.CpNO, a.Date_Time, a.YS, a.YH, a.xj, a.czk, "
                         "a.xyk, a.djq, a.Consumption_Integral, a.ys - a.ss - a.yh as qk, a.ys - a.yh as xfje, %2 as tel, "
                         "a.U_Name, a.Chain_Name, a.NR, a.DJ_ID from Member_Account a left join Member m on m.Member_ID = a.Member_ID "
                         "where a.Consumption_ZT = 2")
              .arg(name, tel));
    period(s, QStringLiteral("a.Date_Time"), f.period);
    s.add(QStringLiteral(" and a.Chain_Name = ") + s.bind(f.chainName));
    if (onAccountOnly) {
        s.contains(f.search, {"a.Member_ID", "m.Member_Name", "m.Member_Name_Code", "a.CpNO"});
        // On-account: only bills with money still owed.
        s.add(QStringLiteral(" and a.ys - a.ss - a.yh > 0"));
    } else {
        // Here bills can also be found by the name stored on the bill (Temp_M_Name).
        s.contains(f.search, {"a.Member_ID", "m.Member_Name", "m.Member_Name_Code", "a.CpNO", "a.Temp_M_Name"});
    }
    // The kind filter comes last; its card-type test relies on the joined member m.
    memberKind(s, f, QStringLiteral("a.Member_ID"));
    return byTimeNewestFirst(s);
}

QVector<GridColumn> ReportStore::billColumns(bool onAccount)
{
    QVector<GridColumn> c = {
        {"Member_ID", "会员卡号", GridColumn::Text, 90},
        {"M_Name", "车主姓名", GridColumn::Text, 80},
        {"CpNO", "车牌号码", GridColumn::Text, 80},
        {"Date_Time", "消费日期", GridColumn::Text, 130},
        {"YS", "消费金额", GridColumn::Money, 80, true, true},
        {"YH", "优惠金额", GridColumn::Money, 80, true, true},
    };
    // The four payment-method columns are left out of the on-account grid.
    if (!onAccount)
        c += QVector<GridColumn>{
            {"xj", "现金", GridColumn::Money, 80, true, true},
            {"czk", "储值卡", GridColumn::Money, 80, true, true},
            {"xyk", "信用卡", GridColumn::Money, 80, true, true},
            {"djq", "代金券", GridColumn::Money, 80, true, true},
        };
    c += QVector<GridColumn>{
        {"Consumption_Integral", "本次积分", GridColumn::Points, 70, true, true},
        {"qk", "挂帐金额", GridColumn::Money, 80, true, true},
        {"tel", "联系电话", GridColumn::Text, 100},
        {"U_Name", "操作员", GridColumn::Text, 70},
        {"Chain_Name", "消费分店", GridColumn::Text, 80, false},
        {"NR", "备注", GridColumn::Text, 140},
    };
    return c;
}

ListQuery ReportStore::billLines(const QString &orderNumber)
{
    Sql s;
    // All lines of one bill, whatever their branch or date, keyed by line id. Service lines read
    // 单项护理 here, where items() shows 单项服务.
    s.add(QStringLiteral("select c.id, c.T_ID, c.T_Name, %1 as lx, c.dj, trim_scale(c.sl) as sl, c.dj * c.sl as zje, c.tcyg "
                         "from Member_Consumption c where c.Consumption_id = ")
              .arg(itemKindText(s, QStringLiteral("单项护理"))));
    // Bound after the kind codes, in the order the placeholders appear in the text.
    s.add(s.bind(orderNumber));
    return s.query(QStringLiteral("id"));
}

QVector<GridColumn> ReportStore::billLineColumns()
{
    return {
        {"T_ID", "项目编号", GridColumn::Text, 80},
        {"T_Name", "项目名称", GridColumn::Text, 140},
        {"lx", "消费类型", GridColumn::Text, 70},
        {"dj", "单价", GridColumn::Money, 70},
        {"sl", "消费数量/次数", GridColumn::Number, 90},
        {"zje", "合计", GridColumn::Money, 80},
        {"tcyg", "提成员工", GridColumn::Text, 120},
    };
}

ListQuery ReportStore::items(const Filter &f)
{
    Sql s;
    // Every item line of the branch in the period. The left join keeps lines with no member row,
    // whose member name is then null.
    s.add(QStringLiteral("select c.id, c.Member_ID, m.Member_Name, c.CpNO, c.Date_Time, c.T_ID, c.T_Name, %1 as lx, "
                         "c.dj, trim_scale(c.sl) as sl, c.dj * c.sl as zje, c.Chain_Name, c.tcyg "
                         "from Member_Consumption c left join Member m on m.Member_ID = c.Member_ID where true")
              .arg(itemKindText(s, QStringLiteral("单项服务"))));
    period(s, QStringLiteral("c.Date_Time"), f.period);
    s.add(QStringLiteral(" and c.Chain_Name = ") + s.bind(f.chainName));
    s.contains(f.search, {"c.Member_ID", "m.Member_Name", "m.Member_Name_Code", "c.CpNO"});
    // Uses the line's own Member_ID for the walk-in test.
    memberKind(s, f, QStringLiteral("c.Member_ID"));
    return byTimeNewestFirst(s);
}

QVector<GridColumn> ReportStore::itemColumns()
{
    return {
        {"Member_ID", "会员卡号", GridColumn::Text, 90},
        {"Member_Name", "车主名称", GridColumn::Text, 80},
        {"CpNO", "车牌号码", GridColumn::Text, 80},
        {"Date_Time", "消费时间", GridColumn::Text, 130},
        {"T_ID", "项目编号", GridColumn::Text, 80},
        {"T_Name", "项目名称", GridColumn::Text, 140},
        {"lx", "消费类型", GridColumn::Text, 70},
        {"dj", "单价", GridColumn::Money, 70},
        {"sl", "消费数量/次数", GridColumn::Number, 90, true, true},
        {"zje", "合计", GridColumn::Money, 80, true, true},
        {"Chain_Name", "消费分店", GridColumn::Text, 80, false},
        {"tcyg", "提成员工", GridColumn::Text, 120},
    };
}

} // namespace kv::reports
