/*
 * Builds the shared date-preset menu for the button and makes a click on the button drop it below
 * the button's lower-left corner.
 */
#include "stock/DatePresetMenu.h"
#include "widgets/DatePresetMenu.h"
#include <QDateEdit>
#include <QToolButton>

namespace kv::stock {

QMenu *datePresetMenu(QToolButton *button, QDateEdit *from, QDateEdit *to, std::function<void()> run)
{
    QMenu *menu = widgets::datePresetMenu(button, from, to, std::move(run));
    menu->setObjectName(QStringLiteral("PopupMenu2"));
    // The menu is the context object, so the connection ends when the menu is destroyed.
    QObject::connect(button, &QToolButton::clicked, menu,
                     [menu, button] { menu->popup(button->mapToGlobal(QPoint(0, button->height()))); });
    return menu;
}

} // namespace kv::stock
