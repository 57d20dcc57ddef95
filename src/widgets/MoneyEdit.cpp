/*
 * Sets up the amount edit and moves values between its text and Money, writing two decimals and
 * putting back "0.00" when the text is left blank.
 */
#include "widgets/MoneyEdit.h"
#include <QRegularExpressionValidator>

namespace kv::widgets {

MoneyEdit::MoneyEdit(QWidget *parent) : QLineEdit(parent)
{
    // No sign can be typed, and empty text or "12." still match.
    setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("^\\d{0,13}(\\.\\d{0,2})?$")), this));
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setText(QStringLiteral("0.00"));
}

Money MoneyEdit::value() const
{
    return Money::fromText(text());
}

void MoneyEdit::setValue(Money m)
{
    setText(m.toString(2));
}

void MoneyEdit::normalise()
{
    if (text().trimmed().isEmpty())
        setValue(Money());
}

} // namespace kv::widgets
