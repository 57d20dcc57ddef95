#pragma once
#include <QString>

class QPagedPaintDevice;
class QWidget;

namespace kv::widgets {

class DataGrid;

// Printing and export of a list: the grid's visible columns in their order and all of
// its rows.

// Paints the list with one title line above it (none for an empty title), the column
// titles repeated on every page.
void paintGrid(QPagedPaintDevice &device, DataGrid &grid, const QString &title);
// The print preview (a modal window through the dialog seam), printing from there.
void previewGrid(DataGrid &grid, const QString &title, QWidget *parent = nullptr);
// The same pages as a PDF file; false when the file cannot be written.
bool printGridToPdf(DataGrid &grid, const QString &title, const QString &path);

// The file name with ".xlsx" added unless it already ends with it.
QString withXlsxExtension(const QString &name);
// Writes the list as a worksheet: the column titles, then one line per row; amounts as
// numbers. False with the reason when the file cannot be written.
bool exportGridXlsx(DataGrid &grid, const QString &path, QString *error = nullptr);

// The list commands of every window: nothing on an empty list; print shows the preview;
// export asks for the file name, writes it and says so ("导出完成！" unless the window
// has its own words).
void printList(DataGrid &grid, const QString &title, QWidget *parent);
// The export proposes the list's title as the file name in the user's documents folder.
void exportList(DataGrid &grid, const QString &title, QWidget *parent,
                const QString &done = QStringLiteral("导出完成！"));
QString proposedExportName(const QString &title);

} // namespace kv::widgets
