#pragma once
#include <QMainWindow>
#include <QMap>
#include <functional>
#include <memory>

class QAction;
class QButtonGroup;
class QLabel;
class QStackedWidget;
class QToolButton;

namespace kv::data { class TDM; }

namespace kv::app {

namespace Ui { class TForm1; }
class FernhopLink;
class MainTimers;

// The main window: navigation column, top bar, the stacked frames, the menu, the status
// bar, the window keys, the start-up sequence and the exit sequence.
class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    enum Frame { F_Report1, F_Basic_Settings1, F_System1, F_Stock1, F_Member1, F_Consumption1, FrameCount };

    explicit TForm1(QWidget *parent = nullptr);
    ~TForm1() override;

    // The start-up sequence; a failing step ends the process.
    void FormCreate();
    // At start-up, after the skin: brand prefix, OemMode and caption.
    void applyBrand();
    // Puts a module's frame in place of its stand-in.
    void setFrame(Frame f, QWidget *frame);
    QWidget *frame(Frame f) const;
    QWidget *currentFrame() const;
    QAction *menuAction(const QString &text) const;
    QLabel *statusPanel(int i) const;
    FernhopLink &fernhop() { return *m_fernhop; }
    MainTimers &timers() { return *m_timers; }
    bool oemMode() const { return m_oemMode; }
    QString brandPrefix() const { return m_brandPrefix; }
    data::TDM *dataModule() const { return m_dm; }

    // How the window ends the process (tests record it instead).
    std::function<void(int)> exitProcess;
    // Hooks the modules fill: F12 card read into the consumption search, Home cash drawer
    // (both previewed: they act whichever widget of the window has the focus).
    std::function<void()> onReadCard;
    std::function<void()> onOpenDrawer;
    // The backup offer of the exit sequence, after the shift record.
    std::function<void()> onExitBackup;

public slots:
    void AdvShapeButton16Click(); // exit
    void ShowFernhop();           // menu "移动客户端上传"
    void OpenHelp();              // menu "软件帮助"
    void OpenVendorPage();

protected:
    void showEvent(QShowEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void closeEvent(QCloseEvent *e) override;

private:
    void buildUi();
    void buildMenu();
    std::unique_ptr<Ui::TForm1> ui;
    void FormShow();
    // The exit sequence after a Yes: shift record, backup window, Fernhop.
    void exitSequence();

    QButtonGroup *m_nav = nullptr;
    QWidget *m_frames[FrameCount] = {};
    QMap<QString, QAction *> m_actions;
    QLabel *m_panels[5] = {};
    QString m_brandPrefix;
    bool m_oemMode = false;
    bool m_shown = false;
    bool m_exiting = false;
    data::TDM *m_dm = nullptr;
    FernhopLink *m_fernhop;
    MainTimers *m_timers;
};

} // namespace kv::app
