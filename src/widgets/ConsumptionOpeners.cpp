/*
 * Keeps one replaceable callback each for the member picker, the password prompt, the points
 * window and the money window, each in a function-local static. Setters replace them and callers
 * run them, answering nothing or false while a slot is empty.
 */
#include "widgets/ConsumptionOpeners.h"
#include "util/OpenerSlot.h"

namespace kv::widgets {

namespace {
MemberPicker &picker()
{
    static OpenerSlot<MemberPicker> p;
    return p.fn;
}
MemberPasswordPrompt &prompt()
{
    static OpenerSlot<MemberPasswordPrompt> p;
    return p.fn;
}
PointsWindow &points()
{
    static OpenerSlot<PointsWindow> p;
    return p.fn;
}
MoneyWindow &money()
{
    static OpenerSlot<MoneyWindow> m;
    return m.fn;
}
} // namespace

void setMemberPicker(MemberPicker pick)
{
    picker() = std::move(pick);
}

std::optional<QString> pickMember(const data::ListQuery &matches, const QPoint &at, QWidget *parent)
{
    if (!picker())
        return std::nullopt;
    return picker()(matches, at, parent);
}

void setMemberPasswordPrompt(MemberPasswordPrompt ask)
{
    prompt() = std::move(ask);
}

bool askMemberPassword(const QString &stored, QWidget *parent)
{
    // An empty prompt is never called, so an unwired prompt reads as a password not typed.
    return prompt() && prompt()(stored, parent);
}

void setPointsWindow(PointsWindow open)
{
    points() = std::move(open);
}

bool pointsWindowWired()
{
    // True only when a points callback is set; openPointsWindow answers nothing otherwise.
    return bool(points());
}

std::optional<qint64> openPointsWindow(const PointsRequest &request, QWidget *parent)
{
    if (!points())
        return std::nullopt;
    return points()(request, parent);
}

void setMoneyWindow(MoneyWindow open)
{
    money() = std::move(open);
}

bool moneyWindowWired()
{
    // Like pointsWindowWired: true only when a money callback is set.
    return bool(money());
}

std::optional<qint64> openMoneyWindow(const MoneyRequest &request, QWidget *parent)
{
    if (!money())
        return std::nullopt;
    return money()(request, parent);
}

} // namespace kv::widgets
