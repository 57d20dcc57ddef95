/*
 * Runs the service catalogue against the database: list queries over Services joined to its
 * category table, plus the save and delete steps that a dialog calls inside an open transaction.
 * save checks in a fixed order. First come the required fields and an existing category, then,
 * under the service name lock, clashes of code and name. Only after that does it call the insert
 * or update procedure, with parameters bound by bindService. remove refuses a service that a bill
 * line still names, then deletes the row and logs it.
 */
#include "catalogue/ServiceStore.h"
#include "data/SavePattern.h"
#include "data/SqlBuilder.h"
#include "data/StoreSql.h"
#include "data/CheckLock.h"
#include "data/TDM.h"
#include "data/TMyADOQuery.h"
#include "util/Captions.h"
#include "util/PinyinCode.h"

namespace kv::catalogue::services {

using data::SaveRefused;
using data::TMyADOQuery;
namespace sql = data::sql;

namespace {
const QString kError = ui::ErrorCaption;
// The query ends in a where clause, so callers can append conditions with " and". Services with an
// empty code are never listed.
const QString kColumns = QStringLiteral(
    "select S.S_ID, S.S_Name, S.S_Name_Code, S.Services_Lb, S.S_zt, S.S_Price, S.S_Time, S.S_bz, S.S_HF, S.S_Hlzq, "
    "S.s_jfzt, S.s_jf, L.NoteName from Services S join Services_Lb L on L.Child_Num = S.Services_Lb "
    "where S.S_ID <> ''");

// The name code is always rebuilt from the typed name, so the stored one follows every rename.
void bindService(TMyADOQuery &q, const ServiceRecord &s)
{
    q.setParam(QStringLiteral("S_ID"), s.S_ID.trimmed());
    q.setParam(QStringLiteral("S_Name"), s.S_Name.trimmed());
    q.setParam(QStringLiteral("S_Name_Code"), GetNameCodeStr(s.S_Name, 0, 50));
    q.setParam(QStringLiteral("Services_Lb"), s.Services_Lb);
    q.setParam(QStringLiteral("S_ZT"), s.disabled ? 1 : 0);
    // The price is bound as text, and both procedure calls cast it with cast(... as numeric).
    q.setParam(QStringLiteral("S_Price"), s.S_Price.toString());
    q.setParam(QStringLiteral("S_Time"), s.S_Time);
    q.setParam(QStringLiteral("S_BZ"), s.S_Bz);
    q.setParam(QStringLiteral("S_HF"), s.S_HF);
    q.setParam(QStringLiteral("S_Hlzq"), s.S_Hlzq);
}
} // namespace

data::ListQuery searchQuery(const QString &text, bool showDisabled)
{
    data::ListQuery q{kColumns, {}, QStringLiteral("S_ID"), {}};
    // bindService writes S_ZT as 1 for a disabled service, so this filter hides disabled ones
    // unless they are asked for.
    if (!showDisabled)
        q.sql += QStringLiteral(" and S.S_zt = 0");
    sql::addSearch(q, text, {QStringLiteral("S.S_ID"), QStringLiteral("S.S_Name"), QStringLiteral("S.S_Name_Code")});
    return q;
}

data::ListQuery categoryQuery(const QStringList &codes, bool showDisabled)
{
    // The category codes go as one array parameter, so any number of codes uses the single
    // placeholder :v0.
    data::ListQuery q{kColumns + QStringLiteral(" and S.Services_Lb = any(:v0::text[])"),
                      {data::TDM::codeArray(codes)}, QStringLiteral("S_ID"), {}};
    if (!showDisabled)
        q.sql += QStringLiteral(" and S.S_zt = 0");
    return q;
}

void save(data::Tx &, const ServiceRecord &s, SaveMode mode)
{
    const QString code = s.S_ID.trimmed();
    const QString name = s.S_Name.trimmed();
    // The field checks run before the lock, so a blank field is refused without waiting on other
    // desks.
    if (code.isEmpty())
        throw SaveRefused(QStringLiteral("项目编号不能为空！"), kError, field::Code);
    if (name.isEmpty())
        throw SaveRefused(QStringLiteral("项目名称不能为空！"), kError, field::Name);
    // A category code that no longer exists is refused like an empty one, under the hint caption
    // rather than the error caption.
    if (s.Services_Lb.isEmpty()
        || sql::countOf(QStringLiteral("select count(*) from Services_Lb where Child_Num = :v0"), {s.Services_Lb}) == 0)
        throw SaveRefused(QStringLiteral("项目类别不能为空！"), ui::HintCaption, field::Category);

    // Taking the lock before both counts means two desks cannot each pass the same duplicate test
    // and then both write.
    data::lockCheck(data::CheckLock::ServiceName); // until the row is written and committed
    // Stored codes are trimmed before comparing, so a stored "S01 " blocks a new "S01". The test
    // runs only in add mode, because an edit keeps its code.
    if (mode == SaveMode::Add
        && sql::countOf(QStringLiteral("select count(*) from Services where trim(S_ID) = :v0"), {code}) > 0)
        throw SaveRefused(QStringLiteral("项目编号已经存在，请重新输入！"), kError, field::Code);
    // Names compare trimmed and without case, so "Facial" clashes with a stored " facial ". On
    // edit the service's own row is left out, so saving it unchanged passes.
    const int sameName = mode == SaveMode::Add
        ? sql::countOf(QStringLiteral("select count(*) from Services where lower(trim(S_Name)) = lower(:v0)"), {name})
        : sql::countOf(QStringLiteral("select count(*) from Services where lower(trim(S_Name)) = lower(:v0) and S_ID <> :v1"),
                       {name, code});
    if (sameName > 0)
        throw SaveRefused(QStringLiteral("项目名称已经存在，请重新输入！"), kError, field::Name);

    TMyADOQuery q;
    if (mode == SaveMode::Add) {
        q.setSql(QStringLiteral("select p_Insert_Services(:S_ID, :S_Name, :S_Name_Code, :Services_Lb, :S_ZT, "
                                "cast(:S_Price as numeric), :S_Time, :S_BZ, :S_HF, :S_Hlzq)"));
        bindService(q, s);
        q.ExecSQL();
        return;
    }
    QString oldName;
    // The update first locks the row and reads its old name; no row means another desk deleted it
    // in the meantime.
    if (!sql::lockedText(QStringLiteral("select S_Name from Services where S_ID = :v0 for update"), {code}, oldName))
        throw SaveRefused(QStringLiteral("该服务项目已经被删除，不能修改！"), kError);
    q.setSql(QStringLiteral("select p_Update_Services(:S_ID, :S_Name, :S_Name_Code, :Services_Lb, :S_ZT, "
                            "cast(:S_Price as numeric), :S_Time, :S_BZ, :S_HF, :S_Hlzq, :Name_Modified)"));
    bindService(q, s);
    // Name_Modified is 1 whenever the trimmed old name differs from the new one, and a change of
    // case alone counts.
    q.setParam(QStringLiteral("Name_Modified"), oldName.trimmed() != name ? 1 : 0);
    q.ExecSQL();
}

bool inUse(const QString &code)
{
    data::SqlBuilder s;
    s.add(QStringLiteral("select count(*) from Member_Consumption c where c.T_ID = ")).addValue(code);
    // The serviceItems condition is built into the same builder s, so s.params() carries every
    // value the statement needs.
    s.add(QStringLiteral(" and ") + data::serviceItems(QStringLiteral("c"), s));
    return sql::countOf(s.sql(), s.params()) > 0;
}

void remove(data::Tx &, const QString &code, const QString &name)
{
    // Only an unused service is deleted and logged; one that any bill line names is kept.
    if (inUse(code))
        throw SaveRefused(QStringLiteral("该服务已经在使用，不能删除！"), ui::HintCaption);
    sql::exec(QStringLiteral("delete from Services where S_ID = :v0"), {code});
    // The log line joins code and name with a semicolon, for example "删除服务项目：S01;Facial".
    data::dm()->InsertRz(QStringLiteral("删除服务项目：") + code + u';' + name);
}

int countInCategory(const QString &code)
{
    // No S_zt filter applies, so disabled services are counted too.
    return sql::countOf(QStringLiteral("select count(*) from Services where Services_Lb = :v0"), {code});
}

} // namespace kv::catalogue::services
