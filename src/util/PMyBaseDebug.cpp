/*
 * A separate log window that gathers timestamped lines in m_lines from construction on and builds
 * its text box and opacity slider only when first shown. At shutdown it logs the end and, when
 * saving is on, writes every line to a file. attach binds its two keys to the main window. The
 * destructor runs shutdown unless it ran already and drops a failed write.
 */
#include "util/PMyBaseDebug.h"
#include "util/AppPaths.h"
#include "util/Application.h"
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QPlainTextEdit>
#include <QScreen>
#include <QShortcut>
#include <QSlider>
#include <QVBoxLayout>
#include <stdexcept>

namespace kv {

PMyBaseDebug::PMyBaseDebug() : QWidget(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("MyBaseDebug"));
    setWindowTitle(QStringLiteral("调试信息"));
    resize(430, 300);
    // 200 of 255 is the slider's start value, so the first show does not jump in opacity.
    setWindowOpacity(200 / 255.0);
    if (QScreen *s = QGuiApplication::primaryScreen())
        move(s->geometry().center() - rect().center());

    // Logged before any text box exists; buildContents copies these lines in later.
    log(QStringLiteral("程序启动..."));
    log(QStringLiteral("程序标题(%1)").arg(applicationTitle()));
    log(QStringLiteral("程序名(%1)").arg(QCoreApplication::applicationFilePath()));
}

// Made when first shown: most starts never show the console, and a text box laid out at
// start costs the start its fonts.
void PMyBaseDebug::buildContents()
{
    if (m_memo)
        return;
    auto *layout = new QVBoxLayout(this);
    m_memo = new QPlainTextEdit(this);
    m_memo->setObjectName(QStringLiteral("Memo1"));
    m_memo->setReadOnly(true);
    m_memo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_memo->setPlainText(m_lines.join(u'\n'));
    layout->addWidget(m_memo);
    auto *group = new QGroupBox(QStringLiteral("透明度"), this);
    auto *gl = new QVBoxLayout(group);
    m_alpha = new QSlider(Qt::Horizontal, group);
    m_alpha->setObjectName(QStringLiteral("TrackBar1"));
    // Opacity is v / 255, so the lowest is 50 / 255, about 0.2: the window never turns fully
    // invisible.
    m_alpha->setRange(50, 255);
    m_alpha->setValue(200);
    gl->addWidget(m_alpha);
    layout->addWidget(group);
    connect(m_alpha, &QSlider::valueChanged, this, [this](int v) { setWindowOpacity(v / 255.0); });
}

PMyBaseDebug::~PMyBaseDebug()
{
    if (!m_shutDown) {
        try {
            shutdown();
        } catch (const std::exception &) {
            // Nothing can be shown while the program ends.
        }
    }
}

void PMyBaseDebug::attach(QWidget *mainWindow)
{
    m_main = mainWindow;
    // Parented to the main window, the shortcuts go with it; the application context lets them
    // fire from any of the program's windows.
    auto *open = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_O), mainWindow);
    open->setContext(Qt::ApplicationShortcut);
    connect(open, &QShortcut::activated, this, &PMyBaseDebug::toggleVisible);
    auto *save = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_P), mainWindow);
    save->setContext(Qt::ApplicationShortcut);
    connect(save, &QShortcut::activated, this, &PMyBaseDebug::toggleSave);
}

void PMyBaseDebug::log(const QString &line)
{
    // At 10000 lines everything is dropped at once, not just the oldest line, and the new line
    // starts an empty log.
    if (m_lines.size() >= MaxLines) {
        m_lines.clear();
        if (m_memo)
            m_memo->clear();
    }
    const QString text = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + u' ' + line;
    m_lines << text;
    if (m_memo)
        m_memo->appendPlainText(text);
}

void PMyBaseDebug::setVisible(bool visible)
{
    // Before the window shows, so its contents show with it.
    if (visible)
        buildContents();
    QWidget::setVisible(visible);
}

void PMyBaseDebug::toggleVisible()
{
    // Hands activation back to the main window after every toggle.
    setVisible(!isVisible());
    if (m_main)
        m_main->activateWindow();
}

void PMyBaseDebug::toggleSave()
{
    m_saveAtExit = !m_saveAtExit;
    log(QStringLiteral("当前自动保存的状态改为： ") + (m_saveAtExit ? QStringLiteral("True") : QStringLiteral("False")));
}

QString PMyBaseDebug::shutdown()
{
    // Set first, so the destructor does not run this again even when the write below throws.
    m_shutDown = true;
    log(QStringLiteral("程序结束时间(%1)").arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))));
    if (!m_saveAtExit)
        return {};
    const QString dir = paths::programFile(QStringLiteral("DebugLog"));
    QFile f(dir + u'/' + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddhhmmss")) + QStringLiteral("LogFile.log"));
    if (!QDir().mkpath(dir) || !f.open(QIODevice::WriteOnly | QIODevice::Text))
        throw std::runtime_error("保存Debug日志失败");
    f.write((m_lines.join(u'\n') + u'\n').toUtf8());
    return f.fileName();
}

} // namespace kv
