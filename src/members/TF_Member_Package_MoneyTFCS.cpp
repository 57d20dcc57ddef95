/*
 * Asks for the count (or, for a product line, the quantity) to give back from one package line,
 * with the line's remaining count as the upper limit; the chosen number is left in Count on
 * accept.
 */
#include "members/TF_Member_Package_MoneyTFCS.h"
#include "data/Kinds.h"
#include "ui_TF_Member_Package_MoneyTFCS.h"
#include "util/Dialogs.h"
#include <QIntValidator>

namespace kv::members {

TF_Member_Package_MoneyTFCS::TF_Member_Package_MoneyTFCS(QWidget *parent)
    : MoneyDialog(parent), ui(std::make_unique<Ui::TF_Member_Package_MoneyTFCS>())
{
    ui->setupUi(this);
    setSaveButton(ui->Button1);
    // Only whole numbers from 0 to 999999999 can be typed, so negative or non-numeric input never
    // gets here.
    ui->AdvEdit12->setValidator(new QIntValidator(0, 999999999, ui->AdvEdit12));
    // Enter in the field acts like clicking OK.
    connect(ui->AdvEdit12, &QLineEdit::returnPressed, ui->Button1, &QPushButton::click);
    connect(ui->Button1, &QPushButton::clicked, this, &TF_Member_Package_MoneyTFCS::Button1Click);
    connect(ui->Button2, &QPushButton::clicked, this, &QDialog::reject);
    ui->AdvEdit12->setFocus();
}

TF_Member_Package_MoneyTFCS::~TF_Member_Package_MoneyTFCS() = default;

void TF_Member_Package_MoneyTFCS::setLine(const PackageLine &line)
{
    // Product lines switch the captions from counts (次数) to quantities (数量); other kinds keep the
    // form's own captions.
    if (line.kind == data::kindCode(data::PackageLineKind::Product)) {
        setWindowTitle(QStringLiteral("输入退回数量"));
        ui->GroupBox1->setTitle(QStringLiteral("产品信息"));
        ui->Label1->setText(QStringLiteral("产品编号："));
        ui->Label2->setText(QStringLiteral("产品名称："));
        ui->Label3->setText(QStringLiteral("可用数量："));
        ui->GroupBox2->setTitle(QStringLiteral("输入数量"));
        ui->Label5->setText(QStringLiteral("退回数量："));
    }
    ui->Labelbh->setText(line.itemId);
    ui->Label8->setText(line.name);
    ui->Label10->setText(QString::number(line.left));
    ui->Label12->setText(line.price.toString(2));
    AvailableCount = line.left;
    LineId = QString::number(line.id);
    // Defaults to giving back everything left, with the text selected so typing replaces it.
    ui->AdvEdit12->setText(QString::number(line.left));
    ui->AdvEdit12->selectAll();
}

void TF_Member_Package_MoneyTFCS::Button1Click()
{
    // An empty field counts as 0.
    if (ui->AdvEdit12->text().trimmed().isEmpty())
        ui->AdvEdit12->setText(QStringLiteral("0"));
    const int n = ui->AdvEdit12->text().trimmed().toInt();
    // Example: with 3 left, entering 5 shows the message and keeps the dialog open, while entering
    // 3 sets Count to 3 and accepts.
    if (n > AvailableCount) {
        ui::message(QStringLiteral("退回次数不能大于可用次数！"), ui::HintCaption, ui::Icon::Information, this);
        ui->AdvEdit12->setFocus();
        return;
    }
    Count = n; // the refund window keeps it with its marks
    accept();
}

} // namespace kv::members
