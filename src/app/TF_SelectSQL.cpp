/*
 * Dialog where the operator gives a server address and password. A connect click first checks for
 * the shared certificate when the server is remote, then runs an asynchronous probe. On a good
 * probe it opens the master connection through TDM, stores the server and the enciphered password
 * in settings, and accepts. Any failure shows a sentence of ours with the library's text behind
 * it. The probe is the only state in flight: connecting() reports it and stops a second click.
 */
#include "app/TF_SelectSQL.h"
#include "util/SettingsWrite.h"
#include "data/ConnectionString.h"
#include "data/DbError.h"
#include "data/PrivateServer.h"
#include "data/TDM.h"
#include "ui_TF_SelectSQL.h"
#include "util/Dialogs.h"
#include "util/Settings.h"
#include "util/StringCipher.h"
#include "widgets/ErrorBox.h"
#include <QApplication>
#include <QFileInfo>
#include <QKeyEvent>

namespace kv::app {

TF_SelectSQL::TF_SelectSQL(bool isDefault, const QString &port, data::TDM *dm, QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::TF_SelectSQL>()), m_dm(dm), m_probe(new data::ConnectProbe(this))
{
    ui->setupUi(this);
    // Default instance: the port box is hidden, so server() returns the combo text alone.
    if (isDefault) {
        ui->AdvComboBox3->setCurrentText(QStringLiteral("(LOCAL)"));
        ui->AdvEdit2->hide();
        // The combo takes the port edit's place too.
        ui->gridLayout->removeWidget(ui->AdvComboBox3);
        ui->gridLayout->addWidget(ui->AdvComboBox3, 0, 1, 1, 2);
    } else {
        ui->AdvComboBox3->setCurrentText(QStringLiteral("127.0.0.1"));
        ui->AdvEdit2->setText(port);
    }
    // Another desk's shared server is typed here as "IP,PORT".
    const QString remote = data::configuredRemoteServer();
    if (!remote.isEmpty())
        ui->AdvComboBox3->setCurrentText(remote);
    else if (data::awaitsSharedServer())
        ui->AdvComboBox3->setCurrentText(QString()); // the holding desk's "IP,PORT" comes here
    connect(ui->Button1, &QPushButton::clicked, this, &TF_SelectSQL::Button1Click);
    connect(ui->Button2, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_probe, &data::ConnectProbe::finished, this, &TF_SelectSQL::probed);
    for (QWidget *w : {static_cast<QWidget *>(ui->AdvComboBox3), static_cast<QWidget *>(ui->AdvEdit1),
                       static_cast<QWidget *>(ui->AdvEdit2)})
        w->installEventFilter(this);
}

TF_SelectSQL::~TF_SelectSQL() = default;

QString TF_SelectSQL::server() const
{
    const QString s = ui->AdvComboBox3->currentText().trimmed();
    if (s.contains(u',')) // "IP,PORT" typed whole
        return s;
    return ui->AdvEdit2->isHidden() ? s : s + u',' + ui->AdvEdit2->text().trimmed();
}

QString TF_SelectSQL::password() const
{
    // Trimmed, so spaces before or after the password are dropped.
    return ui->AdvEdit1->text().trimmed();
}

bool TF_SelectSQL::connecting() const
{
    return m_probe->busy();
}

bool TF_SelectSQL::eventFilter(QObject *o, QEvent *e)
{
    if (e->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(e);
        // Enter in the server box moves to the password box; in the password or port box it
        // connects. Either way the key is consumed.
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            if (o == ui->AdvComboBox3)
                ui->AdvEdit1->setFocus();
            else
                Button1Click();
            return true;
        }
    }
    return QDialog::eventFilter(o, e);
}

void TF_SelectSQL::keyPressEvent(QKeyEvent *e)
{
    // Keeps QDialog from treating Enter as a press of the default button.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)
        return; // handled per field
    QDialog::keyPressEvent(e);
}

void TF_SelectSQL::Button1Click()
{
    if (connecting())
        return;
    // The password goes to another desk only inside TLS, to the server whose certificate
    // that desk handed out.
    if (data::isRemoteServer(server()) && !QFileInfo(data::sharedCertificatePath()).isFile()) {
        ui::message(QStringLiteral("连接其它电脑上的数据库，需要先把那台电脑 MSDE 文件夹中的证书文件 share.crt "
                                   "复制到本机的“%1”。").arg(data::sharedCertificatePath()),
                    ui::ConnectFailedCaption, ui::Icon::Warning, this);
        ui->AdvComboBox3->setFocus();
        return;
    }
    // The wait cursor stays in m_wait until probed() resets it, and the button is disabled
    // meanwhile.
    m_wait.emplace();
    ui->Button1->setEnabled(false);
    data::ConnectionSettings s;
    s.server = server();
    // The login name and the maintenance database are both derived from the server text.
    s.user = data::loginFor(s.server);
    s.password = password();
    s.database = data::TDM::maintenanceDatabaseFor(s.server);
    m_probe->start(s);
}

void TF_SelectSQL::probed(const data::ProbeResult &r)
{
    m_wait.reset();
    ui->Button1->setEnabled(true);
    if (!r.ok) {
        failed(r.error, r.refused);
        return;
    }
    // The server answers now: opening the shared connection is quick.
    QString error;
    // A good probe is not enough: this open can still fail, and its failure is reported without
    // the refused flag.
    if (!m_dm->OpenMaster(server(), password(), &error)) {
        failed(error, false);
        return;
    }
    // Settings are written only after the connection has opened; accept() follows whatever
    // writeOrWarn reports.
    settings::writeOrWarn(this, [&] {
        settings::write(settings::Server_S_Name, server());
        settings::write(settings::Server_S_Pass, EncipherText(password(), settings::cipherKey()));
    });
    accept();
}

void TF_SelectSQL::failed(const QString &text, bool refused)
{
    // The operator reads a sentence of ours; the client library's words sit behind it.
    const bool certificate = text.contains(QLatin1String("certificate"), Qt::CaseInsensitive)
                             || text.contains(QLatin1String("SSL"));
    const QString sentence = certificate ? QStringLiteral("服务器的证书与本机 MSDE 文件夹中的 share.crt 不符，或服务器没有共享，"
                                                          "没有连接。请从共享数据库的电脑重新复制 share.crt。")
                             : refused   ? QStringLiteral("数据库服务器拒绝了登录，请检查数据库密码。")
                                         : QStringLiteral("无法连接到数据库服务器，请检查数据服务是否已经启动。");
    widgets::showError(data::DbError(text).withUserText(sentence), this, ui::ConnectFailedCaption);
    // Focus goes back to the server box when it can be edited, else to the password box.
    if (ui->AdvComboBox3->isEnabled())
        ui->AdvComboBox3->setFocus();
    else
        ui->AdvEdit1->setFocus();
}

} // namespace kv::app
