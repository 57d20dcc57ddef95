#include "app/DatabaseStartup.h"
#include "app/TF_DataServer.h"
#include "app/TF_SelectSQL.h"
#include "data/Connection.h"
#include "data/DbError.h"
#include "data/PrivateServer.h"
#include "data/TDM.h"
#include "util/Dialogs.h"

namespace kv::app {

ServerWait Run_MSDE(data::TDM &dm, bool isDefault, const QString &password, const QString &server, QWidget *parent)
{
    if (isDefault)
        return ServerWait::Unavailable;
    QString program;
    if (!data::PrivateServer::running()) {
        if (!data::PrivateServer::installed())
            return ServerWait::Unavailable;
        program = data::PrivateServer::programPath();
    }
    TF_DataServer wait(server, password, program, parent);
    const int r = ui::execModal(&wait);
    if (r == TF_DataServer::Failed) {
        ui::message(wait.failure(), QStringLiteral("系统信息"), ui::Icon::Warning, parent);
        return ServerWait::Failed;
    }
    if (r != QDialog::Accepted)
        return ServerWait::Cancelled;
    return dm.OpenMaster(server, password) ? ServerWait::Connected : ServerWait::Failed;
}

bool DataModuleCreate(data::TDM &dm, QWidget *parent)
{
    try {
        QString server, password, port;
        const bool isDefault = data::TDM::GetPort(server, password, port);
        if (!dm.OpenMaster(server, password)) {
            const ServerWait w = Run_MSDE(dm, isDefault, password, server, parent);
            if (w == ServerWait::Cancelled)
                return false;
            if (w != ServerWait::Connected) {
                TF_SelectSQL dialog(isDefault, port, &dm, parent);
                if (ui::execModal(&dialog) != QDialog::Accepted)
                    return false;
                server = dialog.server();
                password = dialog.password();
            }
        }
        dm.OpenShopDatabase(server, password);
        // Later, when the database goes away, the operator hears it once.
        data::ConnectionKeeper::setNotify([](const QString &text) {
            ui::message(text, QStringLiteral("系统信息"), ui::Icon::Warning);
        });
        return true;
    } catch (const std::exception &e) {
        const auto *db = dynamic_cast<const data::DbError *>(&e);
        ui::message(QStringLiteral("连接数据库或创建数据库错误：") + (db ? db->message() : QString::fromUtf8(e.what())),
                    QStringLiteral("系统信息"), ui::Icon::Information, parent);
        return false;
    }
}

} // namespace kv::app
