#pragma once
#include "catalogue/SchemeStore.h"
#include <QDialog>
#include <memory>

namespace Ui { class TF_B_Promotions; }

namespace kv::catalogue {

// "促销方案": the items a promotion is set on with the selected one's scheme per card
// type ("促销方案设置"), and the schemes set in a date range ("促销方案查询").
class TF_B_Promotions : public QDialog {
    Q_OBJECT
public:
    explicit TF_B_Promotions(QWidget *parent = nullptr);
    ~TF_B_Promotions() override;

public slots:
    void Button1Click(); // "查询" of the item list, Enter in its search, a change of "所属类别："
    void Button2Click(); // "设置", F2 on the first tab, double click on the item list
    void Button4Click(); // the query tab's query: its presets, Enter in its search, its boxes
    void printQuery();   // F5
    void exportQuery();  // F6

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void done(int r) override;

private:
    void showRows();
    std::unique_ptr<Ui::TF_B_Promotions> ui;
    bool m_layoutSaved = false;
};

} // namespace kv::catalogue
