/*
 * Sets up the Qt application. It loads Qt's Chinese translations at start, keeps the program's own
 * title as a property of the application object, and turns any exception that escapes event
 * delivery into a message.
 */
#include "util/Application.h"
#include "util/Dialogs.h"
#include "util/IniFile.h"
#include "util/SettingsWrite.h"
#include <QDir>
#include <QLibraryInfo>
#include <QTranslator>
#include <exception>

namespace kv {

Application::Application(int &argc, char **argv) : QApplication(argc, argv)
{
    installChineseTranslations(*this);
}

QTranslator *installChineseTranslations(QCoreApplication &app)
{
    const QStringList folders = {QLibraryInfo::path(QLibraryInfo::TranslationsPath),
                                 QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("translations"))};
    for (const QString &folder : folders) {
        // The first folder that holds qtbase_zh_CN wins; a translator that loaded nothing is
        // deleted before the next folder is tried.
        auto *t = new QTranslator(&app);
        if (t->load(QStringLiteral("qtbase_zh_CN"), folder)) {
            QCoreApplication::installTranslator(t);
            return t;
        }
        delete t;
    }
    return nullptr;
}

void setApplicationTitle(const QString &title)
{
    QCoreApplication::instance()->setProperty("kvApplicationTitle", title);
    // Set, and empty: nothing is appended to a caption, nor put in place of one.
    QGuiApplication::setApplicationDisplayName(QString());
}

QString applicationTitle()
{
    const QCoreApplication *app = QCoreApplication::instance();
    return app ? app->property("kvApplicationTitle").toString() : QString();
}

bool Application::notify(QObject *receiver, QEvent *event)
{
    try {
        // An exception from any handler lands here; after it is shown, false reports the event as
        // not handled.
        return QApplication::notify(receiver, event);
    } catch (...) {
        showUncaught(std::current_exception());
    }
    return false;
}

void showUncaught(std::exception_ptr e)
{
    try {
        // Rethrowing sorts the exception by type. The handlers are tried in order, so
        // IniWriteError is matched before the general std::exception case.
        std::rethrow_exception(e);
    } catch (const IniWriteError &w) {
        settings::warnNotWritten(w, QApplication::activeWindow());
    } catch (const std::exception &x) {
        ui::message(QString::fromUtf8(x.what()), ui::InfoCaption, ui::Icon::Critical);
    } catch (...) {
        ui::message(QStringLiteral("未知错误"), ui::InfoCaption, ui::Icon::Critical);
    }
}

} // namespace kv
