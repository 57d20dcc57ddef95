#pragma once
#include "util/Money.h"
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

namespace kv::devices {

// The values a template's placeholders take; each caller fills what its message has.
struct SmsTemplateValues {
    QString cardNo;        // <会员卡号>
    QString name;          // <会员姓名>
    Money paid;            // <交费金额>
    Money spent;           // <消费金额>
    Money totalSpent;      // <累计消费>
    Money points;          // <本次积分>
    Money currentPoints;   // <当前积分>
    Money balance;         // <卡内余额>
    QString birthday;      // <生日日期>: "公历"/"农历" + "mm-dd", else empty
    QDateTime now = QDateTime::currentDateTime(); // <当前日期>, <当前时间>
};

// Every placeholder replaced in one pass over the template, so a value that itself holds
// placeholder text stays as it is.
QString FillSmsTemplate(const QString &templ, const SmsTemplateValues &values);

// The gateway's content check: empty when accepted, else the text to show.
QString Get_Str(const QString &content);

// What a send came to. attempted: the gateway was asked; message: the text the callers
// show and log; code and failed: the gateway's answer. Something counts as sent only on
// delivered().
struct SmsSendResult {
    bool attempted = false;
    int code = 0;
    QString message;
    QStringList failed;
    QStringList unknown; // may have gone: neither sent nor failed
    bool delivered() const { return attempted && code == 0 && failed.isEmpty() && unknown.isEmpty(); }
};

// Sends one text to one or more numbers (one per line or ";"-separated). Never throws.
SmsSendResult SMS_Send(const QString &phones, const QString &content);

// The message text of a multi-send code, as the callers show it ("" for a code not listed).
QString sendCodeText(int code);
// The code's text followed by the failed numbers and, apart, those in doubt; each list
// after `separator`.
QString sendResultText(int code, const QStringList &failed, const QStringList &unknown, const QString &separator);

// One row of SMS_Record on the shared connection, dated now, by the current operator,
// sl 1. A failing insert is ignored.
void recordSms(const QString &tel, const QString &text, const QString &memberName, const QString &result,
               const QString &kind);

// The preview before an automatic SMS: may change the phone and the text; false cancels.
struct SmsPreview {
    QString cardNo;
    QString name;
    QString phone;
    QString text;
};
using SmsPreviewHook = std::function<bool(SmsPreview &, QWidget *parent)>;
// The application installs the preview window; without one the message goes unseen.
void setSmsPreview(SmsPreviewHook hook);

// An automatic SMS of an event, run after the event's save has committed.
struct AutoSms {
    bool enabled = false;  // the event's switch
    QString templ;         // the event's template
    SmsTemplateValues values;
    QString phone;
    QString kind;          // bz of SMS_Record
};
enum class AutoSmsOutcome { Skipped, Cancelled, Sent };
struct AutoSmsResult {
    AutoSmsOutcome outcome = AutoSmsOutcome::Skipped;
    SmsSendResult send;
};
// Switch on, account set and a phone: fill, preview when SmsConfirm is set, send, log.
AutoSmsResult sendAutoSms(const AutoSms &sms, QWidget *parent = nullptr);

} // namespace kv::devices
