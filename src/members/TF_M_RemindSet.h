#pragma once
#include "members/RemindStore.h"
#include "widgets/MemberOpeners.h"
#include <QDialog>
#include <memory>

namespace Ui { class TF_M_RemindSet; }

namespace kv::members {

// "提醒设置": one custom reminder of a member; accepted after a save.
class TF_M_RemindSet : public QDialog {
    Q_OBJECT
public:
    explicit TF_M_RemindSet(QWidget *parent = nullptr);
    ~TF_M_RemindSet() override;

    // The header: card number (the reminder's member), name, points, balance.
    void setMember(const widgets::RemindSetMember &m);
    // The stored reminder to change: its type, time fields and content; caption "修改提醒".
    void setReminder(const Reminder &r);
    int reminderId() const { return m_id; }

public slots:
    void AdvComboBox1Change(int index);
    void AdvEdit2Change(int month); // the yearly day keeps to that month's length
    void Button1Click();            // 确定

private:
    RemindFields fields(int type) const;
    std::unique_ptr<Ui::TF_M_RemindSet> ui;
    int m_id = 0;
};

// The window as the member panels open it (widgets::openRemindSet); a reminder deleted
// meanwhile is said so and nothing opens.
bool openRemindSet(QWidget *parent, const widgets::RemindSetMember &member, int reminderId);

} // namespace kv::members
