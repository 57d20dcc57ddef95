/*
 * Shows the supplier list in the shared list window and ties its commands to supplier storage.
 * search reloads the list whenever the disabled-suppliers box changes. Add and edit open
 * TF_Set_ProvideAdd. Delete checks whether the supplier is in use before it asks. The constructor
 * reshapes the inherited buttons, keys, actions and context menu, sets the columns, runs the first
 * search, and only then restores the saved column layout.
 */
#include "catalogue/TF_Set_Provide.h"
#include "catalogue/SupplierStore.h"
#include "catalogue/TF_Set_ProvideAdd.h"
#include "data/DbError.h"
#include "ui_TF_Set_Provide.h"
#include "util/Dialogs.h"
#include "widgets/DataGrid.h"
#include "widgets/GridOutput.h"
#include <QAction>
#include <QMenu>
#include <QToolButton>

namespace kv::catalogue {

using data::GridColumn;

TF_Set_Provide::TF_Set_Provide(QWidget *parent)
    : widgets::ListWindow(QStringLiteral("F_Set_Provide"), QStringLiteral("供货商设置"), parent),
      ui(std::make_unique<Ui::TF_Set_Provide>())
{
    auto *body = new QWidget(this);
    ui->setupUi(body);
    setBody(body);
    setKeysText(QStringLiteral("  F2-添加 F3-修改 F4-删除 F5-导出 F6-打印 Esc-退出"));
    setCommandKey(Export, Qt::Key_F5);
    setCommandKey(Print, Qt::Key_F6);
    button(Add)->setText(QStringLiteral("添加"));
    // Import is hidden on the button, disabled as a command and hidden in the menu, so no click,
    // key or menu entry reaches it.
    button(Import)->hide();
    setCommandEnabled(Import, false);
    action(Import)->setVisible(false);
    action(Add)->setText(QStringLiteral("添加供货商"));
    action(Edit)->setText(QStringLiteral("修改供货商"));
    action(Delete)->setText(QStringLiteral("删除供货商"));
    action(Export)->setText(QStringLiteral("导    出"));
    action(Print)->setText(QStringLiteral("打    印"));
    // This list's menu: the column chooser first, export before print.
    QMenu *menu = contextMenu();
    // Takes the menu's last action as the column chooser, so it must still be last at this point.
    QAction *columns = menu->actions().constLast();
    menu->insertAction(action(Add), columns);
    menu->insertAction(action(Print), action(Export));
    connect(ui->CheckBox1, &QCheckBox::toggled, this, &TF_Set_Provide::search);
    grid()->setColumns({
        {QStringLiteral("Provide_id"), QStringLiteral("供货商编号"), GridColumn::Text, 80},
        {QStringLiteral("Provide_Name"), QStringLiteral("供货商名称"), GridColumn::Text, 160},
        {QStringLiteral("Provide_Linkman"), QStringLiteral("联系人"), GridColumn::Text, 70},
        {QStringLiteral("Provide_Tel"), QStringLiteral("联系电话"), GridColumn::Text, 100},
        {QStringLiteral("Provide_Address"), QStringLiteral("联系地址"), GridColumn::Text, 180},
        {QStringLiteral("Provide_Stop"), QStringLiteral("是否禁用"), GridColumn::Check, 60},
        {QStringLiteral("Provide_BZ"), QStringLiteral("备注"), GridColumn::Text, 160},
    });
    // The columns and rows must exist before restoreGridLayout applies the saved widths and order
    // to them.
    search();
    restoreGridLayout();
}

TF_Set_Provide::~TF_Set_Provide() = default;

void TF_Set_Provide::search()
{
    // The box's state is passed straight to the list query.
    showQuery(suppliers::listQuery(ui->CheckBox1->isChecked()));
}

void TF_Set_Provide::printItems()
{
    widgets::previewGrid(*grid(), QString(), this);
}

void TF_Set_Provide::addItem()
{
    TF_Set_ProvideAdd dlg(this);
    // Each save-and-continue moves the list to the code just saved while the dialog stays open; an
    // accepted close moves it to the dialog's final code.
    dlg.onSavedAndContinued = [this](const QString &code) { reopenAndLocate(QStringLiteral("Provide_id"), code); };
    if (kv::ui::execModal(&dlg) == QDialog::Accepted)
        reopenAndLocate(QStringLiteral("Provide_id"), dlg.code());
}

void TF_Set_Provide::editItem()
{
    editCurrent([this] {
        const widgets::DataGrid &g = *grid();
        SupplierRecord s;
        // The dialog is filled from the current grid row, not reread from storage.
        s.Provide_id = g.currentText(QStringLiteral("Provide_id"));
        s.Provide_Name = g.currentText(QStringLiteral("Provide_Name"));
        s.Provide_Linkman = g.currentText(QStringLiteral("Provide_Linkman"));
        s.Provide_Tel = g.currentText(QStringLiteral("Provide_Tel"));
        s.Provide_Address = g.currentText(QStringLiteral("Provide_Address"));
        s.Provide_BZ = g.currentText(QStringLiteral("Provide_BZ"));
        const QString stop = g.currentText(QStringLiteral("Provide_Stop")).trimmed();
        // Any non-blank text other than "0" counts as disabled, e.g. "1" gives true and "" or "0"
        // gives false.
        s.disabled = !stop.isEmpty() && stop != u"0";
        TF_Set_ProvideAdd dlg(this);
        dlg.setModify(s);
        // editCurrent is told whether the dialog was accepted.
        return kv::ui::execModal(&dlg) == QDialog::Accepted;
    });
}

void TF_Set_Provide::deleteItem()
{
    // An empty list has no current supplier to delete.
    if (grid()->isEmpty())
        return;
    const QString code = grid()->currentText(QStringLiteral("Provide_id"));
    const QString refusal = QStringLiteral("该供货商已经有往来账务，不能删除！");
    // A supplier with purchases is refused before the question.
    try {
        if (suppliers::inUse(code)) {
            kv::ui::message(refusal, kv::ui::InfoCaption, kv::ui::Icon::Warning, this);
            return;
        }
    } catch (const data::DbError &e) {
        kv::ui::message(e.message(), kv::ui::InfoCaption, kv::ui::Icon::Warning, this);
        return;
    }
    // Tested again in the delete's transaction, for a purchase booked meanwhile.
    deleteCurrent(QStringLiteral("是否要删除该供货商信息吗?"), [&] { return suppliers::inUse(code) ? refusal : QString(); },
                  [&](data::Tx &tx) { suppliers::remove(tx, code); });
}

} // namespace kv::catalogue
