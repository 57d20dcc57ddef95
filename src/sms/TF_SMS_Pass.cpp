/*
 * Changes the SMS account's password. Pressing Enter moves focus from the old password to the new
 * one, then to the repeat, then to the confirm button. Button1Click checks the fields against the
 * session's password and the 24-byte limit, asks the gateway to change it, and on success saves it
 * to SmsStore and the session. A validation refusal keeps the dialog open for another try; once
 * the gateway has answered, the dialog closes whatever the result.
 */
#include "sms/TF_SMS_Pass.h"
#include "ui_TF_SMS_Pass.h"
#include "data/Session.h"
#include "devices/SmsGateway.h"
#include "sms/SmsStore.h"
#include "util/Dialogs.h"
#include "util/Gbk.h"

namespace kv::sms {

TF_SMS_Pass::TF_SMS_Pass(QWidget *parent) : QDialog(parent), ui(std::make_unique<Ui::TF_SMS_Pass>())
{
    ui->setupUi(this);
    connect(ui->AdvEdit1, &QLineEdit::returnPressed, ui->AdvEdit2, qOverload<>(&QWidget::setFocus));
    connect(ui->AdvEdit2, &QLineEdit::returnPressed, ui->AdvEdit3, qOverload<>(&QWidget::setFocus));
    connect(ui->AdvEdit3, &QLineEdit::returnPressed, ui->Button1, qOverload<>(&QWidget::setFocus));
    connect(ui->Button1, &QPushButton::clicked, this, &TF_SMS_Pass::Button1Click);
    connect(ui->Button2, &QPushButton::clicked, this, &QDialog::reject);
}

TF_SMS_Pass::~TF_SMS_Pass() = default;

void TF_SMS_Pass::Button1Click()
{
    // Shows the reason and focuses the field without closing the dialog.
    const auto refuse = [&](const QString &text, QLineEdit *field) {
        ui::message(text, ui::InfoCaption, ui::Icon::Information, this);
        field->setFocus();
    };
    const QString old = ui->AdvEdit1->text().trimmed();
    const QString pass = ui->AdvEdit2->text().trimmed();
    const QString again = ui->AdvEdit3->text().trimmed();
    if (old.isEmpty())
        return refuse(QStringLiteral("原始密码不能为空！"), ui->AdvEdit1);
    // A refusal is given here only when both are empty; when just one is empty, the mismatch check
    // below catches it.
    if (pass.isEmpty() && again.isEmpty())
        return refuse(QStringLiteral("新密码不能为空，请重新输入！"), ui->AdvEdit2);
    if (pass != again)
        return refuse(QStringLiteral("两次输入的密码不相同，请重新输入！"), ui->AdvEdit3);
    // The old password is compared with the session copy, not checked at the gateway.
    if (old != data::smsSession().SmsPassword)
        return refuse(QStringLiteral("原始密码不能正确，请重新输入！"), ui->AdvEdit1);
    // SMS_Pass holds the enciphered form of at most 24 bytes.
    if (gbk::encode(pass).size() > 24)
        return refuse(QStringLiteral("用户密码不能超过24个字节,请重新输入！"), ui->AdvEdit2);
    const int code = devices::smsGateway().SkModifyPwd(pass);
    if (code == devices::smscode::Ok) {
        ui::message(QStringLiteral("修改密码成功！请保管好您的帐号和密码，以免被盗用或丢失！"), ui::InfoCaption,
                    ui::Icon::Information, this);
        // The session copy is replaced only after the store save succeeds; a store error is shown
        // but the dialog still closes.
        try {
            SmsStore::savePassword(pass);
            data::smsSession().SmsPassword = pass;
        } catch (const std::exception &e) {
            ui::message(QString::fromUtf8(e.what()), ui::InfoCaption, ui::Icon::Critical, this);
        }
    } else if (code == devices::smscode::NotSignedIn) {
        ui::message(QStringLiteral("用户还未登录，请先登录！"), ui::InfoCaption, ui::Icon::Information, this);
    } else {
        ui::message(QStringLiteral("出现异常！请查询网络！"), ui::InfoCaption, ui::Icon::Information, this);
    }
    // Reached after any gateway result, success or not.
    accept();
}

} // namespace kv::sms
