#pragma once
#include "app/LauncherFrame.h"
#include <memory>

namespace kv::app {

namespace Ui { class TF_Member; }
class TForm1;

// 会员管理: the member list, the payments hub, the reminders and the prospective members.
class TF_Member : public LauncherFrame {
    Q_OBJECT
public:
    explicit TF_Member(QWidget *parent = nullptr);
    ~TF_Member() override;

private:
    std::unique_ptr<Ui::TF_Member> ui;
};

// Wires the member panel's buttons to the member windows built so far.
void WireMembers(TF_Member &frame, TForm1 &main);

} // namespace kv::app
