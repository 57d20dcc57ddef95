#pragma once
#include <QString>
#include <initializer_list>
#include <utility>

class QLineEdit;

namespace kv::widgets {

// Gives each edit its column's declared length as its maximum length, so a long text
// is cut as it is typed; a column without a limit leaves the edit as it is. Call once
// the form is set up: applyColumnWidths("Product", {{ui->AdvEdit2, "P_Name"}, ...}).
// Errors of the schema read throw DbError.
void applyColumnWidths(const QString &table, std::initializer_list<std::pair<QLineEdit *, const char *>> edits);
void applyColumnWidth(QLineEdit *edit, const QString &table, const QString &column);

} // namespace kv::widgets
