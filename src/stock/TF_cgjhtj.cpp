/*
 * A purchase statistics dialog with two tabs: a per-supplier summary and the detailed purchase
 * lines. Both are filtered by a date range and an optional supplier name, and the detail is also
 * filtered by Edit1's text. Button1Click reloads both grids together, and print and export act on
 * the tab in front. Activating a summary row copies its supplier into the filter and shows the
 * detail tab. Enter in the supplier combo runs the query, Enter elsewhere is swallowed, and
 * closing the dialog closes both grids.
 */
#include "stock/TF_cgjhtj.h"
#include "stock/DatePresetMenu.h"
#include "stock/DocumentStore.h"
#include "stock/QueryStore.h"
#include "stock/StockStore.h"
#include "data/DbError.h"
#include "data/TMyADOQuery.h"
#include "ui_TF_cgjhtj.h"
#include "widgets/DataGrid.h"
#include "widgets/ErrorBox.h"
#include "widgets/GridOutput.h"
#include "widgets/WaitCursor.h"
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>

namespace kv::stock {

using data::GridColumn;

TF_cgjhtj::TF_cgjhtj(QWidget *parent) : QDialog(parent), ui(std::make_unique<Ui::TF_cgjhtj>())
{
    ui->setupUi(this);
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    ui->DBGridEh1->setColumns({
        {QStringLiteral("dw_id"), QStringLiteral("供货商编号"), GridColumn::Text, 90},
        {QStringLiteral("Provide_Name"), QStringLiteral("供货商名称"), GridColumn::Text, 180},
        {QStringLiteral("tsl"), QStringLiteral("进货总数"), GridColumn::Number, 90},
        {QStringLiteral("tje"), QStringLiteral("进货总额"), GridColumn::Money, 100},
    });
    ui->DBGridEh2->setColumns({
        {QStringLiteral("Date_Time"), QStringLiteral("日期"), GridColumn::Text, 140},
        {QStringLiteral("P_ID"), QStringLiteral("产品编号"), GridColumn::Text, 80},
        {QStringLiteral("P_Name"), QStringLiteral("产品名称"), GridColumn::Text, 150},
        {QStringLiteral("P_Unit"), QStringLiteral("单位"), GridColumn::Text, 50},
        {QStringLiteral("Dj"), QStringLiteral("单价"), GridColumn::Money, 70},
        {QStringLiteral("sl"), QStringLiteral("入库数量"), GridColumn::Number, 70},
        {QStringLiteral("zje"), QStringLiteral("总金额"), GridColumn::Money, 80},
        {QStringLiteral("U_Name"), QStringLiteral("操作员"), GridColumn::Text, 70},
        {QStringLiteral("Provide_Name"), QStringLiteral("供货商名称"), GridColumn::Text, 150},
    });
    // Purchase prices and amounts are costs.
    if (!showsCost()) {
        ui->DBGridEh1->withholdColumns({QStringLiteral("tje")});
        ui->DBGridEh2->withholdColumns({QStringLiteral("Dj"), QStringLiteral("zje")});
    }
    ui->PageControl1->setCurrentIndex(0);
    const QDate today = QDate::currentDate();
    ui->DateTimePicker1->setDate(today);
    ui->DateTimePicker2->setDate(today);
    // mid(1) drops the first supplier name, the entry that StockDocument treats as 'no supplier'
    // at index 0.
    widgets::guarded<std::exception>(this, [&] { ui->ComboBox1->addItems(document::suppliers().names.mid(1)); });
    // Starting with no item and an empty edit text means no supplier filter until one is picked or
    // typed.
    ui->ComboBox1->setCurrentIndex(-1);
    ui->ComboBox1->setEditText(QString());

    // Picking a date preset reruns the query; the dialog runs no query when it opens, so the grids
    // stay empty until a preset or 查询 is used.
    datePresetMenu(ui->SpeedButton1, ui->DateTimePicker1, ui->DateTimePicker2, [this] { Button1Click(); });
    connect(ui->Button1, &QPushButton::clicked, this, &TF_cgjhtj::Button1Click);
    connect(ui->Button2, &QPushButton::clicked, this, &TF_cgjhtj::Button2Click);
    connect(ui->Button3, &QPushButton::clicked, this, &TF_cgjhtj::Button3Click);
    connect(ui->Button4, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->Edit1, &QLineEdit::returnPressed, this, &TF_cgjhtj::Button1Click);
    connect(ui->DBGridEh1, &widgets::DataGrid::rowActivated, this, &TF_cgjhtj::summaryActivated);
    ui->ComboBox1->installEventFilter(this);
    // Keys typed into an editable combo go to its line edit, so the filter is installed on both;
    // lineEdit() is null for a non-editable combo.
    if (ui->ComboBox1->lineEdit())
        ui->ComboBox1->lineEdit()->installEventFilter(this);
}

TF_cgjhtj::~TF_cgjhtj() = default;

void TF_cgjhtj::Button1Click()
{
    const QDate from = ui->DateTimePicker1->date(), to = ui->DateTimePicker2->date();
    const QString supplier = ui->ComboBox1->currentText().trimmed();
    // Both grids open inside one guarded block, so if the summary query fails, the detail grid is
    // not reloaded either.
    const bool ok = widgets::guarded(this, [&] {
        widgets::WaitCursor wait;
        ui->DBGridEh1->open(queries::purchaseSummary(from, to, supplier));
        ui->DBGridEh2->open(queries::purchaseDetail(from, to, supplier, ui->Edit1->text().trimmed()));
    });
    if (!ok)
        return;
}

widgets::DataGrid *TF_cgjhtj::activeGrid() const
{
    // Tab 0 is the summary grid, and any other tab is the detail grid.
    return ui->PageControl1->currentIndex() == 0 ? ui->DBGridEh1 : ui->DBGridEh2;
}

void TF_cgjhtj::Button2Click()
{
    const QString head = ui->PageControl1->currentIndex() == 0 ? QStringLiteral("供货商进货汇总")
                                                                : QStringLiteral("采购进货明细");
    widgets::printList(*activeGrid(),
                       head + QStringLiteral("\n查询时间：") +
                           ui->DateTimePicker1->date().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral("至") +
                           ui->DateTimePicker2->date().toString(QStringLiteral("yyyy-MM-dd")) +
                           QStringLiteral("        供货商：") + ui->ComboBox1->currentText(),
                       this);
}

void TF_cgjhtj::Button3Click()
{
    // The current tab's caption names the export.
    widgets::exportList(*activeGrid(), ui->PageControl1->tabText(ui->PageControl1->currentIndex()), this,
                        QStringLiteral("导出成功！"));
}

void TF_cgjhtj::summaryActivated()
{
    if (ui->DBGridEh1->isEmpty())
        return;
    // Only the filter text and the tab change here; the detail grid shows matching rows after the
    // next query.
    ui->ComboBox1->setEditText(ui->DBGridEh1->currentText(QStringLiteral("Provide_Name")));
    ui->PageControl1->setCurrentIndex(1);
}

void TF_cgjhtj::keyPressEvent(QKeyEvent *e)
{
    // KeypadModifier is allowed so keys on the number pad, Enter included, are handled like their
    // main-keyboard counterparts.
    if (e->modifiers() == Qt::NoModifier || e->modifiers() == Qt::KeypadModifier) {
        switch (e->key()) {
        case Qt::Key_F5: Button2Click(); return;
        case Qt::Key_F6: Button3Click(); return;
        // Not passing Enter to QDialog keeps it from pressing the default button and closing the
        // dialog.
        case Qt::Key_Return:
        case Qt::Key_Enter: return; // Enter belongs to the fields
        default: break;
        }
    }
    QDialog::keyPressEvent(e);
}

bool TF_cgjhtj::eventFilter(QObject *watched, QEvent *event)
{
    if ((watched == ui->ComboBox1 || watched == ui->ComboBox1->lineEdit()) && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            Button1Click();
            // Returning true consumes the key, so it does not also reach the combo or
            // keyPressEvent.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TF_cgjhtj::done(int r)
{
    ui->DBGridEh1->close();
    ui->DBGridEh2->close();
    QDialog::done(r);
}

} // namespace kv::stock
