#pragma once
#include "data/DbError.h"
#include "util/Captions.h"
#include <QString>
#include <exception>
#include <utility>

class QWidget;

namespace kv::widgets {

// Shows a failure to the operator under the caption. A database error reads as its
// Chinese sentence, with the server's text as the box's detail, and is logged under
// kv.sql with its statement and SQLSTATE; text, when given, leads the message.
void showError(const std::exception &e, QWidget *parent, const QString &caption = ui::InfoCaption,
               const QString &text = {});

// Runs the statements; a failure of type E (a database error unless told otherwise) is
// shown over the window as showError shows it. False after one, and the window goes on as
// it decides; any other exception passes through.
template <class E = data::DbError, class F> bool guarded(QWidget *parent, F &&f)
{
    try {
        std::forward<F>(f)();
        return true;
    } catch (const E &e) {
        showError(e, parent);
        return false;
    }
}

} // namespace kv::widgets
