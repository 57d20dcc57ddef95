/*
 * Lists, saves and deletes prospective members of the session's branch in Member_Temp. listQuery
 * builds the grid's query, and phones runs that same query again to collect its phone numbers.
 * advisers supplies the staff names for the editor, and save writes through a stored procedure
 * inside the caller's transaction.
 */
#include "members/MemberTempStore.h"
#include "util/Captions.h"
#include "data/SavePattern.h"
#include "data/Session.h"
#include "data/TMyADOQuery.h"
#include "util/PinyinCode.h"

namespace kv::members::membertemp {

data::ListQuery listQuery(const QDate &from, const QDate &to, const QString &text)
{
    // left(Member_JoinDate, 10) keeps the date part of the stored text, and between includes both
    // days. The key and the order are both id.
    data::ListQuery q{QStringLiteral("select id, Member_Name, Member_Name_Code, Member_Tel, Member_Add, Staff_Name, bz, "
                                     "Member_JoinDate from Member_Temp where left(Member_JoinDate, 10) between :v0 and :v1"
                                     " and Chain_ID = :v2"),
                      {from.toString(QStringLiteral("yyyy-MM-dd")), to.toString(QStringLiteral("yyyy-MM-dd")),
                       data::session().CurrentChainID},
                      QStringLiteral("id"),
                      QStringLiteral("id")};
    const QString t = text.trimmed();
    // The trimmed text only decides whether to filter. The one parameter :v3 is used for all three
    // columns.
    if (!t.isEmpty()) {
        q.sql += QStringLiteral(" and (Member_Name ilike :v3 or Member_Name_Code ilike :v3 or Member_Tel ilike :v3)");
        q.params << data::containsPattern(text);
    }
    return q;
}

QStringList phones(const data::ListQuery &list)
{
    data::TMyADOQuery q;
    // The list's own SQL is reused with " order by id" appended. Parameters are bound as v0, v1, …
    // by their position, which matches the names listQuery uses.
    q.setSql(list.sql + QStringLiteral(" order by id"));
    for (int i = 0; i < list.params.size(); ++i)
        q.setParam(QStringLiteral("v%1").arg(i), list.params[i]);
    q.Open();
    QStringList out;
    for (; !q.Eof(); q.Next()) {
        const QString tel = q.FieldByName(QStringLiteral("Member_Tel")).AsString();
        // A phone that is blank after trimming is skipped, but a kept phone is added untrimmed.
        if (!tel.trimmed().isEmpty())
            out << tel;
    }
    return out;
}

QStringList advisers()
{
    data::TMyADOQuery q;
    // Staff_zt = 0 restricts the list to staff in use at the current branch.
    q.setSql(QStringLiteral("select Staff_Name from Staff where Chain_ID = :v0 and Staff_zt = 0"));
    q.setParams({data::session().CurrentChainID});
    q.Open();
    QStringList out;
    for (; !q.Eof(); q.Next())
        out << q.FieldByName(QStringLiteral("Staff_Name")).AsString();
    return out;
}

void save(data::Tx &, const MemberTempRecord &r, const QDate &today)
{
    const QString name = r.Member_Name.trimmed();
    // The refusal carries field::Name so the window can focus the name editor.
    if (name.isEmpty())
        throw data::SaveRefused(QStringLiteral("会员姓名不能为空！"), ui::ErrorCaption, field::Name);
    data::TMyADOQuery q;
    q.setSql(QStringLiteral("select * from p_Insert_Member_Temp(:Member_Name, :Member_Name_Code, :Member_Tel, "
                            ":Member_Add, :Staff_Name, :bz, :Member_JoinDate, :Chain_ID, :id)"));
    q.setParam(QStringLiteral("Member_Name"), name);
    // The name code is worked out again from the trimmed name on every save.
    q.setParam(QStringLiteral("Member_Name_Code"), GetNameCodeStr(name, 0, 50));
    q.setParam(QStringLiteral("Member_Tel"), r.Member_Tel);
    q.setParam(QStringLiteral("Member_Add"), r.Member_Add);
    q.setParam(QStringLiteral("Staff_Name"), r.Staff_Name);
    q.setParam(QStringLiteral("bz"), r.bz);
    // The join date is set to today on every save, including edits of an existing row.
    q.setParam(QStringLiteral("Member_JoinDate"), today.toString(QStringLiteral("yyyy-MM-dd")));
    q.setParam(QStringLiteral("Chain_ID"), data::session().CurrentChainID);
    // The procedure receives the id; per the header, 0 adds a row and any other value changes that
    // row.
    q.setParam(QStringLiteral("id"), r.id);
    q.Open();
}

// This runs outside any Tx, as its own statement.
void remove(int id)
{
    data::TMyADOQuery q;
    q.setSql(QStringLiteral("delete from Member_Temp where id = :v0"));
    q.setParams({id});
    q.ExecSQL();
}

} // namespace kv::members::membertemp
