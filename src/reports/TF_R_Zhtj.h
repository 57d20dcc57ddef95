#pragma once
#include <QDialog>
#include <memory>

namespace kv::reports {

namespace Ui { class TF_R_Zhtj; }

// 综合统计: the branch's figures of two dates, their receipt, and the owner's summary SMS.
class TF_R_Zhtj : public QDialog {
    Q_OBJECT
public:
    explicit TF_R_Zhtj(QWidget *parent = nullptr);
    ~TF_R_Zhtj() override;

    void Button1Click(); // 查询
    void Button3Click(); // 设置电话
    void Button4Click(); // 给老板发短信
    void Button6Click(); // save the number

    // The summary as sent: the dates shown, the figures of the last query.
    QString summaryText() const;

private:
    void print(const QString &file);
    std::unique_ptr<Ui::TF_R_Zhtj> ui;
};

} // namespace kv::reports
