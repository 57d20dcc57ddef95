/*
 * Lists the current branch's operators in a grid and adds, edits or deletes them. Adding and
 * editing open TF_U_User; deleting runs DeleteOperator in a save. After each change, reload
 * reopens the grid from Users and moves to the touched row. The admin row is refused here before
 * any dialog, and the store's update and delete refuse it too. Editing first re-reads the row, so
 * the editor starts from the database and not from the grid.
 */
#include "app/TF_User.h"
#include "app/TF_U_User.h"
#include "data/Session.h"
#include "data/TMyADOQuery.h"
#include "ui_TF_User.h"
#include "util/Dialogs.h"
#include "widgets/DataGrid.h"
#include "widgets/ErrorBox.h"
#include "widgets/RunSave.h"
#include "app/UserStore.h"

namespace kv::app {

TF_User::TF_User(QWidget *parent) : QDialog(parent), ui(std::make_unique<Ui::TF_User>())
{
    ui->setupUi(this);
    // Only name and branch are shown; the id is read from the current row by its field name.
    ui->dxDBGrid5->setColumns({
        {QStringLiteral("U_Name"), QStringLiteral("操作员名称"), widgets::GridColumn::Text, 160},
        {QStringLiteral("Chain_Name"), QStringLiteral("所属分店"), widgets::GridColumn::Text, 160},
    });
    connect(ui->SpeedButton1, &QPushButton::clicked, this, &TF_User::SpeedButton1Click);
    connect(ui->SpeedButton2, &QPushButton::clicked, this, &TF_User::SpeedButton2Click);
    connect(ui->SpeedButton3, &QPushButton::clicked, this, &TF_User::SpeedButton3Click);
    connect(ui->SpeedButton6, &QPushButton::clicked, this, &QDialog::reject);
    // Activating a row does the same as the 修改 button.
    connect(ui->dxDBGrid5, &widgets::DataGrid::rowActivated, this, &TF_User::SpeedButton2Click);
    reload();
}

TF_User::~TF_User() = default;

// An empty locateId reopens the grid without moving to a row; otherwise the grid moves to the row
// with that id.
void TF_User::reload(const QString &locateId)
{
    data::ListQuery q;
    q.sql = QStringLiteral("select id, U_Name, Chain_Name, M_Consume, Member, Report, Stock, Basic_Settings, System "
                           "from Users where Chain_ID=:v0");
    // Only operators of the session's current branch are listed.
    q.params = {data::session().CurrentChainID};
    q.key = QStringLiteral("id");
    q.order = QStringLiteral("id");
    ui->dxDBGrid5->open(q);
    if (!locateId.isEmpty())
        ui->dxDBGrid5->locate(QStringLiteral("id"), locateId);
}

void TF_User::SpeedButton1Click()
{
    TF_U_User dlg(this);
    // A cancelled dialog leaves the grid untouched; after a save, the new operator's row is
    // selected.
    if (ui::execModal(&dlg) == QDialog::Accepted)
        reload(dlg.savedId());
}

void TF_User::SpeedButton2Click()
{
    auto *g = ui->dxDBGrid5;
    if (g->isEmpty())
        return;
    // An exact match on the name; UserStore refuses admin again at save time.
    if (g->currentText(QStringLiteral("U_Name")) == data::AdminName) {
        ui::message(QStringLiteral("“admin”为系统管理员，不能修改！"), ui::InfoCaption, ui::Icon::Information, this);
        return;
    }
    // The row as it is now, not as the list read it: another desk may have changed it.
    const QString id = g->currentText(QStringLiteral("id"));
    std::optional<OperatorRow> row;
    // If the load fails the editor is not opened.
    if (!widgets::guarded(this, [&] { row = LoadOperator(id); }))
        return;
    // The row vanished since the list was read, so the list is refreshed without locating it.
    if (!row) {
        ui::message(OperatorGone, ui::InfoCaption, ui::Icon::Information, this);
        reload();
        return;
    }
    TF_U_User dlg(this);
    dlg.setModify(id, row->name, row->rights);
    // The result is ignored on purpose: saved, refused or cancelled, the list is reread.
    ui::execModal(&dlg);
    // Saved, or refused because another desk changed it: the list shows the rows as they are.
    reload(id);
}

void TF_User::SpeedButton3Click()
{
    auto *g = ui->dxDBGrid5;
    if (g->isEmpty())
        return;
    if (g->currentText(QStringLiteral("U_Name")) == data::AdminName) {
        ui::message(QStringLiteral("admin为系统管理员不能删除！"), ui::InfoCaption, ui::Icon::Information, this);
        return;
    }
    if (!ui::ask(QStringLiteral("是否要删除该操作员?"), ui::HintCaption, false, this))
        return;
    const QString id = g->currentText(QStringLiteral("id"));
    // DeleteOperator's statement also skips admin; reload only follows a successful save.
    if (widgets::runSave([&](data::Tx &tx) { DeleteOperator(tx, id); }, this))
        reload();
}

// The grid's query is closed whichever way the dialog ends, before the base class finishes it.
void TF_User::done(int r)
{
    ui->dxDBGrid5->close();
    QDialog::done(r);
}

} // namespace kv::app
