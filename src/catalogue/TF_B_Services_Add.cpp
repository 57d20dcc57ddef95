/*
 * Adds or modifies one service record. The opener calls copyTree and, for modify, setModify before
 * prepare; load proposes the next S_ID in add mode only. record gathers the fields, and save
 * stores them through runSave. After a save the dialog either accepts or, in add mode with
 * CheckBox3 ticked, clears itself for the next entry and reports the saved code through
 * onSavedAndContinued. m_saved counts every successful save across those continues.
 */
#include "catalogue/TF_B_Services_Add.h"
#include "ui_TF_B_Services_Add.h"
#include "catalogue/EditFields.h"
#include "data/ListSql.h"
#include "widgets/CategoryPanels.h"
#include "widgets/RunSave.h"

namespace kv::catalogue {

TF_B_Services_Add::TF_B_Services_Add(QWidget *parent)
    : EditorDialog(parent), ui(std::make_unique<Ui::TF_B_Services_Add>())
{
    ui->setupUi(this);
    widgets::setFieldKeys(this, {{services::field::Code, ui->AdvEdit1},
                                 {services::field::Name, ui->AdvEdit2},
                                 {services::field::Category, ui->AdvEditBtn1}});
    // Price accepts money, while time and both day counts accept whole numbers only.
    fields::money(ui->AdvEdit3);
    fields::whole(ui->AdvEdit4);
    fields::whole(ui->AdvEdit6);
    fields::whole(ui->AdvEdit7);
    connect(ui->Button2, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->CheckBox1, &QCheckBox::toggled, this, &TF_B_Services_Add::followBoxes);
    connect(ui->CheckBox2, &QCheckBox::toggled, this, &TF_B_Services_Add::followBoxes);
    setFieldOrder({ui->AdvEdit1, ui->AdvEdit2, ui->AdvEditBtn1, ui->AdvEdit3, ui->AdvEdit4, ui->AdvEdit5}, ui->Button1);
    // Run once so the two day rows start enabled or disabled to match their boxes, since toggled
    // fires only on a change.
    followBoxes();
    ui->AdvEdit1->setFocus();
}

TF_B_Services_Add::~TF_B_Services_Add() = default;

void TF_B_Services_Add::followBoxes()
{
    // The return-visit row is enabled only while CheckBox1 is ticked; the loop after it does the
    // same for the care-cycle row and CheckBox2.
    for (QWidget *w : {static_cast<QWidget *>(ui->Label9), static_cast<QWidget *>(ui->AdvEdit6),
                       static_cast<QWidget *>(ui->Label10)})
        w->setEnabled(ui->CheckBox1->isChecked());
    for (QWidget *w : {static_cast<QWidget *>(ui->Label11), static_cast<QWidget *>(ui->AdvEdit7),
                       static_cast<QWidget *>(ui->Label12)})
        w->setEnabled(ui->CheckBox2->isChecked());
}

void TF_B_Services_Add::copyTree(const QTreeWidget *tree)
{
    ui->AdvEditBtn1->copyTree(tree);
}

void TF_B_Services_Add::setModify(const ServiceRecord &s, const QString &categoryText)
{
    m_mode = data::SaveMode::Modify;
    setWindowTitle(QStringLiteral("修改服务项目"));
    ui->AdvEdit1->setText(s.S_ID);
    // In modify mode the code is locked because it identifies the record being changed.
    ui->AdvEdit1->setEnabled(false);
    ui->AdvEdit2->setText(s.S_Name);
    ui->AdvEditBtn1->setCategory(categoryText, s.Services_Lb);
    ui->AdvEdit3->setText(s.S_Price.toString(2));
    ui->AdvEdit4->setText(QString::number(s.S_Time));
    ui->AdvEdit5->setText(s.S_Bz);
    (s.disabled ? ui->RadioButton2 : ui->RadioButton1)->setChecked(true);
    // A stored 0 leaves the box unticked; for example S_HF 30 ticks it and shows 30.
    ui->CheckBox1->setChecked(s.S_HF != 0);
    ui->AdvEdit6->setText(QString::number(s.S_HF));
    ui->CheckBox2->setChecked(s.S_Hlzq != 0);
    ui->AdvEdit7->setText(QString::number(s.S_Hlzq));
    // Continuing after a save applies to add mode only, so the box is cleared and hidden here.
    ui->CheckBox3->setChecked(false);
    ui->CheckBox3->hide();
    ui->AdvEdit2->setFocus();
}

void TF_B_Services_Add::load()
{
    // In modify mode the record's own code is kept.
    if (!isModify())
        ui->AdvEdit1->setText(data::nextCode("Services", "S_ID"));
}

ServiceRecord TF_B_Services_Add::record() const
{
    ServiceRecord s;
    s.S_ID = ui->AdvEdit1->text();
    s.S_Name = ui->AdvEdit2->text();
    // An empty category text saves no category code, even if the picker still holds one.
    s.Services_Lb = ui->AdvEditBtn1->categoryText().isEmpty() ? QString() : ui->AdvEditBtn1->categoryCode();
    s.S_Price = Money::fromText(ui->AdvEdit3->text());
    s.S_Time = fields::wholeValue(ui->AdvEdit4);
    s.S_Bz = ui->AdvEdit5->text();
    s.disabled = ui->RadioButton2->isChecked();
    // An unticked box saves no days, whatever its field shows.
    s.S_HF = ui->CheckBox1->isChecked() ? fields::wholeValue(ui->AdvEdit6) : 0;
    s.S_Hlzq = ui->CheckBox2->isChecked() ? fields::wholeValue(ui->AdvEdit7) : 0;
    return s;
}

void TF_B_Services_Add::save()
{
    const ServiceRecord s = record();
    if (!widgets::runSave([&](data::Tx &tx) { services::save(tx, s, m_mode); }, this))
        return;
    // Counted before the continue branch, so the opener can see that rows were saved even if the
    // dialog is later cancelled.
    ++m_saved;
    if (!isModify() && ui->CheckBox3->isChecked()) {
        clearForNext();
        if (onSavedAndContinued)
            onSavedAndContinued(s.S_ID.trimmed());
        return;
    }
    accept();
}

void TF_B_Services_Add::clearForNext()
{
    ui->AdvEdit2->clear();
    ui->AdvEdit5->clear();
    // Resets the fields to their defaults; the category is left as chosen, so consecutive entries
    // can share it.
    ui->AdvEdit3->setText(QStringLiteral("0.00"));
    ui->AdvEdit4->setText(QStringLiteral("0"));
    ui->AdvEdit6->setText(QStringLiteral("0"));
    ui->AdvEdit7->setText(QStringLiteral("0"));
    ui->CheckBox1->setChecked(false);
    ui->CheckBox2->setChecked(false);
    ui->RadioButton1->setChecked(true);
    // The code is cleared and prepare runs again; when it succeeds the new code is selected so
    // typing replaces it.
    ui->AdvEdit1->clear();
    ui->AdvEdit1->setFocus();
    if (prepare())
        ui->AdvEdit1->selectAll();
}

} // namespace kv::catalogue
