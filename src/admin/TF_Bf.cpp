/*
 * Edits the automatic backup and mail settings, and runs backups by hand. The constructor fills
 * the fields from the settings store and the stored mail account, and save() writes them back.
 * Button2 only saves. Button3 saves first, so the test uses what is on screen, then backs up to
 * the automatic folder and mails the file on a TEmail thread. Button1 backs up to the folder in
 * AdvEdit1, which this dialog neither loads nor saves. CheckBox2 is written as soon as it is
 * clicked, apart from save().
 */
#include "admin/TF_Bf.h"
#include "admin/BackupWindows.h"
#include "admin/TEmail.h"
#include "data/DbError.h"
#include "ui_TF_Bf.h"
#include "util/Dialogs.h"
#include "util/Settings.h"
#include "widgets/ErrorBox.h"
#include "widgets/WaitCursor.h"
#include <QIntValidator>

namespace kv::admin {

TF_Bf::TF_Bf(QWidget *parent) : QDialog(parent), ui(std::make_unique<Ui::TF_Bf>())
{
    ui->setupUi(this);
    ui->CheckBox1->setChecked(settings::read(settings::F_Bf_Auto));
    ui->AdvEdit2->setText(settings::read(settings::F_Bf_Folder));
    // Typing is limited to 0..9999, but an emptied field still reaches save(), where toInt() turns
    // it into 0.
    ui->AdvEdit3->setValidator(new QIntValidator(0, 9999, this));
    ui->AdvEdit3->setText(QString::number(settings::read(settings::F_Bf_Hours)));
    ui->CheckBox3->setChecked(settings::read(settings::F_Bf_Mail));
    ui->AdvEdit8->setText(settings::read(settings::F_Bf_MailTo));
    ui->CheckBox2->setChecked(settings::read(settings::F_Bf_OnExit));
    const MailAccount a = readMailAccount();
    ui->AdvEdit4->setText(a.host);
    // Ports are kept to 1..65535 while typing. save() falls back to 25 when the field holds no
    // positive number, for example when it is empty.
    ui->AdvEdit5->setValidator(new QIntValidator(1, 65535, this));
    ui->AdvEdit5->setText(QString::number(a.port));
    ui->AdvEdit6->setText(a.user);
    ui->AdvEdit7->setText(a.password);

    // Both folder buttons share this; a cancelled folder dialog returns an empty string and leaves
    // the field as it was.
    auto chooseFolder = [this](QLineEdit *edit) {
        const QString dir = ui::existingDirectory(this, QStringLiteral("选择备份的路径"), edit->text());
        if (!dir.isEmpty())
            edit->setText(dir);
    };
    connect(ui->SpeedButton1, &QPushButton::clicked, this, [this, chooseFolder] { chooseFolder(ui->AdvEdit1); });
    connect(ui->SpeedButton2, &QPushButton::clicked, this, [this, chooseFolder] { chooseFolder(ui->AdvEdit2); });
    connect(ui->Button1, &QPushButton::clicked, this, &TF_Bf::Button1Click);
    connect(ui->Button2, &QPushButton::clicked, this, &TF_Bf::Button2Click);
    connect(ui->Button3, &QPushButton::clicked, this, &TF_Bf::Button3Click);
    connect(ui->CheckBox2, &QCheckBox::clicked, this, &TF_Bf::CheckBox2Click);
    connect(ui->Button4, &QPushButton::clicked, this, &QDialog::reject);
}

TF_Bf::~TF_Bf() = default;

void TF_Bf::Button1Click()
{
    if (ui->AdvEdit1->text().trimmed().isEmpty()) {
        ui::message(QStringLiteral("请选择备份的路径！"), ui::InfoCaption, ui::Icon::Warning, this);
        ui->AdvEdit1->setFocus();
        return;
    }
    try {
        widgets::WaitCursor wait;
        BackupToFolder(ui->AdvEdit1->text());
    } catch (const data::DbError &e) {
        widgets::showError(e, this);
        return;
    }
    ui::message(QStringLiteral("备份完成！"), ui::InfoCaption, ui::Icon::Information, this);
    accept();
}

void TF_Bf::CheckBox2Click()
{
    settings::write(settings::F_Bf_OnExit, ui->CheckBox2->isChecked());
}

void TF_Bf::save()
{
    settings::write(settings::F_Bf_Auto, ui->CheckBox1->isChecked());
    settings::write(settings::F_Bf_Folder, ui->AdvEdit2->text());
    settings::write(settings::F_Bf_Hours, ui->AdvEdit3->text().toInt());
    settings::write(settings::F_Bf_Mail, ui->CheckBox3->isChecked());
    // The recipient is stored only while mailing is ticked, so unticking keeps the previous
    // address in the settings.
    if (ui->CheckBox3->isChecked())
        settings::write(settings::F_Bf_MailTo, ui->AdvEdit8->text());
    // Starting from the stored account keeps any of its fields that this dialog does not show.
    MailAccount a = readMailAccount();
    a.host = ui->AdvEdit4->text();
    a.port = ui->AdvEdit5->text().toInt() > 0 ? ui->AdvEdit5->text().toInt() : 25;
    a.user = ui->AdvEdit6->text();
    a.password = ui->AdvEdit7->text();
    writeMailAccount(a);
}

void TF_Bf::Button2Click()
{
    save();
    ui::message(QStringLiteral("保存成功！"), ui::InfoCaption, ui::Icon::Information, this);
}

void TF_Bf::Button3Click()
{
    save();
    QString file;
    try {
        widgets::WaitCursor wait;
        // BackupToFolder returns the path of the file it wrote, and that file becomes the mail's
        // attachment.
        file = BackupToFolder(ui->AdvEdit2->text());
    } catch (const data::DbError &) {
        ui::message(QStringLiteral("备份数据库失败！"), ui::InfoCaption, ui::Icon::Warning, this);
        return;
    }
    TEmail *mail = NewBackupMail(file, ui->AdvEdit8->text());
    // The answer comes when the server has it; the window may be closed by then.
    connect(mail, &TEmail::reported, qApp, [](bool ok, const QString &reason, const QString &detail) {
        if (ok)
            ui::message(QStringLiteral("邮件已经发送，请稍后查看邮箱！"), ui::InfoCaption);
        else
            ui::message(QStringLiteral("邮件发送失败：") + reason, detail, ui::InfoCaption, ui::Icon::Warning, nullptr);
    });
    // The mail runs off the GUI thread and frees itself when it ends, so no pointer to it is kept
    // here.
    mail->start();
}

} // namespace kv::admin
