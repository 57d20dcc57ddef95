#pragma once
#include <QStringList>
#include <QWidget>

class QPlainTextEdit;
class QSlider;

namespace kv {

// The hidden debug console: Alt+O shows or hides it, Alt+P flips saving the log at exit.
// It logs the program's start and end only; nothing secret ever reaches it.
class PMyBaseDebug : public QWidget {
    Q_OBJECT
public:
    static constexpr int MaxLines = 10000;

    PMyBaseDebug();
    ~PMyBaseDebug() override;
    // Binds the two keys as application shortcuts of the given window.
    void attach(QWidget *mainWindow);
    void log(const QString &line);
    const QStringList &lines() const { return m_lines; }
    bool saveAtExit() const { return m_saveAtExit; }
    // Logs the end, and writes DebugLog/<yyyyMMddhhmmss>LogFile.log when saving is on.
    // Returns the file written, or an empty text; throws "保存Debug日志失败" on failure.
    QString shutdown();
    // Shown for the first time, it makes its text box and slider.
    void setVisible(bool visible) override;

public slots:
    void toggleVisible();
    void toggleSave();

private:
    void buildContents();
    QPlainTextEdit *m_memo = nullptr;
    QSlider *m_alpha = nullptr;
    QStringList m_lines;
    bool m_saveAtExit = false;
    bool m_shutDown = false;
    QWidget *m_main = nullptr;
};

} // namespace kv
