#pragma once
#include <QDialog>
#include <memory>

namespace Ui { class TF_Set_Initialization; }

namespace kv::admin {

// "系统初始化": clears data through the initialisation procedure; "admin" only.
class TF_Set_Initialization : public QDialog {
    Q_OBJECT
public:
    explicit TF_Set_Initialization(QWidget *parent = nullptr);
    ~TF_Set_Initialization() override;

public slots:
    void Button1Click(); // 确定

private:
    std::unique_ptr<Ui::TF_Set_Initialization> ui;
};

} // namespace kv::admin
