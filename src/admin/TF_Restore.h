#pragma once
#include <QDialog>
#include <memory>

namespace Ui { class TF_Restore; }

namespace kv::admin {

// "数据恢复": puts a backup (.Dat, or a mailed .zipx) in place of the shop's data.
class TF_Restore : public QDialog {
    Q_OBJECT
public:
    explicit TF_Restore(QWidget *parent = nullptr);
    ~TF_Restore() override;

public slots:
    void SpeedButton1Click(); // choose the file
    void Button1Click();      // 开始恢复

private:
    std::unique_ptr<Ui::TF_Restore> ui;
};

} // namespace kv::admin
