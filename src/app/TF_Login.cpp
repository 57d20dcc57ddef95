/*
 * Login dialog: lists the operators loaded through LoginService, checks the chosen name and
 * password through it, and reports the outcome. Enter in the name combo moves to the password box,
 * and Enter in the password box clicks the login button. Focus on the password box may add the
 * admin hint. On success it reports upgrade steps that failed or are missing, emits loggedIn and
 * accepts; any other close ends the process through exitProcess.
 */
#include "app/TF_Login.h"
#include "data/SchemaUpgrade.h"
#include "data/Session.h"
#include "data/TDM.h"
#include "util/Dialogs.h"
#include "util/Process.h"
#include "widgets/ErrorBox.h"
#include "widgets/WaitCursor.h"
#include "ui_TF_Login.h"
#include <QApplication>
#include <QEvent>
#include <QKeyEvent>

namespace kv::app {

TF_Login::TF_Login(data::TDM *dm, bool changeOfOperator, bool oemMode, QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::TF_Login>()), m_service(*dm), m_change(changeOfOperator)
{
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    // The default exit; tests replace this member after construction.
    exitProcess = [](int code) { endProcess(code); };
    // OEM mode hides these three widgets.
    for (QWidget *w : {static_cast<QWidget *>(ui->Image1), static_cast<QWidget *>(ui->Label2),
                       static_cast<QWidget *>(ui->Image4)})
        w->setVisible(!oemMode);

    connect(ui->RzBmpButton1, &QPushButton::clicked, this, &TF_Login::RzBmpButton1Click);
    connect(ui->RzBmpButton2, &QPushButton::clicked, this, &TF_Login::RzBmpButton2Click);
    ui->AdvComboBox1->installEventFilter(this);
    ui->AdvEdit1->installEventFilter(this);

    m_operators = m_service.loadOperators();
    for (const OperatorEntry &o : m_operators)
        ui->AdvComboBox1->addItem(o.name);
    // The first operator is preselected when any exist.
    if (ui->AdvComboBox1->count() > 0)
        ui->AdvComboBox1->setCurrentIndex(0);
}

TF_Login::~TF_Login() = default;

bool TF_Login::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (watched == ui->AdvComboBox1) {
                ui->AdvEdit1->setFocus();
                // Returns true so the key goes no further.
                return true;
            }
            if (watched == ui->AdvEdit1) {
                ui->RzBmpButton1->click();
                return true;
            }
        }
    } else if (event->type() == QEvent::FocusIn && watched == ui->AdvEdit1) {
        // Focus is observed only; the event still goes on to the base filter.
        AdvEdit1Enter();
    }
    return QDialog::eventFilter(watched, event);
}

void TF_Login::AdvEdit1Enter()
{
    // The stored text as it is, no hash check: that runs once, when the operator logs in.
    const int i = ui->AdvComboBox1->currentIndex();
    // The hint appears only for the admin entry whose stored password is empty; the index is
    // checked before at().
    if (ui->AdvComboBox1->currentText() == data::AdminName && i >= 0 && i < m_operators.size()
        && m_operators.at(i).storedPass.isEmpty())
        ui->AdvEdit1->setToolTip(QStringLiteral("admin初始密码为空"));
}

void TF_Login::RzBmpButton1Click()
{
    const QString name = ui->AdvComboBox1->currentText();
    LoginService::Result r;
    const bool ok = widgets::guarded<std::exception>(this, [&] {
        widgets::WaitCursor wait;
        r = m_service.logIn(name, ui->AdvEdit1->text(), m_change);
    });
    // When guarded reports a failure, nothing more is done and the dialog stays open.
    if (!ok)
        return;
    // WrongPassword and InUse keep the dialog open, with focus on the field the operator must
    // change.
    switch (r) {
    case LoginService::Result::WrongPassword:
        ui::message(QStringLiteral("您输入的密码不正确，请重新输入！"), ui::InfoCaption, ui::Icon::Information, this);
        ui->AdvEdit1->setFocus();
        return;
    case LoginService::Result::InUse:
        ui::message(QStringLiteral("请选择其它用户，该用户已经登录！"), ui::InfoCaption, ui::Icon::Information, this);
        ui->AdvComboBox1->setFocus();
        return;
    case LoginService::Result::Ok:
        break;
    }
    // A step that did not commit is only retried at the next login: the operator must
    // know the database is not fully upgraded meanwhile.
    for (qsizetype i = 0; i < m_service.failedSteps().size(); ++i)
        ui::message(QStringLiteral("数据库升级第%1步未完成，部分功能可能无法使用。").arg(m_service.failedSteps().at(i)),
                    m_service.stepErrors().value(i), ui::InfoCaption, ui::Icon::Warning, this);
    // Steps the server lacks are listed together in one message.
    if (!m_service.missingOnServer().isEmpty())
        ui::message(data::missingStepsText(m_service.missingOnServer()), ui::InfoCaption, ui::Icon::Warning, this);
    // Emitted before accept(), while the dialog is still open.
    emit loggedIn(data::session().CurrentUser);
    accept();
}

void TF_Login::RzBmpButton2Click()
{
    reject();
}

void TF_Login::done(int r)
{
    QDialog::done(r);
    // The base done() runs first, so the dialog is closed before the process ends. Any result but
    // Accepted, e.g. cancel or Escape, ends the process with status 0.
    if (r != QDialog::Accepted && exitProcess)
        exitProcess(0);
}

} // namespace kv::app
