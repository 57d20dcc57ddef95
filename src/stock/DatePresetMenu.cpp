#include "stock/DatePresetMenu.h"
#include "data/ListSql.h"
#include <QDateEdit>
#include <QToolButton>

namespace kv::stock {

QMenu *datePresetMenu(QToolButton *button, QDateEdit *from, QDateEdit *to, std::function<void()> run)
{
    auto *menu = new QMenu(button);
    menu->setObjectName(QStringLiteral("PopupMenu2"));
    for (data::DatePreset p : {data::DatePreset::Today, data::DatePreset::ThisWeek, data::DatePreset::ThisMonth,
                               data::DatePreset::ThisYear, data::DatePreset::All})
        menu->addAction(data::presetCaption(p), button, [from, to, run, p] {
            const data::DateRange r = data::presetRange(p, QDate::currentDate());
            from->setDate(r.from);
            to->setDate(r.to);
            run();
        });
    QObject::connect(button, &QToolButton::clicked, menu,
                     [menu, button] { menu->popup(button->mapToGlobal(QPoint(0, button->height()))); });
    return menu;
}

} // namespace kv::stock
