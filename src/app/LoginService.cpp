#include "app/LoginService.h"
#include "util/DateFormats.h"
#include "util/PasswordHash.h"
#include "data/SchemaUpgrade.h"
#include "data/Session.h"
#include "util/Settings.h"
#include "util/StringCipher.h"
#include "data/TDM.h"
#include "data/TF_Proc.h"

namespace kv::app {

using data::TMyADOQuery;

QList<OperatorEntry> LoginService::loadOperators()
{
    QList<OperatorEntry> out;
    TMyADOQuery q(m_dm.ADOConnection1());
    q.Close();
    // Ids are numeric text; shorter ids are older ones ("1" before "083015").
    q.setSql(QStringLiteral("select U_Name, U_Pass from Users order by length(id), id"));
    q.Open();
    for (; !q.Eof(); q.Next())
        out.append({q.Fields(0).AsString(), q.Fields(1).AsString()});
    q.Close();
    return out;
}

LoginService::Result LoginService::logIn(const QString &name, const QString &typed, bool changeOfOperator)
{
    // The stored value as it is now, not as the list read it.
    TMyADOQuery q(m_dm.ADOConnection1());
    q.Close();
    q.setSql(QStringLiteral("select U_Pass from Users where U_Name=:v0"));
    q.setParams({name});
    q.Open();
    const bool found = !q.Eof();
    const QString stored = found ? q.Fields(0).AsString() : QString();
    q.Close();
    if (!found || !password::verify(typed, stored))
        return Result::WrongPassword;

    data::Session &s = data::session();

    // The holder lives until the next login (the "升级数据库" window reuses it).
    const data::UpgradeResult upgrade = data::runUpgradeLoop(m_dm.newLoginProc());
    m_failedSteps = upgrade.failed;
    m_stepErrors = upgrade.errors;
    m_missingOnServer = upgrade.missingOnServer;

    // Claim the new name before freeing the old one, so a refused change of operator
    // keeps this desk's lock; the same name again is already ours.
    const bool sameName = changeOfOperator && name == s.CurrentUser;
    if (!sameName) {
        if (!m_dm.GetUse(name))
            return Result::InUse;
        if (changeOfOperator && !s.CurrentUser.isEmpty())
            m_dm.ExitUse(s.CurrentUser);
    }
    s.CurrentUser = name;

    m_dm.InsertRz(QStringLiteral("登录程序"));
    loadRights(name);
    s.CurrentChainID.clear();
    s.CurrentChainName.clear();
    loadSmsSettings();

    // A password kept in plain text by an older installation, or hashed with other limits,
    // is replaced by its hash; the condition keeps a change made meanwhile by another desk.
    if (password::needsRehash(stored)) {
        q.Close();
        q.setSql(QStringLiteral("update Users set U_Pass=:v0 where U_Name=:v1 and U_Pass=:v2"));
        q.setParams({password::hash(typed), name, stored});
        q.ExecSQL();
        q.Close();
    }

    s.LoginTime = fmt::now();
    return Result::Ok;
}

void LoginService::loadRights(const QString &name)
{
    data::Session &s = data::session();
    const data::rights::Module *modules = data::rights::modules();
    if (name == data::AdminName) {
        for (int i = 0; i < data::rights::ModuleCount; ++i)
            s.*(modules[i].field) = data::AdminAllRights();
        return;
    }
    TMyADOQuery q(m_dm.ADOConnection1());
    q.Close();
    q.setSql(QStringLiteral("select * from Users where U_Name=:v0"));
    q.setParams({name});
    q.Open();
    for (int i = 0; i < data::rights::ModuleCount; ++i)
        s.*(modules[i].field) = q.Eof() ? QString() : q.FieldByName(QString::fromLatin1(modules[i].column)).AsString();
    q.Close();
}

void LoginService::loadSmsSettings()
{
    data::SmsSession &sms = data::smsSession();
    TMyADOQuery q(m_dm.ADOConnection1());
    q.Close();
    q.setSql(QStringLiteral("select * from SMS_SYS "));
    q.Open();
    const auto text = [&](const char *n) {
        const QString c = QString::fromLatin1(n);
        return q.hasField(c) ? q.FieldByName(c).AsString() : QString();
    };
    const auto flag = [&](const char *n) {
        const QString c = QString::fromLatin1(n);
        return q.hasField(c) && q.FieldByName(c).AsBoolean();
    };
    const bool row = !q.Eof();
    sms.SmsUser = row ? text("SMS_Name") : QString();
    sms.SmsPassword = row ? DecipherOrPlain(text("SMS_Pass"), settings::cipherKey()) : QString();
    sms.SmsPasswordPlain = row ? PlainReading(text("SMS_Pass"), settings::cipherKey()) : QString();
    sms.SmsNetwork = row && q.hasField(QStringLiteral("net")) ? q.FieldByName(QStringLiteral("net")).AsInteger() : 0;
    sms.SmsOnBirthday = row && flag("hysr");
    sms.SmsOnConsume = row && flag("hyxf");
    sms.SmsOnPayment = row && flag("hyjf");
    sms.SmsOnRedeem = row && flag("dhjf");
    sms.SmsBirthdayText = row ? text("hysr_nr") : QString();
    sms.SmsPaymentText = row ? text("hyjf_nr") : QString();
    sms.SmsConsumeText = row ? text("hyxf_nr") : QString();
    sms.SmsRedeemText = row ? text("dhjf_nr") : QString();
    sms.AutoSignIn = row && flag("Auto_dl");
    q.Close();
    sms.SmsServer = settings::read(settings::SMS_Net);
}

bool LoginService::reclaimLock()
{
    const QString name = data::session().CurrentUser;
    return name.isEmpty() || m_dm.GetUse(name);
}

} // namespace kv::app
