#include "app/MainTimers.h"
#include "admin/BackupService.h"
#include "admin/BackupWindows.h"
#include "admin/TEmail.h"
#include "data/DbError.h"
#include "data/ListSql.h"
#include "data/ReminderWindows.h"
#include "data/Session.h"
#include "data/TDM.h"
#include "data/TMyADOQuery.h"
#include "devices/CallerId.h"
#include "devices/SmsSend.h"
#include "members/TF_Everyday.h"
#include "util/DateFormats.h"
#include "util/LunarCalendar.h"
#include "util/Dialogs.h"
#include "util/MSNPopUp.h"
#include "util/Settings.h"
#include "widgets/WaitCursor.h"
#include <QApplication>
#include <QSqlDatabase>
#include <QDir>
#include <QLoggingCategory>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <limits>
#include <memory>

Q_LOGGING_CATEGORY(kvCallerId, "kv.callerid")
Q_LOGGING_CATEGORY(kvLink, "kv.connection")

namespace kv::app {

QtMainTimer::QtMainTimer(QObject *parent) : MainTimer(parent), m_timer(new QTimer(this))
{
    connect(m_timer, &QTimer::timeout, this, &MainTimer::timeout);
}
void QtMainTimer::start(int ms) { m_timer->start(ms); }
void QtMainTimer::stop() { m_timer->stop(); }
bool QtMainTimer::isActive() const { return m_timer->isActive(); }
int QtMainTimer::interval() const { return m_timer->interval(); }

namespace {

constexpr int HourMs = 3600 * 1000;
// The most whole hours one timer interval holds (an int of milliseconds).
constexpr int MaxIntervalHours = std::numeric_limits<int>::max() / HourMs;

struct Greeting {
    QString id, name, tel, birthday;
    Money money, spent;
    int points = 0;
    QString year; // of the birthday greeted, the mark it leaves
};

// The members whose birthday falls in the window and who were not yet greeted for that
// birthday, solar birthdays first. The once-a-year mark holds the year of the birthday
// greeted (the lunar year for lunar birthdays): this year's, or next year's when the
// window runs past the year end and the birthday lies beyond it. A mark written as the
// year of sending reads the same way, since the two only differ across the year end.
QVector<Greeting> birthdayGreetings(const QDate &today, int days)
{
    const data::BirthdayWindow solar = data::solarBirthdayWindow(today, days);
    const data::BirthdayWindow lunar = data::lunarBirthdayWindow(today, days);
    // A birthday before the window's start ("mm-dd") can only lie past the year end.
    const QString columns = QStringLiteral(
        "select * from (select Member_ID, Member_Name, Member_Tel, '%1' || Member_Birthday as birthday, Member_Money,"
        " Member_xfje, Member_Integral, %2 as k, case when Member_Birthday collate \"C\" < :%3Start then :%3Next"
        " else :%3This end as greet_year, coalesce(SrSMS_ZT, '') as mark from Member"
        " where Member_Birthday_zt = %2 and Member_Birthday <> '' and %4) t where mark <> greet_year");
    data::TMyADOQuery q;
    q.setSql(columns.arg(QStringLiteral("公历")).arg(0).arg(QStringLiteral("ys"))
                 .arg(solar.condition(QStringLiteral("Member_Birthday"), QStringLiteral("sFrom"), QStringLiteral("sTo")))
             + QStringLiteral(" union all ")
             + columns.arg(QStringLiteral("农历")).arg(1).arg(QStringLiteral("yl"))
                   .arg(lunar.condition(QStringLiteral("Member_Birthday"), QStringLiteral("lFrom"), QStringLiteral("lTo")))
             + QStringLiteral(" order by k, Member_ID"));
    const int solarYear = today.year();
    const int lunarYear = SolarToLunar(today).year;
    q.setParam(QStringLiteral("ysStart"), solar.from);
    q.setParam(QStringLiteral("ysThis"), QString::number(solarYear));
    q.setParam(QStringLiteral("ysNext"), QString::number(solarYear + 1));
    q.setParam(QStringLiteral("ylStart"), lunar.from);
    q.setParam(QStringLiteral("ylThis"), QString::number(lunarYear));
    q.setParam(QStringLiteral("ylNext"), QString::number(lunarYear + 1));
    solar.bind(q, QStringLiteral("sFrom"), QStringLiteral("sTo"));
    lunar.bind(q, QStringLiteral("lFrom"), QStringLiteral("lTo"));
    q.Open();
    QVector<Greeting> out;
    for (; !q.Eof(); q.Next())
        out.append({q.FieldByName(QStringLiteral("Member_ID")).AsString(),
                    q.FieldByName(QStringLiteral("Member_Name")).AsString(),
                    q.FieldByName(QStringLiteral("Member_Tel")).AsString(),
                    q.FieldByName(QStringLiteral("birthday")).AsString(),
                    q.FieldByName(QStringLiteral("Member_Money")).AsMoney(),
                    q.FieldByName(QStringLiteral("Member_xfje")).AsMoney(),
                    q.FieldByName(QStringLiteral("Member_Integral")).AsInteger(),
                    q.FieldByName(QStringLiteral("greet_year")).AsString()});
    q.Close();
    return out;
}

struct Caller {
    QString id, name, plate;
};

} // namespace

MainTimers::MainTimers(QWidget *window, TimerFactory makeTimer, Clock clock)
    : QObject(window), m_window(window), m_clock(clock ? std::move(clock) : Clock([] { return QDateTime::currentDateTime(); }))
{
    if (!makeTimer)
        makeTimer = [](QObject *parent) -> MainTimer * { return new QtMainTimer(parent); };
    MainTimer **timers[] = {&Timer1, &Timer2, &Timer4, &Timer5, &LinkWatch};
    const char *names[] = {"Timer1", "Timer2", "Timer4", "Timer5", "LinkWatch"};
    for (int i = 0; i < 5; ++i) {
        *timers[i] = makeTimer(this);
        (*timers[i])->setObjectName(QString::fromLatin1(names[i]));
    }
    connect(Timer1, &MainTimer::timeout, this, &MainTimers::Timer1Timer);
    connect(Timer2, &MainTimer::timeout, this, &MainTimers::Timer2Timer);
    connect(Timer4, &MainTimer::timeout, this, &MainTimers::Timer4Timer);
    connect(Timer5, &MainTimer::timeout, this, &MainTimers::Timer5Timer);
    connect(LinkWatch, &MainTimer::timeout, this, &MainTimers::LinkWatchTimer);

    openEveryday = [this](bool ticked) {
        widgets::WaitCursor wait;
        members::TF_Everyday w(ticked, m_window, m_clock().date());
        wait.restore();
        m_startup.reset(); // what the operator does in the window is an action of its own
        ui::execModal(&w);
    };
    showNotice = [this](const QString &title, const QString &text) {
        auto *p = m_window ? m_window->findChild<ui::MSNPopUp *>(QStringLiteral("MSNPopUp1")) : nullptr;
        if (!p)
            p = new ui::MSNPopUp(m_window);
        p->setTitle(title);
        p->setText(text);
        p->ShowPopUp();
    };
    backup = [this](const QString &file) { runBackup(file); };

    // The top bar's button; the frames have buttons of that name too.
    QWidget *bar = window ? window->findChild<QWidget *>(QStringLiteral("Panel1")) : nullptr;
    if (auto *b = bar ? bar->findChild<QToolButton *>(QStringLiteral("AdvShapeButton1")) : nullptr) {
        b->setEnabled(true);
        connect(b, &QToolButton::clicked, this, &MainTimers::AdvShapeButton1Click);
    }
}

MainTimers::~MainTimers() = default;

void MainTimers::armAtStartup()
{
    // The birthday greetings, 7 s after start.
    if (data::smsSession().SmsOnBirthday)
        Timer5->start(7000);
    // The automatic backup. An interval of 0 would tick without pause; hours beyond what
    // one interval holds are counted in hourly ticks.
    const int hours = settings::read(settings::F_Bf_Hours);
    if (settings::read(settings::F_Bf_Auto) && hours > 0) {
        if (hours > MaxIntervalHours) {
            m_backupTicks = hours;
            m_ticksLeft = hours;
            Timer2->start(HourMs);
        } else {
            m_backupTicks = 0;
            Timer2->start(hours * HourMs);
        }
    }
    // Caller ID.
    const data::TDM *dm = data::dm();
    if (dm)
        LinkWatch->start(2000);
    if (dm && dm->SystemParams.Telephone) {
        devices::CallerIdBox &box = devices::callerIdBox();
        box.SW_Init();
        box.SW_SetType(1);
        m_lines = box.SW_GetCount();
        m_lineStates = QVector<int>(qMax(m_lines, 0), 0);
        Timer4->start(1000);
    }
}

void MainTimers::LinkWatchTimer()
{
    data::TDM *dm = data::dm();
    if (!dm)
        return;
    try {
        dm->WatchConnection();
    } catch (const std::exception &e) {
        // The next statement meets the same fault and tells the operator.
        qCWarning(kvLink) << "connection watch:" << e.what();
    }
}

void MainTimers::armAtShow()
{
    if (data::dm() && settings::read(settings::F_Everyday_Everyday))
        Timer1->start(2000);
    else
        m_startup.reset();
}

void MainTimers::beginStartup()
{
    m_startup = std::make_unique<settings::OneWarning>();
}

void MainTimers::Timer1Timer()
{
    Timer1->stop();
    openEveryday(true);
    m_startup.reset();
}

void MainTimers::AdvShapeButton1Click()
{
    openEveryday(false);
}

void MainTimers::Timer2Timer()
{
    if (m_backupTicks > 0 && --m_ticksLeft > 0)
        return;
    m_ticksLeft = m_backupTicks;
    const QString folder = settings::read(settings::F_Bf_Folder).trimmed();
    backup(folder.isEmpty() ? QString() : QDir(folder).filePath(admin::BackupFileName(m_clock())));
}

void MainTimers::runBackup(const QString &file)
{
    // A dump still running keeps its file; the next tick tries again.
    if (m_backupRunning)
        return;
    if (file.isEmpty()) {
        backupDone(file, QStringLiteral("请选择备份的路径！"));
        return;
    }
    const data::TDM *dm = data::dm();
    if (!dm) {
        backupDone(file, QStringLiteral("数据库没有连接"));
        return;
    }
    m_backupRunning = true;
    // The dump only reads the connection's address; it never uses the connection.
    const QSqlDatabase db = dm->ADOConnection1();
    auto error = std::make_shared<QString>();
    QThread *t = QThread::create([db, file, error] {
        try {
            admin::BackupDatabase(db, file);
        } catch (const std::exception &e) {
            *error = QString::fromUtf8(e.what());
            if (const auto *d = dynamic_cast<const data::DbError *>(&e))
                *error = d->message();
        }
    });
    connect(t, &QThread::finished, this, [this, t, file, error] {
        t->deleteLater();
        m_backupRunning = false;
        backupDone(file, *error);
    });
    t->start();
}

void MainTimers::backupDone(const QString &file, const QString &error)
{
    if (!error.isEmpty()) {
        try {
            if (data::TDM *dm = data::dm())
                dm->InsertRz(QStringLiteral("自动备份数据库失败：") + error);
        } catch (const std::exception &) {
        }
    } else if (settings::read(settings::F_Bf_Mail)) {
        // Only a backup that was written is mailed.
        admin::NewBackupMail(file, settings::read(settings::F_Bf_MailTo))->start();
    }
    emit backupFinished(file, error);
}

void MainTimers::Timer4Timer()
{
    Timer4->stop();
    devices::CallerIdBox &box = devices::callerIdBox();
    m_lines = box.SW_GetCount();
    for (int line = 0; line < m_lines; ++line) {
        char buffer[17] = {};
        const int r = box.SW_ReceiveCID(line, buffer);
        if (r == -1)
            break;
        if (r == 0)
            continue;
        buffer[16] = '\0';
        const QString number = QString::fromLatin1(buffer).trimmed();
        // An empty number (withheld) is nobody's: a pattern of it would match every phone.
        Caller who;
        if (!number.isEmpty()) {
            try {
                data::TMyADOQuery q;
                q.setSql(QStringLiteral("select Member_ID, Member_Name, Member_Skin from Member where Member_Tel ilike :v0"
                                        " order by Member_ID limit 1"));
                q.setParams({data::containsPattern(number)});
                q.Open();
                if (!q.Eof())
                    who = {q.Fields(0).AsString(), q.Fields(1).AsString(), q.Fields(2).AsString()};
                q.Close();
            } catch (const std::exception &e) {
                qCWarning(kvCallerId) << "caller lookup failed:" << e.what();
            }
        }
        try {
            data::TMyADOQuery q;
            q.setSql(QStringLiteral("insert into Tel_Record (Date_Time, M_id, M_Name, Tel_HM, cp_hm)"
                                    " values (:v0, :v1, :v2, :v3, :v4)"));
            q.setParams({fmt::dateTime(m_clock()), who.id, who.name, number, who.plate});
            q.ExecSQL();
        } catch (const std::exception &e) {
            qCWarning(kvCallerId) << "call not recorded:" << e.what();
        }
        showNotice(QStringLiteral("会员来电提示"),
                   who.id.isEmpty() && who.name.isEmpty()
                       ? QStringLiteral("陌生人来电：") + number
                       : QStringLiteral("会员：%1\n电话：%2\n车牌：%3").arg(who.name, number, who.plate));
    }
    Timer4->start(1000);
}

void MainTimers::Timer5Timer()
{
    Timer5->stop();
    const data::TDM *dm = data::dm();
    if (!dm)
        return;
    const QDate today = m_clock().date();
    QVector<Greeting> members;
    try {
        members = birthdayGreetings(today, dm->SystemParams.MemberBirthday_Remind);
    } catch (const std::exception &) {
        return; // silent: the greetings wait for the next start
    }
    const data::SmsSession &sms = data::smsSession();
    if (sms.SmsUser.isEmpty() || sms.SmsPassword.isEmpty())
        return;
    for (const Greeting &m : members) {
        const QString phone = m.tel.trimmed();
        if (phone.isEmpty())
            continue;
        devices::SmsTemplateValues v;
        v.cardNo = m.id;
        v.name = m.name;
        v.totalSpent = m.spent;
        v.currentPoints = Money::fromInt(m.points);
        v.balance = m.money;
        v.birthday = m.birthday;
        v.now = m_clock();
        const QString text = devices::FillSmsTemplate(sms.SmsBirthdayText, v);
        const devices::SmsSendResult r = devices::SMS_Send(phone, text);
        devices::recordSms(m.tel, text, m.name, r.message, QStringLiteral("生日提醒"));
        // Marked for the year only when the gateway took it for every number; a refused
        // greeting goes again at the next start.
        if (!r.delivered())
            continue;
        try {
            data::TMyADOQuery q;
            q.setSql(QStringLiteral("update Member set SrSMS_ZT=:v0 where Member_ID=:v1"));
            q.setParams({m.year, m.id});
            q.ExecSQL();
        } catch (const std::exception &) {
        }
    }
}

} // namespace kv::app
