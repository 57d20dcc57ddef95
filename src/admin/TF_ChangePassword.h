#pragma once
#include <QDialog>
#include <memory>

namespace Ui { class TF_ChangePassword; }

namespace kv::admin {

// "修改当前操作员密码": the logged-in operator's own password. The account is always the
// session's operator; the name field only shows it.
class TF_ChangePassword : public QDialog {
    Q_OBJECT
public:
    explicit TF_ChangePassword(QWidget *parent = nullptr);
    ~TF_ChangePassword() override;

public slots:
    void Button1Click(); // 保存

private:
    std::unique_ptr<Ui::TF_ChangePassword> ui;
};

} // namespace kv::admin
