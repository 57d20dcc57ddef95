#pragma once
#include <QDialog>
#include <memory>

namespace Ui { class TF_jfsz_set; }

namespace kv::admin {

// "积分设置" of one service (kind 1) or product (kind 2): points per piece.
class TF_jfsz_set : public QDialog {
    Q_OBJECT
public:
    TF_jfsz_set(int kind, const QString &code, const QString &name, const QString &price, bool perPiece, int points,
                QWidget *parent = nullptr);
    ~TF_jfsz_set() override;

public slots:
    void Button1Click(); // 保存(F5)

private:
    std::unique_ptr<Ui::TF_jfsz_set> ui;
    int m_kind;
    QString m_code;
};

} // namespace kv::admin
