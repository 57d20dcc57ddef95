/*
 * Lists, saves and deletes car brand-and-model rows, whose trimmed text is their key. The save
 * validates, takes the car-model check lock, counts clashes, then inserts or renames in the
 * caller's transaction.
 */
#include "catalogue/BedStore.h"
#include "data/SavePattern.h"
#include "data/CheckLock.h"
#include "data/Session.h"
#include "data/TDM.h"
#include "data/TMyADOQuery.h"
#include "util/Captions.h"

namespace kv::catalogue::beds {

using data::TMyADOQuery;

data::ListQuery listQuery()
{
    return {QStringLiteral("select Bed_ID, Bed_bz from Bed"), {}, QStringLiteral("Bed_ID"), {}};
}

void save(data::Tx &, const BedRecord &b, SaveMode mode, const QString &oldKey)
{
    const QString caption = ui::HintCaption;
    const QString text = b.Bed_id.trimmed();
    if (text.isEmpty())
        throw data::SaveRefused(QStringLiteral("品牌车型不能为空！"), caption, field::Model);
    // Until the insert or rename commits, no other desk tests the same text.
    data::lockCheck(data::CheckLock::CarModel);
    TMyADOQuery q;
    if (mode == SaveMode::Add) {
        q.setSql(QStringLiteral("select count(*) from Bed where lower(trim(Bed_ID)) = lower(:v0)"));
        q.setParams({text});
    } else {
        // Modify excludes the row's own old key, so a change of case alone passes: old key "Abc"
        // renamed to "ABC" matches only itself, which is excluded, so the count is 0.
        q.setSql(QStringLiteral("select count(*) from Bed where lower(trim(Bed_ID)) = lower(:v0) and Bed_ID <> :v1"));
        q.setParams({text, oldKey});
    }
    q.Open();
    if (q.Fields(0).AsInteger() > 0)
        throw data::SaveRefused(QStringLiteral("品牌车型已经存在，请重新输入！"), caption, field::Model);
    if (mode == SaveMode::Add) {
        // The new row is tied to the session's current chain.
        q.setSql(QStringLiteral("insert into Bed (Bed_ID, Bed_bz, Chain_ID) values (:v0, :v1, :v2)"));
        q.setParams({text, b.Bed_bz.trimmed(), data::session().CurrentChainID});
        q.ExecSQL();
        return;
    }
    q.setSql(QStringLiteral("update Bed set Bed_ID = :v0, Bed_bz = :v1 where Bed_ID = :v2"));
    q.setParams({text, b.Bed_bz.trimmed(), oldKey});
    // No row updated means no row still holds oldKey, because another desk deleted or renamed it.
    if (q.ExecSQL() == 0)
        throw data::SaveRefused(QStringLiteral("该品牌车型已经被删除，不能修改！"), caption);
}

void remove(data::Tx &, const QString &text)
{
    TMyADOQuery q;
    q.setSql(QStringLiteral("delete from Bed where Bed_ID = :v0"));
    q.setParams({text});
    q.ExecSQL();
    // The log line is written whether or not a row was deleted.
    data::dm()->InsertRz(QStringLiteral("删除车型：") + text);
}

} // namespace kv::catalogue::beds
