/*
 * Builds a sale's receipt in two forms handed together to devices::printReceipt: report variables
 * with three datasets for a template, and raw text lines for the narrow printer. SaleReceipt::kind
 * picks the text body (package-use bill, reprint or the sale just settled). It also decides
 * whether the balance and points come from stored text or from the after-sale values.
 * readOrderLines and readPackageUses load a stored bill's lines from Member_Consumption by kind
 * code and order number.
 */
#include "pos/SaleReceipt.h"
#include "data/Kinds.h"
#include "data/Session.h"
#include "data/TMyADOQuery.h"
#include "devices/ReceiptChoice.h"
#include "util/Settings.h"
#include "widgets/Report.h"

namespace kv::pos {

using devices::ReceiptText;
using widgets::Report;
using widgets::ReportDataset;

namespace {
const QString Yuan = QStringLiteral("元");
const QString Fen = QStringLiteral("分");
const QString None = QStringLiteral("无");

// "挂账金额:" with the arrears when there are any, else "找零金额:" with the change.
QString changeLine(const SaleReceipt &r, const QString &colon)
{
    const Money arrears = r.arrears();
    if (!arrears.isZero())
        return QStringLiteral("挂账金额") + colon + arrears.toString(2) + Yuan;
    return QStringLiteral("找零金额") + colon + r.change.toString(2) + Yuan;
}

// One priced line of the raw receipt: price, count, total at byte columns 10, 18, 26.
QString pricedLine(const SaleLine &l, const QString &countUnit)
{
    // Each padTo brings the text so far out to the given column before the next value is appended,
    // so price, count and total are laid out one after another.
    QString s = ReceiptText::padTo(l.price.toString() + Yuan, 10) + l.count.toString() + countUnit;
    s = ReceiptText::padTo(s, 18) + l.total.toString() + Yuan;
    return ReceiptText::padTo(s, 26) + l.staff;
}

void lineSection(ReceiptText &out, const QList<SaleLine> &lines, const char *banner, const char *heading,
                 const QString &countUnit, const char *countLabel, bool closeWithEquals = false)
{
    // An empty list prints nothing at all, not even its banner and heading.
    if (lines.isEmpty())
        return;
    out.line(QString::fromUtf8(banner));
    out.line(QString::fromUtf8(heading));
    out.separator();
    Money count, total;
    for (const SaleLine &l : lines) {
        out.line(l.name);
        out.line(pricedLine(l, countUnit));
        // The closing sums are built from exactly the printed lines; count is a Money so
        // fractional quantities are kept.
        count += l.count;
        total += l.total;
    }
    out.separator();
    out.line(QStringLiteral("共消费%1项").arg(lines.size()));
    out.line(QString::fromUtf8(countLabel) + count.toString() + QStringLiteral("  金额合计:") + total.toString() + Yuan);
    // Only reprintBody asks for this rule, and only for member bills.
    if (closeWithEquals)
        out.line(QString(32, u'='));
}

void packageSection(ReceiptText &out, const QList<PackageUse> &uses)
{
    out.line(QStringLiteral("服务名称 |消费数|剩余数|服务员工"));
    out.separator();
    Money used;
    for (const PackageUse &u : uses) {
        // Columns: name out to 14, used count to 20, remaining to 26, then the staff.
        QString s = ReceiptText::padTo(u.name, 14) + u.used.toString();
        s = ReceiptText::padTo(s, 20) + QString::number(u.remaining);
        out.line(ReceiptText::padTo(s, 26) + u.staff);
        used += u.used;
    }
    out.separator();
    out.line(QStringLiteral("消费合计:") + used.toString());
}
} // namespace

ReportDataset serviceDataset(const QList<SaleLine> &lines)
{
    ReportDataset d;
    // Each row lists its values in the same order as these field names, so the two lists must
    // change together.
    d.fields = {QStringLiteral("id"), QStringLiteral("t_id"), QStringLiteral("s_name"), QStringLiteral("S_Price"),
                QStringLiteral("dj"), QStringLiteral("sl"),   QStringLiteral("zje"),    QStringLiteral("tcbz")};
    for (const SaleLine &l : lines)
        d.rows << QStringList{l.id, l.itemId, l.name, l.listPrice.toString(), l.price.toString(), l.count.toString(),
                              l.total.toString(), l.staff};
    return d;
}

ReportDataset productDataset(const QList<SaleLine> &lines)
{
    ReportDataset d;
    d.fields = {QStringLiteral("id"), QStringLiteral("t_id"), QStringLiteral("p_name"), QStringLiteral("P_S_Price"),
                QStringLiteral("dj"), QStringLiteral("sl"),   QStringLiteral("zje"),    QStringLiteral("tcbz"),
                QStringLiteral("P_Specification")};
    for (const SaleLine &l : lines)
        d.rows << QStringList{l.id,  l.itemId, l.name, l.listPrice.toString(), l.price.toString(), l.count.toString(),
                              l.total.toString(), l.staff, l.size};
    return d;
}

ReportDataset packageUseDataset(const QList<PackageUse> &uses)
{
    ReportDataset d;
    d.fields = {QStringLiteral("T_ID"), QStringLiteral("S_Name"), QStringLiteral("dj"),
                QStringLiteral("xfcs"), QStringLiteral("tcbz"),   QStringLiteral("sycs")};
    for (const PackageUse &u : uses)
        d.rows << QStringList{u.itemId, u.name, u.price.toString(), u.used.toString(), u.staff,
                              QString::number(u.remaining)};
    return d;
}

namespace {
void tenderLines(ReceiptText &out, const SaleReceipt &r)
{
    // Only tenders actually used get a line; the report variables show all four, zeros included.
    const std::pair<const char *, Money> tenders[] = {
        {"现金交费:", r.cash}, {"储值卡交费:", r.card}, {"信用卡交费:", r.credit}, {"代金券交费:", r.voucher}};
    for (const auto &[label, amount] : tenders)
        if (!amount.isZero())
            out.line(QString::fromUtf8(label) + amount.toString(2) + Yuan);
}

// The member strip of a receipt printed from the panel: the labels as they stand.
void panelHeader(ReceiptText &out, const SaleReceipt &r)
{
    out.line(QStringLiteral("会员卡号:") + r.cardNo);
    out.line(QStringLiteral("会员姓名:") + r.name);
    // A member without a plate gets no plate line, unlike the settled-sale body, which always
    // prints it.
    if (!r.car.plate.isEmpty())
        out.line(QStringLiteral("车牌号码:") + r.car.plate);
    out.line(QStringLiteral("会员类型:") + r.cardType);
    if (settings::readReceipt58(6).phone)
        out.line(QStringLiteral("联系电话:") + r.phone);
    // Balance and points are the receipt's stored texts as they stand, not recomputed values.
    out.line(QStringLiteral("卡内余额:") + r.balanceText);
    out.line(QStringLiteral("会员积分:") + r.pointsText);
}

void packageUseBody(ReceiptText &out, const SaleReceipt &r)
{
    panelHeader(out, r);
    if (!r.packageUses.isEmpty()) {
        out.separator();
        packageSection(out, r.packageUses);
        out.separator();
    }
    // The operator printed here is the current user, not the bill's recorded operator.
    out.line(QStringLiteral("操作员:") + data::session().CurrentUser);
    out.line(QStringLiteral("打印时间:") + devices::receiptTime());
}

void reprintBody(ReceiptText &out, const SaleReceipt &r)
{
    // A walk-in reprint prints 无 as its card number and shows no balance or points.
    if (r.walkIn) {
        out.line(QStringLiteral("会员卡号:") + None);
        out.line(QStringLiteral("会员姓名:") + r.name);
        if (settings::readReceipt58(6).phone)
            out.line(QStringLiteral("联系电话:") + r.phone);
    } else {
        panelHeader(out, r);
    }
    lineSection(out, r.services, "===========单项服务消费=========", "服务名称|单价|次数|总额|服务员工",
                QStringLiteral("次"), "次数合计:", !r.walkIn);
    lineSection(out, r.products, "=============产品消费===========", "产品名称|单价|数量|总额|销售员工", QString(),
                "数量合计:");
    if (!r.packageUses.isEmpty()) {
        out.line(QStringLiteral("=============套餐消费==========="));
        packageSection(out, r.packageUses);
    }
    out.separator();
    out.line(QStringLiteral("消费总额:") + r.total.toString(2) + Yuan);
    // Walk-in reprints omit the points line. An arrears line appears only when arrears are
    // nonzero, and a reprint has no change line.
    if (!r.walkIn)
        out.line(QStringLiteral("本次积分:") + QString::number(r.points) + Fen);
    tenderLines(out, r);
    if (!r.arrears().isZero())
        out.line(QStringLiteral("挂账金额:") + r.arrears().toString(2) + Yuan);
    out.separator();
    out.line(QStringLiteral("备注:") + r.remark);
    out.line(QStringLiteral("操作员:") + r.operatorName);
    out.line(QStringLiteral("打印时间:") + devices::receiptTime());
}
} // namespace

bool printSaleReceipt(const SaleReceipt &r, QWidget *parent, bool preview)
{
    // A bill read back from storage (any kind but Settled) shows the balance and points texts it
    // carries; a sale just settled shows the values after the sale.
    const bool stored = r.kind != SaleReceipt::Settled;
    const QString cardNo = r.walkIn ? None : r.cardNo;
    // A reprinted walk-in bill has no card type.
    const QString cardType = r.walkIn ? (r.kind == SaleReceipt::Reprint ? QString() : None) : r.cardType;
    const QString name = r.walkIn ? r.name.trimmed() : r.name;
    // An empty recorded operator falls back to the user logged in now.
    const QString operatorName = r.operatorName.isEmpty() ? data::session().CurrentUser : r.operatorName;
    const Money &balanceAfter = r.balanceAfter;
    const qint64 pointsAfter = r.pointsAfter;

    devices::ReceiptWriter w;
    w.kind = 6;
    w.preview = preview;
    // Both callbacks capture these locals and r by reference, so they may only be called before
    // this function returns.
    w.fill = [&](Report &rep) {
        const std::pair<const char *, QString> vars[] = {
            {"会员卡号", cardNo},
            {"会员类型", cardType},
            {"会员积分", r.walkIn ? QStringLiteral("0分") : stored ? r.pointsText : QString::number(pointsAfter) + Fen},
            {"卡内余额", r.walkIn ? QStringLiteral("0.00元") : stored ? r.balanceText : balanceAfter.toString(2) + Yuan},
            {"联系电话", r.phone},
            {"会员姓名", name},
            {"消费总额", r.total.toString(2) + Yuan},
            {"本次积分", QString::number(r.points) + Fen},
            {"现金交费", r.cash.toString(2) + Yuan},
            {"储值卡交费", r.card.toString(2) + Yuan},
            {"信用卡交费", r.credit.toString(2) + Yuan},
            {"代金券交费", r.voucher.toString(2) + Yuan},
            {"找零金额", changeLine(r, QStringLiteral("："))},
            {"备注", r.remark},
            {"操作员", operatorName},
            {"车牌号码", r.car.plate},
            {"品牌车型", r.car.carType},
            {"发动机号", r.car.engineNo},
            {"车架号码", r.car.shelfNo},
            {"生产年份", r.car.produced},
            {"行驶里程", r.car.mileage},
            {"保险到期", r.car.insurance},
            {"年审到期", r.car.censor},
        };
        for (const auto &[k, v] : vars)
            rep.setVariable(QString::fromUtf8(k), v);
        // Services, products and package uses go to datasets 1, 2 and 3 in that order.
        rep.setDataset(1, serviceDataset(r.services));
        rep.setDataset(2, productDataset(r.products));
        rep.setDataset(3, packageUseDataset(r.packageUses));
    };
    w.body58 = [&](ReceiptText &out) {
        // Package-use bills and reprints have their own bodies; everything below is for the sale
        // just settled.
        if (r.kind == SaleReceipt::PackageUseBill) {
            packageUseBody(out, r);
            return;
        }
        if (r.kind == SaleReceipt::Reprint) {
            reprintBody(out, r);
            return;
        }
        out.line(QStringLiteral("会员卡号:") + cardNo);
        out.line(QStringLiteral("会员姓名:") + name);
        out.line(QStringLiteral("车牌号码:") + r.car.plate);
        out.line(QStringLiteral("会员类型:") + cardType);
        // The sale prints the phone line even when there is no phone.
        if (settings::readReceipt58(6).phone)
            out.line(QStringLiteral("联系电话:") + r.phone);
        // Members see their balance and points after this sale; walk-ins get neither line.
        if (!r.walkIn) {
            out.line(QStringLiteral("卡内余额:") + balanceAfter.toString(2) + Yuan);
            out.line(QStringLiteral("会员积分:") + QString::number(pointsAfter) + Fen);
        }
        lineSection(out, r.services, "===========单项服务消费=========", "服务名称|单价|次数|总额|服务员工",
                    QStringLiteral("次"), "次数合计:");
        lineSection(out, r.products, "=============产品消费===========", "产品名称|单价|数量|总额|销售员工", QString(),
                    "数量合计:");
        if (!r.packageUses.isEmpty()) {
            out.line(QStringLiteral("=============套餐消费==========="));
            packageSection(out, r.packageUses);
        }
        out.separator();
        out.line(QStringLiteral("消费总额:") + r.total.toString(2) + Yuan);
        out.line(QStringLiteral("本次积分:") + QString::number(r.points) + Fen);
        tenderLines(out, r);
        // Unlike a reprint, the settled sale always ends its money block with a change or arrears
        // line.
        out.line(changeLine(r, QStringLiteral(":")));
        out.separator();
        out.line(QStringLiteral("备注:") + r.remark);
        out.line(QStringLiteral("操作员:") + operatorName);
        out.line(QStringLiteral("打印时间:") + devices::receiptTime());
    };
    return devices::printReceipt(w, parent);
}

QList<PackageUse> readPackageUses(const QString &orderNo)
{
    data::TMyADOQuery q;
    q.setSql(QStringLiteral("select T_ID, T_Name, dj, sl, tcyg, sycs from Member_Consumption "
                            "where zt = :v0 and Consumption_id = :v1 order by id"));
    // Package uses are picked by the package-use kind code and come back in id order.
    q.setParams({data::kindCode(data::ItemKind::PackageUse), orderNo});
    q.Open();
    QList<PackageUse> uses;
    for (; !q.Eof(); q.Next())
        uses << PackageUse{q.Fields(0).AsString(), q.Fields(1).AsString(), q.Fields(2).AsMoney(),
                           q.Fields(3).AsMoney(), q.Fields(5).AsInteger(), q.Fields(4).AsString()};
    return uses;
}

QList<SaleLine> readOrderLines(const QString &orderNo, int kind)
{
    data::TMyADOQuery q;
    // The line total is computed in the query as dj * sl, not read from a stored column.
    q.setSql(QStringLiteral("select id, T_ID, T_Name, dj, sl, dj * sl, tcyg from Member_Consumption "
                            "where zt = :v0 and Consumption_id = :v1 order by id"));
    // kind is compared with zt as given, so it must be the stored kind code, as kindCode supplies
    // in readPackageUses.
    q.setParams({kind, orderNo});
    q.Open();
    QList<SaleLine> lines;
    for (; !q.Eof(); q.Next()) {
        SaleLine l;
        l.id = q.Fields(0).AsString();
        l.itemId = q.Fields(1).AsString();
        l.name = q.Fields(2).AsString();
        l.price = q.Fields(3).AsMoney();
        l.count = q.Fields(4).AsMoney();
        l.total = q.Fields(5).AsMoney();
        l.staff = q.Fields(6).AsString();
        lines << l;
    }
    return lines;
}

} // namespace kv::pos
