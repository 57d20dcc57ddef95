/*
 * Lets the operator pick an Excel workbook and read one column of it into a number list.
 * SheetReader holds the opened workbook, and m_open gates every read. Editing the column number
 * rereads the column into Memo1 as trimmed lines, with a live count, and numbersText returns the
 * trimmed memo after the dialog is accepted.
 */
#include "sms/TF_SMS_Excel.h"
#include "ui_TF_SMS_Excel.h"
#include "sms/SmsText.h"
#include "util/Dialogs.h"
#include <QIntValidator>

namespace kv::sms {

TF_SMS_Excel::TF_SMS_Excel(QWidget *parent) : QDialog(parent), ui(std::make_unique<Ui::TF_SMS_Excel>())
{
    ui->setupUi(this);
    // Only digits from 0 to 16384 can be typed; readColumn ignores 0 and an empty field.
    ui->AdvEdit1->setValidator(new QIntValidator(0, 16384, ui->AdvEdit1));
    connect(ui->Button1, &QPushButton::clicked, this, &TF_SMS_Excel::Button1Click);
    connect(ui->Button2, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->Button3, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->AdvEdit1, &QLineEdit::textChanged, this, &TF_SMS_Excel::readColumn);
    connect(ui->Memo1, &QPlainTextEdit::textChanged, this,
            [this] { ui->Label1->setText(phoneCountText(lineCount(ui->Memo1->toPlainText()))); });
}

TF_SMS_Excel::~TF_SMS_Excel() = default;

QString TF_SMS_Excel::numbersText() const { return ui->Memo1->toPlainText().trimmed(); }

void TF_SMS_Excel::Button1Click()
{
    const QString path = ui::openFileName(this, QStringLiteral("选择文件"), QString(), QStringLiteral("*.xls *.xlsx"));
    if (!path.isEmpty())
        loadFile(path);
}

bool TF_SMS_Excel::loadFile(const QString &path)
{
    QString error;
    // A failed open also clears m_open, so later column edits do not read a previously opened
    // workbook.
    m_open = m_sheet.open(path, &error);
    if (!m_open) {
        ui::message(QStringLiteral("打开EXCEL失败,错误信息:") + error, ui::HintCaption, ui::Icon::Critical, this);
        return false;
    }
    readColumn();
    return true;
}

void TF_SMS_Excel::readColumn()
{
    // An empty or non-numeric field converts to 0 and is skipped, so column numbers start at 1
    // here.
    const int column = ui->AdvEdit1->text().trimmed().toInt();
    if (!m_open || column <= 0)
        return;
    QStringList lines = m_sheet.columnTexts(column);
    for (QString &v : lines)
        v = v.trimmed();
    ui->Memo1->setPlainText(lines.join(u'\n'));
}

} // namespace kv::sms
