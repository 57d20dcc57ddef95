#pragma once
#include "app/LoginService.h"
#include <QDialog>
#include <functional>
#include <memory>

namespace kv::data { class TDM; }

namespace kv::app {

namespace Ui { class TF_Login; }

// "用户登录": the operator picks a name and types the password. Shown at start-up and
// by the shift handover (a change of operator); any result but a login ends the process.
class TF_Login : public QDialog {
    Q_OBJECT
public:
    TF_Login(data::TDM *dm, bool changeOfOperator, bool oemMode, QWidget *parent = nullptr);
    ~TF_Login() override;

    // How the window ends the process (tests record it instead).
    std::function<void(int)> exitProcess;

public slots:
    void RzBmpButton1Click(); // log in
    void RzBmpButton2Click(); // cancel

signals:
    // After a successful login, with the new operator's name.
    void loggedIn(const QString &name);

public:
    void done(int r) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void AdvEdit1Enter();
    std::unique_ptr<Ui::TF_Login> ui;
    LoginService m_service;
    bool m_change;
    QList<OperatorEntry> m_operators;
};

} // namespace kv::app
