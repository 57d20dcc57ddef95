/*
 * Builds the supplier list query and saves, checks and deletes supplier rows. save first checks
 * that the trimmed code and name are not blank. In add mode it then takes the supplier lock and
 * refuses a code already stored before it inserts; in modify mode it updates by the stored code.
 * Both paths then bind the same named parameters on one query and share one check of the
 * changed-row count. inUse looks only at purchase and purchase-return movement lines.
 */
#include "catalogue/SupplierStore.h"
#include "data/Kinds.h"
#include "data/SavePattern.h"
#include "data/CheckLock.h"
#include "data/TMyADOQuery.h"
#include "util/Captions.h"
#include "util/PinyinCode.h"

namespace kv::catalogue::suppliers {

using data::TMyADOQuery;

data::ListQuery listQuery(bool showDisabled)
{
    QString sql = QStringLiteral("select Provide_id, Provide_Name, Provide_Linkman, Provide_Tel, Provide_Address, "
                                 "Provide_Stop, Provide_BZ from ProvideBasic");
    // coalesce makes a null Provide_Stop count as in use, so such rows stay listed.
    if (!showDisabled)
        sql += QStringLiteral(" where coalesce(Provide_Stop, 0) = 0");
    return {sql, {}, QStringLiteral("Provide_id"), {}};
}

void save(data::Tx &, const SupplierRecord &s, SaveMode mode)
{
    const QString caption = ui::InfoCaption;
    const QString code = s.Provide_id.trimmed();
    // Tested on the trimmed text, so a code of only spaces is refused here and not stored.
    if (code.isEmpty())
        throw data::SaveRefused(QStringLiteral("供货商编号不能为空，请重新输入！"), caption, field::Code);
    if (s.Provide_Name.trimmed().isEmpty())
        throw data::SaveRefused(QStringLiteral("供货商名称不能为空，请重新输入！"), caption, field::Name);
    TMyADOQuery q;
    if (mode == SaveMode::Add) {
        data::lockCheck(data::CheckLock::Supplier); // until the insert commits
        // Both sides are trimmed: a stored " A1" blocks a new "A1".
        q.setSql(QStringLiteral("select count(*) from ProvideBasic where trim(Provide_id) = :v0"));
        q.setParams({code});
        q.Open();
        if (q.Fields(0).AsInteger() > 0)
            throw data::SaveRefused(QStringLiteral("该供货商编号已经存在，请重新输入！"), caption, field::Code);
        q.setSql(QStringLiteral("insert into ProvideBasic (Provide_id, Provide_Name, Provide_NameShort, Provide_Linkman, "
                                "Provide_Tel, Provide_Address, Provide_BZ, Provide_Stop) "
                                "values (:id, :name, :short, :linkman, :tel, :address, :bz, :stop)"));
    } else {
        q.setSql(QStringLiteral("update ProvideBasic set Provide_Name = :name, Provide_NameShort = :short, "
                                "Provide_Linkman = :linkman, Provide_Tel = :tel, Provide_Address = :address, "
                                "Provide_BZ = :bz, Provide_Stop = :stop where Provide_id = :id"));
    }
    // In modify mode the code is the stored one, untouched.
    q.setParam(QStringLiteral("id"), mode == SaveMode::Add ? code : s.Provide_id);
    q.setParam(QStringLiteral("name"), s.Provide_Name.trimmed());
    // The short name is recomputed on every save from the name as typed, before trimming.
    q.setParam(QStringLiteral("short"), GetNameCodeStr(s.Provide_Name, 0, 50));
    q.setParam(QStringLiteral("linkman"), s.Provide_Linkman);
    q.setParam(QStringLiteral("tel"), s.Provide_Tel);
    q.setParam(QStringLiteral("address"), s.Provide_Address);
    q.setParam(QStringLiteral("bz"), s.Provide_BZ);
    // The checkbox is stored as 1 or 0.
    q.setParam(QStringLiteral("stop"), s.disabled ? 1 : 0);
    // Zero changed rows gives a refusal with no field key, so no widget is named for focus.
    if (q.ExecSQL() == 0)
        throw data::SaveRefused(QStringLiteral("该供货商已经被删除，不能修改！"), caption);
}

bool inUse(const QString &code)
{
    TMyADOQuery q;
    // exists yields one boolean row, so Fields(0) is read without an Eof test.
    q.setSql(QStringLiteral("select exists (select 1 from StockChange where DW_ID = :v0 and zt in (:v1, :v2))"));
    q.setParams(
        {code, data::kindCode(data::StockMovement::Purchase), data::kindCode(data::StockMovement::PurchaseReturn)});
    q.Open();
    return q.Fields(0).AsBoolean();
}

void remove(data::Tx &, const QString &code)
{
    TMyADOQuery q;
    q.setSql(QStringLiteral("delete from ProvideBasic where Provide_id = :v0"));
    q.setParams({code});
    // The changed-row count is not read: a missing code deletes nothing and raises nothing.
    q.ExecSQL();
}

} // namespace kv::catalogue::suppliers
