/*
 * A dialog that runs the database initialisation in one of four scopes. The constructor starts
 * both date pickers at today and enables them only while RadioButton4 is checked. Button1Click
 * maps the checked radio button to an InitChoice, runs InitializeData with it and the date range
 * inside one runSave transaction, and closes with Accepted only when that save succeeds.
 */
#include "admin/TF_Set_Initialization.h"
#include "admin/InitStore.h"
#include "ui_TF_Set_Initialization.h"
#include "util/Dialogs.h"
#include "widgets/RunSave.h"
#include "widgets/WaitCursor.h"

namespace kv::admin {

TF_Set_Initialization::TF_Set_Initialization(QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::TF_Set_Initialization>())
{
    ui->setupUi(this);
    ui->DateTimePicker1->setDate(QDate::currentDate());
    ui->DateTimePicker2->setDate(QDate::currentDate());
    auto follow = [this] {
        ui->DateTimePicker1->setEnabled(ui->RadioButton4->isChecked());
        ui->DateTimePicker2->setEnabled(ui->RadioButton4->isChecked());
    };
    follow();
    connect(ui->RadioButton4, &QRadioButton::toggled, this, follow);
    connect(ui->Button1, &QPushButton::clicked, this, &TF_Set_Initialization::Button1Click);
    connect(ui->Button2, &QPushButton::clicked, this, &QDialog::reject);
}

TF_Set_Initialization::~TF_Set_Initialization() = default;

void TF_Set_Initialization::Button1Click()
{
    // Everything is the default when none of RadioButton3, 4 or 5 is checked.
    InitChoice choice = InitChoice::Everything;
    if (ui->RadioButton3->isChecked())
        choice = InitChoice::BusinessKeepMembers;
    else if (ui->RadioButton4->isChecked())
        choice = InitChoice::BusinessInRange;
    else if (ui->RadioButton5->isChecked())
        choice = InitChoice::Stock;
    // The dates are read whatever the choice; only the in-range choice has them enabled.
    const QDate from = ui->DateTimePicker1->date();
    const QDate to = ui->DateTimePicker2->date();
    bool saved = false;
    {
        // The wait cursor lives only in this block, so it is restored before any message box
        // appears.
        widgets::WaitCursor wait;
        saved = widgets::runSave([&](data::Tx &tx) { InitializeData(tx, choice, from, to); }, this);
    }
    // A failed save leaves the dialog open for another try.
    if (!saved)
        return;
    ui::message(QStringLiteral("初始化数据库完成！"), ui::InfoCaption, ui::Icon::Information, this);
    accept();
}

} // namespace kv::admin
