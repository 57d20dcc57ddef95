#pragma once
#include "data/Tx.h"
#include "util/SheetReader.h"
#include <QDialog>
#include <QObject>
#include <QStringList>
#include <functional>

class QAbstractButton;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QStackedWidget;
class QTableWidget;

namespace kv::widgets {

// What the two sheet imports share: the workbook chosen through the file dialog, the
// mapping grid of fields to the sheet's column titles, and the run over the rows, each
// saved in a transaction of its own and reported in the memo.
class SheetImport : public QObject {
    Q_OBJECT
public:
    struct Widgets {
        QDialog *window = nullptr;
        QLineEdit *file = nullptr;     // read-only path
        QTableWidget *grid = nullptr;  // "数据库中的字段" | "Excel中的字段"
        QAbstractButton *importButton = nullptr;
        QList<QAbstractButton *> buttons; // off while the import runs
        QProgressBar *progress = nullptr;
        QPlainTextEdit *memo = nullptr;
        QStackedWidget *pages = nullptr;
    };
    SheetImport(const QStringList &fields, const Widgets &w);

    // The file dialog, then openFile(); nothing when the operator cancels.
    void chooseFile();
    // Reads the workbook, rebuilds the titles and maps every field whose name is a
    // title; on failure says why and keeps "导入" off. True when it opened.
    bool openFile(const QString &path);

    const SheetReader &sheet() const { return m_sheet; }
    // The reader's bounds for the files opened from now on.
    void setSheetLimits(const SheetReader::Limits &limits) { m_sheet.setLimits(limits); }
    // "无", then the titles of row 1 up to the first blank one; position k is column k.
    const QStringList &titles() const { return m_titles; }
    // The sheet column of a field; 0 for none.
    int column(int field) const { return m_columns.value(field); }
    void setColumn(int field, int column);
    // The cell of a field in a row; "" when the field is unmapped.
    QString cell(int row, int field) const;
    bool running() const { return m_running; }

    struct Tally {
        int succeeded = 0;
        int failed = 0;
    };
    // Rows 2, 3, … while the key field's trimmed cell is not empty (at most up to the
    // reader's last row): each row's body in a transaction of its own, then the memo line
    // "第<row>行：导入<what>：<name>成功" with the body's notes on the values it put in place
    // of cells, or "第<row>行：导入<what>：<name>失败，失败原因：<why>". A failing row is
    // rolled back and the run goes on. Rows the reader left out are named at the end.
    // While it runs the buttons but the stop button are off, the window repaints but takes
    // no other input, and the progress bar counts the rows; Esc, the stop button or closing
    // the window stop the run after the current row, and the memo says where.
    Tally run(int keyField, const QString &what, const std::function<QString(int row)> &name,
              const std::function<QStringList(data::Tx &, int row)> &body);
    // The button that stops a run; it stays on while the rows run.
    void setStopButton(QAbstractButton *button) { m_stopButton = button; }
    void requestStop() { m_stopRequested = m_running; }

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fillGrid();
    QStringList m_fields;
    Widgets m_w;
    SheetReader m_sheet;
    QStringList m_titles;
    QList<int> m_columns;
    bool m_running = false;
    bool m_stopRequested = false;
    QAbstractButton *m_stopButton = nullptr;
};

// The base of both import windows: once the form is set up, setUpImport() wires the
// file button (SpeedButton1), "退出" and "完成"; while the rows run, Esc and "退出" stop
// the run after the current row and leave the window open on its memo.
class SheetImportWindow : public QDialog {
    Q_OBJECT
public:
    // An import ran: the list behind is reopened.
    bool imported() const { return m_imported; }

public slots:
    void SpeedButton1Click(); // the file

protected:
    explicit SheetImportWindow(QWidget *parent) : QDialog(parent) {}
    void setUpImport(const QStringList &fields, const SheetImport::Widgets &w, QAbstractButton *exit,
                     QAbstractButton *done);
    SheetImport &sheetImport() { return *m_import; }
    // After the run: page 2.
    void finished();
    void reject() override;

private:
    SheetImport *m_import = nullptr;
    QStackedWidget *m_pages = nullptr;
    bool m_imported = false;
};

} // namespace kv::widgets
