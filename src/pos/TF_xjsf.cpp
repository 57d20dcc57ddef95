/*
 * Takes a cash payment with an optional discount. fillDue sets the due and prefills cash with it.
 * Each edit shows change as cash plus discount minus due. Button1Click refuses a discount above
 * the due or cash short of the rest, and settlement books received as the due less the discount.
 */
#include "pos/TF_xjsf.h"
#include "ui_TF_xjsf.h"

namespace kv::pos {

TF_xjsf::TF_xjsf(QWidget *parent) : PayDialog(parent), ui(std::make_unique<Ui::TF_xjsf>())
{
    ui->setupUi(this);
    for (widgets::MoneyEdit *e : {ui->AdvEdit10, ui->AdvEdit1})
        connect(e, &QLineEdit::textChanged, this, &TF_xjsf::recompute);
    connect(ui->Button1, &QPushButton::clicked, this, &TF_xjsf::Button1Click);
    connect(ui->Button2, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->AdvEdit10, &QLineEdit::returnPressed, ui->Button1, &QPushButton::click);
    connect(ui->AdvEdit1, &QLineEdit::returnPressed, ui->Button1, &QPushButton::click);
    onKey(Qt::Key_F5, [this] { ui->Button1->click(); });
    redirectFocus({ui->AdvEdit3, ui->AdvEdit8}, ui->AdvEdit10);
    guardDiscount(ui->AdvEdit1);
    recompute();
    ui->AdvEdit10->setFocus();
}

TF_xjsf::~TF_xjsf() = default;

void TF_xjsf::fillDue(Money total)
{
    m_due = total;
    ui->AdvEdit3->setValue(total);
    ui->AdvEdit10->setValue(total);
    recompute();
}

CashTender TF_xjsf::tender() const
{
    return {m_due, ui->AdvEdit10->value(), ui->AdvEdit1->value()};
}

void TF_xjsf::recompute()
{
    // A due of 100 with cash 95 and discount 10 shows change 5; a negative value means the cash
    // falls short.
    ui->AdvEdit8->setValue(cashChange(tender()));
}

void TF_xjsf::Button1Click()
{
    normalise({ui->AdvEdit10, ui->AdvEdit1});
    if (settle(checkCash(tender())))
        accept();
}

data::Settlement TF_xjsf::settlement() const
{
    const CashTender t = tender();
    data::Settlement r;
    r.due = t.due;
    r.discount = t.discount;
    r.received = t.due - t.discount;
    r.cash = t.received;
    r.change = cashChange(t);
    // This method never sets arrears. With no arrears, net cash is cash less change, so 95 and 5
    // give 90.
    r.netCash = netCash(r.cash, r.change, r.arrears);
    return r;
}

} // namespace kv::pos
