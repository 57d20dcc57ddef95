#pragma once
#include <QString>
#include <QStringList>
#include <QVector>

namespace kv {

// The cells of the first worksheet of an Excel workbook, read at once: ".xls" through
// libfreexl, ".xlsx" through zlib and QXmlStreamReader. Every cell comes as text;
// numbers are written as the sheet shows an integer (13800138000, never 1.38E+10).
class SheetReader {
public:
    // False with the reason when the file cannot be read as a workbook.
    bool open(const QString &path, QString *error = nullptr);
    int rowCount() const { return int(m_rows.size()); }
    int columnCount() const;
    // 1-based row and column; "" outside the sheet.
    QString cell(int row, int column) const;

    // A number's text: whole numbers as their digits, others as the shortest decimal.
    static QString numberText(double value);

private:
    bool openXls(const QString &path, QString *error);
    bool openXlsx(const QString &path, QString *error);
    void set(int row, int column, const QString &text);
    QVector<QStringList> m_rows;
};

} // namespace kv
