#pragma once
#include "members/MoneyDialog.h"
#include <QMap>
#include <memory>

namespace Ui { class TF_Member_Package_MoneyTF; }

namespace kv::members {

// "会员套餐退费": gives back remaining counts of the member's packages.
class TF_Member_Package_MoneyTF : public MoneyDialog {
    Q_OBJECT
public:
    explicit TF_Member_Package_MoneyTF(QWidget *parent = nullptr);
    ~TF_Member_Package_MoneyTF() override;

    // The labels and points; the window's refund marks start empty and the list opens.
    // False when the list cannot be read (said to the operator).
    bool fill(const MoneyMember &m);

    int BirthdayKind = 0;  // set by the consumption panel only
    QString BirthdayText;
    Money MemberPoints;
    qint64 PaymentPoints = 0; // after mrOk: the points taken back

public slots:
    void Button1Click();

private:
    void tick(int row, bool on);
    bool askCount(int row);
    void showTotal();
    PackageLine line(int row) const;
    std::unique_ptr<Ui::TF_Member_Package_MoneyTF> ui;
    QString m_id;
    Money m_total;
    // The lines this window's operator marked, id → count: this window's alone, shown in
    // the grid and given back by the save.
    RefundMarks m_lines;
};

} // namespace kv::members
