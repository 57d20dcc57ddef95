/*
 * A dialog that shows one product's code, name, category and current average cost, and takes a new
 * cost in an entry that starts with the current cost selected. The validator allows up to 12
 * integer digits and 4 decimals, but it also lets through an empty text or a lone '.', so
 * Button1Click refuses those two before accepting. The caller then reads cost() and typed().
 */
#include "stock/TF_ChangeCB.h"
#include "ui_TF_ChangeCB.h"
#include "util/Dialogs.h"
#include <QRegularExpressionValidator>

namespace kv::stock {

TF_ChangeCB::TF_ChangeCB(QWidget *parent) : QDialog(parent), ui(std::make_unique<Ui::TF_ChangeCB>())
{
    ui->setupUi(this);
    // A cost is never below zero: no minus sign.
    ui->AdvEdit1->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("^\\d{0,12}(\\.\\d{0,4})?$")), ui->AdvEdit1));
    connect(ui->AdvEdit1, &QLineEdit::returnPressed, this, &TF_ChangeCB::Button1Click);
    connect(ui->Button1, &QPushButton::clicked, this, &TF_ChangeCB::Button1Click);
    connect(ui->Button2, &QPushButton::clicked, this, &QDialog::reject);
}

TF_ChangeCB::~TF_ChangeCB() = default;

void TF_ChangeCB::setProduct(const QString &code, const QString &name, const QString &category, Money cost)
{
    ui->Label2->setText(code);
    ui->Label4->setText(name);
    ui->Label6->setText(category);
    ui->Label8->setText(cost.toString() + QStringLiteral("元"));
    ui->AdvEdit1->setText(cost.toString());
    ui->AdvEdit1->selectAll();
    ui->AdvEdit1->setFocus();
}

Money TF_ChangeCB::cost() const { return Money::fromText(typed()); }
QString TF_ChangeCB::typed() const { return ui->AdvEdit1->text().trimmed(); }

void TF_ChangeCB::Button1Click()
{
    const QString t = typed();
    // A '.' passes the validator but holds no digit, so it gets the same prompt as an empty entry,
    // while '7.' is accepted.
    if (t.isEmpty() || t == QStringLiteral(".")) {
        kv::ui::message(QStringLiteral("请输入新的成本均价！"), kv::ui::InfoCaption, kv::ui::Icon::Information,
                        this);
        ui->AdvEdit1->setFocus();
        return;
    }
    accept();
}

} // namespace kv::stock
