/*
 * Reads and writes the SMS_SYS settings and builds the SMS centre's list queries. Writes go
 * through a local exec helper that binds :v0, :v1 and so on in order. The updates have no where
 * clause, so they change every SMS_SYS row, while load reads only the first. The password is
 * enciphered with the settings key on save and deciphered on load. The member lists share one
 * column select over Member m: members filters it with SqlBuilder, and advancedBase wraps it as a
 * subquery for the caller's conditions.
 */
#include "sms/SmsStore.h"
#include "data/SavePattern.h"
#include "data/ListSql.h"
#include "data/SqlBuilder.h"
#include "data/Session.h"
#include "util/DateFormats.h"
#include "data/TMyADOQuery.h"
#include "util/Settings.h"
#include "util/StringCipher.h"

namespace kv::sms {

using data::GridColumn;
using data::TMyADOQuery;

namespace {
// Maps an event to its switch column, and the template column is that name plus _nr, so setSwitch
// and saveTemplate both rely on it. A value outside the enum falls back to the Birthday column.
const char *switchColumn(SmsEvent e)
{
    switch (e) {
    case SmsEvent::Birthday: return "hysr";
    case SmsEvent::Payment: return "hyjf";
    case SmsEvent::Consume: return "hyxf";
    }
    return "hysr";
}

void exec(const QString &sql, std::initializer_list<QVariant> params)
{
    TMyADOQuery q;
    q.setSql(sql);
    q.setParams(params);
    q.ExecSQL();
}
} // namespace

SmsSettings SmsStore::load()
{
    TMyADOQuery q;
    q.setSql(QStringLiteral("select SMS_Name, SMS_Pass, net, hysr, hyjf, hyxf, dhjf, Auto_dl, hysr_nr, hyjf_nr, "
                            "hyxf_nr, dhjf_nr from SMS_SYS"));
    q.Open();
    SmsSettings s;
    // With no row, default settings come back: empty account, every switch off, net 0.
    if (q.Eof())
        return s;
    s.SMS_Name = q.FieldByName("SMS_Name").AsString();
    s.SMS_Pass = DecipherOrPlain(q.FieldByName("SMS_Pass").AsString(), settings::cipherKey());
    s.SMS_PassPlain = PlainReading(q.FieldByName("SMS_Pass").AsString(), settings::cipherKey());
    s.net = q.FieldByName("net").AsInteger();
    s.hysr = q.FieldByName("hysr").AsBoolean();
    s.hyjf = q.FieldByName("hyjf").AsBoolean();
    s.hyxf = q.FieldByName("hyxf").AsBoolean();
    s.dhjf = q.FieldByName("dhjf").AsBoolean();
    s.Auto_dl = q.FieldByName("Auto_dl").AsBoolean();
    s.hysr_nr = q.FieldByName("hysr_nr").AsString();
    s.hyjf_nr = q.FieldByName("hyjf_nr").AsString();
    s.hyxf_nr = q.FieldByName("hyxf_nr").AsString();
    s.dhjf_nr = q.FieldByName("dhjf_nr").AsString();
    return s;
}

void SmsStore::saveAccount(const QString &name, const QString &password, int net)
{
    exec(QStringLiteral("update SMS_SYS set SMS_Name=:v0,SMS_Pass=:v1,net=:v2"),
         {name, EncipherText(password, settings::cipherKey()), net});
}

void SmsStore::savePassword(const QString &password)
{
    exec(QStringLiteral("update SMS_SYS set SMS_Pass=:v0"), {EncipherText(password, settings::cipherKey())});
}

// Booleans are stored as 1 or 0.
void SmsStore::setAutoSignIn(bool on) { exec(QStringLiteral("update SMS_SYS set Auto_dl=:v0"), {on ? 1 : 0}); }

void SmsStore::setSwitch(SmsEvent e, bool on)
{
    // The column name is spliced into the SQL because a parameter cannot name a column; it comes
    // only from switchColumn's fixed set.
    exec(QStringLiteral("update SMS_SYS set %1=:v0").arg(QLatin1String(switchColumn(e))), {on ? 1 : 0});
}

void SmsStore::saveTemplate(SmsEvent e, const QString &text)
{
    exec(QStringLiteral("update SMS_SYS set %1_nr=:v0").arg(QLatin1String(switchColumn(e))), {text});
}

namespace {
// The SMS lists' member columns (Member_Pass stays out of every list), over Member m.
QString memberSelect()
{
    // Member_csrq prefixes the birthday with its calendar (Member_Birthday_zt 1 lunar, any other
    // solar) and is empty for an empty birthday. Member_zt_bz maps status 0, 1 and any other value
    // to three labels. Member_CarNO joins the member's plates in id order and zcs sums
    // Package_SYCS, with '' and 0 when the member has none.
    return QStringLiteral(
        "select m.Member_ID, m.Member_Name, m.Member_Name_Code, m.Member_XB, m.Member_Birthday, "
        "m.Member_Birthday_zt, m.Member_Integral, m.Member_zt, m.Member_Tel, m.Member_EndDate, m.Member_Money, "
        "m.Member_Card_Type, m.Member_Staff, "
        "coalesce((select string_agg(c.M_CarNO, ',' order by c.id) from M_CarBasic c where c.M_ID=m.Member_ID), '') "
        "as Member_CarNO, m.Member_Nursing, m.Member_bz, m.Member_xfje, m.Chain_Name, m.Member_U_ID, "
        "m.Member_JoinDate, "
        "case when m.Member_Birthday='' then '' when m.Member_Birthday_zt=1 then '农历'||m.Member_Birthday "
        "else '公历'||m.Member_Birthday end as Member_csrq, "
        "case m.Member_zt when 0 then '可用' when 1 then '禁用' else '到期' end as Member_zt_bz, "
        "coalesce((select sum(p.Package_SYCS) from Member_Package p where p.Member_ID=m.Member_ID), 0) as zcs "
        "from Member m");
}
} // namespace

data::ListQuery SmsStore::advancedBase(const QString &conditions, const QVariantList &params)
{
    // The same columns over all members; the conditions name Member's columns.
    return {QStringLiteral("select * from (") + memberSelect() + QStringLiteral(") Member where Member_ID<>''") +
                conditions,
            params, QStringLiteral("Member_ID"), {}};
}

data::ListQuery SmsStore::members(const QString &text, bool phoneOnly, const std::optional<BirthdayFilter> &birthday)
{
    // Member_Pass stays out of every list.
    data::SqlBuilder s(memberSelect() + QStringLiteral(" where m.Member_zt=0"));
    s.contains(text, {QStringLiteral("m.Member_ID"), QStringLiteral("m.Member_Name"), QStringLiteral("m.Member_Name_Code")});
    if (phoneOnly)
        s.add(QStringLiteral(" and trim(m.Member_Tel)<>''"));
    if (birthday) {
        // The calendar goes in as a bound parameter through s.bind.
        s.add(QStringLiteral(" and m.Member_Birthday<>'' and m.Member_Birthday_zt=") + s.bind(birthday->calendar));
        s.andWhere(birthday->window.condition(QStringLiteral("m.Member_Birthday"), s));
    }
    return s.query(QStringLiteral("Member_ID"));
}

QVector<GridColumn> SmsStore::memberColumns()
{
    return {
        {"Member_ID", "会员卡号"}, {"Member_Name", "会员姓名"}, {"Member_XB", "性别", GridColumn::Text, 50},
        {"Member_Tel", "联系电话", GridColumn::Text, 110}, {"Member_csrq", "出生日期"},
        {"Member_Card_Type", "卡类型"}, {"Member_Money", "卡内余额", GridColumn::Money},
        {"Member_Integral", "积分", GridColumn::Points}, {"Member_xfje", "累计消费", GridColumn::Money},
        {"Member_CarNO", "车牌号"}, {"Member_EndDate", "到期日期"}, {"Member_zt_bz", "状态", GridColumn::Text, 50},
        {"Member_Staff", "美容顾问"}, {"Member_JoinDate", "加入日期"}, {"Member_bz", "备注"},
    };
}

data::ListQuery SmsStore::log(const QDate &from, const QDate &to, const QString &text)
{
    data::ListQuery q;
    // Newest first: the list reads in key order, and rk falls as id grows.
    q.sql = QStringLiteral("select -id as rk, id, Date_Time, Tel, nr, zt, U_Name, bz from SMS_Record "
                           "where left(Date_Time,10) between :v0 and :v1");
    // Only the first ten characters of Date_Time are compared, so between includes a row at any
    // time on the to day.
    q.params << from.toString(QStringLiteral("yyyy-MM-dd")) << to.toString(QStringLiteral("yyyy-MM-dd"));
    if (!text.isEmpty()) {
        // :v2 is used twice but bound once; ilike makes the match ignore case.
        q.sql += QStringLiteral(" and (Tel ilike :v2 or nr ilike :v2)");
        q.params << data::containsPattern(text);
    }
    q.key = QStringLiteral("rk");
    return q;
}

QVector<GridColumn> SmsStore::logColumns()
{
    return {
        {"Date_Time", "日期", GridColumn::Text, 140}, {"Tel", "电话号码", GridColumn::Text, 120},
        {"nr", "发送内容", GridColumn::Text, 260}, {"zt", "发送状态", GridColumn::Text, 160},
        {"U_Name", "操作员", GridColumn::Text, 70}, {"bz", "短信类型", GridColumn::Text, 80},
    };
}

void SmsStore::clearLog(data::Tx &)
{
    // The delete runs first, then p_Insert_rz records the clearing with the session's user, the
    // current time and the chain.
    exec(QStringLiteral("delete from SMS_Record"), {});
    const data::Session &s = data::session();
    exec(QStringLiteral("select p_Insert_rz(:v0, :v1, :v2, :v3)"),
         {s.CurrentUser, fmt::now(), QStringLiteral("清除所有短信记录"), s.CurrentChainID});
}

} // namespace kv::sms
