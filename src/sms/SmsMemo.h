#pragma once

class QPlainTextEdit;
class QWidget;

namespace kv::sms {

// Selects characters of a memo's text.
void selectIn(QPlainTextEdit *memo, int position, int length);
// Applies the content rule to a memo: on a refusal shows it, selects the character and
// answers false.
bool passesContentRule(QPlainTextEdit *memo, QWidget *parent);

} // namespace kv::sms
