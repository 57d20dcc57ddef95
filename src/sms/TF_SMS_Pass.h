#pragma once
#include <QDialog>
#include <memory>

namespace Ui { class TF_SMS_Pass; }

namespace kv::sms {

// "修改密码": changes the SMS account's password at the gateway; closes whatever the result.
class TF_SMS_Pass : public QDialog {
    Q_OBJECT
public:
    explicit TF_SMS_Pass(QWidget *parent = nullptr);
    ~TF_SMS_Pass() override;

public slots:
    void Button1Click(); // 确认修改

private:
    std::unique_ptr<Ui::TF_SMS_Pass> ui;
};

} // namespace kv::sms
