#pragma once
#include <QDialog>
#include <memory>

namespace Ui { class TF_M_Pass; }

namespace kv::members {

// "请输入会员密码": asked before a sale or a package use of a member with a password.
class TF_M_Pass : public QDialog {
    Q_OBJECT
public:
    explicit TF_M_Pass(QWidget *parent = nullptr);
    ~TF_M_Pass() override;

    // The member's stored password (a hash, or a plain value of an older installation);
    // never shown.
    QString MemberPassword;

public slots:
    void Button1Click();

private:
    std::unique_ptr<Ui::TF_M_Pass> ui;
};

} // namespace kv::members
