/*
 * Collects payment with every tender, including the member's stored-value card. fillSale splits
 * the bill between card and cash, while fillDue offers the whole due as cash. Each tender edit
 * reruns showSplit, and Button1Click passes the tenders, CardBalance and WalkIn to checkCombined.
 * WalkIn has to be set before OK is pressed.
 */
#include "pos/TF_xfsf.h"
#include "ui_TF_xfsf.h"
#include "data/Session.h"

namespace kv::pos {

TF_xfsf::TF_xfsf(QWidget *parent) : PayDialog(parent), ui(std::make_unique<Ui::TF_xfsf>())
{
    ui->setupUi(this);
    for (widgets::MoneyEdit *e : {ui->AdvEdit10, ui->AdvEdit9, ui->AdvEdit1, ui->AdvEdit2, ui->AdvEdit7})
        connect(e, &QLineEdit::textChanged, this, &TF_xfsf::recompute);
    connect(ui->Button1, &QPushButton::clicked, this, &TF_xfsf::Button1Click);
    connect(ui->Button2, &QPushButton::clicked, this, &QDialog::reject);
    // Enter in the discount field only moves focus to OK; it does not press it.
    connect(ui->AdvEdit7, &QLineEdit::returnPressed, this, [this] { ui->Button1->setFocus(); });
    onKey(Qt::Key_F2, [this] { ui->AdvEdit10->setFocus(); });
    onKey(Qt::Key_F3, [this] { ui->AdvEdit9->setFocus(); });
    onKey(Qt::Key_F4, [this] { ui->AdvEdit1->setFocus(); });
    onKey(Qt::Key_F5, [this] { ui->AdvEdit2->setFocus(); });
    // The = key presses OK, while F2 to F5 jump between the tender fields.
    onKey(Qt::Key_Equal, [this] { ui->Button1->click(); });
    windowKeysIn({ui->AdvEdit10, ui->AdvEdit9, ui->AdvEdit1, ui->AdvEdit2, ui->AdvEdit7, ui->Button1, ui->Button2});
    redirectFocus({ui->AdvEdit3, ui->AdvEdit4, ui->AdvEdit5, ui->AdvEdit6, ui->AdvEdit8}, ui->AdvEdit10);
    guardDiscount(ui->AdvEdit7);
    recompute();
    ui->AdvEdit10->setFocus();
}

TF_xfsf::~TF_xfsf() = default;

void TF_xfsf::fillSale(Money total, Money balance)
{
    m_due = total;
    CardBalance = balance;
    ui->AdvEdit3->setValue(total);
    // The card takes as much as the balance covers. A total of 120 with a balance of 50 puts 50 on
    // card and 70 on cash. A zero or negative balance leaves card at 0 and cash at 120.
    const Money card = balance > Money() ? std::min(total, balance) : Money();
    ui->AdvEdit9->setValue(card);
    ui->AdvEdit10->setValue(total - card);
    recompute();
}

void TF_xfsf::fillDue(Money due, Money balance)
{
    m_due = due;
    CardBalance = balance;
    ui->AdvEdit3->setValue(due);
    ui->AdvEdit10->setValue(due);
    recompute();
}

Tenders TF_xfsf::tenders() const
{
    return {m_due, ui->AdvEdit10->value(), ui->AdvEdit9->value(), ui->AdvEdit1->value(), ui->AdvEdit2->value(),
            ui->AdvEdit7->value()};
}

void TF_xfsf::recompute()
{
    showSplit(tenders(), {ui->AdvEdit8, ui->AdvEdit4, ui->AdvEdit5, ui->AdvEdit6});
}

void TF_xfsf::Button1Click()
{
    normalise({ui->AdvEdit10, ui->AdvEdit9, ui->AdvEdit1, ui->AdvEdit2, ui->AdvEdit7});
    const bool mayLeaveArrears = data::RightAllowed(data::session().ConsumeRights, data::rights::ConsumeOnAccount);
    // A card amount above CardBalance is refused first. For a walk-in any shortfall is refused
    // outright; for a member, arrears need the right and then the operator's confirmation.
    if (settle(checkCombined(tenders(), CardBalance, mayLeaveArrears, WalkIn)))
        accept();
}

data::Settlement TF_xfsf::settlement() const
{
    data::Settlement r = settlementOf(tenders());
    return r;
}

} // namespace kv::pos
