/*
 * Sets each line edit's maximum length from the length data::ColumnWidths reports for its table
 * and column. A null edit, or a length of zero or less, leaves the edit unchanged.
 */
#include "widgets/ColumnEdits.h"
#include "data/ColumnWidths.h"
#include <QLineEdit>

namespace kv::widgets {

void applyColumnWidth(QLineEdit *edit, const QString &table, const QString &column)
{
    if (!edit)
        return;
    if (const int n = data::ColumnWidths::maxLength(table, column); n > 0)
        edit->setMaxLength(n);
}

void applyColumnWidths(const QString &table, std::initializer_list<std::pair<QLineEdit *, const char *>> edits)
{
    for (const auto &[edit, column] : edits)
        applyColumnWidth(edit, table, QString::fromLatin1(column));
}

} // namespace kv::widgets
