#pragma once
#include "util/Money.h"
#include <QDialog>
#include <memory>

namespace kv::stock {

namespace Ui { class TF_ChangeCB; }

// "调整均价": the product's current average cost and the new one typed below it.
class TF_ChangeCB : public QDialog {
    Q_OBJECT
public:
    explicit TF_ChangeCB(QWidget *parent = nullptr);
    ~TF_ChangeCB() override;

    void setProduct(const QString &code, const QString &name, const QString &category, Money cost);
    Money cost() const;
    QString typed() const;

public slots:
    void Button1Click(); // 确定, Enter in the entry

private:
    std::unique_ptr<Ui::TF_ChangeCB> ui;
};

} // namespace kv::stock
