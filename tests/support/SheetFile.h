#pragma once
#include <QString>
#include <QVariant>
#include <QVector>
#include <xlsxwriter.h>

namespace kv::test {

// Writes a one-sheet .xlsx: each value a cell of its row, a number for a double or an
// int, a string for a text, nothing for an invalid QVariant. False when it cannot.
inline bool writeSheet(const QString &path, const QVector<QVariantList> &rows)
{
    const QByteArray name = path.toLocal8Bit();
    lxw_workbook *wb = workbook_new(name.constData());
    if (!wb)
        return false;
    lxw_worksheet *ws = workbook_add_worksheet(wb, nullptr);
    for (int r = 0; r < rows.size(); ++r) {
        for (int c = 0; c < rows.at(r).size(); ++c) {
            const QVariant &v = rows.at(r).at(c);
            if (!v.isValid())
                continue;
            if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong)
                worksheet_write_number(ws, lxw_row_t(r), lxw_col_t(c), v.toDouble(), nullptr);
            else
                worksheet_write_string(ws, lxw_row_t(r), lxw_col_t(c), v.toString().toUtf8().constData(), nullptr);
        }
    }
    return workbook_close(wb) == LXW_NO_ERROR;
}

} // namespace kv::test
