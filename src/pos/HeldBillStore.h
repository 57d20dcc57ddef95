#pragma once
#include "data/Tx.h"
#include "pos/CheckoutStore.h"
#include <QString>
#include <QStringList>
#include <QVector>

// A member's held bill ("临时保存"): its lines with their staff text, its commission lines
// (TempSave_StaffTC) and the claim of the desk that took it up. A desk claims the held
// rows for its own database session, so two desks never charge one held bill; the claim
// ends when the sale window closes, or with the session. Every write here takes the
// member's row lock first and runs inside the caller's transaction. No widgets here.
namespace kv::pos::held {

inline const QString InUse = QStringLiteral("该临时消费单据正在其它电脑上使用！");
inline const QString Gone = QStringLiteral("该临时消费单据已经结账或删除，请重新消费！");

// What a take-up copied back: the held rows now claimed, and the package picks, each on
// the package row it was picked from. Uses held before that row was kept come back only
// where one package can be it; the others are named in `unpicked` and not picked.
struct HeldBill {
    QVector<int> ids;
    QVector<PackagePick> picks;
    QStringList unpicked;
};

// Says which held package uses came back without their pick.
QString unpickedText(const QStringList &names);

// Claims the member's held rows for this session and copies them back into the
// operator's work tables: lines with their staff, kept commission lines, package picks
// with their staff. Refuses with InUse when another live session claims any of them, and
// when a use's own package row no longer has the uses held (naming the package).
HeldBill takeUp(data::Tx &, const QString &op, const QString &memberId);

// The sale window's opening: the operator's leftover work rows cleared and, for a member
// (empty for a walk-in sale), the held bill taken up, in the caller's transaction, whose
// commit then waits for no disk. It writes only this desk's work rows and claim, which a
// server crash may lose without harm: the held bill itself is not touched.
HeldBill openSale(data::Tx &, const QString &op, const QString &memberId);

// Holds the bill (the work tables and these picks) for the member, replacing what the
// operator held for it before and the rows this desk took up (`claimed`). Refuses with
// InUse when another desk has any of the rows it would replace.
void hold(data::Tx &, const QString &op, const QString &memberId, const QVector<PackagePick> &picks, const QString &dateTime,
          const QVector<int> &claimed);

// The checkout's part: the claimed rows go with the sale. Refuses with InUse when
// another session claims them, with Gone when they were settled or deleted meanwhile.
void settle(data::Tx &, const QString &memberId, const QVector<int> &claimed);

// The window closed without settling: the rows stay held and free for any desk. The one
// write here that needs no save of its own: a single statement on this desk's own claim.
void release(const QVector<int> &claimed);

// "删除临时消费": every held row of the member, whoever held it, unless another desk has
// it taken up (InUse).
void remove(data::Tx &, const QString &memberId);

// The staff text of a held line; rows held before staff was kept carry one apostrophe.
QString heldStaff(const QString &stored);

} // namespace kv::pos::held
