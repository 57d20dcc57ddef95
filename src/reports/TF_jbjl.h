#pragma once
#include <QDialog>
#include <memory>

namespace kv::reports {

namespace Ui { class TF_jbjl; }

// 历史交班记录: the recorded handovers of the branch and the detail of one.
class TF_jbjl : public QDialog {
    Q_OBJECT
public:
    explicit TF_jbjl(QWidget *parent = nullptr);
    ~TF_jbjl() override;

    void Button1Click(); // 查询
    void Button2Click(); // 打印
    void Button3Click(); // 导出
    void Button4Click(); // 明细

protected:
    void keyPressEvent(QKeyEvent *e) override;

private:
    std::unique_ptr<Ui::TF_jbjl> ui;
};

} // namespace kv::reports
