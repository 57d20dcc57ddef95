#include "data/TF_SelectSQL.h"
#include "data/ConnectionString.h"
#include "data/DbError.h"
#include "util/Dialogs.h"
#include "util/Settings.h"
#include "util/StringCipher.h"
#include "data/TDM.h"
#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace kv::data {

TF_SelectSQL::TF_SelectSQL(bool isDefault, const QString &port, TDM *dm, QWidget *parent)
    : QDialog(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("F_SelectSQL"));
    setWindowTitle(QStringLiteral("选择服务器"));
    auto *grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("服务器名称："), this), 0, 0);
    m_server = new QComboBox(this);
    m_server->setObjectName(QStringLiteral("AdvComboBox3"));
    m_server->setEditable(true);
    m_server->addItems({QStringLiteral("(local)"), QStringLiteral("127.0.0.1")});
    m_port = new QLineEdit(QStringLiteral("1433"), this);
    m_port->setObjectName(QStringLiteral("AdvEdit2"));
    grid->addWidget(new QLabel(QStringLiteral("数据库密码："), this), 1, 0);
    m_password = new QLineEdit(this);
    m_password->setObjectName(QStringLiteral("AdvEdit1"));
    m_password->setEchoMode(QLineEdit::Password);
    grid->addWidget(m_password, 1, 1, 1, 2);
    // Hiding the port also changes server(), which then returns the name alone.
    if (isDefault) {
        m_server->setCurrentText(QStringLiteral("(LOCAL)"));
        m_port->hide();
        grid->addWidget(m_server, 0, 1, 1, 2);
    } else {
        m_server->setCurrentText(QStringLiteral("127.0.0.1"));
        m_port->setText(port);
        grid->addWidget(m_server, 0, 1);
        grid->addWidget(m_port, 0, 2);
    }
    m_server->setEnabled(false);
    auto *save = new QPushButton(QStringLiteral("保存"), this);
    save->setObjectName(QStringLiteral("Button1"));
    auto *quit = new QPushButton(QStringLiteral("退出"), this);
    quit->setObjectName(QStringLiteral("Button2"));
    grid->addWidget(save, 2, 1);
    grid->addWidget(quit, 2, 2);
    connect(save, &QPushButton::clicked, this, &TF_SelectSQL::Button1Click);
    connect(quit, &QPushButton::clicked, this, &QDialog::reject);
    // Neither button is auto-default, and keyPressEvent drops Enter, so Enter never presses a
    // button through the dialog's default-button handling.
    save->setAutoDefault(false);
    quit->setAutoDefault(false);
    m_server->installEventFilter(this);
    m_password->installEventFilter(this);
    m_port->installEventFilter(this);
}

QString TF_SelectSQL::server() const
{
    const QString s = m_server->currentText().trimmed();
    return m_port->isHidden() ? s : s + u',' + m_port->text().trimmed();
}

QString TF_SelectSQL::password() const
{
    return m_password->text().trimmed();
}

bool TF_SelectSQL::eventFilter(QObject *o, QEvent *e)
{
    if (e->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(e);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            if (o == m_server)
                m_password->setFocus();
            else
                Button1Click();
            // Consumed, so the dialog does not handle the same Enter a second time.
            return true;
        }
    }
    return QDialog::eventFilter(o, e);
}

void TF_SelectSQL::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)
        return; // handled per field
    QDialog::keyPressEvent(e);
}

void TF_SelectSQL::Button1Click()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        ConnectionSettings s;
        s.server = server();
        s.password = password();
        s.database = QString::fromLatin1(MaintenanceDatabase);
        // Throws on failure, so the settings below are written only after a working connection.
        m_dm->openShared(s);
        settings::write(settings::Server_S_Name, s.server);
        settings::write(settings::Server_S_Pass, EncipherText(s.password, settings::cipherKey()));
        // Restored on both paths before any dialog opens, so the message box does not show a wait
        // cursor.
        QApplication::restoreOverrideCursor();
        accept();
    } catch (const std::exception &e) {
        QApplication::restoreOverrideCursor();
        ui::message(QString::fromUtf8(e.what()), QStringLiteral("连接失败"), ui::Icon::Information, this);
        // The constructor disables the server box, so focus normally goes back to the password.
        if (m_server->isEnabled())
            m_server->setFocus();
        else
            m_password->setFocus();
    }
}

} // namespace kv::data
