/*
 * A small dialog for reopening the database connection on demand. 连接 calls TDM::Reconnect and
 * reports success, or the error text it returns, in a message box, leaving the dialog open either
 * way; 退出 rejects it.
 */
#include "data/TF_LinkData.h"
#include "util/Dialogs.h"
#include "data/TDM.h"
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace kv::data {

TF_LinkData::TF_LinkData(TDM *dm, QWidget *parent) : QDialog(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("F_LinkData"));
    setWindowTitle(QStringLiteral("连接数据库"));
    auto *layout = new QVBoxLayout(this);
    auto *label = new QLabel(QStringLiteral("与数据库的连接中断后，点击“连接”重新连接数据库。"), this);
    label->setObjectName(QStringLiteral("Label1"));
    label->setWordWrap(true);
    layout->addWidget(label);
    auto *row = new QHBoxLayout;
    auto *link = new QPushButton(QStringLiteral("连接"), this);
    link->setObjectName(QStringLiteral("Button1"));
    auto *quit = new QPushButton(QStringLiteral("退出"), this);
    quit->setObjectName(QStringLiteral("Button2"));
    row->addStretch();
    row->addWidget(link);
    row->addWidget(quit);
    layout->addLayout(row);
    connect(link, &QPushButton::clicked, this, &TF_LinkData::Button1Click);
    connect(quit, &QPushButton::clicked, this, &QDialog::reject);
}

void TF_LinkData::Button1Click()
{
    QString error;
    // The error text Reconnect writes is appended to the failure message, so the operator sees why
    // the reconnect failed.
    if (m_dm->Reconnect(&error))
        ui::message(QStringLiteral("连接数据库成功！"), QStringLiteral("系统信息"), ui::Icon::Information, this);
    else
        ui::message(QStringLiteral("连接数据库失败：") + error, QStringLiteral("系统信息"), ui::Icon::Information, this);
}

} // namespace kv::data
