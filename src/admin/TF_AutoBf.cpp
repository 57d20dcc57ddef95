/*
 * Shows the backup dialog offered at exit. The checkbox is written to the F_Bf_OnExit setting the
 * moment it is clicked. The backup button asks for a .Dat file name and runs BackupDatabase on the
 * data module's connection under a wait cursor. The dialog closes only after the backup returned.
 */
#include "admin/TF_AutoBf.h"
#include "admin/BackupService.h"
#include "data/DbError.h"
#include "data/TDM.h"
#include "ui_TF_AutoBf.h"
#include "util/Dialogs.h"
#include "util/Settings.h"
#include "widgets/ErrorBox.h"
#include "widgets/WaitCursor.h"

namespace kv::admin {

TF_AutoBf::TF_AutoBf(QWidget *parent) : QDialog(parent), ui(std::make_unique<Ui::TF_AutoBf>())
{
    ui->setupUi(this);
    // The box starts ticked without reading the stored value; the setting changes only when the
    // operator clicks it.
    ui->CheckBox1->setChecked(true);
    connect(ui->Button1, &QPushButton::clicked, this, &TF_AutoBf::Button1Click);
    connect(ui->CheckBox1, &QCheckBox::clicked, this, &TF_AutoBf::CheckBox1Click);
    connect(ui->Button2, &QPushButton::clicked, this, &QDialog::reject);
}

TF_AutoBf::~TF_AutoBf() = default;

void TF_AutoBf::Button1Click()
{
    QString file = ui::saveFileName(this, QStringLiteral("备份数据"), BackupFileName(), QStringLiteral("数据备份文件 (*.Dat)"));
    // An empty name means the save dialog was cancelled, so nothing is backed up.
    if (file.isEmpty())
        return;
    // The proposed name carries the extension already; add it only when it is missing.
    if (!file.endsWith(QStringLiteral(".Dat"), Qt::CaseInsensitive))
        file += QStringLiteral(".Dat");
    try {
        widgets::WaitCursor wait;
        BackupDatabase(data::dm()->ADOConnection1(), file);
    } catch (const data::DbError &e) {
        widgets::showError(e, this);
        return;
    }
    ui::message(QStringLiteral("备份完成！"), ui::InfoCaption, ui::Icon::Information, this);
    accept();
}

void TF_AutoBf::CheckBox1Click()
{
    settings::write(settings::F_Bf_OnExit, ui->CheckBox1->isChecked());
}

} // namespace kv::admin
