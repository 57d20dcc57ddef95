#include "reports/TF_jb.h"
#include "ui_TF_jb.h"
#include "data/Session.h"
#include "reports/ReportControls.h"
#include "reports/ShiftStore.h"
#include "reports/Statistics.h"
#include "util/DateFormats.h"
#include "widgets/ErrorBox.h"
#include "widgets/Openers.h"

namespace kv::reports {

TF_jb::TF_jb(QWidget *parent) : QDialog(parent), ui(std::make_unique<Ui::TF_jb>())
{
    ui->setupUi(this);
    connect(ui->Button1, &QPushButton::clicked, this, &TF_jb::Button1Click);
    connect(ui->Button3, &QPushButton::clicked, this, &TF_jb::Button3Click);
    connect(ui->Button4, &QPushButton::clicked, this, &QDialog::reject);
    addPaperMenu(ui->Button2, QStringLiteral("U_Change"), [this](const QString &file) { print(file); });

    const QString login = data::session().LoginTime;
    QDateTime start = QDateTime::fromString(login, QString::fromLatin1(fmt::DateTime));
    if (!start.isValid())
        start = QDateTime::currentDateTime();
    ui->DateTimePicker1->setDateTime(start);
    ui->DateTimePicker2->setDateTime(QDateTime::currentDateTime());
    Button1Click();
}

TF_jb::~TF_jb() = default;

void TF_jb::Button1Click()
{
    // The start is cut to the minute as the handover record's is, so a payment booked in
    // the login minute counts here as it does there.
    const QString from = ui->DateTimePicker1->dateTime().toString(QString::fromLatin1(fmt::BillDateTime));
    const QString to = fmt::dateTime(ui->DateTimePicker2->dateTime());
    widgets::guarded<std::exception>(this, [&] {
        ui->Panel1->display(computeFigures(StatisticsFilter::shift(data::session().CurrentUser, from, to)));
    });
}

void TF_jb::print(const QString &file)
{
    QMap<QString, QString> vars = ui->Panel1->figures().variables();
    vars.insert(QStringLiteral("rq1"), fmt::dateTime(ui->DateTimePicker1->dateTime()));
    vars.insert(QStringLiteral("rq2"), fmt::dateTime(ui->DateTimePicker2->dateTime()));
    vars.insert(QStringLiteral("操作员"), data::session().CurrentUser);
    previewTemplate(file, vars, this);
}

void TF_jb::Button3Click()
{
    // The shift handed over is the session's, whatever the two fields were edited to.
    const QString user = data::session().CurrentUser;
    const QString login = data::session().LoginTime;
    const QString chain = data::session().CurrentChainID;
    bool recorded = false;
    auto record = [&] {
        if (recorded)
            return;
        recorded = true;
        widgets::guarded<std::exception>(this, [&] { ShiftStore::recordHandover(user, login, chain); });
    };
    // Closing the login without signing in ends the program: the outgoing shift is
    // recorded first, so it is never lost.
    if (!widgets::ChangeOperator(this, record))
        return;
    record();
    accept();
}

} // namespace kv::reports
