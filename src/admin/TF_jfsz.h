#pragma once
#include <QDialog>
#include <memory>

namespace Ui { class TF_jfsz; }

namespace kv::admin {

// "积分设置": money per point and the double-points rules.
class TF_jfsz : public QDialog {
    Q_OBJECT
public:
    explicit TF_jfsz(QWidget *parent = nullptr);
    ~TF_jfsz() override;

public slots:
    void Button1Click(); // 保存

private:
    void modeChanged();
    std::unique_ptr<Ui::TF_jfsz> ui;
};

} // namespace kv::admin
