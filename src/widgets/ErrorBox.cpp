/*
 * Shows an exception to the operator. A database error is logged and shown as its user text with
 * its message as the detail; any other exception is shown as its what() text.
 */
#include "widgets/ErrorBox.h"
#include "data/DbError.h"
#include "util/Dialogs.h"

namespace kv::widgets {

void showError(const std::exception &e, QWidget *parent, const QString &caption, const QString &text)
{
    const auto *db = dynamic_cast<const data::DbError *>(&e);
    if (!db) {
        const QString what = QString::fromUtf8(e.what());
        ui::message(text.isEmpty() ? what : text + what, caption, ui::Icon::Critical, parent);
        return;
    }
    db->log();
    ui::message(text.isEmpty() ? db->userText() : text + db->userText(), db->message(), caption, ui::Icon::Critical,
                parent);
}

} // namespace kv::widgets
