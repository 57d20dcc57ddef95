/*
 * Dialog that lists the recorded calls between two chosen days, with an optional search text, and
 * prints or exports the list. The query comes from telRecordQuery and is opened in the DBGridEh1
 * grid. Printing and export read that grid, so they do nothing until a query has filled it.
 * Closing the dialog by any path goes through done, which closes the grid first.
 */
#include "devices/TF_Tel.h"
#include "devices/TelRecords.h"
#include "ui_TF_Tel.h"
#include "util/Dialogs.h"
#include "widgets/DataGrid.h"
#include "widgets/GridOutput.h"
#include "widgets/DatePresetMenu.h"
#include "widgets/WaitCursor.h"
#include <QApplication>
#include <QMenu>

namespace kv::devices {

using widgets::GridColumn;

TF_Tel::TF_Tel(QWidget *parent) : QDialog(parent), ui(std::make_unique<Ui::TF_Tel>())
{
    ui->setupUi(this);
    // Both days start at today, so the first query shows today's calls.
    ui->DateTimePicker1->setDate(QDate::currentDate());
    ui->DateTimePicker2->setDate(QDate::currentDate());
    ui->DBGridEh1->setColumns({
        {QStringLiteral("M_ID"), QStringLiteral("会员卡号"), GridColumn::Text, 100},
        {QStringLiteral("M_Name"), QStringLiteral("车主姓名"), GridColumn::Text, 100},
        {QStringLiteral("cp_hm"), QStringLiteral("车牌号码"), GridColumn::Text, 100},
        {QStringLiteral("Date_Time"), QStringLiteral("来电时间"), GridColumn::Text, 150},
        {QStringLiteral("Tel_HM"), QStringLiteral("来电号码"), GridColumn::Text, 120},
    });
    // Choosing a preset sets both pickers and reruns the query.
    widgets::hangMenu(ui->SpeedButton1, widgets::datePresetMenu(this, ui->DateTimePicker1, ui->DateTimePicker2,
                                                                [this] { Button1Click(); }, true));
    connect(ui->Button1, &QPushButton::clicked, this, &TF_Tel::Button1Click);
    // Pressing Enter in the search box runs the same query as the button.
    connect(ui->AdvEdit2, &QLineEdit::returnPressed, this, &TF_Tel::Button1Click);
    connect(ui->Button2, &QPushButton::clicked, this, &TF_Tel::Button2Click);
    connect(ui->Button3, &QPushButton::clicked, this, &TF_Tel::Button3Click);
    connect(ui->Button4, &QPushButton::clicked, this, &QDialog::reject);
}

TF_Tel::~TF_Tel() = default;

void TF_Tel::Button1Click()
{
    // The wait cursor lasts until the grid has opened the query.
    widgets::WaitCursor wait;
    ui->DBGridEh1->open(telRecordQuery(ui->DateTimePicker1->date(), ui->DateTimePicker2->date(), ui->AdvEdit2->text()));
}

void TF_Tel::Button2Click()
{
    if (!ui->DBGridEh1->isEmpty())
        widgets::previewGrid(*ui->DBGridEh1, QStringLiteral("会员来电记录"), this);
}

void TF_Tel::Button3Click()
{
    if (ui->DBGridEh1->isEmpty())
        return;
    // An empty name means the save dialog was cancelled.
    const QString name = ui::saveFileName(this, QStringLiteral("导出"), widgets::proposedExportName(windowTitle()),
                                          QStringLiteral("Excel 文件 (*.xlsx)"));
    if (name.isEmpty())
        return;
    QString error;
    // The .xlsx extension is ensured before writing; a failed export shows its error as a warning.
    if (!widgets::exportGridXlsx(*ui->DBGridEh1, widgets::withXlsxExtension(name), &error))
        ui::message(error, ui::InfoCaption, ui::Icon::Warning, this);
}

void TF_Tel::done(int r)
{
    // Accept, reject and the close box all end in done, so the grid is closed on every way out.
    ui->DBGridEh1->close();
    QDialog::done(r);
}

} // namespace kv::devices
