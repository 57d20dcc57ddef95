#pragma once
#include <QDialog>
#include <memory>

namespace Ui { class TF_S_Parameter; }

namespace kv::admin {

// "系统参数": reminder days, member search fields, sale decimals, commission mode, the
// card and phone switches and the card-reader group.
class TF_S_Parameter : public QDialog {
    Q_OBJECT
public:
    explicit TF_S_Parameter(QWidget *parent = nullptr);
    ~TF_S_Parameter() override;

public slots:
    void CheckBox4Click();
    void Button1Click(); // 保存

private:
    std::unique_ptr<Ui::TF_S_Parameter> ui;
};

} // namespace kv::admin
