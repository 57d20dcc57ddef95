/*
 * Builds a fixed notice dialog with the style's warning icon beside a message that the operator
 * lacks the right for a function, and one 确定 button that accepts it.
 */
#include "data/TF_Popedom.h"
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace kv::data {

TF_Popedom::TF_Popedom(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("F_Popedom"));
    setWindowTitle(QStringLiteral("提示"));
    auto *layout = new QVBoxLayout(this);
    auto *row = new QHBoxLayout;
    auto *picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("Image1"));
    // A 48 by 48 pixmap of the current style's standard warning icon, so the picture follows the
    // platform look.
    picture->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(48, 48));
    row->addWidget(picture);
    auto *text = new QLabel(QStringLiteral("您没有权限操作该功能！"), this);
    text->setObjectName(QStringLiteral("Label1"));
    row->addWidget(text, 1);
    layout->addLayout(row);
    auto *ok = new QPushButton(QStringLiteral("确定"), this);
    ok->setObjectName(QStringLiteral("Button1"));
    // Made the default button, so Enter accepts the notice.
    ok->setDefault(true);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    layout->addLayout(buttons);
    // Esc closes through QDialog::reject.
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

} // namespace kv::data
