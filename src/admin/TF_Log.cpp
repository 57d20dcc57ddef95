/*
 * Shows the operation log in a grid, filtered by a date range and by operator. The query runs once
 * on opening, for today only, and again on each query click. Clearing needs the SystemClearLog
 * right and a confirmation. It runs ClearLog in a transaction, then queries again so the grid
 * shows the emptied log. done() closes the grid before the dialog ends.
 */
#include "admin/TF_Log.h"
#include "admin/LogStore.h"
#include "data/Session.h"
#include "ui_TF_Log.h"
#include "util/Dialogs.h"
#include "widgets/RunSave.h"
#include "widgets/TF_Popedom.h"
#include "widgets/WaitCursor.h"
#include <QShortcut>

namespace kv::admin {

TF_Log::TF_Log(QWidget *parent) : QDialog(parent), ui(std::make_unique<Ui::TF_Log>())
{
    ui->setupUi(this);
    FormCreate();
}

TF_Log::~TF_Log() = default;

void TF_Log::FormCreate()
{
    ui->DateTimePicker1->setDate(QDate::currentDate());
    ui->DateTimePicker2->setDate(QDate::currentDate());
    // AllOperators goes first, so index 0, selected below, is the unfiltered choice; its text is
    // what LogQuery receives.
    ui->ComboBox1->addItem(AllOperators);
    ui->ComboBox1->addItems(LogOperators());
    ui->ComboBox1->setCurrentIndex(0);
    ui->dxDBGrid1->setColumns({
        {QStringLiteral("rq"), QStringLiteral("操作时间"), widgets::GridColumn::Text, 140},
        {QStringLiteral("U_Name"), QStringLiteral("操作员"), widgets::GridColumn::Text, 90},
        {QStringLiteral("NR"), QStringLiteral("操作内容"), widgets::GridColumn::Text, 420},
    });
    connect(ui->SpeedButton1, &QPushButton::clicked, this, &TF_Log::SpeedButton1Click);
    connect(ui->SpeedButton2, &QPushButton::clicked, this, &TF_Log::SpeedButton2Click);
    connect(ui->SpeedButton3, &QPushButton::clicked, this, &QDialog::reject);
    // F2 clears the log through the same path as the button, including the rights check and the
    // question.
    connect(new QShortcut(Qt::Key_F2, this), &QShortcut::activated, this, &TF_Log::SpeedButton2Click);
    SpeedButton1Click();
}

void TF_Log::SpeedButton1Click()
{
    widgets::WaitCursor wait;
    ui->dxDBGrid1->open(LogQuery(ui->DateTimePicker1->date(), ui->DateTimePicker2->date(), ui->ComboBox1->currentText()));
}

void TF_Log::SpeedButton2Click()
{
    if (!widgets::CheckRight(data::session().SystemRights, data::rights::SystemClearLog, this))
        return;
    if (!ui::ask(QStringLiteral("是否要删除所有日志吗?"), ui::HintCaption, false, this))
        return;
    // The grid is refreshed only when the clear was saved; on failure it keeps showing the old
    // rows.
    if (widgets::runSave([](data::Tx &tx) { ClearLog(tx); }, this))
        SpeedButton1Click();
}

void TF_Log::done(int r)
{
    // Every way of ending the dialog passes through done(), so the grid's query is always closed
    // first.
    ui->dxDBGrid1->close();
    QDialog::done(r);
}

} // namespace kv::admin
