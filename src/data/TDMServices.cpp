// The data module's shared services: start-up settings, the operation log,
// date parsing, card balance, top-up points, cash drawer, card reading, receipt
// columns, category-code lists, operator ids and the session lock.
#include "util/DateFormats.h"
#include "util/Gbk.h"
#include "util/LunarCalendar.h"
#include "data/MemberCardReader.h"
#include "util/RawPrinter.h"
#include "data/Session.h"
#include "util/Settings.h"
#include "data/TDM.h"
#include "data/Connection.h"
#include <QRegularExpression>
#include <QSet>
#include <stdexcept>

namespace kv::data {

namespace {
// Reads a flag column and gives def when the result set has no column of that name, so a table
// lacking newer columns still loads.
bool boolField(const TMyADOQuery &q, const char *name, bool def = false)
{
    const QString n = QString::fromLatin1(name);
    return q.hasField(n) ? q.FieldByName(n).AsBoolean() : def;
}
int intField(const TMyADOQuery &q, const char *name, int def = 0)
{
    const QString n = QString::fromLatin1(name);
    // A NULL value also falls back to def, unlike the other three readers, which only check that
    // the column exists.
    return q.hasField(n) && !q.FieldByName(n).IsNull() ? q.FieldByName(n).AsInteger() : def;
}
QString textField(const TMyADOQuery &q, const char *name)
{
    const QString n = QString::fromLatin1(name);
    return q.hasField(n) ? q.FieldByName(n).AsString() : QString();
}
Money moneyField(const TMyADOQuery &q, const char *name)
{
    const QString n = QString::fromLatin1(name);
    return q.hasField(n) ? q.FieldByName(n).AsMoney() : Money();
}
// The session-lock key: the name the lock table was called by.
QString lockName(const QString &userName)
{
    return QStringLiteral("veskcar") + userName;
}
} // namespace

// Given an outside helper, this keeps it and neither makes a helper of its own nor sets one
// global. Given none, this module owns a helper on the shared connection and installs it as the
// global one. Either way the keeper gets a reconnect callback and a check for an open transaction.
void TDM::attachShared(TRmoHelper *helper)
{
    if (helper) {
        m_externalHelper = helper;
    } else {
        m_helper = std::make_unique<TRmoHelper>(0);
        m_helper->setConnection(sharedConnection());
        TRmoHelper::setGlobal(m_helper.get());
    }
    // A connection lost later is opened again before the next statement.
    ConnectionKeeper::install(
        QString::fromLatin1(SharedConnection), [this](QString *error) { return Reconnect(error); },
        [this] { return RmoHelper().inTransaction(); });
}

// The checks run in order, so CreditCard wins over FuzzySelect and both win over UseID. Only when
// none is set does the prompt also offer a name, and the second value is true only in that case.
MemberPrompt memberPrompt(const SystemParameters &p)
{
    if (p.CreditCard)
        return {QStringLiteral("请刷会员卡(F12)："), false};
    if (p.FuzzySelect)
        return {QStringLiteral("请输入会员卡号(F12)："), false};
    if (p.UseID)
        return {QStringLiteral("请刷会员卡(F12)："), false};
    return {QStringLiteral("请输入会员卡号或姓名(F12)："), true};
}

// Reads the first row of Sys_Parameter into SystemParams and the SMS session, and returns the
// card-reader part separately. With no row, SystemParams keeps its earlier values and a default
// CardReaderParameters is returned.
CardReaderParameters TDM::LoadSysParameter()
{
    TMyADOQuery q(sharedConnection());
    q.Close();
    q.setSql(QStringLiteral("select * from Sys_Parameter"));
    q.Open();
    SystemParameters &p = SystemParams;
    CardReaderParameters ic;
    if (!q.Eof()) {
        p.Stock = boolField(q, "Stock");
        p.UseID = boolField(q, "UseID");
        p.SavePhoto = boolField(q, "SavePhoto");
        p.FuzzySelect = boolField(q, "FuzzySelect");
        p.CreditCard = boolField(q, "CreditCard");
        p.MemberClear = boolField(q, "MemberClear");
        p.Telephone = boolField(q, "Telephone");
        p.MemberBirthday_Remind = intField(q, "MemberBirthday_Remind");
        p.MemberMaturity_Remind = intField(q, "MemberMaturity_Remind");
        p.MemberReturn_Remind = intField(q, "MemberReturn_Remind");
        p.MemberNursing_Remind = intField(q, "MemberNursing_Remind");
        p.hf_Remind = intField(q, "hf_Remind");
        p.by_Remind = intField(q, "by_Remind");
        // The only reader here with a non-zero default: a missing or NULL xsw gives 2.
        p.xsw = intField(q, "xsw", 2);
        p.ygtc = intField(q, "ygtc");
        p.mrhm = textField(q, "mrhm");
        p.SelectTJ = textField(q, "SelectTJ");
        smsSession().SmsConfirm = boolField(q, "SMS_TX");
        ic.IC = boolField(q, "IC");
        ic.IC_LX = intField(q, "IC_LX");
        ic.IC_DK = intField(q, "IC_DK");
        ic.IC_MM = textField(q, "IC_MM");
    }
    q.Close();
    return ic;
}

// doubleZt picks the rule: 1 is a date range, 2 is a weekday mask, and any other value means no
// double-points day.
bool TDM::IsDoublePointsDay(int doubleZt, const QString &begin, const QString &end, const QString &week,
                            const QDate &day)
{
    switch (doubleZt) {
    case 1: {
        const QString d = fmt::date(day);
        // Compared as text, so begin and end must be written in the same sortable form fmt::date
        // gives; both ends are inclusive.
        return begin.trimmed() <= d && d <= end.trimmed();
    }
    case 2: {
        // week holds one character per weekday from Monday. A Sunday gives index 6, so a
        // seven-character mask ending in '1' matches it, and a shorter mask never matches days
        // past its end.
        const int i = day.dayOfWeek() - 1; // Monday first
        return i < week.size() && week.at(i) == u'1';
    }
    default:
        return false;
    }
}

// Loads the per-point amounts and the birthday flag into SystemParams and decides
// DoublePointsToday; Selectczhyjf reads both, so this should run first.
void TDM::LoadPointsRules(const QDate &today)
{
    TMyADOQuery q(sharedConnection());
    q.Close();
    q.setSql(QStringLiteral("select * from Jfsz"));
    q.Open();
    // Cleared before reading, so an empty Jfsz table leaves no double-points day over from an
    // earlier call.
    DoublePointsToday = false;
    if (!q.Eof()) {
        SystemParams.Services_Jf = moneyField(q, "Services_Jf");
        SystemParams.Product_Jf = moneyField(q, "Product_Jf");
        SystemParams.Package_JF = moneyField(q, "Package_JF");
        SystemParams.Member_Birthday = boolField(q, "Member_Birthday");
        DoublePointsToday = IsDoublePointsDay(intField(q, "Double_zt"), textField(q, "Double_Begin"),
                                              textField(q, "Double_End"), textField(q, "Double_Week"), today);
    }
    q.Close();
}

// Dates are compared as text against fmt::date(today), and rows with an empty end date never
// change state.
void TDM::RefreshMemberStates(const QDate &today)
{
    const QString d = fmt::date(today);
    TMyADOQuery q(sharedConnection());
    q.Close();
    // A lost card (1) keeps its state: expired and then extended, it would be usable
    // again without being reported found.
    q.setSql(QStringLiteral("update Member set Member_zt=2 where coalesce(Member_zt, 0)<>1 and Member_EndDate<>''"
                            " and Member_EndDate<=:v0"));
    q.setParams({d});
    q.ExecSQL();
    q.Close();
    // Runs after the expiry update and only touches state 2, so a card whose end date was moved
    // past today becomes 0 again. A card ending today stays 2, because this update needs a later
    // end date.
    q.setSql(QStringLiteral("update Member set Member_zt=0 where Member_zt=2 and Member_EndDate<>'' and Member_EndDate>:v0"));
    q.setParams({d});
    q.ExecSQL();
    q.Close();
}

// Writes one log row through p_Insert_rz with the session's user and chain id and the current
// time.
void TDM::InsertRz(const QString &text)
{
    const Session &s = session();
    TMyADOQuery q(sharedConnection());
    q.Close();
    q.setSql(QStringLiteral("select p_Insert_rz(:v0, :v1, :v2, :v3)"));
    q.setParams({s.CurrentUser, fmt::now(), text, s.CurrentChainID});
    q.ExecSQL();
    q.Close();
}

// Accepts year-month-day with a one- or two-digit month and day, an optional hour:minute with
// optional seconds, and blanks around it; anything else throws std::invalid_argument.
QDateTime TDM::ChangeDateTime(const QString &text)
{
    static const QRegularExpression re(QStringLiteral(
        R"(^\s*(\d{4})-(\d{1,2})-(\d{1,2})(?:\s+(\d{1,2}):(\d{1,2})(?::(\d{1,2}))?)?\s*$)"));
    const QRegularExpressionMatch m = re.match(text);
    // Declared to return QDateTime so that return fail() compiles; it always throws.
    const auto fail = [&]() -> QDateTime {
        throw std::invalid_argument(("'" + text + "' is not a valid date and time").toStdString());
    };
    if (!m.hasMatch())
        return fail();
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    // Without a time part, the result is midnight.
    QTime time(0, 0, 0);
    if (m.hasCaptured(4))
        time = QTime(m.captured(4).toInt(), m.captured(5).toInt(), m.hasCaptured(6) ? m.captured(6).toInt() : 0);
    // The pattern lets through out-of-range numbers such as month 13, day 30 of month 2 or hour
    // 24; QDate and QTime reject them here.
    if (!date.isValid() || !time.isValid())
        return fail();
    return QDateTime(date, time);
}

Money TDM::GetMemberKnje(const QString &memberId)
{
    TMyADOQuery q(sharedConnection());
    q.Close();
    q.setSql(QStringLiteral("select Member_Money from Member where Member_ID=:v0"));
    q.setParams({memberId});
    q.Open();
    // An unknown member gives a default Money; a found balance is rounded to four decimal places.
    const Money m = q.Eof() ? Money() : q.Fields(0).AsMoney().rounded(4);
    q.Close();
    return m;
}

// Top-up points are the whole multiples of Package_JF in amount, doubled on the member's birthday
// and doubled again on a double-points day. For example, an amount of 125 at 10 per point gives 12
// points, 24 on the birthday, and 48 if that day is also a double-points day.
qint64 TDM::Selectczhyjf(int kind, const QString &birthday, Money amount, const QDate &today)
{
    const Money perPoint = SystemParams.Package_JF;
    // This early return also keeps the division below from dividing by zero.
    if (perPoint.isZero())
        return 0;
    // Exact: both are counts of ten-thousandths, so the quotient's integer part is exact.
    qint64 points = amount.units() / perPoint.units();
    if (SystemParams.Member_Birthday && !birthday.isEmpty()) {
        bool birthdayToday = false;
        // kind 0 compares the solar month and day in MM-dd form, and kind 1 compares
        // LunarDateText(1, today); any other kind never counts as a birthday.
        if (kind == 0)
            birthdayToday = today.toString(QStringLiteral("MM-dd")) == birthday;
        else if (kind == 1)
            birthdayToday = LunarDateText(1, today) == birthday;
        if (birthdayToday)
            points *= 2;
    }
    if (DoublePointsToday)
        points *= 2;
    return points;
}

bool TDM::OpenQX()
{
    const QString printer = settings::read(settings::Print58_Printer);
    // With no receipt printer configured, no pulse is sent and false is returned.
    if (printer.trimmed().isEmpty())
        return false;
    // ESC p 0 60 255: pulse drawer pin 2, 120 ms on, 510 ms off.
    static const char pulse[] = {0x1B, 0x70, 0x00, 0x3C, char(0xFF)};
    return raw::print(printer, QByteArray(pulse, sizeof pulse), QStringLiteral("Member print"));
}

// Fills cardNo through the configured reader. Returns false when card reading is switched off,
// when the reader type is neither 0 nor 1, or when the read fails.
bool TDM::Read_IC(QWidget *owner, QString &cardNo)
{
    if (!settings::read(settings::IC_ICzt))
        return false;
    bool ok = false;
    switch (settings::read(settings::IC_IClx)) {
    case 0:
        ok = cardReader().Read4442Card(owner, cardNo);
        break;
    case 1:
        ok = cardReader().ReadMifareCard(owner, cardNo);
        break;
    default:
        return false;
    }
    return ok;
}

// Left padding that centres text on a 32-byte receipt line, counted in GBK bytes because Chinese
// characters take two. Four Chinese characters are 8 bytes, giving (32 - 8) / 2 = 12; text of 32
// bytes or more gets 0.
int TDM::Tab58Bt(const QString &text)
{
    const qsizetype bytes = gbk::encode(text).size();
    return bytes <= 31 ? int((32 - bytes) / 2) : 0;
}

QString TDM::Tab(int count)
{
    // A zero or negative count gives an empty string.
    return count > 0 ? QString(count, u' ') : QString();
}

// Collects every descendant of code, depth first: each child in row order, followed by its own
// descendants. code itself is never returned, and seen keeps duplicate rows and cycles from
// repeating or looping.
QStringList TDM::GetString(const QString &code, const QVector<CategoryRow> &rows)
{
    QStringList out;
    QSet<QString> seen{code};
    std::function<void(const QString &)> walk = [&](const QString &parent) {
        for (const CategoryRow &r : rows) {
            if (r.Father_Num != parent || seen.contains(r.Child_Num))
                continue;
            seen.insert(r.Child_Num);
            out << r.Child_Num;
            walk(r.Child_Num);
        }
    };
    walk(code);
    return out;
}

// Builds a brace-delimited array literal with each value double-quoted and its backslashes and
// quotes escaped. So a"b becomes {"a\"b"}, and an empty list gives {}.
QString TDM::codeArray(const QStringList &values)
{
    QStringList quoted;
    quoted.reserve(values.size());
    for (QString v : values) {
        // Backslashes are doubled before quotes are escaped, so the backslashes added for quotes
        // are not doubled again.
        v.replace(u'\\', QStringLiteral("\\\\"));
        v.replace(u'"', QStringLiteral("\\\""));
        quoted << u'"' + v + u'"';
    }
    return u'{' + quoted.join(u',') + u'}';
}

// Picks an unused six-digit operator id, starting from the time of day as hhmmss and counting up.
// At 9:05:07 the first try is 090507, then 090508 and so on, wrapping past 999999 to 000000; ids
// from Users are compared after trimming.
QString TDM::GetId(const QTime &now)
{
    const int start = now.hour() * 10000 + now.minute() * 100 + now.second();
    TMyADOQuery q(sharedConnection());
    q.Close();
    q.setSql(QStringLiteral("select id from Users"));
    q.Open();
    QSet<QString> used;
    for (; !q.Eof(); q.Next())
        used.insert(q.Fields(0).AsString().trimmed());
    q.Close();
    for (int i = 0; i < 1000000; ++i) {
        const QString id = QStringLiteral("%1").arg((start + i) % 1000000, 6, 10, QLatin1Char('0'));
        if (!used.contains(id))
            return id;
    }
    // Reached only when all one million ids are taken.
    throw std::runtime_error("no free operator id");
}

// True when the session lock for userName is free; no row, or a LineData other than 1, counts as
// free.
bool TDM::GetUse(const QString &userName)
{
    TMyADOQuery q(sharedConnection());
    q.Close();
    q.setSql(QStringLiteral("select * from p_LineData(:v0)"));
    q.setParams({lockName(userName)});
    q.Open();
    const bool taken = !q.Eof() && q.FieldByName(QStringLiteral("LineData")).AsInteger() == 1;
    q.Close();
    return !taken;
}

// Releases the session lock. Any std::exception is swallowed, so a failed release, for instance
// over a lost connection, never stops the caller.
void TDM::ExitUse(const QString &userName)
{
    try {
        TMyADOQuery q(sharedConnection());
        q.Close();
        q.setSql(QStringLiteral("select p_ExitUse(:v0)"));
        q.setParams({lockName(userName)});
        q.Open();
        q.Close();
    } catch (const std::exception &) {
    }
}

} // namespace kv::data
