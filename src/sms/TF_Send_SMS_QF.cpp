/*
 * Sends one text to many numbers. Memo1 holds the numbers and Memo2 the text, and two labels track
 * the entry count and the remaining characters as either changes. setMessage reloads a logged
 * message: it rejoins the split numbers with ';' and unescapes the text. Sending, by the button or
 * F5, checks the numbers, the content rule and the SMS account. It then escapes the text once,
 * sends each chunk of numbers through SMS_Send, and records every chunk under "会员群发", whether or
 * not it was actually sent.
 */
#include "sms/TF_Send_SMS_QF.h"
#include "ui_TF_Send_SMS_QF.h"
#include "data/Session.h"
#include "devices/SmsGateway.h"
#include "devices/SmsSend.h"
#include "sms/SmsMemo.h"
#include "sms/SmsText.h"
#include "util/Dialogs.h"
#include <QKeyEvent>

namespace kv::sms {

TF_Send_SMS_QF::TF_Send_SMS_QF(QWidget *parent) : QDialog(parent), ui(std::make_unique<Ui::TF_Send_SMS_QF>())
{
    ui->setupUi(this);
    connect(ui->Memo1, &QPlainTextEdit::textChanged, this,
            [this] { ui->Label2->setText(phoneCountText(entryCount(ui->Memo1->toPlainText()))); });
    connect(ui->Memo2, &QPlainTextEdit::textChanged, this,
            [this] { ui->Label4->setText(remainingText(ui->Memo2->toPlainText())); });
    connect(ui->Button1, &QPushButton::clicked, this, &TF_Send_SMS_QF::Button1Click);
    connect(ui->Button2, &QPushButton::clicked, this, &QDialog::reject);
}

TF_Send_SMS_QF::~TF_Send_SMS_QF() = default;

void TF_Send_SMS_QF::setMessage(const QString &numbers, const QString &text)
{
    // splitNumbers followed by join leaves one ';' between entries, whatever separators the logged
    // text used.
    ui->Memo1->setPlainText(devices::SmsGateway::splitNumbers(numbers).join(u';'));
    ui->Memo2->setPlainText(unescapeText(text));
}

void TF_Send_SMS_QF::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_F5) {
        Button1Click();
        return;
    }
    QDialog::keyPressEvent(e);
}

void TF_Send_SMS_QF::Button1Click()
{
    // Only the trimmed whole is tested; the entries themselves are checked by chunkNumbers and the
    // gateway.
    const QString numbers = ui->Memo1->toPlainText().trimmed();
    if (numbers.isEmpty()) {
        ui::message(QStringLiteral("发送手机号不能为空,请重新输入！"), ui::InfoCaption, ui::Icon::Information, this);
        ui->Memo1->setFocus();
        return;
    }
    if (!passesContentRule(ui->Memo2, this))
        return;
    const data::SmsSession &s = data::smsSession();
    // An empty user or password stops before anything is sent or recorded.
    if (s.SmsUser.isEmpty() || s.SmsPassword.isEmpty()) {
        ui::message(QStringLiteral("短信用户名称或密码有问题，请设置后再发！"), ui::InfoCaption, ui::Icon::Information, this);
        return;
    }
    // The text is escaped once, so every chunk and every record carries the same text.
    const QString text = escapeText(ui->Memo2->toPlainText().trimmed());
    // Once set, stopped stays true for every remaining chunk.
    bool stopped = false;
    for (const QString &chunk : chunkNumbers(numbers)) {
        QString zt;
        if (stopped) {
            // The centre ends every session: the later chunks are not tried, and their
            // rows name every number failed so that they can be sent again.
            zt = devices::sendResultText(devices::smscode::SessionsClosed, devices::SmsGateway::splitNumbers(chunk), {},
                                         QStringLiteral(";"));
        } else {
            const devices::SmsSendResult r = devices::SMS_Send(chunk, text);
            // Only SessionsClosed stops the loop; other failures are recorded and the next chunk
            // is still tried.
            stopped = r.code == devices::smscode::SessionsClosed;
            // An empty reply becomes a generic failure text, so every record row has a status.
            zt = r.message.isEmpty() ? QStringLiteral("发送失败，网络问题或其它错误！") : r.message;
        }
        // Every chunk gets a record row, whether it was sent or skipped, with an empty third
        // field.
        devices::recordSms(chunk, text, QString(), zt, QStringLiteral("会员群发"));
    }
    // Example: three chunks where the second returns SessionsClosed. The first two are sent and
    // recorded with their replies, the third is recorded as failed, and this text asks the
    // operator to resend from the record.
    const QString done = stopped ? devices::sendCodeText(devices::smscode::SessionsClosed)
                                       + QStringLiteral("请查看发送记录，稍后重发发送失败的手机号。")
                                 : QStringLiteral("发送完成，请查看发送记录是否在发送中出现问题！");
    // The dialog is not closed, so the operator can still edit and send again.
    ui::message(done, ui::InfoCaption, ui::Icon::Information, this);
}

} // namespace kv::sms
