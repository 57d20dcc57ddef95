/*
 * Editor for one brand/model row. It starts in add mode; setModify switches it to modify and
 * records the old key, which goes to beds::save with the record. save runs in runSave's
 * transaction, keeps the trimmed text for the list to locate, then accepts.
 */
#include "catalogue/TF_B_Bed_Add.h"
#include "catalogue/BedStore.h"
#include "ui_TF_B_Bed_Add.h"
#include "widgets/RunSave.h"

namespace kv::catalogue {

TF_B_Bed_Add::TF_B_Bed_Add(QWidget *parent) : EditorDialog(parent), ui(std::make_unique<Ui::TF_B_Bed_Add>())
{
    ui->setupUi(this);
    // Store refusals keyed to the model field point at AdvEdit1.
    widgets::setFieldKeys(this, {{beds::field::Model, ui->AdvEdit1}});
    connect(ui->Button2, &QPushButton::clicked, this, &QDialog::reject);
    // Enter in the remark, the last field, saves.
    setFieldOrder({ui->AdvEdit1, ui->AdvEdit2}, ui->Button1, LastField::LastSaves);
    ui->AdvEdit1->setFocus();
}

TF_B_Bed_Add::~TF_B_Bed_Add() = default;

void TF_B_Bed_Add::setModify(const BedRecord &b)
{
    m_mode = data::SaveMode::Modify;
    m_oldKey = b.Bed_id;
    setWindowTitle(QStringLiteral("修改品牌车型"));
    ui->AdvEdit1->setText(b.Bed_id);
    ui->AdvEdit2->setText(b.Bed_bz);
}

void TF_B_Bed_Add::save()
{
    const BedRecord b{ui->AdvEdit1->text(), ui->AdvEdit2->text()};
    // A false result from runSave returns before accept, so the dialog stays open with the input
    // kept.
    if (!widgets::runSave([&](data::Tx &tx) { beds::save(tx, b, m_mode, m_oldKey); }, this))
        return;
    m_saved = b.Bed_id.trimmed();
    accept();
}

} // namespace kv::catalogue
