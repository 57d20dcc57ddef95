#pragma once
#include "data/Tx.h"
#include "data/ListSql.h"
#include "data/Settlement.h"
#include "members/MemberReceipts.h"
#include "util/Money.h"
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>
#include <optional>

// The member editor's rows: its pick lists, the operator's package work lines, the
// introducer search and the two saves. Saves run inside the caller's transaction
// (runSave) and refuse with SaveRefused naming the editor's field.
namespace kv::members::editor {

// The keys of the fields that refusals of a member focus; each window maps them to its
// widgets.
namespace field {
inline const QString CardNo = QStringLiteral("member.cardNo");
inline const QString Name = QStringLiteral("member.name");
inline const QString Confirmation = QStringLiteral("member.confirmation");
inline const QString Birthday = QStringLiteral("member.birthday");
inline const QString CardType = QStringLiteral("member.cardType");
} // namespace field

// A name with its id, as the drop-downs keep them side by side.
struct Choice {
    QString name;
    QString id;
};

// The next card number: the largest numeric card number plus one, at least 7 digits.
QString AutoID();

QVector<Choice> cardTypes();          // enabled card types
QStringList advisers();             // enabled staff of the operator's branch
QVector<Choice> packages();           // enabled packages

struct CardTypeInfo {
    bool found = false;
    QString services = QStringLiteral("1"); // discount rates as stored
    QString products = QStringLiteral("1");
    QString remark;
    Money money; // credited to the card
    Money price;
};
CardTypeInfo cardType(const QString &name);

// Replaces the operator's work lines with those of the package (index 0: clears them).
void setWorkLines(int index, const QString &packageId);
// The package's price for the card type today.
Money packagePrice(const QString &cardTypeName, const QString &packageId, const QDate &today = QDate::currentDate());
// The operator's work lines, service lines first.
data::ListQuery workLinesQuery();
QList<ReceiptPackageLine> workLines();
void deleteWorkLine(int id);

// Usable members whose card number, name or name code contain the text (every usable
// member for an empty text).
data::ListQuery introducerQuery(const QString &text);

// "mm-dd" of a month and day typed as text, "" when both are 0, nothing when the date
// does not exist (29 February always does).
std::optional<QString> birthdayText(const QString &month, const QString &day);

struct Car {
    QString plate, type, engine, frame, produced, mileage, insurance, inspection, remark;
};

// The member as the editor fills it in edit mode.
struct Stored {
    QString id, name, address, tel, birthday, uid, remark, endDate, introducer;
    int birthdayKind = 0;
    int state = 0;
    qint64 points = 0;
    Money money;
    QVector<Car> cars;
};
// False when the member is gone.
bool read(const QString &id, Stored &m);

// What the operator entered.
struct Entry {
    QString id, name, address, tel, uid, remark;
    QString month, day;
    int birthdayKind = 0; // 0 solar, 1 lunar
    qint64 openingPoints = 0;
    QString endDate; // "yyyy-MM-dd", empty when unticked
    int state = 0;   // 0 usable, 1 disabled
    QString password, confirm;
    bool clearPassword = false; // edit mode: remove the stored password
    QString introducerText, introducerId;
    qint64 rewardPoints = 0;
    Money rewardMoney;
    QString cardType, cardTypeId; // empty type: none chosen
    QString adviser;              // "无": none
    Money cardAmount, cardPrice;
    int packageIndex = 0; // 0 "自定义"
    QString packageId, packageText;
    Money packagePrice;
    QVector<Car> cars;
    QString plateDefault; // mrhm: a plate cell holding only it is no car
};

// The checks before a save, in the window's order; refusals under "错误".
void check(const Entry &e, bool addMode);
// Members holding the card number (trimmed). Inside a transaction it holds the member
// check lock to the end, so two desks never both find a number free.
int idCount(const QString &id);

// Add mode, inside one transaction: duplicate test, commission, cars, the member, the
// ledger row with its payment records, pending commission, packages, points, the
// introducer's reward. The settlement is what the payment window gave (none when the
// prices were 0). Answers the points the package earned.
qint64 insertMember(data::Tx &, const Entry &e, const std::optional<data::Settlement> &pay, const QDate &today = QDate::currentDate());

// Edit mode, inside one transaction: the cars again and the member's own fields; the
// stored points (read for update) and money stay.
void updateMember(data::Tx &, const Entry &e, const QDate &today = QDate::currentDate());

// The state a usable member gets: expired (2) when its end date is on or before today.
int savedState(const Entry &e, const QDate &today);

} // namespace kv::members::editor
