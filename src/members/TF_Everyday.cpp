/*
 * Shows what is due today in a read-only grid. The constructor sets the columns, reads the
 * per-kind day counts from the system parameters and fills the grid from everyday::listQuery for
 * the current chain. Each toggle of the check box writes the setting straight away. done closes
 * the grid before the dialog ends.
 */
#include "members/TF_Everyday.h"
#include "data/Session.h"
#include "data/TDM.h"
#include "members/EverydayStore.h"
#include "ui_TF_Everyday.h"
#include "util/Settings.h"
#include "util/SettingsWrite.h"
#include "widgets/DataGrid.h"
#include "widgets/WaitCursor.h"
#include <QApplication>

namespace kv::members {

using widgets::GridColumn;

TF_Everyday::TF_Everyday(bool ticked, QWidget *parent, const QDate &today)
    : QDialog(parent), ui(std::make_unique<Ui::TF_Everyday>())
{
    // The wait cursor covers the setup and is restored before the list is shown.
    widgets::WaitCursor wait;
    ui->setupUi(this);
    ui->DBGridEh1->setColumns({
        {QStringLiteral("Member_ID"), QStringLiteral("会员卡号"), GridColumn::Text, 100},
        {QStringLiteral("Member_Name"), QStringLiteral("车主姓名"), GridColumn::Text, 90},
        {QStringLiteral("Member_Tel"), QStringLiteral("联系电话"), GridColumn::Text, 110},
        {QStringLiteral("lx"), QStringLiteral("提醒类型"), GridColumn::Text, 100},
        {QStringLiteral("Remind_bz"), QStringLiteral("提醒时间"), GridColumn::Text, 130},
        {QStringLiteral("Remind_Content"), QStringLiteral("提醒内容"), GridColumn::Text, 300},
    });
    connect(ui->CheckBox2, &QCheckBox::toggled, this, &TF_Everyday::CheckBox2Click);
    connect(ui->Button1, &QPushButton::clicked, this, &QDialog::reject);
    // The box is ticked after the connect, so opening at start fires CheckBox2Click and writes the
    // setting.
    if (ticked)
        ui->CheckBox2->setChecked(true);

    EverydayDays days;
    // Without a data module the day counts keep EverydayDays' defaults.
    if (const data::TDM *m = data::dm()) {
        const data::SystemParameters &p = m->SystemParams;
        days = {p.MemberBirthday_Remind, p.MemberMaturity_Remind, p.MemberReturn_Remind,
                p.MemberNursing_Remind,  p.hf_Remind,             p.by_Remind};
    }
    wait.restore();
    widgets::showList(*ui->DBGridEh1, everyday::listQuery(today, days, data::session().CurrentChainID), this);
}

TF_Everyday::~TF_Everyday() = default;

void TF_Everyday::CheckBox2Click()
{
    settings::writeOrWarn(this, [this] { settings::write(settings::F_Everyday_Everyday, ui->CheckBox2->isChecked()); });
}

void TF_Everyday::done(int r)
{
    // The grid is closed before the dialog finishes.
    ui->DBGridEh1->close();
    QDialog::done(r);
}

} // namespace kv::members
