/*
 * Edits how many units a sale takes from one product package row. setPackage fills the labels and
 * the two count fields, and save writes the typed count with the shown remaining count in one
 * transaction through sale::saveProductPackage. The returned pick is kept for pick(), and the
 * dialog accepts only when that write succeeds.
 */
#include "pos/TF_Consumption_tccp.h"
#include "ui_TF_Consumption_tccp.h"
#include "pos/SaleStore.h"
#include "widgets/RunSave.h"
#include <QIntValidator>

namespace kv::pos {

TF_Consumption_tccp::TF_Consumption_tccp(QWidget *parent)
    : EditorDialog(parent), ui(std::make_unique<Ui::TF_Consumption_tccp>())
{
    ui->setupUi(this);
    widgets::setFieldKeys(this, {{sale::field::Count, ui->AdvEdit2}});
    // The validator limits typing to integers from 0 to 1000000; an empty field still reads as 0
    // in save.
    ui->AdvEdit2->setValidator(new QIntValidator(0, 1000000, ui->AdvEdit2));
    connect(ui->Button2, &QPushButton::clicked, this, &QDialog::reject);
    setFieldOrder({ui->AdvEdit2}, ui->Button1);
    ui->AdvEdit2->setFocus();
}

TF_Consumption_tccp::~TF_Consumption_tccp() = default;

void TF_Consumption_tccp::setPackage(int rowId, const QString &code, const QString &name, Money unitPrice,
                                     int remaining, int count)
{
    Tag = rowId;
    ui->Label2->setText(code);
    ui->Label4->setText(name);
    ui->Label6->setText(unitPrice.toString(2) + QStringLiteral("元"));
    ui->Label8->setText(QString::number(remaining) + QStringLiteral("次"));
    // save reads the remaining count back from this field, not from a member, so it must hold the
    // number as plain digits.
    ui->AdvEdit1->setText(QString::number(remaining));
    ui->AdvEdit2->setText(QString::number(count));
}

void TF_Consumption_tccp::save()
{
    const int count = ui->AdvEdit2->text().toInt();
    const int remaining = ui->AdvEdit1->text().toInt();
    // When runSave reports failure the dialog stays open and m_pick keeps whatever it held before.
    if (widgets::runSave([&](data::Tx &tx) { m_pick = sale::saveProductPackage(tx, Tag, count, remaining); }, this))
        accept();
}

} // namespace kv::pos
