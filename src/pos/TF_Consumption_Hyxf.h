#pragma once
#include "pos/CheckoutStore.h"
#include "pos/SaleReceipt.h"
#include "pos/SaleStore.h"
#include <QDialog>
#include <QMap>
#include <memory>

namespace Ui { class TF_Consumption_Hyxf; }

namespace kv::pos {

// "会员消费" / "散客消费": the bill of services, products and package uses, its totals and
// points, and its checkout.
class TF_Consumption_Hyxf : public QDialog {
    Q_OBJECT
public:
    explicit TF_Consumption_Hyxf(QWidget *parent = nullptr);
    ~TF_Consumption_Hyxf() override;

    Money CardBalance;
    QString MemberPhone;
    QString PlateNo;
    bool PoleDisplayOn = false;
    // The settlement of the last attempt.
    Money CashReceived, CardPaid, CreditPaid, VoucherPaid, ChangeGiven, CashNet, Discount, AmountDue, AmountReceived;

    // What the receipt and the points rule read of the panel's member.
    int BirthdayKind = 3;
    QString BirthdayText;
    SaleCar Car;

    // Opens the lists and the pole display; with `clear` it first clears the operator's
    // leftovers in the opening's one transaction (a member's sale leaves that to
    // restoreHeldBill, which clears them in its own). Errors throw.
    void start(bool clear = true);
    void setMember(const QString &cardNo, const QString &name, const QString &cardType, const QString &balanceText,
                   const QString &phone, Money balance, const QString &plate);
    void setWalkIn();
    // The member's packages with this window's picks. Errors throw.
    void loadPackages();
    // The opening's writes for a member, in one transaction before the window shows: the
    // operator's leftovers cleared and the held bill copied back, its package picks into
    // this window. False when refused or failed (shown).
    bool restoreHeldBill();

    qint64 points() const;
    // After mrOk: the bill was settled (not held).
    bool settled() const { return m_settled; }
    bool walkIn() const { return m_walkIn; }
    const QVector<int> &heldIds() const { return m_heldIds; }
    QVector<PackagePick> picks() const { return m_picks.values().toVector(); }

public slots:
    void Button1Click();
    void SpeedButton1Click();
    void SpeedButton2Click();

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void done(int r) override;

private:
    SaleTender tender() const;
    void chooseItem(sale::Kind kind);
    void modifyLine(sale::Kind kind);
    void deleteLine(sale::Kind kind);
    void packageTicked(int row, bool checked);
    void editPackage(bool reopen);
    void reloadLines(sale::Kind kind, int locateId = -1);
    void reloadPackages(int rowId);
    void ComputeSalePoints();
    void totalChanged();
    bool settle(Money total);
    void afterCommit(const CheckoutResult &r, Money total);
    // The held rows taken up go back to being free for any desk.
    void releaseClaim();
    std::unique_ptr<Ui::TF_Consumption_Hyxf> ui;
    bool m_walkIn = false;
    bool m_printOffered = false;
    bool m_settled = false;
    QVector<int> m_heldIds;
    QMap<int, PackagePick> m_picks;
};

} // namespace kv::pos
