#include "pos/HeldBillStore.h"
#include "data/Kinds.h"
#include "data/SavePattern.h"
#include "data/TMyADOQuery.h"
#include "pos/SaleStore.h"
#include "data/StoreSql.h"
#include "util/Captions.h"

namespace kv::pos::held {

using data::SaveRefused;
using data::TMyADOQuery;
using data::sql::exec;
using data::sql::intArray;

namespace {

const QString kHint = ui::HintCaption;

// The advisory lock class of the desks' claim numbers; the program's other classes are
// 0x4B56 (upgrade) and 0x4B57 (checks).
constexpr int ClaimClass = 0x4B58;

// The claim locks of this database.
QString claimLocks()
{
    return QStringLiteral("select 1 from pg_locks l where l.locktype = 'advisory' and l.classid = %1 "
                          "and l.objsubid = 2 and l.granted "
                          "and l.database = (select oid from pg_database where datname = current_database())")
        .arg(ClaimClass);
}

// True for a held row t that a live session other than this one has claimed.
QString claimedElsewhere()
{
    return QStringLiteral("(t.Claim_ID <> 0 and exists (") + claimLocks() +
           QStringLiteral(" and l.objid = t.Claim_ID::oid and l.pid <> pg_backend_pid()))");
}

// This session's claim number, 0 before its first take-up.
QString ownClaim()
{
    return QStringLiteral("(select coalesce(max(l.objid::text::integer), 0) from pg_locks l where "
                          "l.locktype = 'advisory' and l.classid = %1 and l.objsubid = 2 and l.granted "
                          "and l.pid = pg_backend_pid() "
                          "and l.database = (select oid from pg_database where datname = current_database()))")
        .arg(ClaimClass);
}

// This session's claim number, taken on first use and kept (a session-level lock, which
// outlives the transaction) until the session ends.
int claimNumber()
{
    TMyADOQuery q;
    q.setSql(QStringLiteral("select ") + ownClaim());
    q.Open();
    const int own = q.Fields(0).AsInteger();
    if (own != 0)
        return own;
    q.setSql(QStringLiteral("select nextval('TempSave_Claim')::integer"));
    q.Open();
    const int number = q.Fields(0).AsInteger();
    q.setSql(QStringLiteral("select pg_advisory_lock(%1, :v0)").arg(ClaimClass));
    q.setParams({number});
    q.Open();
    return number;
}

// Every writer of a member's held rows waits here, as every money save of the member does.
void lockMember(const QString &memberId)
{
    TMyADOQuery q;
    q.setSql(QStringLiteral("select 1 from Member where Member_ID = :v0 for update"));
    q.setParams({memberId});
    q.Open();
}

struct HeldState {
    int present = 0; // of the rows asked about
    bool busy = false;
};

// How many of the rows are still held, and whether another desk has any of them, or of
// the extra rows of `where`.
HeldState state(const QString &memberId, const QVector<int> &ids, const QString &extra = QString(),
                const QVariant &extraParam = QVariant())
{
    TMyADOQuery q;
    q.setSql(QStringLiteral("select count(*) filter (where t.id = any(cast(:v1 as integer[]))), "
                            "coalesce(bool_or(") +
             claimedElsewhere() +
             QStringLiteral("), false) from TempSave_Consumption t where t.Member_ID = :v0 and "
                            "(t.id = any(cast(:v1 as integer[]))") +
             (extra.isEmpty() ? QString() : QStringLiteral(" or ") + extra) + QStringLiteral(")"));
    q.setParam(QStringLiteral("v0"), memberId);
    q.setParam(QStringLiteral("v1"), intArray(ids));
    if (!extra.isEmpty())
        q.setParam(QStringLiteral("v2"), extraParam);
    q.Open();
    return {q.Fields(0).AsInteger(), q.Fields(1).AsBoolean()};
}

} // namespace

QString unpickedText(const QStringList &names)
{
    return QStringLiteral("临时消费单据中的套餐消费[%1]无法确定原来所用的套餐，没有取回，请在套餐消费中重新选择！")
        .arg(names.join(u'、'));
}

QString heldStaff(const QString &stored)
{
    return stored == QLatin1String("'") ? QString() : stored;
}

HeldBill takeUp(data::Tx &, const QString &op, const QString &memberId)
{
    HeldBill held;
    lockMember(memberId);
    TMyADOQuery q;
    q.setSql(QStringLiteral("select t.id, t.T_ID, t.zt, t.sl, t.tcbz, ") + claimedElsewhere() +
             QStringLiteral(", coalesce(t.Member_Package_Id, 0), coalesce(t.Package_LX, 0), t.T_Name "
                            "from TempSave_Consumption t where t.Member_ID = :v0 order by t.id for update of t"));
    q.setParams({memberId});
    q.Open();
    struct Use {
        int heldId;
        QString item;
        int count;
        QString staff;
        int packageRow; // 0: held before the row was kept
        int kind;
        QString name;
    };
    QVector<Use> uses;
    for (; !q.Eof(); q.Next()) {
        if (q.Fields(5).AsBoolean())
            throw SaveRefused(InUse, kHint);
        held.ids << q.Fields(0).AsInteger();
        if (q.Fields(2).AsInteger() == data::kindCode(sale::PackageUse))
            uses.push_back({q.Fields(0).AsInteger(), q.Fields(1).AsString(),
                            int(q.Fields(3).AsMoney().rounded(0).units() / Money::Scale),
                            heldStaff(q.Fields(4).AsString()), q.Fields(6).AsInteger(), q.Fields(7).AsInteger(),
                            q.Fields(8).AsString()});
    }
    if (held.ids.isEmpty())
        return held;
    const QString ids = intArray(held.ids);
    exec(QStringLiteral("update TempSave_Consumption set Claim_ID = :v0 where id = any(cast(:v1 as integer[]))"),
         {claimNumber(), ids});

    exec(QStringLiteral("insert into T_Consumption (T_ID, zt, dj, sl, tcbz, U_Name, T_Name) "
                        "select T_ID, zt, dj, sl, case when tcbz = '''' then '' else tcbz end, :v0, T_Name "
                        "from TempSave_Consumption where id = any(cast(:v1 as integer[])) and zt <> :v2 order by id"),
         {op, ids, data::kindCode(data::ItemKind::PackageUse)});
    exec(QStringLiteral("insert into T_StaffTC (Staff_name, T_id, zt, tclx, tcbl, tcje, bz, T_Save, U_Name) "
                        "select s.Staff_name, s.T_id, s.zt, s.tclx, s.tcbl, s.tcje, s.bz, 1, :v0 "
                        "from TempSave_StaffTC s join TempSave_Consumption t on t.id = s.TempSave_id "
                        "where t.id = any(cast(:v1 as integer[])) and t.zt <> :v2 order by t.id, s.id"),
         {op, ids, data::kindCode(data::ItemKind::PackageUse)});

    // Each held use goes back onto the package row it was picked from, never another:
    // service and product packages number their items apart. Its commission lines follow.
    for (const Use &u : uses) {
        if (u.count <= 0)
            continue;
        int row = 0;
        if (u.packageRow != 0) {
            q.setSql(QStringLiteral("select Package_SYCS from Member_Package where id = :v0 and Member_ID = :v1 and "
                                    "S_id = :v2 and coalesce(Package_LX, 0) = :v3 for update"));
            q.setParams({u.packageRow, memberId, u.item, u.kind});
            q.Open();
            if (q.Eof() || q.Fields(0).AsInteger() < u.count)
                throw SaveRefused(QStringLiteral("临时消费单据中的套餐[%1]剩余次数已不足%2次，不能取回该单据！")
                                      .arg(u.name)
                                      .arg(u.count),
                                  kHint);
            row = u.packageRow;
        } else {
            // Held before the row was kept: only where one package can be the one picked,
            // of the kind the held name comes from, with enough uses left.
            QStringList taken;
            for (const PackagePick &p : held.picks)
                taken << QString::number(p.id);
            q.setSql(QStringLiteral(
                "select p.id from Member_Package p "
                "left join Services v on v.S_ID = p.S_id and coalesce(p.Package_LX, 0) <> 1 "
                "left join Product d on d.P_ID = p.S_id and p.Package_LX = 1 "
                "where p.Member_ID = :v0 and p.S_id = :v1 and p.Package_SYCS >= :v2 and "
                "coalesce(v.S_Name, d.P_Name, '') = :v3 and not (p.id = any(cast(:v4 as integer[]))) "
                "order by p.id limit 2 for update of p"));
            q.setParams({memberId, u.item, u.count, u.name, u'{' + taken.join(u',') + u'}'});
            q.Open();
            if (!q.Eof()) {
                row = q.Fields(0).AsInteger();
                q.Next();
                if (!q.Eof())
                    row = 0;
            }
            if (row == 0) {
                held.unpicked << u.name;
                continue;
            }
        }
        const PackagePick pick{row, u.count, u.staff};
        exec(QStringLiteral("insert into T_StaffTC (Staff_name, T_id, zt, tclx, tcbl, tcje, bz, T_Save, U_Name, "
                            "Member_Package_Id) select s.Staff_name, s.T_id, s.zt, s.tclx, s.tcbl, s.tcje, s.bz, 1, "
                            ":v0, :v1 from TempSave_StaffTC s where s.TempSave_id = :v2 order by s.id"),
             {op, pick.id, u.heldId});
        held.picks << pick;
    }
    return held;
}

HeldBill openSale(data::Tx &tx, const QString &op, const QString &memberId)
{
    exec(QStringLiteral("select set_config('synchronous_commit', 'off', true)"));
    sale::clearWork(op);
    return memberId.isEmpty() ? HeldBill{} : takeUp(tx, op, memberId);
}

void hold(data::Tx &tx, const QString &op, const QString &memberId, const QVector<PackagePick> &picks,
          const QString &dateTime, const QVector<int> &claimed)
{
    lockMember(memberId);
    // The function replaces the operator's own held rows of the member; none of those, nor
    // of the rows this desk took up, may be another desk's.
    const HeldState s = state(memberId, claimed, QStringLiteral("t.U_name = :v2"), op);
    if (s.busy)
        throw SaveRefused(InUse, kHint);
    if (s.present != claimed.size())
        throw SaveRefused(Gone, kHint);
    if (!claimed.isEmpty())
        exec(QStringLiteral("delete from TempSave_Consumption where id = any(cast(:v0 as integer[]))"),
             {intArray(claimed)});
    // The function reads the picks from the member's rows; they carry them only for it.
    sale::stagePicks(tx, memberId, picks);
    TMyADOQuery q;
    q.setSql(QStringLiteral("select p_Inset_TempSave_Consumption(:v0, :v1, :v2)"));
    q.setParams({op, memberId, dateTime});
    q.Open();
    sale::clearStagedPicks(tx, memberId);
}

void settle(data::Tx &, const QString &memberId, const QVector<int> &claimed)
{
    if (claimed.isEmpty())
        return;
    lockMember(memberId);
    const HeldState s = state(memberId, claimed);
    if (s.busy)
        throw SaveRefused(InUse, kHint);
    if (s.present != claimed.size())
        throw SaveRefused(Gone, kHint);
    exec(QStringLiteral("delete from TempSave_Consumption where id = any(cast(:v0 as integer[]))"),
         {intArray(claimed)});
}

void release(const QVector<int> &claimed)
{
    if (claimed.isEmpty())
        return;
    exec(QStringLiteral("update TempSave_Consumption set Claim_ID = 0 where id = any(cast(:v0 as integer[])) "
                        "and Claim_ID <> 0 and Claim_ID = ") +
             ownClaim(),
         {intArray(claimed)});
}

void remove(data::Tx &, const QString &memberId)
{
    lockMember(memberId);
    TMyADOQuery q;
    q.setSql(QStringLiteral("select coalesce(bool_or(") + claimedElsewhere() +
             QStringLiteral("), false) from TempSave_Consumption t where t.Member_ID = :v0"));
    q.setParams({memberId});
    q.Open();
    if (q.Fields(0).AsBoolean())
        throw SaveRefused(InUse, kHint);
    exec(QStringLiteral("delete from TempSave_Consumption where Member_ID = :v0"), {memberId});
}

} // namespace kv::pos::held
