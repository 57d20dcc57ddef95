#pragma once
#include <QDialog>
#include <memory>

namespace kv::reports {

namespace Ui { class TF_jb; }

// 交班统计: what the operator took in since login, its receipt, and the handover to the
// next operator.
class TF_jb : public QDialog {
    Q_OBJECT
public:
    explicit TF_jb(QWidget *parent = nullptr);
    ~TF_jb() override;

    void Button1Click(); // 查询
    void Button3Click(); // 交班

private:
    void print(const QString &file);
    std::unique_ptr<Ui::TF_jb> ui;
};

} // namespace kv::reports
