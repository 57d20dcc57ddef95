/*
 * A dialog listing the branch's recorded handovers over a date range, for all operators or one,
 * with print, export and a detail receipt of the selected handover. The detail receipt is built
 * from four columns of the current row, which identify the handover to handoverDetail, and is
 * previewed with a fixed template.
 */
#include "reports/TF_jbjl.h"
#include "ui_TF_jbjl.h"
#include <QScreen>
#include "data/Session.h"
#include "reports/ReportControls.h"
#include "reports/ReportGrids.h"
#include "reports/ReportStore.h"
#include "widgets/ErrorBox.h"
#include <QKeyEvent>

namespace kv::reports {

namespace {
// Combo entry that stands for no operator filter; Button1Click passes an empty name in its place.
const QString AllOperators = QStringLiteral("所有操作员");
const QString Heading = QStringLiteral("历史交班记录");
} // namespace

TF_jbjl::TF_jbjl(QWidget *parent) : QDialog(parent), ui(std::make_unique<Ui::TF_jbjl>())
{
    ui->setupUi(this);
    ui->DBGridEh1->setColumns(ReportStore::handoverColumns());
    ui->DateTimePicker1->setDate(QDate::currentDate());
    ui->DateTimePicker2->setDate(QDate::currentDate());
    ui->AdvComboBox1->addItem(AllOperators);
    // If reading the operators fails, only the all-operators entry remains.
    widgets::guarded<std::exception>(this, [&] {
        ui->AdvComboBox1->addItems(ReportStore::branchOperators(data::session().CurrentChainID));
    });
    ui->AdvComboBox1->setCurrentIndex(0);
    connect(ui->Button1, &QPushButton::clicked, this, &TF_jbjl::Button1Click);
    connect(ui->Button2, &QPushButton::clicked, this, &TF_jbjl::Button2Click);
    connect(ui->Button3, &QPushButton::clicked, this, &TF_jbjl::Button3Click);
    connect(ui->Button4, &QPushButton::clicked, this, &TF_jbjl::Button4Click);
    connect(ui->Button5, &QPushButton::clicked, this, &QDialog::reject);
    // Activating a row opens its detail, the same as Button4.
    connect(ui->DBGridEh1, &widgets::DataGrid::rowActivated, this, &TF_jbjl::Button4Click);
    addPresetMenu(ui->SpeedButton1, ui->DateTimePicker1, ui->DateTimePicker2, [this] { Button1Click(); });
    fitNameCombo(ui->AdvComboBox1);
    // A long list of handovers: the window takes the screen's height (the opening keeps it
    // within the screen).
    if (const QScreen *s = screen())
        resize(sizeHint().width(), s->availableGeometry().height());
}

// Only the grid is closed on destruction; no layout is saved.
TF_jbjl::~TF_jbjl() { ui->DBGridEh1->close(); }

void TF_jbjl::keyPressEvent(QKeyEvent *e)
{
    // Enter is taken only while the combo itself has focus; everywhere else it goes to the
    // dialog's default handling.
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && focusWidget() == ui->AdvComboBox1) {
        Button1Click();
        return;
    }
    QDialog::keyPressEvent(e);
}

void TF_jbjl::Button1Click()
{
    const QString user = ui->AdvComboBox1->currentText();
    showList(*ui->DBGridEh1,
             ReportStore::handovers({ui->DateTimePicker1->date(), ui->DateTimePicker2->date()},
                                    data::session().CurrentChainID, user == AllOperators ? QString() : user),
             this);
}

void TF_jbjl::Button2Click()
{
    printReportGrid(*ui->DBGridEh1, Heading, periodLine(ui->DateTimePicker1, ui->DateTimePicker2), this);
}

void TF_jbjl::Button3Click() { exportReportGrid(*ui->DBGridEh1, Heading, this); }

void TF_jbjl::Button4Click()
{
    widgets::DataGrid &g = *ui->DBGridEh1;
    // Nothing happens without a current row.
    if (g.isEmpty() || g.currentRow() < 0)
        return;
    QMap<QString, QString> vars;
    // guarded reports whether the lookup went through; on failure no preview is opened.
    const bool ok = widgets::guarded<std::exception>(this, [&] {
        // The handover is identified by the begin and end texts, branch and operator exactly as
        // the row holds them.
        vars = ReportStore::handoverDetail(g.currentText(QStringLiteral("Rq_Begin")), g.currentText(QStringLiteral("Rq_End")),
                                           g.currentText(QStringLiteral("Chain_ID")), g.currentText(QStringLiteral("U_Name")));
    });
    if (!ok)
        return;
    previewTemplate(QStringLiteral("U_Change1.rmf"), vars, this);
}

} // namespace kv::reports
