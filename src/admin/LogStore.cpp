/*
 * Reads and clears the branch's operation log and changes an operator's password. LogOperators and
 * LogQuery filter by the session's CurrentChainID. ClearLog and ChangePassword take the caller's
 * transaction and run their statements while it is open.
 */
#include "admin/LogStore.h"
#include "util/Captions.h"
#include "data/SavePattern.h"
#include "data/Session.h"
#include "data/TDM.h"
#include "data/TMyADOQuery.h"
#include "util/PasswordHash.h"

namespace kv::admin {

QStringList LogOperators()
{
    data::TMyADOQuery q;
    q.setSql(QStringLiteral("select U_Name from Users where Chain_ID=:v0 order by U_Name"));
    q.setParams({data::session().CurrentChainID});
    q.Open();
    QStringList names;
    for (; !q.Eof(); q.Next())
        names << q.FieldByName(QStringLiteral("U_Name")).AsString();
    return names;
}

data::ListQuery LogQuery(const QDate &from, const QDate &to, const QString &op)
{
    data::ListQuery l;
    // rq is compared by its first ten characters, so the whole days from and to are included
    // whatever the time part is.
    l.sql = QStringLiteral("select id, rq, U_Name, NR from Sys_Log where Chain_ID=:v0 and left(rq,10) between :v1 and :v2");
    l.params = {data::session().CurrentChainID, from.toString(QStringLiteral("yyyy-MM-dd")),
                to.toString(QStringLiteral("yyyy-MM-dd"))};
    // Any operator text other than AllOperators adds a name filter bound as :v3.
    if (op != AllOperators) {
        l.sql += QStringLiteral(" and U_Name=:v3");
        l.params << op;
    }
    l.key = QStringLiteral("id");
    l.order = QStringLiteral("rq");
    return l;
}

void ClearLog(data::Tx &)
{
    data::TMyADOQuery q;
    q.setSql(QStringLiteral("delete from Sys_Log where Chain_ID=:v0"));
    q.setParams({data::session().CurrentChainID});
    q.ExecSQL();
    // Written after the delete, so the delete does not remove this line.
    data::dm()->InsertRz(QStringLiteral("清除所有日志"));
}

void ChangePassword(data::Tx &, const QString &op, const QString &oldPassword, const QString &newPassword,
                    const QString &confirmation)
{
    // Both entries are compared trimmed, and the trimmed new password is what gets hashed.
    if (newPassword.trimmed() != confirmation.trimmed())
        throw data::SaveRefused(QStringLiteral("新密码与确认密码不相同，请重新输入！"), ui::InfoCaption,
                                passwordField::New);
    data::TMyADOQuery q;
    // for update locks the user's row until the caller's transaction ends, so the check and the
    // update see the same stored hash.
    q.setSql(QStringLiteral("select U_Pass from Users where U_Name=:v0 for update"));
    q.setParams({op});
    q.Open();
    // An unknown operator gets the same refusal as a wrong old password.
    if (q.Eof() || !password::verify(oldPassword.trimmed(), q.FieldByName(QStringLiteral("U_Pass")).AsString()))
        throw data::SaveRefused(QStringLiteral("旧密码不正确，请重新输入！"), ui::InfoCaption,
                                passwordField::Old);
    data::TMyADOQuery u;
    u.setSql(QStringLiteral("update Users set U_Pass=:v0 where U_Name=:v1"));
    u.setParams({password::hash(newPassword.trimmed()), op});
    u.ExecSQL();
}

} // namespace kv::admin
