/*
 * Implements the SMS centre dialog: the constructor wires every widget, and FormCreate then fills
 * the settings tab from SmsStore. Each settings handler writes to SmsStore first and copies the
 * value into data::smsSession only when that write succeeds. The member grid and the import
 * dialogs fill the custom number memo (Memo5). The send path checks the numbers and text, calls
 * the gateway and records the result in the log, and the log tab reads that log back. Button1Click
 * depends on FormCreate having set m_loadedPass and m_plainPass.
 */
#include "sms/TF_SMS.h"
#include "ui_TF_SMS.h"
#include "data/ListSql.h"
#include "data/Session.h"
#include "devices/SmsGateway.h"
#include "devices/SmsSend.h"
#include "sms/SmsLinks.h"
#include "sms/SmsMemo.h"
#include "sms/SmsStore.h"
#include "sms/SmsText.h"
#include "sms/TF_SMS_Excel.h"
#include "sms/TF_SMS_Pass.h"
#include "sms/TF_SMS_Txt.h"
#include "sms/TF_Send_SMS_QF.h"
#include "util/Dialogs.h"
#include "util/Gbk.h"
#include "util/Settings.h"
#include "widgets/GridOutput.h"
#include "widgets/RunSave.h"
#include "widgets/DatePresetMenu.h"
#include <QAction>
#include <QMenu>
#include <QTableView>
#include <QTextBlock>

namespace kv::sms {

namespace {

// Shows an information message box, the plain feedback used by most handlers here.
void tell(const QString &text, QWidget *parent) { ui::message(text, ui::InfoCaption, ui::Icon::Information, parent); }

// A settings update: a database error reaches the operator, and the caller then leaves
// the session copies as they were.
template <class F> bool tryUpdate(F f, QWidget *parent)
{
    // Any std::exception thrown by f is shown as a critical message and turned into false, so
    // callers can skip their session update.
    try {
        f();
        return true;
    } catch (const std::exception &e) {
        ui::message(QString::fromUtf8(e.what()), ui::InfoCaption, ui::Icon::Critical, parent);
        return false;
    }
}
} // namespace

// Pairs an automatic-SMS event with the memo that holds its template; it is copied by value into
// the slots below.
struct TF_SMS::Template {
    SmsEvent event;
    QPlainTextEdit *memo;
};

TF_SMS::TF_SMS(QWidget *parent) : QDialog(parent), ui(std::make_unique<Ui::TF_SMS>())
{
    ui->setupUi(this);
    ui->DBGridEh1->setColumns(SmsStore::memberColumns());
    ui->DBGridEh2->setColumns(SmsStore::logColumns());

    connect(ui->Button1, &QPushButton::clicked, this, &TF_SMS::Button1Click);
    connect(ui->Button2, &QPushButton::clicked, this, &TF_SMS::Button2Click);
    connect(ui->Button3, &QPushButton::clicked, this, &TF_SMS::Button3Click);
    connect(ui->CheckBox1, &QCheckBox::clicked, this, &TF_SMS::CheckBox1Click);
    // These arrays are index-aligned: entry i of each belongs to the same event's tab, so they
    // must stay in the same order.
    const Template templates[] = {{SmsEvent::Birthday, ui->Memo1}, {SmsEvent::Payment, ui->Memo2},
                                  {SmsEvent::Consume, ui->Memo3}};
    QCheckBox *switches[] = {ui->CheckBox2, ui->CheckBox3, ui->CheckBox4};
    QPushButton *saves[] = {ui->Button4, ui->Button6, ui->Button8};
    QPushButton *clears[] = {ui->Button5, ui->Button7, ui->Button9};
    QLabel *counters[] = {ui->Label6, ui->Label7, ui->Label8};
    for (int i = 0; i < 3; ++i) {
        // Copied, not referenced, because the lambdas outlive the local arrays once the
        // constructor returns.
        const Template t = templates[i];
        connect(switches[i], &QCheckBox::clicked, this, [this, t](bool on) { switchClicked(t.event, on); });
        connect(saves[i], &QPushButton::clicked, this, [this, t] { saveTemplate(t); });
        // Clearing goes straight to the memo; its textChanged then refreshes the counter label.
        connect(clears[i], &QPushButton::clicked, t.memo, &QPlainTextEdit::clear);
        connect(t.memo, &QPlainTextEdit::textChanged, counters[i],
                [m = t.memo, l = counters[i]] { l->setText(remainingText(m->toPlainText())); });
    }

    connect(ui->Button10, &QPushButton::clicked, this, &TF_SMS::Button10Click);
    connect(ui->AdvEdit3, &QLineEdit::returnPressed, this, &TF_SMS::Button10Click);
    connect(ui->Button11, &QPushButton::clicked, this, &TF_SMS::Button11Click);
    // The advanced query is available only when an opener is registered; Button11Click checks this
    // again before calling it.
    ui->Button11->setEnabled(bool(memberQueryOpener()));
    // Toggling the filter reruns the last search text, kept in m_memberText, with the new checkbox
    // state.
    connect(ui->CheckBox6, &QCheckBox::clicked, this, [this] { openMembers(m_memberText); });
    connect(ui->Button12, &QPushButton::clicked, this, &TF_SMS::Button12Click);
    connect(ui->Button13, &QPushButton::clicked, this, &TF_SMS::Button13Click);
    connect(ui->DBGridEh1, &widgets::DataGrid::rowActivated, this, &TF_SMS::Button13Click);
    auto *memberMenu = new QMenu(this);
    memberMenu->addAction(QStringLiteral("给当前查到的所有会员发短信"), this, &TF_SMS::Button12Click);
    memberMenu->addAction(QStringLiteral("给当前选中的会员发短信"), this, &TF_SMS::Button13Click);
    ui->DBGridEh1->view()->setContextMenuPolicy(Qt::CustomContextMenu);
    // The context menu pops up at the clicked point mapped from view coordinates to the screen.
    connect(ui->DBGridEh1->view(), &QWidget::customContextMenuRequested, memberMenu,
            [memberMenu, v = ui->DBGridEh1->view()](const QPoint &p) { memberMenu->popup(v->mapToGlobal(p)); });

    connect(ui->Memo5, &QPlainTextEdit::textChanged, this,
            [this] { ui->Label12->setText(phoneCountText(lineCount(ui->Memo5->toPlainText()))); });
    connect(ui->Memo6, &QPlainTextEdit::textChanged, this,
            [this] { ui->Label14->setText(remainingText(ui->Memo6->toPlainText())); });
    connect(ui->Button14, &QPushButton::clicked, this, &TF_SMS::Button14Click);
    connect(ui->Button15, &QPushButton::clicked, this, &TF_SMS::Button15Click);
    connect(ui->Button16, &QPushButton::clicked, this, &TF_SMS::Button16Click);
    connect(ui->Button17, &QPushButton::clicked, this, &TF_SMS::Button17Click);
    connect(ui->Button18, &QPushButton::clicked, this, &TF_SMS::Button18Click);
    connect(ui->Button19, &QPushButton::clicked, this, &TF_SMS::Button19Click);

    // The preset menu sets both date pickers and then runs the log query through the callback.
    ui->Button20->setMenu(
        widgets::datePresetMenu(ui->Button20, ui->DateTimePicker1, ui->DateTimePicker2, [this] { Button20Click(); }));
    connect(ui->Button20, &QToolButton::clicked, this, &TF_SMS::Button20Click);
    connect(ui->AdvEdit4, &QLineEdit::returnPressed, this, &TF_SMS::Button20Click);
    connect(ui->Button21, &QPushButton::clicked, this, &TF_SMS::Button21Click);
    connect(ui->Button22, &QPushButton::clicked, this, &TF_SMS::Button22Click);
    connect(ui->DBGridEh2, &widgets::DataGrid::rowActivated, this, &TF_SMS::Button22Click);
    connect(ui->Button23, &QPushButton::clicked, this, &TF_SMS::Button23Click);
    auto *logMenu = new QMenu(this);
    logMenu->addAction(QStringLiteral("导出"), this, &TF_SMS::Button21Click);
    ui->DBGridEh2->view()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ui->DBGridEh2->view(), &QWidget::customContextMenuRequested, logMenu,
            [logMenu, v = ui->DBGridEh2->view()](const QPoint &p) { logMenu->popup(v->mapToGlobal(p)); });

    ui->RzPageControl1->setCurrentIndex(0);
    ui->RzPageControl2->setCurrentIndex(0);
    // Both pickers start at today, so the first log query covers only today.
    ui->DateTimePicker1->setDate(QDate::currentDate());
    ui->DateTimePicker2->setDate(QDate::currentDate());
}

TF_SMS::~TF_SMS()
{
    // The grids are closed here, while ui still exists.
    ui->DBGridEh1->close();
    ui->DBGridEh2->close();
}

void TF_SMS::FormCreate()
{
    const SmsSettings s = SmsStore::load();
    // Signals from these boxes are blocked while the stored values are applied, so loading writes
    // nothing back.
    const QSignalBlocker b1(ui->CheckBox1), b2(ui->CheckBox2), b3(ui->CheckBox3), b4(ui->CheckBox4);
    ui->AdvEdit1->setText(s.SMS_Name);
    ui->AdvEdit2->setText(s.SMS_Pass);
    // Both passwords are kept trimmed so that Button1Click can compare them with the trimmed
    // field.
    m_loadedPass = s.SMS_Pass.trimmed();
    m_plainPass = s.SMS_PassPlain.trimmed();
    // Only a stored net of 1 selects the second entry; any other value selects the first.
    ui->AdvComboBox1->setCurrentIndex(s.net == 1 ? 1 : 0);
    ui->CheckBox1->setChecked(s.Auto_dl);
    ui->CheckBox2->setChecked(s.hysr);
    ui->CheckBox3->setChecked(s.hyjf);
    ui->CheckBox4->setChecked(s.hyxf);
    ui->CheckBox5->setChecked(s.dhjf);
    ui->Memo1->setPlainText(s.hysr_nr);
    ui->Memo2->setPlainText(s.hyjf_nr);
    ui->Memo3->setPlainText(s.hyxf_nr);
    ui->Memo8->setPlainText(s.dhjf_nr);
}

void TF_SMS::addNumbers(const QStringList &numbers)
{
    // Each number becomes its own paragraph, that is, one line of the list.
    for (const QString &n : numbers)
        ui->Memo5->appendPlainText(n);
}

// ---- settings ----------------------------------------------------------------

void TF_SMS::Button1Click()
{
    const QString name = ui->AdvEdit1->text().trimmed();
    QString pass = ui->AdvEdit2->text().trimmed();
    // Shows the message, then focuses and selects the field; it returns void, so "return
    // refuse(...)" ends the handler.
    const auto refuse = [this](const QString &text, QLineEdit *field) {
        tell(text, this);
        field->setFocus();
        field->selectAll();
    };
    if (name.isEmpty())
        return refuse(QStringLiteral("用户名称不能为空,请重新输入！"), ui->AdvEdit1);
    if (pass.isEmpty())
        return refuse(QStringLiteral("用户密码不能为空,请重新输入！"), ui->AdvEdit2);
    devices::SmsGateway &g = devices::smsGateway();
    // What the gateway's sign-in can carry, and what SMS_Pass holds once enciphered.
    if (g.maxUserLength() > 0 && name.toUtf8().size() > g.maxUserLength())
        return refuse(QStringLiteral("用户名称不能超过%1个字符,请重新输入！").arg(g.maxUserLength()), ui->AdvEdit1);
    // The 24-byte GBK limit applies whatever the gateway reports.
    if (gbk::encode(pass).size() > 24)
        return refuse(QStringLiteral("用户密码不能超过24个字节,请重新输入！"), ui->AdvEdit2);
    // A gateway maximum of zero or less skips this check; the length is measured in UTF-8 bytes.
    if (g.maxPasswordLength() > 0 && pass.toUtf8().size() > g.maxPasswordLength())
        return refuse(QStringLiteral("用户密码不能超过%1个字符,请重新输入！").arg(g.maxPasswordLength()), ui->AdvEdit2);

    // The network choice also decides which server-list setting is read and later written to
    // SMS_Net.
    const int net = ui->AdvComboBox1->currentIndex() == 1 ? 1 : 0;
    const QString servers = settings::read(net == 1 ? settings::SMS_NetList1 : settings::SMS_NetList0);
    int code = g.SkInit(servers, name, pass);
    // The stored password untouched may be an older plain one that also reads as
    // enciphered: that reading goes once, after the refusal; the save below keeps it.
    if (code == devices::smscode::WrongPassword && pass == m_loadedPass && !m_plainPass.isEmpty() && m_plainPass != pass) {
        code = g.SkInit(servers, name, m_plainPass);
        if (code == devices::smscode::Ok) {
            pass = m_plainPass;
            ui->AdvEdit2->setText(pass);
        }
    }
    // A code other than the three handled here shows no message, and the handler goes on to the
    // save and the balance query.
    if (code == devices::smscode::Ok)
        tell(QStringLiteral("登录成功！"), this);
    else if (code == devices::smscode::UnknownAccount)
        return refuse(QStringLiteral("用户名不存在或错误，请重新输入！"), ui->AdvEdit1);
    else if (code == devices::smscode::WrongPassword)
        return refuse(QStringLiteral("密码错误，请重新输入！"), ui->AdvEdit2);

    // The account is saved before the session copies and the SMS_Net setting change, so a failed
    // save changes neither.
    if (!tryUpdate([&] { SmsStore::saveAccount(name, pass, net); }, this))
        return;
    data::SmsSession &s = data::smsSession();
    s.SmsUser = name;
    s.SmsPassword = pass;
    s.SmsNetwork = net;
    settings::write(settings::SMS_Net, servers);
    showBalance();
}

void TF_SMS::Button2Click() { showBalance(); }

void TF_SMS::showBalance()
{
    std::optional<int> units;
    // The call fills units only when the gateway can report a balance.
    const int code = devices::smsGateway().SkQueryAccu(units);
    if (code == devices::smscode::Ok) {
        // A gateway that cannot tell the balance leaves the count empty.
        ui->Label5->setText(units ? QString::number(*units / 10) + QStringLiteral("条") : QString());
        showStatus(units ? QStringLiteral("短信用户登录成功;剩余条数:") + QString::number(*units / 10) + QStringLiteral("条")
                         : QStringLiteral("短信用户登录成功"));
    } else if (code == devices::smscode::NotSignedIn) {
        tell(QStringLiteral("用户未登录，请先登录！"), this);
    } else {
        tell(QStringLiteral("出现错误：请查询网络！"), this);
    }
}

void TF_SMS::Button3Click()
{
    TF_SMS_Pass w(this);
    // The password dialog closes itself after any gateway result, so its return value is not
    // needed.
    ui::execModal(&w);
}

void TF_SMS::CheckBox1Click()
{
    const bool on = ui->CheckBox1->isChecked();
    // The session flag follows the store only when the write succeeds; otherwise the box and the
    // session can differ.
    if (tryUpdate([&] { SmsStore::setAutoSignIn(on); }, this))
        data::smsSession().AutoSignIn = on;
}

void TF_SMS::switchClicked(SmsEvent e, bool on)
{
    // A failed store write returns before the session fields are touched.
    if (!tryUpdate([&] { SmsStore::setSwitch(e, on); }, this))
        return;
    data::SmsSession &s = data::smsSession();
    switch (e) {
    case SmsEvent::Birthday: s.SmsOnBirthday = on; break;
    case SmsEvent::Payment: s.SmsOnPayment = on; break;
    case SmsEvent::Consume: s.SmsOnConsume = on; break;
    }
}

void TF_SMS::saveTemplate(const Template &t)
{
    // A refusal here leaves both the store and the session unchanged.
    if (!passesContentRule(t.memo, this))
        return;
    // The trimmed text is what the store and the session both receive.
    const QString trimmed = t.memo->toPlainText().trimmed();
    if (!tryUpdate([&] { SmsStore::saveTemplate(t.event, trimmed); }, this))
        return;
    data::SmsSession &s = data::smsSession();
    switch (t.event) {
    case SmsEvent::Birthday: s.SmsBirthdayText = trimmed; break;
    case SmsEvent::Payment: s.SmsPaymentText = trimmed; break;
    case SmsEvent::Consume: s.SmsConsumeText = trimmed; break;
    }
    tell(QStringLiteral("保存成功！"), this);
}

// ---- members -------------------------------------------------------------------

void TF_SMS::openMembers(const QString &text)
{
    // Remembered so that the CheckBox6 toggle can repeat this search.
    m_memberText = text;
    // Only opening the grid is guarded; an exception while building the query is not caught here.
    const data::ListQuery q = SmsStore::members(text, ui->CheckBox6->isChecked());
    try {
        ui->DBGridEh1->open(q);
    } catch (const std::exception &e) {
        ui::message(QString::fromUtf8(e.what()), ui::InfoCaption, ui::Icon::Critical, this);
    }
}

void TF_SMS::Button10Click() { openMembers(ui->AdvEdit3->text()); }

void TF_SMS::Button11Click()
{
    if (!memberQueryOpener())
        return;
    // The opener receives SmsStore::advancedBase; an empty result means nothing is opened.
    const std::optional<data::ListQuery> q = memberQueryOpener()(this, &SmsStore::advancedBase);
    if (!q)
        return;
    try {
        ui->DBGridEh1->open(*q);
    } catch (const std::exception &e) {
        ui::message(QString::fromUtf8(e.what()), ui::InfoCaption, ui::Icon::Critical, this);
    }
}

void TF_SMS::setNumbers(const QStringList &numbers)
{
    // Replaces the whole custom list with one number per line and switches to the custom-send tab.
    ui->Memo5->setPlainText(numbers.join(u'\n'));
    ui->RzPageControl1->setCurrentWidget(ui->TabSheet3);
}

void TF_SMS::Button12Click()
{
    widgets::DataGrid &g = *ui->DBGridEh1;
    if (g.isEmpty())
        return;
    QStringList numbers;
    // The column index is looked up once; QStringList::value returns an empty string for an index
    // outside a row.
    const int tel = g.model()->fieldIndex(QStringLiteral("Member_Tel"));
    g.model()->forEachRow([&](const QStringList &fields) {
        const QString phone = fields.value(tel).trimmed();
        // Only numbers like "13800000000" are kept; 12-character or "0…" numbers are skipped when
        // taking all members.
        if (isGroupPhone(phone))
            numbers.append(phone);
    });
    setNumbers(numbers);
}

void TF_SMS::Button13Click()
{
    widgets::DataGrid &g = *ui->DBGridEh1;
    if (g.isEmpty())
        return;
    // Unlike Button12Click, the selected member's phone is not filtered; an empty phone clears the
    // list.
    const QString phone = g.currentText(QStringLiteral("Member_Tel")).trimmed();
    setNumbers(phone.isEmpty() ? QStringList() : QStringList{phone});
}

// ---- custom list -----------------------------------------------------------------

void TF_SMS::Button14Click()
{
    TF_SMS_Txt w(this);
    // The memo is replaced only when the import dialog is accepted.
    if (ui::execModal(&w) == QDialog::Accepted)
        ui->Memo5->setPlainText(w.numbersText());
}

void TF_SMS::Button15Click()
{
    TF_SMS_Excel w(this);
    if (ui::execModal(&w) == QDialog::Accepted)
        ui->Memo5->setPlainText(w.numbersText());
}

void TF_SMS::Button16Click()
{
    const QString text = ui->Memo5->toPlainText();
    if (text.trimmed().isEmpty()) {
        tell(QStringLiteral("请输入发送短信手机号码！"), this);
        return;
    }
    // Splitting on '\n' keeps list indexes equal to document block numbers, which
    // findBlockByNumber relies on below.
    const QStringList lines = text.split(u'\n');
    const int bad = firstBadNumberLine(lines);
    if (bad < 0) {
        tell(QStringLiteral("检查完成，所有手机号全部合法！"), this);
        return;
    }
    tell(QStringLiteral("有非法的手机号[") + lines.at(bad).trimmed() + QStringLiteral("]，请修改后再发送短信！"), this);
    const QTextBlock block = ui->Memo5->document()->findBlockByNumber(bad);
    // A block's length includes its separator, so one is subtracted: a block "123" has length 4
    // and 3 characters are selected.
    selectIn(ui->Memo5, block.position(), int(block.length()) - 1);
    ui->Memo5->setFocus();
}

void TF_SMS::Button17Click()
{
    QString message;
    // The gateway fills message with its reason when it refuses the text.
    const int code = devices::smsGateway().SkCheckContent(ui->Memo6->toPlainText().trimmed(), message);
    if (code == devices::smscode::Ok) {
        tell(QStringLiteral("检查完成，输入内容全部合法！"), this);
    } else if (code == devices::smscode::NotSignedIn) {
        tell(QStringLiteral("用户未登录，请先登录！"), this);
    } else {
        tell(message, this);
        const QString word = refusedWord(message);
        // The word is searched in the untrimmed memo text, so the selection lands on its first
        // occurrence in the editor.
        const int at = word.isEmpty() ? -1 : int(ui->Memo6->toPlainText().indexOf(word));
        if (at >= 0) {
            selectIn(ui->Memo6, at, int(word.size()));
            ui->Memo6->setFocus();
        }
    }
}

void TF_SMS::Button18Click()
{
    const QString numbers = ui->Memo5->toPlainText().trimmed();
    const QString text = ui->Memo6->toPlainText().trimmed();
    if (numbers.isEmpty()) {
        tell(QStringLiteral("发送手机号不能为空,请重新输入！"), this);
        return;
    }
    if (text.isEmpty()) {
        tell(QStringLiteral("短信内容不能为空,请重新输入！"), this);
        return;
    }
    // Past 120 GBK bytes the operator must confirm; the question defaults to no.
    if (gbk::encode(text).size() > 120
        && !ui::ask(QStringLiteral("短信内容过长，可能会导致内容接收不全，是否继续?"), ui::HintCaption, false, this))
        return;
    // A non-empty result from Get_Str is the refusal text and stops the send.
    const QString refusal = devices::Get_Str(text);
    if (!refusal.isEmpty()) {
        tell(refusal, this);
        return;
    }
    QStringList failed, unknown;
    // The gateway fills the failed and unknown lists, and sendResultText turns them and the code
    // into the newline-separated report.
    const int code = devices::smsGateway().SkMultiSend(numbers, text, failed, &unknown);
    ui->Memo7->setPlainText(devices::sendResultText(code, failed, unknown, QStringLiteral("\n")));
    // The report is logged for every send, whatever the code, under the custom-send label.
    devices::recordSms(numbers, text, QString(), ui->Memo7->toPlainText(), QStringLiteral("自定义发送"));
    ui->RzPageControl2->setCurrentWidget(ui->TabSheet6);
}

void TF_SMS::Button19Click() { ui->RzPageControl2->setCurrentWidget(ui->TabSheet5); }

// ---- log ---------------------------------------------------------------------------

void TF_SMS::openLog()
{
    // The query takes both dates and the AdvEdit4 text.
    const data::ListQuery q = SmsStore::log(ui->DateTimePicker1->date(), ui->DateTimePicker2->date(), ui->AdvEdit4->text());
    try {
        ui->DBGridEh2->open(q);
    } catch (const std::exception &e) {
        ui::message(QString::fromUtf8(e.what()), ui::InfoCaption, ui::Icon::Critical, this);
    }
}

void TF_SMS::Button20Click() { openLog(); }

void TF_SMS::Button21Click()
{
    widgets::DataGrid &g = *ui->DBGridEh2;
    const QString name = ui::saveFileName(this, QStringLiteral("导出"), QString(), QStringLiteral("Excel 文件 (*.xlsx)"));
    if (name.isEmpty())
        return;
    QString error;
    // The chosen name passes through withXlsxExtension first; on failure the text returned by
    // exportGridXlsx is shown.
    if (!widgets::exportGridXlsx(g, widgets::withXlsxExtension(name), &error)) {
        ui::message(error, ui::InfoCaption, ui::Icon::Warning, this);
        return;
    }
    tell(QStringLiteral("导出成功！"), this);
}

void TF_SMS::Button22Click()
{
    widgets::DataGrid &g = *ui->DBGridEh2;
    if (g.isEmpty())
        return;
    TF_Send_SMS_QF w(this);
    // The current row's Tel and nr prefill the resend dialog; the log is reopened afterwards so
    // any new record appears.
    w.setMessage(g.currentText(QStringLiteral("Tel")), g.currentText(QStringLiteral("nr")));
    ui::execModal(&w);
    openLog();
}

void TF_SMS::Button23Click()
{
    if (!ui::ask(QStringLiteral("是否要清除所有的短信记录?"), ui::HintCaption, false, this))
        return;
    // runSave supplies the transaction; the grid reloads only when it reports success.
    if (widgets::runSave([](data::Tx &tx) { SmsStore::clearLog(tx); }, this))
        openLog();
}

} // namespace kv::sms
