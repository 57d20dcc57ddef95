#pragma once
#include "catalogue/SchemeStore.h"
#include <QDialog>
#include <memory>

namespace Ui { class TF_B_Deduct_Program; }

namespace kv::catalogue {

// "提成方案": the items a commission is set on, and the scheme of the selected one per
// staff category.
class TF_B_Deduct_Program : public QDialog {
    Q_OBJECT
public:
    explicit TF_B_Deduct_Program(QWidget *parent = nullptr);
    ~TF_B_Deduct_Program() override;

public slots:
    void Button1Click(); // "查询", Enter in the search field, a change of "所属类别："
    void Button2Click(); // "设置", F2, double click on the item list

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void done(int r) override;

private:
    void showRows(); // the selected item's rows, on every move in the item list
    bool currentItem(schemes::SchemeItem &item) const;
    std::unique_ptr<Ui::TF_B_Deduct_Program> ui;
    bool m_layoutSaved = false;
};

} // namespace kv::catalogue
