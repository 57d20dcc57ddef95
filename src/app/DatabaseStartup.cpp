#include "app/DatabaseStartup.h"
#include "app/TF_DataServer.h"
#include "app/TF_SelectSQL.h"
#include "data/Connection.h"
#include "data/ConnectionString.h"
#include "data/DbError.h"
#include "data/PrivateServer.h"
#include "data/TDM.h"
#include "util/AppPaths.h"
#include "util/Dialogs.h"
#include "util/IniFile.h"
#include "util/Settings.h"
#include "widgets/ErrorBox.h"

namespace kv::app {

namespace {
// The wait dialog gave up: the reason, with what the server itself said behind it.
void showWaitFailure(const TF_DataServer &wait, QWidget *parent)
{
    if (wait.failureDetail().isEmpty()) {
        ui::message(wait.failure(), ui::InfoCaption, ui::Icon::Warning, parent);
        return;
    }
    widgets::showError(data::DbError(wait.failureDetail()).withUserText(wait.failure()), parent);
}
// The settings file holds the database's password: one the program refuses to read (a
// link, a folder, a file too large) would only end in a refused login and a server dialog
// asking for a password nobody was shown, so the start says which file and what to do.
bool settingsFileReadable(QWidget *parent)
{
    const QString path = paths::configFile(settings::fileName(settings::Ini::SysSetup));
    QString why;
    if (IniFile::usable(path, &why))
        return true;
    ui::message(QStringLiteral("设置文件“%1”%2，程序不能读取其中的数据库设置和密码。请把它换成本程序原来的设置文件"
                               "（一个不超过 %3 MB 的普通文件，不能是链接或文件夹），然后重新启动本程序。")
                    .arg(path, why)
                    .arg(IniFile::MaxBytes / (1024 * 1024)),
                ui::InfoCaption, ui::Icon::Warning, parent);
    return false;
}
// Later, when the database goes away, the operator hears it once.
void watchConnection()
{
    data::ConnectionKeeper::setNotify([](const QString &text) {
        ui::message(text, ui::InfoCaption, ui::Icon::Warning);
    });
}
} // namespace

ServerWait Run_MSDE(data::TDM &dm, bool isDefault, const QString &password, const QString &server, QWidget *parent)
{
    if (isDefault || data::isRemoteServer(server))
        return ServerWait::Unavailable; // only this folder's own server is started here
    QString program;
    if (!data::PrivateServer::running()) {
        if (!data::PrivateServer::installed())
            return ServerWait::Unavailable;
        program = data::PrivateServer::programPath();
    }
    TF_DataServer wait(server, password, program, parent);
    const int r = ui::execModal(&wait);
    if (r == TF_DataServer::Failed) {
        showWaitFailure(wait, parent);
        return ServerWait::Failed;
    }
    if (r != QDialog::Accepted)
        return ServerWait::Cancelled;
    return dm.OpenMaster(server, password) ? ServerWait::Connected : ServerWait::Failed;
}

bool firstStartInstalls()
{
    // A folder set to another desk's server, or given its certificate to be set to it,
    // never makes a server of its own.
    return data::PrivateServer::installed() && !data::folderHoldsCluster()
           && data::configuredRemoteServer().isEmpty() && !data::awaitsSharedServer();
}

ServerWait InstallAndRun_MSDE(data::TDM &dm, QString &server, QString &password, QString &port, QWidget *parent)
{
    TF_DataServer wait(QString(), QString(), QString(), parent);
    wait.installFirst();
    const int r = ui::execModal(&wait);
    if (r == TF_DataServer::Failed) {
        showWaitFailure(wait, parent);
        return ServerWait::Failed;
    }
    if (r != QDialog::Accepted)
        return ServerWait::Cancelled;
    data::TDM::GetPort(server, password, port);
    return dm.OpenMaster(server, password) ? ServerWait::Connected : ServerWait::Failed;
}

bool DataModuleCreate(data::TDM &dm, QWidget *parent)
{
    if (!settingsFileReadable(parent))
        return false;
    try {
        QString server, password, port;
        bool isDefault = data::TDM::GetPort(server, password, port);
        // A folder given a holding desk's certificate asks for that server first: no server
        // of this machine is tried with its password.
        if (data::awaitsSharedServer()) {
            TF_SelectSQL dialog(true, QString(), &dm, parent);
            if (ui::execModal(&dialog) != QDialog::Accepted)
                return false;
            dm.OpenShopDatabase(dialog.server(), dialog.password());
            watchConnection();
            return true;
        }
        // Nearly every start finds the server up and the shop database there: one login
        // straight into it. Only when that fails is the maintenance database asked.
        if (dm.OpenShopDirect(server, password)) {
            watchConnection();
            return true;
        }
        if (!dm.OpenMaster(server, password)) {
            // A program folder that brings its server but has none installed yet (its
            // first start) installs it, then goes on as at every start.
            const bool install = firstStartInstalls();
            const ServerWait w = install ? InstallAndRun_MSDE(dm, server, password, port, parent)
                                         : Run_MSDE(dm, isDefault, password, server, parent);
            if (w == ServerWait::Cancelled)
                return false;
            if (install)
                isDefault = data::TDM::GetPort(server, password, port);
            if (w != ServerWait::Connected) {
                TF_SelectSQL dialog(isDefault, port, &dm, parent);
                if (ui::execModal(&dialog) != QDialog::Accepted)
                    return false;
                server = dialog.server();
                password = dialog.password();
            }
        }
        dm.OpenShopDatabase(server, password);
        watchConnection();
        return true;
    } catch (const std::exception &e) {
        const auto *db = dynamic_cast<const data::DbError *>(&e);
        ui::message(QStringLiteral("连接数据库或创建数据库错误：") + (db ? db->message() : QString::fromUtf8(e.what())),
                    ui::InfoCaption, ui::Icon::Information, parent);
        return false;
    }
}

} // namespace kv::app
