#pragma once
#include <QString>
#include <exception>

class QWidget;

namespace kv::widgets {

// Shows a failure to the operator under the caption. A database error reads as its
// Chinese sentence, with the server's text as the box's detail, and is logged under
// kv.sql with its statement and SQLSTATE; text, when given, leads the message.
void showError(const std::exception &e, QWidget *parent, const QString &caption = QStringLiteral("系统信息"),
               const QString &text = {});

} // namespace kv::widgets
