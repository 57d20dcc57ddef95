/*
 * List window of car brands and models with two columns. F2 and F3 open TF_B_Bed_Add in add or
 * modify mode, and only an accepted save reloads the list. F4 deletes the current row's model
 * through beds::remove inside deleteCurrent's transaction.
 */
#include "catalogue/TF_B_Bed.h"
#include "catalogue/BedStore.h"
#include "catalogue/TF_B_Bed_Add.h"
#include "ui_TF_B_Bed.h"
#include "util/Dialogs.h"
#include "widgets/DataGrid.h"
#include <QToolButton>

namespace kv::catalogue {

using data::GridColumn;

TF_B_Bed::TF_B_Bed(QWidget *parent)
    : widgets::ListWindow(QStringLiteral("F_B_Bed"), QStringLiteral("品牌车型"), parent),
      ui(std::make_unique<Ui::TF_B_Bed>())
{
    auto *body = new QWidget(this);
    ui->setupUi(body);
    setBody(body);
    setPrintTitle(QStringLiteral("品牌车型表"));
    setKeysText(QStringLiteral("F2-增加项目 F3-修改项目 F4-删除项目 F5-打印 F6-导出 Esc-退出"));
    // Hidden and disabled, so the command is off as well as out of sight.
    button(Import)->hide();
    setCommandEnabled(Import, false);
    grid()->setColumns({
        {QStringLiteral("Bed_ID"), QStringLiteral("品牌车型"), GridColumn::Text, 220},
        {QStringLiteral("Bed_bz"), QStringLiteral("备注"), GridColumn::Text, 300},
    });
    showQuery(beds::listQuery());
    restoreGridLayout();
}

TF_B_Bed::~TF_B_Bed() = default;

void TF_B_Bed::addItem()
{
    TF_B_Bed_Add dlg(this);
    if (kv::ui::execModal(&dlg) == QDialog::Accepted) {
        // The list is reloaded and its last row selected, with no search by the new text.
        reopen();
        grid()->selectLast();
    }
}

void TF_B_Bed::editItem()
{
    // An empty list has no row to edit, so nothing opens.
    if (grid()->isEmpty())
        return;
    // Built in field order: the model text, then the remark.
    BedRecord b{grid()->currentText(QStringLiteral("Bed_ID")), grid()->currentText(QStringLiteral("Bed_bz"))};
    TF_B_Bed_Add dlg(this);
    dlg.setModify(b);
    // A modify may rewrite the key: the list finds the row by its new text.
    if (kv::ui::execModal(&dlg) == QDialog::Accepted)
        reopenAndLocate(QStringLiteral("Bed_ID"), dlg.savedText());
}

void TF_B_Bed::deleteItem()
{
    const QString text = grid()->currentText(QStringLiteral("Bed_ID"));
    // The text is read before the confirmation, and the lambda runs inside deleteCurrent's
    // transaction.
    deleteCurrent(QStringLiteral("是否要删除该品牌车型信息？"), {}, [&](data::Tx &tx) { beds::remove(tx, text); });
}

} // namespace kv::catalogue
