/*
 * A dialog that runs every schema upgrade step on a given script holder, and refuses when the
 * database belongs to another computer. openUpdateDb supplies the holder: it borrows the current
 * login's holder, or makes one that lasts as long as the dialog.
 */
#include "widgets/TF_SET_UpdateDB.h"
#include "data/ConnectionString.h"
#include "data/SchemaUpgrade.h"
#include "data/TF_Proc.h"
#include "util/Dialogs.h"
#include "widgets/WaitCursor.h"
#include "ui_TF_SET_UpdateDB.h"
#include <QApplication>

namespace kv::widgets {

using namespace kv::data;

TF_SET_UpdateDB::TF_SET_UpdateDB(TF_Proc &proc, QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::TF_SET_UpdateDB>()), m_proc(proc)
{
    ui->setupUi(this);
    connect(ui->Button1, &QPushButton::clicked, this, &TF_SET_UpdateDB::Button1Click);
    // Esc closes through QDialog's own reject.
}

TF_SET_UpdateDB::~TF_SET_UpdateDB() = default;

void TF_SET_UpdateDB::Button1Click()
{
    // Another desk of a shared server changes no schema: the desk holding it does.
    if (remoteDesk(m_proc.database())) {
        ui::message(QStringLiteral("只能在数据库服务器所在的电脑上升级数据库！请在那台电脑上启动本软件并登录，由它升级数据库。"),
                    ui::InfoCaption, ui::Icon::Warning, this);
        return;
    }
    WaitCursor wait;
    // Steps 0 through LastUpgradeStep inclusive run in order. The loop does not check results and
    // does not stop early.
    for (int step = 0; step <= LastUpgradeStep; ++step)
        ApplyUpgradeStep(m_proc, step);
    // The hourglass ends here so that the message box is not shown under it; the destructor then
    // leaves the cursor alone.
    wait.restore();
    ui::message(QStringLiteral("升级数据库完成！"), ui::InfoCaption, ui::Icon::Information, this);
}

void openUpdateDb(QWidget *parent)
{
    // This owns a fresh holder only when no current one exists. It is declared before the dialog,
    // so it is destroyed after the dialog and outlives the reference the dialog keeps.
    std::unique_ptr<TF_Proc> own;
    TF_Proc *proc = currentProc();
    if (!proc) {
        own = std::make_unique<TF_Proc>();
        proc = own.get();
    }
    TF_SET_UpdateDB dialog(*proc, parent);
    ui::execModal(&dialog);
}

} // namespace kv::widgets
