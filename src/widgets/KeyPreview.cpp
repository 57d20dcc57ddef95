/*
 * Intercepts unmodified key presses bound to actions for one window. It does this by filtering
 * every event of the application before the event reaches the focused widget.
 */
#include "widgets/KeyPreview.h"
#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace kv::widgets {

KeyPreview::KeyPreview(QWidget *window) : QObject(window), m_window(window)
{
    qApp->installEventFilter(this);
}

void KeyPreview::add(int key, std::function<void()> action)
{
    m_actions.insert(key, std::move(action));
}

bool KeyPreview::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType() || !m_window)
        return false;
    auto *target = static_cast<QWidget *>(watched);
    if (target->window() != m_window)
        return false;
    const auto *k = static_cast<QKeyEvent *>(event);
    // Keypad keys carry KeypadModifier, which is masked off so that they count as unmodified.
    if ((k->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    const auto it = m_actions.constFind(k->key());
    if (it == m_actions.constEnd())
        return false;
    // A held key acts once: one drawer pulse, not one per repeat.
    if (!k->isAutoRepeat() && *it)
        (*it)();
    // Bound keys are swallowed even on auto-repeat or with an empty action, so the focused widget
    // never sees them.
    return true;
}

} // namespace kv::widgets
