/*
 * A staff commission dialog. For a period and an optional staff name, it shows per-staff totals,
 * the commission lines of that whole selection, and the lines of the staff member selected in the
 * totals. Button1Click refills both lists and then calls showStaffLines, while a current-row move
 * in the totals grid reruns showStaffLines alone. Print and export take the totals grid on page 0
 * and the all-lines grid on any other page.
 */
#include "reports/TF_R_Ygtc.h"
#include "ui_TF_R_Ygtc.h"
#include "data/Session.h"
#include "reports/ReportControls.h"
#include "reports/ReportGrids.h"
#include "reports/ReportStore.h"
#include "widgets/ErrorBox.h"
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTableView>

namespace kv::reports {

TF_R_Ygtc::TF_R_Ygtc(QWidget *parent) : QDialog(parent), ui(std::make_unique<Ui::TF_R_Ygtc>())
{
    ui->setupUi(this);
    ui->DBGridEh1->setColumns(ReportStore::commissionTotalColumns());
    ui->DBGridEh2->setColumns(ReportStore::staffLineColumns());
    ui->DBGridEh3->setColumns(ReportStore::commissionLineColumns());
    ui->RzPageControl1->setCurrentIndex(0);
    ui->DateTimePicker1->setDate(QDate::currentDate());
    ui->DateTimePicker2->setDate(QDate::currentDate());
    widgets::guarded<std::exception>(this, [&] {
        ui->AdvComboBox1->addItems(ReportStore::activeStaff(data::session().CurrentChainID));
    });
    // The staff combo starts blank, with no name selected, rather than on the first staff member.
    ui->AdvComboBox1->setCurrentIndex(-1);
    ui->AdvComboBox1->setEditText(QString());
    fitNameCombo(ui->AdvComboBox1);
    connect(ui->Button1, &QPushButton::clicked, this, &TF_R_Ygtc::Button1Click);
    connect(ui->Button2, &QPushButton::clicked, this, &TF_R_Ygtc::Button2Click);
    connect(ui->Button3, &QPushButton::clicked, this, &TF_R_Ygtc::Button3Click);
    connect(ui->Button4, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->DBGridEh1->view()->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &TF_R_Ygtc::showStaffLines);
    addPresetMenu(ui->SpeedButton1, ui->DateTimePicker1, ui->DateTimePicker2, [this] { Button1Click(); });
    Button1Click();
}

TF_R_Ygtc::~TF_R_Ygtc()
{
    // All three grids are closed when the dialog is destroyed; no layouts are saved.
    ui->DBGridEh1->close();
    ui->DBGridEh2->close();
    ui->DBGridEh3->close();
}

void TF_R_Ygtc::keyPressEvent(QKeyEvent *e)
{
    // isAncestorOf also covers the combo's own editor, so Enter typed into the staff name runs the
    // query instead of reaching the dialog's default key handling.
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && ui->AdvComboBox1->isAncestorOf(focusWidget())) {
        Button1Click();
        return;
    }
    QDialog::keyPressEvent(e);
}

void TF_R_Ygtc::Button1Click()
{
    const Period p{ui->DateTimePicker1->date(), ui->DateTimePicker2->date()};
    // The typed name is trimmed and passed on even when it matches no listed staff member.
    const QString staff = ui->AdvComboBox1->currentText().trimmed();
    const QString chain = data::session().CurrentChainID;
    showList(*ui->DBGridEh1, ReportStore::commissionTotals(p, staff, chain), this);
    showList(*ui->DBGridEh3, ReportStore::commissionLines(p, staff, chain), this);
    showStaffLines();
}

void TF_R_Ygtc::showStaffLines()
{
    // The name comes from the totals grid's current row. With an empty grid it is empty, and the
    // caption shows empty brackets.
    const QString name = ui->DBGridEh1->isEmpty() ? QString() : ui->DBGridEh1->currentText(QStringLiteral("Staff_name"));
    ui->Label4->setText(QStringLiteral("  [") + name + QStringLiteral("]的提成明细"));
    // Only an empty totals grid closes the staff line grid; a row whose name is empty still runs
    // the query.
    if (name.isEmpty() && ui->DBGridEh1->isEmpty()) {
        ui->DBGridEh2->close();
        return;
    }
    // The period is read again from the pickers, so a date changed since the last query already
    // applies here.
    showList(*ui->DBGridEh2, ReportStore::staffLines({ui->DateTimePicker1->date(), ui->DateTimePicker2->date()}, name),
             this);
}

void TF_R_Ygtc::Button2Click()
{
    const bool totals = ui->RzPageControl1->currentIndex() == 0;
    printReportGrid(totals ? *ui->DBGridEh1 : *ui->DBGridEh3,
                    totals ? QStringLiteral("员工提成汇总") : QStringLiteral("员工提成明细"),
                    periodLine(ui->DateTimePicker1, ui->DateTimePicker2), this);
}

void TF_R_Ygtc::Button3Click()
{
    const bool totals = ui->RzPageControl1->currentIndex() == 0;
    exportReportGrid(totals ? *ui->DBGridEh1 : *ui->DBGridEh3,
                     totals ? QStringLiteral("员工提成汇总") : QStringLiteral("员工提成明细"), this);
}

} // namespace kv::reports
