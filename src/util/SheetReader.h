#pragma once
#include <QString>
#include <QStringList>
#include <QVector>

class QIODevice;

namespace kv {

// One cell as the workbook holds it, before it becomes text.
struct SheetValue {
    enum Kind { Blank, Text, Number, Date, DateTime, Time, Boolean, Error };
    Kind kind = Blank;
    double number = 0;   // Number, Boolean; Date, DateTime and Time: the 1900-system serial
    QString text;        // Text; a date, date-time or time already written by the library
};

// The cells of the first worksheet of an Excel workbook, rows 1 to MaxRows and columns 1
// to MaxColumns, read at once when the file opens: ".xls" through libfreexl, ".xlsx"
// through zlib and QXmlStreamReader. The kind of file is told from its first bytes.
// Every cell is kept as the text valueText() writes, with its kind.
class SheetReader {
public:
    static constexpr int MaxRows = 65535;
    static constexpr int MaxColumns = 50;
    // A full sheet's cells as Excel writes them, about 48 bytes a cell, twice over: what
    // one part of an ".xlsx", and all the parts read together, may inflate to. The sizes
    // an archive declares are checked before anything is inflated and then held to, so a
    // small file that claims or holds hundreds of megabytes is refused at once. There is
    // no bound on the ratio: a sheet of one repeated text packs very tightly.
    static constexpr qint64 MaxInflatedBytes = 2LL * MaxRows * MaxColumns * 48;
    // An ".xls" is read whole into memory, and its sheets may declare as many cells as a
    // full sheet holds, before libfreexl opens it.
    static constexpr qint64 MaxXlsBytes = MaxInflatedBytes / 2;

    struct Limits {
        int rows = MaxRows;                   // rows past it are left out
        qint64 partBytes = MaxInflatedBytes;  // each part, inflated
        qint64 totalBytes = MaxInflatedBytes; // the parts read, inflated, in all
    };
    void setLimits(const Limits &limits) { m_limits = limits; }
    const Limits &limits() const { return m_limits; }

    // False with a short reason when the file cannot be read as a workbook, or one that
    // inflates past the bounds ("工作簿解压后过大").
    bool open(const QString &path, QString *error = nullptr);
    int rowCount() const { return int(m_rows.size()); }
    // The sheet has values in rows past the last one read.
    bool rowsLeftOut() const { return m_rowsLeftOut; }
    int columnCount() const;
    // 1-based row and column; "" outside the sheet.
    QString cell(int row, int column) const;
    SheetValue::Kind kind(int row, int column) const;
    // A number cell whose whole part has more than 15 digits: the sheet kept only the
    // first 15 of them.
    bool isLongNumber(int row, int column) const;

    // The texts of a row from column 1, or of a column from row 1, up to the first
    // empty (or blank) cell.
    QStringList rowTexts(int row) const;
    QStringList columnTexts(int column) const;

    // The one conversion of a cell to text: text as stored; a number with at most 15
    // significant digits, never in exponent form, without trailing zeros or point; a
    // date "yyyy-mm-dd", a date-time "yyyy-mm-dd hh:mm:ss", a time "hh:mm:ss"; a boolean
    // "TRUE" or "FALSE"; an error or a blank cell "".
    static QString valueText(const SheetValue &value);
    static QString numberText(double value);
    // A number as the imports accept one: a trimmed text of digits with at most one
    // point and an optional leading minus.
    static bool isNumberText(const QString &text);

private:
    struct Cell {
        QString text;
        SheetValue::Kind kind = SheetValue::Blank;
    };
    bool openXls(const QString &path, QString *error);
    bool openXlsx(const QString &path, QString *error);
    struct XlsxBook; // what the cells of a sheet refer to: shared texts, styles, date system
    struct XlsxCell;
    // The first worksheet's cells; false at a cell that cannot be read, brokenXml when
    // the part's XML ends broken.
    bool readXlsxSheet(QIODevice &part, const XlsxBook &book, bool &brokenXml);
    bool setXlsxCell(const XlsxCell &cell, const XlsxBook &book);
    void set(int row, int column, const SheetValue &value);
    void set(int row, int column, SheetValue::Kind kind, const QString &text); // text as valueText writes it
    const Cell *at(int row, int column) const;
    QVector<QVector<Cell>> m_rows;
    Limits m_limits;
    bool m_rowsLeftOut = false;
};

} // namespace kv
