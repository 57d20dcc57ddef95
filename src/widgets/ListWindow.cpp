/*
 * A list window with six commands above a DataGrid and a status label. Each command can be reached
 * from a toolbar button, the grid's context menu and an unmodified function key, and all three are
 * dispatched through runCommand. A form can replace the default grid by putting its own grid named
 * DBGridEh1 in setBody, and the wiring then moves to that grid. The helpers re-run the grid's last
 * query and restore the selection after an edit or delete. done() saves the column layout once on
 * close.
 */
#include "widgets/ListWindow.h"
#include "data/DbError.h"
#include "widgets/RunSave.h"
#include "util/Dialogs.h"
#include "widgets/DataGrid.h"
#include "widgets/EditorDialog.h"
#include "widgets/GridOutput.h"
#include "util/Settings.h"
#include "widgets/TF_SeTtitle.h"
#include "widgets/WaitCursor.h"
#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtDebug>

namespace kv::widgets {

using namespace kv::data;

namespace {
struct CommandInfo {
    const char *object;
    const char *caption;
    Qt::Key key;
};
// Indexed by Command, so its order must match the enum's.
const CommandInfo kCommands[ListWindow::CommandCount] = {
    {"AddButton", "增加", Qt::Key_F2},    {"EditButton", "修改", Qt::Key_F3},
    {"DeleteButton", "删除", Qt::Key_F4}, {"PrintButton", "打印", Qt::Key_F5},
    {"ExportButton", "导出", Qt::Key_F6}, {"ImportButton", "导入", Qt::Key_F7},
};
} // namespace

ListWindow::ListWindow(const QString &name, const QString &title, QWidget *parent) : QDialog(parent)
{
    setObjectName(name);
    setWindowTitle(title);
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    resize(900, 560);

    auto *toolbar = new QHBoxLayout;
    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("PopupMenu1"));
    for (int c = 0; c < CommandCount; ++c) {
        auto *b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(kCommands[c].object));
        b->setText(QString::fromUtf8(kCommands[c].caption));
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        b->setMinimumWidth(64);
        // Button, menu action and key all call runCommand, whose enabled check on the button gates
        // all three.
        connect(b, &QToolButton::clicked, this, [this, c] { runCommand(Command(c)); });
        toolbar->addWidget(b);
        m_buttons[c] = b;
        m_keys[c] = kCommands[c].key;
        m_actions[c] = m_menu->addAction(QString::fromUtf8(kCommands[c].caption), this,
                                         [this, c] { runCommand(Command(c)); });
    }
    m_menu->addSeparator();
    m_menu->addAction(QStringLiteral("设置显示列"), this, &ListWindow::chooseColumns);
    auto *exit = new QToolButton(this);
    exit->setObjectName(QStringLiteral("ExitButton"));
    exit->setText(QStringLiteral("退出"));
    exit->setMinimumWidth(64);
    connect(exit, &QToolButton::clicked, this, &QDialog::reject);
    toolbar->addWidget(exit);
    toolbar->addStretch();

    m_grid = new DataGrid(this);
    m_grid->setObjectName(QStringLiteral("DBGridEh1"));
    wireGrid();

    m_gridColumn = new QVBoxLayout;
    m_gridColumn->addWidget(m_grid, 1);
    m_body = new QHBoxLayout;
    m_body->addLayout(m_gridColumn, 1);

    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("StatusBar1"));
    m_status->setFrameShape(QFrame::StyledPanel);

    auto *lay = new QVBoxLayout(this);
    lay->addLayout(toolbar);
    lay->addLayout(m_body, 1);
    lay->addWidget(m_status);
}

ListWindow::~ListWindow() = default;

void ListWindow::wireGrid()
{
    m_grid->view()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_grid->view(), &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { m_menu->popup(m_grid->view()->viewport()->mapToGlobal(p)); });
    connect(m_grid, &DataGrid::rowActivated, this, [this] { runCommand(Edit); });
    // Filtering the view lets command keys act before the view handles them.
    m_grid->view()->installEventFilter(this);
}

void ListWindow::setBody(QWidget *body)
{
    if (auto *g = body->findChild<DataGrid *>(QStringLiteral("DBGridEh1"))) {
        // Only the default grid is deleted; the body's grid is kept and rewired.
        delete m_grid;
        m_grid = g;
        wireGrid();
        // The default grid's column is empty now; left in the body it would take half
        // of the window's width from the form's own grid.
        m_body->removeItem(m_gridColumn);
        delete m_gridColumn;
        m_gridColumn = nullptr;
    }
    m_body->insertWidget(0, body, 1);
}

bool ListWindow::showQuery(const data::ListQuery &query)
{
    return showList(*m_grid, query, this);
}

bool ListWindow::reopen()
{
    const data::ListQuery &q = m_grid->model()->query();
    // Before any query has run there is nothing to reopen, and false is returned.
    return !q.isEmpty() && showQuery(q);
}

bool ListWindow::reopenAndLocate(const QString &field, const QString &value)
{
    if (!reopen())
        return false;
    m_grid->locate(field, value);
    return true;
}

bool ListWindow::prepareShown(EditorDialog &dlg)
{
    WaitCursor wait;
    // The wait cursor covers load(); prepare() shows any database error itself and returns false.
    return dlg.prepare();
}

int ListWindow::execShown(QDialog &dlg)
{
    return kv::ui::execModal(&dlg);
}

void ListWindow::reopenOnLast()
{
    reopen();
    m_grid->selectLast();
}

void ListWindow::editCurrent(const std::function<bool()> &edit)
{
    if (m_grid->isEmpty())
        return;
    // The current record's key value is read before editing, so the refreshed list reselects the
    // same record even if it has moved.
    const QString key = m_grid->model()->query().key;
    const QString current = m_grid->currentText(key);
    if (edit())
        reopenAndLocate(key, current);
}

bool ListWindow::deleteCurrent(const QString &question, const std::function<QString()> &inUse,
                               const std::function<void(data::Tx &)> &remove)
{
    if (m_grid->isEmpty())
        return false;
    const int row = m_grid->currentRow();
    if (!ui::ask(question, ui::HintCaption, false, this))
        return false;
    const bool removed = runSave(
        [&](data::Tx &tx) {
            // The in-use check runs inside the transaction. A non-empty refusal throws before
            // remove(tx), so nothing is removed.
            const QString refusal = inUse ? inUse() : QString();
            if (!refusal.isEmpty())
                throw data::SaveRefused(refusal, ui::HintCaption);
            remove(tx);
        },
        this);
    if (removed && reopen())
        m_grid->selectRow(std::min(row, m_grid->model()->rowCount() - 1));
    return removed;
}

void ListWindow::setKeysText(const QString &text)
{
    m_status->setText(text);
}

void ListWindow::setCommandEnabled(Command c, bool enabled)
{
    m_buttons[c]->setEnabled(enabled);
    m_actions[c]->setEnabled(enabled);
}

void ListWindow::hideCommands(std::initializer_list<Command> commands)
{
    for (Command c : commands) {
        setCommandEnabled(c, false);
        m_buttons[c]->hide();
        m_actions[c]->setVisible(false);
        // Key_unknown matches no key press, so hidden commands also lose their keys.
        m_keys[c] = Qt::Key_unknown;
    }
}

void ListWindow::runCommand(Command c)
{
    if (!m_buttons[c]->isEnabled())
        return;
    switch (c) {
    case Add: addItem(); break;
    case Edit: editItem(); break;
    case Delete: deleteItem(); break;
    case Print: printItems(); break;
    case Export: exportItems(); break;
    case Import: importItems(); break;
    case CommandCount: break;
    }
}

void ListWindow::printItems()
{
    printList(*m_grid, m_printTitle, this);
}

void ListWindow::exportItems()
{
    // Export falls back to the window title for the file name. Print uses m_printTitle as it is,
    // with no title line when it is empty.
    exportList(*m_grid, m_printTitle.isEmpty() ? windowTitle() : m_printTitle, this);
}

void ListWindow::chooseColumns()
{
    SeTtitle(*m_grid, this);
}

void ListWindow::restoreGridLayout()
{
    // The layout is keyed by the window's object name, so each list window keeps its own columns.
    m_grid->restoreLayout(settings::open(settings::Ini::Grid), objectName());
}

void ListWindow::saveGridLayout()
{
    IniFile ini = settings::open(settings::Ini::Grid);
    try {
        m_grid->saveLayout(ini, objectName());
    } catch (const std::exception &e) {
        // A failed save is only logged, leaving the stored layout as it was.
        qWarning() << "grid layout:" << e.what(); // a read-only folder keeps the old layout
    }
}

void ListWindow::keyPressEvent(QKeyEvent *e)
{
    // Keypad variants count here; the view's filter below accepts only NoModifier.
    if (e->modifiers() == Qt::NoModifier || e->modifiers() == Qt::KeypadModifier)
        for (int c = 0; c < CommandCount; ++c)
            if (e->key() == m_keys[c]) {
                runCommand(Command(c));
                return;
            }
    QDialog::keyPressEvent(e);
}

bool ListWindow::eventFilter(QObject *watched, QEvent *event)
{
    // The grid would take F2 for itself; the list keys belong to the window.
    if (event->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(event);
        for (int c = 0; c < CommandCount; ++c)
            if (k->key() == m_keys[c] && k->modifiers() == Qt::NoModifier) {
                runCommand(Command(c));
                // Consumed, so the grid never handles a command key itself.
                return true;
            }
    }
    return QDialog::eventFilter(watched, event);
}

void ListWindow::done(int r)
{
    // done() can run more than once; the flag saves the layout and closes the grid only the first
    // time.
    if (!m_layoutSaved) {
        m_layoutSaved = true;
        saveGridLayout();
        m_grid->close();
    }
    QDialog::done(r);
}

} // namespace kv::widgets
