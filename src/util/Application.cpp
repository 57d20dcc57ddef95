#include "util/Application.h"
#include "util/Dialogs.h"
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
        auto *t = new QTranslator(&app);
        if (t->load(QStringLiteral("qtbase_zh_CN"), folder)) {
            QCoreApplication::installTranslator(t);
            return t;
        }
        delete t;
    }
    return nullptr;
}

bool Application::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &e) {
        ui::message(QString::fromUtf8(e.what()), QStringLiteral("系统信息"), ui::Icon::Critical);
    } catch (...) {
        ui::message(QStringLiteral("未知错误"), QStringLiteral("系统信息"), ui::Icon::Critical);
    }
    return false;
}

} // namespace kv
