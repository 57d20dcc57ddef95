#pragma once
#include <QDialog>
#include <memory>

namespace Ui { class TF_AutoBf; }

namespace kv::admin {

// "备份数据": offered when the program closes; a backup to a file the operator names.
class TF_AutoBf : public QDialog {
    Q_OBJECT
public:
    explicit TF_AutoBf(QWidget *parent = nullptr);
    ~TF_AutoBf() override;

public slots:
    void Button1Click(); // 备份
    void CheckBox1Click();

private:
    std::unique_ptr<Ui::TF_AutoBf> ui;
};

} // namespace kv::admin
