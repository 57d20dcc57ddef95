#pragma once
#include <QDialog>
#include <memory>

namespace Ui { class TF_jfsz_sl; }

namespace kv::admin {

// "按数量积分设置": the active services and products, switched one at a time to points
// per piece.
class TF_jfsz_sl : public QDialog {
    Q_OBJECT
public:
    explicit TF_jfsz_sl(QWidget *parent = nullptr);
    ~TF_jfsz_sl() override;

public slots:
    void SpeedButton1Click(); // 查询
    void SpeedButton2Click(); // 设置

protected:
    void done(int r) override;

private:
    std::unique_ptr<Ui::TF_jfsz_sl> ui;
};

} // namespace kv::admin
