#include "app/TF_LinkData.h"
#include "data/TDM.h"
#include "ui_TF_LinkData.h"
#include "util/Dialogs.h"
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
    wait.restore();
    if (ok)
        kv::ui::message(QStringLiteral("连接数据库成功！"), kv::ui::InfoCaption, kv::ui::Icon::Information, this);
    else
        kv::ui::message(QStringLiteral("连接数据库失败：") + error, kv::ui::InfoCaption, kv::ui::Icon::Information, this);
}

} // namespace kv::app
