/*
 * Holds the rights catalogue, turns it into a checkable tree and back, and provides the operator
 * reads and writes that run inside a save. Rights are stored as six strings, one per module in
 * RightsModules order. Each string has one '1' or '0' per function, in catalogue order, so the
 * catalogue's order is the storage layout. SaveOperator checks the input, locks Users, refuses
 * duplicate names, then either inserts or runs an update guarded by the rights the editor read.
 * Refusals are thrown as data::SaveRefused for the caller's outcome.
 */
#include "app/UserStore.h"
#include "util/Captions.h"
#include "data/SavePattern.h"
#include "data/Session.h"
#include "data/TDM.h"
#include "data/TMyADOQuery.h"
#include "util/PasswordHash.h"
#include <QTreeWidget>

namespace kv::app {

// Module order maps to the columns M_Consume, Member, Report, Stock, Basic_Settings and System. A
// function's position is its character in the stored string, so inserting an entry mid-list shifts
// the meaning of stored rights.
const QList<RightsModule> &RightsModules()
{
    static const QList<RightsModule> modules = {
        {QStringLiteral("会员消费"),
         {QStringLiteral("添加会员"), QStringLiteral("修改会员"), QStringLiteral("添加消费"),
          QStringLiteral("会员消费时修改本单积分"), QStringLiteral("消费时修改护理的单价及折扣"),
          QStringLiteral("消费时修改产品的单价及折扣"), QStringLiteral("消费时允许挂帐或欠款"),
          QStringLiteral("消费结帐时允许优惠"), QStringLiteral("单据作废"), QStringLiteral("套餐续费"),
          QStringLiteral("套餐退费"), QStringLiteral("会员回款"), QStringLiteral("储值交费"), QStringLiteral("储值退费"),
          QStringLiteral("积分增加"), QStringLiteral("积分减少"), QStringLiteral("提醒操作")}},
        {QStringLiteral("会员管理"),
         {QStringLiteral("添加会员"), QStringLiteral("修改会员"), QStringLiteral("删除会员"), QStringLiteral("打印会员信息"),
          QStringLiteral("导出会员信息"), QStringLiteral("导入会员信息"), QStringLiteral("会员换卡"), QStringLiteral("会员交费"),
          QStringLiteral("意向会员管理"), QStringLiteral("会员提醒操作"), QStringLiteral("会员挂失\\解挂")}},
        {QStringLiteral("统计报表"),
         {QStringLiteral("会员消费统计"), QStringLiteral("会员交费统计"), QStringLiteral("会员消费分析"),
          QStringLiteral("员工提成统计"), QStringLiteral("历史交班查询"), QStringLiteral("综合统计")}},
        {QStringLiteral("库存管理"),
         {QStringLiteral("供货商设置"), QStringLiteral("期初建帐"), QStringLiteral("商品进货"), QStringLiteral("商品退货"),
          QStringLiteral("分店调拨"), QStringLiteral("库存查询"), QStringLiteral("产品变动查询"),
          QStringLiteral("显示成本价、进价、利润"), QStringLiteral("采购进货统计"), QStringLiteral("修改成本价")}},
        {QStringLiteral("基本信息"),
         {QStringLiteral("服务项目设置"), QStringLiteral("产品设置"), QStringLiteral("套餐设置"),
          QStringLiteral("会员卡类型设置"), QStringLiteral("提成方案设置"), QStringLiteral("促销方案设置"),
          QStringLiteral("员工信息设置"), QStringLiteral("操作员设置"), QStringLiteral("床位设置"), QStringLiteral("分店设置")}},
        {QStringLiteral("系统设置"),
         {QStringLiteral("备份数据库"), QStringLiteral("恢复数据库"), QStringLiteral("积分设置"),
          QStringLiteral("系统参数设置"), QStringLiteral("打印设置"), QStringLiteral("查看日志"), QStringLiteral("清除日志"),
          QStringLiteral("设置表格显示列")}},
    };
    return modules;
}

void BuildRightsTree(QTreeWidget *tree)
{
    // Clearing first makes a rebuild on the same tree safe.
    tree->clear();
    tree->setHeaderHidden(true);
    for (const RightsModule &m : RightsModules()) {
        auto *node = new QTreeWidgetItem(tree, {m.caption});
        // The module node follows its children: checked, partly checked or unchecked.
        node->setFlags(node->flags() | Qt::ItemIsUserCheckable | Qt::ItemIsAutoTristate);
        node->setCheckState(0, Qt::Unchecked);
        for (const QString &f : m.functions) {
            auto *child = new QTreeWidgetItem(node, {f});
            child->setFlags(child->flags() | Qt::ItemIsUserCheckable);
            child->setCheckState(0, Qt::Unchecked);
        }
    }
    tree->expandAll();
}

void FillRightsTree(QTreeWidget *tree, const QStringList &rights)
{
    for (int k = 0; k < tree->topLevelItemCount(); ++k) {
        QTreeWidgetItem *node = tree->topLevelItem(k);
        // Module k takes the k-th string. A missing one counts as empty, and strings past the
        // modules are ignored.
        const QString s = k < rights.size() ? rights[k] : QString();
        for (int i = 0; i < node->childCount(); ++i)
            node->child(i)->setCheckState(0, data::RightAllowed(s, i + 1) ? Qt::Checked : Qt::Unchecked);
    }
}

QStringList RightsFromTree(const QTreeWidget *tree)
{
    QStringList out;
    for (int k = 0; k < tree->topLevelItemCount(); ++k) {
        const QTreeWidgetItem *node = tree->topLevelItem(k);
        QString s;
        for (int i = 0; i < node->childCount(); ++i)
            s += node->child(i)->checkState(0) == Qt::Checked ? u'1' : u'0';
        out << s;
    }
    return out;
}

namespace {
// The six rights strings padded to six, an empty one for a missing one.
QStringList sixRights(QStringList r)
{
    // Four strings gain two empties; seven are cut to the first six.
    while (r.size() < 6)
        r << QString();
    return r.mid(0, 6);
}

// The operator being changed: gone, or "admin", refuse; its row stays locked until the
// save ends.
void refuseGoneOrAdmin(const QString &id)
{
    data::TMyADOQuery q;
    // "for update" keeps the row locked until the transaction ends, so it cannot vanish or change
    // before the update.
    q.setSql(QStringLiteral("select U_Name from Users where id=:v0 for update"));
    q.setParams({id});
    q.Open();
    if (q.Eof())
        throw data::SaveRefused(data::SaveRefused::Reason::AlreadyDone, OperatorGone, ui::InfoCaption);
    if (q.FieldByName(QStringLiteral("U_Name")).AsString() == data::AdminName)
        throw data::SaveRefused(QStringLiteral("“admin”为系统管理员，不能修改！"), ui::InfoCaption);
}
} // namespace

std::optional<OperatorRow> LoadOperator(const QString &id)
{
    data::TMyADOQuery q;
    // NULL rights read as '', matching the coalesce in SaveOperator's guarded update, so an
    // untouched row compares equal.
    q.setSql(QStringLiteral("select id, U_Name, coalesce(M_Consume, ''), coalesce(Member, ''), coalesce(Report, ''), "
                            "coalesce(Stock, ''), coalesce(Basic_Settings, ''), coalesce(System, '') "
                            "from Users where id=:v0"));
    q.setParams({id});
    q.Open();
    if (q.Eof())
        return std::nullopt;
    OperatorRow r{q.Fields(0).AsString(), q.Fields(1).AsString(), {}};
    for (int i = 2; i < 8; ++i)
        r.rights << q.Fields(i).AsString();
    return r;
}

QString SaveOperator(data::Tx &, const OperatorInput &in)
{
    const QString name = in.name.trimmed();
    // Passwords compare trimmed; this is checked before the name.
    if (in.password.trimmed() != in.confirmation.trimmed())
        throw data::SaveRefused(QStringLiteral("两次输入的密码不正确，请重新输入！"), ui::InfoCaption,
                                operatorField::Confirmation);
    if (name.isEmpty())
        throw data::SaveRefused(QStringLiteral("操作员名称不能为空！"), ui::InfoCaption, operatorField::Name);
    // Another desk's save of the same name waits here until this one is committed.
    data::TMyADOQuery lock;
    lock.setSql(QStringLiteral("lock table Users in share row exclusive mode"));
    // Share row exclusive conflicts with itself, so the duplicate check and the write below cannot
    // interleave with another save.
    lock.ExecSQL();
    // An empty id means a new operator.
    const bool isNew = in.id.isEmpty();
    if (!isNew)
        refuseGoneOrAdmin(in.id);

    data::TMyADOQuery dup;
    // Stored names are trimmed and both sides lower-cased: stored " Bob" blocks a new "bob". An
    // update excludes its own row.
    dup.setSql(isNew ? QStringLiteral("select count(*) from Users where lower(trim(U_Name))=lower(:v0)")
                     : QStringLiteral("select count(*) from Users where lower(trim(U_Name))=lower(:v0) and id<>:v1"));
    if (isNew)
        dup.setParams({name});
    else
        dup.setParams({name, in.id});
    dup.Open();
    if (dup.Fields(0).AsInteger() > 0)
        throw data::SaveRefused(QStringLiteral("操作员名称已经存在，不能重复！"), ui::InfoCaption,
                                operatorField::Name);

    const data::Session &s = data::session();
    const QStringList r = sixRights(in.rights);
    if (isNew) {
        const QString id = data::dm()->GetId();
        data::TMyADOQuery ins;
        ins.setSql(QStringLiteral("insert into Users (id, U_Name, U_Pass, Chain_ID, Chain_Name) values (:v0, :v1, :v2, :v3, :v4)"));
        ins.setParams({id, name, password::hash(in.password.trimmed()), s.CurrentChainID, s.CurrentChainName});
        // The rights go in a second statement on the id just inserted.
        ins.ExecSQL();
        data::TMyADOQuery rights;
        rights.setSql(QStringLiteral("update Users set M_Consume=:v0, Member=:v1, Report=:v2, Stock=:v3, "
                                     "Basic_Settings=:v4, System=:v5 where id=:v6"));
        rights.setParams({r[0], r[1], r[2], r[3], r[4], r[5], id});
        rights.ExecSQL();
        return id;
    }
    // One statement, guarded by the rights the editor read: a row another desk changed
    // meanwhile is left as that desk wrote it.
    const QStringList was = sixRights(in.loadedRights);
    const bool newPassword = !in.password.isEmpty();
    // v0..v9 are the new values and id, v10..v15 the rights as read, and v16 the password hash
    // when a new one was typed.
    QVariantList params{name, s.CurrentChainID, s.CurrentChainName, r[0], r[1], r[2], r[3], r[4], r[5], in.id};
    for (const QString &w : was)
        params << w;
    if (newPassword)
        params << password::hash(in.password.trimmed());
    data::TMyADOQuery up;
    up.setSql(QStringLiteral("update Users set U_Name=:v0, Chain_ID=:v1, Chain_Name=:v2, M_Consume=:v3, Member=:v4, "
                             "Report=:v5, Stock=:v6, Basic_Settings=:v7, System=:v8%1 where id=:v9 "
                             "and coalesce(M_Consume, '')=:v10 and coalesce(Member, '')=:v11 "
                             "and coalesce(Report, '')=:v12 and coalesce(Stock, '')=:v13 "
                             "and coalesce(Basic_Settings, '')=:v14 and coalesce(System, '')=:v15")
                  .arg(newPassword ? QStringLiteral(", U_Pass=:v16") : QString()));
    for (int i = 0; i < params.size(); ++i)
        up.setParam(QStringLiteral("v%1").arg(i), params[i]);
    // Zero rows means the row or its rights changed since the editor read them.
    if (up.ExecSQL() == 0)
        throw data::SaveRefused(data::SaveRefused::Reason::AlreadyDone, OperatorChanged, ui::InfoCaption);
    return in.id;
}

void DeleteOperator(data::Tx &, const QString &id)
{
    data::TMyADOQuery q;
    // The name condition keeps admin from being deleted here; an id with no row deletes nothing
    // without error.
    q.setSql(QStringLiteral("delete from Users where id=:v0 and U_Name<>:v1"));
    q.setParams({id, data::AdminName});
    q.ExecSQL();
}

} // namespace kv::app
