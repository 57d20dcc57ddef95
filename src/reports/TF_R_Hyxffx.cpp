/*
 * A four-tab dialog of member consumption lists. Tab 0 lists members whose last visit is older
 * than a typed number of days, and tabs 1 to 3 rank members, services and products over a date
 * range. Each page's grid, optional date pickers, search box and heading sit in one Tab entry.
 * That entry is indexed by the same number that the button rows, query, print and exportList take,
 * so the order of m_tabs, the buttons table and the page control must agree. Queries fill a grid
 * through showList, and print and export use what the grid currently holds.
 */
#include "reports/TF_R_Hyxffx.h"
#include "ui_TF_R_Hyxffx.h"
#include "data/Session.h"
#include "reports/ReportControls.h"
#include "reports/ReportGrids.h"
#include "reports/ReportStore.h"
#include <QRegularExpression>
#include <QRegularExpressionValidator>

namespace kv::reports {

// One page's widgets. from and to stay null on the inactive-members page, which has no period.
struct TF_R_Hyxffx::Tab {
    widgets::DataGrid *grid;
    QDateEdit *from = nullptr;
    QDateEdit *to = nullptr;
    QLineEdit *search;
    QString heading;
};

TF_R_Hyxffx::TF_R_Hyxffx(QWidget *parent) : QDialog(parent), ui(std::make_unique<Ui::TF_R_Hyxffx>())
{
    ui->setupUi(this);
    m_tabs = {
        {ui->DBGridEh1, nullptr, nullptr, ui->AdvEdit2, QStringLiteral("会员最近消费记录")},
        {ui->DBGridEh2, ui->DateTimePicker1, ui->DateTimePicker2, ui->AdvEdit3, QStringLiteral("会员消费排行")},
        {ui->DBGridEh3, ui->DateTimePicker3, ui->DateTimePicker4, ui->AdvEdit4, QStringLiteral("消费服务排行")},
        {ui->DBGridEh4, ui->DateTimePicker5, ui->DateTimePicker6, ui->AdvEdit5, QStringLiteral("消费产品排行")},
    };
    ui->DBGridEh1->setColumns(ReportStore::inactiveColumns());
    ui->DBGridEh2->setColumns(ReportStore::memberRankingColumns());
    ui->DBGridEh3->setColumns(ReportStore::itemRankingColumns(false));
    ui->DBGridEh4->setColumns(ReportStore::itemRankingColumns(true));
    restoreGridLayouts(this, {ui->DBGridEh1, ui->DBGridEh2, ui->DBGridEh3, ui->DBGridEh4});
    // The day count takes at most five digits, so toInt in query never sees a sign or letters. An
    // empty field reads as 0, which puts the cutoff at today.
    ui->AdvEdit1->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,5}")), this));
    // Enter in the day count moves focus to the inactive page's search box, whose own Enter runs
    // the query.
    connect(ui->AdvEdit1, &QLineEdit::returnPressed, ui->AdvEdit2, qOverload<>(&QWidget::setFocus));
    // Row i holds tab i's query, print, export and close buttons, matching the lambdas connected
    // below.
    QPushButton *const buttons[4][4] = {{ui->Button1, ui->Button2, ui->Button3, ui->Button4},
                                        {ui->Button5, ui->Button6, ui->Button7, ui->Button8},
                                        {ui->Button9, ui->Button10, ui->Button11, ui->Button12},
                                        {ui->Button13, ui->Button14, ui->Button15, ui->Button16}};
    // Only the three dated tabs have a preset button.
    QToolButton *const presets[3] = {ui->SpeedButton1, ui->SpeedButton2, ui->SpeedButton3};
    for (int i = 0; i < 4; ++i) {
        const Tab &t = m_tabs[size_t(i)];
        connect(buttons[i][0], &QPushButton::clicked, this, [this, i] { query(i); });
        connect(buttons[i][1], &QPushButton::clicked, this, [this, i] { print(i); });
        connect(buttons[i][2], &QPushButton::clicked, this, [this, i] { exportList(i); });
        connect(buttons[i][3], &QPushButton::clicked, this, &QDialog::reject);
        connect(t.search, &QLineEdit::returnPressed, this, [this, i] { query(i); });
        addGridMenu(t.grid, [this, i] { print(i); }, [this, i] { exportList(i); });
        if (t.from) {
            t.from->setDate(QDate::currentDate());
            t.to->setDate(QDate::currentDate());
            // Tab 0 has null dates and never reaches this line, so tab i (1 to 3) takes preset i -
            // 1.
            addPresetMenu(presets[i - 1], t.from, t.to, [this, i] { query(i); });
        }
    }
    ui->RzPageControl1->setCurrentIndex(0);
}

TF_R_Hyxffx::~TF_R_Hyxffx() = default;

const TF_R_Hyxffx::Tab &TF_R_Hyxffx::tab(int n) const { return m_tabs[size_t(n)]; }

void TF_R_Hyxffx::done(int r)
{
    // Layouts are saved before the grids are closed, while their columns are still in place.
    saveGridLayouts(this, {ui->DBGridEh1, ui->DBGridEh2, ui->DBGridEh3, ui->DBGridEh4});
    for (const Tab &t : m_tabs)
        t.grid->close();
    QDialog::done(r);
}

void TF_R_Hyxffx::query(int n)
{
    const data::Session &s = data::session();
    const Tab &t = tab(n);
    const QString search = t.search->text().trimmed();
    if (n == 0) {
        // With 30 typed, members are compared against the date 30 days before today.
        const QDate cutoff = QDate::currentDate().addDays(-ui->AdvEdit1->text().toInt());
        // The third argument tells whether the signed-in user is the admin account. This tab
        // filters by branch id, while the rankings below pass the branch name.
        showList(*t.grid, ReportStore::inactiveMembers(cutoff, search, s.CurrentUser == data::AdminName, s.CurrentChainID),
                 this);
        return;
    }
    const Period p{t.from->date(), t.to->date()};
    // Tabs 2 and 3 share one ranking query: n == 3 asks for products, otherwise services.
    if (n == 1)
        showList(*t.grid, ReportStore::memberRanking(p, s.CurrentChainName, search), this);
    else
        showList(*t.grid, ReportStore::itemRanking(p, s.CurrentChainName, search, n == 3), this);
}

void TF_R_Hyxffx::print(int n)
{
    const Tab &t = tab(n);
    // The subtitle uses the day count as typed now, which may differ from the count used by the
    // last query.
    const QString line = n == 0 ? QStringLiteral("最后消费日期超过") + ui->AdvEdit1->text() + QStringLiteral("天的会员")
                                : periodLine(t.from, t.to);
    printReportGrid(*t.grid, t.heading, line, this);
}

void TF_R_Hyxffx::exportList(int n) { exportReportGrid(*tab(n).grid, tab(n).heading, this); }

} // namespace kv::reports
