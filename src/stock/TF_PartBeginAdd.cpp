/*
 * An opening-stock entry dialog for one product whose quantity, price and stock value are kept
 * consistent by two slots: AdvEdit1Change sets value = quantity × price, and AdvEdit3Exit sets
 * price = value ÷ quantity. save writes the quantity and price through opening::save inside
 * runSave. m_storedPrice carries a withheld price; while it is set, neither slot recalculates and
 * save uses it, and any edit of the price or value clears it.
 */
#include "stock/TF_PartBeginAdd.h"
#include "stock/StockStore.h"
#include "ui_TF_PartBeginAdd.h"
#include "widgets/RunSave.h"
#include "widgets/WaitCursor.h"
#include <QApplication>
#include <QRegularExpressionValidator>

namespace kv::stock {

namespace {
// Allows up to 12 integer digits and n decimals, with no sign; with n = 3, '1.250' passes but
// '1.2500' does not.
void decimals(QLineEdit *e, int n)
{
    e->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("^\\d{0,12}(\\.\\d{0,%1})?$").arg(n)), e));
}
} // namespace

TF_PartBeginAdd::TF_PartBeginAdd(QWidget *parent) : EditorDialog(parent), ui(std::make_unique<Ui::TF_PartBeginAdd>())
{
    ui->setupUi(this);
    decimals(ui->AdvEdit1, 3);
    decimals(ui->AdvEdit2, 2);
    decimals(ui->AdvEdit3, 2);
    connect(ui->AdvEdit1, &QLineEdit::textEdited, this, &TF_PartBeginAdd::AdvEdit1Change);
    for (QLineEdit *e : {ui->AdvEdit2, ui->AdvEdit3})
        connect(e, &QLineEdit::textEdited, this, [this] { m_storedPrice.reset(); });
    connect(ui->AdvEdit2, &QLineEdit::textEdited, this, &TF_PartBeginAdd::AdvEdit1Change);
    // editingFinished also fires when focus leaves the field without a change, so leaving the
    // value field recomputes the price from it.
    connect(ui->AdvEdit3, &QLineEdit::editingFinished, this, &TF_PartBeginAdd::AdvEdit3Exit);
    connect(ui->Button2, &QPushButton::clicked, this, &QDialog::reject);
    setFieldOrder({ui->AdvEdit1, ui->AdvEdit2, ui->AdvEdit3}, ui->Button1);
}

TF_PartBeginAdd::~TF_PartBeginAdd() = default;

void TF_PartBeginAdd::setEntry(const QString &code, Money quantity, Money price, Money value)
{
    m_code = code;
    // setText does not emit textEdited, so loading values neither recalculates nor clears a
    // withheld price.
    ui->AdvEdit1->setText(quantity.toString(3));
    ui->AdvEdit2->setText(price.toString(2));
    ui->AdvEdit3->setText(value.toString(2));
    ui->AdvEdit1->setFocus();
    ui->AdvEdit1->selectAll();
}

void TF_PartBeginAdd::setHiddenEntry(const QString &code, Money quantity, Money stored)
{
    setEntry(code, quantity, Money(), Money());
    ui->AdvEdit2->clear();
    ui->AdvEdit3->clear();
    m_storedPrice = stored;
}

void TF_PartBeginAdd::AdvEdit1Change()
{
    // The value of a withheld price would show the price.
    if (m_storedPrice)
        return;
    const Money q = Money::fromText(ui->AdvEdit1->text());
    const Money p = Money::fromText(ui->AdvEdit2->text());
    // Quantity 8 and price 12.50 give a value of 100.00.
    ui->AdvEdit3->setText((q * p).toString(2));
}

void TF_PartBeginAdd::AdvEdit3Exit()
{
    const Money q = Money::fromText(ui->AdvEdit1->text());
    if (q.isZero() || m_storedPrice)
        return;
    // A value of 100.00 over a quantity of 8 sets the price to 12.50; a zero quantity is skipped
    // above, so there is never a division by zero.
    ui->AdvEdit2->setText((Money::fromText(ui->AdvEdit3->text()) / q).toString(2));
}

void TF_PartBeginAdd::save()
{
    const Money q = Money::fromText(ui->AdvEdit1->text());
    const Money p = m_storedPrice ? *m_storedPrice : Money::fromText(ui->AdvEdit2->text());
    widgets::WaitCursor wait;
    const DocumentStamp stamp = DocumentStamp::at(QDateTime::currentDateTime());
    const bool saved = widgets::runSave([&](data::Tx &tx) { opening::save(tx, m_code, q, p, stamp); }, this);
    wait.restore();
    if (saved)
        accept();
}

} // namespace kv::stock
