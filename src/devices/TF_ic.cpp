/*
 * Dialog that edits the member card settings: the five widgets are bound to the stored card group
 * when it opens and are read back into a CardGroup on save.
 */
#include "devices/TF_ic.h"
#include "devices/CardSettings.h"
#include "ui_TF_ic.h"
#include "util/Dialogs.h"
#include "widgets/EditorDialog.h"

namespace kv::devices {

TF_ic::TF_ic(QWidget *parent) : QDialog(parent), ui(std::make_unique<Ui::TF_ic>())
{
    ui->setupUi(this);
    widgets::setFieldKeys(this, {{cardGroupField::Password, ui->Edit1}});
    CardGroupFields{ui->CheckBox23, ui->ComboBox1, ui->ComboBox2, ui->Edit1, ui->Label16}.bind(readCardGroup());
    connect(ui->Button5, &QPushButton::clicked, this, &TF_ic::Button5Click);
    connect(ui->Button1, &QPushButton::clicked, this, &QDialog::reject);
}

TF_ic::~TF_ic() = default;

void TF_ic::Button5Click()
{
    const CardGroup g = CardGroupFields{ui->CheckBox23, ui->ComboBox1, ui->ComboBox2, ui->Edit1, ui->Label16}.value();
    // The confirmation appears only when runCardGroupSave reports success.
    if (runCardGroupSave(g, this))
        ui::message(QStringLiteral("保存完成！"), ui::InfoCaption, ui::Icon::Information, this);
}

} // namespace kv::devices
