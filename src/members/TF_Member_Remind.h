#pragma once
#include "members/RemindStore.h"
#include <QDialog>
#include <memory>

namespace Ui { class TF_Member_Remind; }

namespace kv::widgets { class DataGrid; }

namespace kv::members {

// "会员提醒": the members due in the coming days by kind, and the custom reminders of
// each member.
class TF_Member_Remind : public QDialog {
    Q_OBJECT
public:
    explicit TF_Member_Remind(QWidget *parent = nullptr);
    ~TF_Member_Remind() override;

    RemindKind kind() const;
    widgets::DataGrid *kindGrid() const; // the grid of the chosen kind

public slots:
    void Button1Click(); // 查询
    void Button2Click(); // 打印, F5
    void Button3Click(); // 导出, F6
    void Button5Click(); // the member list of "提醒设置"
    void Button6Click(); // 添加提醒
    void Button7Click(); // 修改提醒, double click
    void Button8Click(); // 删除提醒
    void kindChanged();
    void memberChanged();

protected:
    void keyPressEvent(QKeyEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void editReminder(int id);
    std::unique_ptr<Ui::TF_Member_Remind> ui;
};

} // namespace kv::members
