#pragma once
#include "members/MemberCardStore.h"
#include <QDialog>
#include <memory>

namespace Ui { class TF_M_Change; }

namespace kv::members {

// "会员换卡": moves a member with its whole history to a new card number.
class TF_M_Change : public QDialog {
    Q_OBJECT
public:
    explicit TF_M_Change(QWidget *parent = nullptr);
    ~TF_M_Change() override;

    // The member list's figures; the old number is the one the save moves.
    void fill(const cards::MemberFigures &m);
    // After mrOk: the number the member now holds, for the list to locate.
    QString newMemberId() const { return m_newId; }

public slots:
    void Button1Click();

private:
    std::unique_ptr<Ui::TF_M_Change> ui;
    QString m_oldId;
    QString m_newId;
};

} // namespace kv::members
