/*
 * Restores the shop's data from a backup file chosen by the operator. A .zipx is first unpacked by
 * ZipxUnpack, and the file it returns is restored with RestoreDatabase on the data module's
 * connection. Any failure shows a message and rejects the dialog. Success asks for a restart and
 * then writes a log line naming the chosen file.
 */
#include "admin/TF_Restore.h"
#include "admin/BackupService.h"
#include "admin/Zipx.h"
#include "data/DbError.h"
#include "data/TDM.h"
#include "ui_TF_Restore.h"
#include "util/Dialogs.h"
#include "widgets/ErrorBox.h"
#include "widgets/WaitCursor.h"

namespace kv::admin {

TF_Restore::TF_Restore(QWidget *parent) : QDialog(parent), ui(std::make_unique<Ui::TF_Restore>())
{
    ui->setupUi(this);
    connect(ui->SpeedButton1, &QPushButton::clicked, this, &TF_Restore::SpeedButton1Click);
    connect(ui->Button1, &QPushButton::clicked, this, &TF_Restore::Button1Click);
    connect(ui->Button2, &QPushButton::clicked, this, &QDialog::reject);
}

TF_Restore::~TF_Restore() = default;

void TF_Restore::SpeedButton1Click()
{
    const QString file = ui::openFileName(this, QStringLiteral("数据恢复"), QString(),
                                          QStringLiteral("数据备份文件 (*.Dat *.zipx)"));
    if (!file.isEmpty())
        ui->AdvEdit1->setText(file);
}

void TF_Restore::Button1Click()
{
    const QString chosen = ui->AdvEdit1->text().trimmed();
    try {
        widgets::WaitCursor wait;
        QString file = chosen;
        // The match is case-sensitive, so only a lower-case .zipx is unpacked; every other name
        // goes to RestoreDatabase as it is.
        if (file.endsWith(QStringLiteral(".zipx")))
            file = ZipxUnpack(file);
        RestoreDatabase(data::dm()->ADOConnection1(), file);
    } catch (const data::DbError &e) {
        widgets::showError(e, this, ui::InfoCaption, QStringLiteral("恢复数据库失败："));
        reject();
        return;
    } catch (const std::exception &e) {
        ui::message(QStringLiteral("恢复数据库失败：") + QString::fromUtf8(e.what()), ui::InfoCaption, ui::Icon::Warning, this);
        reject();
        return;
    }
    ui::message(QStringLiteral("恢复完成，请重新启动软件，以免造成数据丢失！"), ui::InfoCaption, ui::Icon::Information, this);
    try {
        // The log line names the file as chosen, not the unpacked one, and it is written only
        // after the restart message was shown.
        data::dm()->InsertRz(QStringLiteral("恢复数据库。") + chosen);
    } catch (const data::DbError &) {
        // The data is back; a missing log line must not say otherwise.
    }
    accept();
}

} // namespace kv::admin
