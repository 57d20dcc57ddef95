#pragma once
#include "data/ListSql.h"
#include "util/Money.h"
#include <QPoint>
#include <QString>
#include <functional>
#include <optional>

class QWidget;

// The member windows as the consumption panel reaches them; app wires the members'.
namespace kv::widgets {

// The member picker over the panel's matches, placed at `at` (screen coordinates): the
// chosen card number, nothing when the operator left it or nothing is wired.
using MemberPicker = std::function<std::optional<QString>(const data::ListQuery &matches, const QPoint &at,
                                                          QWidget *parent)>;
void setMemberPicker(MemberPicker pick);
std::optional<QString> pickMember(const data::ListQuery &matches, const QPoint &at, QWidget *parent);

// The member password prompt over the stored password: true when the operator typed it;
// false when left, or nothing is wired.
using MemberPasswordPrompt = std::function<bool(const QString &stored, QWidget *parent)>;
void setMemberPasswordPrompt(MemberPasswordPrompt ask);
bool askMemberPassword(const QString &stored, QWidget *parent);

// The points add and deduct windows, filled from the panel: the points entered after
// mrOk, nothing otherwise.
struct PointsRequest {
    bool add = true;
    QString cardNo, name, spentText, pointsText;
    qint64 points = 0;
};
using PointsWindow = std::function<std::optional<qint64>(const PointsRequest &request, QWidget *parent)>;
void setPointsWindow(PointsWindow open);
bool pointsWindowWired();
std::optional<qint64> openPointsWindow(const PointsRequest &request, QWidget *parent);

// The member money windows the panel opens, filled from its member: after mrOk (saved
// and committed) the points the window granted or took back (0 for none); nothing when
// the operator left it or nothing is wired.
enum class MoneyAction { TopUp, CardRefund, PackagePurchase, PackageRefund, Repayment };
struct MoneyRequest {
    MoneyAction action = MoneyAction::TopUp;
    QString cardNo, name, cardType, phone;
    Money spent, balance;
    Money debt; // the repayment's arrears
    qint64 points = 0;
    int birthdayKind = 3;
    QString birthdayText;
};
using MoneyWindow = std::function<std::optional<qint64>(const MoneyRequest &request, QWidget *parent)>;
void setMoneyWindow(MoneyWindow open);
bool moneyWindowWired();
std::optional<qint64> openMoneyWindow(const MoneyRequest &request, QWidget *parent);

} // namespace kv::widgets
