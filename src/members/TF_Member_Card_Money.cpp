/*
 * Records a stored-value top-up for one member card. fill() shows the member and keeps the card
 * type, points text, balance and phone for the receipt. Button1Click checks the amounts, takes
 * payment only when something is charged, and commits the top-up in one transaction. It then sends
 * the payment SMS, prints a receipt if asked, and closes.
 */
#include "members/TF_Member_Card_Money.h"
#include "members/MemberReceipts.h"
#include "ui_TF_Member_Card_Money.h"
#include "util/Settings.h"
#include "widgets/EditorDialog.h"
#include "widgets/WaitCursor.h"
#include <QGuiApplication>

namespace kv::members {

TF_Member_Card_Money::TF_Member_Card_Money(QWidget *parent)
    : MoneyDialog(parent), ui(std::make_unique<Ui::TF_Member_Card_Money>())
{
    ui->setupUi(this);
    widgets::setFieldKeys(this, {{moneyField::Amount, ui->AdvEdit1}});
    setSaveButton(ui->Button1);
    ui->CheckBox4->setChecked(true);
    // The print box starts checked but is shown only when the print-after setting is on; a hidden
    // box means no receipt is printed.
    ui->CheckBox4->setVisible(settings::read(settings::printAfter(2)));
    ui->AdvEdit1->setValue(Money());
    ui->AdvEdit2->setValue(Money());
    connect(ui->AdvEdit1, &QLineEdit::textEdited, this, &TF_Member_Card_Money::AdvEdit1Change);
    connect(ui->Button1, &QPushButton::clicked, this, &TF_Member_Card_Money::Button1Click);
    connect(ui->Button2, &QPushButton::clicked, this, &QDialog::reject);
    ui->AdvEdit1->setFocus();
}

TF_Member_Card_Money::~TF_Member_Card_Money() = default;

void TF_Member_Card_Money::fill(const MoneyMember &m)
{
    m_member = m;
    ui->Label2->setText(m.id);
    ui->Label4->setText(m.name);
    ui->Label6->setText(m.spent.toString(2));
    ui->Label8->setText(m.balance.toString(2));
    CardTypeName = m.cardType;
    PointsText = QString::number(m.points) + QStringLiteral("分");
    CardBalance = m.balance;
    MemberPhone = m.phone;
}

void TF_Member_Card_Money::AdvEdit1Change()
{
    // Only operator typing fires this, so the charged amount follows the stored one (typing 500
    // sets both to 500) until the charged field is edited itself.
    ui->AdvEdit2->setText(ui->AdvEdit1->text());
}

void TF_Member_Card_Money::Button1Click()
{
    ui->AdvEdit1->normalise();
    ui->AdvEdit2->normalise();
    TopUp t;
    t.memberId = ui->Label2->text().trimmed();
    t.stored = ui->AdvEdit1->value();
    t.charged = ui->AdvEdit2->value();
    t.storedText = t.stored.toString(2); // the edit shows two decimals
    t.chargedText = t.charged.toString(2);
    t.remark = ui->AdvEdit3->text();
    if (!passes([&] { MemberMoneyStore::checkTopUp(t.stored, t.charged); }))
        return;
    // With nothing charged the payment window is skipped, so t.pay keeps its default values for
    // the SMS and receipt.
    if (!t.charged.isZero()) {
        const std::optional<Payment> p = pay(data::PaymentWindow::Payment, t.charged);
        if (!p)
            return;
        t.pay = *p;
    }
    Money balance;
    // A failed save leaves the dialog open; the receipt shows the balance the committed top-up
    // returns.
    if (!save([&](data::Tx &tx) { balance = MemberMoneyStore().topUp(tx, t).balance; }))
        return;

    widgets::WaitCursor wait;
    m_member.phone = MemberPhone;
    paymentSms(m_member, t.pay.received, 0);
    if (!ui->CheckBox4->isHidden() && ui->CheckBox4->isChecked()) {
        TopUpReceipt r;
        r.cardNo = t.memberId;
        r.name = ui->Label4->text();
        r.cardType = CardTypeName;
        r.phone = MemberPhone;
        r.pointsText = PointsText;
        r.charged = t.chargedText;
        r.stored = t.storedText;
        r.balance = balance;
        r.cash = t.pay.cashEntered;
        r.credit = t.pay.credit;
        r.voucher = t.pay.voucher;
        r.remark = t.remark;
        printTopUpReceipt(r, this);
    }
    wait.restore();
    accept();
}

} // namespace kv::members
