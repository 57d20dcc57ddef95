/*
 * Edits one product in a dialog that either adds or modifies. The constructor sets the price
 * validators and the Enter order, and hides the purchase price from operators without the right to
 * see costs. load caps the text edits at their column widths, fills the unit and size drop-downs,
 * and proposes the next code in add mode. record() gathers the form into a ProductRecord and
 * save() writes it in a transaction. It then accepts or, in add mode with continue ticked, clears
 * the form through clearForNext and stays open.
 */
#include "catalogue/TF_B_Product_Add.h"
#include "ui_TF_B_Product_Add.h"
#include "catalogue/ProductStore.h"
#include "data/DbError.h"
#include "data/ListSql.h"
#include "data/Session.h"
#include "stock/StockStore.h"
#include "util/Dialogs.h"
#include "widgets/CategoryPanels.h"
#include "widgets/ColumnEdits.h"
#include "widgets/RunSave.h"
#include <QRegularExpressionValidator>

namespace kv::catalogue {

namespace {
void fillPickList(QComboBox *c, const QStringList &items)
{
    // The text being typed survives the refill: it is kept, the list is replaced, the selection is
    // cleared with index -1 so no entry overrides it, and the text is put back. A unit typed as
    // "箱" stays "箱" even when the new list lacks it.
    const QString text = c->currentText();
    c->clear();
    c->addItems(items);
    c->setCurrentIndex(-1);
    c->setEditText(text);
}

// Two decimals are typed; up to four are kept, as the database stores them.
void priceEdit(QLineEdit *e)
{
    // Allows up to thirteen digits before the point and four after: "12.3456" is accepted, while
    // "12.34567" is refused as it is typed.
    e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("^\\d{0,13}(\\.\\d{0,4})?$")), e));
}
} // namespace

TF_B_Product_Add::TF_B_Product_Add(QWidget *parent) : EditorDialog(parent), ui(std::make_unique<Ui::TF_B_Product_Add>())
{
    ui->setupUi(this);
    widgets::setFieldKeys(this, {{products::field::Code, ui->AdvEdit1},
                                 {products::field::Name, ui->AdvEdit2},
                                 {products::field::Category, ui->AdvEditBtn1}});
    ui->AdvComboBox2->setEditText(QString());
    ui->AdvComboBox3->setEditText(QString());
    priceEdit(ui->AdvEdit4);
    priceEdit(ui->AdvEdit5);
    connect(ui->Button2, &QPushButton::clicked, this, &QDialog::reject);
    // Without the right to see costs the purchase price is neither shown nor written.
    m_withholdCost = !stock::showsCost();
    if (m_withholdCost) {
        ui->Label7->hide();
        ui->AdvEdit4->hide();
        ui->AdvEdit4->clear();
    }
    // The hidden purchase price is left out of the Enter order, so focus never lands on it.
    QList<QWidget *> order{ui->AdvEdit1, ui->AdvEdit2, ui->AdvEdit3, ui->AdvComboBox2, ui->AdvComboBox3};
    if (!m_withholdCost)
        order << ui->AdvEdit4;
    order << ui->AdvEdit5 << ui->AdvEdit6;
    setFieldOrder(order, ui->Button1);
    ui->AdvEdit1->setFocus();
}

TF_B_Product_Add::~TF_B_Product_Add() = default;

void TF_B_Product_Add::copyTree(const QTreeWidget *tree)
{
    ui->AdvEditBtn1->copyTree(tree);
}

void TF_B_Product_Add::setModify(const ProductRecord &p, const QString &categoryText)
{
    m_mode = data::SaveMode::Modify;
    setWindowTitle(QStringLiteral("修改产品信息"));
    // The picker gets both the shown category name and the stored category code.
    ui->AdvEditBtn1->setCategory(categoryText, p.Product_Lb);
    ui->AdvEdit1->setText(p.P_ID);
    ui->AdvEdit1->setEnabled(false);
    ui->AdvEdit2->setText(p.P_Name);
    ui->AdvEdit3->setText(p.P_TM);
    if (!m_withholdCost)
        ui->AdvEdit4->setText(p.P_P_Price.toEditText());
    ui->AdvEdit5->setText(p.P_S_Price.toEditText());
    ui->AdvComboBox2->setEditText(p.P_Unit);
    ui->AdvComboBox3->setEditText(p.P_Specification);
    ui->AdvEdit6->setText(p.P_BZ);
    (p.disabled ? ui->RadioButton2 : ui->RadioButton1)->setChecked(true);
    ui->CheckBox3->setChecked(false);
    ui->CheckBox3->hide();
    ui->AdvEdit2->setFocus();
}

void TF_B_Product_Add::load()
{
    // A text longer than its column is cut as it is typed rather than refused by the save.
    widgets::applyColumnWidths(QStringLiteral("Product"),
                               {{ui->AdvEdit1, "P_ID"},
                                {ui->AdvEdit2, "P_Name"},
                                {ui->AdvEdit3, "P_TM"},
                                {ui->AdvComboBox2->lineEdit(), "p_unit"},
                                {ui->AdvComboBox3->lineEdit(), "P_Specification"},
                                {ui->AdvEdit6, "p_bz"}});
    const QStringList units = products::units();
    const QStringList specs = products::specifications();
    if (!isModify())
        ui->AdvEdit1->setText(data::nextCode("Product", "P_ID"));
    fillPickList(ui->AdvComboBox2, units);
    fillPickList(ui->AdvComboBox3, specs);
}

ProductRecord TF_B_Product_Add::record() const
{
    ProductRecord p;
    p.P_ID = ui->AdvEdit1->text();
    p.P_Name = ui->AdvEdit2->text();
    p.P_TM = ui->AdvEdit3->text();
    // A category is written only when the picker shows a name; if its text is cleared, the product
    // gets no category even if a code was chosen earlier.
    p.Product_Lb = ui->AdvEditBtn1->categoryText().isEmpty() ? QString() : ui->AdvEditBtn1->categoryCode();
    p.P_Unit = ui->AdvComboBox2->currentText();
    p.P_Specification = ui->AdvComboBox3->currentText();
    // With costs withheld, P_P_Price stays unset and keepPurchasePrice is set on the record
    // instead.
    p.keepPurchasePrice = m_withholdCost;
    if (!m_withholdCost)
        p.P_P_Price = Money::fromText(ui->AdvEdit4->text());
    p.P_S_Price = Money::fromText(ui->AdvEdit5->text());
    p.disabled = ui->RadioButton2->isChecked();
    p.P_BZ = ui->AdvEdit6->text();
    return p;
}

void TF_B_Product_Add::save()
{
    const ProductRecord p = record();
    if (!widgets::runSave([&](data::Tx &tx) { products::save(tx, p, m_mode, data::session().CurrentUser); }, this))
        return;
    ++m_saved;
    // The check box is cleared and hidden in modify mode, so only adds can continue.
    if (!isModify() && ui->CheckBox3->isChecked()) {
        clearForNext();
        if (onSavedAndContinued)
            onSavedAndContinued(p.P_ID.trimmed());
        return;
    }
    accept();
}

void TF_B_Product_Add::clearForNext()
{
    ui->AdvEdit2->clear();
    ui->AdvEdit3->clear();
    ui->AdvComboBox2->setEditText(QString());
    ui->AdvComboBox3->setEditText(QString());
    if (!m_withholdCost)
        ui->AdvEdit4->setText(QStringLiteral("0.00"));
    ui->AdvEdit5->setText(QStringLiteral("0.00"));
    ui->AdvEdit6->clear();
    ui->RadioButton1->setChecked(true);
    // The code is cleared last, just before prepare() proposes the next one; a proposed code is
    // selected so that typing over it replaces it.
    ui->AdvEdit1->clear();
    ui->AdvEdit1->setFocus();
    if (!prepare())
        return; // nothing proposed: the operator types the code
    ui->AdvEdit1->selectAll();
}

} // namespace kv::catalogue
