/*
 * Puts a member's bill on account, either whole or after a part paid now by cash, card, credit or
 * voucher. fill sets the due and the balance. onAccount reads the screen into an OnAccount value,
 * Button1Click checks it with checkOnAccount before accepting, and settlement turns the same value
 * into the booked record.
 */
#include "pos/TF_gz.h"
#include "ui_TF_gz.h"
#include "data/Session.h"

namespace kv::pos {

TF_gz::TF_gz(QWidget *parent) : PayDialog(parent), ui(std::make_unique<Ui::TF_gz>())
{
    ui->setupUi(this);
    connect(ui->RadioButton1, &QRadioButton::toggled, this, &TF_gz::modeChanged);
    // AdvEdit1 shows what stays on account: a due of 100 with 30 typed shows 70.
    connect(ui->AdvEdit10, &QLineEdit::textChanged, this,
            [this] { ui->AdvEdit1->setValue(onAccountLeft(onAccount())); });
    connect(ui->Button1, &QPushButton::clicked, this, &TF_gz::Button1Click);
    connect(ui->Button2, &QPushButton::clicked, this, &QDialog::reject);
    onKey(Qt::Key_F5, [this] { ui->Button1->click(); });
    // Setting the paid field fires textChanged, so the left-on-account field starts in step with
    // it.
    ui->AdvEdit10->setValue(Money());
}

TF_gz::~TF_gz() = default;

void TF_gz::fill(Money total, Money balance)
{
    AmountDue = total;
    CardBalance = balance;
    // The paid field is still zero at this point, so the whole total is what is left on account.
    ui->AdvEdit1->setValue(total);
}

void TF_gz::modeChanged()
{
    const bool partial = ui->RadioButton2->isChecked();
    ui->GroupBox1->setEnabled(partial);
    if (partial)
        ui->AdvEdit10->setFocus();
}

OnAccount TF_gz::onAccount() const
{
    OnAccount t;
    t.amountDue = AmountDue;
    t.cardBalance = CardBalance;
    t.partial = ui->RadioButton2->isChecked();
    t.paid = ui->AdvEdit10->value();
    // Card, credit or voucher when that button is ticked; any other state counts as cash.
    t.tender = ui->RadioButton4->isChecked()   ? data::Tender::Card
               : ui->RadioButton5->isChecked() ? data::Tender::Credit
               : ui->RadioButton6->isChecked() ? data::Tender::Voucher
                                               : data::Tender::Cash;
    return t;
}

void TF_gz::Button1Click()
{
    normalise({ui->AdvEdit10});
    // Without the on-account right, checkOnAccount refuses even a whole-bill charge.
    const bool mayLeaveArrears = data::RightAllowed(data::session().ConsumeRights, data::rights::ConsumeOnAccount);
    if (settle(checkOnAccount(onAccount(), mayLeaveArrears)))
        accept();
}

data::Settlement TF_gz::settlement() const
{
    const OnAccount t = onAccount();
    data::Settlement r;
    r.due = t.amountDue;
    r.partial = t.partial;
    // In whole mode a typed amount is ignored. For example, a due of 100 with 30 typed books paid
    // 0 and onAccount 100.
    r.paid = t.partial ? t.paid : Money();
    r.tender = t.tender;
    r.onAccount = t.amountDue - r.paid;
    return r;
}

} // namespace kv::pos
