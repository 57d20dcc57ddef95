/*
 * Drives a spreadsheet import. The operator picks a workbook, maps each database field to a title
 * in the sheet's first row through a combo box in the grid, and run() then saves the data rows,
 * one transaction per row, logging each outcome in the memo. The grid and cell() share m_titles
 * and m_columns: sheet column k is title k, and 0 means unmapped. While run() works, an
 * application-wide event filter swallows input to the window except the stop button.
 */
#include "widgets/SheetImport.h"
#include "data/DbError.h"
#include "data/SavePattern.h"
#include "util/Dialogs.h"
#include "widgets/WaitCursor.h"
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QEvent>
#include <QKeyEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QStackedWidget>
#include <QTableWidget>

namespace kv::widgets {

SheetImport::SheetImport(const QStringList &fields, const Widgets &w)
    : QObject(w.window), m_fields(fields), m_w(w), m_titles({QStringLiteral("无")})
{
    for (int i = 0; i < m_fields.size(); ++i)
        m_columns.append(0);
    m_w.file->setReadOnly(true);
    m_w.importButton->setEnabled(false);
    if (m_w.progress) {
        m_w.progress->setRange(0, 1);
        m_w.progress->setValue(0);
    }
    QTableWidget *g = m_w.grid;
    g->setColumnCount(2);
    g->setRowCount(int(m_fields.size()));
    g->setHorizontalHeaderLabels({QStringLiteral("数据库中的字段"), QStringLiteral("Excel中的字段")});
    g->verticalHeader()->hide();
    g->horizontalHeader()->setStretchLastSection(true);
    for (int r = 0; r < m_fields.size(); ++r) {
        auto *item = new QTableWidgetItem(m_fields.at(r));
        item->setFlags(Qt::ItemIsEnabled);
        g->setItem(r, 0, item);
        auto *box = new QComboBox(g);
        box->setObjectName(QStringLiteral("Field%1").arg(r));
        g->setCellWidget(r, 1, box);
        // activated fires on the operator's choice, so the chosen combo index becomes that field's
        // column directly.
        connect(box, &QComboBox::activated, this, [this, r](int index) { setColumn(r, index); });
    }
    fillGrid();
}

void SheetImport::fillGrid()
{
    for (int r = 0; r < m_fields.size(); ++r) {
        auto *box = static_cast<QComboBox *>(m_w.grid->cellWidget(r, 1));
        const QSignalBlocker block(box);
        box->clear();
        box->addItems(m_titles);
        box->setCurrentIndex(m_columns.at(r) > 0 ? m_columns.at(r) : -1); // unmapped: an empty cell
    }
}

void SheetImport::setColumn(int field, int column)
{
    if (field < 0 || field >= m_columns.size())
        return;
    // An out-of-range choice falls back to 0, as does index 0, the "无" entry.
    m_columns[field] = column > 0 && column < m_titles.size() ? column : 0;
}

QString SheetImport::cell(int row, int field) const
{
    const int c = column(field);
    return c > 0 ? m_sheet.cell(row, c) : QString();
}

void SheetImport::chooseFile()
{
    const QString path = ui::openFileName(m_w.window, QString(), QString(), QStringLiteral("*.xls;*.xlsx (*.xls *.xlsx)"));
    if (!path.isEmpty())
        openFile(path);
}

bool SheetImport::openFile(const QString &path)
{
    m_w.file->setText(path);
    WaitCursor wait;
    QString error;
    const bool ok = m_sheet.open(path, &error);
    wait.restore();
    // A failed open leaves only "无", so every field ends up unmapped.
    m_titles = QStringList({QStringLiteral("无")}) + (ok ? m_sheet.rowTexts(1) : QStringList());
    for (int r = 0; r < m_fields.size(); ++r)
        m_columns[r] = std::max(0, int(m_titles.indexOf(m_fields.at(r), 1)));
    fillGrid();
    m_w.importButton->setEnabled(ok);
    if (!ok)
        ui::message(QStringLiteral("打开EXCEL失败,错误信息:") + error, ui::HintCaption, ui::Icon::Critical,
                    m_w.window);
    return ok;
}

bool SheetImport::eventFilter(QObject *watched, QEvent *event)
{
    // While the rows run the window repaints but takes no input and cannot close.
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::Close: {
        auto *w = qobject_cast<QWidget *>(watched);
        // The filter sits on the whole application, so events for widgets outside this window pass
        // untouched.
        if (!w || (w != m_w.window && !m_w.window->isAncestorOf(w)))
            break;
        // Only the stop button's clicks get through; Esc and closing ask for the stop.
        const bool mouse = event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease;
        // Only presses and releases reach the stop button; a double click on it is still
        // swallowed.
        if (mouse && w == m_stopButton)
            break;
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape)
            requestStop();
        if (event->type() == QEvent::Close) {
            requestStop();
            event->ignore(); // a close event left accepted would still close the window
        }
        return true;
    }
    default: break;
    }
    return QObject::eventFilter(watched, event);
}

SheetImport::Tally SheetImport::run(int keyField, const QString &what, const std::function<QString(int)> &name,
                                    const std::function<QStringList(data::Tx &, int)> &body)
{
    const auto key = [&](int row) { return cell(row, keyField).trimmed(); };
    // Row 1 holds the titles; last grows while the next row lies within the reader's rows and has
    // a key. With keys in rows 2 to 5 and row 6 blank, last is 5 and total is 4.
    int last = 1;
    while (last < m_sheet.rowCount() && !key(last + 1).isEmpty())
        ++last;
    const int total = last - 1;

    m_running = true;
    m_stopRequested = false;
    // Only buttons that were on are remembered, so buttons already off stay off afterwards.
    QList<QAbstractButton *> wereOn;
    for (QAbstractButton *b : m_w.buttons + QList<QAbstractButton *>{m_w.importButton}) {
        if (b != m_stopButton && b->isEnabled()) {
            wereOn << b;
            b->setEnabled(false);
        }
    }
    // Installed on qApp, so events sent to any widget, including the window's children, pass
    // through eventFilter().
    qApp->installEventFilter(this);
    WaitCursor wait;
    if (m_w.progress) {
        // The range is at least 1, because a 0-to-0 range makes QProgressBar show a busy
        // indicator.
        m_w.progress->setRange(0, std::max(total, 1));
        m_w.progress->setValue(0);
    }
    m_w.memo->clear();
    m_w.memo->appendPlainText(QStringLiteral("开始导入数据"));

    Tally t;
    bool stopped = false;
    for (int row = 2; row <= last; ++row) {
        const QString n = name(row);
        const QString at = QStringLiteral("第%1行：").arg(row);
        QStringList notes;
        const data::SaveOutcome o = data::saveInTransaction([&](data::Tx &tx) {
            notes.clear();
            try {
                notes = body(tx, row);
            } catch (const data::DbError &e) {
                // The memo reads the kind of failure with the database's own text.
                e.log();
                // The DbError becomes a refusal, so the row ends as a failure whose text is the
                // error's user text with the message's first line in brackets.
                throw data::SaveRefused(e.userText() + QStringLiteral("（") + e.message().section(u'\n', 0, 0) + QStringLiteral("）"));
            }
        });
        if (o.saved()) {
            ++t.succeeded;
            const QString noted = notes.isEmpty() ? QString() : QStringLiteral("（") + notes.join(u'；') + QStringLiteral("）");
            m_w.memo->appendPlainText(at + QStringLiteral("导入%1：%2成功").arg(what, n) + noted);
        } else {
            ++t.failed;
            m_w.memo->appendPlainText(at + QStringLiteral("导入%1：%2失败，失败原因：%3").arg(what, n, o.text));
        }
        if (m_w.progress)
            m_w.progress->setValue(row - 1);
        // Lets the window repaint, and lets Esc, the stop button or a close reach eventFilter()
        // and requestStop().
        QApplication::processEvents();
        // A stop asked during the last row changes nothing, as no rows are left.
        if (m_stopRequested && row < last) {
            m_w.memo->appendPlainText(QStringLiteral("导入已中止，第%1行起未导入").arg(row + 1));
            stopped = true;
            break;
        }
    }
    // This is reported only when the run ended at the reader's row limit and the reader says it
    // dropped rows.
    if (!stopped && last == m_sheet.limits().rows && m_sheet.rowsLeftOut())
        m_w.memo->appendPlainText(QStringLiteral("第%1行起未导入").arg(last + 1));

    wait.restore();
    QApplication::processEvents(); // input that came meanwhile is dropped
    qApp->removeEventFilter(this);
    for (QAbstractButton *b : wereOn)
        b->setEnabled(true);
    m_running = false;
    m_stopRequested = false;
    return t;
}

void SheetImportWindow::setUpImport(const QStringList &fields, const SheetImport::Widgets &w, QAbstractButton *exit,
                                    QAbstractButton *done)
{
    m_import = new SheetImport(fields, w);
    // The exit button doubles as the stop button, so its clicks get through during a run and land
    // in reject().
    m_import->setStopButton(exit);
    m_pages = w.pages;
    m_pages->setCurrentIndex(0);
    connect(w.buttons.value(0), &QAbstractButton::clicked, this, &SheetImportWindow::SpeedButton1Click);
    connect(exit, &QAbstractButton::clicked, this, &QDialog::reject);
    connect(done, &QAbstractButton::clicked, this, &QDialog::accept);
}

void SheetImportWindow::SpeedButton1Click()
{
    m_import->chooseFile();
}

void SheetImportWindow::finished()
{
    m_imported = true;
    m_pages->setCurrentIndex(1);
}

void SheetImportWindow::reject()
{
    // During a run, Esc or exit only asks the run to stop; the window stays open.
    if (m_import->running())
        m_import->requestStop();
    else
        QDialog::reject();
}

} // namespace kv::widgets
