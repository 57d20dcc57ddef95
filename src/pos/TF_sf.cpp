/*
 * Collects an amount due in cash, credit card and voucher, with a discount and a remark, and never
 * from the stored-value card. fillDue sets the due and offers it all as cash. Each edit of the
 * four tender fields reruns showSplit to refresh the shown results. Button1Click checks the
 * tenders before accepting, and settlement books the same tenders with the remark.
 */
#include "pos/TF_sf.h"
#include "ui_TF_sf.h"
#include "data/Session.h"

namespace kv::pos {

TF_sf::TF_sf(QWidget *parent) : PayDialog(parent), ui(std::make_unique<Ui::TF_sf>())
{
    ui->setupUi(this);
    for (widgets::MoneyEdit *e : {ui->AdvEdit10, ui->AdvEdit1, ui->AdvEdit2, ui->AdvEdit7})
        connect(e, &QLineEdit::textChanged, this, &TF_sf::recompute);
    connect(ui->Button1, &QPushButton::clicked, this, &TF_sf::Button1Click);
    connect(ui->Button2, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->AdvEdit10, &QLineEdit::returnPressed, this, [this] { ui->AdvEdit1->setFocus(); });
    connect(ui->AdvEdit1, &QLineEdit::returnPressed, this, [this] { ui->AdvEdit2->setFocus(); });
    connect(ui->AdvEdit2, &QLineEdit::returnPressed, this, [this] { ui->AdvEdit7->setFocus(); });
    connect(ui->AdvEdit7, &QLineEdit::returnPressed, ui->Button1, &QPushButton::click);
    onKey(Qt::Key_F5, [this] { ui->Button1->click(); });
    onKey(Qt::Key_F2, [this] { ui->AdvEdit10->setFocus(); });
    onKey(Qt::Key_F3, [this] { ui->AdvEdit1->setFocus(); });
    onKey(Qt::Key_F4, [this] { ui->AdvEdit2->setFocus(); });
    redirectFocus({ui->AdvEdit8, ui->AdvEdit3, ui->AdvEdit4, ui->AdvEdit5, ui->AdvEdit6}, ui->AdvEdit10);
    guardDiscount(ui->AdvEdit7);
    recompute();
    ui->AdvEdit10->setFocus();
}

TF_sf::~TF_sf() = default;

void TF_sf::fillDue(Money due)
{
    m_due = due;
    ui->AdvEdit3->setValue(due);
    ui->AdvEdit10->setValue(due);
    recompute();
}

Tenders TF_sf::tenders() const
{
    // The card slot is always zero here, so the split counts only cash, credit, voucher and
    // discount.
    return {m_due, ui->AdvEdit10->value(), Money(), ui->AdvEdit1->value(), ui->AdvEdit2->value(), ui->AdvEdit7->value()};
}

void TF_sf::recompute()
{
    showSplit(tenders(), {ui->AdvEdit8, ui->AdvEdit4, ui->AdvEdit5, ui->AdvEdit6});
}

void TF_sf::Button1Click()
{
    normalise({ui->AdvEdit10, ui->AdvEdit1, ui->AdvEdit2, ui->AdvEdit7});
    // Arrears add to what the member owes: the same right as the sale's combined window.
    const bool mayLeaveArrears = data::RightAllowed(data::session().ConsumeRights, data::rights::ConsumeOnAccount);
    // checkPayment also zeroes the card. A shortfall is refused without the on-account right;
    // otherwise it comes back as the arrears question to be confirmed before accepting.
    if (settle(checkPayment(tenders(), mayLeaveArrears)))
        accept();
}

data::Settlement TF_sf::settlement() const
{
    data::Settlement r = settlementOf(tenders());
    // The amounts come from the same split the screen showed; the remark is added on top.
    r.remark = ui->AdvEdit9->text();
    return r;
}

} // namespace kv::pos
