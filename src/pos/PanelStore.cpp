/*
 * Builds the member panel's lookups: member search and the first matches for a typed text, a
 * member's row, plates and car, orders and their lines, walk-in sales, payments, points and
 * reminders, plus two direct writes. Most functions return a ListQuery (sql, params, key, order
 * column) for the caller to run. firstMatches, member, plates and car run their query at once.
 * Placeholders are ":vN", bound from value lists by number. byFirstUse reorders such a list into
 * the order in which the SQL first uses each placeholder.
 */
#include "pos/PanelStore.h"
#include "data/StoreSql.h"
#include "data/ReminderWindows.h"
#include "data/SqlText.h"
#include "data/TDM.h"
#include "data/TMyADOQuery.h"

namespace kv::pos::panel {

using data::ListQuery;
using data::TMyADOQuery;

namespace {

const QString kDay = QStringLiteral("yyyy-MM-dd");

// Values by number (":v3" is values[3]) in the order a list binds them: by first use.
QVariantList byFirstUse(const QString &sql, const QVariantList &values)
{
    // Names are lowercased, so ":V3" and ":v3" count as one. An index past the end of values
    // yields an empty QVariant. Example: an SQL using :v9, :v0, :v9, :v1 gives values[9],
    // values[0], values[1].
    QVariantList out;
    QStringList seen;
    for (const data::sqltext::ParamRef &r : data::sqltext::findParams(sql)) {
        const QString name = r.name.toLower();
        if (seen.contains(name))
            continue;
        seen << name;
        out << values.value(name.mid(1).toInt());
    }
    return out;
}

} // namespace

namespace {

// The contains-tests of a search over the fields SelectTJ picks (default: card number,
// name, name code and plates), each on :v0 (the phone's lookup on :v1, see
// data::phoneSearch); none when the search is by exact card number.
QStringList containsTests(const QString &text, const data::SystemParameters &p)
{
    // Fuzzy select or credit-card mode returns no tests, which makes callers fall back to
    // kExactCard.
    if (p.FuzzySelect || p.CreditCard)
        return {};
    static const char *const fields[] = {"Member_ID", "Member_Name", "Member_Name_Code", "Member_Tel",
                                         "Member_bz", "Member_U_ID", "Member_Skin"};
    constexpr int Phone = 3;
    // A SelectTJ with no '1' at all is treated as unset and replaced by the default.
    const QString picked = p.SelectTJ.contains(u'1') ? p.SelectTJ : QString::fromLatin1(data::DefaultSelectTJ);
    QStringList tests;
    // Character i of the picked string switches fields[i] on. With "1101000", Member_ID,
    // Member_Name and Member_Tel are tested, the phone through phoneSearch. A shorter string
    // leaves the remaining fields off.
    for (int i = 0; i < 7; ++i)
        if (picked.size() > i && picked[i] == u'1')
            tests << (i == Phone ? data::phoneSearch(text).test(QString::fromLatin1(fields[i]), QStringLiteral(":v0"),
                                                                QStringLiteral(":v1"))
                                 : QString::fromLatin1(fields[i]) + QStringLiteral(" ilike :v0"));
    return tests;
}

// The key index serves it; trailing blanks of the typed number never count.
const QString kExactCard = QStringLiteral("Member_ID = rtrim(:v0, ' ')");

// The values of the search: :v0, and :v1 when the phone is looked up by its part.
QVariantList searchValues(const QString &text, const data::SystemParameters &p)
{
    if (p.FuzzySelect || p.CreditCard)
        return {text};
    const data::PhoneSearch phone = data::phoneSearch(text);
    // :v1 is bound only when a phone test that uses it was picked. This keeps the values matching
    // the placeholders the SQL actually contains.
    if (!phone.lookup.isEmpty() && containsTests(text, p).join(u' ').contains(QStringLiteral(":v1")))
        return {phone.full, phone.lookup};
    return {phone.full};
}

// Keyed by id, newest first: the query gives "ord" (its own order, or -id).
ListQuery newestFirst(const QString &sql, const QVariantList &params)
{
    // The ListQuery is keyed on "id" and ordered by "ord".
    return {sql, params, QStringLiteral("id"), QStringLiteral("ord")};
}

} // namespace

ListQuery search(const QString &text, const data::SystemParameters &p)
{
    ListQuery q;
    q.sql = QStringLiteral("select Member_ID, Member_Name, Member_Card_Type, Member_Tel, Member_EndDate, Member_zt, "
                           "Member_bz from Member where ");
    q.key = QStringLiteral("Member_ID");
    const QStringList tests = containsTests(text, p);
    // Several tests are joined with OR in parentheses, so adding later conditions cannot bind into
    // the OR.
    q.sql += tests.isEmpty() ? kExactCard : u'(' + tests.join(QStringLiteral(" or ")) + u')';
    q.params = searchValues(text, p);
    return q;
}

QString firstMatchesSql(const QString &text, const data::SystemParameters &p)
{
    const QStringList tests = containsTests(text, p);
    if (tests.isEmpty())
        return QStringLiteral("select Member_ID from Member where ") + kExactCard;
    // Under one limit the OR of the tests reads the whole table (the planner hopes to meet
    // two matches early); each test on its own finds its rows through the trigram index,
    // and two of each tell one match from several. A text shorter than a trigram has
    // nothing to look up: one pass over the table serves every test.
    if (text.size() < 3)
        return QStringLiteral("select Member_ID from Member where (") + tests.join(QStringLiteral(" or ")) +
               QStringLiteral(") limit 2");
    // Each test is limited to two rows. Union removes a member matched by more than one test, so
    // the outer limit of two still tells one match from several.
    QStringList parts;
    for (const QString &t : tests)
        parts << QStringLiteral("(select Member_ID from Member where ") + t + QStringLiteral(" limit 2)");
    return QStringLiteral("select Member_ID from (") + parts.join(QStringLiteral(" union ")) +
           QStringLiteral(") m limit 2");
}

QStringList firstMatches(const QString &text, const data::SystemParameters &p)
{
    TMyADOQuery q;
    q.setSql(firstMatchesSql(text, p));
    const QVariantList values = searchValues(text, p);
    // Values are bound by name in searchValues order, so :v0 is the text (or the phone's full
    // form) and :v1 the phone lookup.
    for (int i = 0; i < values.size(); ++i)
        q.setParam(QStringLiteral(":v%1").arg(i), values[i]);
    q.Open();
    QStringList ids;
    for (; !q.Eof(); q.Next())
        ids << q.Fields(0).AsString();
    return ids;
}

std::optional<MemberRow> member(const QString &id)
{
    TMyADOQuery q;
    q.setSql(QStringLiteral(
        "select Member_ID, Member_Name, Member_Card_Type, Member_Birthday, Member_Birthday_zt, Member_Tel, Member_Add, "
        "Member_EndDate, Member_bz, Member_Pass, Member_zt, Member_Integral, Member_Money, Member_xfje, "
        "Member_YS - Member_SS - Member_YH as qkje from Member where Member_ID = :v0"));
    q.setParams({id});
    q.Open();
    // An unknown id gives nullopt rather than an empty row.
    if (q.Eof())
        return std::nullopt;
    MemberRow m;
    m.id = q.Fields(0).AsString();
    m.name = q.Fields(1).AsString();
    m.cardType = q.Fields(2).AsString();
    m.birthday = q.Fields(3).AsString();
    m.birthdayKind = q.Fields(4).AsInteger();
    m.tel = q.Fields(5).AsString();
    m.address = q.Fields(6).AsString();
    m.endDate = q.Fields(7).AsString();
    m.remark = q.Fields(8).AsString();
    m.password = q.Fields(9).AsString();
    m.state = q.Fields(10).AsInteger();
    m.points = q.Fields(11).AsLargeInt();
    m.balance = q.Fields(12).AsMoney();
    m.spent = q.Fields(13).AsMoney();
    // The arrears are YS - SS - YH: amount due, less amount paid, less discount.
    m.arrears = q.Fields(14).AsMoney();
    // A birthday kind other than 0 or 1 leaves birthdayText empty.
    if (m.birthdayKind == 0)
        m.birthdayText = QStringLiteral("公历") + m.birthday;
    else if (m.birthdayKind == 1)
        m.birthdayText = QStringLiteral("农历") + m.birthday;
    return m;
}

QStringList plates(const QString &memberId)
{
    return data::sql::column(QStringLiteral("select M_CarNO from M_CarBasic where M_ID = :v0 order by id"), {memberId});
}

SaleCar car(const QString &memberId, const QString &plate)
{
    SaleCar c;
    c.plate = plate;
    TMyADOQuery q;
    q.setSql(QStringLiteral("select CarType, EngineNO, ShelfNO, ProduceDate, Mileage, InsuranceDate, CensorDate "
                            "from M_CarBasic where M_ID = :v0 and M_CarNO = :v1 order by id limit 1"));
    q.setParams({memberId, plate});
    q.Open();
    // When the plate has no car row, only the plate is set and every other field stays empty. When
    // several rows match, the lowest id is used.
    if (!q.Eof()) {
        c.carType = q.Fields(0).AsString();
        c.engineNo = q.Fields(1).AsString();
        c.shelfNo = q.Fields(2).AsString();
        c.produced = q.Fields(3).AsString();
        c.mileage = q.Fields(4).AsString();
        c.insurance = q.Fields(5).AsString();
        c.censor = q.Fields(6).AsString();
    }
    return c;
}

ListQuery orders(const QString &memberId)
{
    // The held bill shows as one zero-amount row with id 0 and NR "临时保存", dated by its first held
    // line. It appears only when the member has held lines. ord ranks the held row and the settled
    // orders (Consumption_ZT = 2) together by date, then id, newest first.
    return newestFirst(QStringLiteral(
        "select u.*, row_number() over (order by u.Date_Time desc, u.id desc) as ord from ("
        "(select 0 as id, t.Date_Time, 0::numeric as YS, 0::numeric as SS, 0::numeric as YH, ''::text as DJ_ID, "
        "''::text as BZ, t.U_name as U_Name, ''::text as Chain_ID, ''::text as Chain_Name, '临时保存'::text as NR, "
        "0::numeric as xj, 0::numeric as czk, 0::numeric as xyk, 0::numeric as djq, 0 as Consumption_ZT, "
        "0 as Consumption_Integral, 0::numeric as qk, 0::numeric as xfje from TempSave_Consumption t "
        "where t.Member_ID = :v0 order by t.id limit 1) "
        "union all select a.id, a.Date_Time, a.YS, a.SS, a.YH, a.DJ_ID, a.BZ, a.U_Name, a.Chain_ID, a.Chain_Name, a.NR, "
        "a.XJ, a.CZK, a.XYK, a.DJQ, a.Consumption_ZT, a.Consumption_Integral, a.YS - a.SS - a.YH, a.YS - a.YH "
        "from Member_Account a where a.Member_ID = :v0 and a.Consumption_ZT = 2) u"),
        {memberId});
}

ListQuery orderLines(const QString &memberId, int orderId, const QString &orderNo)
{
    ListQuery q;
    // orderId 0 is the held row from orders, whose lines come from TempSave_Consumption. Any other
    // row's lines are found by order number, not by id.
    if (orderId != 0) {
        q.sql = QStringLiteral("select id, T_ID, T_Name, dj, sl, dj * sl as zje, tcyg, zt from Member_Consumption "
                               "where Consumption_id = :v0 and Member_ID = :v1");
        q.params = {orderNo, memberId};
    } else {
        // A staff text of one apostrophe, stored by rows held before staff was kept, is shown as
        // empty.
        q.sql = QStringLiteral("select id, T_ID, T_Name, dj, sl, dj * sl as zje, "
                               "case when tcbz = '''' then '' else tcbz end as tcyg, zt "
                               "from TempSave_Consumption where Member_ID = :v0");
        q.params = {memberId};
    }
    q.key = QStringLiteral("id");
    return q;
}

ListQuery walkIns(const QDate &from, const QDate &to)
{
    // Member_ID "无" marks a walk-in sale. Dates compare as text on the first ten characters of
    // Date_Time, both ends inclusive, so from and to are formatted yyyy-MM-dd to match.
    return newestFirst(
        QStringLiteral("select id, -id as ord, Date_Time, YS, SS, YH, DJ_ID, BZ, U_Name, Chain_ID, Chain_Name, NR, "
                       "Temp_M_Name, Temp_M_Tel, Temp_M_Add, XJ as xj, CZK as czk, XYK as xyk, DJQ as djq, "
                       "Consumption_ZT, Consumption_Integral, YS - SS - YH as qk, YS - YH as xfje, CpNO "
                       "from Member_Account where Member_ID = '无' and Consumption_ZT = 2 "
                       "and left(Date_Time, 10) between :v0 and :v1"),
        {from.toString(kDay), to.toString(kDay)});
}

ListQuery payments(const QString &memberId)
{
    // Every state other than 0 is listed, not only the settled sales that orders shows.
    return newestFirst(
        QStringLiteral("select id, -id as ord, Date_Time, YS, SS, YH, YS - SS - YH as qk, BZ, NR, XJ, CZK, XYK, DJQ "
                       "from Member_Account where Member_ID = :v0 and Consumption_ZT <> 0"),
        {memberId});
}

ListQuery pointsLog(const QString &memberId)
{
    return newestFirst(
        QStringLiteral("select id, -id as ord, Date_Time, Integral_Add, Integral_Dec, Integral, U_Name, bz "
                       "from Member_Integral where Member_ID = :v0"),
        {memberId});
}

ListQuery reminders(const QString &memberId, const ReminderDays &days, const QDate &today)
{
    const data::BirthdayWindow solar = data::solarBirthdayWindow(today, days.birthday);
    const data::BirthdayWindow lunar = data::lunarBirthdayWindow(today, days.birthday);
    // :v0 member, :v1..:v2 solar window, :v3..:v4 lunar window, :v5 today, :v6 end of
    // membership window, :v7 insurance, :v8 review, :v9..:v12 lead days, :v13 "dd",
    // :v14 "mm-dd".
    ListQuery q;
    // The generated reminders (solar or lunar birthday by Member_Birthday_zt, membership end,
    // insurance, review) all carry id 0. The row_number k is therefore the key, not id.
    q.sql = QStringLiteral(
        "select r.*, row_number() over () as k from ("
        "select 0 as txzt, 0 as id, '会员生日提醒'::text as lx, '公历' || Member_Birthday as rq, "
        "'会员生日提前' || :v9 || '天提醒' as bz from Member where Member_ID = :v0 and Member_Birthday_zt = 0 "
        "and Member_Birthday <> '' and %1 "
        "union all select 0, 0, '会员生日提醒', '农历' || Member_Birthday, '会员生日提前' || :v9 || '天提醒' "
        "from Member where Member_ID = :v0 and Member_Birthday_zt = 1 and Member_Birthday <> '' and %2 "
        "union all select 0, 0, '会员到期提醒', '到期日期' || Member_EndDate, '会员到期提前' || :v10 || '天提醒' "
        "from Member where Member_ID = :v0 and Member_EndDate <> '' and Member_EndDate between :v5 and :v6 "
        "union all select 0, 0, '保险到期提醒', '到期日期' || InsuranceDate, "
        "'车牌号:' || M_CarNO || ';' || '保险到期提前' || :v11 || '天提醒' from M_CarBasic where M_ID = :v0 "
        "and InsuranceDate <> '' and InsuranceDate between :v5 and :v7 "
        "union all select 0, 0, '年审到期提醒', '到期日期' || CensorDate, "
        "'车牌号:' || M_CarNO || ';' || '年审到期提前' || :v12 || '天提醒' from M_CarBasic where M_ID = :v0 "
        "and CensorDate <> '' and CensorDate between :v5 and :v8 "
        "union all select r.Remind_Type, r.id, %3, r.Remind_bz, r.Remind_Content from Member_Remind r "
        "where r.Member_ID = :v0 and %4) r")
                .arg(solar.condition(QStringLiteral("Member_Birthday"), QStringLiteral(":v1"), QStringLiteral(":v2")),
                     lunar.condition(QStringLiteral("Member_Birthday"), QStringLiteral(":v3"), QStringLiteral(":v4")),
                     data::reminderKindCaption(QStringLiteral("r.Remind_Type")),
                     data::dueRemindersCondition(QStringLiteral("r"), today, [](int kind, const QString &) {
                         // dueRemindersCondition is given a placeholder per kind: kind 0 gets :v5
                         // (today's full date), kind 2 gets :v13 (day of month), and any other
                         // kind gets :v14 (month-day).
                         return kind == 0 ? QStringLiteral(":v5") : kind == 2 ? QStringLiteral(":v13") : QStringLiteral(":v14");
                     }));
    // The text binds by first use, and :v9 (in the birthday caption) comes before :v0 (in the
    // where clause). The list given by number is therefore reordered through byFirstUse.
    q.params = byFirstUse(q.sql, {memberId,
                solar.from,
                solar.to,
                lunar.from,
                lunar.to,
                today.toString(kDay),
                today.addDays(days.maturity).toString(kDay),
                today.addDays(days.insurance).toString(kDay),
                today.addDays(days.review).toString(kDay),
                QString::number(days.birthday),
                QString::number(days.maturity),
                QString::number(days.insurance),
                QString::number(days.review),
                today.toString(QStringLiteral("dd")),
                today.toString(QStringLiteral("MM-dd"))});
    q.key = QStringLiteral("k");
    return q;
}

void deleteReminder(int id)
{
    TMyADOQuery q;
    q.setSql(QStringLiteral("delete from Member_Remind where id = :v0"));
    q.setParams({id});
    // It runs at once on its own statement. An id with no row deletes nothing.
    q.ExecSQL();
}

void saveRemark(const QString &memberId, const QString &remark)
{
    TMyADOQuery q;
    q.setSql(QStringLiteral("update Member set Member_bz = :v0 where Member_ID = :v1"));
    q.setParams({remark, memberId});
    // An unknown member id updates no row and raises no error.
    q.ExecSQL();
}

} // namespace kv::pos::panel
