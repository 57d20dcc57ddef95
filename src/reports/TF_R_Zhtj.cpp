/*
 * A branch statistics dialog. Button1Click computes the branch's Figures over the two picked dates
 * and shows them in Panel1, whose figures then feed the printed receipt and the summary SMS.
 * Panel3 is a hidden editor for the owner's phone number: Button3Click shows it, Button6Click
 * stores the number in the settings and closes it, and Button7 closes it without saving. No query
 * runs on opening, so printing or sending before the first query uses whatever Panel1 holds at
 * start.
 */
#include "reports/TF_R_Zhtj.h"
#include "ui_TF_R_Zhtj.h"
#include "data/Session.h"
#include "devices/SmsSend.h"
#include "reports/ReportControls.h"
#include "reports/Statistics.h"
#include "util/DateFormats.h"
#include "util/Dialogs.h"
#include "util/Settings.h"
#include "widgets/ErrorBox.h"

namespace kv::reports {

TF_R_Zhtj::TF_R_Zhtj(QWidget *parent) : QDialog(parent), ui(std::make_unique<Ui::TF_R_Zhtj>())
{
    ui->setupUi(this);
    ui->Panel1->setServiceCaption(QStringLiteral("单次服务："));
    ui->DateTimePicker1->setDate(QDate::currentDate());
    ui->DateTimePicker2->setDate(QDate::currentDate());
    ui->Panel3->hide();
    fitNameCombo(ui->AdvComboBox1);
    // The stored owner number is loaded on opening, so an SMS can be sent without opening Panel3
    // first.
    ui->AdvEdit1->setText(settings::read(settings::Tel_Tel));
    connect(ui->Button1, &QPushButton::clicked, this, &TF_R_Zhtj::Button1Click);
    connect(ui->Button3, &QPushButton::clicked, this, &TF_R_Zhtj::Button3Click);
    connect(ui->Button4, &QPushButton::clicked, this, &TF_R_Zhtj::Button4Click);
    connect(ui->Button5, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->Button6, &QPushButton::clicked, this, &TF_R_Zhtj::Button6Click);
    connect(ui->AdvEdit1, &QLineEdit::returnPressed, this, &TF_R_Zhtj::Button6Click);
    connect(ui->Button7, &QPushButton::clicked, ui->Panel3, &QWidget::hide);
    addPresetMenu(ui->SpeedButton1, ui->DateTimePicker1, ui->DateTimePicker2, [this] { Button1Click(); });
    // The paper menu is keyed by zhtj and hands the chosen file to print.
    addPaperMenu(ui->Button2, QStringLiteral("zhtj"), [this](const QString &file) { print(file); });
}

TF_R_Zhtj::~TF_R_Zhtj() = default;

void TF_R_Zhtj::Button1Click()
{
    // After a failure the figures shown stay.
    widgets::guarded<std::exception>(this, [&] {
        ui->Panel1->display(computeFigures(StatisticsFilter::overall(ui->DateTimePicker1->date(),
                                                                     ui->DateTimePicker2->date(),
                                                                     data::session().CurrentChainID)));
    });
}

void TF_R_Zhtj::print(const QString &file)
{
    // The variables are the figures' own printed report variables, plus the two dates and the
    // branch.
    QMap<QString, QString> vars = ui->Panel1->figures().variables();
    vars.insert(QStringLiteral("rq1"), fmt::date(ui->DateTimePicker1->date()));
    vars.insert(QStringLiteral("rq2"), fmt::date(ui->DateTimePicker2->date()));
    // The branch is the combo's displayed text, not the branch id that the query used.
    vars.insert(QStringLiteral("分店"), ui->AdvComboBox1->currentText());
    previewTemplate(file, vars, this);
}

void TF_R_Zhtj::Button3Click()
{
    ui->Panel3->show();
    ui->AdvEdit1->setFocus();
}

void TF_R_Zhtj::Button6Click()
{
    const QString tel = ui->AdvEdit1->text().trimmed();
    // The trimmed number is written back, so the field shows exactly what is stored.
    ui->AdvEdit1->setText(tel);
    settings::write(settings::Tel_Tel, tel);
    ui->Panel3->hide();
}

QString TF_R_Zhtj::summaryText() const
{
    const Figures &f = ui->Panel1->figures();
    return QStringLiteral("查询日期:") + fmt::date(ui->DateTimePicker1->date()) + QStringLiteral("至") +
           fmt::date(ui->DateTimePicker2->date()) + QStringLiteral(",营业总额:") + f.text(Total) +
           QStringLiteral(",现-金收入:") + f.text(TotalCash) + QStringLiteral(",信-用-卡收入:") + f.text(TotalCredit) +
           QStringLiteral(",代金券:") + f.text(TotalVoucher);
}

void TF_R_Zhtj::Button4Click()
{
    const QString tel = ui->AdvEdit1->text().trimmed();
    if (tel.isEmpty()) {
        // With no number the user is told so, and Panel3 is then opened to enter one.
        ui::message(QStringLiteral("没有设置老板手机号，请先设置手机号码！"), ui::InfoCaption, ui::Icon::Information, this);
        Button3Click();
        return;
    }
    const QString text = summaryText();
    const devices::SmsSendResult r = devices::SMS_Send(tel, text);
    // An empty reply from the send counts as a failure and is replaced by a fixed message.
    const QString answer = r.message.isEmpty() ? QStringLiteral("发送失败，网络问题或其它错误！") : r.message;
    // The message is logged together with the reply, whether it succeeded or not, before the reply
    // is shown.
    devices::recordSms(tel, text, QString(), answer, QStringLiteral("营业统计发短信"));
    ui::message(answer, ui::InfoCaption, ui::Icon::Information, this);
}

} // namespace kv::reports
