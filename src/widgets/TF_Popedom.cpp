/*
 * Checks a right and, when it is refused, shows the warning dialog modally before answering false.
 */
#include "widgets/TF_Popedom.h"
#include "data/Session.h"
#include "util/Dialogs.h"
#include "ui_TF_Popedom.h"
#include <QStyle>

namespace kv::widgets {

TF_Popedom::TF_Popedom(QWidget *parent) : QDialog(parent), ui(std::make_unique<Ui::TF_Popedom>())
{
    ui->setupUi(this);
    // The warning icon comes from the current style, at 48 by 48 pixels.
    ui->Image1->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(48, 48));
    // Esc closes through QDialog::reject.
    connect(ui->Button1, &QPushButton::clicked, this, &QDialog::accept);
}

TF_Popedom::~TF_Popedom() = default;

bool CheckRight(const QString &rights, int position, QWidget *parent)
{
    // An allowed right returns at once, without the dialog.
    if (data::RightAllowed(rights, position))
        return true;
    TF_Popedom notice(parent);
    ui::execModal(&notice);
    return false;
}

} // namespace kv::widgets
