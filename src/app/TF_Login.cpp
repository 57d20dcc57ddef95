#include "app/TF_Login.h"
#include "data/DbError.h"
#include "util/Dialogs.h"
#include "util/PasswordHash.h"
#include "util/Process.h"
#include "data/Session.h"
#include "data/TDM.h"
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kv::app {

namespace {
// The hourglass for the span of one step.
struct WaitCursor {
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};
} // namespace

TF_Login::TF_Login(data::TDM *dm, bool changeOfOperator, bool oemMode, QWidget *parent)
    : QDialog(parent), m_dm(dm), m_service(*dm), m_change(changeOfOperator)
{
    setObjectName(QStringLiteral("F_Login"));
    setWindowTitle(QStringLiteral("用户登录"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    exitProcess = [](int code) { endProcess(code); };

    auto *outer = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    auto *image1 = new QLabel(this);
    image1->setObjectName(QStringLiteral("Image1"));
    auto *vendor = new QLabel(QStringLiteral("Ondrel汽车美容管理系统"), this);
    vendor->setObjectName(QStringLiteral("Label2"));
    auto *image4 = new QLabel(this);
    image4->setObjectName(QStringLiteral("Image4"));
    top->addWidget(image1);
    top->addWidget(vendor, 1);
    top->addWidget(image4);
    outer->addLayout(top);
    for (QWidget *w : {static_cast<QWidget *>(image1), static_cast<QWidget *>(vendor), static_cast<QWidget *>(image4)})
        w->setVisible(!oemMode);

    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("操作员："), this), 0, 0);
    m_combo = new QComboBox(this);
    m_combo->setObjectName(QStringLiteral("AdvComboBox1"));
    m_combo->setEditable(false);
    grid->addWidget(m_combo, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("密  码："), this), 1, 0);
    m_pass = new QLineEdit(this);
    m_pass->setObjectName(QStringLiteral("AdvEdit1"));
    m_pass->setEchoMode(QLineEdit::Password);
    grid->addWidget(m_pass, 1, 1);
    outer->addLayout(grid);
    auto *label3 = new QLabel(this);
    label3->setObjectName(QStringLiteral("Label3"));
    label3->hide();
    outer->addWidget(label3);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    m_ok = new QPushButton(QStringLiteral("登录"), this);
    m_ok->setObjectName(QStringLiteral("RzBmpButton1"));
    m_ok->setAutoDefault(false);
    auto *cancel = new QPushButton(QStringLiteral("取消"), this);
    cancel->setObjectName(QStringLiteral("RzBmpButton2"));
    cancel->setAutoDefault(false);
    buttons->addWidget(m_ok);
    buttons->addWidget(cancel);
    outer->addLayout(buttons);
    connect(m_ok, &QPushButton::clicked, this, &TF_Login::RzBmpButton1Click);
    connect(cancel, &QPushButton::clicked, this, &TF_Login::RzBmpButton2Click);
    m_combo->installEventFilter(this);
    m_pass->installEventFilter(this);

    m_operators = m_service.loadOperators();
    for (const OperatorEntry &o : m_operators)
        m_combo->addItem(o.name);
    if (m_combo->count() > 0)
        m_combo->setCurrentIndex(0);
}

bool TF_Login::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (watched == m_combo) {
                m_pass->setFocus();
                return true;
            }
            if (watched == m_pass) {
                m_ok->click();
                return true;
            }
        }
    } else if (event->type() == QEvent::FocusIn && watched == m_pass) {
        AdvEdit1Enter();
    }
    return QDialog::eventFilter(watched, event);
}

void TF_Login::AdvEdit1Enter()
{
    const int i = m_combo->currentIndex();
    if (m_combo->currentText() == data::AdminName && i >= 0 && i < m_operators.size()
        && password::verify(QString(), m_operators.at(i).storedPass))
        m_pass->setToolTip(QStringLiteral("admin初始密码为空"));
}

void TF_Login::RzBmpButton1Click()
{
    const QString name = m_combo->currentText();
    LoginService::Result r;
    try {
        WaitCursor wait;
        r = m_service.logIn(name, m_pass->text(), m_change);
    } catch (const std::exception &e) {
        const auto *db = dynamic_cast<const data::DbError *>(&e);
        ui::message(db ? db->message() : QString::fromUtf8(e.what()), QStringLiteral("系统信息"), ui::Icon::Critical, this);
        return;
    }
    switch (r) {
    case LoginService::Result::WrongPassword:
        ui::message(QStringLiteral("您输入的密码不正确，请重新输入！"), QStringLiteral("系统信息"), ui::Icon::Information, this);
        m_pass->setFocus();
        return;
    case LoginService::Result::InUse:
        ui::message(QStringLiteral("请选择其它用户，该用户已经登录！"), QStringLiteral("系统信息"), ui::Icon::Information, this);
        m_combo->setFocus();
        return;
    case LoginService::Result::Ok:
        break;
    }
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
    if (r != QDialog::Accepted && exitProcess)
        exitProcess(0);
}

} // namespace kv::app
