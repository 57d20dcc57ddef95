#pragma once
#include <QDialog>
#include <memory>

namespace kv::reports {

namespace Ui { class TF_R_Hyxftj; }

// 会员消费统计: the sale bills of a period with their lines, every consumed item, and
// the bills left on account.
class TF_R_Hyxftj : public QDialog {
    Q_OBJECT
public:
    explicit TF_R_Hyxftj(QWidget *parent = nullptr);
    ~TF_R_Hyxftj() override;

    void Button1Click(); // 查询: all three tabs
    void Button2Click(); // 打印 (F5): the shown tab
    void Button3Click(); // 导出 (F6)

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void done(int r) override;

private:
    void showLines(int tab);
    std::unique_ptr<Ui::TF_R_Hyxftj> ui;
};

} // namespace kv::reports
