/*
 * Lets the operator review one SMS before it goes out. setMessage fills the card number, name,
 * phone label and text. Clicking the phone label lays a line edit over it, and leaving that edit
 * writes the typed number back and hides the edit. Sending, by the button or F5, checks the text
 * with passesContentRule, copies any still-open edit into the label and accepts the dialog. The
 * check box stores the inverse of its tick in Sys_Parameter and in the session's SmsConfirm.
 */
#include "sms/TF_Send_SMS.h"
#include "ui_TF_Send_SMS.h"
#include "data/Session.h"
#include "data/TMyADOQuery.h"
#include "sms/SmsMemo.h"
#include "sms/SmsText.h"
#include "util/Dialogs.h"
#include <QKeyEvent>

namespace kv::sms {

TF_Send_SMS::TF_Send_SMS(QWidget *parent) : QDialog(parent), ui(std::make_unique<Ui::TF_Send_SMS>())
{
    ui->setupUi(this);
    // The label has no click signal, so eventFilter catches its mouse release and makes it open
    // the number edit.
    ui->Label6->installEventFilter(this);
    ui->Label6->setCursor(Qt::PointingHandCursor);
    // eventFilter only handles Label6, so the edit's events pass on to QDialog::eventFilter.
    ui->AdvEdit1->installEventFilter(this);
    // A tick means no preview, so the box is ticked when SmsConfirm is false.
    ui->CheckBox1->setChecked(!data::smsSession().SmsConfirm);
    // Label7 is refreshed from remainingText on every change to the text, including the one made
    // by setMessage.
    connect(ui->Memo1, &QPlainTextEdit::textChanged, this,
            [this] { ui->Label7->setText(remainingText(ui->Memo1->toPlainText())); });
    connect(ui->Button1, &QPushButton::clicked, this, &TF_Send_SMS::Button1Click);
    connect(ui->Button2, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->CheckBox1, &QCheckBox::clicked, this, &TF_Send_SMS::CheckBox1Click);
    connect(ui->AdvEdit1, &QLineEdit::returnPressed, this, [this] { ui->Memo1->setFocus(); });
    // editingFinished fires on Return or on loss of focus; hiding the edit uncovers the label so
    // it can be clicked again.
    connect(ui->AdvEdit1, &QLineEdit::editingFinished, this, [this] {
        ui->Label6->setText(ui->AdvEdit1->text());
        ui->AdvEdit1->hide();
    });
}

TF_Send_SMS::~TF_Send_SMS() = default;

void TF_Send_SMS::setMessage(const QString &cardNo, const QString &name, const QString &phone, const QString &text)
{
    ui->Label2->setText(cardNo);
    ui->Label4->setText(name);
    ui->Label6->setText(phone.trimmed());
    ui->Memo1->setPlainText(text);
}

QString TF_Send_SMS::phone() const
{
    // An edit still open counts as left.
    return (ui->AdvEdit1->isHidden() ? ui->Label6->text() : ui->AdvEdit1->text()).trimmed();
}

QString TF_Send_SMS::text() const { return ui->Memo1->toPlainText().trimmed(); }

bool TF_Send_SMS::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->Label6 && event->type() == QEvent::MouseButtonRelease) {
        // The edit starts from the label's current number; returning true consumes the release.
        ui->AdvEdit1->setText(ui->Label6->text());
        ui->AdvEdit1->show();
        ui->AdvEdit1->setFocus();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TF_Send_SMS::keyPressEvent(QKeyEvent *e)
{
    // F5 sends exactly as the button does, and the key never reaches QDialog.
    if (e->key() == Qt::Key_F5) {
        Button1Click();
        return;
    }
    QDialog::keyPressEvent(e);
}

void TF_Send_SMS::Button1Click()
{
    // When the content rule fails the dialog stays open.
    if (!passesContentRule(ui->Memo1, this))
        return;
    // If editingFinished has not fired yet, the label is updated here so it matches what phone()
    // returns.
    if (!ui->AdvEdit1->isHidden())
        ui->Label6->setText(ui->AdvEdit1->text());
    accept();
}

void TF_Send_SMS::CheckBox1Click()
{
    // Unticked means confirm, so a tick stores 0.
    const bool confirm = !ui->CheckBox1->isChecked();
    try {
        data::TMyADOQuery q;
        // The statement has no where clause, so every Sys_Parameter row gets the value.
        q.setSql(QStringLiteral("update Sys_Parameter set SMS_Tx=:v0"));
        q.setParams({confirm ? 1 : 0});
        q.ExecSQL();
        // The session changes only after ExecSQL succeeds; on failure the error is shown and
        // SmsConfirm keeps its old value.
        data::smsSession().SmsConfirm = confirm;
    } catch (const std::exception &e) {
        ui::message(QString::fromUtf8(e.what()), ui::InfoCaption, ui::Icon::Critical, this);
    }
}

} // namespace kv::sms
