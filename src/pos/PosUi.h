#pragma once
#include "data/DbError.h"
#include "widgets/ErrorBox.h"
#include <QGuiApplication>

class QWidget;

// What the till's windows share around their statements.
namespace kv::pos {

// The hourglass while a statement or a save runs.
struct WaitCursor {
    WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
};

// Runs the statements; a database error is shown over the window. False after one.
template <class F> bool guarded(QWidget *parent, F &&f)
{
    try {
        f();
        return true;
    } catch (const data::DbError &e) {
        widgets::showError(e, parent);
        return false;
    }
}

} // namespace kv::pos
