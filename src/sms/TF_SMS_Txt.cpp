/*
 * Imports phone numbers from a text file. readText decodes the bytes, and loadFile keeps the
 * trimmed, LF-only text in m_raw. rebuild splits m_raw by the chosen separator into Memo1 whenever
 * a radio button or the custom separator changes. numbersText returns the trimmed memo once the
 * dialog is accepted.
 */
#include "sms/TF_SMS_Txt.h"
#include "ui_TF_SMS_Txt.h"
#include "sms/SmsText.h"
#include "util/Dialogs.h"
#include "util/Gbk.h"
#include <QFile>
#include <QStringDecoder>

namespace kv::sms {

TF_SMS_Txt::TF_SMS_Txt(QWidget *parent) : QDialog(parent), ui(std::make_unique<Ui::TF_SMS_Txt>())
{
    ui->setupUi(this);
    connect(ui->Button1, &QPushButton::clicked, this, &TF_SMS_Txt::Button1Click);
    connect(ui->Button2, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->Button3, &QPushButton::clicked, this, &QDialog::reject);
    for (QRadioButton *r : {ui->RadioButton1, ui->RadioButton2, ui->RadioButton3, ui->RadioButton4})
        connect(r, &QRadioButton::clicked, this, &TF_SMS_Txt::rebuild);
    // A custom separator rebuilds at once, then rebuilds again when Edit1's editing finishes.
    connect(ui->RadioButton5, &QRadioButton::clicked, this, [this] {
        rebuild();
        ui->Edit1->setFocus();
    });
    connect(ui->Edit1, &QLineEdit::editingFinished, this, &TF_SMS_Txt::rebuild);
    connect(ui->Memo1, &QPlainTextEdit::textChanged, this,
            [this] { ui->Label1->setText(phoneCountText(lineCount(ui->Memo1->toPlainText()))); });
}

TF_SMS_Txt::~TF_SMS_Txt() = default;

QString TF_SMS_Txt::numbersText() const { return ui->Memo1->toPlainText().trimmed(); }

QString TF_SMS_Txt::readText(const QByteArray &bytes)
{
    // A stateless decoder makes hasError reflect only this buffer; any invalid sequence sends the
    // whole file to GBK.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (utf8.hasError())
        text = gbk::decode(bytes);
    // A leading byte-order mark is dropped so it does not stick to the first number.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return text;
}

void TF_SMS_Txt::loadFile(const QString &path)
{
    QFile f(path);
    // An unreadable file is ignored silently, and the previous text stays.
    if (!f.open(QIODevice::ReadOnly))
        return;
    m_raw = readText(f.readAll()).trimmed();
    // Line endings are folded to LF so every line break ends up as a single '\n' in the list.
    m_raw.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    rebuild();
}

void TF_SMS_Txt::Button1Click()
{
    const QString path = ui::openFileName(this, QStringLiteral("选择文件"), QString(), QStringLiteral("*.txt"));
    if (!path.isEmpty())
        loadFile(path);
}

void TF_SMS_Txt::rebuild()
{
    // Each rebuild starts again from m_raw, so switching separators never compounds: "a,b;c" with
    // ',' gives "a" and "b;c".
    QString t = m_raw;
    QString sep;
    if (ui->RadioButton2->isChecked())
        sep = QStringLiteral(",");
    else if (ui->RadioButton3->isChecked())
        sep = QStringLiteral(";");
    else if (ui->RadioButton4->isChecked())
        sep = QStringLiteral(" ");
    else if (ui->RadioButton5->isChecked())
        sep = ui->Edit1->text();
    // RadioButton1, or an empty custom separator, leaves the text split by line breaks only.
    if (!sep.isEmpty())
        t.replace(sep, QStringLiteral("\n"));
    ui->Memo1->setPlainText(t);
}

} // namespace kv::sms
