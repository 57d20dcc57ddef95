#pragma once
#include <QDialog>
#include <memory>

namespace kv::devices {

namespace Ui { class TF_ic; }

// "会员IC卡设置": whether this desk reads member cards, the card kind, the port and the
// card password.
class TF_ic : public QDialog {
    Q_OBJECT
public:
    explicit TF_ic(QWidget *parent = nullptr);
    ~TF_ic() override;

public slots:
    void Button5Click(); // 保存

private:
    std::unique_ptr<Ui::TF_ic> ui;
};

} // namespace kv::devices
