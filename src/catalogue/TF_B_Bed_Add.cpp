#include "catalogue/TF_B_Bed_Add.h"
#include "catalogue/BedStore.h"
#include "ui_TF_B_Bed_Add.h"
#include "widgets/RunSave.h"
#include <QKeyEvent>

namespace kv::catalogue {

TF_B_Bed_Add::TF_B_Bed_Add(QWidget *parent) : EditorDialog(parent), ui(std::make_unique<Ui::TF_B_Bed_Add>())
{
    ui->setupUi(this);
    widgets::setFieldKeys(this, {{beds::field::Model, ui->AdvEdit1}});
    connect(ui->Button2, &QPushButton::clicked, this, &QDialog::reject);
    setFieldOrder({ui->AdvEdit1, ui->AdvEdit2}, ui->Button1);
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

bool TF_B_Bed_Add::eventFilter(QObject *watched, QEvent *event)
{
    // Enter in the remark saves at once.
    if (watched == ui->AdvEdit2 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            save();
            return true;
        }
    }
    return EditorDialog::eventFilter(watched, event);
}

void TF_B_Bed_Add::save()
{
    const BedRecord b{ui->AdvEdit1->text(), ui->AdvEdit2->text()};
    if (!widgets::runSave([&](data::Tx &tx) { beds::save(tx, b, m_mode, m_oldKey); }, this))
        return;
    m_saved = b.Bed_id.trimmed();
    accept();
}

} // namespace kv::catalogue
