/*
 * Two-grid commission window. The upper grid lists items filtered by the kind combo and the search
 * text, and the lower grid shows the current item's scheme rows, following each move. Button2Click
 * reads the item's rows and chooses the editor's page from the first row. It then stages the
 * operator's work rows in a transaction and opens TF_B_Deduct_Program_Add, reloading the lower
 * grid after an accept. Grid layouts are restored on construction and saved once when the window
 * closes.
 */
#include "catalogue/TF_B_Deduct_Program.h"
#include "ui_TF_B_Deduct_Program.h"
#include "catalogue/CommissionStore.h"
#include "catalogue/SchemeWindows.h"
#include "catalogue/TF_B_Deduct_Program_Add.h"
#include "data/DbError.h"
#include "data/Session.h"
#include "util/Dialogs.h"
#include "widgets/DataGrid.h"
#include "widgets/RunSave.h"
#include <QKeyEvent>

namespace kv::catalogue {

using data::GridColumn;

TF_B_Deduct_Program::TF_B_Deduct_Program(QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::TF_B_Deduct_Program>())
{
    ui->setupUi(this);
    schemewin::setItemColumns(*ui->DBGridEh1);
    ui->DBGridEh2->setColumns({
        {QStringLiteral("Staff_LB"), QStringLiteral("员工类别"), GridColumn::Text, 120},
        {QStringLiteral("tclx"), QStringLiteral("提成方式"), GridColumn::Text, 120},
        {QStringLiteral("tcbl"), QStringLiteral("提成比例(%)"), GridColumn::Number, 90},
        {QStringLiteral("tcje"), QStringLiteral("提成金额"), GridColumn::Money, 90},
        {QStringLiteral("bz"), QStringLiteral("提成说明"), GridColumn::Text, 260},
    });
    connect(ui->Button1, &QPushButton::clicked, this, &TF_B_Deduct_Program::Button1Click);
    connect(ui->Edit1, &QLineEdit::returnPressed, this, &TF_B_Deduct_Program::Button1Click);
    // A change of kind reruns the query at once, with no click needed.
    connect(ui->ComboBox1, &QComboBox::currentIndexChanged, this, &TF_B_Deduct_Program::Button1Click);
    connect(ui->Button2, &QPushButton::clicked, this, &TF_B_Deduct_Program::Button2Click);
    connect(ui->Button3, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->DBGridEh1, &widgets::DataGrid::rowActivated, this, &TF_B_Deduct_Program::Button2Click);
    schemewin::onCurrentRowChanged(*ui->DBGridEh1, this, [this] { showRows(); });
    schemewin::restoreLayouts(objectName(), {ui->DBGridEh1, ui->DBGridEh2});
    // Fills both grids before the user types anything.
    Button1Click();
    ui->Edit1->setFocus();
}

TF_B_Deduct_Program::~TF_B_Deduct_Program() = default;

void TF_B_Deduct_Program::Button1Click()
{
    // The rows follow the item list's current row; an empty list has none.
    if (schemewin::openList(*ui->DBGridEh1, commission::itemsQuery(ui->ComboBox1->currentIndex(), ui->Edit1->text()), this) &&
        ui->DBGridEh1->isEmpty())
        showRows();
}

bool TF_B_Deduct_Program::currentItem(schemes::SchemeItem &item) const
{
    return schemewin::currentItem(*ui->DBGridEh1, item);
}

void TF_B_Deduct_Program::showRows()
{
    schemes::SchemeItem item;
    if (!currentItem(item)) {
        // With no current item the lower grid is closed, so no rows of a former item stay shown.
        ui->DBGridEh2->close();
        return;
    }
    schemewin::openList(*ui->DBGridEh2, commission::rowsQuery(item.zt, item.id), this);
}

void TF_B_Deduct_Program::Button2Click()
{
    schemes::SchemeItem item;
    if (!currentItem(item))
        return;
    QVector<CommissionRow> rows;
    try {
        // A database error is shown as a warning and the window stays as it was.
        rows = commission::rows(item.zt, item.id);
    } catch (const data::DbError &e) {
        kv::ui::message(e.message(), kv::ui::InfoCaption, kv::ui::Icon::Warning, this);
        return;
    }
    // An item with no scheme rows gives the editor nothing to start from, so it is not opened.
    if (rows.isEmpty())
        return;
    TF_B_Deduct_Program_Add dlg(this);
    dlg.setItem(item);
    const CommissionRow &first = rows.first();
    // A nonzero D_ZT on the first row selects the per-category page. Otherwise the uniform page
    // gets the first row's type and value: type 1 passes tcbl, any other type passes tcje. For
    // example, D_ZT 0, D_Type 2 and tcje 5 open the uniform page with type 2 and value 5.
    if (first.D_ZT != 0)
        dlg.setPerCategory();
    else
        dlg.setUniform(first.D_Type, first.D_Type == 1 ? first.tcbl : first.tcje);
    const QString op = data::session().CurrentUser;
    // Staging commits in its own transaction before dlg.prepare runs; if either fails, the dialog
    // is not shown.
    if (!widgets::runSave([&](data::Tx &) { commission::stage(op, item.zt, item.id); }, this) || !dlg.prepare())
        return;
    // Only an accepted save reloads the lower grid.
    if (kv::ui::execModal(&dlg) == QDialog::Accepted)
        showRows();
}

void TF_B_Deduct_Program::keyPressEvent(QKeyEvent *e)
{
    // Only a bare F2 is taken; anything else, Esc included, goes to QDialog's default handling.
    if (e->key() == Qt::Key_F2 && e->modifiers() == Qt::NoModifier) {
        Button2Click();
        return;
    }
    QDialog::keyPressEvent(e);
}

void TF_B_Deduct_Program::done(int r)
{
    // The flag makes saveLayouts run once, whichever path reaches done.
    if (!m_layoutSaved) {
        m_layoutSaved = true;
        schemewin::saveLayouts(objectName(), {ui->DBGridEh1, ui->DBGridEh2});
    }
    QDialog::done(r);
}

} // namespace kv::catalogue
