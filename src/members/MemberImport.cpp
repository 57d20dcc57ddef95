#include "members/MemberImport.h"
#include "data/SavePattern.h"
#include "data/Session.h"
#include "data/TDM.h"
#include "data/TMyADOQuery.h"
#include "util/PinyinCode.h"
#include "util/SheetReader.h"
#include <algorithm>
#include <stdexcept>

namespace kv::members::memberimport {

using data::TMyADOQuery;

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
    if (cell.trimmed().isEmpty())
        return {};
    try {
        return data::TDM::ChangeDateTime(cell.trimmed()).toString(QLatin1String(format));
    } catch (const std::invalid_argument &) {
        return {};
    }
}

// Whole points as digits: "12" and "12.00" are 12; "12.5" refuses.
QString wholePoints(const QString &text)
{
    const QString t = text.trimmed();
    const int point = int(t.indexOf(u'.'));
    if (point < 0)
        return t;
    for (int i = point + 1; i < t.size(); ++i) {
        if (t.at(i) != u'0')
            throw data::SaveRefused(QStringLiteral("会员积分必须是整数"));
    }
    QString whole = t.left(point);
    if (whole.isEmpty() || whole == u"-")
        whole += u'0';
    return whole;
}
} // namespace

void importRow(const Row &row, const QString &operatorName, const QDateTime &now)
{
    if (row.longNumberCard)
        throw data::SaveRefused(QStringLiteral("编号超过15位数字，请在Excel中设为文本后再导入"));
    const QString card = row.card.trimmed();
    const data::Session &s = data::session();
    const QString spent = SheetReader::isNumberText(row.spent) ? row.spent.trimmed() : QStringLiteral("0");
    const QString joined = dateText(row.joinDate, "yyyy-MM-dd");
    // Points are checked before anything is written.
    const QString points = SheetReader::isNumberText(row.points) ? wholePoints(row.points) : QStringLiteral("0");
    const bool hasPoints = std::any_of(points.begin(), points.end(), [](QChar c) { return c >= u'1' && c <= u'9'; });

    TMyADOQuery m;
    m.setSql(QStringLiteral(
        "select p_Insert_Member(:v0, :v1, :v2, :v3, :v4, :v5, :v6, :v7, :v8, :v9, :v10, :v11, :v12, :v13, :v14, "
        ":v15, :v16, :v17, :v18, :v19, :v20, :v21, :v22, :v23)"));
    m.setParams({card, row.name, GetNameCodeStr(row.name, 0, 50), row.address, dateText(row.birthday, "MM-dd"), 0, 0, 0,
                 row.phone, dateText(row.endDate, "yyyy-MM-dd"), QStringLiteral("0"), row.cardType, QString(), row.plate,
                 QString(), row.remark, spent, s.CurrentChainID, s.CurrentChainName, QString(), QString(),
                 joined.isEmpty() ? now.date().toString(QStringLiteral("yyyy-MM-dd")) : joined, QString(), QString()});
    m.ExecSQL();

    const QString plate = row.plate.trimmed();
    if (!plate.isEmpty()) {
        TMyADOQuery c;
        c.setSql(QStringLiteral("select p_Insert_CarBasic(:v0, :v1, :v2, :v3, :v4, :v5, :v6, :v7, :v8, :v9)"));
        c.setParams({plate, QString(), QString(), QString(), QString(), QString(), QString(), QString(),
                     QStringLiteral("导入会员时添加"), card});
        c.ExecSQL();
    }

    const QString stamp = now.toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    if (SheetReader::isNumberText(row.balance)) {
        const QString balance = row.balance.trimmed();
        const QString zero = QStringLiteral("0");
        TMyADOQuery a;
        a.setSql(QStringLiteral(
            "select * from p_Insert_Member_Account(:Member_ID, :RQ, :Chain_ID, :Chain_Name, :YS, :SS, :YH, :DJ_ID, :BZ, "
            ":Card_Money, :Package_Money, :XJ, :CZK, :XYK, :DJQ, :U_Name, :NR, :Staff_Name, :tcje, :tcbz, "
            ":Consumption_ZT, :Consumption_Integral, :CpNO, :Temp_M_Name, :Temp_M_Tel, :Temp_M_Add, :Temp_M_Bz, "
            ":Temp_ZT, :T_Name, :knje)"));
        const QString note = QStringLiteral("导入会员时交费");
        for (const char *name : {"YS", "SS", "Card_Money", "XJ", "knje"})
            a.setParam(QLatin1String(name), balance);
        for (const char *name : {"YH", "Package_Money", "CZK", "XYK", "DJQ", "tcje"})
            a.setParam(QLatin1String(name), zero);
        for (const char *name : {"DJ_ID", "Staff_Name", "tcbz", "CpNO", "Temp_M_Name", "Temp_M_Tel", "Temp_M_Add",
                                 "Temp_M_Bz", "T_Name"})
            a.setParam(QLatin1String(name), QString());
        a.setParam(QStringLiteral("Member_ID"), card);
        a.setParam(QStringLiteral("RQ"), stamp);
        a.setParam(QStringLiteral("Chain_ID"), s.CurrentChainID);
        a.setParam(QStringLiteral("Chain_Name"), s.CurrentChainName);
        a.setParam(QStringLiteral("BZ"), note);
        a.setParam(QStringLiteral("NR"), note);
        a.setParam(QStringLiteral("U_Name"), operatorName);
        a.setParam(QStringLiteral("Consumption_ZT"), 1);
        a.setParam(QStringLiteral("Consumption_Integral"), points);
        a.setParam(QStringLiteral("Temp_ZT"), 0);
        a.Open();
    }

    if (hasPoints) {
        TMyADOQuery p;
        p.setSql(QStringLiteral("select * from p_Inset_Member_Integral(:v0, :v1, :v2, :v3, :v4, :v5)"));
        p.setParams({operatorName, card, stamp, QStringLiteral("导入会员时积分"), points, 0});
        p.ExecSQL();
    }
}

void logImport(int succeeded, int failed)
{
    data::dm()->InsertRz(QStringLiteral("导入会员；导入成功%1个，导入失败%2个").arg(succeeded).arg(failed));
}

} // namespace kv::members::memberimport
