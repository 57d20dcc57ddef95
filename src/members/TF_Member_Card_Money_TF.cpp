/*
 * Card refund dialog. fill() shows the member and keeps the stored balance, card type and points
 * text. Editing the amount updates the balance-after edit and copies the amount into the returned
 * edit. Button1Click builds a CardRefund and checks it against CardBalance. It asks for a payout
 * only when something is returned, saves in one transaction, prints a receipt if that is wanted,
 * and then accepts. fill() must run before the dialog is shown, because the check and the balance
 * shown both read CardBalance.
 */
#include "members/TF_Member_Card_Money_TF.h"
#include "members/MemberReceipts.h"
#include "ui_TF_Member_Card_Money_TF.h"
#include "util/Settings.h"
#include "widgets/EditorDialog.h"
#include "widgets/WaitCursor.h"
#include <QGuiApplication>

namespace kv::members {

TF_Member_Card_Money_TF::TF_Member_Card_Money_TF(QWidget *parent)
    : MoneyDialog(parent), ui(std::make_unique<Ui::TF_Member_Card_Money_TF>())
{
    ui->setupUi(this);
    widgets::setFieldKeys(this, {{moneyField::Amount, ui->AdvEdit1}, {moneyField::Returned, ui->AdvEdit4}});
    setSaveButton(ui->Button1);
    ui->CheckBox4->setChecked(true);
    // The box starts ticked. When the printAfter(4) setting is off it is hidden, and Button1Click
    // then prints nothing even though it is still ticked.
    ui->CheckBox4->setVisible(settings::read(settings::printAfter(4)));
    ui->AdvEdit1->setValue(Money());
    ui->AdvEdit4->setValue(Money());
    // eventFilter forwards focus from this edit to the amount edit.
    ui->AdvEdit2->installEventFilter(this); // read-only: entering it goes on to the amount
    connect(ui->AdvEdit1, &QLineEdit::textChanged, this, &TF_Member_Card_Money_TF::AdvEdit1Change);
    connect(ui->AdvEdit3, &QLineEdit::returnPressed, ui->Button1, &QPushButton::click);
    connect(ui->Button1, &QPushButton::clicked, this, &TF_Member_Card_Money_TF::Button1Click);
    connect(ui->Button2, &QPushButton::clicked, this, &QDialog::reject);
    ui->AdvEdit1->setFocus();
}

TF_Member_Card_Money_TF::~TF_Member_Card_Money_TF() = default;

bool TF_Member_Card_Money_TF::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->AdvEdit2 && event->type() == QEvent::FocusIn)
        QMetaObject::invokeMethod(ui->AdvEdit1, qOverload<>(&QWidget::setFocus), Qt::QueuedConnection);
    return MoneyDialog::eventFilter(watched, event);
}

void TF_Member_Card_Money_TF::fill(const MoneyMember &m)
{
    ui->Label2->setText(m.id);
    ui->Label4->setText(m.name);
    ui->Label6->setText(m.spent.toString(2));
    ui->Label8->setText(m.balance.toString(2));
    CardBalance = m.balance;
    ui->AdvEdit2->setValue(m.balance);
    CardTypeName = m.cardType;
    PointsText = QString::number(m.points) + QStringLiteral("分");
}

void TF_Member_Card_Money_TF::AdvEdit1Change()
{
    // Runs on every change of the amount text. For example, a balance of 100.00 and an amount of
    // 30 shows 70.00. Any hand edit of the returned edit is overwritten the next time the amount
    // changes.
    ui->AdvEdit2->setValue(CardBalance - ui->AdvEdit1->value());
    ui->AdvEdit4->setText(ui->AdvEdit1->text());
}

void TF_Member_Card_Money_TF::Button1Click()
{
    ui->AdvEdit1->normalise();
    ui->AdvEdit4->normalise();
    CardRefund r;
    r.memberId = ui->Label2->text().trimmed();
    r.taken = ui->AdvEdit1->value();
    r.returned = ui->AdvEdit4->value();
    r.takenText = r.taken.toString(2); // the edits show two decimals
    r.returnedText = r.returned.toString(2);
    r.remark = ui->AdvEdit3->text();
    // When the check throws, passes() returns false and the dialog stays open with nothing saved.
    if (!passes([&] { MemberMoneyStore::checkCardRefund(r.taken, r.returned, CardBalance); }))
        return;
    // Nothing to pay out when the shop keeps the whole amount.
    if (!r.returned.isZero()) {
        // An empty result means no payout was taken, so the refund is not saved.
        const std::optional<Payment> p = pay(data::PaymentWindow::Payment, r.returned);
        if (!p)
            return;
        // When the returned amount is zero, r.pay keeps its default value, and the receipt's cash,
        // credit and voucher figures come from that default.
        r.pay = *p;
    }
    Money left;
    // cardRefund writes the balance after the refund into left, which is used only by the receipt.
    if (!save([&](data::Tx &tx) { MemberMoneyStore().cardRefund(tx, r, &left); }))
        return;

    if (!ui->CheckBox4->isHidden() && ui->CheckBox4->isChecked()) {
        widgets::WaitCursor wait;
        CardRefundReceipt c;
        c.cardNo = r.memberId;
        c.name = ui->Label4->text();
        c.cardType = CardTypeName;
        c.pointsText = PointsText;
        c.amount = r.takenText;
        c.balanceAfter = left;
        c.cash = r.pay.cashEntered;
        c.credit = r.pay.credit;
        c.voucher = r.pay.voucher;
        c.remark = r.remark;
        printCardRefundReceipt(c, this);
    }
    // Reached only after a successful save. The opener reacts to Accepted by reopening its member
    // list.
    accept();
}

} // namespace kv::members
