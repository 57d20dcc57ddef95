/*
 * Imports one spreadsheet row as a member and writes the batch outcome to the operation log.
 * importRow first checks and normalises the cells: card, points, balance, total spent and three
 * dates. It collects a note for each filled cell it replaces and throws SaveRefused for each cell
 * it rejects, so a refused row reaches no write. It then writes, in order, the member, the car
 * when a plate is given, a ledger row for the opening balance, and a points entry. logImport
 * records the totals once the batch is done.
 */
#include "members/MemberImport.h"
#include "data/Ledger.h"
#include "data/SavePattern.h"
#include "data/Session.h"
#include "data/TDM.h"
#include "data/TMyADOQuery.h"
#include "util/PinyinCode.h"
#include "util/Money.h"
#include "util/SheetReader.h"
#include <optional>
#include <algorithm>
#include <stdexcept>

namespace kv::members::memberimport {

using data::TMyADOQuery;

// Returns 13 captions in the same order as the Field enum, so a Field value indexes its caption
// and FieldCount equals the list's size; a new field must be added in both places at the same
// position.
QStringList fieldNames()
{
    return {QStringLiteral("会员卡号"), QStringLiteral("车主姓名"), QStringLiteral("会员卡类型"),
            QStringLiteral("会员积分"), QStringLiteral("卡内余额"), QStringLiteral("累计消费"),
            QStringLiteral("加入日期"), QStringLiteral("会员生日"), QStringLiteral("到期日期"),
            QStringLiteral("联系电话"), QStringLiteral("备注"),     QStringLiteral("车牌号码"),
            QStringLiteral("联系地址")};
}

namespace {
// The cell read as a date in this format; "" when it is none.
QString dateText(const QString &cell, const char *format)
{
    // A blank or whitespace-only cell gives "" without any parsing; the caller reads "" as no
    // value and writes a note only when the cell held text.
    if (cell.trimmed().isEmpty())
        return {};
    try {
        // An unreadable date raises invalid_argument from ChangeDateTime and is turned into ""
        // below, so a bad date becomes a note, never a refusal; the "MM-dd" format used for
        // birthdays drops the year.
        return data::TDM::ChangeDateTime(cell.trimmed()).toString(QLatin1String(format));
    } catch (const std::invalid_argument &) {
        return {};
    }
}

// Whole points as digits: "12" and "12.00" are 12; "12.5" refuses.
QString wholePoints(const QString &text)
{
    const QString t = text.trimmed();
    // Text with no point is returned trimmed and unchanged, a leading minus included, so the sign
    // check is left to the caller.
    const int point = int(t.indexOf(u'.'));
    if (point < 0)
        return t;
    // Every digit after the point must be 0: "12.00" gives point 2 and trailing "00", so the
    // result is "12"; for "12.5" the 5 throws.
    for (int i = point + 1; i < t.size(); ++i) {
        if (t.at(i) != u'0')
            throw data::SaveRefused(QStringLiteral("会员积分必须是整数"));
    }
    QString whole = t.left(point);
    // Keeps a digit when nothing or only a sign stands before the point: ".0" becomes "0" and
    // "-.0" becomes "-0".
    if (whole.isEmpty() || whole == u"-")
        whole += u'0';
    return whole;
}
} // namespace

QStringList importRow(data::Tx &tx, const Row &row, const QString &operatorName, const QDateTime &now)
{
    // Checked before any other cell, so a card read as a long number refuses the row even when the
    // rest is valid.
    if (row.longNumberCard)
        throw data::SaveRefused(QStringLiteral("编号超过15位数字，请在Excel中设为文本后再导入"));
    const QString card = row.card.trimmed();
    const data::Session &s = data::session();
    QStringList notes;
    // A whitespace-only cell counts as empty, so it gets neither a value nor a note.
    const auto filled = [](const QString &cell) { return !cell.trimmed().isEmpty(); };
    // Points and the balance are checked before anything is written.
    const bool pointsNumber = SheetReader::isNumberText(row.points);
    // Points that are not number text become "0"; number text goes through wholePoints, which
    // throws on a fraction.
    const QString points = pointsNumber ? wholePoints(row.points) : QStringLiteral("0");
    // True only when some digit is 1 to 9, so "0", "-0" and "0.00" count as no points: they are
    // not refused as negative and write no points entry below; "-3" is refused on the next line.
    const bool hasPoints = std::any_of(points.begin(), points.end(), [](QChar c) { return c >= u'1' && c <= u'9'; });
    if (hasPoints && points.startsWith(u'-'))
        throw data::SaveRefused(QStringLiteral("会员积分不能为负数"));
    if (!pointsNumber && filled(row.points))
        notes << QStringLiteral("会员积分不是数字，按0导入");
    const bool withBalance = SheetReader::isNumberText(row.balance);
    // The parse here only validates; the value is parsed again when the ledger row is built,
    // because it is not kept. A balance of 0 still sets withBalance, so an opening row with zero
    // amounts is written.
    if (withBalance) {
        const std::optional<Money> balance = Money::parse(row.balance);
        if (!balance)
            throw data::SaveRefused(QStringLiteral("卡内余额超出范围"));
        if (*balance < Money())
            throw data::SaveRefused(QStringLiteral("卡内余额不能为负数"));
    } else if (filled(row.balance)) {
        notes << QStringLiteral("卡内余额不是数字，未导入余额");
    }
    const bool spentNumber = SheetReader::isNumberText(row.spent);
    // Number text for total spent goes to the database as trimmed text, without rounding.
    const QString spent = spentNumber ? row.spent.trimmed() : QStringLiteral("0");
    if (!spentNumber && filled(row.spent))
        notes << QStringLiteral("累计消费不是数字，按0导入");
    // An empty result here makes the member call below use today's date, so every imported member
    // has a join date.
    const QString joined = dateText(row.joinDate, "yyyy-MM-dd");
    if (joined.isEmpty() && filled(row.joinDate))
        notes << QStringLiteral("加入日期无法识别，按今天导入");
    const QString birthday = dateText(row.birthday, "MM-dd");
    if (birthday.isEmpty() && filled(row.birthday))
        notes << QStringLiteral("会员生日无法识别，未导入生日");
    const QString endDate = dateText(row.endDate, "yyyy-MM-dd");
    if (endDate.isEmpty() && filled(row.endDate))
        notes << QStringLiteral("到期日期无法识别，未导入到期日期");

    // All refusals come before this point, so a refused row writes nothing.
    TMyADOQuery m;
    m.setSql(QStringLiteral(
        "select p_Insert_Member(:v0, :v1, :v2, :v3, :v4, :v5, :v6, :v7, :v8, :v9, :v10, :v11, :v12, :v13, :v14, "
        ":v15, :v16, :v17, :v18, :v19, :v20, :v21, :v22, :v23)"));
    // Twenty-four values bound positionally as v0 to v23; empty birthday or expiry text is passed
    // as "", and the third value is derived from the name by GetNameCodeStr.
    m.setParams({card, row.name, GetNameCodeStr(row.name, 0, 50), row.address, birthday, 0, 0, 0,
                 row.phone, endDate, QStringLiteral("0"), row.cardType, QString(), row.plate,
                 QString(), row.remark, spent, s.CurrentChainID, s.CurrentChainName, QString(), QString(),
                 joined.isEmpty() ? now.date().toString(QStringLiteral("yyyy-MM-dd")) : joined, QString(), QString()});
    m.ExecSQL();

    const QString plate = row.plate.trimmed();
    // The car call runs only for a non-blank plate, and its last value ties the car to the card
    // number.
    if (!plate.isEmpty()) {
        TMyADOQuery c;
        c.setSql(QStringLiteral("select p_Insert_CarBasic(:v0, :v1, :v2, :v3, :v4, :v5, :v6, :v7, :v8, :v9)"));
        c.setParams({plate, QString(), QString(), QString(), QString(), QString(), QString(), QString(),
                     QStringLiteral("导入会员时添加"), card});
        c.ExecSQL();
    }

    // One minute-precision stamp serves both the ledger row and the points entry, so the two carry
    // the same time.
    const QString stamp = now.toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    if (withBalance) {
        // Checked above: the balance parses and is not below 0.
        const Money balance = Money::parse(row.balance).value_or(Money());
        const QString note = QStringLiteral("导入会员时交费");
        data::ledger::Row a;
        a.memberId = card;
        a.dateTime = stamp;
        a.chainId = s.CurrentChainID;
        a.chainName = s.CurrentChainName;
        // The whole balance goes into due, received, card money, net cash and knje alike; for
        // example, a balance of 200 puts 200 in all five fields.
        a.amounts.due = a.amounts.received = a.cardMoney = a.amounts.netCash = a.knje = balance;
        a.bz = note;
        a.nr = note;
        a.operatorName = operatorName;
        a.consumptionZt = 1;
        // The ledger row also carries the imported points; "0" and "-0" both give 0.
        a.consumptionIntegral = points.toLongLong();
        a.tempZt = 0;
        data::ledger::insert(tx, a);
    }

    // The points entry depends only on hasPoints, so points are written even when the row has no
    // balance.
    if (hasPoints) {
        TMyADOQuery p;
        p.setSql(QStringLiteral("select * from p_Inset_Member_Integral(:v0, :v1, :v2, :v3, :v4, :v5)"));
        p.setParams({operatorName, card, stamp, QStringLiteral("导入会员时积分"), points, 0});
        p.ExecSQL();
    }
    return notes;
}

void logImport(int succeeded, int failed)
{
    // Counts go in as given; zero failures still produce a log line.
    data::dm()->InsertRz(QStringLiteral("导入会员；导入成功%1个，导入失败%2个").arg(succeeded).arg(failed));
}

} // namespace kv::members::memberimport
