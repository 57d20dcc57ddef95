#pragma once
#include "data/Tx.h"
#include "data/Ledger.h"
#include "data/ListSql.h"
#include "data/Settlement.h"
#include "data/TMyADOQuery.h"
#include "util/Money.h"
#include <QDate>
#include <QMap>
#include <QSet>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVector>

// The member money windows' SQL: top-up, stored-value refund, package purchase and
// refund, debt repayment, and the lists of the payments hub. Every save runs inside the
// caller's transaction on the store's connection (runSave or saveInTransaction with a
// helper on that connection), reads the member row for update first and refuses with
// SaveRefused when what the window showed no longer holds.
namespace kv::members {

// The keys of the fields that refusals of the member money saves focus; each window
// maps them to its widgets.
namespace moneyField {
inline const QString Amount = QStringLiteral("money.amount");
inline const QString Returned = QStringLiteral("money.returned");
inline const QString Refund = QStringLiteral("money.refund");
inline const QString Package = QStringLiteral("money.package");
inline const QString Price = QStringLiteral("money.price");
} // namespace moneyField

// The payment record kinds of Member_Account_FKJL.Fk_zt, as the history lists them.
QString paymentKindText(int fkZt);
// The kind box of the history: "所有交费" then the kinds 0 to 5.
QStringList paymentKindChoices();

// What a money window's payment window handed back, or zeros when it had none.
struct Payment : data::ledger::Amounts {
    QString remark;
    static Payment from(const data::Settlement &s);
};

struct TopUp {
    QString memberId;
    Money stored;  // knje
    Money charged; // Card_Money
    QString storedText, chargedText, remark;
    Payment pay;
};

struct CardRefund {
    QString memberId;
    Money taken;    // off the card
    Money returned; // paid back
    QString takenText, returnedText, remark;
    Payment pay; // amounts positive, as the payment window gave them
};

struct PackagePurchase {
    QString memberId;
    QString packageId;   // empty: "自定义"
    QString packageName; // the box's text
    Money price;
    QString priceText;
    QString adviser; // "无" when none
    QString remark;
    int ygtc = 0;
    qint64 points = 0;
    Payment pay;
};

// The marks of one package refund window: line id → count to give back. The window keeps
// them; nothing of them is written to the member's shared rows, so no other desk's window,
// sale or refund ever sees or changes them.
using RefundMarks = QMap<int, int>;

struct PackageRefund {
    QString memberId;
    RefundMarks lines; // exactly these lines are given back, or the save refuses
    Money shownTotal; // the total the window showed
    Money amount;
    QString amountText, remark;
    qint64 points = 0;
    Payment pay; // amounts positive
};

struct Repayment {
    QString memberId;
    // The ledger rows the operator ticked, kept by the window alone as its refund marks
    // are: the save repays exactly these rows or refuses.
    QSet<int> rows;
    Money shownTotal; // PickedTotal
    int ygtc = 0;
    Payment pay;
};

// One package line of a list (work list, the member's lines).
struct PackageLine {
    int id = 0;
    QString itemId, name;
    Money listPrice, price, total;
    int count = 0, left = 0, refund = 0, period = 0, kind = 0;
    QString remark, category;
    bool ticked = false;
};

class MemberMoneyStore {
public:
    // operatorName empty: the session's operator.
    explicit MemberMoneyStore(QSqlDatabase db = data::sharedConnection(), const QString &operatorName = {});

    QSqlDatabase database() const { return m_db; }
    QString operatorName() const;

    // ---- Checks the windows run before their payment window (SaveRefused) --------------
    static void checkTopUp(Money stored, Money charged);
    static void checkCardRefund(Money taken, Money returned, Money balance);
    static void checkRefundAmount(Money amount, Money total);

    // ---- Saves, inside the caller's transaction --------------------------------------
    // The ledger row's id and the balance the top-up leaves, from the one read under the
    // save's lock, for the receipt.
    struct TopUpSaved {
        int accountId = 0;
        Money balance;
    };
    TopUpSaved topUp(data::Tx &, const TopUp &t);
    // balanceAfter / balance: the member's balance as read under the save's lock (after
    // the refund / untouched by it), for the receipt.
    int cardRefund(data::Tx &, const CardRefund &r, Money *balanceAfter = nullptr);
    int buyPackage(data::Tx &, const PackagePurchase &p);
    // refunded: the lines given back, in list order, their count the count given back (for
    // the receipt, which lists what this save wrote and nothing else).
    int refundPackage(data::Tx &, const PackageRefund &r, Money *balance = nullptr, QVector<PackageLine> *refunded = nullptr);
    void repay(data::Tx &, const Repayment &r);

    // ---- Reads ------------------------------------------------------------------------
    QStringList cardTypes() const;                // enabled card types
    QVector<QPair<QString, QString>> packages() const; // (id, name) of enabled packages
    QStringList advisers() const;                 // active staff of the branch
    Money balance(const QString &memberId) const;
    // The member's figures as they stand now (after a save, for its SMS).
    struct Figures {
        Money balance, spent;
        qint64 points = 0;
    };
    Figures figures(const QString &memberId) const;

    // ---- The package purchase's work list ----------------------------------------------
    // index 0 empties it, any other fills it with the package's lines.
    void fillWorkList(int index, const QString &packageId);
    void removeWorkLine(int id);
    QVector<PackageLine> workLines() const;
    Money packagePrice(const QString &cardName, const QString &packageId, const QDate &day) const;
    data::ListQuery workListQuery() const;
    data::ListQuery memberServicesQuery(const QString &memberId) const; // the member's service lines

    // ---- The package refund's lines, shown with one window's marks ----------------------
    // The sum of count x Package_DJ over the marked lines of the member, as they stand now.
    Money refundTotal(const QString &memberId, const RefundMarks &marks) const;
    // The lines with counts left; xzzt and Package_TFCS show the window's marks.
    data::ListQuery refundLinesQuery(const QString &memberId, const RefundMarks &marks = {}) const;
    data::ListQuery packageLinesQuery(const QString &memberId) const; // also lines used up

    // ---- The debt repayment's rows, shown with one window's ticks -----------------------
    // Every row the repayment lists ("全部选中"): the walk books no other.
    QSet<int> repayRowIds(const QString &memberId) const;
    // The sum of what the ticked rows of the member still owe.
    Money pickedTotal(const QString &memberId, const QSet<int> &rows) const;
    // hkzt shows the window's ticks.
    data::ListQuery repayRowsQuery(const QString &memberId, const QSet<int> &ticked = {}) const;
    data::ListQuery debtRecordsQuery(const QString &memberId) const; // the hub's, newest first

    // ---- The hub's lists ----------------------------------------------------------------
    data::ListQuery debtorQuery(const QString &cardType, const QString &search, bool onlyDebtors) const;
    data::ListQuery payMemberQuery(const QString &cardType, const QString &search) const;
    // kind: entry of paymentKindChoices(), 0 all.
    data::ListQuery historyQuery(const QDate &from, const QDate &to, const QString &search, int kind) const;

private:
    // A ledger row of the member, now, under the store's operator.
    data::ledger::Row ledgerRow(const QString &memberId) const;
    void lockMember(const QString &memberId, Money *balance = nullptr);
    void points(const QString &memberId, const QString &remark, qint64 add, qint64 dec);
    void commissionRow(const QString &staff, const QString &itemId, const QString &itemName, Money amount,
                       const QString &rule, Money base, const QString &memberId);
    void repaidCommission(int accountId, Money part, const QString &memberId);
    QSqlDatabase m_db;
    QString m_operator;
};

} // namespace kv::members
