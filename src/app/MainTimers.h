#pragma once
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QVector>
#include "util/SettingsWrite.h"
#include <functional>
#include <memory>

class QTimer;
class QWidget;

namespace kv::app {

// A timer of the main window: it ticks every interval until stopped, as the handlers
// expect (the one-shot ones stop themselves). QtMainTimer is the real one; tests tick a
// ManualTimer by hand.
class MainTimer : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual void start(int ms) = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;
    virtual int interval() const = 0;

signals:
    void timeout();
};

class QtMainTimer : public MainTimer {
public:
    explicit QtMainTimer(QObject *parent = nullptr);
    void start(int ms) override;
    void stop() override;
    bool isActive() const override;
    int interval() const override;

private:
    QTimer *m_timer;
};

class ManualTimer : public MainTimer {
public:
    using MainTimer::MainTimer;
    void start(int ms) override
    {
        m_interval = ms;
        m_active = true;
    }
    void stop() override { m_active = false; }
    bool isActive() const override { return m_active; }
    int interval() const override { return m_interval; }
    // One tick, when running.
    void tick()
    {
        if (m_active)
            emit timeout();
    }

private:
    int m_interval = 0;
    bool m_active = false;
};

// The main window's own services on its four timers: the daily reminder shortly after it
// is first shown (Timer1), the automatic backup every N hours (Timer2), the caller-ID poll
// every second (Timer4) and the birthday greetings shortly after start (Timer5). All run
// on the GUI thread; the backup's dump runs beside it.
class MainTimers : public QObject {
    Q_OBJECT
public:
    using TimerFactory = std::function<MainTimer *(QObject *parent)>;
    using Clock = std::function<QDateTime()>;
    // The top-bar button "AdvShapeButton1" of the window (in "Panel1") opens the daily
    // reminder.
    explicit MainTimers(QWidget *window, TimerFactory makeTimer = {}, Clock clock = {});
    ~MainTimers() override;

    // Start-up: the birthday greetings when they are switched on, the automatic backup
    // and the caller-ID box with its poll when the shop uses caller ID.
    void armAtStartup();
    // When the window is first shown: the daily reminder unless switched off.
    void armAtShow();
    // The settings writes of a login's start-up, up to the daily reminder ticking its box
    // as it opens, are one action: a settings file that cannot be written warns once.
    void beginStartup();

    // The daily reminder: once, its box ticked.
    void Timer1Timer();
    // The automatic backup; the dump runs on a thread of its own.
    void Timer2Timer();
    // One poll of the caller-ID box.
    void Timer4Timer();
    // The birthday greetings: once.
    void Timer5Timer();
    // The top-bar button: the daily reminder, its box as it is.
    void AdvShapeButton1Click();
    // Every two seconds: a shared connection the server closed while the desk was idle is
    // opened again, with the operator's session lock.
    void LinkWatchTimer();

    MainTimer *Timer1;
    MainTimer *Timer2;
    MainTimer *Timer4;
    MainTimer *Timer5;
    MainTimer *LinkWatch;

    // Lines the caller-ID box reported when it was opened, with one state per line.
    int callerLines() const { return m_lines; }
    const QVector<int> &lineStates() const { return m_lineStates; }
    // Hourly ticks a backup waits for when its hours do not fit one interval (0: none).
    int backupTicks() const { return m_backupTicks; }
    bool backupRunning() const { return m_backupRunning; }

    // How the daily reminder opens (ticked: by Timer1).
    std::function<void(bool ticked)> openEveryday;
    // How the caller notice is shown; by default the window's MSNPopUp1.
    std::function<void(const QString &title, const QString &text)> showNotice;
    // How a backup is made: by default the dump into the file beside the GUI thread,
    // then the log line on failure or the mail on success.
    std::function<void(const QString &file)> backup;

signals:
    // A backup started by Timer2 ended (error empty on success).
    void backupFinished(const QString &file, const QString &error);

private:
    void runBackup(const QString &file);
    void backupDone(const QString &file, const QString &error);
    QWidget *m_window;
    Clock m_clock;
    int m_lines = 0;
    QVector<int> m_lineStates;
    int m_backupTicks = 0;
    int m_ticksLeft = 0;
    bool m_backupRunning = false;
    std::unique_ptr<settings::OneWarning> m_startup;
};

} // namespace kv::app
