/*
 * Edits one member card type in a dialog that either adds or modifies, and closes after a
 * successful save. The constructor binds the edits to the store's field keys, sets money and rate
 * input on the amount fields, and sets an Enter order that ends in a save. setModify switches to
 * modify mode and fills the form from a record, and load proposes the next code only in add mode.
 * save builds a CardTypeRecord from the form and writes it inside runSave, accepting only on
 * success.
 */
#include "catalogue/TF_B_Member_Type_Add.h"
#include "ui_TF_B_Member_Type_Add.h"
#include "catalogue/EditFields.h"
#include "data/ListSql.h"
#include "widgets/RunSave.h"

namespace kv::catalogue {

TF_B_Member_Type_Add::TF_B_Member_Type_Add(QWidget *parent)
    : EditorDialog(parent), ui(std::make_unique<Ui::TF_B_Member_Type_Add>())
{
    ui->setupUi(this);
    widgets::setFieldKeys(this, {{cardtypes::field::Code, ui->AdvEdit7},
                                 {cardtypes::field::Name, ui->AdvEdit1},
                                 {cardtypes::field::ServiceRate, ui->AdvEdit4},
                                 {cardtypes::field::ProductRate, ui->AdvEdit5}});
    fields::money(ui->AdvEdit2);
    fields::money(ui->AdvEdit3);
    fields::rate(ui->AdvEdit4);
    fields::rate(ui->AdvEdit5);
    connect(ui->Button2, &QPushButton::clicked, this, &QDialog::reject);
    // Enter in the remark, the last field, saves.
    setFieldOrder({ui->AdvEdit7, ui->AdvEdit1, ui->AdvEdit2, ui->AdvEdit3, ui->AdvEdit4, ui->AdvEdit5, ui->AdvEdit6}, ui->Button1,
                  LastField::LastSaves);
    ui->AdvEdit7->setFocus();
}

TF_B_Member_Type_Add::~TF_B_Member_Type_Add() = default;

void TF_B_Member_Type_Add::setModify(const CardTypeRecord &t)
{
    m_mode = data::SaveMode::Modify;
    setWindowTitle(QStringLiteral("修改会员卡类型"));
    ui->AdvEdit7->setText(t.id);
    // The code is the record's key, so in modify mode it is shown but cannot be edited, and focus
    // moves to the name instead.
    ui->AdvEdit7->setEnabled(false);
    ui->AdvEdit1->setText(t.Card_Name);
    // Amounts are shown with two decimals, and the two rates below with three.
    ui->AdvEdit2->setText(t.Card_Money.toString(2));
    ui->AdvEdit3->setText(t.Card_Price.toString(2));
    ui->AdvEdit4->setText(t.Services_DZL.toString(3));
    ui->AdvEdit5->setText(t.Product_DZL.toString(3));
    ui->AdvEdit6->setText(t.Card_BZ);
    (t.disabled ? ui->RadioButton2 : ui->RadioButton1)->setChecked(true);
    ui->AdvEdit1->setFocus();
}

void TF_B_Member_Type_Add::load()
{
    if (!isModify())
        ui->AdvEdit7->setText(data::nextCode("Card_Type", "ID"));
}

QString TF_B_Member_Type_Add::savedCode() const
{
    return ui->AdvEdit7->text().trimmed();
}

QString TF_B_Member_Type_Add::savedName() const
{
    return ui->AdvEdit1->text().trimmed();
}

void TF_B_Member_Type_Add::save()
{
    CardTypeRecord t;
    t.id = ui->AdvEdit7->text();
    t.Card_Name = ui->AdvEdit1->text();
    t.Card_Money = Money::fromText(ui->AdvEdit2->text());
    t.Card_Price = Money::fromText(ui->AdvEdit3->text());
    // An empty or unreadable rate counts as above 1 and is refused.
    if (!cardtypes::parseRate(ui->AdvEdit4->text(), t.Services_DZL))
        t.Services_DZL = Money::fromInt(2);
    if (!cardtypes::parseRate(ui->AdvEdit5->text(), t.Product_DZL))
        t.Product_DZL = Money::fromInt(2);
    t.Card_BZ = ui->AdvEdit6->text();
    t.disabled = ui->RadioButton2->isChecked();
    // The record is written inside a transaction run by runSave. The dialog accepts only when
    // runSave reports success; otherwise it stays open with the form as typed.
    if (widgets::runSave([&](data::Tx &tx) { cardtypes::save(tx, t, m_mode); }, this))
        accept();
}

} // namespace kv::catalogue
