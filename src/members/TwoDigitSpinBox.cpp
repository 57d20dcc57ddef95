/*
 * A 1 to 31 spin box showing two digits, 7 as "07"; an emptied field is refilled with the minimum,
 * "01".
 */
#include "members/TwoDigitSpinBox.h"

namespace kv::members {

TwoDigitSpinBox::TwoDigitSpinBox(QWidget *parent) : QSpinBox(parent)
{
    setRange(1, 31);
    setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
}

QString TwoDigitSpinBox::textFromValue(int value) const
{
    return QString::number(value).rightJustified(2, u'0');
}

void TwoDigitSpinBox::fixup(QString &input) const
{
    if (input.trimmed().isEmpty())
        input = textFromValue(minimum());
}

} // namespace kv::members
