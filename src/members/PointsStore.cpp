/*
 * Reads and writes the remark presets of the manual add and deduct windows, one Sys_Parameter
 * column per direction, and records manual point changes through the p_Inset_Member_Integral
 * procedure. add and deduct take the caller's transaction only as a marker that they run inside
 * it. deduct first locks the member row and compares the stored points before recording. A zero
 * amount writes nothing in either direction.
 */
#include "members/PointsStore.h"
#include "util/Captions.h"
#include "data/SavePattern.h"
#include "data/Session.h"
#include "data/TMyADOQuery.h"
#include <QDateTime>

namespace kv::members::points {

using data::TMyADOQuery;

namespace {
// Add maps to jfbz_add and any other direction maps to jfbz_dec, so Deduct reads and writes
// jfbz_dec.
QString column(Direction d)
{
    return d == Direction::Add ? QStringLiteral("jfbz_add") : QStringLiteral("jfbz_dec");
}

void record(const QString &memberId, const QString &remark, qint64 added, qint64 deducted)
{
    TMyADOQuery q;
    q.setSql(QStringLiteral("select * from p_Inset_Member_Integral(:v0, :v1, :v2, :v3, :v4, :v5)"));
    // The procedure takes the operator, the member, the current time to the minute, the remark,
    // then the added and the deducted amount; add and deduct here always pass 0 for the other
    // amount.
    q.setParams({data::session().CurrentUser, memberId,
                 QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm")), remark, added, deducted});
    q.Open();
}
} // namespace

QStringList presets(Direction d)
{
    TMyADOQuery q;
    q.setSql(QStringLiteral("select %1 from Sys_Parameter").arg(column(d)));
    q.Open();
    if (q.Eof())
        return {};
    QString text = q.Fields(0).AsString();
    // Windows line ends are normalised first so that split leaves no trailing carriage return on
    // each preset.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // Empty text gives an empty list, not a list holding one empty preset.
    if (text.isEmpty())
        return {};
    return text.split(u'\n');
}

void savePresets(Direction d, const QString &text)
{
    TMyADOQuery q;
    q.setSql(QStringLiteral("update Sys_Parameter set %1 = :v0").arg(column(d)));
    // There is no where clause, so every row of Sys_Parameter gets the text.
    q.setParams({text.trimmed()});
    q.ExecSQL();
}

void add(data::Tx &, const QString &memberId, const QString &remark, qint64 points)
{
    if (points != 0)
        record(memberId, remark, points, 0);
}

void deduct(data::Tx &, const QString &memberId, const QString &remark, qint64 points)
{
    if (points == 0)
        return;
    TMyADOQuery q;
    // "for update" locks the member row until the transaction ends, so a concurrent deduction
    // waits and then reads the lowered balance.
    q.setSql(QStringLiteral("select coalesce(Member_Integral, 0) from Member where Member_ID = :v0 for update"));
    q.setParams({memberId});
    q.Open();
    const qint64 stored = q.Eof() ? 0 : q.Fields(0).AsLargeInt();
    // A missing member reads as 0 and so refuses any positive amount. Stored 50 with 80 entered
    // refuses, with focus on the points field; stored 80 with 80 entered deducts.
    if (stored < points)
        throw data::SaveRefused(QStringLiteral("会员积分小于要减少的积分，请重新输入！"), ui::InfoCaption,
                                field::Points);
    record(memberId, remark, 0, points);
}

} // namespace kv::members::points
