#pragma once
#include <QDialog>
#include <memory>
#include <vector>

namespace kv::reports {

namespace Ui { class TF_R_Hyxffx; }

// 会员消费分析: members who have not come for N days, and the rankings of members,
// services and products in a period.
class TF_R_Hyxffx : public QDialog {
    Q_OBJECT
public:
    explicit TF_R_Hyxffx(QWidget *parent = nullptr);
    ~TF_R_Hyxffx() override;

    // The tab's query, print and export (0 inactive members, 1 members, 2 services, 3 products).
    void query(int tab);
    void print(int tab);
    void exportList(int tab);

protected:
    void done(int r) override;

private:
    struct Tab;
    const Tab &tab(int n) const;
    std::unique_ptr<Ui::TF_R_Hyxffx> ui;
    std::vector<Tab> m_tabs;
};

} // namespace kv::reports
