/*
 * Sets the commission type and value of one work row. The combo index picks type 0, 1 (percent) or
 * 2 (money). ComboBox1Change enables the value field and shows its unit. save turns the choice
 * into CommissionValues against ListPrice and rewrites row m_tag for the current operator.
 */
#include "catalogue/TF_tcsz.h"
#include "ui_TF_tcsz.h"
#include "catalogue/EditFields.h"
#include "data/Session.h"
#include "widgets/RunSave.h"

namespace kv::catalogue {

TF_tcsz::TF_tcsz(QWidget *parent) : EditorDialog(parent), ui(std::make_unique<Ui::TF_tcsz>())
{
    ui->setupUi(this);
    ui->ComboBox1->addItems(commission::typeChoices());
    fields::signedValue(ui->Edit1);
    connect(ui->ComboBox1, &QComboBox::currentIndexChanged, this, &TF_tcsz::ComboBox1Change);
    connect(ui->Button2, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->Edit1, &QLineEdit::returnPressed, this, &TF_tcsz::save);
    setFieldOrder({ui->ComboBox1}, ui->Button1);
    ComboBox1Change();
}

TF_tcsz::~TF_tcsz() = default;

void TF_tcsz::setRow(const CommissionWorkRow &row)
{
    m_tag = row.id;
    ui->Label2->setText(row.Staff_LB);
    // Types outside 0..2 fall back to 0, so a stored 5 opens as type 0 with the value field
    // disabled.
    const int type = row.Deduct_Type >= 0 && row.Deduct_Type <= 2 ? row.Deduct_Type : 0;
    ui->ComboBox1->setCurrentIndex(type);
    // Run directly because setting an index equal to the current one raises no
    // currentIndexChanged.
    ComboBox1Change();
    if (type == 1)
        ui->Edit1->setText(row.Deduct_Proportion.toString());
    else if (type == 2)
        ui->Edit1->setText(row.Deduct_Money.toString());
}

void TF_tcsz::ComboBox1Change()
{
    const int type = ui->ComboBox1->currentIndex();
    ui->Edit1->setEnabled(type != 0);
    ui->Label5->setText(type == 1 ? QStringLiteral("%") : type == 2 ? QStringLiteral("元") : QString());
}

void TF_tcsz::save()
{
    const int type = ui->ComboBox1->currentIndex();
    // ListPrice has to be set by the opener before saving.
    const CommissionValues v = commission::values(type, ui->Edit1->text(), ListPrice);
    const QString op = data::session().CurrentUser;
    if (widgets::runSave([&](data::Tx &) { commission::updateWorkRow(m_tag, op, ui->ComboBox1->currentText(), v); }, this))
        accept();
}

} // namespace kv::catalogue
