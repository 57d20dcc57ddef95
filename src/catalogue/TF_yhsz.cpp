/*
 * Sets the promotion type and value of one work row. The combo index picks type 0, 1 (a rate) or 2
 * (a money value). ComboBox1Change hands the field, its label, the type and ListPrice to
 * schemewin::setPromotionValue and enables the field for types other than 0. save turns the choice
 * into PromotionValues and rewrites row m_tag for the current operator.
 */
#include "catalogue/TF_yhsz.h"
#include "ui_TF_yhsz.h"
#include "catalogue/SchemeWindows.h"
#include "data/Session.h"
#include "widgets/RunSave.h"

namespace kv::catalogue {

TF_yhsz::TF_yhsz(QWidget *parent) : EditorDialog(parent), ui(std::make_unique<Ui::TF_yhsz>())
{
    ui->setupUi(this);
    widgets::setFieldKeys(this, {{promotions::field::Rate, ui->Edit1}});
    ui->ComboBox1->addItems(promotions::typeChoices());
    connect(ui->ComboBox1, &QComboBox::currentIndexChanged, this, &TF_yhsz::ComboBox1Change);
    connect(ui->Button2, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->Edit1, &QLineEdit::returnPressed, this, &TF_yhsz::save);
    setFieldOrder({ui->ComboBox1}, ui->Button1);
    ComboBox1Change();
}

TF_yhsz::~TF_yhsz() = default;

void TF_yhsz::setRow(const PromotionWorkRow &row)
{
    m_tag = row.id;
    ui->Label2->setText(row.C_Name);
    // Types outside 0..2 fall back to 0, so a stored -1 opens as type 0 with the field disabled.
    const int type = row.Promotions_Type >= 0 && row.Promotions_Type <= 2 ? row.Promotions_Type : 0;
    ui->ComboBox1->setCurrentIndex(type);
    // Run directly because setting an index equal to the current one raises no
    // currentIndexChanged.
    ComboBox1Change();
    if (type == 1)
        ui->Edit1->setText(row.Promotions_dzl.toString());
    else if (type == 2)
        ui->Edit1->setText(row.Promotions_Money.toEditText(2));
}

void TF_yhsz::ComboBox1Change()
{
    const int type = ui->ComboBox1->currentIndex();
    schemewin::setPromotionValue(*ui->Edit1, *ui->Label5, type, ListPrice);
    // Enabled after setPromotionValue has filled the field for the type.
    ui->Edit1->setEnabled(type != 0);
}

void TF_yhsz::save()
{
    const int type = ui->ComboBox1->currentIndex();
    const QString op = data::session().CurrentUser;
    if (widgets::runSave(
            [&](data::Tx &) {
                // Built inside the runSave callback, so anything raised while converting the text
                // takes the same path as the save itself.
                const PromotionValues v = promotions::values(type, ui->Edit1->text(), ListPrice, promotions::field::Rate);
                promotions::updateWorkRow(m_tag, op, ui->ComboBox1->currentText(), v);
            },
            this))
        accept();
}

} // namespace kv::catalogue
