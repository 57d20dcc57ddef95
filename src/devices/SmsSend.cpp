/*
 * Turns member data into SMS text and sends it through the shared gateway. FillSmsTemplate fills a
 * template, Get_Str asks the gateway whether the content is allowed, and SMS_Send trims and checks
 * its input, then hands the numbers to SkMultiSend. sendCodeText and sendResultText turn the
 * gateway's code and number lists into a message. sendAutoSms ties these together for event
 * messages: it fills the template, lets an installed preview hook edit or cancel, sends, and
 * writes one SMS_Record row with recordSms.
 */
#include "devices/SmsSend.h"
#include "data/Session.h"
#include "data/TMyADOQuery.h"
#include "devices/SmsGateway.h"
#include "util/DateFormats.h"
#include <array>

namespace kv::devices {

QString FillSmsTemplate(const QString &templ, const SmsTemplateValues &v)
{
    // Money amounts are written with two decimals and points with none; date and time both come
    // from the single `now`, so they agree.
    const std::array<std::pair<QString, QString>, 11> fills{{
        {QStringLiteral("<会员卡号>"), v.cardNo},
        {QStringLiteral("<会员姓名>"), v.name},
        {QStringLiteral("<交费金额>"), v.paid.toString(2)},
        {QStringLiteral("<消费金额>"), v.spent.toString(2)},
        {QStringLiteral("<累计消费>"), v.totalSpent.toString(2)},
        {QStringLiteral("<本次积分>"), v.points.toString(0)},
        {QStringLiteral("<当前积分>"), v.currentPoints.toString(0)},
        {QStringLiteral("<卡内余额>"), v.balance.toString(2)},
        {QStringLiteral("<当前日期>"), v.now.toString(QString::fromLatin1(fmt::Date))},
        {QStringLiteral("<当前时间>"), v.now.toString(QString::fromLatin1(fmt::Time))},
        {QStringLiteral("<生日日期>"), v.birthday},
    }};
    QString out;
    out.reserve(templ.size() + 32);
    // i only moves forward past a whole placeholder or one character, so text inserted from a
    // value is never scanned again.
    for (qsizetype i = 0; i < templ.size();) {
        bool matched = false;
        // Keys are tried in array order and the first one that starts at i wins; a '<' that begins
        // no key is copied as is, e.g. "<x>" stays "<x>".
        if (templ.at(i) == u'<') {
            for (const auto &[key, value] : fills) {
                if (QStringView(templ).mid(i).startsWith(key)) {
                    out += value;
                    i += key.size();
                    matched = true;
                    break;
                }
            }
        }
        if (!matched)
            out += templ.at(i++);
    }
    return out;
}

QString Get_Str(const QString &content)
{
    QString message;
    // The content is trimmed before the check, as SMS_Send also trims before sending.
    const int code = smsGateway().SkCheckContent(content.trimmed(), message);
    if (code == smscode::Ok)
        return {};
    // A not-signed-in answer gets a fixed text instead of the gateway's message.
    if (code == smscode::NotSignedIn)
        return QStringLiteral("用户未登录，请先登录！");
    return message;
}

QString sendCodeText(int code)
{
    // A code not listed gives an empty text, so sendResultText then starts directly with the
    // separator.
    switch (code) {
    case 0: return QStringLiteral("发送完成！");
    case 7001: return QStringLiteral("数据校验错误！");
    case 7020: return QStringLiteral("余额不足！");
    case 7035: return QStringLiteral("短信内容无效！");
    case 7061: return QStringLiteral("部分号码或全部号码群发被拒绝！");
    case -10054: return QStringLiteral("用户未登录，请先登录！");
    case -3: return QStringLiteral("发送格式不正确！");
    case -2: return QStringLiteral("号码为空或发送内容为空！");
    case -1: return QStringLiteral("网络错误，或调用组件错误！");
    case smscode::SessionsClosed:
        return QStringLiteral("短信中心每次登录后都随即断开连接（该账号的连接数可能已满），发送已停止！");
    default: return {};
    }
}

QString sendResultText(int code, const QStringList &failed, const QStringList &unknown, const QString &separator)
{
    QString text = sendCodeText(code);
    if (!failed.isEmpty())
        text += separator + QStringLiteral("发送失败的手机号：") + failed.join(u';');
    if (!unknown.isEmpty())
        text += separator + QStringLiteral("状态未知的手机号：") + unknown.join(u';');
    return text;
}

SmsSendResult SMS_Send(const QString &phones, const QString &content)
{
    SmsSendResult r;
    const QString p = phones.trimmed();
    const QString c = content.trimmed();
    // Each check returns before the gateway is asked, leaving attempted false; the content check
    // runs only once both fields are non-empty.
    if (p.isEmpty()) {
        r.code = smscode::Empty;
        r.message = QStringLiteral("发送手机号为空");
        return r;
    }
    if (c.isEmpty()) {
        r.code = smscode::Empty;
        r.message = QStringLiteral("短信内容为空");
        return r;
    }
    const QString refusal = Get_Str(c);
    if (!refusal.isEmpty()) {
        r.code = smscode::BadContent;
        r.message = refusal;
        return r;
    }
    r.attempted = true;
    // failed is filled through the reference and unknown through the pointer; the message lists
    // both, joined with ";".
    r.code = smsGateway().SkMultiSend(p, c, r.failed, &r.unknown);
    r.message = sendResultText(r.code, r.failed, r.unknown, QStringLiteral(";"));
    return r;
}

void recordSms(const QString &tel, const QString &text, const QString &memberName, const QString &result,
               const QString &kind)
{
    try {
        data::TMyADOQuery q;
        q.setSql(QStringLiteral("insert into SMS_Record (Date_Time, Tel, nr, M_Name, zt, U_Name, sl, bz) "
                                "values (:v0, :v1, :v2, :v3, :v4, :v5, 1, :v6)"));
        q.setParams({fmt::now(), tel, text, memberName, result, data::session().CurrentUser, kind});
        q.ExecSQL();
    } catch (const std::exception &) {
        // The log row never undoes a message that went.
    }
}

namespace {
SmsPreviewHook &previewHook()
{
    // A function-local static, so the slot exists on first use from either setSmsPreview or
    // sendAutoSms.
    static SmsPreviewHook hook;
    return hook;
}
} // namespace

void setSmsPreview(SmsPreviewHook hook) { previewHook() = std::move(hook); }

AutoSmsResult sendAutoSms(const AutoSms &sms, QWidget *parent)
{
    AutoSmsResult r;
    const data::SmsSession &s = data::smsSession();
    // Any missing piece leaves the result at Skipped, with no send and no log row.
    if (!sms.enabled || s.SmsUser.trimmed().isEmpty() || s.SmsPassword.trimmed().isEmpty()
        || sms.phone.trimmed().isEmpty())
        return r;
    SmsPreview p{sms.values.cardNo, sms.values.name, sms.phone.trimmed(), FillSmsTemplate(sms.templ, sms.values)};
    // The hook is asked only when SmsConfirm is set and a hook is installed; otherwise the filled
    // text goes straight out. Cancelling writes no log row.
    if (s.SmsConfirm && previewHook() && !previewHook()(p, parent)) {
        r.outcome = AutoSmsOutcome::Cancelled;
        return r;
    }
    // Trimmed again because the preview may have edited the phone or the text.
    const QString phone = p.phone.trimmed();
    const QString text = p.text.trimmed();
    r.send = SMS_Send(phone, text);
    // Sent only means SMS_Send was called; whether the gateway took the message is in r.send, e.g.
    // r.send.delivered().
    r.outcome = AutoSmsOutcome::Sent;
    // The row is written whatever SMS_Send returned, with its message as the result.
    recordSms(phone, text, sms.values.name, r.send.message, sms.kind);
    return r;
}

} // namespace kv::devices
