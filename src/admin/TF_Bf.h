#pragma once
#include <QDialog>
#include <memory>

namespace Ui { class TF_Bf; }

namespace kv::admin {

// "数据备份": a backup at once, and the settings of the automatic backup and its mail.
class TF_Bf : public QDialog {
    Q_OBJECT
public:
    explicit TF_Bf(QWidget *parent = nullptr);
    ~TF_Bf() override;

public slots:
    void Button1Click(); // 开始备份
    void Button2Click(); // 保存
    void Button3Click(); // 保存并测试发送
    void CheckBox2Click();

private:
    void save();
    std::unique_ptr<Ui::TF_Bf> ui;
};

} // namespace kv::admin
