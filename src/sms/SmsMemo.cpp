/*
 * Ties a memo editor to the content rule: a refusal is shown, focus returns to the memo and the
 * refused character is selected.
 */
#include "sms/SmsMemo.h"
#include "sms/SmsText.h"
#include "util/Dialogs.h"
#include <QPlainTextEdit>

namespace kv::sms {

void selectIn(QPlainTextEdit *memo, int position, int length)
{
    QTextCursor c = memo->textCursor();
    c.setPosition(position);
    c.setPosition(position + length, QTextCursor::KeepAnchor);
    memo->setTextCursor(c);
}

bool passesContentRule(QPlainTextEdit *memo, QWidget *parent)
{
    const std::optional<ContentRefusal> r = contentRule(memo->toPlainText());
    if (!r)
        return true;
    ui::message(r->text, ui::InfoCaption, ui::Icon::Information, parent);
    memo->setFocus();
    // A negative position names no character, so nothing is selected.
    if (r->position >= 0)
        selectIn(memo, r->position, 1);
    return false;
}

} // namespace kv::sms
