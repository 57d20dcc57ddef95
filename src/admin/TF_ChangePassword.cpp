/*
 * Lets the logged-in operator change their own password. Enter moves the focus from the old
 * password to the new one, then to the confirmation, then to the save button. Saving runs
 * ChangePassword inside runSave's transaction with the old, new and repeated password. Only a
 * successful save closes the dialog.
 */
#include "admin/TF_ChangePassword.h"
#include "admin/LogStore.h"
#include "data/Session.h"
#include "ui_TF_ChangePassword.h"
#include "util/Dialogs.h"
#include "widgets/EditorDialog.h"
#include "widgets/RunSave.h"

namespace kv::admin {

TF_ChangePassword::TF_ChangePassword(QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::TF_ChangePassword>())
{
    ui->setupUi(this);
    // Maps the old and new password keys to their boxes, so a refusal naming one of them can be
    // tied to that box.
    widgets::setFieldKeys(this, {{passwordField::Old, ui->AdvEdit2}, {passwordField::New, ui->AdvEdit3}});
    ui->AdvEdit1->setText(data::session().CurrentUser);
    connect(ui->AdvEdit2, &QLineEdit::returnPressed, ui->AdvEdit3, qOverload<>(&QWidget::setFocus));
    connect(ui->AdvEdit3, &QLineEdit::returnPressed, ui->AdvEdit4, qOverload<>(&QWidget::setFocus));
    connect(ui->AdvEdit4, &QLineEdit::returnPressed, ui->Button1, qOverload<>(&QWidget::setFocus));
    connect(ui->Button1, &QPushButton::clicked, this, &TF_ChangePassword::Button1Click);
    connect(ui->Button2, &QPushButton::clicked, this, &QDialog::reject);
}

TF_ChangePassword::~TF_ChangePassword() = default;

void TF_ChangePassword::Button1Click()
{
    // The account comes from the session, not from AdvEdit1, so editing the shown name changes
    // nothing.
    const QString op = data::session().CurrentUser;
    const bool saved = widgets::runSave(
        [&](data::Tx &tx) { ChangePassword(tx, op, ui->AdvEdit2->text(), ui->AdvEdit3->text(), ui->AdvEdit4->text()); }, this);
    // When the save fails, the dialog stays open with what was typed.
    if (!saved)
        return;
    ui::message(QStringLiteral("密码修改完成！"), ui::InfoCaption, ui::Icon::Information, this);
    accept();
}

} // namespace kv::admin
