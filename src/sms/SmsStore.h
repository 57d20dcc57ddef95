#pragma once
#include "data/Tx.h"
#include "data/CursorModel.h"
#include "data/ListSql.h"
#include "data/ReminderWindows.h"
#include <QDate>
#include <QString>
#include <QVariantList>

// The SMS centre's reads and writes: SMS_SYS, the member selection and the log.
namespace kv::sms {

struct SmsSettings {
    QString SMS_Name;
    QString SMS_Pass; // deciphered
    // The stored text itself when it may also be an older plain password, else null.
    QString SMS_PassPlain;
    int net = 0;
    bool hysr = false, hyjf = false, hyxf = false, dhjf = false, Auto_dl = false;
    QString hysr_nr, hyjf_nr, hyxf_nr, dhjf_nr;
};

enum class SmsEvent { Birthday, Payment, Consume };

// The birthdays of the member selection: a window of "mm-dd" texts of one calendar
// (Member_Birthday_zt: 0 solar, 1 lunar).
struct BirthdayFilter {
    data::BirthdayWindow window;
    int calendar = 0;
};

class SmsStore {
public:
    static SmsSettings load();
    // After a good sign-in: the account, its password kept enciphered, the network.
    static void saveAccount(const QString &name, const QString &password, int net);
    static void savePassword(const QString &password);
    static void setAutoSignIn(bool on);
    static void setSwitch(SmsEvent e, bool on);
    static void saveTemplate(SmsEvent e, const QString &text);

    // Usable members, optionally those whose code, name or name code contains the text,
    // optionally only those with a phone, optionally in a birthday window.
    // The base of "高级查询": conditions (" and …" over Member's column names) narrow it.
    static data::ListQuery advancedBase(const QString &conditions, const QVariantList &params);
    static data::ListQuery members(const QString &text, bool phoneOnly, const std::optional<BirthdayFilter> &birthday = {});
    static QVector<data::GridColumn> memberColumns();

    // The log between two dates (both included), optionally rows whose tel or nr contains
    // the text, newest first.
    static data::ListQuery log(const QDate &from, const QDate &to, const QString &text);
    static QVector<data::GridColumn> logColumns();
    // Every row of the log, with its operation-log line; inside the caller's transaction.
    static void clearLog(data::Tx &);
};

} // namespace kv::sms
