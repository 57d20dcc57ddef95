#pragma once
#include <QDialog>
#include <memory>

namespace kv::reports {

namespace Ui { class TF_R_Ygtc; }

// 员工提成统计: the commission of each staff member in a period and the lines behind it.
class TF_R_Ygtc : public QDialog {
    Q_OBJECT
public:
    explicit TF_R_Ygtc(QWidget *parent = nullptr);
    ~TF_R_Ygtc() override;

    void Button1Click(); // 查询
    void Button2Click(); // 打印
    void Button3Click(); // 导出

protected:
    void keyPressEvent(QKeyEvent *e) override;

private:
    void showStaffLines();
    std::unique_ptr<Ui::TF_R_Ygtc> ui;
};

} // namespace kv::reports
