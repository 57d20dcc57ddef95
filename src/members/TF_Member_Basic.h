#pragma once
#include "members/MemberStore.h"
#include "widgets/ListWindow.h"
#include <memory>

class QAction;
class QMenu;

namespace Ui { class TF_Member_Basic; }

namespace kv::members {

// "会员信息": the member list with its search, the card life-cycle actions and the
// member's packages and cars below the grid.
class TF_Member_Basic : public widgets::ListWindow {
    Q_OBJECT
public:
    explicit TF_Member_Basic(QWidget *parent = nullptr);
    ~TF_Member_Basic() override;

    // Shows a query over the member list's base select (the advanced query's result).
    bool showMembers(const data::ListQuery &query);

public slots:
    void BitBtn1Click(); // "查询": usable members
    void showStates(store::States states);
    void addItem() override;
    void importItems() override;
    void editItem() override;
    void deleteItem() override;
    void printItems() override;
    void exportItems() override;
    void N12Click(); // 会员换卡
    void N16Click(); // 会员挂失
    void N17Click(); // 会员解挂
    void N25Click(); // 修改会员卡类型
    void N9Click();  // 可用套餐
    void N15Click(); // 所含车辆
    void Label3Click(); // 高级查询

protected:
    void keyPressEvent(QKeyEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void search(store::States states);
    void toggleDetails(int tab);
    void loadDetails();
    void hideDetails();
    QString current(const char *field) const;
    std::unique_ptr<Ui::TF_Member_Basic> ui;
    QMenu *m_other = nullptr;  // PopupMenu2
    QMenu *m_states = nullptr; // PopupMenu3
    QAction *m_gridPackages = nullptr;
    QAction *m_gridCars = nullptr;
};

} // namespace kv::members
