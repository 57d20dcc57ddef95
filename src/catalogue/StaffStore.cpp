/*
 * Maintains the staff list and the staff categories, with saves and deletes running inside the
 * caller's transaction. Staff rows are tied to the session's current chain: searchQuery filters on
 * it, and bindStaff writes it on every insert and update. Staff and Deduct_Program hold a category
 * by its name rather than its id. So renameCategory carries a new name into both tables itself,
 * and categoryInUse joins on the name. Name checks take a named lock before counting.
 */
#include "catalogue/StaffStore.h"
#include "data/SavePattern.h"
#include "data/StoreSql.h"
#include "data/CheckLock.h"
#include "data/Session.h"
#include "data/TDM.h"
#include "data/TMyADOQuery.h"
#include "util/Captions.h"
#include "util/PinyinCode.h"

namespace kv::catalogue::staff {

using data::SaveRefused;
using data::TMyADOQuery;
namespace sql = data::sql;

namespace {
const QString kHint = ui::HintCaption;

// The chain id and name come from the session at the time of the save, not from the record.
void bindStaff(TMyADOQuery &q, const StaffRecord &s)
{
    q.setParam(QStringLiteral("Staff_ID"), s.Staff_ID.trimmed());
    q.setParam(QStringLiteral("Staff_Name"), s.Staff_Name.trimmed());
    q.setParam(QStringLiteral("Staff_Name_Code"), GetNameCodeStr(s.Staff_Name, 0, 50));
    q.setParam(QStringLiteral("Staff_lb"), s.Staff_LB);
    q.setParam(QStringLiteral("Staff_zt"), s.disabled ? 1 : 0);
    q.setParam(QStringLiteral("Staff_bz"), s.Staff_bz);
    q.setParam(QStringLiteral("Chain_ID"), data::session().CurrentChainID);
    q.setParam(QStringLiteral("Chain_Name"), data::session().CurrentChainName);
}

// except keeps one id out of the clash test: renameCategory passes the category's own id so it
// does not clash with itself, and addCategory passes 0.
void checkCategoryName(const QString &name, int except)
{
    // A blank name is refused before the lock, so it never waits on other desks.
    if (name.trimmed().isEmpty())
        throw SaveRefused(QStringLiteral("类别名称不能为空！"), kHint);
    data::lockCheck(data::CheckLock::StaffCategoryName);
    // Names compare trimmed and without case, so "Stylist" clashes with a stored " stylist".
    if (sql::countOf(QStringLiteral("select count(*) from Staff_LB where lower(trim(Staff_LB)) = lower(:v0) and id <> :v1"),
                     {name.trimmed(), except}) > 0)
        throw SaveRefused(QStringLiteral("该类别已经存在，请重新输入！"), kHint);
}
} // namespace

data::ListQuery searchQuery(const QString &text, bool showDisabled, const QString &category)
{
    // The chain id is :v0, so every later placeholder is numbered from params.size().
    data::ListQuery q{QStringLiteral("select Staff_ID, Staff_Name, Staff_Name_Code, Staff_LB, Staff_zt, Staff_bz, "
                                     "Chain_ID, Chain_Name from Staff where Chain_ID = :v0"),
                      {data::session().CurrentChainID}, QStringLiteral("Staff_ID"), {}};
    if (!showDisabled)
        q.sql += QStringLiteral(" and Staff_zt = 0");
    if (!category.isEmpty()) {
        // The category takes the next free placeholder: with only the chain id bound, it becomes
        // :v1.
        q.sql += QStringLiteral(" and Staff_LB = :v%1").arg(q.params.size());
        q.params << category;
    }
    sql::addSearch(q, text, {QStringLiteral("Staff_ID"), QStringLiteral("Staff_Name"), QStringLiteral("Staff_Name_Code")});
    return q;
}

void save(data::Tx &, const StaffRecord &s, SaveMode mode)
{
    const QString code = s.Staff_ID.trimmed();
    const QString name = s.Staff_Name.trimmed();
    if (code.isEmpty())
        throw SaveRefused(QStringLiteral("员工编号不能为空！"), kHint, field::Code);
    if (name.isEmpty())
        throw SaveRefused(QStringLiteral("员工名称不能为空！"), kHint, field::Name);
    // The category name is only checked for being empty; it is not looked up in Staff_LB.
    if (s.Staff_LB.isEmpty())
        throw SaveRefused(QStringLiteral("员工类别不能为空！"), kHint, field::Category);
    // The lock is held across the name count and the write, so two desks cannot both pass the test
    // for the same name.
    data::lockCheck(data::CheckLock::StaffName); // until the row is written and committed
    // Only the stored name is trimmed and the comparison keeps case, so "Ann" and "ann" can both
    // exist.
    const int same = mode == SaveMode::Add
        ? sql::countOf(QStringLiteral("select count(*) from Staff where trim(Staff_Name) = :v0"), {name})
        : sql::countOf(QStringLiteral("select count(*) from Staff where trim(Staff_Name) = :v0 and Staff_ID <> :v1"),
                       {name, code});
    if (same > 0)
        throw SaveRefused(QStringLiteral("员工姓名已经存在，请重新输入！"), kHint, field::Name);
    TMyADOQuery q;
    if (mode == SaveMode::Add) {
        q.setSql(QStringLiteral("select p_Insert_Staff(:Staff_ID, :Staff_Name, :Staff_Name_Code, :Staff_lb, :Staff_zt, "
                                ":Staff_bz, :Chain_ID, :Chain_Name)"));
        bindStaff(q, s);
        q.ExecSQL();
        return;
    }
    QString oldName;
    // Locks the row and reads its stored name; a missing row means another desk deleted it in the
    // meantime.
    if (!sql::lockedText(QStringLiteral("select Staff_Name from Staff where Staff_ID = :v0 for update"), {code}, oldName))
        throw SaveRefused(QStringLiteral("该员工已经被删除，不能修改！"), kHint);
    q.setSql(QStringLiteral("select p_Update_Staff(:Staff_ID, :Staff_Name, :Staff_Name_Code, :Staff_lb, :Staff_zt, "
                            ":Staff_bz, :Chain_ID, :Chain_Name, :Name_Modified, :Old_Name)"));
    bindStaff(q, s);
    // The stored name is compared untrimmed, so a stored "Ann " against a typed "Ann" counts as
    // modified. Old_Name passes the stored text as it is.
    q.setParam(QStringLiteral("Name_Modified"), oldName != name ? 1 : 0);
    q.setParam(QStringLiteral("Old_Name"), oldName);
    q.ExecSQL();
}

bool inUse(const QString &name)
{
    // Use is looked up in StaffTC by the staff name, not by the code.
    return sql::countOf(QStringLiteral("select count(*) from StaffTC where Staff_name = :v0"), {name}) > 0;
}

void remove(data::Tx &, const QString &code, const QString &name)
{
    // The use test goes by name and the delete by code, so the caller must pass both from the same
    // row.
    if (inUse(name))
        throw SaveRefused(QStringLiteral("该员工已经在使用，不能删除！"), kHint);
    sql::exec(QStringLiteral("delete from Staff where Staff_ID = :v0"), {code});
    data::dm()->InsertRz(QStringLiteral("删除员工信息：") + code + u';' + name);
}

QVector<StaffCategory> categories()
{
    TMyADOQuery q;
    q.setSql(QStringLiteral("select id, Staff_LB from Staff_LB order by id"));
    q.Open();
    QVector<StaffCategory> out;
    for (; !q.Eof(); q.Next())
        out.push_back({q.Fields(0).AsInteger(), q.Fields(1).AsString()});
    return out;
}

QStringList categoryNames()
{
    return sql::column(QStringLiteral("select Staff_LB from Staff_LB order by id"));
}

int addCategory(data::Tx &, const QString &name)
{
    checkCategoryName(name, 0);
    // The insert's returning clause yields the new id, which is read back as the single integer
    // the statement returns.
    return sql::countOf(QStringLiteral("insert into Staff_LB (Staff_LB) values (:v0) returning id"), {name.trimmed()});
}

void renameCategory(data::Tx &, int id, const QString &name)
{
    checkCategoryName(name, id);
    QString oldName;
    if (!sql::lockedText(QStringLiteral("select Staff_LB from Staff_LB where id = :v0 for update"), {id}, oldName))
        throw SaveRefused(QStringLiteral("该类别已经被删除！"), kHint);
    const QString newName = name.trimmed();
    // A name that is unchanged after trimming returns before any write, while a change of case
    // alone still updates.
    if (oldName == newName)
        return;
    sql::exec(QStringLiteral("update Staff_LB set Staff_LB = :v0 where id = :v1"), {newName, id});
    // Staff and Deduct_Program hold the category by name, so the rename is carried into them by
    // matching the old name, inside the same transaction.
    sql::exec(QStringLiteral("update Staff set Staff_LB = :v0 where Staff_LB = :v1"), {newName, oldName});
    sql::exec(QStringLiteral("update Deduct_Program set Staff_LB = :v0 where Staff_LB = :v1"), {newName, oldName});
}

bool categoryInUse(int id)
{
    // Staff refers to a category by name, so the join goes from the id through the name.
    return sql::countOf(QStringLiteral("select count(*) from Staff s join Staff_LB l on l.Staff_LB = s.Staff_LB "
                                       "where l.id = :v0"),
                        {id}) > 0;
}

void removeCategory(data::Tx &, int id)
{
    if (categoryInUse(id))
        throw SaveRefused(QStringLiteral("该类别有员工在使用，不能删除！"), kHint);
    // No log line is written here, unlike the staff and service deletes.
    sql::exec(QStringLiteral("delete from Staff_LB where id = :v0"), {id});
}

} // namespace kv::catalogue::staff
