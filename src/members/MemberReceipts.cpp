/*
 * Prints the member receipts: new member, top-up, package purchase, stored-value refund and
 * package refund. Each receipt is a ReceiptWriter carrying a kind, a fill callback that sets the
 * report's variables and its package-line dataset, and a body58 callback that writes the same
 * receipt as text lines; printReceipt then prints it. The local helpers keep the shared pieces
 * alike across receipts: the member head, the phone line gated by the layout setting, tender
 * lines, and the operator and print-time closing. receiptLines turns the lines a package refund
 * wrote into receipt lines counted by what was given back.
 */
#include "members/MemberReceipts.h"
#include "data/Session.h"
#include "data/TDM.h"
#include "devices/ReceiptChoice.h"
#include "util/Settings.h"
#include "widgets/Report.h"

namespace kv::members {

using devices::ReceiptText;
using devices::ReceiptWriter;
using widgets::Report;

namespace {
const QString Yuan = QStringLiteral("元");
const QString Fen = QStringLiteral("分");

// Two decimals, for the amounts held as Money; amounts the caller passes as text are printed as
// given.
QString money2(Money m) { return m.toString(2); }
// Read when the receipt is written, so the operator lines name whoever is logged in at print time.
QString currentUser() { return data::session().CurrentUser; }

// The closing lines of every member receipt.
void closing(ReceiptText &out)
{
    out.line(QStringLiteral("操作员：") + currentUser());
    out.line(QStringLiteral("打印时间：") + devices::receiptTime());
}

// "联系电话：" when the layout asks for it and there is a phone.
void phoneLine(ReceiptText &out, int kind, const QString &phone)
{
    // The setting is read for the receipt's own kind each time, and a phone of spaces alone counts
    // as none.
    if (!phone.trimmed().isEmpty() && settings::readReceipt58(kind).phone)
        out.line(QStringLiteral("联系电话：") + phone);
}

void setVars(Report &rep, std::initializer_list<std::pair<const char *, QString>> vars)
{
    // Each name is a UTF-8 literal turned into a QString and set as a report variable to its text.
    for (const auto &[name, value] : vars)
        rep.setVariable(QString::fromUtf8(name), value);
}

void memberHead(ReceiptText &out, const QString &cardNo, const QString &name)
{
    out.line(QStringLiteral("会员卡号：") + cardNo);
    out.line(QStringLiteral("会员姓名：") + name);
}

// Tender lines of a purchase, each only when not zero.
void tenders(ReceiptText &out, std::initializer_list<std::pair<const char *, Money>> amounts)
{
    // A zero tender is left off, so a purchase paid in cash alone prints only the cash line.
    for (const auto &[label, amount] : amounts)
        if (!amount.isZero())
            out.line(QString::fromUtf8(label) + money2(amount) + Yuan);
}
} // namespace

widgets::ReportDataset packageLineDataset(const QList<ReceiptPackageLine> &lines)
{
    widgets::ReportDataset d;
    // The report's dataset 1 reads these fields, and each row below must give its values in this
    // same order.
    d.fields = {QStringLiteral("id"),         QStringLiteral("s_id"),       QStringLiteral("s_name"),
                QStringLiteral("s_price"),    QStringLiteral("Package_cs"), QStringLiteral("Package_dj"),
                QStringLiteral("zje"),        QStringLiteral("Package_zq"), QStringLiteral("bz"),
                QStringLiteral("Services_lb"), QStringLiteral("Package_lx"), QStringLiteral("Package_TFCS")};
    // Package_TFCS repeats the count, so on a refund receipt built by receiptLines both columns
    // show the count given back.
    for (const ReceiptPackageLine &l : lines)
        d.rows << QStringList{l.id,
                              l.itemId,
                              l.name,
                              l.listPrice.toString(),
                              QString::number(l.count),
                              l.price.toString(),
                              l.total.toString(),
                              QString::number(l.period),
                              l.remark,
                              l.category,
                              QString::number(l.kind),
                              QString::number(l.count)};
    return d;
}

void writePackageTable(ReceiptText &out, const QList<ReceiptPackageLine> &lines)
{
    out.separator();
    out.line(QStringLiteral("服务名称    可用次数 优惠价 合计"));
    out.separator();
    for (const ReceiptPackageLine &l : lines) {
        // Fixed columns: the name is padded to 14 characters and the count follows, the price
        // starts at 20 and the total at 26.
        QString s = ReceiptText::padTo(l.name, 14) + QString::number(l.count);
        s = ReceiptText::padTo(s, 20) + l.price.toString();
        s = ReceiptText::padTo(s, 26) + l.total.toString();
        out.line(s);
    }
    out.separator();
}

// Sums the line totals as given, not price times count, so the sum matches the 合计 column printed
// above.
Money linesTotal(const QList<ReceiptPackageLine> &lines)
{
    Money t;
    for (const ReceiptPackageLine &l : lines)
        t += l.total;
    return t;
}

// ---- new member -------------------------------------------------------------------

void printNewMemberReceipts(const NewMemberReceipt &r, QWidget *parent)
{
    // Points are turned to text once and shared by all three receipts.
    const QString pts = QString::number(r.points);
    const QString adviserLine = QStringLiteral("销售顾问：") + r.adviser;
    // Shared by the member and package receipts; kind is passed so the phone line follows the
    // setting of the receipt being written.
    auto memberTop = [&r, pts](ReceiptText &out, int kind) {
        memberHead(out, r.cardNo, r.name);
        out.line(QStringLiteral("会员类型：") + r.cardType);
        phoneLine(out, kind, r.phone);
        if (!r.expiry.isEmpty())
            out.line(QStringLiteral("到期日期：") + r.expiry);
        out.line(QStringLiteral("卡内余额：") + r.cardAmount + Yuan);
        out.line(QStringLiteral("会员积分：") + pts + Fen);
    };

    // Up to three receipts print in turn, each gated by its own print-after setting: kind 1
    // whenever its setting is on, kind 2 only when the card price is not zero, kind 3 only when
    // there are package lines.
    if (settings::read(settings::printAfter(1))) {
        ReceiptWriter w;
        w.kind = 1;
        w.fill = [&r, pts](Report &rep) {
            setVars(rep, {{"会员卡号", r.cardNo}, {"会员姓名", r.name}, {"会员类型", r.cardType},
                          {"联系电话", r.phone}, {"会员积分", pts}, {"卡内金额", r.cardAmount},
                          {"到期日期", r.expiry}, {"加入日期", r.joinDate}, {"美容顾问", r.adviser},
                          {"操作员", currentUser()}});
            rep.setDataset(1, packageLineDataset(r.lines));
        };
        // The callbacks capture r and the locals by reference, so they must run inside
        // printReceipt, before this function returns.
        w.body58 = [&](ReceiptText &out) {
            memberTop(out, 1);
            if (!r.lines.isEmpty())
                writePackageTable(out, r.lines);
            if (!r.adviser.isEmpty())
                out.line(adviserLine);
            closing(out);
        };
        devices::printReceipt(w, parent);
    }

    // cardPrice is text; fromText turns it into Money, so a price written 0 or 0.00 alike skips
    // this receipt.
    if (settings::read(settings::printAfter(2)) && !Money::fromText(r.cardPrice).isZero()) {
        ReceiptWriter w;
        w.kind = 2;
        w.fill = [&r, pts](Report &rep) {
            // 卡内金额 and 实际存入 both take cardAmount, while 交费金额 takes the card price.
            setVars(rep, {{"会员卡号", r.cardNo}, {"会员姓名", r.name}, {"会员类型", r.cardType},
                          {"会员积分", pts + Fen}, {"卡内金额", r.cardAmount + Yuan},
                          {"交费金额", r.cardPrice + Yuan}, {"实际存入", r.cardAmount + Yuan},
                          {"现金交费", r.cash.toString(2) + Yuan}, {"信用卡交费", r.credit.toString(2) + Yuan},
                          {"代金券交费", r.voucher.toString(2) + Yuan}, {"备注", QStringLiteral("添加会员时交费")},
                          {"美容顾问", r.adviser}, {"操作员", currentUser()}});
        };
        w.body58 = [&](ReceiptText &out) {
            memberHead(out, r.cardNo, r.name);
            out.line(QStringLiteral("会员类型：") + r.cardType);
            phoneLine(out, 2, r.phone);
            out.line(QStringLiteral("会员积分：") + pts + Fen);
            out.separator();
            out.line(QStringLiteral("交费金额：") + r.cardPrice + Yuan);
            out.line(QStringLiteral("实际存入：") + r.cardAmount + Yuan);
            out.separator();
            if (!r.adviser.isEmpty())
                out.line(adviserLine);
            out.line(QStringLiteral("备注：添加会员时交费"));
            closing(out);
        };
        devices::printReceipt(w, parent);
    }

    if (settings::read(settings::printAfter(3)) && !r.lines.isEmpty()) {
        // Computed once and shared by the report and the text receipt, so both show the same
        // package value.
        const QString total = linesTotal(r.lines).toString();
        ReceiptWriter w;
        w.kind = 3;
        w.fill = [&r, pts, total](Report &rep) {
            setVars(rep, {{"会员卡号", r.cardNo}, {"会员姓名", r.name}, {"会员积分", pts + Fen},
                          {"交费金额", r.packagePrice + Yuan}, {"套餐总值", total + Yuan},
                          {"现金交费", r.cash.toString(2) + Yuan}, {"信用卡交费", r.credit.toString(2) + Yuan},
                          {"代金券交费", r.voucher.toString(2) + Yuan}, {"备注", QStringLiteral("添加会员时交费")},
                          {"美容顾问", r.adviser}, {"操作员", currentUser()}});
            rep.setDataset(1, packageLineDataset(r.lines));
        };
        w.body58 = [&](ReceiptText &out) {
            memberTop(out, 3);
            writePackageTable(out, r.lines);
            out.line(QStringLiteral("套餐总值：") + total + Yuan);
            out.line(QStringLiteral("交费金额：") + r.packagePrice + Yuan);
            out.separator();
            if (!r.adviser.isEmpty())
                out.line(adviserLine);
            closing(out);
        };
        devices::printReceipt(w, parent);
    }
}

// ---- top-up -----------------------------------------------------------------------

bool printTopUpReceipt(const TopUpReceipt &r, QWidget *parent)
{
    ReceiptWriter w;
    w.kind = 2;
    w.fill = [&r](Report &rep) {
        setVars(rep, {{"会员卡号", r.cardNo}, {"会员姓名", r.name}, {"会员类型", r.cardType},
                      {"会员积分", r.pointsText}, {"交费金额", r.charged + Yuan}, {"实际存入", r.stored + Yuan},
                      {"卡内金额", money2(r.balance) + Yuan},
                      {"现金交费", money2(r.cash) + Yuan}, {"信用卡交费", money2(r.credit) + Yuan},
                      {"代金券交费", money2(r.voucher) + Yuan}, {"备注", r.remark}, {"操作员", currentUser()}});
    };
    w.body58 = [&r](ReceiptText &out) {
        memberHead(out, r.cardNo, r.name);
        out.line(QStringLiteral("会员类型：") + r.cardType);
        phoneLine(out, 2, r.phone);
        out.line(QStringLiteral("会员积分：") + r.pointsText);
        out.separator();
        out.line(QStringLiteral("交费金额：") + r.charged + Yuan);
        out.line(QStringLiteral("实际存入：") + r.stored + Yuan);
        out.separator();
        out.line(QStringLiteral("备注：") + r.remark);
        closing(out);
    };
    return devices::printReceipt(w, parent);
}

// ---- package purchase -------------------------------------------------------------

bool printPackagePurchaseReceipt(const PackagePurchaseReceipt &r, QWidget *parent)
{
    // The points shown are those before the purchase plus those it adds: 120 before and 30 added
    // print 150分.
    const QString pts = QString::number(r.pointsBefore + r.points) + Fen;
    ReceiptWriter w;
    w.kind = 3;
    w.fill = [&r, pts](Report &rep) {
        setVars(rep, {{"会员卡号", r.cardNo}, {"会员姓名", r.name}, {"会员积分", pts},
                      {"交费金额", r.price + Yuan}, {"套餐总值", linesTotal(r.lines).toString() + Yuan},
                      {"现金交费", money2(r.cash) + Yuan}, {"信用卡交费", money2(r.credit) + Yuan},
                      {"代金券交费", money2(r.voucher) + Yuan}, {"备注", r.remark}, {"美容顾问", r.adviser},
                      {"操作员", currentUser()}});
        rep.setDataset(1, packageLineDataset(r.lines));
    };
    w.body58 = [&r, pts](ReceiptText &out) {
        memberHead(out, r.cardNo, r.name);
        phoneLine(out, 3, r.phone);
        // The balance the save read is used when the caller passed one; otherwise the data module
        // is asked for the card's balance at print time.
        const Money balance = r.balance ? *r.balance : data::dm()->GetMemberKnje(r.cardNo);
        out.line(QStringLiteral("卡内余额：") + money2(balance));
        out.line(QStringLiteral("会员积分：") + pts);
        if (!r.lines.isEmpty()) {
            writePackageTable(out, r.lines);
            // valueLabel is printed as a whole line exactly as the caller built it.
            out.line(r.valueLabel);
            out.line(QStringLiteral("交费金额：") + r.price + Yuan);
            // The stored-value tender appears only on the text receipt; the report's variables
            // carry cash, credit and voucher.
            tenders(out, {{"现金收费：", r.cash}, {"储值卡收费：", r.card}, {"信用卡收费：", r.credit},
                          {"代金券收费：", r.voucher}});
            out.separator();
        }
        if (!r.adviser.isEmpty())
            out.line(QStringLiteral("销售顾问：") + r.adviser);
        closing(out);
    };
    return devices::printReceipt(w, parent);
}

// ---- stored-value refund ------------------------------------------------------------

bool printCardRefundReceipt(const CardRefundReceipt &r, QWidget *parent)
{
    ReceiptWriter w;
    // Both forms show the balance after the refund; the cash, credit and voucher amounts appear
    // only among the report's variables.
    w.kind = 4;
    w.fill = [&r](Report &rep) {
        setVars(rep, {{"会员卡号", r.cardNo}, {"会员姓名", r.name}, {"会员类型", r.cardType},
                      {"会员积分", r.pointsText}, {"卡内金额", money2(r.balanceAfter) + Yuan},
                      {"退费金额", r.amount + Yuan}, {"现金退费", money2(r.cash) + Yuan},
                      {"信用卡退费", money2(r.credit) + Yuan}, {"代金券退费", money2(r.voucher) + Yuan},
                      {"备注", r.remark}, {"操作员", currentUser()}});
    };
    w.body58 = [&r](ReceiptText &out) {
        memberHead(out, r.cardNo, r.name);
        out.line(QStringLiteral("会员类型：") + r.cardType);
        out.line(QStringLiteral("会员积分：") + r.pointsText);
        out.separator();
        out.line(QStringLiteral("退费金额：") + r.amount + Yuan);
        out.line(QStringLiteral("卡内余额：") + money2(r.balanceAfter) + Yuan);
        out.separator();
        out.line(QStringLiteral("备注：") + r.remark);
        closing(out);
    };
    return devices::printReceipt(w, parent);
}

// ---- package refund -----------------------------------------------------------------

bool printPackageRefundReceipt(const PackageRefundReceipt &r, QWidget *parent)
{
    // The points shown are those before minus those the refund takes back: 150 before and 30 back
    // print 120分.
    const QString pts = QString::number(r.pointsBefore - r.pointsBack) + Fen;
    ReceiptWriter w;
    w.kind = 5;
    // Only this receipt sets preview; the others leave the writer's default.
    w.preview = true;
    w.fill = [&r, pts](Report &rep) {
        setVars(rep, {{"会员卡号", r.cardNo}, {"会员姓名", r.name}, {"会员积分", pts},
                      {"退费总值", r.valueLabel}, {"退费金额", r.amount + Yuan},
                      {"现金退费", money2(r.cash) + Yuan}, {"信用卡退费", money2(r.credit) + Yuan},
                      {"代金券退费", money2(r.voucher) + Yuan}, {"备注", r.remark}, {"操作员", currentUser()}});
        rep.setDataset(1, packageLineDataset(r.lines));
    };
    w.body58 = [&r, pts](ReceiptText &out) {
        memberHead(out, r.cardNo, r.name);
        // balanceText is printed as the caller gives it, with no currency suffix added here.
        out.line(QStringLiteral("卡内余额：") + r.balanceText);
        out.line(QStringLiteral("会员积分：") + pts);
        if (!r.lines.isEmpty()) {
            writePackageTable(out, r.lines);
            out.line(r.valueLabel);
            out.line(QStringLiteral("退费金额：") + r.amount + Yuan);
            out.separator();
        }
        closing(out);
    };
    return devices::printReceipt(w, parent);
}

// Each line's count is the count given back, and its total is price times that count: 3 refunded
// at 20.00 print count 3 and total 60.00. The other fields are copied unchanged, and the list
// keeps the order of refunded.
QList<ReceiptPackageLine> receiptLines(const QVector<PackageLine> &refunded)
{
    QList<ReceiptPackageLine> lines;
    for (const PackageLine &p : refunded) {
        ReceiptPackageLine l;
        l.id = QString::number(p.id);
        l.itemId = p.itemId;
        l.name = p.name;
        l.listPrice = p.listPrice;
        l.count = p.refund;
        l.price = p.price;
        l.total = p.price * p.refund;
        l.period = p.period;
        l.remark = p.remark;
        l.category = p.category;
        l.kind = p.kind;
        lines << l;
    }
    return lines;
}

} // namespace kv::members
