/*
 * A list of services and products with their per-piece points settings, filtered by ComboBox1's
 * index and Edit1's text. The combo, Return in the text field and SpeedButton1 all rerun the
 * query; SpeedButton2, F2 and activating a row open TF_jfsz_set for the current row. After a save
 * the grid is reopened and returned to the same row. The grid's column layout is restored from the
 * grid settings file on opening and saved back in done.
 */
#include "admin/TF_jfsz_sl.h"
#include "admin/ItemPointsStore.h"
#include "admin/TF_jfsz_set.h"
#include "ui_TF_jfsz_sl.h"
#include "util/Dialogs.h"
#include "util/IniFile.h"
#include "util/Settings.h"
#include "util/Money.h"
#include "widgets/DataGrid.h"
#include "widgets/WaitCursor.h"
#include <QShortcut>

namespace kv::admin {

using widgets::GridColumn;

TF_jfsz_sl::TF_jfsz_sl(QWidget *parent) : QDialog(parent), ui(std::make_unique<Ui::TF_jfsz_sl>())
{
    ui->setupUi(this);
    ui->dxDBGrid1->setColumns({
        {QStringLiteral("id"), QStringLiteral("编号"), GridColumn::Text, 80},
        {QStringLiteral("lb"), QStringLiteral("所属类别"), GridColumn::Text, 70},
        {QStringLiteral("name"), QStringLiteral("名称"), GridColumn::Text, 160},
        {QStringLiteral("dj"), QStringLiteral("售价"), GridColumn::Money, 70},
        {QStringLiteral("jfzt"), QStringLiteral("是否启用"), GridColumn::Check, 60},
        {QStringLiteral("jf"), QStringLiteral("消费一件积多少分"), GridColumn::Points, 110},
        {QStringLiteral("bz"), QStringLiteral("备注"), GridColumn::Text, 160},
    });
    connect(ui->SpeedButton1, &QPushButton::clicked, this, &TF_jfsz_sl::SpeedButton1Click);
    connect(ui->ComboBox1, &QComboBox::currentIndexChanged, this, &TF_jfsz_sl::SpeedButton1Click);
    connect(ui->Edit1, &QLineEdit::returnPressed, this, &TF_jfsz_sl::SpeedButton1Click);
    connect(ui->SpeedButton2, &QPushButton::clicked, this, &TF_jfsz_sl::SpeedButton2Click);
    connect(new QShortcut(Qt::Key_F2, this), &QShortcut::activated, this, &TF_jfsz_sl::SpeedButton2Click);
    connect(ui->dxDBGrid1, &widgets::DataGrid::rowActivated, this, &TF_jfsz_sl::SpeedButton2Click);
    connect(ui->SpeedButton3, &QPushButton::clicked, this, &QDialog::reject);
    // The layout is restored before the first query so the opening data appears in the saved
    // column arrangement.
    ui->dxDBGrid1->restoreLayout(settings::open(settings::Ini::Grid), objectName());
    SpeedButton1Click();
}

TF_jfsz_sl::~TF_jfsz_sl() = default;

void TF_jfsz_sl::SpeedButton1Click()
{
    widgets::WaitCursor wait;
    ui->dxDBGrid1->open(ItemPointsQuery(ui->ComboBox1->currentIndex(), ui->Edit1->text()));
}

void TF_jfsz_sl::SpeedButton2Click()
{
    auto *g = ui->dxDBGrid1;
    // Nothing to edit on an empty result.
    if (g->isEmpty())
        return;
    // The kind comes from the row's "zt" field, which is not one of the listed columns.
    const int kind = g->currentText(QStringLiteral("zt")).toInt();
    const QString code = g->currentText(QStringLiteral("id"));
    // The price is reformatted through Money to two decimals before it is shown.
    TF_jfsz_set dlg(kind, code, g->currentText(QStringLiteral("name")),
                    Money::fromText(g->currentText(QStringLiteral("dj"))).toString(2),
                    g->currentText(QStringLiteral("jfzt")).toInt() != 0,
                    g->currentText(QStringLiteral("jf")).toInt(), this);
    if (ui::execModal(&dlg) == QDialog::Accepted) {
        g->reopen();
        // Rows are keyed by kind and code joined with '-', e.g. kind 2 and code "P01" give
        // "2-P01".
        g->locate(QStringLiteral("k"), QString::number(kind) + u'-' + code);
    }
}

// Every way of closing passes through done, so the layout is saved whether the dialog was accepted
// or rejected.
void TF_jfsz_sl::done(int r)
{
    IniFile ini = settings::open(settings::Ini::Grid);
    try {
        ui->dxDBGrid1->saveLayout(ini, objectName());
    } catch (const std::exception &) {
        // a read-only folder keeps the old layout
    }
    // The grid is closed only after its layout has been read out.
    ui->dxDBGrid1->close();
    QDialog::done(r);
}

} // namespace kv::admin
