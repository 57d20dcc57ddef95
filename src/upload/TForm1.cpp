/*
 * Runs the upload window. It loads the settings and the local connection string, connects to the
 * upload server through Tdm, and starts a day's upload on a TUpdate thread, either from a button
 * or on each tick of Timer1. The window hears from that thread only through queued connections:
 * log lines, the tray animation, the outcome and its end. Three members keep work from
 * overlapping: m_uploading while a thread runs, m_connecting while a probe runs, and m_inCall
 * while one of the window's remote calls waits in a local event loop. FormCreate must succeed
 * before FormShow, since FormShow opens the local database with Con_Str.
 */
#include "upload/TForm1.h"
#include "ui_TForm1.h"
#include "data/Connection.h"
#include "data/ConnectionString.h"
#include "util/Application.h"
#include "util/DateFormats.h"
#include "data/DbError.h"
#include "util/Dialogs.h"
#include "util/Settings.h"
#include "util/Fernhop.h"
#include "util/StringCipher.h"
#include "upload/CommandServer.h"
#include "upload/LogText.h"
#include "upload/TUpdate.h"
#include "upload/Tdm.h"
#include <QAtomicInt>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QEventLoop>
#include <QThread>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QSqlError>
#include <QSystemTrayIcon>
#include <QUrl>
#include <cstdio>

namespace kv::upload {

namespace {

const QString Title = QStringLiteral("移动客户端数据上传");
const QString NotConnected = QStringLiteral("服务器未连接，请先连接服务器！");
const QString ConnectFailed = QStringLiteral("连接失败，请检查IP和端口号是否正确！");
// Four frames at 250 ms make one full cycle of the arrow each second.
constexpr int AnimationMs = 250;

// Shared by all windows, so each gets its own name in QSqlDatabase's global registry: the first
// ends in _0, the next in _1.
QAtomicInt formCounter;

// The tray pictures: an upload arrow; the later frames move it up for the animation.
QIcon frame(int step)
{
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x1e, 0x78, 0xd2));
    p.drawEllipse(1, 1, 30, 30);
    p.setBrush(Qt::white);
    // Steps 0 to 3 give dy of -3, -1, 1 and 3, which shifts every point of the arrow by the same
    // amount; step % 4 lets any step count repeat the cycle.
    const int dy = (step % 4) * 2 - 3;
    QPainterPath arrow;
    // The tip is at (16, 6), the shoulders at x 7 and 25, and the shaft spans x 13 to 19 down to y
    // 26, all inside the 30-pixel circle.
    arrow.moveTo(16, 6 + dy);
    arrow.lineTo(25, 16 + dy);
    arrow.lineTo(19, 16 + dy);
    arrow.lineTo(19, 26 + dy);
    arrow.lineTo(13, 26 + dy);
    arrow.lineTo(13, 16 + dy);
    arrow.lineTo(7, 16 + dy);
    arrow.closeSubpath();
    p.drawPath(arrow);
    return QIcon(pm);
}

// Counts the window's own remote calls: their local event loops must not let the timer
// reconnect under them.
struct CallGuard {
    // The count goes up on construction and down on destruction, so an early return or an
    // exception out of the call still lowers the count that Timer1Timer checks.
    explicit CallGuard(int &n) : n(n) { ++n; }
    ~CallGuard() { --n; }
    int &n;
};

// A blank setting opens nothing; fromUserInput also accepts text typed without a scheme.
void openUrlSetting(const settings::TextKey &key)
{
    const QString url = settings::read(key).trimmed();
    if (!url.isEmpty())
        QDesktopServices::openUrl(QUrl::fromUserInput(url));
}

} // namespace

TForm1::TForm1(Tdm &dm, QWidget *parent) : QWidget(parent), ui(std::make_unique<Ui::TForm1>()), m_dm(dm)
{
    ui->setupUi(this);
    m_connection = QStringLiteral("Fernhop_ADOConnection1_%1").arg(formCounter.fetchAndAddRelaxed(1));
    // Once 10000 lines are reached, the oldest blocks are dropped from the top.
    ui->Memo1->setMaximumBlockCount(10000); // months in the tray must not grow it without end

    m_timer1.setObjectName(QStringLiteral("Timer1"));
    m_timer1.setParent(this);
    connect(&m_timer1, &QTimer::timeout, this, &TForm1::Timer1Timer);

    for (int i = 0; i < 4; ++i)
        m_frames << frame(i);
    setWindowIcon(m_frames[0]);
    m_animation.setInterval(AnimationMs);
    connect(&m_animation, &QTimer::timeout, this, [this] {
        // Cycles 0, 1, 2, 3, 0 over the four frames built above.
        m_frame = (m_frame + 1) % int(m_frames.size());
        m_tray->setIcon(m_frames[m_frame]);
    });

    m_popup = new QMenu(this);
    m_popup->setObjectName(QStringLiteral("PopupMenu1"));
    m_n1 = m_popup->addAction(QStringLiteral("显示主界面"), this, &TForm1::N1Click);
    m_n1->setObjectName(QStringLiteral("N1"));
    m_n2 = m_popup->addAction(QStringLiteral("退出"), this, &TForm1::N2Click);
    m_n2->setObjectName(QStringLiteral("N2"));
    m_tray = new QSystemTrayIcon(m_frames[0], this);
    m_tray->setObjectName(QStringLiteral("RzTrayIcon1"));
    m_tray->setToolTip(Title);
    m_tray->setContextMenu(m_popup);
    // A single click or a double click on the tray icon brings the window forward, as the menu's
    // first item does.
    connect(m_tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason r) {
        if (r == QSystemTrayIcon::DoubleClick || r == QSystemTrayIcon::Trigger)
            N1Click();
    });

    connect(ui->CheckBox1, &QCheckBox::clicked, this, &TForm1::CheckBox1Click);
    connect(ui->Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
    connect(ui->Button2, &QPushButton::clicked, this, &TForm1::Button2Click);
    connect(ui->Button4, &QPushButton::clicked, this, &TForm1::Button4Click);
    connect(ui->Button5, &QPushButton::clicked, this, &TForm1::Button5Click);
    connect(ui->Button6, &QPushButton::clicked, this, &TForm1::Button6Click);
    connect(ui->Button7, &QPushButton::clicked, this, &TForm1::Button7Click);
    connect(ui->Label7, &QLabel::linkActivated, this, &TForm1::Label7Click);
    connect(ui->Label12, &QLabel::linkActivated, this, &TForm1::Label12Click);
    connect(ui->Label13, &QLabel::linkActivated, this, &TForm1::Label13Click);
    // Enter in the IP field moves to the port field, and Enter there presses Button1; the login
    // fields chain to Button7 the same way.
    connect(ui->Edit1, &QLineEdit::returnPressed, ui->Edit2, [this] { ui->Edit2->setFocus(); });
    connect(ui->Edit2, &QLineEdit::returnPressed, ui->Button1, &QPushButton::click);
    connect(ui->Edit4, &QLineEdit::returnPressed, ui->Edit5, [this] { ui->Edit5->setFocus(); });
    connect(ui->Edit5, &QLineEdit::returnPressed, ui->Button7, &QPushButton::click);
}

TForm1::~TForm1()
{
    // Stopped first, so no tick can start an upload while the window is being torn down.
    m_timer1.stop();
    // m_update is already null once uploadEnded has run, so only a thread that has not yet
    // reported its end is deleted here; deleting null does nothing.
    delete m_update.data(); // waits for a running upload to stop
    // The handle from database(name, false) is a temporary that dies at the end of this line, so
    // removeDatabase below finds no copy still in use.
    QSqlDatabase::database(m_connection, false).close();
    QSqlDatabase::removeDatabase(m_connection);
}

bool TForm1::FormCreate(const QString &input)
{
    setApplicationTitle(Title);
    // Blank or whitespace-only input returns false before any setting is read.
    Con_Str = input.trimmed();
    if (Con_Str.isEmpty())
        return false;

    ui->CheckBox1->setChecked(settings::read(settings::Android_Run));
    // Applies the stored switch to the timer and the buttons; it also writes the same value back.
    CheckBox1Click();
    ui->Edit1->setText(settings::read(settings::Android_ServerIP));
    ui->Edit2->setText(settings::read(settings::Android_Port));
    ui->Edit3->setText(settings::read(settings::Android_Time));
    ui->Edit6->setText(settings::read(settings::Android_User));
    // m_loadedPass keeps the text as it is shown, so Button1Click can tell whether the user
    // changed the password.
    m_loadedPass = DecipherOrPlain(settings::read(settings::Android_Pass), settings::cipherKey());
    ui->Edit7->setText(m_loadedPass);
    ui->CheckBox2->setChecked(settings::read(settings::Android_spxx));
    ui->CheckBox3->setChecked(settings::read(settings::Android_kcxx));
    ui->CheckBox4->setChecked(settings::read(settings::Android_rk));
    ui->CheckBox5->setChecked(settings::read(settings::Android_ck));
    ui->CheckBox6->setChecked(settings::read(settings::Android_hyjf));
    ui->CheckBox7->setChecked(settings::read(settings::Android_bsby));

    // With no server IP stored, the window opens on TabSheet2; otherwise it opens on TabSheet1,
    // the page that holds the log.
    ui->PageControl1->setCurrentWidget(ui->Edit1->text().isEmpty() ? ui->TabSheet2 : ui->TabSheet1);
    ui->DateTimePicker1->setDate(QDate::currentDate());
    return true;
}

bool TForm1::openCommandSocket(CommandServer &commands, const QString &name)
{
    // The signals are connected before listen, so a request that arrives as soon as listening
    // starts is not lost.
    connect(&commands, &CommandServer::showRequested, this, &TForm1::N1Click);
    connect(&commands, &CommandServer::quitRequested, this, &TForm1::quitProgram);
    switch (commands.listen(name)) {
    case CommandServer::Listen::Listening:
        return true;
    case CommandServer::Listen::Taken:
        // The running copy is asked to show itself, and false tells the caller that this copy
        // should end.
        fernhop::request(name, "show");
        return false;
    case CommandServer::Listen::Failed:
        break;
    }
    // Uploads go on; Kelvorin just cannot bring this window forward or close it.
    const QString text = QStringLiteral("无法建立与主程序的通信端口，主程序无法显示或关闭本程序：") + commands.failure();
    Update_Memo(text);
    std::fprintf(stderr, "%s\n", text.toUtf8().constData());
    std::fflush(stderr);
    // A socket failure still returns true, because the uploads do not depend on the socket.
    return true;
}

bool TForm1::trayAvailable() const
{
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void TForm1::startUp(bool hidden)
{
    if (trayAvailable())
        m_tray->show();
    if (!hidden)
        show();
    else if (!trayAvailable())
        showMinimized(); // no tray to live in: a minimised window stays reachable
    // A zero timeout runs FormShow once the event loop is running, whether or not the window
    // itself is visible.
    QTimer::singleShot(0, this, &TForm1::FormShow);
}

void TForm1::FormShow()
{
    // Later calls do nothing, so the connect and the database open happen only once.
    if (m_shown)
        return;
    m_shown = true;
    // With the upload switched off, nothing connects, the local database is not opened, and the
    // timer stays stopped.
    if (!ui->CheckBox1->isChecked())
        return;
    bool connected = false;
    // Without an IP the connect is skipped, but the database is still opened and the timer armed;
    // each tick then tries Load_Server itself.
    if (!ui->Edit1->text().isEmpty()) {
        connected = Load_Server();
        Update_Memo(connected ? QStringLiteral("连接服务器成功！") : ConnectFailed);
    }
    if (ui->PageControl1->currentWidget() == ui->TabSheet1)
        ui->Memo1->setFocus();
    // The login is fetched only after a successful connect.
    if (connected)
        loadMobileLogin();

    // If the local database fails to open, the method returns before armTimer, so no timed upload
    // runs in this session.
    QSqlDatabase db = shopConnection(m_connection, Con_Str);
    QString error;
    if (!data::openSession(db, &error)) {
        Update_Memo(QStringLiteral("打开本地数据库失败！") + data::serverText(error));
        return;
    }
    Update_Memo(QStringLiteral("打开本地数据库成功！"));
    armTimer(ui->Edit3->text());
}

void TForm1::loadMobileLogin()
{
    const auto server = m_dm.server();
    if (!server)
        return;
    CallGuard guard(m_inCall);
    try {
        QString v1;
        // Any nonzero answer leaves the login fields empty.
        if (server->GetSearchData(QStringLiteral("select * from Users"), v1) != 0)
            return;
        const DataPacket p = encoder->decode(v1);
        // An empty table leaves the fields empty; otherwise only the first row is shown.
        if (p.rowCount() == 0)
            return;
        ui->Edit4->setText(p.value(0, QStringLiteral("u_name")).toString());
        ui->Edit5->setText(p.value(0, QStringLiteral("u_mm")).toString());
    } catch (const std::exception &) {
        // No login to show: the edits stay empty.
    }
}

bool TForm1::Load_Server()
{
    // A click that arrives while loop.exec below is running would re-enter here; it gets false and
    // leaves the running probe alone.
    if (m_connecting)
        return false;
    CallGuard guard(m_inCall);
    m_connecting = true;
    updateButtons();
    // The old connection is closed before the host and port change, so apply() never works against
    // a stale address.
    m_dm.Close();
    m_dm.HostName = ui->Edit1->text().trimmed();
    m_dm.Port = ui->Edit2->text().trimmed();
    // A slow server holds the probe up to its timeout: not the window.
    Tdm::Attempt result;
    // The attempt is captured by value, so the thread never touches m_dm. result is written by the
    // thread and read only after wait(), so the two threads never use it at once.
    QThread *probe = QThread::create([&result, attempt = m_dm.attempt()] { result = attempt(); });
    QEventLoop loop;
    connect(probe, &QThread::finished, &loop, &QEventLoop::quit);
    probe->start();
    // Events keep flowing, so the window stays responsive. Timer ticks during this time see
    // m_inCall above zero and skip.
    loop.exec();
    // finished can arrive before the thread has fully ended, so wait() makes sure it is done
    // before delete.
    probe->wait();
    delete probe;
    m_connecting = false;
    updateButtons();
    // apply() runs back on the window's thread with the probe's outcome.
    return m_dm.apply(result);
}

void TForm1::Update_Memo(const QString &text)
{
    // One entry is one short line, whatever a server's message brings.
    const QString stamp = fmt::now() + QStringLiteral("：");
    // The stamp's length is taken off the limit: a 20-character stamp leaves 980 characters for
    // the text, so the whole line stays within MaxLogLine.
    ui->Memo1->appendPlainText(stamp + printable(text, MaxLogLine - int(stamp.size())));
}

bool TForm1::timerMinutes(const QString &text, int *minutes)
{
    bool ok = false;
    // Surrounding spaces are ignored, so " 7 " gives 7. Text such as "0", "-5", "abc" or "35792"
    // returns false and leaves *minutes untouched.
    const int m = text.trimmed().toInt(&ok);
    if (!ok || m <= 0 || m > MaxMinutes)
        return false;
    *minutes = m;
    return true;
}

// start() restarts a running timer with the new interval. 5 minutes gives 300000 ms, and the
// maximum, 35791 minutes, gives 2147460000 ms, still below the int limit of 2147483647.
void TForm1::armTimer(const QString &minutesText)
{
    int minutes = 0;
    // With the upload switched off no day leaves the shop, whatever the time says.
    if (ui->CheckBox1->isChecked() && timerMinutes(minutesText, &minutes))
        m_timer1.start(minutes * 60000);
    else
        m_timer1.stop();
}

void TForm1::updateButtons()
{
    const bool on = ui->CheckBox1->isChecked();
    const bool busy = m_uploading || m_connecting;
    // Saving and testing need the upload switched on and idle. Button5 needs only idleness,
    // because it checks the connection itself. Button6 and Button7 are blocked only by a probe, so
    // they stay usable during an upload.
    ui->Button1->setEnabled(on && !busy);
    ui->Button2->setEnabled(on && !busy);
    ui->Button5->setEnabled(!busy);
    ui->Button6->setEnabled(!m_connecting);
    ui->Button7->setEnabled(!m_connecting);
}

void TForm1::CheckBox1Click()
{
    // Switched off, the timed upload stops at once; switched on, it waits for a restart or
    // the time group's "保存", as the connection does.
    if (!ui->CheckBox1->isChecked())
        m_timer1.stop();
    updateButtons();
    // The switch is stored on every click, as well as once from FormCreate.
    settings::write(settings::Android_Run, ui->CheckBox1->isChecked());
}

void TForm1::Button1Click()
{
    // The buttons are disabled in these states, but a queued click can still arrive, so the state
    // is checked again here.
    if (m_uploading || m_connecting)
        return;
    settings::write(settings::Android_ServerIP, ui->Edit1->text().trimmed());
    settings::write(settings::Android_Port, ui->Edit2->text().trimmed());
    settings::write(settings::Android_User, ui->Edit6->text().trimmed());
    // Unchanged, the stored text stays as it is: it may be an older plain password that the
    // connect below still has to try as such.
    const QString pass = ui->Edit7->text();
    // An empty password is stored as empty text, not enciphered.
    if (pass != m_loadedPass) {
        settings::write(settings::Android_Pass, pass.isEmpty() ? QString() : EncipherText(pass, settings::cipherKey()));
        m_loadedPass = pass;
    }
    // Load_Server reads the edits directly, so the values just saved are tested at once; the
    // success message still asks for a restart.
    if (Load_Server())
        ui::message(QStringLiteral("保存成功，请重启本软件！"), ui::InfoCaption, ui::Icon::Information, this);
    else
        ui::message(ConnectFailed, ui::InfoCaption, ui::Icon::Warning, this);
}

void TForm1::Button2Click()
{
    if (m_uploading || m_connecting)
        return;
    // Testing saves nothing; only a missing IP or port is refused before the connect.
    if (ui->Edit1->text().trimmed().isEmpty()) {
        ui::message(QStringLiteral("请输入服务器IP！"), ui::InfoCaption, ui::Icon::Warning, this);
        ui->Edit1->setFocus();
        return;
    }
    if (ui->Edit2->text().trimmed().isEmpty()) {
        ui::message(QStringLiteral("请输入端口号！"), ui::InfoCaption, ui::Icon::Warning, this);
        ui->Edit2->setFocus();
        return;
    }
    if (Load_Server())
        ui::message(QStringLiteral("测试成功，连接正常！"), ui::InfoCaption, ui::Icon::Information, this);
    else
        ui::message(ConnectFailed, ui::InfoCaption, ui::Icon::Warning, this);
}

void TForm1::Button4Click()
{
    // "0" is saved and then passed to armTimer, where timerMinutes rejects it and the timer stops.
    // "-1", "abc" and values above MaxMinutes are refused without saving.
    const QString text = ui->Edit3->text().trimmed();
    bool ok = false;
    const int minutes = text.toInt(&ok);
    // 0 is kept (it turns the timed upload off); what no timer can hold is refused.
    if (text.isEmpty() || !ok || minutes < 0 || minutes > MaxMinutes) {
        ui::message(QStringLiteral("请输入正确的时间！"), ui::InfoCaption, ui::Icon::Warning, this);
        ui->Edit3->setFocus();
        return;
    }
    settings::write(settings::Android_Time, QString::number(minutes));
    armTimer(text);
    ui::message(QStringLiteral("保存完成！"), ui::InfoCaption, ui::Icon::Information, this);
}

void TForm1::Button5Click()
{
    if (m_uploading || m_connecting)
        return;
    // An upload needs an earlier successful connect; the reconnect below then refreshes that
    // connection before the thread starts.
    if (!m_dm.Connected()) {
        ui::message(NotConnected, ui::InfoCaption, ui::Icon::Warning, this);
        return;
    }
    if (!Load_Server()) {
        Update_Memo(QStringLiteral("连接服务器失败！"));
        noteOutcome(false);
        return;
    }
    // The upload covers the day picked in DateTimePicker1, not today.
    startUpload(ui->DateTimePicker1->date());
    ui::message(QStringLiteral("开始上传数据，上传内容请查看上传日志！"), ui::InfoCaption, ui::Icon::Information, this);
}

void TForm1::callAndReport(const std::function<int(ServerMethods &, QString &)> &call)
{
    if (m_connecting)
        return;
    const auto server = m_dm.server();
    if (!server) {
        ui::message(NotConnected, ui::InfoCaption, ui::Icon::Warning, this);
        return;
    }
    CallGuard guard(m_inCall);
    QString resultStr;
    // Starts as 1, so a RemoteError that replaces the call's answer is always reported as an
    // error.
    int answer = 1;
    try {
        answer = call(*server, resultStr);
    } catch (const RemoteError &e) {
        resultStr = e.message();
    }
    // The server's text is cut to one log-sized line before it is shown in the dialog.
    if (answer != 0)
        ui::message(QStringLiteral("保存出错！") + printable(resultStr), ui::InfoCaption, ui::Icon::Warning, this);
    else
        ui::message(QStringLiteral("保存完成！"), ui::InfoCaption, ui::Icon::Information, this);
}

void TForm1::Button6Click()
{
    callAndReport([](ServerMethods &server, QString &result) { return server.Clear_Data(result); });
}

void TForm1::Button7Click()
{
    // The lambda captures user and pass by reference, which is sound because callAndReport calls
    // it before returning.
    const QString user = ui->Edit4->text().trimmed(), pass = ui->Edit5->text().trimmed();
    callAndReport([&](ServerMethods &server, QString &result) { return server.Update_User(user, pass, result); });
}

void TForm1::Label12Click()
{
    // The file is looked for in the current working directory; if it is missing, nothing happens.
    const QString file = QDir::current().filePath(QStringLiteral("OndrelPellwick操作说明.docx"));
    if (QFileInfo::exists(file))
        QDesktopServices::openUrl(QUrl::fromLocalFile(file));
}

void TForm1::Label7Click()
{
    openUrlSetting(settings::Android_ClientUrl);
}

void TForm1::Label13Click()
{
    openUrlSetting(settings::Android_QrUrl);
}

void TForm1::N1Click()
{
    // showNormal restores the window whether it was hidden to the tray or minimised.
    showNormal();
    raise();
    activateWindow();
}

void TForm1::N2Click()
{
    // The question defaults to no.
    if (ui::ask(QStringLiteral("是否要退出数据上传程序？"), ui::HintCaption, false, this))
        quitProgram();
}

void TForm1::quitProgram()
{
    // Must be set before close() below, or closeEvent would only hide the window again.
    m_quitting = true;
    m_timer1.stop();
    // The running upload is only asked to stop here; nothing waits for it until the destructor
    // deletes it.
    if (m_update)
        m_update->requestInterruption();
    m_tray->hide();
    close();
    // Queued so that close() and the tray's hiding finish before the event loop ends.
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
}

void TForm1::Timer1Timer()
{
    // A tick can still arrive after the switch is turned off, so it stops the timer and returns.
    if (!ui->CheckBox1->isChecked()) {
        m_timer1.stop();
        return;
    }
    // One upload at a time, and never a reconnect under a call of the window.
    if (m_uploading || m_inCall > 0)
        return;
    try {
        // A tick without a connection tries to make one before it gives up: one failed
        // reconnect must not end the timed uploads until the program starts again.
        const bool wasConnected = m_dm.Connected();
        // Reconnects on every tick, even when already connected, so each timed upload starts on a
        // fresh connection.
        if (!Load_Server()) {
            // The message tells a lost connection apart from one that never existed.
            Update_Memo(wasConnected ? QStringLiteral("连接服务器失败！") : NotConnected);
            noteOutcome(false);
            return;
        }
        startUpload(QDate::currentDate());
    } catch (const std::exception &) {
        // The timer goes on with its next tick.
    }
}

bool TForm1::startUpload(const QDate &day)
{
    if (m_uploading)
        return false;
    // The thread gets its own copies of the settings and the connection string before start(), so
    // it never reads the window's edits.
    auto *t = new TUpdate;
    t->Server = m_dm.server();
    t->rq = fmt::date(day);
    t->Con_Str = Con_Str;
    t->Server_IP = ui->Edit1->text().trimmed();
    t->Server_Port = ui->Edit2->text().trimmed();
    t->encoder = encoder;
    // Queued connections make these slots run on the window's thread, whichever thread emits the
    // signals.
    connect(t, &TUpdate::log, this, &TForm1::Update_Memo, Qt::QueuedConnection);
    connect(t, &TUpdate::animate, this, &TForm1::setAnimation, Qt::QueuedConnection);
    connect(t, &TUpdate::outcome, this, &TForm1::noteOutcome, Qt::QueuedConnection);
    // The thread's end clears m_uploading; until then, both ticks and buttons are refused.
    connect(t, &QThread::finished, this, &TForm1::uploadEnded, Qt::QueuedConnection);
    m_update = t;
    // Set before start(), so a tick or a click during start-up already sees an upload running.
    m_uploading = true;
    updateButtons();
    t->start();
    return true;
}

void TForm1::uploadEnded()
{
    m_uploading = false;
    m_update = nullptr;
    // Puts back the first frame and the idle tip, even if the thread never turned the animation
    // on.
    setAnimation(false);
    updateButtons();
    // Emitted after the state is reset, so a listener that starts a new upload is not refused.
    emit uploadFinished();
}

void TForm1::setAnimation(bool on)
{
    if (on) {
        m_tray->setToolTip(QStringLiteral("正在上传数据"));
        m_animation.start();
    } else {
        m_animation.stop();
        // The frame is reset, so the next animation starts from the first picture.
        m_frame = 0;
        m_tray->setIcon(m_frames[0]);
        m_tray->setToolTip(idleTip());
    }
}

void TForm1::noteOutcome(bool complete)
{
    (complete ? m_lastSuccess : m_lastFailure) = QDateTime::currentDateTime();
    // While the animation runs, the tip keeps showing that an upload is in progress;
    // setAnimation(false) then shows the new times.
    if (!m_animation.isActive())
        m_tray->setToolTip(idleTip());
}

QString TForm1::idleTip() const
{
    QString tip = Title;
    // Only the outcomes seen so far in this run appear; until one is known, the tip is just the
    // title.
    if (m_lastSuccess.isValid())
        tip += QStringLiteral("\n上次上传成功：") + fmt::dateTime(m_lastSuccess);
    if (m_lastFailure.isValid())
        tip += QStringLiteral("\n上次上传失败：") + fmt::dateTime(m_lastFailure);
    return tip;
}

void TForm1::closeEvent(QCloseEvent *e)
{
    // Only quitProgram sets m_quitting, so every other close, including Escape, ends up in the
    // branch below.
    if (m_quitting) {
        e->accept();
        return;
    }
    // Ignoring the event keeps the window alive; it is hidden to the tray, or minimised where
    // there is no tray.
    e->ignore();
    if (trayAvailable())
        hide();
    else
        showMinimized();
}

void TForm1::keyPressEvent(QKeyEvent *e)
{
    // Escape goes through close(), so it also only hides or minimises the window.
    if (e->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(e);
}

} // namespace kv::upload
