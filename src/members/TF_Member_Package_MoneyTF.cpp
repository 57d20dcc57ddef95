/*
 * Refunds remaining counts or quantities from a member's package lines. The grid lists the lines
 * with a check column. m_lines holds the operator's marks (line id to count) and is passed to each
 * refundLinesQuery, so the grid shows the marks. Ticking a row, or activating a ticked one, asks
 * for a count through TF_Member_Package_MoneyTFCS. showTotal asks the store for the refund total
 * of the marks. Button1Click checks the marks and amount, takes payment, saves, and prints from
 * the balance and lines the save returned.
 */
#include "members/TF_Member_Package_MoneyTF.h"
#include "data/SavePattern.h"
#include "data/TDM.h"
#include "members/MemberReceipts.h"
#include "members/TF_Member_Package_MoneyTFCS.h"
#include "ui_TF_Member_Package_MoneyTF.h"
#include "util/Dialogs.h"
#include "util/Settings.h"
#include "widgets/DataGrid.h"
#include "widgets/EditorDialog.h"
#include "widgets/ErrorBox.h"
#include "widgets/WaitCursor.h"
#include <QGuiApplication>

namespace kv::members {

using data::GridColumn;

TF_Member_Package_MoneyTF::TF_Member_Package_MoneyTF(QWidget *parent)
    : MoneyDialog(parent), ui(std::make_unique<Ui::TF_Member_Package_MoneyTF>())
{
    ui->setupUi(this);
    // Binds the refund-amount edit to its money-field key.
    widgets::setFieldKeys(this, {{moneyField::Refund, ui->AdvEdit12}});
    setSaveButton(ui->Button1);
    ui->CheckBox4->setChecked(true);
    // The print box is shown only when setting printAfter(5) is on, and it starts ticked.
    ui->CheckBox4->setVisible(settings::read(settings::printAfter(5)));
    ui->AdvEdit12->setValue(Money());
    ui->DBGridEh1->setColumns({
        {QStringLiteral("xzzt"), QString(), GridColumn::Check, 30},
        {QStringLiteral("S_id"), QStringLiteral("项目编号"), GridColumn::Text, 80},
        {QStringLiteral("s_name"), QStringLiteral("项目名称"), GridColumn::Text, 140},
        {QStringLiteral("s_price"), QStringLiteral("原价"), GridColumn::Money, 70},
        {QStringLiteral("Package_DJ"), QStringLiteral("优惠价"), GridColumn::Money, 70},
        {QStringLiteral("Package_SYCS"), QStringLiteral("可用次数/数量"), GridColumn::Number, 90},
        {QStringLiteral("Package_TFCS"), QStringLiteral("退回次数/数量"), GridColumn::Number, 90},
        {QStringLiteral("BZ"), QStringLiteral("备注"), GridColumn::Text, 140},
    });
    // Clicking the check column emits checkClicked, which runs tick, instead of editing the cell.
    ui->DBGridEh1->setClickableCheck(QStringLiteral("xzzt"));
    connect(ui->DBGridEh1, &widgets::DataGrid::checkClicked, this, &TF_Member_Package_MoneyTF::tick);
    connect(ui->DBGridEh1, &widgets::DataGrid::rowActivated, this, [this](int row) {
        // Activating a ticked row asks again and replaces its count; unticked rows ignore
        // activation.
        if (line(row).ticked && askCount(row))
            showTotal();
    });
    connect(ui->Button1, &QPushButton::clicked, this, &TF_Member_Package_MoneyTF::Button1Click);
    connect(ui->Button2, &QPushButton::clicked, this, &QDialog::reject);
}

TF_Member_Package_MoneyTF::~TF_Member_Package_MoneyTF() = default;

bool TF_Member_Package_MoneyTF::fill(const MoneyMember &m)
{
    // The trimmed id is used for every store query and for the saved refund; the labels show it as
    // given.
    m_id = m.id.trimmed();
    ui->Label2->setText(m.id);
    ui->Label4->setText(m.name);
    ui->Label6->setText(m.cardType);
    ui->Label8->setText(m.balance.toString(2));
    MemberPoints = Money::fromInt(m.points);
    // Clears the marks so nothing carries over from an earlier member.
    m_lines.clear();
    const bool ok = widgets::guarded<std::exception>(this, [&] {
        ui->DBGridEh1->open(MemberMoneyStore().refundLinesQuery(m_id, m_lines));
    });
    if (!ok)
        return false;
    showTotal();
    return true;
}

PackageLine TF_Member_Package_MoneyTF::line(int row) const
{
    const data::CursorModel *mdl = ui->DBGridEh1->model();
    PackageLine l;
    l.id = mdl->text(row, QStringLiteral("id")).toInt();
    l.itemId = mdl->text(row, QStringLiteral("S_id"));
    l.name = mdl->text(row, QStringLiteral("s_name"));
    l.price = Money::fromText(mdl->text(row, QStringLiteral("Package_DJ")));
    l.left = mdl->text(row, QStringLiteral("Package_SYCS")).toInt();
    l.refund = mdl->text(row, QStringLiteral("Package_TFCS")).toInt();
    l.kind = mdl->text(row, QStringLiteral("Package_LX")).toInt();
    // Example: " 1 " trims to "1" and counts as ticked; "" and "0" do not.
    const QString t = mdl->text(row, QStringLiteral("xzzt")).trimmed();
    l.ticked = !t.isEmpty() && t != u"0";
    return l;
}

bool TF_Member_Package_MoneyTF::askCount(int row)
{
    const PackageLine l = line(row);
    TF_Member_Package_MoneyTFCS dlg(this);
    dlg.setLine(l);
    // On cancel the marks are unchanged and false is returned, so tick leaves the check as the
    // grid already shows it.
    if (ui::execModal(&dlg) != QDialog::Accepted)
        return false;
    // Stores the count under the line id, replacing any earlier count. Zero can be marked, because
    // the count dialog accepts 0.
    m_lines.insert(l.id, dlg.Count);
    // Reopens with the new marks and stays on the same line.
    reopenAt(ui->DBGridEh1, MemberMoneyStore().refundLinesQuery(m_id, m_lines), l.id);
    return true;
}

void TF_Member_Package_MoneyTF::tick(int row, bool on)
{
    if (on) {
        if (!askCount(row))
            return;
    } else {
        // Unticking removes the line's mark and reopens the grid on that line.
        const int id = line(row).id;
        m_lines.remove(id);
        reopenAt(ui->DBGridEh1, MemberMoneyStore().refundLinesQuery(m_id, m_lines), id);
    }
    showTotal();
}

void TF_Member_Package_MoneyTF::showTotal()
{
    // If the store fails, the label, amount and m_total keep their previous values.
    if (!widgets::guarded<std::exception>(this, [&] { m_total = MemberMoneyStore().refundTotal(m_id, m_lines); }))
        return;
    ui->Label9->setText(QStringLiteral("退费总值") + m_total.toString() + QStringLiteral("元"));
    ui->AdvEdit12->setValue(m_total);
}

void TF_Member_Package_MoneyTF::Button1Click()
{
    // Commits the amount edit's text before value() reads it.
    ui->AdvEdit12->normalise();
    PackageRefund r;
    r.memberId = m_id;
    r.lines = m_lines;
    r.shownTotal = m_total;
    r.amount = ui->AdvEdit12->value();
    r.amountText = r.amount.toString(2);
    r.remark = ui->AdvEdit3->text();
    // Runs the checks before payment: the refund needs at least one mark, and the amount must pass
    // checkRefundAmount against the store's total.
    if (!passes([&] {
            if (m_lines.isEmpty())
                throw data::SaveRefused(QStringLiteral("请选择要退费的项目！"));
            MemberMoneyStore::checkRefundAmount(r.amount, m_total);
        }))
        return;
    // A zero amount skips the payment window; cancelling payment returns with nothing saved.
    if (!r.amount.isZero()) {
        const std::optional<Payment> p = pay(data::PaymentWindow::Payment, r.amount);
        if (!p)
            return;
        r.pay = *p;
    }
    r.points = data::dm()->Selectczhyjf(BirthdayKind, BirthdayText, r.amount);
    Money balance;
    QVector<PackageLine> refunded;
    // On success the save fills balance with the member's balance and refunded with the lines it
    // gave back.
    if (!save([&](data::Tx &tx) { MemberMoneyStore().refundPackage(tx, r, &balance, &refunded); })) {
        // Another desk may have used or given back counts meanwhile: show the lines as
        // they are now, with this window's marks.
        reopenAt(ui->DBGridEh1, MemberMoneyStore().refundLinesQuery(m_id, m_lines),
                 ui->DBGridEh1->currentText(QStringLiteral("id")).toInt());
        showTotal();
        return;
    }
    // PaymentPoints is set only after a successful save.
    PaymentPoints = r.points;

    if (!ui->CheckBox4->isHidden() && ui->CheckBox4->isChecked()) {
        widgets::WaitCursor wait;
        PackageRefundReceipt c;
        c.cardNo = m_id;
        c.name = ui->Label4->text();
        c.balanceText = balance.toString(2); // as the save read it, not as the window opened
        // Divides the Money units by Money::Scale to get whole points.
        c.pointsBefore = MemberPoints.units() / Money::Scale;
        c.pointsBack = r.points;
        c.valueLabel = ui->Label9->text();
        c.amount = r.amountText;
        c.cash = r.pay.cashEntered;
        c.credit = r.pay.credit;
        c.voucher = r.pay.voucher;
        c.remark = r.remark;
        c.lines = receiptLines(refunded); // what the save gave back
        // A print error is shown, but the refund is already saved and the window still accepts.
        widgets::guarded<std::exception>(this, [&] { printPackageRefundReceipt(c, this); });
    }
    accept();
}

} // namespace kv::members
