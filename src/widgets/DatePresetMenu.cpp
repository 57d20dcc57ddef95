/*
 * Builds the date-preset menu of a query window and hangs a menu on a tool button. Each preset's
 * action writes its range into the two date edits and then runs the query.
 */
#include "widgets/DatePresetMenu.h"
#include "data/ListSql.h"
#include <QDateEdit>
#include <QMenu>
#include <QStyle>
#include <QToolButton>

namespace kv::widgets {

QMenu *datePresetMenu(QWidget *owner, QDateEdit *from, QDateEdit *to, std::function<void()> run, bool withYesterday)
{
    auto *menu = new QMenu(owner);
    using data::DatePreset;
    for (DatePreset p : {DatePreset::Today, DatePreset::Yesterday, DatePreset::ThisWeek, DatePreset::ThisMonth,
                         DatePreset::ThisYear, DatePreset::All}) {
        if (p == DatePreset::Yesterday && !withYesterday)
            continue;
        QObject::connect(menu->addAction(data::presetCaption(p)), &QAction::triggered, owner, [from, to, run, p] {
            // The range is worked out when the action fires, not when the menu is built, so a
            // window left open past midnight still uses the current day.
            const data::DateRange r = data::presetRange(p, QDate::currentDate());
            from->setDate(r.from);
            to->setDate(r.to);
            run();
        });
    }
    return menu;
}

void hangMenu(QToolButton *button, QMenu *menu)
{
    button->setMenu(menu);
    button->setPopupMode(QToolButton::InstantPopup);
    // The style draws the arrow inside the button's own width, over the text's end.
    button->setMinimumWidth(button->sizeHint().width()
                            + button->style()->pixelMetric(QStyle::PM_MenuButtonIndicator, nullptr, button));
}

} // namespace kv::widgets
