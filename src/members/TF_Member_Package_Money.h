#pragma once
#include "members/MoneyDialog.h"
#include <QStringList>
#include <memory>

namespace Ui { class TF_Member_Package_Money; }

namespace kv::members {

// "会员套餐交费": sells a package of the catalogue, or one built line by line, to a member.
class TF_Member_Package_Money : public MoneyDialog {
    Q_OBJECT
public:
    explicit TF_Member_Package_Money(QWidget *parent = nullptr);
    ~TF_Member_Package_Money() override;

    // The labels and public fields as the opener fills them; the operator's work list
    // starts empty. False when the catalogue cannot be read (said to the operator).
    bool fill(const MoneyMember &m);

    QStringList PackageIds;
    int BirthdayKind = 0;
    QString BirthdayText;
    Money MemberPoints;
    Money CardBalance;
    QString MemberPhone;
    qint64 PaymentPoints = 0;

public slots:
    void Button1Click();
    void AdvComboBox5Change(int index);
    void SpeedButton2Click(); // 添加
    void SpeedButton3Click(); // 修改
    void SpeedButton4Click(); // 删除
    void SpeedButton9Click(); // a new adviser
    void CheckBox1Click(bool on);

protected:
    void done(int r) override;

private:
    void reload(int lineId, bool last = false);
    void linesChanged();
    Money linesTotal() const;
    std::unique_ptr<Ui::TF_Member_Package_Money> ui;
    MoneyMember m_member;
    bool m_choosing = false;
};

} // namespace kv::members
