/*
 * Changes a member's card number or card type and formats the balance and points the card dialogs
 * show. changeCard checks the new number, locks the old member row, calls the stored function that
 * moves the member, then writes a log line through the data module. changeType writes the new type
 * and logs the old and new names. Refusals throw SaveRefused focused on a field key from the
 * header.
 */
#include "members/MemberCardStore.h"
#include "data/SavePattern.h"
#include "data/TDM.h"
#include "data/TMyADOQuery.h"
#include "util/Captions.h"

namespace kv::members::cards {

using data::SaveRefused;
using data::TMyADOQuery;

QString balanceText(Money m)
{
    // Two decimals plus the currency sign, so 12.5 shows as "12.50元".
    return m.toString(2) + QStringLiteral("元");
}

QString pointsText(qint64 points)
{
    return QString::number(points) + QStringLiteral("分");
}

void changeCard(data::Tx &, const QString &oldId, const QString &newId)
{
    // Only the new number is trimmed; the old one is used exactly as given, both in the lock and
    // in the log line.
    const QString id = newId.trimmed();
    const QString caption = ui::InfoCaption;
    if (id.isEmpty())
        throw SaveRefused(QStringLiteral("更换的新卡号不能为空！"), caption, field::NewCardNo);
    TMyADOQuery q;
    q.setSql(QStringLiteral("select count(*) from Member where Member_ID = :v0"));
    q.setParams({id});
    q.Open();
    // When the new number equals the old one, the count finds the member itself, so re-entering
    // the same number is refused here.
    if (q.Fields(0).AsInteger() >= 1)
        throw SaveRefused(QStringLiteral("该会员卡号已经存在，请重新输入！"), caption, field::NewCardNo);
    // Another desk may have moved this member already: nothing would move, yet the log
    // would say it did.
    q.setSql(QStringLiteral("select Member_ID from Member where Member_ID = :v0 for update"));
    q.setParams({oldId});
    q.Open();
    // No row means the old number no longer exists, so the move is refused before anything
    // changes.
    if (q.Eof())
        throw SaveRefused(QStringLiteral("原会员卡号不存在，请重新选择会员！"), caption, field::NewCardNo);
    // The stored function does the whole move; its result row is not read.
    q.setSql(QStringLiteral("select p_Update_MemberChange(:v0, :v1)"));
    q.setParams({oldId, id});
    q.Open();
    data::dm()->InsertRz(QStringLiteral("会员换卡；由卡号：") + oldId + QStringLiteral("换成新卡号:") + id);
}

QStringList enabledCardTypes()
{
    TMyADOQuery q;
    q.setSql(QStringLiteral("select Card_Name from Card_Type where Card_zt = 0 order by ID"));
    q.Open();
    QStringList out;
    // Ordered by ID, the same order the editor's cardTypes list uses.
    for (; !q.Eof(); q.Next())
        out << q.Fields(0).AsString();
    return out;
}

void changeType(data::Tx &, const QString &memberId, const QString &oldType, const QString &newType)
{
    // Only an empty type is refused; choosing the type the member already has still updates the
    // row and logs it.
    if (newType.isEmpty())
        throw SaveRefused(QStringLiteral("请选择会员卡类型！"), ui::InfoCaption, field::CardType);
    TMyADOQuery q;
    q.setSql(QStringLiteral("update Member set Member_Card_Type = :v0 where Member_ID = :v1"));
    q.setParams({newType, memberId});
    q.ExecSQL();
    data::dm()->InsertRz(QStringLiteral("修改会员卡类型：由[") + oldType + QStringLiteral("]修改成[") + newType +
                         QStringLiteral("]"));
}

} // namespace kv::members::cards
