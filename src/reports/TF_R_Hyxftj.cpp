/*
 * A member consumption dialog with three list tabs over one date range, member kind and search:
 * sale bills, consumed items, and bills left on account. Button1Click fills all three at once.
 * Each of the two bill grids drives a line grid, which showLines refreshes whenever the bill
 * grid's current row moves. Print and export, by button or F5/F6, act on the grid of the shown
 * page and use Headings at the same index, so the page order, the grids arrays and Headings must
 * stay aligned.
 */
#include "reports/TF_R_Hyxftj.h"
#include "ui_TF_R_Hyxftj.h"
#include "data/Session.h"
#include "reports/ReportControls.h"
#include "reports/ReportGrids.h"
#include "reports/ReportStore.h"
#include "widgets/ErrorBox.h"
#include "widgets/QuietTabs.h"
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QTableView>

namespace kv::reports {

namespace {
// Combo entries that are not card types: the first removes the kind filter, the second selects
// walk-in customers.
const QString AllKinds = QStringLiteral("所有类型");
const QString WalkIn = QStringLiteral("散客");
const char *const Headings[3] = {"会员消费汇总表", "会员消费明细表", "会员挂账统计表"};
} // namespace

TF_R_Hyxftj::TF_R_Hyxftj(QWidget *parent) : QDialog(parent), ui(std::make_unique<Ui::TF_R_Hyxftj>())
{
    ui->setupUi(this);
    widgets::quietTabs(ui->RzPageControl1); // the lists' counts arrive one by one
    ui->DBGridEh1->setColumns(ReportStore::billColumns(false));
    ui->DBGridEh2->setColumns(ReportStore::billLineColumns());
    ui->DBGridEh3->setColumns(ReportStore::itemColumns());
    ui->DBGridEh4->setColumns(ReportStore::billColumns(true));
    ui->DBGridEh5->setColumns(ReportStore::billLineColumns());
    // Only the three list grids keep a saved layout; the two line grids are neither restored here
    // nor saved in done.
    restoreGridLayouts(this, {ui->DBGridEh1, ui->DBGridEh3, ui->DBGridEh4});
    ui->RzPageControl1->setCurrentIndex(0);
    ui->DateTimePicker1->setDate(QDate::currentDate());
    ui->DateTimePicker2->setDate(QDate::currentDate());
    ui->AdvComboBox1->addItems({AllKinds, WalkIn});
    // If reading the card types fails, the combo keeps just the two fixed entries.
    widgets::guarded<std::exception>(this, [&] { ui->AdvComboBox1->addItems(ReportStore::cardTypes()); });
    ui->AdvComboBox1->setCurrentIndex(0);
    fitNameCombo(ui->AdvComboBox1);
    fitNameCombo(ui->AdvComboBox2);

    // The signals are connected only after the combo is filled and set to its first entry, so
    // building the dialog runs exactly one query, the explicit call at the end.
    connect(ui->Button1, &QPushButton::clicked, this, &TF_R_Hyxftj::Button1Click);
    connect(ui->Button2, &QPushButton::clicked, this, &TF_R_Hyxftj::Button2Click);
    connect(ui->Button3, &QPushButton::clicked, this, &TF_R_Hyxftj::Button3Click);
    connect(ui->Button4, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->AdvEdit1, &QLineEdit::returnPressed, this, &TF_R_Hyxftj::Button1Click);
    // Changing the kind requeries at once, with no button press.
    connect(ui->AdvComboBox1, &QComboBox::currentIndexChanged, this, &TF_R_Hyxftj::Button1Click);
    connect(ui->DBGridEh1->view()->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { showLines(0); });
    connect(ui->DBGridEh4->view()->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { showLines(2); });
    for (widgets::DataGrid *g : {ui->DBGridEh1, ui->DBGridEh3, ui->DBGridEh4})
        addGridMenu(g, [this] { Button2Click(); }, [this] { Button3Click(); });
    addPresetMenu(ui->SpeedButton1, ui->DateTimePicker1, ui->DateTimePicker2, [this] { Button1Click(); });
    Button1Click();
}

TF_R_Hyxftj::~TF_R_Hyxftj() = default;

void TF_R_Hyxftj::done(int r)
{
    saveGridLayouts(this, {ui->DBGridEh1, ui->DBGridEh3, ui->DBGridEh4});
    for (widgets::DataGrid *g : {ui->DBGridEh1, ui->DBGridEh2, ui->DBGridEh3, ui->DBGridEh4, ui->DBGridEh5})
        g->close();
    QDialog::done(r);
}

void TF_R_Hyxftj::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_F5) {
        Button2Click();
        return;
    }
    if (e->key() == Qt::Key_F6) {
        Button3Click();
        return;
    }
    QDialog::keyPressEvent(e);
}

void TF_R_Hyxftj::Button1Click()
{
    ReportStore::Filter f;
    f.period = {ui->DateTimePicker1->date(), ui->DateTimePicker2->date()};
    f.chainName = data::session().CurrentChainName;
    f.search = ui->AdvEdit1->text().trimmed();
    const QString kind = ui->AdvComboBox1->currentText();
    // An empty text leaves f.kind at its default, just as AllKinds does.
    if (kind == WalkIn) {
        f.kind = ReportStore::MemberKind::WalkIn;
    } else if (kind != AllKinds && !kind.isEmpty()) {
        f.kind = ReportStore::MemberKind::CardType;
        f.cardType = kind;
    }
    showList(*ui->DBGridEh1, ReportStore::bills(f, false), this);
    showList(*ui->DBGridEh3, ReportStore::items(f), this);
    showList(*ui->DBGridEh4, ReportStore::bills(f, true), this);
    // Called directly so the line grids follow the refilled bills even if no current-row change is
    // signalled.
    showLines(0);
    showLines(2);
}

void TF_R_Hyxftj::showLines(int tab)
{
    widgets::DataGrid &bills = tab == 0 ? *ui->DBGridEh1 : *ui->DBGridEh4;
    widgets::DataGrid &lines = tab == 0 ? *ui->DBGridEh2 : *ui->DBGridEh5;
    // With no bills the line grid is closed, so it does not keep showing the lines of an earlier
    // bill.
    if (bills.isEmpty()) {
        lines.close();
        return;
    }
    // The lines are looked up by the DJ_ID of the current bill row.
    showList(lines, ReportStore::billLines(bills.currentText(QStringLiteral("DJ_ID"))), this);
}

void TF_R_Hyxftj::Button2Click()
{
    widgets::DataGrid *const grids[3] = {ui->DBGridEh1, ui->DBGridEh3, ui->DBGridEh4};
    // Page index 0, 1 or 2 picks the bills, items or on-account grid, together with the heading at
    // the same index.
    const int t = ui->RzPageControl1->currentIndex();
    printReportGrid(*grids[t], QString::fromUtf8(Headings[t]), periodLine(ui->DateTimePicker1, ui->DateTimePicker2), this);
}

void TF_R_Hyxftj::Button3Click()
{
    widgets::DataGrid *const grids[3] = {ui->DBGridEh1, ui->DBGridEh3, ui->DBGridEh4};
    const int t = ui->RzPageControl1->currentIndex();
    exportReportGrid(*grids[t], QString::fromUtf8(Headings[t]), this);
}

} // namespace kv::reports
