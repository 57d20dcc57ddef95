/*
 * Attaches regular-expression validators to line edits, each validator owned by its edit. Every
 * pattern also accepts empty and partial input such as "12." while typing.
 */
#include "catalogue/EditFields.h"
#include <QLineEdit>
#include <QRegularExpressionValidator>

namespace kv::catalogue::fields {

namespace {
void pattern(QLineEdit *e, const QString &re)
{
    e->setValidator(new QRegularExpressionValidator(QRegularExpression(re), e));
}
} // namespace

void money(QLineEdit *e)
{
    pattern(e, QStringLiteral("^\\d{0,13}(\\.\\d{0,4})?$"));
}

void whole(QLineEdit *e, int digits)
{
    pattern(e, QStringLiteral("^\\d{0,%1}$").arg(digits));
}

void rate(QLineEdit *e)
{
    pattern(e, QStringLiteral("^\\d{0,3}(\\.\\d{0,3})?$"));
}

void signedValue(QLineEdit *e)
{
    pattern(e, QStringLiteral("^-?\\d{0,13}(\\.\\d{0,3})?$"));
}

// Empty or non-numeric text gives 0, as QString::toInt does on failure.
int wholeValue(const QLineEdit *e)
{
    return e->text().trimmed().toInt();
}

} // namespace kv::catalogue::fields
