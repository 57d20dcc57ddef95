#pragma once
#include "upload/DataPacket.h"
#include <QDateTime>
#include <QIcon>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

class QAction;
class QMenu;
class QSystemTrayIcon;

namespace Ui { class TForm1; }

namespace kv::upload {

class CommandServer;
class ServerMethods;
class Tdm;
class TUpdate;

// The upload program's window "移动客户端数据上传": the log page and the settings page,
// the tray icon, the timed upload. Every close but the tray menu's "退出" hides it to
// the tray (or minimises it where the desktop has no tray).
class TForm1 : public QWidget {
    Q_OBJECT
public:
    explicit TForm1(Tdm &dm, QWidget *parent = nullptr);
    ~TForm1() override;

    // Takes the connection string from the program's input and loads the settings; false
    // when there is no connection string (the program then ends).
    bool FormCreate(const QString &input);
    // Opens the socket through which Kelvorin reaches this program. False when another
    // copy holds it: that one is asked to show itself and this one is to end. A socket
    // that cannot be made for another reason leaves the program running and says why.
    bool openCommandSocket(CommandServer &commands, const QString &name);
    // The first show, run also when the program starts hidden in the tray.
    void FormShow();
    // Connects to the server typed in the window; the probe runs on a thread of its own
    // while the window goes on taking events.
    bool Load_Server();
    bool connecting() const { return m_connecting; }
    void Update_Memo(const QString &text);

    QString Con_Str;
    // Starts an upload of the day; false while one runs.
    bool startUpload(const QDate &day);
    bool uploading() const { return m_uploading; }
    // The timer's minutes, when the text holds a usable number of them.
    static bool timerMinutes(const QString &text, int *minutes);
    static constexpr int MaxMinutes = 35791; // the longest interval int milliseconds hold

    QSystemTrayIcon *trayIcon() const { return m_tray; }
    QTimer *timer() { return &m_timer1; }
    bool animating() const { return m_animation.isActive(); }
    bool trayAvailable() const;
    // Shows the program as it starts: hidden in the tray, or shown.
    void startUp(bool hidden);
    std::shared_ptr<const PacketEncoder> encoder = std::make_shared<XmlPacketEncoder>();

signals:
    void uploadFinished();

public slots:
    void CheckBox1Click();
    void Button1Click();
    void Button2Click();
    void Button4Click();
    void Button5Click();
    void Button6Click();
    void Button7Click();

    void Label7Click();
    void Label12Click();
    void Label13Click();
    void N1Click();
    void N2Click();
    void Timer1Timer();
    // Ends the program (the tray menu's "退出" after its question, or Kelvorin's request).
    void quitProgram();

protected:
    void closeEvent(QCloseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    // One call to the server from a button, answered "保存完成！" or "保存出错！" + its text.
    void callAndReport(const std::function<int(ServerMethods &, QString &)> &call);
    void setAnimation(bool on);
    void uploadEnded();
    void updateButtons();
    void armTimer(const QString &minutesText);
    void loadMobileLogin();
    // The tray's tip when no upload runs: the title and when the last upload succeeded and
    // when the last one failed.
    void noteOutcome(bool complete);
    QString idleTip() const;

    std::unique_ptr<Ui::TForm1> ui;
    Tdm &m_dm;
    QString m_loadedPass; // the server password as the window read it
    QTimer m_timer1;
    QTimer m_animation;
    QList<QIcon> m_frames;
    int m_frame = 0;
    QSystemTrayIcon *m_tray = nullptr;
    QMenu *m_popup = nullptr;
    QAction *m_n1 = nullptr;
    QAction *m_n2 = nullptr;
    QPointer<TUpdate> m_update;
    bool m_uploading = false;
    bool m_connecting = false;
    QDateTime m_lastSuccess, m_lastFailure;
    int m_inCall = 0; // remote calls of the window in progress
    bool m_quitting = false;
    bool m_shown = false;
    QString m_connection; // ADOConnection1's connection name
};

} // namespace kv::upload
