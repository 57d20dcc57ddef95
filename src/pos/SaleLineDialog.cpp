/*
 * Drives a sale line editor in add or modify mode. setUp wires the fields, setItem with
 * setPriceData or setModify fills them, load and save run through the EditorDialog flow, and done
 * settles the commission group's pending lines. A rate edit sets price = rate × list price, and a
 * price or count edit sets amount = price × count. The group's owner, set in setItem, is what
 * every pending-line call acts on.
 */
#include "pos/SaleLineDialog.h"
#include "data/DbError.h"
#include "data/Session.h"
#include "data/TDM.h"
#include "widgets/ErrorBox.h"
#include "widgets/MoneyEdit.h"
#include "widgets/RunSave.h"
#include <QAbstractButton>
#include <QDoubleValidator>
#include <QLabel>
#include <QLineEdit>

namespace kv::pos {

namespace {
QString priceText(Money m)
{
    return m.toString(2) + QStringLiteral("元");
}
} // namespace

SaleLineDialog::SaleLineDialog(QWidget *parent, sale::Kind kind) : EditorDialog(parent), m_kind(kind) {}

void SaleLineDialog::setUp(const Fields &fields, const CommissionGroup::Widgets &g, QAbstractButton *saveButton,
                           QAbstractButton *cancel, const QString &modifyTitle, bool mayChangePrice)
{
    f = fields;
    m_modifyTitle = modifyTitle;
    m_group = new CommissionGroup(this, g);
    widgets::setFieldKeys(this, {{sale::field::Count, f.count}, {sale::field::Staff, g.staff}});
    for (QLineEdit *e : {f.rate, f.count}) {
        // Rate and count accept 0 to 1e9 with up to four decimals, in standard notation so no
        // exponent can be typed.
        auto *v = new QDoubleValidator(0, 1e9, 4, e);
        v->setNotation(QDoubleValidator::StandardNotation);
        e->setValidator(v);
    }
    // Without the right to change the price, the rate is locked too, because a rate edit rewrites
    // the price.
    f.rate->setReadOnly(!mayChangePrice);
    f.price->setReadOnly(!mayChangePrice);
    connect(f.rate, &QLineEdit::textChanged, this, &SaleLineDialog::rateChanged);
    connect(f.price, &QLineEdit::textChanged, this, &SaleLineDialog::recompute);
    connect(f.count, &QLineEdit::textChanged, this, &SaleLineDialog::recompute);
    connect(cancel, &QAbstractButton::clicked, this, &QDialog::reject);
    setFieldOrder({f.rate, f.price, f.count}, saveButton);
}

void SaleLineDialog::setItem(const QString &code, const QString &name, Money listPrice)
{
    f.code->setText(code);
    f.name->setText(name);
    f.listPrice->setText(priceText(listPrice));
    ListPrice = listPrice;
    m_group->setOwner({data::session().CurrentUser, m_kind, code, 0});
}

void SaleLineDialog::setPriceData(const sale::ItemPrice &p)
{
    f.price->setValue(p.price);
    f.promotion->setText(p.promotion);
    f.rate->setText(p.rate.toEditText());
}

void SaleLineDialog::setModify(int lineId, Money price, Money count, const QString &promotion)
{
    Tag = lineId;
    setWindowTitle(m_modifyTitle);
    f.price->setValue(price);
    f.count->setText(count.toEditText(0));
    f.promotion->setText(promotion);
    // Reopening the kept lines before the reload lets the group show this line's existing
    // commissions as pending lines again.
    sale::reopenKept(m_group->owner());
    m_group->reload();
}

void SaleLineDialog::load()
{
    // Leftovers of an editor that never closed.
    if (Tag == 0)
        sale::dropPending(m_group->owner());
    m_group->reload();
}

void SaleLineDialog::rateChanged()
{
    // Only a change signals: a rate left at the starting 1.00 keeps the price given (a
    // fixed promotional price).
    f.price->setValue(Money::fromText(f.rate->text()) * ListPrice);
    recompute();
}

// Example: a rate of 0.85 on a list price of 100.00 sets the price to 85.00, and a count of 2 then
// gives an amount of 170.00.
void SaleLineDialog::recompute()
{
    f.amount->setValue(f.price->value() * Money::fromText(f.count->text()));
}

void SaleLineDialog::save()
{
    sale::LineInput line;
    line.id = Tag;
    line.itemId = f.code->text();
    line.name = f.name->text();
    line.price = f.price->value();
    line.count = Money::fromText(f.count->text());
    // below is true only when a data module exists and its Stock parameter is set; saveLine takes
    // it as its last argument.
    const bool below = data::dm() && data::dm()->SystemParams.Stock;
    // accept is reached only when runSave reports success, so a failed save leaves the editor open
    // with its inputs.
    if (widgets::runSave([&](data::Tx &) { sale::saveLine(m_group->owner(), line, below); }, this))
        accept();
}

void SaleLineDialog::done(int r)
{
    // Runs on both accept and reject: a modified line keeps its pending commission lines and an
    // added one drops them. guarded reports an error but still lets the close go on.
    widgets::guarded(this, [&] {
        if (Tag != 0)
            sale::keepPending(m_group->owner());
        else
            sale::dropPending(m_group->owner());
    });
    EditorDialog::done(r);
}

} // namespace kv::pos
