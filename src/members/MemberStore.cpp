/*
 * Builds the queries behind the member list and runs the member writes: delete, loss report and
 * lifting a loss. The queries come back as data::ListQuery values (SQL, parameters, key column,
 * order column) for a grid to open. reportLoss and liftLoss follow one order: lockMember takes the
 * member row with "for update", its state is checked, then setState writes the new state and a
 * remark that keeps the old text, then the log line. remove locks the same row before calling
 * p_Delete_Member.
 */
#include "members/MemberStore.h"
#include "util/Captions.h"
#include "data/Kinds.h"
#include "data/SavePattern.h"
#include "data/SqlBuilder.h"
#include "data/TDM.h"
#include "data/TMyADOQuery.h"
#include "util/DateFormats.h"

namespace kv::members::store {

using data::SaveRefused;
using data::TMyADOQuery;

// zcs is a correlated sum per member, and coalesce turns a member with no package lines into 0.
// The "Member_ID <> ''" condition lets callers append " and …" text.
QString baseSelect()
{
    return QStringLiteral(
        "select Member.Member_ID, Member_Name, Member_Name_Code, Member_Add, Member_Birthday, "
        "coalesce((select sum(P.Package_SYCS) from Member_Package P where P.Member_ID = Member.Member_ID), 0) as zcs, "
        "Member_Birthday_zt, Member_Integral, Member_zt, Member_Tel, Member_EndDate, jsr_id, jsr_name, "
        "Member_Money, Member_Card_Type, Member_Staff, Member_Skin, Member_Nursing, Member_bz, Member_xfje, "
        "Chain_ID, Chain_Name, Member_U_ID, Member_Pass, Member_JoinDate, "
        "case Member_Birthday_zt when 0 then '公历' || Member_Birthday when 1 then '农历' || Member_Birthday "
        "else '' end as Member_csrq, "
        "case Member_zt when 0 then '可用' when 1 then '禁用' when 2 then '到期' else '' end as Member_zt_bz "
        "from Member where Member.Member_ID <> ''");
}

data::ListQuery baseQuery(const QString &conditions, const QVariantList &params)
{
    // Member_ID is the key column and the order is left empty, so the grid gets no order column.
    return {baseSelect() + conditions, params, QStringLiteral("Member_ID"), {}};
}

data::ListQuery searchQuery(States states, const QString &cardType, const QString &text)
{
    // The SqlBuilder collects the " and …" fragments and their bound values, so the card type and
    // the search text reach the SQL only as parameters.
    data::SqlBuilder w;
    switch (states) {
    case States::Usable: w.add(QStringLiteral(" and Member_zt = 0")); break;
    case States::Disabled: w.add(QStringLiteral(" and Member_zt = 1")); break;
    case States::Expired: w.add(QStringLiteral(" and Member_zt = 2")); break;
    case States::All: break;
    }
    if (!cardType.isEmpty())
        w.add(QStringLiteral(" and Member_Card_Type = ") + w.bind(cardType));
    // The text is matched against card number, name, name code and Member_Skin.
    w.contains(text, {QStringLiteral("Member.Member_ID"), QStringLiteral("Member_Name"), QStringLiteral("Member_Name_Code"),
                      QStringLiteral("Member_Skin")});
    return baseQuery(w.sql(), w.params());
}

// line_order is kind × 1000000000 + id. With a kind code of 1 and row 5 it gives 1000000005, so
// every lower kind sorts first while ids stay below 1000000000. The two halves join Services and
// Product, and :v0 is used in both.
data::ListQuery packagesQuery(const QString &memberId)
{
    // Service lines sort before product lines by their kind, then by their row.
    return {QStringLiteral(
                "select M.id, M.Package_LX * 1000000000 + M.id as line_order, M.S_id, S.S_Name as s_name, "
                "S.S_Price as s_price, M.Package_SYCS, M.Package_DJ, M.Package_SYCS * M.Package_DJ as zje, "
                "M.Package_ZQ, M.BZ from Member_Package M join Services S on S.S_ID = M.S_id "
                "where M.Member_ID = :v0 and M.Package_LX = :v1 "
                "union all "
                "select M.id, M.Package_LX * 1000000000 + M.id, M.S_id, P.P_Name, P.P_S_Price, M.Package_SYCS, "
                "M.Package_DJ, M.Package_SYCS * M.Package_DJ, M.Package_ZQ, M.BZ from Member_Package M "
                "join Product P on P.P_ID = M.S_id where M.Member_ID = :v0 and M.Package_LX = :v2"),
            {memberId, data::kindCode(data::PackageLineKind::Service), data::kindCode(data::PackageLineKind::Product)},
            QStringLiteral("id"),
            QStringLiteral("line_order")};
}

data::ListQuery carsQuery(const QString &memberId)
{
    return {QStringLiteral("select id, M_CarNO, CarType, EngineNO, ShelfNO, ProduceDate, Mileage, InsuranceDate, "
                           "CensorDate, bz from M_CarBasic where M_ID = :v0"),
            {memberId},
            QStringLiteral("id"),
            {}};
}

// The Tx is not used by name. The lock taken below lasts only as long as the caller's transaction
// stays open.
void remove(data::Tx &, const QString &memberId, const QString &name)
{
    TMyADOQuery q;
    // The member first, as every save of a member's rows takes it: the procedure deletes
    // the bills before the member, and a void or a repayment holds the member while it
    // changes them.
    q.setSql(QStringLiteral("select 1 from Member where Member_ID = :v0 for update"));
    q.setParams({memberId});
    q.Open();
    q.setSql(QStringLiteral("select p_Delete_Member(:v0)"));
    q.setParams({memberId});
    q.Open();
    // The log line joins the card number and the name with ';'.
    data::dm()->InsertRz(QStringLiteral("删除会员：") + memberId + u';' + name);
}

namespace {
// The columns read under the lock are Member_zt, the trimmed Member_EndDate and Member_bz
// unchanged, so remarkLine can append to the old remark.
struct Locked {
    int state = 0;
    QString endDate;
    QString remark;
};

// The member's row, held until the save ends so that two desks never both change it.
Locked lockMember(const QString &memberId)
{
    TMyADOQuery q;
    q.setSql(QStringLiteral("select Member_zt, Member_EndDate, Member_bz from Member where Member_ID = :v0 for update"));
    q.setParams({memberId});
    q.Open();
    // No row means the member was deleted after the list was read, and the save is refused.
    if (q.Eof())
        throw SaveRefused(QStringLiteral("该会员已经被删除！"), ui::HintCaption);
    return {q.Fields(0).AsInteger(), q.Fields(1).AsString().trimmed(), q.Fields(2).AsString()};
}

// Both the state and the whole remark are overwritten, so the callers pass the old remark with the
// new line added.
void setState(const QString &memberId, int state, const QString &remark)
{
    TMyADOQuery q;
    q.setSql(QStringLiteral("update Member set Member_zt = :v0, Member_bz = :v1 where Member_ID = :v2"));
    q.setParams({state, remark, memberId});
    q.ExecSQL();
}

QString remarkLine(const QString &old, const QString &what)
{
    // Each action adds "\n\r", the current time and the action text after the old remark, so the
    // remark keeps every earlier entry.
    return old + QStringLiteral("\n\r") + fmt::now() + u' ' + what;
}
} // namespace

int usableState(const QString &endDate, const QDate &today)
{
    const QString end = endDate.trimmed();
    // This compares text, not dates, so it orders correctly only when both sides are zero-padded
    // year-month-day. An end date equal to today gives 2, and a blank one gives 0.
    return !end.isEmpty() && end <= fmt::date(today) ? 2 : 0;
}

void reportLoss(data::Tx &, const QString &memberId, const QString &name)
{
    const Locked m = lockMember(memberId);
    // Only state 1 is refused; a usable (0) or expired (2) member becomes 1.
    if (m.state == 1)
        throw SaveRefused(QStringLiteral("该会员已被禁用，不能挂失！"), ui::HintCaption);
    setState(memberId, 1, remarkLine(m.remark, QStringLiteral("对该会员挂失")));
    data::dm()->InsertRz(QStringLiteral("挂失会员：") + memberId + u';' + name);
}

void liftLoss(data::Tx &, const QString &memberId, const QString &name, const QDate &today)
{
    const Locked m = lockMember(memberId);
    if (m.state != 1)
        throw SaveRefused(QStringLiteral("该会员未被挂失，不能解挂！"), ui::HintCaption);
    // A member whose end date passed while it was disabled comes back as 2, not 0.
    setState(memberId, usableState(m.endDate, today), remarkLine(m.remark, QStringLiteral("对该会员解挂")));
    data::dm()->InsertRz(QStringLiteral("解挂会员：") + memberId + u';' + name);
}

} // namespace kv::members::store
