/*
 * A modal prompt for a member's password. Enter in the edit clicks the confirm button. Confirming
 * checks the trimmed entry against MemberPassword through password::verify and accepts on a match;
 * otherwise it shows a message and leaves the text selected for retyping.
 */
#include "members/TF_M_Pass.h"
#include "ui_TF_M_Pass.h"
#include "util/Dialogs.h"
#include "util/PasswordHash.h"

namespace kv::members {

TF_M_Pass::TF_M_Pass(QWidget *parent) : QDialog(parent), ui(std::make_unique<Ui::TF_M_Pass>())
{
    ui->setupUi(this);
    connect(ui->Edit1, &QLineEdit::returnPressed, ui->Button1, &QPushButton::click);
    connect(ui->Button1, &QPushButton::clicked, this, &TF_M_Pass::Button1Click);
    connect(ui->Button2, &QPushButton::clicked, this, &QDialog::reject);
    ui->Edit1->setFocus();
}

TF_M_Pass::~TF_M_Pass() = default;

void TF_M_Pass::Button1Click()
{
    // The entry is trimmed before the check, so leading or trailing spaces typed around the
    // password still match.
    if (password::verify(ui->Edit1->text().trimmed(), MemberPassword)) {
        accept();
        return;
    }
    ui::message(QStringLiteral("密码不正确，请重新输入！"), ui::InfoCaption, ui::Icon::Information, this);
    ui->Edit1->setFocus();
    ui->Edit1->selectAll();
}

} // namespace kv::members
