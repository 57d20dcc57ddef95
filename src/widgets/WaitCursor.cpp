/*
 * Sets the override cursor on construction and pops it at most once, either in restore() or in the
 * destructor.
 */
#include "widgets/WaitCursor.h"
#include <QCursor>
#include <QGuiApplication>

namespace kv::widgets {

WaitCursor::WaitCursor()
{
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
}

WaitCursor::~WaitCursor()
{
    restore();
}

void WaitCursor::restore()
{
    if (!m_on)
        return;
    m_on = false;
    QGuiApplication::restoreOverrideCursor();
}

} // namespace kv::widgets
