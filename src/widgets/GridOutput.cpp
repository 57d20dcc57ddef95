/*
 * Prints and exports a DataGrid. paintGrid lays the visible columns out as a bordered table on any
 * paged device, and it serves both the print preview and the PDF writer. exportGridXlsx writes the
 * same rows through libxlsxwriter, which is loaded on first use. Rows are streamed through the
 * model's forEachRow. A database error during that walk keeps the pages already painted, but it
 * discards a half-written sheet. printList and exportList are the window commands and do nothing
 * on an empty grid.
 */
#include "widgets/GridOutput.h"
#include "widgets/DataGrid.h"
#include "util/Dialogs.h"
#include "util/LazyLibrary.h"
#include "util/Money.h"
#include "data/DbError.h"
#include <QDir>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QtDebug>
#include <QFontMetrics>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTableView>
#include <xlsxwriter.h>

// libxlsxwriter is opened on the first export to a sheet.
#define XLSX(fn) KV_LAZY(KV_SONAME_XLSXWRITER, fn)

namespace kv::widgets {

using namespace kv::data;

void paintGrid(QPagedPaintDevice &device, DataGrid &grid, const QString &title)
{
    CursorModel &m = *grid.model();
    const QList<int> cols = grid.visibleColumns();

    QPainter p(&device);
    const QRect page(0, 0, device.width(), device.height());
    QFont body(QStringLiteral("Noto Sans CJK SC"));
    body.setPointSizeF(9);
    QFont head = body;
    head.setBold(true);
    QFont titleFont = body;
    titleFont.setPointSizeF(14);
    titleFont.setBold(true);

    p.setFont(body);
    // Rows are one and a half font lines high in device units, with a quarter of that as
    // horizontal padding inside each cell.
    const int lineH = QFontMetrics(body, &device).height() * 3 / 2;
    const int pad = lineH / 4;

    // The grid's own widths, scaled so the columns fill the page width.
    QVector<int> widths;
    int total = 0;
    for (int c : cols) {
        // A zero-width column counts as 1 so that it still gets a sliver of the page.
        widths << std::max(1, grid.view()->columnWidth(c));
        total += widths.back();
    }
    if (total > 0)
        for (int &w : widths)
            w = int(qint64(w) * page.width() / total);

    int y = 0;
    auto drawTitle = [&] {
        p.setFont(titleFont);
        const int h = QFontMetrics(titleFont, &device).height() * 2;
        p.drawText(QRect(0, y, page.width(), h), Qt::AlignCenter, title);
        y += h;
    };
    auto drawRow = [&](const QStringList &texts, bool header, const QVector<int> &align) {
        p.setFont(header ? head : body);
        int x = 0;
        for (int i = 0; i < texts.size(); ++i) {
            // Cells are indexed by position in the visible list, so texts and widths must have the
            // same length.
            const QRect cell(x, y, widths[i], lineH);
            p.drawRect(cell);
            p.drawText(cell.adjusted(pad, 0, -pad, 0), align.value(i, Qt::AlignLeft) | Qt::AlignVCenter | Qt::TextSingleLine,
                       texts[i]);
            x += widths[i];
        }
        y += lineH;
    };

    QStringList captions;
    QVector<int> align, headAlign;
    for (int c : cols) {
        captions << grid.columnCaption(c);
        const auto kind = m.columns()[c].kind;
        // Numeric kinds are right-aligned and check columns centred; headers are always centred.
        align << (kind == GridColumn::Money || kind == GridColumn::Number || kind == GridColumn::Points ? Qt::AlignRight
                  : kind == GridColumn::Check ? Qt::AlignHCenter : Qt::AlignLeft);
        headAlign << Qt::AlignHCenter;
    }
    if (!title.isEmpty())
        drawTitle();
    drawRow(captions, true, headAlign);
    try {
    m.forEachRow([&](const QStringList &fields) {
        // A row that would cross the bottom starts a new page, with the column titles repeated at
        // its top.
        if (y + lineH > page.height()) {
            device.newPage();
            y = 0;
            drawRow(captions, true, headAlign);
        }
        QStringList texts;
        for (int c : cols)
            texts << m.cellText(fields, c);
        drawRow(texts, false, align);
    });
    } catch (const DbError &e) {
        // The exception leaves forEachRow early; the painter is still ended below, so the rows
        // already drawn are kept.
        qWarning() << "list print:" << e.message(); // the pages so far stand
    }
    p.end();
}

void previewGrid(DataGrid &grid, const QString &title, QWidget *parent)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageMargins(QMarginsF(12, 12, 12, 12), QPageLayout::Millimeter);
    QPrintPreviewDialog dlg(&printer, parent);
    dlg.setObjectName(QStringLiteral("PrintPreview"));
    dlg.setWindowTitle(title);
    QObject::connect(&dlg, &QPrintPreviewDialog::paintRequested, &dlg,
                     [&grid, &title](QPrinter *pr) { paintGrid(*pr, grid, title); });
    ui::execModal(&dlg);
}

bool printGridToPdf(DataGrid &grid, const QString &title, const QString &path)
{
    QPdfWriter pdf(path);
    pdf.setPageSize(QPageSize(QPageSize::A4));
    pdf.setPageMargins(QMarginsF(12, 12, 12, 12), QPageLayout::Millimeter);
    pdf.setResolution(300);
    pdf.setTitle(title);
    paintGrid(pdf, grid, title);
    // Success is judged only by the file existing after painting.
    return QFile::exists(path);
}

QString withXlsxExtension(const QString &name)
{
    return name.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive) ? name : name + QStringLiteral(".xlsx");
}

bool exportGridXlsx(DataGrid &grid, const QString &path, QString *error)
{
    CursorModel &m = *grid.model();
    const QList<int> cols = grid.visibleColumns();
    QString missing;
    if (!lazy::open(KV_SONAME_XLSXWRITER, &missing)) {
        if (error)
            *error = missing;
        return false;
    }
    // Native separators, passed as UTF-8 bytes to the C library.
    const QByteArray file = QDir::toNativeSeparators(path).toUtf8();
    lxw_workbook *book = XLSX(workbook_new)(file.constData());
    if (!book) {
        if (error)
            *error = QStringLiteral("cannot create %1").arg(path);
        return false;
    }
    lxw_worksheet *sheet = XLSX(workbook_add_worksheet)(book, nullptr);
    lxw_format *bold = XLSX(workbook_add_format)(book);
    XLSX(format_set_bold)(bold);
    lxw_format *amount = XLSX(workbook_add_format)(book);
    XLSX(format_set_num_format)(amount, "0.00");

    for (int i = 0; i < cols.size(); ++i) {
        XLSX(worksheet_write_string)(sheet, 0, lxw_col_t(i), grid.columnCaption(cols[i]).toUtf8().constData(), bold);
        // worksheet_set_column takes character units: a 140-pixel column becomes 20, and a
        // 30-pixel one gets the minimum of 6.
        XLSX(worksheet_set_column)(sheet, lxw_col_t(i), lxw_col_t(i), std::max(6, grid.view()->columnWidth(cols[i]) / 7), nullptr);
    }
    lxw_row_t row = 0;
    QString readError;
    try {
    m.forEachRow([&](const QStringList &fields) {
        // Row 0 holds the titles, so the first data row is 1.
        ++row;
        for (int i = 0; i < cols.size(); ++i) {
            const int c = cols[i];
            const auto col = lxw_col_t(i);
            const QString raw = m.rawText(fields, c);
            // Each kind is written as its spreadsheet type. Empty numeric and text cells are left
            // blank rather than written as 0 or an empty string, and only Money gets the
            // two-decimal format.
            switch (m.columns()[c].kind) {
            case GridColumn::Check:
                XLSX(worksheet_write_boolean)(sheet, row, col, m.isChecked(fields, c), nullptr);
                break;
            case GridColumn::Money:
            case GridColumn::Number:
            case GridColumn::Points:
                // A spreadsheet keeps numbers as doubles; four decimals survive that.
                if (!raw.isEmpty())
                    XLSX(worksheet_write_number)(sheet, row, col, Money::fromText(raw).toString().toDouble(),
                                           m.columns()[c].kind == GridColumn::Money ? amount : nullptr);
                break;
            case GridColumn::Text:
                if (!raw.isEmpty())
                    XLSX(worksheet_write_string)(sheet, row, col, raw.toUtf8().constData(), nullptr);
                break;
            }
        }
    });
    } catch (const DbError &e) {
        readError = e.message();
    }
    // The workbook is closed even after a read error, which releases the file before it is
    // removed.
    const lxw_error rc = XLSX(workbook_close)(book);
    if (!readError.isEmpty()) {
        QFile::remove(path); // never leave half a list behind
        if (error)
            *error = readError;
        return false;
    }
    if (rc != LXW_NO_ERROR) {
        if (error)
            *error = QString::fromUtf8(XLSX(lxw_strerror)(rc));
        return false;
    }
    return true;
}

void printList(DataGrid &grid, const QString &title, QWidget *parent)
{
    if (grid.isEmpty())
        return;
    previewGrid(grid, title, parent);
}

QString proposedExportName(const QString &title)
{
    QString name = title.trimmed();
    // Characters not allowed in Windows file names become underscores, and a title that trims to
    // nothing gets the default name.
    static const QRegularExpression unsafe(QStringLiteral("[/\\\\:*?\"<>|]"));
    name.replace(unsafe, QStringLiteral("_"));
    if (name.isEmpty())
        name = QStringLiteral("导出");
    return QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)).filePath(name + QStringLiteral(".xlsx"));
}

void exportList(DataGrid &grid, const QString &title, QWidget *parent, const QString &done)
{
    if (grid.isEmpty())
        return;
    const QString name = ui::saveFileName(parent, QStringLiteral("导出"), proposedExportName(title),
                                          QStringLiteral("Excel 文件 (*.xlsx)"));
    if (name.isEmpty())
        return;
    QString error;
    // The chosen name gets .xlsx appended unless it already ends with it, so the dialog's filter
    // need not add it.
    if (!exportGridXlsx(grid, withXlsxExtension(name), &error)) {
        ui::message(error, ui::InfoCaption, ui::Icon::Warning, parent);
        return;
    }
    ui::message(done, ui::InfoCaption, ui::Icon::Information, parent);
}

} // namespace kv::widgets
