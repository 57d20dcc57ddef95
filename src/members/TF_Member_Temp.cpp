/*
 * Lists the prospects added between two dates, optionally narrowed by search text, and lets the
 * operator add, edit or delete them, turn one into a member, or open an SMS centre for the listed
 * phones. Conversion and SMS go through callbacks installed from outside with setProspectConverter
 * and setSmsCentreOpener. Each callback lives in a function-local static that the setters and the
 * window both reach. Button1Click runs the query and keeps it in m_list, and Button3Click later
 * takes its phone numbers from m_list. Add and edit both run TF_Member_Temp_Add, and a conversion
 * removes the prospect only after the converter reports a saved member.
 */
#include "members/TF_Member_Temp.h"
#include "ui_TF_Member_Temp.h"
#include "data/DbError.h"
#include "data/Session.h"
#include "members/MemberTempStore.h"
#include "members/TF_Member_Temp_Add.h"
#include "util/Dialogs.h"
#include "util/OpenerSlot.h"
#include "widgets/DataGrid.h"
#include "widgets/TF_Popedom.h"
#include "widgets/DatePresetMenu.h"
#include "widgets/WaitCursor.h"
#include <QApplication>
#include <QMenu>

namespace kv::members {

using widgets::GridColumn;

namespace {
SmsCentreOpener &smsCentre()
{
    // A function-local static is built on first use, so the setter and every window share this one
    // slot.
    static OpenerSlot<SmsCentreOpener> opener;
    return opener.fn;
}
ProspectConverter &converter()
{
    static OpenerSlot<ProspectConverter> c;
    return c.fn;
}
} // namespace

void setSmsCentreOpener(SmsCentreOpener opener)
{
    // The buttons' enabled state is read only in the constructor, so a window that is already open
    // keeps its button state after this call.
    smsCentre() = std::move(opener);
}

void setProspectConverter(ProspectConverter c)
{
    converter() = std::move(c);
}

TF_Member_Temp::TF_Member_Temp(QWidget *parent)
    : widgets::ListWindow(QStringLiteral("F_Member_Temp"), QStringLiteral("意向会员管理"), parent),
      ui(std::make_unique<Ui::TF_Member_Temp>())
{
    auto *body = new QWidget(this);
    ui->setupUi(body);
    setBody(body);
    setPrintTitle(QStringLiteral("意向会员记录"));
    setKeysText(QStringLiteral("F2-增加 F3-修改 F4-删除 F5-打印 F6-导出 Esc-退出"));
    hideCommands({Import});
    grid()->setColumns({
        {QStringLiteral("Member_Name"), QStringLiteral("会员姓名"), GridColumn::Text, 100},
        {QStringLiteral("Member_Tel"), QStringLiteral("联系电话"), GridColumn::Text, 120},
        {QStringLiteral("Member_Add"), QStringLiteral("联系地址"), GridColumn::Text, 180},
        {QStringLiteral("Member_JoinDate"), QStringLiteral("添加日期"), GridColumn::Text, 100},
        {QStringLiteral("Staff_Name"), QStringLiteral("跟踪顾问"), GridColumn::Text, 100},
        {QStringLiteral("bz"), QStringLiteral("备注"), GridColumn::Text, 160},
    });
    // A preset fills both date pickers and then reruns the query.
    widgets::hangMenu(ui->SpeedButton1,
                      widgets::datePresetMenu(this, ui->DateTimePicker1, ui->DateTimePicker2, [this] { Button1Click(); }));
    connect(ui->Button1, &QPushButton::clicked, this, &TF_Member_Temp::Button1Click);
    connect(ui->AdvEdit2, &QLineEdit::returnPressed, this, &TF_Member_Temp::Button1Click);
    connect(ui->Button2, &QPushButton::clicked, this, &TF_Member_Temp::Button2Click);
    connect(ui->Button3, &QPushButton::clicked, this, &TF_Member_Temp::Button3Click);
    // Each button is usable only while its callback is installed, and the handlers check the
    // callback again before using it.
    ui->Button2->setEnabled(bool(converter()));
    ui->Button3->setEnabled(bool(smsCentre()));
    // The first query runs with today at both ends of the range.
    ui->DateTimePicker1->setDate(QDate::currentDate());
    ui->DateTimePicker2->setDate(QDate::currentDate());
    Button1Click();
    restoreGridLayout();
}

TF_Member_Temp::~TF_Member_Temp() = default;

void TF_Member_Temp::Button1Click()
{
    widgets::WaitCursor wait;
    // m_list keeps the query behind the rows shown, so SMS numbers follow the last query even if
    // the pickers have changed since.
    m_list = membertemp::listQuery(ui->DateTimePicker1->date(), ui->DateTimePicker2->date(), ui->AdvEdit2->text());
    showQuery(m_list);
    wait.restore();
    ui->AdvEdit2->setFocus();
}

void TF_Member_Temp::addItem()
{
    TF_Member_Temp_Add dlg(this);
    // When prepare fails, the dialog is never shown and the list is left as it was.
    if (!dlg.prepare() || kv::ui::execModal(&dlg) != QDialog::Accepted)
        return;
    // The last row is selected only when the reopen succeeds.
    if (reopen())
        grid()->selectLast();
}

void TF_Member_Temp::editItem()
{
    editCurrent([this] {
        // The record is built from the current grid row and carries no join date.
        const widgets::DataGrid &g = *grid();
        MemberTempRecord r;
        // toInt gives 0 for text that is not a number, and the editor treats id 0 as a new
        // prospect.
        r.id = g.currentText(QStringLiteral("id")).toInt();
        r.Member_Name = g.currentText(QStringLiteral("Member_Name"));
        r.Member_Tel = g.currentText(QStringLiteral("Member_Tel"));
        r.Member_Add = g.currentText(QStringLiteral("Member_Add"));
        r.Staff_Name = g.currentText(QStringLiteral("Staff_Name"));
        r.bz = g.currentText(QStringLiteral("bz"));
        TF_Member_Temp_Add dlg(this);
        dlg.setModify(r);
        return dlg.prepare() && kv::ui::execModal(&dlg) == QDialog::Accepted;
    });
}

void TF_Member_Temp::deleteItem()
{
    // The id is read before the confirmation, so it names the row that was current when the delete
    // started.
    const int id = grid()->currentText(QStringLiteral("id")).toInt();
    deleteCurrent(QStringLiteral("是否要删除该会员信息吗?"), {}, [id](data::Tx &) { membertemp::remove(id); });
}

void TF_Member_Temp::Button2Click()
{
    if (grid()->isEmpty() || !converter())
        return;
    // A conversion creates a member, so it needs the right to add members.
    if (!widgets::CheckRight(data::session().MemberRights, data::rights::MemberAdd, this))
        return;
    const widgets::DataGrid &g = *grid();
    const int id = g.currentText(QStringLiteral("id")).toInt();
    const ProspectDetails p{g.currentText(QStringLiteral("Member_Name")), g.currentText(QStringLiteral("Member_Tel")),
                            g.currentText(QStringLiteral("Member_Add"))};
    // If the converter returns false, for example because the member was not saved, the prospect
    // is kept.
    if (!converter()(this, p))
        return;
    // A failed remove is only reported, so the new member and the prospect can both remain, and
    // the list is reopened either way.
    try {
        membertemp::remove(id);
    } catch (const data::DbError &e) {
        kv::ui::message(e.message(), kv::ui::InfoCaption, kv::ui::Icon::Warning, this);
    }
    reopen();
}

void TF_Member_Temp::Button3Click()
{
    if (!smsCentre())
        return;
    QStringList numbers;
    try {
        // If the numbers cannot be read, the SMS centre is not opened.
        numbers = membertemp::phones(m_list);
    } catch (const data::DbError &e) {
        kv::ui::message(e.message(), kv::ui::InfoCaption, kv::ui::Icon::Warning, this);
        return;
    }
    smsCentre()(this, numbers);
}

} // namespace kv::members
