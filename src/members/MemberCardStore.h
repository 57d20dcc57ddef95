#pragma once
#include "data/Tx.h"
#include "util/Money.h"
#include <QString>
#include <QStringList>

// The card number and card type of a member. Saves run inside runSave's transaction.
namespace kv::members::cards {

// The keys of the fields that refusals of the card change and the card type change
// focus; each window maps them to its widgets.
namespace field {
inline const QString NewCardNo = QStringLiteral("cards.newCardNo");
inline const QString CardType = QStringLiteral("cards.cardType");
} // namespace field

// What the member list shows of the member in the card and type dialogs.
struct MemberFigures {
    QString id;
    QString name;
    QString cardType;
    Money balance;
    qint64 points = 0;
};
// "12.50元" and "30分", as the dialogs show them.
QString balanceText(Money m);
QString pointsText(qint64 points);

// Moves the member and everything recorded under it to the new number, with its log
// line. Refuses an empty number and a number a member holds (its own included).
void changeCard(data::Tx &, const QString &oldId, const QString &newId);

// The names of the enabled card types, as the type change offers them.
QStringList enabledCardTypes();
// Sets the member's card type, with its log line. Refuses an empty type.
void changeType(data::Tx &, const QString &memberId, const QString &oldType, const QString &newType);

} // namespace kv::members::cards
