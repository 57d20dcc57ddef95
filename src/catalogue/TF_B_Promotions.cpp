/*
 * Shows promotion schemes in a dialog with two pages. On the first page, Button1 lists scheme
 * items by the combo's kind and the search text, and a second grid shows the promotion rows of the
 * current item. Button2, or activating an item, stages that item's rows for the operator and then
 * opens the promotion editor. On the second page, Button4 queries promotion records by date range,
 * text and the check box, and F5 and F6 print or export that grid. Grid layouts are restored at
 * construction and saved once when the dialog closes.
 */
#include "catalogue/TF_B_Promotions.h"
#include "ui_TF_B_Promotions.h"
#include "catalogue/PromotionStore.h"
#include "catalogue/SchemeWindows.h"
#include "catalogue/TF_B_Promotions_Add.h"
#include "data/DbError.h"
#include "data/Session.h"
#include "util/Dialogs.h"
#include "widgets/DataGrid.h"
#include "widgets/GridOutput.h"
#include "widgets/RunSave.h"
#include "widgets/DatePresetMenu.h"
#include <QKeyEvent>
#include <QMenu>

namespace kv::catalogue {

using data::GridColumn;

namespace {
const QString kQueryTitle = QStringLiteral("促销方案查询");
}

TF_B_Promotions::TF_B_Promotions(QWidget *parent) : QDialog(parent), ui(std::make_unique<Ui::TF_B_Promotions>())
{
    ui->setupUi(this);
    schemewin::setItemColumns(*ui->DBGridEh1);
    ui->DBGridEh2->setColumns({
        {QStringLiteral("Card_Name"), QStringLiteral("会员卡类型"), GridColumn::Text, 120},
        {QStringLiteral("yhlx"), QStringLiteral("优惠方式"), GridColumn::Text, 120},
        {QStringLiteral("dzl"), QStringLiteral("优惠折扣"), GridColumn::Number, 80},
        {QStringLiteral("yhje"), QStringLiteral("优惠售价"), GridColumn::Money, 90},
        {QStringLiteral("bz"), QStringLiteral("促销说明"), GridColumn::Text, 260},
    });
    ui->DBGridEh3->setColumns({
        {QStringLiteral("Promotions_RQ"), QStringLiteral("日期"), GridColumn::Text, 90},
        {QStringLiteral("T_ID"), QStringLiteral("编号"), GridColumn::Text, 80},
        {QStringLiteral("name"), QStringLiteral("名称"), GridColumn::Text, 160},
        {QStringLiteral("C_Name"), QStringLiteral("会员卡类型"), GridColumn::Text, 100},
        {QStringLiteral("dj"), QStringLiteral("售价"), GridColumn::Money, 80},
        {QStringLiteral("sj"), QStringLiteral("促销时间"), GridColumn::Text, 170},
        {QStringLiteral("Promotions_bz"), QStringLiteral("备注"), GridColumn::Text, 220},
    });
    connect(ui->Button1, &QPushButton::clicked, this, &TF_B_Promotions::Button1Click);
    connect(ui->Edit1, &QLineEdit::returnPressed, this, &TF_B_Promotions::Button1Click);
    // Changing the kind reruns the item search at once.
    connect(ui->ComboBox1, &QComboBox::currentIndexChanged, this, &TF_B_Promotions::Button1Click);
    connect(ui->Button2, &QPushButton::clicked, this, &TF_B_Promotions::Button2Click);
    connect(ui->DBGridEh1, &widgets::DataGrid::rowActivated, this, &TF_B_Promotions::Button2Click);
    schemewin::onCurrentRowChanged(*ui->DBGridEh1, this, [this] { showRows(); });

    // The date preset menu sets both pickers and then reruns the query.
    widgets::hangMenu(ui->Button3, widgets::datePresetMenu(ui->Button3, ui->DateTimePicker1, ui->DateTimePicker2,
                                                           [this] { Button4Click(); }, true));
    connect(ui->Button4, &QPushButton::clicked, this, &TF_B_Promotions::Button4Click);
    connect(ui->Edit2, &QLineEdit::returnPressed, this, &TF_B_Promotions::Button4Click);
    connect(ui->CheckBox1, &QCheckBox::toggled, this, &TF_B_Promotions::Button4Click);
    connect(ui->Button5, &QPushButton::clicked, this, &QDialog::reject);
    // Both ends default to today, so the first date query covers a single day.
    ui->DateTimePicker1->setDate(QDate::currentDate());
    ui->DateTimePicker2->setDate(QDate::currentDate());
    ui->PageControl1->setCurrentIndex(0);

    schemewin::restoreLayouts(objectName(), {ui->DBGridEh1, ui->DBGridEh2, ui->DBGridEh3});
    // The first item search runs at construction, after the layouts are restored.
    Button1Click();
    ui->Edit1->setFocus();
}

TF_B_Promotions::~TF_B_Promotions() = default;

// When the list is non-empty, its current-row signal refreshes the rows grid. An empty list raises
// no such signal, so showRows() is called directly and, finding no item, closes that grid. Nothing
// more happens when openList does not succeed.
void TF_B_Promotions::Button1Click()
{
    // The rows follow the item list's current row; an empty list has none.
    if (schemewin::openList(*ui->DBGridEh1, promotions::itemsQuery(ui->ComboBox1->currentIndex(), ui->Edit1->text()),
                            this) &&
        ui->DBGridEh1->isEmpty())
        showRows();
}

void TF_B_Promotions::showRows()
{
    schemes::SchemeItem item;
    // With no current item there are no rows to show, so the grid is closed rather than left
    // showing the previous item's rows.
    if (!schemewin::currentItem(*ui->DBGridEh1, item)) {
        ui->DBGridEh2->close();
        return;
    }
    schemewin::openList(*ui->DBGridEh2, promotions::rowsQuery(item.zt, item.id), this);
}

void TF_B_Promotions::Button2Click()
{
    schemes::SchemeItem item;
    if (!schemewin::currentItem(*ui->DBGridEh1, item))
        return;
    QVector<PromotionRow> rows;
    QString category;
    try {
        rows = promotions::rows(item.zt, item.id);
        category = promotions::categoryName(item.zt, item.id);
    } catch (const data::DbError &e) {
        kv::ui::message(e.message(), kv::ui::InfoCaption, kv::ui::Icon::Warning, this);
        return;
    }
    if (rows.isEmpty())
        return;
    TF_B_Promotions_Add dlg(this);
    dlg.setItem(item, category);
    // The editor is set up from the first row only. A nonzero D_ZT means prices per card type.
    // Otherwise there is one uniform offer, whose value is the discount rate when D_Type is 1 and
    // the offer price in any other case.
    const PromotionRow &first = rows.first();
    dlg.setValidity(first.Date_Begin, first.Date_End);
    if (first.D_ZT != 0)
        dlg.setPerCardType();
    else
        dlg.setUniform(first.D_Type, first.D_Type == 1 ? first.dzl : first.yhje);
    const QString op = data::session().CurrentUser;
    // The item's rows are staged for the operator before the editor opens. If staging fails or
    // prepare() returns false, the editor is not shown.
    if (!widgets::runSave([&](data::Tx &) { promotions::stage(op, item.zt, item.id); }, this) || !dlg.prepare())
        return;
    // Only a saved edit refreshes the rows grid.
    if (kv::ui::execModal(&dlg) == QDialog::Accepted)
        showRows();
}

void TF_B_Promotions::Button4Click()
{
    schemewin::openList(*ui->DBGridEh3,
                        promotions::setQuery(ui->DateTimePicker1->date(), ui->DateTimePicker2->date(), ui->Edit2->text(),
                                             ui->CheckBox1->isChecked()),
                        this);
}

void TF_B_Promotions::printQuery()
{
    widgets::printList(*ui->DBGridEh3, kQueryTitle, this);
}

void TF_B_Promotions::exportQuery()
{
    widgets::exportList(*ui->DBGridEh3, kQueryTitle, this);
}

void TF_B_Promotions::keyPressEvent(QKeyEvent *e)
{
    // Only unmodified keys, or keys from the keypad, are handled here; every key not matched
    // below, Esc among them, goes on to QDialog.
    if (e->modifiers() == Qt::NoModifier || e->modifiers() == Qt::KeypadModifier) {
        switch (e->key()) {
        case Qt::Key_F2:
            // F2 edits only on the items page; on the other page it is swallowed.
            if (ui->PageControl1->currentIndex() == 0)
                Button2Click();
            return;
        case Qt::Key_F5: printQuery(); return;
        case Qt::Key_F6: exportQuery(); return;
        default: break;
        }
    }
    QDialog::keyPressEvent(e);
}

void TF_B_Promotions::done(int r)
{
    // done() can run more than once, so the flag keeps the layouts from being saved twice.
    if (!m_layoutSaved) {
        m_layoutSaved = true;
        schemewin::saveLayouts(objectName(), {ui->DBGridEh1, ui->DBGridEh2, ui->DBGridEh3});
    }
    QDialog::done(r);
}

} // namespace kv::catalogue
