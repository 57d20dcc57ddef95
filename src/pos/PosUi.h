#pragma once
#include "data/DbError.h"
#include "util/Money.h"
#include "widgets/ErrorBox.h"
#include "widgets/WaitCursor.h"
#include <QString>

class QWidget;

// What the till's windows share around their statements.
namespace kv::pos {

// Money as the labels show it ("12.50元"), points likewise ("30分").
inline QString yuan(Money m)
{
    return m.toString(2) + QStringLiteral("元");
}
inline QString fen(qint64 points)
{
    return QString::number(points) + QStringLiteral("分");
}

// The hourglass and the read-error guard every window shares.
using widgets::WaitCursor;
using widgets::guarded;

} // namespace kv::pos
