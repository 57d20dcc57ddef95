/*
 * Tests for SheetReader, which opens an .xls or .xlsx file and returns each cell as text, along
 * with its kind, a long-number flag, and row and column bounds. The .xls inputs are prebuilt
 * fixtures. The .xlsx inputs are built at test time in one of three ways: through libxlsxwriter,
 * as a stored zip written byte by byte, or as compressed parts from the SheetFile.h helpers. Each
 * test uses its own SheetReader, calls setLimits before open when a bound is being tested, and
 * then reads with 1-based rows and columns. A failed open must leave rowCount at 0 and set the
 * exact Chinese reason text.
 */
#include "util/SheetReader.h"
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include "SheetFile.h"
#include <xlsxwriter.h>
#include <zlib.h>

namespace kv {
namespace {

// Column A of the sheet, row by row, in both files (tests/util/fixtures/make_values_xls.py
// writes the .xls twin of what valuesXlsx() writes).
struct Row {
    // Label printed in failure messages only; text is the exact cell text expected from both
    // formats.
    const char *what;
    const char *text;
};
// Entry i is read back from row i + 1 of column A, so this order must match the writes at rows 0
// to 15 in valuesXlsx and the .xls fixture. RowsPastTheLastAreLeftOut also indexes this table. The
// long card as a number shows 15 significant digits: 6222021234567890123 rounds to 622202123456789
// followed by four zeros.
const Row kValues[] = {
    {"whole number", "1001"},
    {"fraction", "12.5"},
    {"small number", "0.0000001"},
    {"15 digits", "123456789012345"},
    {"long card as text", "6222021234567890123"},
    {"long card as number", "6222021234567890000"},
    {"built-in date", "2024-03-15"},
    {"custom date", "2024-03-15"},
    {"Chinese date", "2024-03-15"},
    {"date-time", "2024-03-15 08:30:05"},
    {"time", "12:00:00"},
    {"rich text", "张三"},
    {"text with spaces", " 空格 "},
    {"negative", "-3"},
    {"float noise", "0.3"},
    {"formatted blank", ""},
};

// KV_SOURCE_DIR is pasted into the literal at compile time, so fixtures are read from the source
// tree rather than the build tree.
QString fixture(const char *name)
{
    return QStringLiteral(KV_SOURCE_DIR "/tests/util/fixtures/") + QLatin1String(name);
}

// The .xlsx of kValues through libxlsxwriter, with the cells only .xlsx has below them.
QString valuesXlsx(const QTemporaryDir &dir)
{
    // The path is kept as local 8-bit bytes because libxlsxwriter takes a char path, and it is
    // converted back for the return value.
    const QByteArray path = dir.filePath("values.xlsx").toLocal8Bit();
    lxw_workbook *wb = workbook_new(path.constData());
    lxw_worksheet *ws = workbook_add_worksheet(wb, "数据");
    // A second, empty sheet, so the workbook holds more than one sheet and the values sit on the
    // first.
    workbook_add_worksheet(wb, "其他");
    // Each call adds a new format with its own number code; the workbook owns every format and
    // releases them at workbook_close.
    const auto fmt = [&](const char *code) {
        lxw_format *f = workbook_add_format(wb);
        format_set_num_format(f, code);
        return f;
    };
    // Set by index rather than by code string, so the cell carries only a built-in format id and
    // the reader must know it is a date, as the built-in date row expects.
    lxw_format *builtIn = workbook_add_format(wb);
    format_set_num_format_index(builtIn, 14);
    lxw_format *chinese = workbook_add_format(wb);
    format_set_num_format_index(chinese, 31); // yyyy"年"m"月"d"日" in Chinese Excel
    lxw_format *bold = workbook_add_format(wb);
    format_set_bold(bold);

    // lxw_datetime holds year, month, day, hour, minute, second.
    lxw_datetime day = {2024, 3, 15, 0, 0, 0};
    // libxlsxwriter rows are 0-based, so row 0 here is reader row 1.
    worksheet_write_number(ws, 0, 0, 1001, nullptr);
    worksheet_write_number(ws, 1, 0, 12.5, nullptr);
    worksheet_write_number(ws, 2, 0, 1e-7, nullptr);
    worksheet_write_number(ws, 3, 0, 123456789012345.0, nullptr);
    // The same digits are written as text here and as a number on the next line; only the number
    // is rounded to 15 significant digits and flagged as long.
    worksheet_write_string(ws, 4, 0, "6222021234567890123", nullptr);
    worksheet_write_number(ws, 5, 0, 6222021234567890123.0, nullptr);
    worksheet_write_datetime(ws, 6, 0, &day, builtIn);
    worksheet_write_datetime(ws, 7, 0, &day, fmt("yyyy/mm/dd"));
    worksheet_write_datetime(ws, 8, 0, &day, chinese);
    lxw_datetime at = {2024, 3, 15, 8, 30, 5};
    worksheet_write_datetime(ws, 9, 0, &at, fmt("yyyy-mm-dd hh:mm:ss"));
    // A date of all zeros makes a time-only value, and a format of hh:mm:ss is expected to give
    // 12:00:00.
    lxw_datetime noon = {0, 0, 0, 12, 0, 0};
    worksheet_write_datetime(ws, 10, 0, &noon, fmt("hh:mm:ss"));
    // Two runs, the first bold, which the reader must join into one text. The cast is needed
    // because the tuple's string field is not const.
    lxw_rich_string_tuple first = {bold, const_cast<char *>("张")};
    lxw_rich_string_tuple second = {nullptr, const_cast<char *>("三")};
    lxw_rich_string_tuple *runs[] = {&first, &second, nullptr};
    worksheet_write_rich_string(ws, 11, 0, runs, nullptr);
    worksheet_write_string(ws, 12, 0, " 空格 ", nullptr);
    worksheet_write_number(ws, 13, 0, -3, nullptr);
    // In double this sum is 0.30000000000000004; rounding to 15 significant digits gives the
    // expected 0.3.
    worksheet_write_number(ws, 14, 0, 0.1 + 0.2, nullptr);
    // A cell with a date format but no value must read as empty text.
    worksheet_write_blank(ws, 15, 0, fmt("yyyy/mm/dd"));

    // .xlsx only.
    worksheet_write_boolean(ws, 16, 0, 1, nullptr);
    worksheet_write_boolean(ws, 17, 0, 0, nullptr);
    // Rows 16 to 23 here are read as rows 17 to 24 in XlsxOnlyCells. The [$-804] prefix must be
    // skipped before the format is recognised as a date.
    worksheet_write_datetime(ws, 18, 0, &day, fmt("[$-804]yyyy\"年\"m\"月\""));
    lxw_datetime minutes = {0, 0, 0, 0, 12, 30};
    // Hour 0, minute 12, second 30, so the expected text is 00:12:30.
    worksheet_write_datetime(ws, 19, 0, &minutes, fmt("mm:ss"));
    worksheet_write_number(ws, 20, 0, 1234.5, fmt("#,##0.00_);[Red](#,##0.00)"));
    worksheet_write_number(ws, 21, 0, 1234.5, fmt("0.00E+00"));
    worksheet_write_datetime(ws, 22, 0, &at, fmt("上午/下午h\"时\"mm\"分\""));
    // The serial 45366.75 is 2024-03-15 plus three quarters of a day, which is 18:00.
    worksheet_write_number(ws, 23, 0, 45366.75, fmt("d-mmm-yy h:mm"));
    // EXPECT rather than ASSERT because gtest's fatal assertions only compile in functions
    // returning void.
    EXPECT_EQ(workbook_close(wb), LXW_NO_ERROR);
    return QString::fromLocal8Bit(path);
}

// A zip of stored entries, enough to hand-build a workbook part by part.
void writeZip(const QString &path, const QList<std::pair<QByteArray, QByteArray>> &entries)
{
    // out collects each local header and its data, and central collects the matching directory
    // entries, which are appended after all the data.
    QByteArray out, central;
    // ZIP fields are little-endian: u16 writes the low byte first, and u32 writes two u16 values,
    // low half first.
    const auto u16 = [](QByteArray &b, int v) { b.append(char(v & 0xff)).append(char((v >> 8) & 0xff)); };
    const auto u32 = [&](QByteArray &b, quint32 v) {
        u16(b, int(v & 0xffff));
        u16(b, int(v >> 16));
    };
    for (const auto &[name, data] : entries) {
        // The CRC is taken over the raw data; with method 0 (stored), the compressed and
        // uncompressed sizes are both the data size.
        const quint32 crc = crc32(0, reinterpret_cast<const Bytef *>(data.constData()), uInt(data.size()));
        // The offset of this local header, which the central entry must point back to.
        const quint32 offset = quint32(out.size());
        // Local header signature, then version 20, flags, method 0, time and date, all zero.
        u32(out, 0x04034b50);
        u16(out, 20), u16(out, 0), u16(out, 0), u16(out, 0), u16(out, 0);
        u32(out, crc), u32(out, quint32(data.size())), u32(out, quint32(data.size()));
        u16(out, int(name.size())), u16(out, 0);
        out += name + data;
        u32(central, 0x02014b50);
        // Central entry: version made by, version needed, flags, method 0, time and date.
        u16(central, 20), u16(central, 20), u16(central, 0), u16(central, 0), u16(central, 0), u16(central, 0);
        u32(central, crc), u32(central, quint32(data.size())), u32(central, quint32(data.size()));
        // Name length, extra length, comment length, disk number and internal attributes.
        u16(central, int(name.size())), u16(central, 0), u16(central, 0), u16(central, 0), u16(central, 0);
        // External attributes of 0, then the offset of the local header recorded above.
        u32(central, 0), u32(central, offset);
        central += name;
    }
    // The central directory starts where the last entry's data ends; the end record must give this
    // offset.
    const quint32 at = quint32(out.size());
    out += central;
    // End record: disk numbers, the entry count on this disk and in total, the directory size and
    // offset, and an empty comment.
    u32(out, 0x06054b50);
    u16(out, 0), u16(out, 0), u16(out, int(entries.size())), u16(out, int(entries.size()));
    u32(out, quint32(central.size())), u32(out, at), u16(out, 0);
    // A failed ASSERT here only returns from this helper; the calling test goes on and fails later
    // when it opens the file.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(out);
}

// A workbook of one sheet whose A1 holds the number as stored.
void writeOneNumber(const QString &path, const QByteArray &stored)
{
    // Bare parts with no namespaces: the stored text goes into <v> as it stands, with no t
    // attribute, so the reader must take it as a number.
    writeZip(path, {
        {"[Content_Types].xml", "<Types/>"},
        {"xl/workbook.xml", "<workbook xmlns:r=\"r\"><sheets><sheet name=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
        {"xl/_rels/workbook.xml.rels",
         "<Relationships><Relationship Id=\"rId1\" Type=\"worksheet\" Target=\"worksheets/sheet1.xml\"/></Relationships>"},
        {"xl/worksheets/sheet1.xml",
         "<worksheet><sheetData><row r=\"1\"><c r=\"A1\"><v>" + stored + "</v></c></row></sheetData></worksheet>"},
    });
}

// Inline strings, phonetic runs, error and formula cells, the 1904 date system, and a
// first sheet that is not the first part.
QString handBuiltXlsx(const QTemporaryDir &dir)
{
    const QString path = dir.filePath("hand.xlsx");
    // The workbook lists sheet 导入 first through rId7, whose target is absolute and names
    // sheet9.xml, so the reader must follow the sheet order and relationships rather than part
    // names. Shared strings and styles are found only through relationships with non-default
    // names. The styles give cellXfs 1, 2 and 3 the formats 164, 21 and 22, while cellStyleXfs
    // holds 14, which no cell should pick up. date1904 shifts every date serial.
    writeZip(path, {
        {"[Content_Types].xml", "<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>"},
        {"xl/workbook.xml",
         "<?xml version=\"1.0\"?><workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
         "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
         "<workbookPr date1904=\"1\"/><sheets><sheet name=\"导入\" sheetId=\"2\" r:id=\"rId7\"/>"
         "<sheet name=\"旧\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
        {"xl/_rels/workbook.xml.rels",
         "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
         "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
         "<Relationship Id=\"rId7\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" Target=\"/xl/worksheets/sheet9.xml\"/>"
         "<Relationship Id=\"rId3\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings\" Target=\"strings.xml\"/>"
         "<Relationship Id=\"rId4\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" Target=\"styles.xml\"/>"
         "</Relationships>"},
        {"xl/strings.xml",
         "<?xml version=\"1.0\"?><sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
         "<si><r><t>李</t></r><r><rPr><b/></rPr><t xml:space=\"preserve\">四 </t></r><rPh sb=\"0\" eb=\"1\"><t>li</t></rPh></si>"
         "</sst>"},
        {"xl/styles.xml",
         "<?xml version=\"1.0\"?><styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
         "<numFmts><numFmt numFmtId=\"164\" formatCode=\"yyyy&quot;年&quot;m&quot;月&quot;d&quot;日&quot;\"/></numFmts>"
         "<cellStyleXfs><xf numFmtId=\"14\"/></cellStyleXfs>"
         "<cellXfs><xf numFmtId=\"0\"/><xf numFmtId=\"164\"/><xf numFmtId=\"21\"/><xf numFmtId=\"22\"/></cellXfs>"
         "</styleSheet>"},
        {"xl/worksheets/sheet1.xml",
         "<?xml version=\"1.0\"?><worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
         "<sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>旧表</t></is></c></row></sheetData></worksheet>"},
        {"xl/worksheets/sheet9.xml",
         "<?xml version=\"1.0\"?><worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>"
         "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><r><t>王</t></r><r><t>五</t></r></is></c></row>"
         "<row r=\"2\"><c r=\"A2\" t=\"s\"><v>0</v></c></row>"
         "<row r=\"3\"><c r=\"A3\" t=\"e\"><f>1/0</f><v>#DIV/0!</v></c></row>"
         "<row r=\"4\"><c r=\"A4\" t=\"b\"><v>1</v></c></row>"
         "<row r=\"5\"><c r=\"A5\" s=\"1\"><v>43904</v></c></row>"
         "<row r=\"6\"><c r=\"A6\" s=\"2\"><v>0.75</v></c></row>"
         "<row r=\"7\"><c r=\"A7\" s=\"3\"><v>43904.5</v></c></row>"
         "<row r=\"8\"><c r=\"A8\" t=\"str\"><f>A1&amp;\"\"</f><v>王五</v></c></row>"
         "<row r=\"9\"><c r=\"A9\" s=\"1\"/><c r=\"B9\"><v>7</v></c></row>"
         "<row r=\"10\"><c r=\"C10\"><v>1E-3</v></c></row>"
         "</sheetData></worksheet>"},
    });
    return path;
}

// Concatenates cell the given number of times; zero times gives an empty array.
QByteArray repeated(const QByteArray &cell, int times)
{
    QByteArray out;
    for (int i = 0; i < times; ++i)
        out += cell;
    return out;
}

// A number cell of 15 digits is not long, the 19-digit one is, and the same 19 digits stored as
// text are neither long nor a number.
TEST(SheetReader, ValueTextsOfBothFormatsAgree)
{
    QTemporaryDir dir;
    // dir is declared first so the generated .xlsx outlives the loop that reads it.
    const QString files[] = {fixture("values.xls"), valuesXlsx(dir)};
    for (const QString &file : files) {
        SheetReader r;
        QString error;
        ASSERT_TRUE(r.open(file, &error)) << file.toStdString() << ": " << error.toStdString();
        int row = 1;
        for (const Row &v : kValues) {
            EXPECT_EQ(r.cell(row, 1), QString::fromUtf8(v.text)) << file.toStdString() << ", " << v.what;
            ++row;
        }
        EXPECT_EQ(r.kind(5, 1), SheetValue::Text);
        EXPECT_EQ(r.kind(6, 1), SheetValue::Number);
        EXPECT_FALSE(r.isLongNumber(4, 1)) << file.toStdString();
        EXPECT_FALSE(r.isLongNumber(5, 1)) << file.toStdString();
        EXPECT_TRUE(r.isLongNumber(6, 1)) << file.toStdString();
    }
}

TEST(SheetReader, XlsxOnlyCells)
{
    QTemporaryDir dir;
    SheetReader r;
    // The boolean and other .xlsx-only cells follow the kValues rows, starting at row 17.
    ASSERT_TRUE(r.open(valuesXlsx(dir)));
    const struct {
        int row;
        const char *text;
    } cases[] = {
        {17, "TRUE"},
        {18, "FALSE"},
        {19, "2024-03-15"},          // locale prefix and a Chinese custom format
        {20, "00:12:30"},           // mm:ss is minutes and seconds, not a month
        {21, "1234.5"},              // colours and padding do not make a date
        {22, "1234.5"},              // the exponent's E is no year
        {23, "08:30:05"},            // Chinese morning and afternoon
        {24, "2024-03-15 18:00:00"}, // month name and a time
    };
    for (const auto &c : cases)
        EXPECT_EQ(r.cell(c.row, 1), QString::fromUtf8(c.text)) << "row " << c.row;
    EXPECT_EQ(r.kind(17, 1), SheetValue::Boolean);
}

// The 1904 system counts from four years and a day later: the 1900-system serial 45366 (used in
// valuesXlsx) minus the 1462 days between the systems gives 43904, so A5 must still read
// 2024-03-15.
TEST(SheetReader, HandBuiltWorkbook)
{
    QTemporaryDir dir;
    SheetReader r;
    QString error;
    ASSERT_TRUE(r.open(handBuiltXlsx(dir), &error)) << error.toStdString();
    const struct {
        int row, column;
        const char *text;
    } cases[] = {
        {1, 1, "王五"},             // inline rich runs; the sheet first in the workbook, not sheet1
        {2, 1, "李四 "},            // shared rich text, phonetic run left out
        {3, 1, ""},                 // error
        {4, 1, "TRUE"},
        {5, 1, "2024-03-15"},       // 1904 system
        {6, 1, "18:00:00"},         // a time is the same in both systems
        {7, 1, "2024-03-15 12:00:00"},
        {8, 1, "王五"},             // formula text
        {9, 1, ""},                 // styled blank
        {9, 2, "7"},
        {10, 3, "0.001"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(r.cell(c.row, c.column), QString::fromUtf8(c.text)) << c.row << "," << c.column;
    // An error cell reads as empty text with the Blank kind, whatever text its <v> holds.
    EXPECT_EQ(r.kind(3, 1), SheetValue::Blank);
}

// Number cells as a sheet stores them: whatever their written form, the text is the one
// the number itself gives, the plain whole numbers most cells hold included.
TEST(SheetReader, StoredNumberFormsGiveTheNumbersText)
{
    // A null expected text marks a stored form that is not a number, for which open must fail.
    // 1234567890123456 keeps 15 significant digits, rounding up to 1234567890123460. -0 reads as
    // 0, and surrounding spaces, leading zeros, a trailing .0 and an exponent all give the plain
    // number.
    const struct {
        const char *stored, *text;
    } cases[] = {
        {"0", "0"}, {"-0", "0"}, {"007", "7"}, {"-42", "-42"}, {"123456789012345", "123456789012345"},
        {"1234567890123456", "1234567890123460"}, {" 12 ", "12"}, {"12.0", "12"}, {"1e3", "1000"},
        {"13800000001", "13800000001"}, {"-", nullptr}, {"1-2", nullptr},
    };
    for (const auto &c : cases) {
        // A fresh directory for each case, removed at the end of the iteration with its file.
        QTemporaryDir dir;
        const QString path = dir.filePath("n.xlsx");
        writeOneNumber(path, c.stored);
        SheetReader r;
        QString error;
        const bool opened = r.open(path, &error);
        if (!c.text) {
            EXPECT_FALSE(opened) << c.stored; // no number: the workbook is damaged
            continue;
        }
        ASSERT_TRUE(opened) << c.stored << ": " << error.toStdString();
        EXPECT_EQ(r.cell(1, 1), QString::fromLatin1(c.text)) << c.stored;
        EXPECT_EQ(r.kind(1, 1), SheetValue::Number) << c.stored;
    }
}

// Fractions as a sheet stores them: those already written as the number's own text are
// kept, every other form is written again; either way the text is the number's.
TEST(SheetReader, StoredFractionsGiveTheNumbersText)
{
    // Each stored form is compared against numberText of Qt's own parse of it, so the test holds
    // whether the reader keeps the stored text or reformats it.
    const char *const stored[] = {
        "500.5", "0.5", "-0.25", "0.0001", "0.0001234", "-0.000123", "0.00001234", "0.1000", "12.50", "00.5",
        "012.5", "1234567890123.45", "12345678901234.5", "123456789012345.6", "0.123456789012345",
        "0.1234567890123456", "0.0001234567890123", "99999999999999.9", "1.", ".5", "-.5", "1.5e3", "1.5 ",
        "0.30000000000000004", "3.0", "-0.0",
    };
    for (const char *text : stored) {
        QTemporaryDir dir;
        const QString path = dir.filePath("n.xlsx");
        writeOneNumber(path, text);
        SheetReader r;
        QString error;
        ASSERT_TRUE(r.open(path, &error)) << text << ": " << error.toStdString();
        bool ok = false;
        const double value = QString::fromLatin1(text).trimmed().toDouble(&ok);
        ASSERT_TRUE(ok) << text;
        EXPECT_EQ(r.cell(1, 1), SheetReader::numberText(value)) << text;
        EXPECT_EQ(r.kind(1, 1), SheetValue::Number) << text;
    }
}

// numberText never uses an exponent: 1e20 is written as 21 digits and 1e-7 with six zeros after
// the point. It keeps 15 significant digits, so one third gives fifteen threes, and the sum 0.1 +
// 0.2 gives 0.3.
TEST(SheetReader, NumberTextsInFull)
{
    const struct {
        double value;
        const char *text;
    } cases[] = {
        {1001, "1001"},
        {12.5, "12.5"},
        {1e-7, "0.0000001"},
        {-0.000123, "-0.000123"},
        {123456789012345.0, "123456789012345"},
        {1e20, "100000000000000000000"},
        {1.0 / 3, "0.333333333333333"},
        {0.1 + 0.2, "0.3"},
        {13800138000.0, "13800138000"},
        {-3, "-3"},
        {0, "0"},
        {123456.789, "123456.789"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SheetReader::numberText(c.value), QString::fromLatin1(c.text)) << c.text;
}

// By these cases, number text is an optional leading minus and digits with at most one point, with
// spaces allowed only around it. Exponents, a plus sign, grouping commas, inner spaces and
// non-ASCII digits are all refused.
TEST(SheetReader, NumberTextRule)
{
    const struct {
        const char *text;
        bool number;
    } cases[] = {
        {"12", true},     {" 12.5 ", true}, {"-3", true},   {".5", true},    {"0", true},
        {"1e5", false},   {"1.2.3", false}, {"", false},    {"-", false},    {"+5", false},
        {"1,000", false}, {"--1", false},   {"1-", false},  {"十", false},   {"12 3", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SheetReader::isNumberText(QString::fromUtf8(c.text)), c.number) << c.text;
}

TEST(SheetReader, TitlesAndColumnsStopAtTheFirstBlank)
{
    QTemporaryDir dir;
    const QByteArray path = dir.filePath("wide.xlsx").toLocal8Bit();
    lxw_workbook *wb = workbook_new(path.constData());
    lxw_worksheet *ws = workbook_add_worksheet(wb, nullptr);
    // Sixty header texts, 1 to 60. rowTexts must stop at MaxColumns, and the expected last text of
    // 50 holds only while MaxColumns is 50.
    for (int c = 0; c < 60; ++c)
        worksheet_write_string(ws, 0, lxw_col_t(c), QByteArray::number(c + 1).constData(), nullptr);
    worksheet_write_string(ws, 1, 0, "a", nullptr);
    worksheet_write_string(ws, 1, 1, "b", nullptr);
    // A text of spaces alone counts as blank, so row 2 stops after a and b even though d follows.
    worksheet_write_string(ws, 1, 2, "  ", nullptr);
    worksheet_write_string(ws, 1, 3, "d", nullptr);
    // Reader rows 3 to 5 get 2, 3 and 4. Row 6 is left empty, so column 1 reads 1, a, 2, 3, 4 and
    // stops before the 9 in row 7.
    for (int r = 2; r < 5; ++r)
        worksheet_write_number(ws, lxw_row_t(r), 0, r, nullptr);
    worksheet_write_number(ws, 6, 0, 9, nullptr);
    ASSERT_EQ(workbook_close(wb), LXW_NO_ERROR);

    SheetReader r;
    ASSERT_TRUE(r.open(QString::fromLocal8Bit(path)));
    EXPECT_EQ(r.rowTexts(1).size(), SheetReader::MaxColumns);
    EXPECT_EQ(r.rowTexts(1).last(), "50");
    EXPECT_EQ(r.cell(1, 51), ""); // never read
    EXPECT_EQ(r.rowTexts(2), QStringList({"a", "b"}));
    EXPECT_EQ(r.columnTexts(1), QStringList({"1", "a", "2", "3", "4"}));
}

TEST(SheetReader, RefusesWhatIsNoReadableWorkbook)
{
    QTemporaryDir dir;
    // The lambda returns the file name; it uses EXPECT because ASSERT cannot be used in a function
    // that returns a value.
    const auto write = [&](const char *name, const QByteArray &bytes) {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    };
    QFile good(valuesXlsx(dir));
    ASSERT_TRUE(good.open(QIODevice::ReadOnly));
    const QByteArray xlsx = good.readAll();
    QFile xls(fixture("values.xls"));
    ASSERT_TRUE(xls.open(QIODevice::ReadOnly));
    const QByteArray biff = xls.readAll();
    const QString encrypted = QStringLiteral("EncryptedPackage");
    // The compound-document signature, zero bytes up to 512 in all, then the UTF-16 name
    // EncryptedPackage, which should produce the password message rather than the damaged-workbook
    // one.
    const QByteArray ole = QByteArray::fromHex("d0cf11e0a1b11ae1") + QByteArray(504, '\0')
                           + QByteArray(reinterpret_cast<const char *>(encrypted.utf16()), encrypted.size() * 2);
    // A valid zip with no workbook part must be refused as not being an Excel workbook.
    writeZip(dir.filePath("letter.docx"), {{"[Content_Types].xml", "<Types/>"}, {"word/document.xml", "<w/>"}});

    const struct {
        QString path;
        const char *reason;
    } cases[] = {
        {write("text.xls", "not a workbook at all"), "文件不是Excel工作簿"},
        {write("empty.xlsx", ""), "文件不是Excel工作簿"},
        {dir.filePath("missing.xlsx"), "文件不存在或不能读取"},
        {write("cut.xlsx", xlsx.left(xlsx.size() / 2)), "工作簿已损坏，无法读取"},
        {write("cut.xls", biff.left(1200)), "工作簿已损坏，无法读取"},
        {write("locked.xlsx", ole), "工作簿设有密码保护，请在Excel中取消密码后再导入"},
        {dir.filePath("letter.docx"), "文件不是Excel工作簿"},
    };
    for (const auto &c : cases) {
        SheetReader r;
        QString error;
        EXPECT_FALSE(r.open(c.path, &error)) << c.path.toStdString();
        EXPECT_EQ(error, QString::fromUtf8(c.reason)) << c.path.toStdString();
        // Even a refused open must leave no rows behind.
        EXPECT_EQ(r.rowCount(), 0);
    }
}

TEST(SheetReader, RefusesAWorkbookThatInflatesPastItsBounds)
{
    QTemporaryDir dir;
    // About 1 MB of shared texts, inflated, in one body.
    const QByteArray text = "同一个很长的文本";
    // The text is 8 characters, 24 bytes in UTF-8; this many copies with their markup make a body
    // of about a megabyte.
    const qint64 perMb = (1 << 20) / (text.size() + 15);
    const QByteArray megabyte = repeated("<si><t>" + text + "</t></si>", int(perMb));
    // One shared text, 甲, and a sheet of three rows, each MaxColumns cells all pointing to it, so
    // row 3 reads 甲 whenever the open succeeds.
    const test::PackedPart shared = test::packedSharedTexts("甲", 1);
    const QByteArray row = repeated("<c t=\"s\"><v>0</v></c>", SheetReader::MaxColumns);
    const test::PackedPart sheet = test::packedSheetRows(row, 3);
    // Bounds just above this workbook: the sheet is its largest part.
    const auto size = [](const test::PackedPart &p) { return p.head.size() + p.body.size() * p.times + p.tail.size(); };
    // The per-part bound equals the sheet's inflated size exactly, so that sheet is at its bound
    // and one more row is past it.
    SheetReader::Limits perPart;
    perPart.partBytes = size(sheet);
    SheetReader::Limits small = perPart;
    // The total bound is 100 bytes plus the inflated sizes of every xl/ part in this workbook; 20
    // shared texts instead of one push the total past it.
    small.totalBytes = 100;
    for (const test::PackedPart &p : test::packedWorkbook(shared, sheet))
        small.totalBytes += p.name.startsWith("xl/") ? size(p) : 0;
    SheetReader::Limits fewRows;
    // Five rows of 50 columns allow 250 cells, so 250 shared texts are read and 251 are refused.
    fewRows.rows = 5;

    // 490 copies of the megabyte body inflate to about 490 MB. The lying copy declares only 1 MiB,
    // so the reader must count the bytes it actually inflates rather than trust the header.
    const test::PackedPart bomb = {"xl/sharedStrings.xml", "<sst " + test::kMain + ">", megabyte, 490, "</sst>"};
    test::PackedPart lyingBomb = bomb;
    lyingBomb.declared = 1 << 20;
    using test::packedWorkbook, test::packedSharedTexts, test::packedSheetRows;
    const struct {
        const char *what;
        QList<test::PackedPart> parts;
        SheetReader::Limits limits;
        const char *reason; // "" when it reads
    } cases[] = {
        {"490 MB of shared texts, declared", packedWorkbook(bomb, sheet), {}, "工作簿解压后过大"},
        {"490 MB of shared texts declared as 1 MB", packedWorkbook(lyingBomb, sheet), {}, "工作簿解压后过大"},
        {"a sheet that inflates past what it declares",
         packedWorkbook(shared, packedSheetRows("<c><v>1</v></c>", 1000, {}, 200)), {}, "工作簿解压后过大"},
        {"a part at its bound", packedWorkbook(shared, sheet), small, ""},
        {"a part past its bound", packedWorkbook(shared, packedSheetRows(row, 4)), perPart, "工作簿解压后过大"},
        {"parts past the bound in all", packedWorkbook(packedSharedTexts("甲", 20), sheet), small, "工作簿解压后过大"},
        {"as many shared texts as cells", packedWorkbook(packedSharedTexts("甲", 5 * 50), sheet), fewRows, ""},
        {"more shared texts than cells", packedWorkbook(packedSharedTexts("甲", 5 * 50 + 1), sheet), fewRows,
         "工作簿解压后过大"},
    };
    int n = 0;
    for (const auto &c : cases) {
        const QString path = dir.filePath(QStringLiteral("bomb%1.xlsx").arg(++n));
        ASSERT_TRUE(test::writePackedZip(path, c.parts));
        // Each bomb stays below 2 MiB on disk, since the refusals must come from the inflated
        // size, not the file size.
        EXPECT_LT(QFile(path).size(), 2 << 20) << c.what;
        SheetReader r;
        // Limits are set before open; a default Limits leaves the reader's own bounds.
        r.setLimits(c.limits);
        QString error;
        const bool read = r.open(path, &error);
        EXPECT_EQ(error, QString::fromUtf8(c.reason)) << c.what;
        // An empty reason means the open must succeed.
        EXPECT_EQ(read, !*c.reason) << c.what;
        EXPECT_EQ(r.rowCount(), read ? 3 : 0) << c.what;
        if (read) {
            EXPECT_EQ(r.cell(3, 1), "甲") << c.what;
        }
    }
}

// No bound on the ratio: a sheet of one text packs more than 200 to one and is read. The
// full 65,535 x 50 sheet of it is in the sheet benchmark.
TEST(SheetReader, ReadsASheetOfOneRepeatedText)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("same.xlsx");
    const int rows = 2000;
    // This call supplies only the sheet's head, tail and count of 20; the body is replaced on the
    // next line with 100 rows of MaxColumns cells, giving 2000 rows in all.
    test::PackedPart sheet = test::packedSheetRows({}, 20);
    sheet.body = repeated("<row>" + repeated("<c t=\"s\"><v>0</v></c>", SheetReader::MaxColumns) + "</row>", rows / 20);
    ASSERT_TRUE(test::writePackedZip(path, test::packedWorkbook(test::packedSharedTexts("同一文本", 1), sheet)));
    // The inflated sheet exceeds 200 times the file size, yet the open must succeed.
    EXPECT_GT(sheet.body.size() * sheet.times, QFile(path).size() * 200);
    SheetReader r;
    QString error;
    ASSERT_TRUE(r.open(path, &error)) << error.toStdString();
    EXPECT_EQ(r.rowCount(), rows);
    EXPECT_EQ(r.columnCount(), SheetReader::MaxColumns);
    EXPECT_EQ(r.cell(rows, SheetReader::MaxColumns), "同一文本");
}

TEST(SheetReader, RowsPastTheLastAreLeftOut)
{
    QTemporaryDir dir;
    SheetReader::Limits three;
    three.rows = 3;
    const struct {
        const char *what;
        qint64 rows;
        QByteArray after; // past the repeated rows
        SheetReader::Limits limits;
        bool leftOut;
    } cases[] = {
        {"65,535 rows", SheetReader::MaxRows, {}, {}, false},
        {"a value in row 65,536", SheetReader::MaxRows, "<row><c><v>2</v></c></row>", {}, true},
        {"row 65,536 only formatted", SheetReader::MaxRows, "<row><c s=\"1\"/></row>", {}, false},
        {"a value in column 60 of row 65,536", SheetReader::MaxRows, "<row><c r=\"BH65536\"><v>2</v></c></row>", {}, false},
        {"four rows read to three", 4, {}, three, true},
    };
    int n = 0;
    for (const auto &c : cases) {
        const QString path = dir.filePath(QStringLiteral("rows%1.xlsx").arg(++n));
        const auto sheet = test::packedSheetRows("<c><v>1</v></c>", c.rows, c.after);
        ASSERT_TRUE(test::writePackedZip(path, test::packedWorkbook(test::packedSharedTexts("甲", 1), sheet)));
        SheetReader r;
        r.setLimits(c.limits);
        ASSERT_TRUE(r.open(path)) << c.what;
        // The expected count is the smaller of the row bound and the rows written.
        EXPECT_EQ(r.rowCount(), c.limits.rows < c.rows ? c.limits.rows : c.rows) << c.what;
        EXPECT_EQ(r.cell(r.rowCount(), 1), "1") << c.what;
        EXPECT_EQ(r.rowsLeftOut(), c.leftOut) << c.what;
    }
    // Both formats, read to fewer rows than they hold.
    for (const QString &file : {fixture("values.xls"), valuesXlsx(dir)}) {
        // Both files hold more rows than 5 or 12 (16 in the .xls, 24 in the .xlsx), so each read
        // is cut short and flags rows left out, and the last row kept matches kValues.
        for (const int rows : {5, 12}) {
            SheetReader r;
            SheetReader::Limits limits;
            limits.rows = rows;
            r.setLimits(limits);
            ASSERT_TRUE(r.open(file)) << file.toStdString();
            EXPECT_EQ(r.rowCount(), rows) << file.toStdString();
            EXPECT_EQ(r.cell(rows, 1), QString::fromUtf8(kValues[rows - 1].text)) << file.toStdString();
            EXPECT_TRUE(r.rowsLeftOut()) << file.toStdString() << " " << rows;
        }
    }
}


// An .xls is bounded before libfreexl opens it, which would allocate every cell its
// sheets declare: a 5.6 KB file declaring 65,536 × 256 cells is refused as too large.
// A text libfreexl reads by chance (over 8,000 characters) is refused naming its cell, the
// same on every try; one that runs over a continuation record within that is read whole.
TEST(SheetReader, AnXlsIsBoundedAndItsLongTextsReadOrNamed)
{
    {
        SheetReader r;
        QString error;
        // This fixture declares the full grid, and it must be refused as too large before any
        // cells are allocated.
        EXPECT_FALSE(r.open(fixture("declared_full.xls"), &error));
        EXPECT_EQ(error, "工作簿解压后过大");
    }
    {
        SheetReader r;
        QString error;
        ASSERT_TRUE(r.open(fixture("wide_text.xls"), &error)) << error.toStdString();
        EXPECT_EQ(r.cell(1, 1), "编号");
        EXPECT_EQ(r.cell(1, 2), "7");
        // An 8,000-character text, 7999 copies of 中 and then 尾, is read whole.
        EXPECT_EQ(r.cell(2, 2), QString(7999, u'中') + u'尾');
    }
    // Three passes check that each refusal gives the same message on every try.
    for (int i = 0; i < 3; ++i) {
        struct Case {
            const char *file;
            const char *error;
        } cases[] = {
            {"long_wide_text.xls", "单元格B2的文字过长（16001个字），无法读取，请在Excel中缩短后再导入"},
            {"long_text.xls", "单元格B2的文字过长（24000个字），无法读取，请在Excel中缩短后再导入"},
            {"long_text_second_sheet.xls", "工作簿中有文字过长（9000个字）的单元格，无法读取，请在Excel中缩短后再导入"},
        };
        for (const Case &c : cases) {
            SheetReader r;
            QString error;
            EXPECT_FALSE(r.open(fixture(c.file), &error)) << c.file;
            EXPECT_EQ(error, QString::fromUtf8(c.error)) << c.file;
        }
    }
    {
        // A file past the size bound is refused before it is read.
        QTemporaryDir dir;
        QFile f(dir.filePath("huge.xls"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        QFile values(fixture("values.xls"));
        ASSERT_TRUE(values.open(QIODevice::ReadOnly));
        f.write(values.readAll());
        // Resizing pads the copied .xls past MaxXlsBytes, so the size check alone must refuse it,
        // with the same too-large reason as an inflation bound.
        ASSERT_TRUE(f.resize(SheetReader::MaxXlsBytes + 1));
        f.close();
        SheetReader r;
        QString error;
        EXPECT_FALSE(r.open(f.fileName(), &error));
        EXPECT_EQ(error, "工作簿解压后过大");
    }
}

} // namespace
} // namespace kv
