/*
 * Checks and writes member card types. searchQuery and read serve the dialog. The save validates
 * fields and rates, takes the card-type check lock and tests code and name against the other rows.
 * It then inserts or updates through the parameters bindType sets for both statements. A modify
 * that renames a type carries the new name into promotion and member rows within the caller's
 * transaction. remove refuses a type that a member still holds.
 */
#include "catalogue/CardTypeStore.h"
#include "data/SavePattern.h"
#include "data/StoreSql.h"
#include "data/CheckLock.h"
#include "data/TDM.h"
#include "data/TMyADOQuery.h"
#include "util/Captions.h"
#include "util/PinyinCode.h"
#include <QRegularExpression>

namespace kv::catalogue::cardtypes {

using data::SaveRefused;
using data::TMyADOQuery;
namespace sql = data::sql;

namespace {
const QString kHint = ui::HintCaption;

// Binds the named parameters shared by the insert and the update. Amounts go as text and are cast
// to numeric in the SQL. The name code is built from the untrimmed name and limited to 50. Card_zt
// stores 1 for a disabled type.
void bindType(TMyADOQuery &q, const CardTypeRecord &t)
{
    q.setParam(QStringLiteral("id"), t.id.trimmed());
    q.setParam(QStringLiteral("name"), t.Card_Name.trimmed());
    q.setParam(QStringLiteral("code"), GetNameCodeStr(t.Card_Name, 0, 50));
    q.setParam(QStringLiteral("money"), t.Card_Money.toString());
    q.setParam(QStringLiteral("price"), t.Card_Price.toString());
    q.setParam(QStringLiteral("sdzl"), t.Services_DZL.toString());
    q.setParam(QStringLiteral("pdzl"), t.Product_DZL.toString());
    q.setParam(QStringLiteral("bz"), t.Card_BZ);
    q.setParam(QStringLiteral("zt"), t.disabled ? 1 : 0);
}
} // namespace

// Rows with an empty name are always left out. Disabled types are filtered only when showDisabled
// is false. The search text is matched against code, name and name code.
data::ListQuery searchQuery(const QString &text, bool showDisabled)
{
    data::ListQuery q;
    q.sql = QStringLiteral("select ID, Card_Name, Card_Name_Code, Card_Money, Card_Price, Services_DZL, Product_DZL, "
                           "Card_BZ, Card_zt from Card_Type where Card_Name <> ''");
    if (!showDisabled)
        q.sql += QStringLiteral(" and Card_zt = 0");
    sql::addSearch(q, text, {QStringLiteral("ID"), QStringLiteral("Card_Name"), QStringLiteral("Card_Name_Code")});
    q.key = QStringLiteral("ID");
    return q;
}

// Examples: "0.85", "12." and ".5" are accepted. "", "." and "1.2" followed by ".3" are refused.
// rate is written only on success.
bool parseRate(const QString &text, Money &rate)
{
    static const QRegularExpression re(QStringLiteral("^\\d*(\\.\\d*)?$"));
    const QString t = text.trimmed();
    if (t.isEmpty() || t == u"." || !re.match(t).hasMatch())
        return false;
    rate = Money::fromText(t);
    return true;
}

void save(data::Tx &, const CardTypeRecord &t, SaveMode mode)
{
    const QString code = t.id.trimmed();
    const QString name = t.Card_Name.trimmed();
    if (code.isEmpty())
        throw SaveRefused(QStringLiteral("会员卡编号不能为空！"), kHint, field::Code);
    if (name.isEmpty())
        throw SaveRefused(QStringLiteral("会员卡名称不能为空！"), kHint, field::Name);
    // Each rate must lie in [0, 1]: 1 passes, anything above 1 or below zero is refused.
    if (t.Services_DZL > Money::fromInt(1) || t.Services_DZL < Money())
        throw SaveRefused(QStringLiteral("服务折扣不能大于1，请重新输入！"), kHint, field::ServiceRate);
    if (t.Product_DZL > Money::fromInt(1) || t.Product_DZL < Money())
        throw SaveRefused(QStringLiteral("产品折扣不能大于1，请重新输入！"), kHint, field::ProductRate);

    data::lockCheck(data::CheckLock::CardTypeName); // until the row is written and committed
    if (mode == SaveMode::Add) {
        // The code test compares trimmed stored codes exactly, with case kept.
        if (sql::countOf(QStringLiteral("select count(*) from Card_Type where trim(ID) = :v0"), {code}) > 0)
            throw SaveRefused(QStringLiteral("会员卡编号已经存在，请重新输入！"), kHint, field::Code);
        if (sql::countOf(QStringLiteral("select count(*) from Card_Type where trim(Card_Name) = :v0"), {name}) > 0)
            throw SaveRefused(QStringLiteral("会员卡名称已经存在，请重新输入！"), kHint, field::Name);
        TMyADOQuery q;
        q.setSql(QStringLiteral("insert into Card_Type (ID, Card_Name, Card_Name_Code, Card_Money, Card_Price, "
                                "Services_DZL, Product_DZL, Card_BZ, Card_zt) values (:id, :name, :code, "
                                "cast(:money as numeric), cast(:price as numeric), cast(:sdzl as numeric), "
                                "cast(:pdzl as numeric), :bz, :zt)"));
        bindType(q, t);
        q.ExecSQL();
        return;
    }
    // On modify the code is fixed, so only the name is tested, against every other type.
    if (sql::countOf(QStringLiteral("select count(*) from Card_Type where trim(Card_Name) = :v0 and ID <> :v1"),
                     {name, code}) > 0)
        throw SaveRefused(QStringLiteral("会员卡名称已经存在，请重新输入！"), kHint, field::Name);
    QString oldName;
    // The stored name is read under a row lock. No row means another desk deleted the type. The
    // lock also holds off a rival rename until commit.
    if (!sql::lockedText(QStringLiteral("select Card_Name from Card_Type where ID = :v0 for update"), {code}, oldName))
        throw SaveRefused(QStringLiteral("该会员卡类型已经被删除，不能修改！"), kHint);
    TMyADOQuery q;
    q.setSql(QStringLiteral("update Card_Type set Card_Name = :name, Card_Name_Code = :code, "
                            "Card_Money = cast(:money as numeric), Card_Price = cast(:price as numeric), "
                            "Services_DZL = cast(:sdzl as numeric), Product_DZL = cast(:pdzl as numeric), "
                            "Card_BZ = :bz, Card_zt = :zt where ID = :id"));
    bindType(q, t);
    q.ExecSQL();
    // When the name is unchanged, promotions and members already carry it.
    if (oldName == name)
        return;
    // Promotions are found by the card code.
    sql::exec(QStringLiteral("update Promotions set C_Name = :v0 where C_ID = :v1"), {name, code});
    // Members are found by the stored name, so every member holding the old name gets the new one.
    sql::exec(QStringLiteral("update Member set Member_Card_Type = :v0 where Member_Card_Type = :v1"), {name, oldName});
}

// Returns false and leaves t untouched when no row has the code.
bool read(const QString &code, CardTypeRecord &t)
{
    TMyADOQuery q;
    q.setSql(QStringLiteral("select ID, Card_Name, Card_Money, Card_Price, Services_DZL, Product_DZL, Card_BZ, Card_zt "
                            "from Card_Type where ID = :v0"));
    q.setParams({code});
    q.Open();
    if (q.Eof())
        return false;
    t.id = q.Fields(0).AsString();
    t.Card_Name = q.Fields(1).AsString();
    t.Card_Money = q.Fields(2).AsMoney();
    t.Card_Price = q.Fields(3).AsMoney();
    t.Services_DZL = q.Fields(4).AsMoney();
    t.Product_DZL = q.Fields(5).AsMoney();
    t.Card_BZ = q.Fields(6).AsString();
    t.disabled = q.Fields(7).AsInteger() != 0;
    return true;
}

bool inUse(const QString &name)
{
    return sql::countOf(QStringLiteral("select count(*) from Member where Member_Card_Type = :v0"), {name}) > 0;
}

// The in-use test goes by name, since members hold the type's name and not its code.
void remove(data::Tx &, const QString &code, const QString &name)
{
    if (inUse(name))
        throw SaveRefused(QStringLiteral("该会员卡已经在使用，不能删除！"), kHint);
    sql::exec(QStringLiteral("delete from Card_Type where ID = :v0"), {code});
    data::dm()->InsertRz(QStringLiteral("删除会员卡类型：") + name);
}

} // namespace kv::catalogue::cardtypes
