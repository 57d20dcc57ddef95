/*
 * Dialog whose connect button reopens the shared connection through TDM::Reconnect and reports the
 * result. An error that starts with the not-started prefix gets the start-failure sentence, with
 * only the rest of the text as detail. Any other error gets a general sentence with the full text
 * as detail.
 */
#include "app/TF_LinkData.h"
#include "app/TF_DataServer.h"
#include "data/TDM.h"
#include "ui_TF_LinkData.h"
#include "util/Dialogs.h"
#include "data/DbError.h"
#include "widgets/ErrorBox.h"
#include "widgets/WaitCursor.h"
#include <QApplication>

namespace kv::app {

TF_LinkData::TF_LinkData(data::TDM *dm, QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::TF_LinkData>()), m_dm(dm)
{
    ui->setupUi(this);
    connect(ui->Button1, &QPushButton::clicked, this, &TF_LinkData::Button1Click);
    connect(ui->Button2, &QPushButton::clicked, this, &QDialog::reject);
}

TF_LinkData::~TF_LinkData() = default;

void TF_LinkData::Button1Click()
{
    QString error;
    widgets::WaitCursor wait;
    const bool ok = m_dm->Reconnect(&error);
    // The cursor is restored before a message box is shown, not at the end of the scope.
    wait.restore();
    if (ok)
        kv::ui::message(QStringLiteral("连接数据库成功！"), kv::ui::InfoCaption, kv::ui::Icon::Information, this);
    else
    {
        // The server's and the driver's texts are English: they go behind the details.
        const QString notStarted = QStringLiteral("数据服务没有启动：");
        const QString sentence = error.startsWith(notStarted)
                                     ? QStringLiteral("连接数据库失败：") + TF_DataServer::startFailure(error)
                                     : QStringLiteral("连接数据库失败，请检查数据库服务和连接设置！");
        // For example, "数据服务没有启动：Address already in use" gives the port-taken sentence with
        // "Address already in use" as the detail.
        const QString detail = error.startsWith(notStarted) ? error.mid(notStarted.size()) : error;
        widgets::showError(data::DbError(detail).withUserText(sentence), this);
    }
}

} // namespace kv::app
