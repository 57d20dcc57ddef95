// The whole program as an operator walks it: the real main window, logged in as admin on a
// small shop's database, opens every window of the program through the entry the operator
// uses (a menu item, a panel button, a hot key, a context-menu item or the button of the
// window that opens it) and checks each one as it stands on the screen: its caption, that
// it fits and fills its space, that its keys do what the window promises and that it speaks
// Chinese. A PNG of every window is left in the build folder for a person to look at.
//
// Run once per screen size; the size comes from the offscreen platform's configuration
// (KV_WALK_SCREEN names the size the run expects, so a configuration that was not read
// fails the walk instead of walking the default screen).
#include "Patience.h"
#include "TestCluster.h"
#include "TestDb.h"
#include "app/TForm1.h"
#include "data/ConnectionString.h"
#include "data/Connection.h"
#include "data/Session.h"
#include "util/AppPaths.h"
#include "util/Dialogs.h"
#include "util/IniFile.h"
#include "util/Money.h"
#include "util/Settings.h"
#include "widgets/DataGrid.h"
#include "widgets/TF_ReportDesign.h"
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QDateTimeEdit>
#include <QDialog>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QGraphicsView>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QKeySequence>
#include <QMap>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QFontDatabase>
#include <QPrintPreviewWidget>
#include <QPrinterInfo>
#include <QProcess>
#include <QListView>
#include <QListWidget>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocumentFragment>
#include <QToolButton>
#include <QTreeView>
#include <cmath>
#include <functional>
#include <iostream>
#include <map>
#include <utility>
#include <vector>

using namespace kv;
using kv::app::TForm1;
namespace seam = kv::ui::seam;

namespace {

// ---------------------------------------------------------------------------------------
// The table of windows.

enum class Via {
    // trigger switches on these to press a row's entry. open treats Nav apart from the rest: it
    // reads the main window's current frame instead of waiting for a dialog to reach the seam.
    Nav,     // a button of the main window's navigation column brings a panel forward
    Menu,    // an entry of the main window's menu
    Button,  // a button of the window (or panel) named as parent, by object name or text
    Key,     // a key pressed in the parent window
    Context, // an item of a context menu of the parent window
    Tick,    // the tick box of the first row of the parent's grid named by `what`
    // trigger returns without acting for Auto. The walk builds such rows itself, the main window's
    // own row and rows without a form, only to name findings in fail.
    Auto,    // no entry: the main window itself, and findings about the whole program
};

// What a key does in a window, beyond Esc.
struct KeyRule {
    // checkKeys gives EntersTo, Does, Queries, FocusTo, Prints and Exports, OpensDrawer, AsksFirst
    // and Saves a branch each. Accepts falls to the last branch, where the key must close the
    // dialog with the result Accepted, as pressing its target button would.
    enum Effect {
        // FocusTo passes when the focus lands in the target or inside it. Saves passes when a
        // message appears or the window closes after the key. AsksFirst wants a question among the
        // messages the key brings.
        FocusTo, Accepts, Prints, Exports, Saves, AsksFirst, OpensDrawer,
        Queries, // the key reruns the list query of the grid named as target
        Does,    // what `arm` checks
        EntersTo, // a click into the widget, from the one named in `text`, leaves the focus in target
    } effect;
    // An empty name means the window itself. A DataGrid named here that has no focus proxy is
    // swapped for its inner QTableView, so the key reaches the table and not the wrapper.
    const char *in;     // the widget that has the focus ("" the window)
    // Pressed with QTest::keyClick on the widget named in `in`. EntersTo rules carry
    // Qt::Key_unknown, since they click instead of pressing a key.
    Qt::Key key;
    const char *target; // the widget that takes the focus, the button pressed, or the grid a query fills
    // EntersTo reads this field as the object name of the widget focused before the click. Does,
    // FocusTo and the other effects leave it empty.
    const char *text = ""; // Queries: a search text that lists rows (empty lists them all)
    // Passed with the key to keyClick. keyName shows them only in the Does, Queries and Accepts
    // failure messages.
    Qt::KeyboardModifiers mods {};
    // Does: runs before the key; the check it hands back says what the key failed to do ("" for nothing).
    std::function<std::function<QString()>(QWidget *window)> arm {};
};

// One entry of the walk: which form opens, under what caption, from which window and through which
// entry, and what to check once it is up. visit opens every row naming the visited form as parent,
// in table order and each once, so a row's place in the table decides when it opens among its
// siblings.
struct Row {
    const char *form;    // the class of the window (also its .ui file)
    const char *caption; // nullptr: the main window's own caption (a panel)
    // visit also matches "form@parent" against the visited form joined by '@' to the visited row's
    // own parent, so such a row opens only along that path.
    const char *parent;  // the window the entry is in; "" for the main window; "TF_X@TF_Y" is TF_X
                         // only as TF_Y opens it
    Via via;
    // For Nav and Button rows, a name of the form "part/button" makes trigger look for the button
    // inside the named part. For Tick rows it names the grid whose first row is ticked.
    const char *what = "";                           // button, menu entry or context item
    // Only trigger's Key branch reads it, pressing it in the parent's focus widget. Key rows leave
    // `what` empty.
    Qt::Key key = Qt::Key_unknown;                   // Via::Key
    std::function<void(QWidget *parent)> prepare {}; // makes the entry possible (a row picked)
    // When false, or under a window manager, visit closes the dialog with reject instead of
    // pressing Esc. Panels stay open either way.
    bool escCloses = true;
    // checkKeys runs these in order on one window, so a rule finds the fields, rows and tabs that
    // earlier rules left behind.
    std::vector<KeyRule> rules {};
    bool endsParent = false; // the entry saves, and the parent window closes after it
    bool screenHigh = false; // a long list: the window takes the screen's height
};

// Converts the table's UTF-8 literals to QString. Both the Chinese captions and the ASCII object
// names pass through it.
QString t(const char *s) { return QString::fromUtf8(s); }

// Puts a value into the edit and presses Enter there.
void typeEnter(QWidget *root, const char *edit, const char *text)
{
    // With no edit of that name the helper returns and leaves the window as it is, so a prepare
    // step on a window without the edit has no effect.
    auto *e = root->findChild<QLineEdit *>(QString::fromLatin1(edit));
    if (!e)
        return;
    // The focus goes in first, so the typed keys and Enter reach the edit as the operator's would.
    // Clearing first makes the typed value the whole text, so an empty value presses Enter on an
    // empty search.
    e->setFocus();
    e->clear();
    QTest::keyClicks(e, t(text));
    QTest::keyClick(e, Qt::Key_Return);
}

// Finds the tab widget by object name. It is null when the window has none of that name.
QTabWidget *tabs(QWidget *root, const char *name) { return root->findChild<QTabWidget *>(QString::fromLatin1(name)); }

// A missing tab widget is skipped, so a prepare step may name a tab widget that a window lacks.
void showTab(QWidget *root, const char *name, int index)
{
    if (auto *tw = tabs(root, name))
        tw->setCurrentIndex(index);
}

// That row of the named grid is current.
void pickRow(QWidget *root, const char *grid, int row)
{
    // A DataGrid of that name is preferred, and its inner table is used. Otherwise a QTableView of
    // that name is looked for directly.
    auto *g = root->findChild<widgets::DataGrid *>(QString::fromLatin1(grid));
    QTableView *v = g ? g->findChild<QTableView *>() : root->findChild<QTableView *>(QString::fromLatin1(grid));
    // A row past the model's end, or no model, leaves the current row as it was. The table gets
    // the focus before its row is set.
    if (v && v->model() && v->model()->rowCount() > row) {
        v->setFocus();
        // The column is the logical index of the header section at x = 1, the leftmost shown
        // column. When no section lies there, the -1 is raised to column 0.
        v->setCurrentIndex(v->model()->index(row, qMax(0, v->horizontalHeader()->logicalIndexAt(1))));
    }
}
// Row 0 of the named grid, the row most prepare steps pick before an entry that needs a chosen
// row.
void pickFirstRow(QWidget *root, const char *grid) { pickRow(root, grid, 0); }

// Checks the named radio button of the sale window, the tender that its F5 then opens a payment
// window for. A missing button leaves the tender as it is.
void tender(QWidget *sale, const char *radio)
{
    if (auto *r = sale->findChild<QAbstractButton *>(QString::fromLatin1(radio)))
        r->setChecked(true);
}


using Arm = std::function<std::function<QString()>(QWidget *window)>;

// The designer's page: what its keys change.
widgets::TF_ReportDesign *designerOf(QWidget *w) { return qobject_cast<widgets::TF_ReportDesign *>(w); }

// Counts the elements of every non-null band of the template. w must be a TF_ReportDesign, since
// designerOf's qobject_cast gives null for anything else.
int elementCount(QWidget *w)
{
    int n = 0;
    for (const auto &band : designerOf(w)->reportTemplate().bands)
        if (band)
            n += int(band->elements.size());
    return n;
}

// The page's first element, chosen in the list as the operator does.
const widgets::ReportElement *pickElement(QWidget *w)
{
    // Setting the row to -1 first makes the move to row 0 a change, so the list signals it even
    // when row 0 was current already.
    if (auto *list = w->findChild<QListWidget *>(QStringLiteral("ElementList")); list && list->count() > 0) {
        list->setCurrentRow(-1);
        list->setCurrentRow(0);
    }
    // The element is read back from what the designer made current, not from the list's row. The
    // result is null when that index falls outside its band.
    widgets::TF_ReportDesign *d = designerOf(w);
    const int band = d->currentBand(), index = d->currentElement();
    const auto &b = d->reportTemplate().bands[band];
    return index >= 0 && b && index < b->elements.size() ? &b->elements[index] : nullptr;
}

// The key adds (or takes) that many elements, with the element first chosen when asked.
Arm elementsBy(int delta, bool choose = false)
{
    // The count before the key is taken in the arm step, after any choice, and the check compares
    // the count after it. Example: with 6 elements, Delete on a chosen one passes at 5, and Ctrl+Z
    // after it passes at 6 again.
    return [delta, choose](QWidget *w) {
        if (choose)
            pickElement(w);
        const int before = elementCount(w);
        return std::function<QString()>([w, before, delta] {
            const int now = elementCount(w);
            return now == before + delta ? QString()
                                         : QStringLiteral("the page holds %1 elements, %2 before").arg(now).arg(before);
        });
    };
}

// The key moves or sizes the chosen element by half a millimetre; the change is undone after.
Arm nudges(double widgets::ReportElement::*field, const char *what)
{
    // The field is read through a pointer to member, so one helper serves x, y, w and h. before is
    // -1 when nothing could be chosen.
    return [field, what](QWidget *w) {
        const widgets::ReportElement *e = pickElement(w);
        const double before = e ? e->*field : -1;
        return std::function<QString()>([w, field, what, before] {
            widgets::TF_ReportDesign *d = designerOf(w);
            const auto &band = d->reportTemplate().bands[d->currentBand()];
            const int index = d->currentElement();
            // The value after the key is read from whatever element the designer reports as
            // current then, not through the pointer taken before the key.
            const double after = band && index >= 0 && index < band->elements.size() ? band->elements[index].*field : -1;
            // The key must add exactly half a millimetre: x at 12.0 before passes at 12.5. The
            // 1e-6 margin only absorbs floating-point rounding.
            if (std::abs(after - before - 0.5) > 1e-6)
                return QStringLiteral("%1 %2 mm, %3 before").arg(QString::fromUtf8(what)).arg(after).arg(before);
            // Undo runs only after a passing check. It returns the element to where it was, so the
            // next nudge and the element counts start from the template as opened.
            w->findChild<QAbstractButton *>(QStringLiteral("UndoButton"))->click(); // back as it was
            return QString();
        });
    };
}

// The zoom after the key against the zoom before.
Arm zooms(bool in)
{
    // Either way the zoom must change by more than a factor of 1.2. From 4 px/mm, zooming in must
    // end above 4.8 and zooming out below about 3.33.
    return [in](QWidget *w) {
        const double before = designerOf(w)->zoom();
        return std::function<QString()>([w, before, in] {
            const double now = designerOf(w)->zoom();
            return (in ? now > before * 1.2 : now < before / 1.2) ? QString()
                                                                  : QStringLiteral("the zoom is %1 px/mm, %2 before").arg(now).arg(before);
        });
    };
}

// The rules run in this order on one template, and the element counts chain. Delete takes one
// element, Ctrl+Z brings it back, Ctrl+Y and Ctrl+Shift+Z redo the delete, and each following
// Ctrl+Z undoes it again. The list's Delete and Ctrl+Z repeat the pair from the other widget.
std::vector<KeyRule> designerKeys()
{
    using K = KeyRule;
    // Ctrl as a modifier value, combined with Shift for the second redo key.
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
    return {
        {K::Does, "PageView", Qt::Key_0, "", "", ctrl,
         [](QWidget *w) {
             // The zoom is doubled before Ctrl+0, so the key has to bring it back to a fit rather
             // than find it fitting already.
             widgets::TF_ReportDesign *d = designerOf(w);
             d->setZoom(d->zoom() * 2);
             return std::function<QString()>([w, d] {
                 // The page with its band names beside it, as wide as the view.
                 auto *view = w->findChild<QGraphicsView *>(QStringLiteral("PageView"));
                 // The scene rect's top-right corner, mapped into the view, is how far right the
                 // page and its band names reach, in viewport pixels.
                 const int right = view->mapFromScene(view->sceneRect().topRight()).x();
                 const int room = view->viewport()->width();
                 // The page must end inside the viewport and reach at least 80 % across it. In an
                 // 800 px viewport its right edge must lie between 640 and 800 px.
                 return right <= room && right * 10 >= room * 8
                            ? QString()
                            : QStringLiteral("the page reaches %1 px of a view %2 px wide (%3 px/mm)").arg(right).arg(room).arg(d->zoom());
             });
         }},
        {K::Does, "PageView", Qt::Key_Plus, "", "", ctrl, zooms(true)},
        {K::Does, "PageView", Qt::Key_Minus, "", "", ctrl, zooms(false)},
        {K::Does, "PageView", Qt::Key_Right, "", "", {}, nudges(&widgets::ReportElement::x, "left at")},
        {K::Does, "PageView", Qt::Key_Down, "", "", {}, nudges(&widgets::ReportElement::y, "top at")},
        {K::Does, "PageView", Qt::Key_Right, "", "", Qt::ShiftModifier, nudges(&widgets::ReportElement::w, "width")},
        {K::Does, "PageView", Qt::Key_Down, "", "", Qt::ShiftModifier, nudges(&widgets::ReportElement::h, "height")},
        {K::Does, "PageView", Qt::Key_Delete, "", "", {}, elementsBy(-1, true)},
        {K::Does, "PageView", Qt::Key_Z, "", "", ctrl, elementsBy(1)},
        {K::Does, "PageView", Qt::Key_Y, "", "", ctrl, elementsBy(-1)},
        {K::Does, "PageView", Qt::Key_Z, "", "", ctrl, elementsBy(1)},
        {K::Does, "PageView", Qt::Key_Z, "", "", ctrl | Qt::ShiftModifier, elementsBy(-1)},
        {K::Does, "ElementList", Qt::Key_Z, "", "", ctrl, elementsBy(1)},
        {K::Does, "ElementList", Qt::Key_Delete, "", "", {}, elementsBy(-1, true)},
        {K::Does, "ElementList", Qt::Key_Z, "", "", ctrl,
         [](QWidget *w) {
             // The count check runs first, and its words win. Only when the element came back must
             // the template also read as unmodified, since this last key undoes every earlier
             // change.
             const std::function<QString()> more = elementsBy(1)(w);
             return std::function<QString()>([w, more] {
                 const QString wrong = more();
                 if (!wrong.isEmpty())
                     return wrong;
                 return designerOf(w)->isModified() ? QStringLiteral("every change undone, the template still reads as changed")
                                                    : QString();
             });
         }},
    };
}

// Enter in the panel's search edit finds the member typed there.
Arm findsMember(const char *card)
{
    // The clear button is pressed before the card is set, so a member still on show from the
    // prepare step cannot pass the check. The text is set directly, and only the Enter from
    // checkKeys searches.
    return [card](QWidget *w) {
        if (auto *clear = w->findChild<QAbstractButton *>(QStringLiteral("SpeedButton5")))
            clear->click();
        if (auto *e = w->findChild<QLineEdit *>(QStringLiteral("AdvEdit1")))
            e->setText(QString::fromLatin1(card));
        return std::function<QString()>([w, card] {
            auto *shown = w->findChild<QLabel *>(QStringLiteral("Label2"));
            const QString now = shown ? shown->text() : QString();
            // Passes when the panel's member label reads the card typed. For "0000001" that is the
            // first seeded member.
            return now == QLatin1String(card) ? QString() : QStringLiteral("the panel shows the member \"%1\"").arg(now);
        });
    };
}

// Enter moves to whichever of the two fields is open.
Arm focusToOpen(const char *first, const char *otherwise)
{
    // Both widgets are looked up after the key. The first is expected when it exists and is
    // enabled, otherwise the second. With both missing, the check fails naming no widget.
    return [first, otherwise](QWidget *w) {
        return std::function<QString()>([w, first, otherwise] {
            QWidget *a = w->findChild<QWidget *>(QString::fromLatin1(first));
            QWidget *b = w->findChild<QWidget *>(QString::fromLatin1(otherwise));
            QWidget *want = a && a->isEnabled() ? a : b;
            QWidget *now = QApplication::focusWidget();
            return want && now == want ? QString()
                                       : QStringLiteral("the focus is in %1, not %2").arg(now ? now->objectName() : QString(),
                                                                                           want ? want->objectName() : QString());
        });
    };
}

// Up and Down in a search field move the current row of its list.
Arm movesRow(const char *grid, int by)
{
    // Before the key, the current row is moved to where the move has room: row 0 for Down, the
    // last row for Up. The column is kept.
    return [=](QWidget *w) {
        auto *g = w->findChild<QWidget *>(QString::fromLatin1(grid));
        QTableView *v = g ? g->findChild<QTableView *>() : nullptr;
        if (v && v->model() && v->model()->rowCount() > 1)
            v->setCurrentIndex(v->model()->index(by > 0 ? 0 : v->model()->rowCount() - 1, v->currentIndex().column()));
        // before is -1 when the grid or its table is missing, and the check then reports the
        // shortage of rows.
        const int before = v ? v->currentIndex().row() : -1;
        return std::function<QString()>([=] {
            const int now = v ? v->currentIndex().row() : -1;
            // Fewer than two rows fail outright, since no move could show.
            if (!v || !v->model() || v->model()->rowCount() < 2)
                return QStringLiteral("%1 lists fewer than two rows").arg(t(grid));
            // With three rows, Down from row 0 must leave row 1, and Up from row 2 must also leave
            // row 1.
            return now == before + by ? QString() : QStringLiteral("the current row of %1 is %2, %3 before").arg(t(grid)).arg(now).arg(before);
        });
    };
}

// The rows of the named grid, once its list has loaded.
int loadedRows(QWidget *w, const char *grid, int atLeast)
{
    // Waits for the model to hold at least atLeast rows, then returns the count as it stands, or
    // -1 for no grid or no model. Even atLeast 0 waits until a model is present.
    auto *g = w->findChild<widgets::DataGrid *>(t(grid));
    const auto rows = [g] { return g && g->model() ? g->model()->rowCount() : -1; };
    test::waitUntilServing([&] { return rows() >= atLeast; });
    return rows();
}

// Enter in the introducer field with `text` typed: one candidate is picked (its name in the
// field, the focus on the reward points), several hand the focus to the list, none keeps it.
Arm introducerEnter(const char *text, const char *focus, const char *picked = nullptr)
{
    // The text is set directly and the field focused. Only the Enter that checkKeys presses picks
    // or lists.
    return [=](QWidget *w) {
        auto *e = w->findChild<QLineEdit *>(QStringLiteral("AdvEdit14"));
        e->setText(t(text));
        e->setFocus();
        return std::function<QString()>([=] {
            QWidget *want = w->findChild<QWidget *>(t(focus));
            QWidget *now = QApplication::focusWidget();
            // With a name to pick, the field must read that name before the focus is looked at.
            if (picked && e->text() != t(picked))
                return QStringLiteral("the introducer field reads \"%1\"").arg(e->text());
            // The focus may sit in the named widget or anything inside it, such as the table
            // within a grid.
            return want && (now == want || want->isAncestorOf(now))
                       ? QString()
                       : QStringLiteral("the focus is in %1, not %2").arg(now ? now->objectName() : QString(), t(focus));
        });
    };
}

// Up and Down in the introducer field move the candidates' row.
Arm introducerMoves(int by)
{
    // "张" matches both seeded members, 张三 and 张四, so the candidates' grid is waited on for two
    // rows before movesRow sets its start row.
    return [by](QWidget *w) {
        auto *e = w->findChild<QLineEdit *>(QStringLiteral("AdvEdit14"));
        e->setText(QStringLiteral("张"));
        e->setFocus();
        loadedRows(w, "DBGridEh2", 2);
        return movesRow("DBGridEh2", by)(w);
    };
}

// Typed into the sale line's staff edit, its picker listing at least `rows` staff.
QLineEdit *typeStaff(QWidget *w, const char *text, int rows)
{
    // Typed key by key, so the picker searches as the operator types. The wait lets its rows
    // arrive before the caller goes on.
    auto *staff = w->findChild<QLineEdit *>(QStringLiteral("AdvEditBtn1"));
    staff->setFocus();
    staff->clear();
    QTest::keyClicks(staff, t(text));
    loadedRows(w, "DBGridEh1", rows);
    return staff;
}

// Up and Down in the staff edit move the picker's row (both staff codes begin "0000").
Arm staffMoves(int by)
{
    return [by](QWidget *w) {
        // Both staff codes begin with "0000", so the picker lists the two seeded staff and a move
        // has somewhere to go.
        QLineEdit *staff = typeStaff(w, "0000", 2);
        const std::function<QString()> check = movesRow("DBGridEh1", by)(w);
        // The focus is put back into the staff edit after the picker has loaded, so the Up or Down
        // that follows reaches the edit.
        staff->setFocus();
        return check;
    };
}

// Delete in the line's commission list asks first; No keeps the line.
Arm asksBeforeCommissionGoes()
{
    return [](QWidget *w) {
        // "XW" is 小王's name code and matches him alone. Enter takes him into the line, and Button3
        // then adds his commission, so the list holds one line before Delete.
        QLineEdit *staff = typeStaff(w, "XW", 1);
        QTest::keyClick(staff, Qt::Key_Return);
        if (auto *add = w->findChild<QAbstractButton *>(QStringLiteral("Button3")))
            add->click();
        loadedRows(w, "DBGridEh2", 1);
        pickFirstRow(w, "DBGridEh2");
        // The answer false is handed to the seam before the key, for the question the key should
        // ask. The count of shown messages marks where the key's own messages begin.
        seam::answer(false);
        const qsizetype before = seam::shown().size();
        return std::function<QString()>([w, before] {
            bool asked = false;
            // Only messages after the key count, and only a question with exactly that text.
            for (qsizetype i = before; i < seam::shown().size(); ++i)
                asked = asked || (seam::shown()[i].kind == ui::Shown::Question &&
                                  seam::shown()[i].text == QStringLiteral("是否要删除该员工提成?"));
            const int rows = loadedRows(w, "DBGridEh2", 0);
            if (!asked)
                return QStringLiteral("no question before the commission line goes");
            // After the answer No, the commission list must still hold its single line.
            return rows == 1 ? QString() : QStringLiteral("after No the list holds %1 lines").arg(rows);
        });
    };
}

// The card the simulated reader holds: the first member's.
const char CardNumber[] = "0000001";

// F12 reads the card into the edit, with the reader switched on for this key alone (the
// walk's other windows see the shop as it starts, without one). Then either the focus is
// in `focus`, or the member list lists the card's member.
Arm readsCard(const char *edit, const char *focus)
{
    return [=](QWidget *w) {
        // The reader setting is on between the arm step and the check. The check writes it back to
        // off before it reads the edit.
        settings::write(settings::IC_ICzt, true);
        w->findChild<QLineEdit *>(t(edit))->clear();
        return std::function<QString()>([=] {
            settings::write(settings::IC_ICzt, false); // the key has read by now
            const QString read = w->findChild<QLineEdit *>(t(edit))->text();
            // The edit must hold exactly CardNumber, the number written into the simulator's
            // setting in SetUp.
            if (read != QLatin1String(CardNumber))
                return QStringLiteral("%1 reads \"%2\", not the card's number").arg(t(edit), read);
            // With a focus named, the read must move the focus there. With none, the member grid
            // must list one row, and that row's Member_ID must be the card's.
            if (focus) {
                QWidget *now = QApplication::focusWidget();
                return now && now->objectName() == t(focus)
                           ? QString()
                           : QStringLiteral("the focus is in %1, not %2").arg(now ? now->objectName() : QString(), t(focus));
            }
            auto *g = w->findChild<widgets::DataGrid *>(QStringLiteral("DBGridEh1"));
            const int rows = g && g->model() ? g->model()->rowCount() : -1;
            const QString shown = rows > 0 ? g->currentText(QStringLiteral("Member_ID")) : QString();
            return rows == 1 && shown == QLatin1String(CardNumber)
                       ? QString()
                       : QStringLiteral("the list holds %1 rows, the current one \"%2\"").arg(rows).arg(shown);
        });
    };
}

// The package line picker's pages: the search field, its list button, the list, the code
// column, the label that shows the code taken, and the count the focus goes to.
struct PickerPage {
    // The page of the picker's PageControl1 that holds the fields below.
    int page;
    const char *search, *listButton, *list, *codeColumn, *codeLabel, *count;
};
// Page 0 holds the services and page 1 the products. The strings are object names of the picker
// window's widgets.
const PickerPage ServicePage {0, "Edit1", "TransparentButton3", "DBGridEh1", "S_ID", "Labelbh", "dxCurrencyEdit1"};
const PickerPage ProductPage {1, "AdvEdit2", "SpeedButton1", "DBGridEh2", "P_ID", "Label20", "AdvEdit3"};

// The picker's list of every item opened by its button, with at least `rows` rows.
void openPickerList(QWidget *w, const PickerPage &p, int rows)
{
    // The tab comes forward before its list button is clicked. The wait for rows covers the list's
    // load.
    showTab(w, "PageControl1", p.page);
    w->findChild<QAbstractButton *>(t(p.listButton))->click();
    loadedRows(w, p.list, rows);
}

// Enter in the picker's search field takes an item: with the list closed the first match of
// `text`, with it open its current row (`row`); the code shows and the count has the focus.
Arm picksItem(const PickerPage &p, const char *text, const char *code, int row = -1)
{
    // The code label is cleared first, so the check sees only what this Enter took.
    return [=](QWidget *w) {
        showTab(w, "PageControl1", p.page);
        w->findChild<QLabel *>(t(p.codeLabel))->clear();
        QString want = t(code);
        // With a row given, the list is opened with at least row + 1 rows, the row is made
        // current, and its code column becomes the expected code. Row 0 of the service list
        // expects whichever service it lists first.
        if (row >= 0) {
            openPickerList(w, p, row + 1);
            pickRow(w, p.list, row);
            want = w->findChild<widgets::DataGrid *>(t(p.list))->currentText(t(p.codeColumn));
        }
        // The text is set directly. "DL" should find 打蜡 and "CL" 车蜡, each with code 00002. An
        // empty text leaves the open list's current row to decide.
        auto *e = w->findChild<QLineEdit *>(t(p.search));
        e->setText(t(text));
        e->setFocus();
        return std::function<QString()>([=] {
            const QString shown = w->findChild<QLabel *>(t(p.codeLabel))->text();
            QWidget *now = QApplication::focusWidget();
            // The code label is compared before the focus, so a wrong item fails even when the
            // focus moved on.
            if (shown != want)
                return QStringLiteral("the item taken is \"%1\", not %2").arg(shown, want);
            return now && now->objectName() == t(p.count)
                       ? QString()
                       : QStringLiteral("the focus is in %1, not %2").arg(now ? now->objectName() : QString(), t(p.count));
        });
    };
}

// Up and Down in the picker's search field move the current row of its open list.
Arm pickerMoves(const PickerPage &p, int by)
{
    // Opening the list needs two rows, which the two seeded services or products give. The focus
    // then goes back to the search field for the key.
    return [=](QWidget *w) {
        openPickerList(w, p, 2);
        const std::function<QString()> check = movesRow(p.list, by)(w);
        w->findChild<QLineEdit *>(t(p.search))->setFocus();
        return check;
    };
}

// The window of `w` active, so its shortcuts answer: under a window manager, and on a busy
// machine, a window shown or left by a dialog is given the focus some time later.
void makeActive(QWidget *w)
{
    // Returns at once when the window is already active. Otherwise it asks for activation and
    // waits within the patience, recording a failure but going on when activation does not come.
    QWidget *window = w->window();
    if (QApplication::activeWindow() == window)
        return;
    window->activateWindow();
    if (!QTest::qWaitForWindowActive(window, test::PatienceMs))
        ADD_FAILURE() << "the window " << window->objectName().toStdString() << " does not become active";
}

// A window its key closed, shown again for the next rule.
void showAgain(QWidget *w)
{
    // Only a hidden window is shown again and activated. One that is still open is left as it is.
    if (w->isVisible())
        return;
    w->show();
    makeActive(w);
}

// A missing combo is skipped.
void pickIndex(QWidget *w, const char *combo, int index)
{
    if (auto *c = w->findChild<QComboBox *>(QString::fromLatin1(combo)))
        c->setCurrentIndex(index);
}

// After the setup (a field opened), the key runs the save: it answers or the window closes.
Arm savesWith(std::function<void(QWidget *)> setup)
{
    // The setup runs first, and the shown-message count is taken after it, so only what the key
    // brings counts.
    return [setup](QWidget *w) {
        setup(w);
        const qsizetype before = seam::shown().size();
        return std::function<QString()>([w, before] {
            // A message and a closed window both count as the save having run. A closed window is
            // shown again so the next rule finds it.
            if (seam::shown().size() > before || !w->isVisible()) {
                showAgain(w);
                return QString();
            }
            return QStringLiteral("the save does not run");
        });
    };
}

// Picks the combo's item and checks the grid's rows after the key.
Arm listsWith(const char *combo, const char *item, const char *grid, bool rows)
{
    // The item is picked by its text. A text the combo lacks gives -1, which leaves the combo with
    // no current item.
    return [=](QWidget *w) {
        if (auto *c = w->findChild<QComboBox *>(QString::fromLatin1(combo)))
            c->setCurrentIndex(c->findText(t(item)));
        return std::function<QString()>([=] {
            auto *g = w->findChild<QWidget *>(QString::fromLatin1(grid));
            // The named widget may be a QTableView itself or contain one.
            QTableView *v = g ? (qobject_cast<QTableView *>(g) ? qobject_cast<QTableView *>(g) : g->findChild<QTableView *>()) : nullptr;
            const int n = v && v->model() ? v->model()->rowCount() : -1;
            // rows true wants at least one row, false wants none. In TF_jbjl the seeded handover
            // is admin's, so choosing bob must list none while 所有操作员 lists it.
            return (rows ? n > 0 : n == 0) ? QString()
                                           : QStringLiteral("with \"%1\" chosen %2 lists %3 rows").arg(t(item), t(grid)).arg(n);
        });
    };
}

// ---------------------------------------------------------------------------------------
// What the screen may say in ASCII letters: the words the windows' own texts carry.

bool allowedWord(const QString &w)
{
    // The texts the windows may show in ASCII. A word found here, or a function key or COM port,
    // passes the Chinese check.
    static const QSet<QString> words = {
        "Esc", "Home", "IC", "ID", "IP", "Excel", "EXCEL", "admin", "A4", "21X9.5", "Delete", "USB", "CM10", "M1",
        "Ondrel", "v5.5",
        // The card passwords and reader models the card settings name.
        "ffffff", "ffffffffffff", "RD", "EB", "KRF",
        // File extensions.
        "xls", "xlsx", "txt", "doc", "Dat", "zipx", "rmf", "skn", "csv", "jpg", "jpeg", "bmp"};
    // F1 to F12, and COM followed by any digits: "F12" and "COM3" pass, "F13" does not.
    static const QRegularExpression key(QStringLiteral("^(F([1-9]|1[0-2])|COM[0-9]+)$"));
    // Dots at either end are dropped before the lookup, so "Excel." and ".xls" compare as Excel
    // and xls.
    QString s = w;
    while (s.startsWith(u'.'))
        s.remove(0, 1);
    while (s.endsWith(u'.'))
        s.chop(1);
    return words.contains(s) || key.match(s).hasMatch();
}

// The words of a text outside the allow-list.
QStringList foreignWords(const QString &text)
{
    // A token is a run of ASCII letters, digits and dots holding at least one letter. "21X9.5" is
    // one token; a bare "123" is none.
    static const QRegularExpression token(QStringLiteral("[A-Za-z0-9.]*[A-Za-z][A-Za-z0-9.]*"));
    QStringList out;
    for (auto it = token.globalMatch(text); it.hasNext();) {
        const QString w = it.next().captured();
        if (!allowedWord(w))
            out << w;
    }
    return out;
}

QString plain(const QString &text)
{
    // Rich text is flattened to its plain text. Every '&' is then removed, since it marks
    // mnemonics in button, menu and tab texts, so "&OK" compares as "OK".
    QString s = Qt::mightBeRichText(text) ? QTextDocumentFragment::fromHtml(text).toPlainText() : text;
    return s.remove(u'&');
}

// ---------------------------------------------------------------------------------------

class ScreenWalk : public test::UiTest {
protected:
    void SetUp() override
    {
        // The base setup runs first; the screen check and the folders follow.
        UiTest::SetUp();
        // The size named must match the platform's primary screen. KV_WALK_SCREEN set to 1024x768
        // needs a 1024x768 screen, or the walk stops here.
        const QString expected = qEnvironmentVariable("KV_WALK_SCREEN");
        ASSERT_FALSE(expected.isEmpty()) << "KV_WALK_SCREEN names the screen size of this run";
        const QSize size = QGuiApplication::primaryScreen()->size();
        ASSERT_EQ(QStringLiteral("%1x%2").arg(size.width()).arg(size.height()), expected)
            << "the offscreen platform did not take its configuration";
        // Each size keeps its pictures in a folder of its own, emptied first so a run shows only
        // its own windows.
        m_pngDir = QCoreApplication::applicationDirPath() + QStringLiteral("/screens/") + expected;
        QDir(m_pngDir).removeRecursively();
        QDir().mkpath(m_pngDir);
        // A runtime folder of its own: the exit asks the upload program's socket there to quit,
        // and must never reach one that another test runs.
        ASSERT_TRUE(m_runtime.isValid());
        // Owner-only access, as the XDG base directory rules ask of a runtime folder.
        QFile::setPermissions(m_runtime.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path()));
        // The server folder, the receipt templates and the shop's database are all in place before
        // walk starts the program.
        pointAtTestCluster();
        shipTemplates();
        createShop();
        // The daily reminder would open by itself two seconds after the start.
        settings::write(settings::F_Everyday_Everyday, false);
        // The 58 mm printer setting points at a file of the program folder, which drawerPulses
        // reads back.
        settings::write(settings::Print58_Printer, printerFile());
        // Messages go to the simulated gateway; nothing leaves the machine.
        settings::write(settings::SMS_Backend, QStringLiteral("simulator"));
        // The card reader is the simulated one, holding the first member's card.
        settings::write(settings::IC_Backend, QStringLiteral("simulator"));
        // The simulated reader's number goes into the Sys_Setup file, and readsCard expects the
        // reads to return it.
        IniFile sysSetup = settings::open(settings::Ini::Sys_Setup);
        sysSetup.writeString(QStringLiteral("IC_Simulator"), QStringLiteral("Number"), QLatin1String(CardNumber));
    }
    void TearDown() override
    {
        // The one handler armSeam keeps queued is the walk's own; anything else left
        // unused fails the test.
        EXPECT_EQ(seam::pending(), m_armed ? 1 : 0) << "scripted answers or expected messages left unused";
        // The seam is uninstalled and installed again, so the handlers this test queued do not
        // reach the next test.
        seam::uninstall();
        seam::install();
        // The main window goes before its connection name is released and before the base
        // teardown.
        delete m_main;
        m_main = nullptr;
        QSqlDatabase::removeDatabase(QStringLiteral("walk_admin"));
        UiTest::TearDown();
    }

    // The program folder's private server is the test run's cluster: its port file names the
    // cluster's port and its socket folder is the cluster's.
    void pointAtTestCluster()
    {
        // The cluster that the test run started, read from its info file; without one the setup
        // stops.
        test::ClusterInfo c;
        ASSERT_TRUE(test::readClusterInfo(&c));
        QDir dir(programDir());
        ASSERT_TRUE(dir.mkpath(QStringLiteral("MSDE/Data")));
        // The folder holds "its" cluster, so the address goes to the socket.
        QFile version(dir.filePath(QStringLiteral("MSDE/Data/PG_VERSION")));
        ASSERT_TRUE(version.open(QIODevice::WriteOnly));
        // PG_VERSION holding a major version number, as a cluster's data folder of that version
        // holds.
        version.write("15\n");
        version.close();
        // The socket link points at the cluster's host folder. QFile::link fails when the link
        // name exists already, and the setup then stops.
        ASSERT_TRUE(QFile::link(c.host, dir.filePath(QStringLiteral("MSDE/Socket"))));
        QFile ini(dir.filePath(QStringLiteral("MSDE/VeskSQLServer.ini")));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        // The cluster's port is written as TcpPort under that section.
        ini.write(QStringLiteral("[MSSQLServer\\SuperSocketNetLib\\Tcp]\nTcpPort=%1\n").arg(c.port).toUtf8());
    }

    // The receipt templates the program folder ships with.
    void shipTemplates()
    {
        // Every .rmf in the source tree's report resources is copied into the program folder's
        // report folder. QFile::copy does not overwrite, so a file already there fails the setup,
        // naming it.
        QDir dir(programDir());
        ASSERT_TRUE(dir.mkpath(QStringLiteral("report")));
        const QDir shipped(QStringLiteral(KV_SOURCE_DIR "/resources/report"));
        for (const QString &f : shipped.entryList({QStringLiteral("*.rmf")}, QDir::Files))
            ASSERT_TRUE(QFile::copy(shipped.filePath(f), dir.filePath(QStringLiteral("report/") + f))) << f.toStdString();
    }

    QSqlDatabase shopConnection(const QString &name, const QString &database)
    {
        // The cluster server from the test database helpers, with only the database name chosen by
        // the caller.
        data::ConnectionSettings s;
        s.server = test::DbTest::clusterServer();
        s.database = database;
        QSqlDatabase db = data::makeConnection(name, s);
        // A failed open is recorded, and the handle is returned anyway, so the caller's statements
        // report their own errors.
        EXPECT_TRUE(db.open()) << db.lastError().text().toStdString();
        return db;
    }

    void run(QSqlDatabase &db, const QString &sql)
    {
        // Each statement runs on its own query. The first failure stops the setup, naming the
        // statement and the driver's error.
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec(sql)) << sql.toStdString() << ": " << q.lastError().text().toStdString();
    }

    // A time of the shop day that many minutes before the walk started, never before the
    // day's first second ("yyyy-MM-dd hh:mm:ss").
    QString stamp(int minutes) const
    {
        // A stamp never falls before the day's first second. At 00:30, stamp(60) gives 00:00:00 of
        // the same day, so every seeded row stays on the shop day.
        const QDateTime at = std::max(m_shopDay.addSecs(-60 * minutes), m_shopDay.date().startOfDay());
        return at.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    }

    // The shop's database as the program finds it: the schema brought up to date, and a few
    // rows of a shop's first days.
    void createShop()
    {
        // The moment the shop is made; every seeded time counts back from it.
        m_shopDay = QDateTime::currentDateTime();
        {
            QSqlDatabase admin = shopConnection(QStringLiteral("walk_admin"), QStringLiteral("postgres"));
            // The database is dropped with FORCE, which ends other sessions on it, and recreated
            // by a file copy of the test template, so each run starts from the same schema.
            run(admin, QStringLiteral("DROP DATABASE IF EXISTS \"%1\" WITH (FORCE)").arg(QString::fromLatin1(data::DatabaseName)));
            run(admin, QStringLiteral("CREATE DATABASE \"%1\" TEMPLATE %2 STRATEGY FILE_COPY")
                           .arg(QString::fromLatin1(data::DatabaseName), QString::fromLatin1(test::TemplateDatabase)));
            admin.close();
        }
        // The admin connection's name is released once its handle has gone out of scope.
        QSqlDatabase::removeDatabase(QStringLiteral("walk_admin"));
        const QString none(40, u'0'); // an operator with no right at all
        // The shop day's date, written into the join, temp-member and reminder rows.
        const QString today = m_shopDay.date().toString(QStringLiteral("yyyy-MM-dd"));
        // The morning's rows, minutes before the walk: each report window then shows them
        // whatever the hour of the run.
        const QString delivery = stamp(60), call = stamp(50), wash = stamp(45), sms = stamp(40),
                      wax = stamp(30), coating = stamp(15);
        // The bill number is the stamp's digits alone: "yyyy-MM-dd hh:mm:ss" gives fourteen.
        auto orderNo = [](QString at) { return at.remove(QRegularExpression(QStringLiteral("[^0-9]"))); };
        // The payment records of the three bills, written as a sale writes them.
        const QString payment = QStringLiteral(
            "insert into Member_Account_FKJL (Member_ID, Date_Time, DJ_ID, SS, YH, BZ, XJ, CZK, XYK, DJQ, U_Name, "
            "Consumption_ZT, Fk_zt) values ('%1', '%2', '%3', %4, %5, '会员消费时交费', %6, %7, %8, %9, 'admin', 2, 2)");
        // One bill and its payment: ys is what the bill asks, and the fields after it go into the
        // payment record.
        struct Paid {
            const char *member;
            QString at;
            const char *ys, *ss, *yh, *xj, *czk, *xyk, *djq; // the bill's due, then its payment
        };
        // The four fields after yh of each bill sum to its ss. The third bill's 120000 is 60000 +
        // 30000 + 25000 + 5000, with yh 888.88, against a ys of 128888.88.
        const Paid paid[] = {{"0000001", wash, "300", "200", "0", "200", "0", "0", "0"},
                             {"0000002", wax, "12888", "12888", "0", "10000", "0", "1888", "1000"},
                             {"0000003", coating, "128888.88", "120000", "888.88", "60000", "30000", "25000", "5000"}};
        // Sums of ss and ys over the three bills: 200 + 12888 + 120000 = 133088 received, against
        // 300 + 12888 + 128888.88 = 142076.88 due.
        m_received = Money();
        m_due = Money();
        // A tenth of the 30 wash, matching the 10 that the deduct programme row gives the washer.
        // The StaffTC row below is written with this value.
        m_commission = Money::fromText(QStringLiteral("3"));
        // The morning's handover covers only the wash, so its cash is the first bill's xj, 200.
        m_handedOverCash = Money::fromText(QLatin1String(paid[0].xj));
        QStringList payments;
        for (const Paid &p : paid) {
            // payment.arg fills %1 to %9 in order: member, time, bill number, then ss, yh, xj,
            // czk, xyk and djq. The template's %4 to %9 are unquoted, so those texts go in as
            // numbers.
            payments << payment.arg(QLatin1String(p.member), p.at, orderNo(p.at), QLatin1String(p.ss), QLatin1String(p.yh),
                                    QLatin1String(p.xj), QLatin1String(p.czk), QLatin1String(p.xyk), QLatin1String(p.djq));
            m_received += Money::fromText(QLatin1String(p.ss));
            m_due += Money::fromText(QLatin1String(p.ys));
        }
        {
            QSqlDatabase db = shopConnection(QStringLiteral("walk_shop"), QString::fromLatin1(data::DatabaseName));
            // The statements run in order, and the first failure stops the setup. The handover
            // p_Insert_JB runs from stamp(70) to stamp(20), trimmed to the minute by left(16), so
            // it spans the wash at 45 minutes back but not the wax at 30 or the coating at 15.
            const QStringList rows = {
                "insert into Users (id, U_Name, U_Pass, M_Consume, Member, Report, Stock, Basic_Settings, System) values "
                "('000002', 'bob', '', '" + none + "', '" + none + "', '" + none + "', '" + none + "', '" + none + "', '" + none + "')",
                "delete from SMS_SYS",
                "insert into SMS_SYS (SMS_Name, SMS_Pass, hyjf, hyjf_nr) values ('shop', 'secret', 1, '[会员姓名]您好')",
                "update Sys_Parameter set SMS_Tx = 1",
                "insert into Card_Type (ID, Card_Name, Services_DZL, Product_DZL) values ('00001', '金卡', 0.9, 1)",
                "insert into Member (Member_ID, Member_Name, Member_Name_Code, Member_Card_Type, Member_Money, Member_xfje, "
                "Member_Integral, Member_Tel, Member_Skin, Member_zt, Member_YS, Member_SS, Member_JoinDate) values "
                "('0000001', '张三', 'ZS', '金卡', 500, 300, 30, '13800000001', '粤A12345', 0, 300, 200, '" + today + "'), "
                "('0000002', '张四', 'ZS', '金卡', 0, 0, 0, '13800000002', '', 0, 0, 0, '" + today + "')",
                "insert into Member (Member_ID, Member_Name, Member_Card_Type, Member_Pass, Member_zt, Member_Tel) values "
                "('0000003', '王五', '金卡', '8888', 0, '13800000003')",
                "insert into M_CarBasic (M_ID, M_CarNO, CarType) values ('0000001', '粤A12345', '梅赛德斯奔驰长轴距豪华版')",
                // An address as long as a shop's customers write it.
                "update Member set Member_Add = '广东省广州市天河区天河北路一千二百三十四号汽车美容城东区三楼三百零一室' "
                "where Member_ID = '0000001'",
                "insert into Services_Lb (Father_Num, Child_Num, NoteName, Folder, FileType, Services_Lb) values "
                "('00000001', '00000101', '洗车', 0, 0, '00000101')",
                "insert into Product_Lb (Father_Num, Child_Num, NoteName, Folder, FileType, Product_Lb) values "
                "('00000001', '00000101', '清洁用品', 0, 0, '00000101')",
                "insert into Services (S_ID, S_Name, S_Name_Code, S_Price, Services_Lb) values "
                "('00001', '普洗', 'PX', 30, '00000101'), ('00002', '打蜡', 'DL', 80, '00000101')",
                "insert into Product (P_ID, P_Name, P_Name_Code, P_S_Price, P_P_Price, Product_Lb) values "
                "('00001', '玻璃水', 'BLS', 10, 6, '00000101'), ('00002', '车蜡', 'CL', 50, 30, '00000101')",
                "insert into Stock (P_ID, Chain_ID, P_SL, P_CBJ) values ('00001', '', 20, 6)",
                "insert into Package (Package_ID, Package_Name, Package_Price) values ('00001', '洗车十次', 250)",
                "insert into Package_mx (Package_id, S_ID, Package_CS, Package_DJ) values ('00001', '00001', 10, 25)",
                "insert into Member_Package (Member_ID, S_id, Package_CS, Package_SYCS, Package_DJ, Package_LX) values "
                "('0000001', '00001', 10, 8, 25, 0), ('0000001', '00001', 5, 5, 10, 1)",
                "insert into Bed (Bed_ID, Bed_bz) values ('丰田卡罗拉', '')",
                "insert into ProvideBasic (Provide_id, Provide_Name, Provide_NameShort) values ('001', '华南汽配', '华南')",
                "insert into Staff_LB (Staff_LB) values ('洗车工')",
                "insert into Staff (Staff_ID, Staff_Name, Staff_Name_Code, Staff_LB) values ('00001', '小王', 'XW', '洗车工')",
                // The washer earns a tenth of a wash.
                "insert into Deduct_Program (zt, T_ID, Staff_LB, Deduct_Type, Deduct_Proportion, Deduct_Money) values "
                "(1, '00001', '洗车工', 1, 10, 0)",
                "insert into Member_Account (Member_ID, Date_Time, DJ_ID, U_Name, YS, SS, YH, XJ, Consumption_ZT, NR) values "
                "('0000001', '" + wash + "', '" + orderNo(wash) + "', 'admin', " + paid[0].ys + ", 200, 0, 200, 2, '普洗')",
                "insert into Member_Consumption (Member_ID, Date_Time, Consumption_id, U_name, T_ID, T_Name, zt, sl, dj, tcyg) "
                "values ('0000001', '" + wash + "', '" + orderNo(wash) + "', 'admin', '00001', '普洗', 1, 1, 30, '小王;')",
                payments[0],
                "select p_Insert_JB('admin', '" + stamp(70).left(16) + "', '" + stamp(20).left(16) + "', '')",
                // The rest of a shop day: a product bill of a high price, a held bill and a
                // staff member whose name is four characters long.
                "insert into Staff (Staff_ID, Staff_Name, Staff_Name_Code, Staff_LB) values ('00002', '欧阳小明', 'OYXM', '洗车工')",
                "insert into Member_Account (Member_ID, Date_Time, DJ_ID, U_Name, YS, SS, YH, XJ, Consumption_ZT, NR) values "
                "('0000002', '" + wax + "', '" + orderNo(wax) + "', 'admin', " + paid[1].ys + ", 12888, 0, 12888, 2, '车蜡')",
                "insert into Member_Consumption (Member_ID, Date_Time, Consumption_id, U_name, T_ID, T_Name, zt, sl, dj, tcyg) "
                "values ('0000002', '" + wax + "', '" + orderNo(wax) + "', 'admin', '00002', '车蜡', 2, 2, 6444, '欧阳小明;')",
                payments[1],
                // A big bill of the day, split over every tender, with a discount and a debt.
                "insert into Member_Account (Member_ID, Date_Time, DJ_ID, U_Name, YS, SS, YH, XJ, CZK, XYK, DJQ, "
                "Consumption_Integral, Consumption_ZT, NR) values ('0000003', '" + coating + "', '" + orderNo(coating) + "', "
                "'admin', " + paid[2].ys + ", 120000, 888.88, 60000, 30000, 25000, 5000, 128888, 2, '全车镀晶')",
                payments[2],
                "insert into TempSave_Consumption (T_ID, zt, dj, sl, U_name, Member_ID) values ('00001', 1, 30, 1, 'admin', '0000002')",
                "insert into StaffTC (Staff_name, T_ID, T_Name, tcje, tcbz, zt, Date_Time, Member_ID, DJ_ID, dj, sl, U_Name, Chain_ID) "
                "values ('小王', '00001', '普洗', " + m_commission.toString() + ", '按比例10%', 1, '" + wash + "', '0000001', '" + orderNo(wash) + "', 30, 1, "
                "'admin', '')",
                "insert into StockChange (id, zt, Ztsm, P_ID, Dj, sl, cb, KC_sl, Date_Time, U_Name, Chain_ID) values "
                "('1', 6, '销售', '00001', 10, -1, 6, 20, '" + wash + "', 'admin', '')",
                // The morning's delivery from a second supplier (the first stays free to delete).
                "insert into ProvideBasic (Provide_id, Provide_Name, Provide_NameShort) values ('002', '东方汽配', '东方')",
                "insert into StockChange (id, zt, Ztsm, P_ID, Dj, sl, cb, KC_sl, Date_Time, U_Name, Chain_ID, DW_ID) values "
                "('2', 2, '进货', '00001', 6, 21, 6, 21, '" + delivery + "', 'admin', '', '002')",
                "insert into Tel_Record (Date_Time, M_id, M_Name, Tel_HM, cp_hm) values ('" + call +
                    "', '0000001', '张三', '13800000001', '粤A12345')",
                "insert into Member_Temp (Member_Name, Member_Tel, Member_JoinDate) values ('李四', '13900000003', '" + today + "')",
                "insert into Member_Remind (Member_ID, Remind_Type, Remind_DateTime, Remind_Content) values "
                "('0000001', 1, '" + today + "', '换机油')",
                "insert into SMS_Record (Date_Time, Tel, nr, M_Name, zt, U_Name, sl, bz) values ('" + sms +
                    "', '13800000001', '欢迎光临', '张三', '成功', 'admin', 1, '会员消费')",
            };
            for (const QString &sql : rows)
                run(db, sql);
            db.close();
        }
        // Released only after db has left its scope, so no handle of the connection remains.
        QSqlDatabase::removeDatabase(QStringLiteral("walk_shop"));
    }

    // The table of windows, in the order the walk opens them.
    std::vector<Row> table()
    {
        // Types the first member's card into the consumption panel's search and presses Enter, so
        // the panel's entries act for a chosen member.
        auto member = [](QWidget *panel) { typeEnter(panel, "AdvEdit1", "0000001"); };
        // The order decides the walk: visit opens the rows under each window in this order. The
        // last two rows of the main window hand over to an operator without rights and then end
        // the program, so every other row must come before them.
        return {
            // The panels of the navigation column.
            {"TF_Consumption", nullptr, "", Via::Nav, "AdvShapeButton4", Qt::Key_unknown, member, false,
             {{KeyRule::Does, "AdvEdit1", Qt::Key_Return, "", "", {}, findsMember("0000001")}}},
            {"TF_Member", nullptr, "", Via::Nav, "AdvShapeButton5", Qt::Key_unknown, {}, false},
            {"TF_Stock", nullptr, "", Via::Nav, "AdvShapeButton6", Qt::Key_unknown, {}, false},
            {"TF_Report", nullptr, "", Via::Nav, "AdvShapeButton7", Qt::Key_unknown, {}, false},
            {"TF_Basic_Settings", nullptr, "", Via::Nav, "AdvShapeButton8", Qt::Key_unknown, {}, false},
            {"TF_System", nullptr, "", Via::Nav, "AdvShapeButton9", Qt::Key_unknown, {}, false},

            // The top bar and the main menu's own entries.
            {"TF_Everyday", "每日提醒", "", Via::Button, "AdvShapeButton1"},
            {"TF_jb", "交班统计", "", Via::Button, "AdvShapeButton2"},
            {"TF_SMS", "短信群发", "", Via::Button, "AdvShapeButton12", Qt::Key_unknown, {}, true,
             {{KeyRule::Queries, "AdvEdit3", Qt::Key_Return, "DBGridEh1"}, {KeyRule::Queries, "AdvEdit4", Qt::Key_Return, "DBGridEh2"}}},
            {"TF_Tel", "来电记录查询", "", Via::Menu, "会员来电记录", Qt::Key_unknown, {}, true,
             {{KeyRule::Queries, "AdvEdit2", Qt::Key_Return, "DBGridEh1"}}},
            {"TF_SET_UpdateDB", "升级数据库", "", Via::Menu, "升级数据库"},
            {"TF_ic", "会员IC卡设置", "", Via::Menu, "会员IC卡设置"},

            // The SMS centre.
            {"TF_SMS_Pass", "修改密码", "TF_SMS", Via::Button, "Button3", Qt::Key_unknown, {}, true,
             {{KeyRule::FocusTo, "AdvEdit1", Qt::Key_Return, "AdvEdit2"}, {KeyRule::FocusTo, "AdvEdit2", Qt::Key_Return, "AdvEdit3"},
              {KeyRule::FocusTo, "AdvEdit3", Qt::Key_Return, "Button1"}}},
            {"TF_SMS_Txt", "导入手机号", "TF_SMS", Via::Button, "Button14"},
            {"TF_SMS_Excel", "导入手机号", "TF_SMS", Via::Button, "Button15"},
            {"TF_M_Query", "高级查询", "TF_SMS", Via::Button, "Button11"},
            {"TF_Send_SMS_QF", "群发短信", "TF_SMS", Via::Button, "Button22",  Qt::Key_unknown,
             [](QWidget *w) {
                 // The last page of the window's tab widget is brought forward and Button20
                 // clicked before Button22 is pressed.
                 if (auto *tw = w->findChild<QTabWidget *>())
                     tw->setCurrentIndex(tw->count() - 1);
                 if (auto *b = w->findChild<QAbstractButton *>(QStringLiteral("Button20")))
                     b->click();
             },
             true, {{KeyRule::Saves, "", Qt::Key_F5, ""}}},

            // The reports panel.
            {"TF_R_Hyxftj", "会员消费统计", "TF_Report", Via::Button, "AdvShapeButton1", Qt::Key_unknown, {}, true,
             {{KeyRule::Prints, "", Qt::Key_F5, ""}, {KeyRule::Exports, "", Qt::Key_F6, ""},
              {KeyRule::Queries, "AdvEdit1", Qt::Key_Return, "DBGridEh1"}}},
            {"TF_Member_Money", "会员交费", "TF_Report", Via::Button, "AdvShapeButton2"},
            {"TF_R_Hyxffx", "会员消费分析", "TF_Report", Via::Button, "AdvShapeButton3", Qt::Key_unknown, {}, true,
             {{KeyRule::Does, "AdvEdit1", Qt::Key_Return, "", "", {},
               [](QWidget *w) {
                   // Every member with an item up to today is inactive for 0 days.
                   w->findChild<QLineEdit *>(QStringLiteral("AdvEdit1"))->setText(QStringLiteral("0"));
                   // Both names are AdvEdit2, so Enter must move the focus there whether the field
                   // is enabled or not. A missing AdvEdit2 fails the check.
                   return focusToOpen("AdvEdit2", "AdvEdit2")(w);
               }},
              {KeyRule::Queries, "AdvEdit2", Qt::Key_Return, "DBGridEh1"}}},
            {"TF_R_Ygtc", "员工提成统计", "TF_Report", Via::Button, "AdvShapeButton4", Qt::Key_unknown, {}, true,
             {{KeyRule::Queries, "AdvComboBox1", Qt::Key_Return, "DBGridEh1"}}},
            {"TF_jbjl", "历史交班记录", "TF_Report", Via::Button, "AdvShapeButton5", Qt::Key_unknown, {}, true,
             {{KeyRule::Does, "AdvComboBox1", Qt::Key_Return, "", "", {}, listsWith("AdvComboBox1", "bob", "DBGridEh1", false)},
              {KeyRule::Does, "AdvComboBox1", Qt::Key_Return, "", "", {}, listsWith("AdvComboBox1", "所有操作员", "DBGridEh1", true)}},
             false, true},
            {"TF_R_Zhtj", "综合统计", "TF_Report", Via::Button, "AdvShapeButton6", Qt::Key_unknown, {}, true,
             {{KeyRule::Does, "AdvEdit1", Qt::Key_Return, "", "", {},
               [](QWidget *w) {
                   // Button3 opens the phone field. The number is set with a space on each side,
                   // and the check wants the saved setting trimmed and the field hidden after
                   // Enter.
                   w->findChild<QAbstractButton *>(QStringLiteral("Button3"))->click(); // "设置电话"
                   w->findChild<QLineEdit *>(QStringLiteral("AdvEdit1"))->setText(QStringLiteral(" 13800000009 "));
                   return std::function<QString()>([w] {
                       // Read from the settings store, not from the field, so the check sees what
                       // was saved.
                       const QString saved = settings::read(settings::Tel_Tel);
                       const bool open = w->findChild<QLineEdit *>(QStringLiteral("AdvEdit1"))->isVisible();
                       return saved == QStringLiteral("13800000009") && !open
                                  ? QString()
                                  : QStringLiteral("the number saved reads \"%1\"%2").arg(saved, open ? QStringLiteral(", its panel open") : QString());
                   });
               }}}},

            // The system panel.
            {"TF_Bf", "数据备份", "TF_System", Via::Button, "AdvShapeButton1"},
            {"TF_Restore", "数据恢复", "TF_System", Via::Button, "AdvShapeButton2"},
            {"TF_ChangePassword", "修改当前操作员密码", "TF_System", Via::Button, "AdvShapeButton3", Qt::Key_unknown, {}, true,
             {{KeyRule::FocusTo, "AdvEdit4", Qt::Key_Return, "Button1"}}},
            {"TF_jfsz", "积分设置", "TF_System", Via::Button, "AdvShapeButton4"},
            {"TF_jfsz_sl", "按数量积分设置", "TF_jfsz", Via::Button, "Button2", Qt::Key_unknown, {}, true,
             {{KeyRule::Queries, "Edit1", Qt::Key_Return, "dxDBGrid1"}}},
            {"TF_jfsz_set", "积分设置", "TF_jfsz_sl", Via::Key, "", Qt::Key_F2,
             [](QWidget *w) { pickFirstRow(w, "DBGridEh1"); }, true,
             // F5 first: its shortcut answers in the window as it was first shown.
             {{KeyRule::Saves, "", Qt::Key_F5, ""},
              {KeyRule::Does, "AdvEdit1", Qt::Key_Return, "", "", {},
               savesWith([](QWidget *w) { w->findChild<QAbstractButton *>(QStringLiteral("CheckBox1"))->setChecked(true); })}}},
            {"TF_S_Parameter", "系统参数", "TF_System", Via::Button, "AdvShapeButton5"},
            {"TF_S_Print", "打印设置", "TF_System", Via::Button, "AdvShapeButton6"},
            {"TF_Print_Set", "设置打印小票", "TF_S_Print", Via::Button, "Label6", Qt::Key_unknown,
             [](QWidget *w) {
                 // The sale receipt, printed in the 58 mm text layout.
                 if (auto *c = w->findChild<QAbstractButton *>(QStringLiteral("CheckBox6")))
                     c->setChecked(true);
                 if (auto *c = w->findChild<QComboBox *>(QStringLiteral("AdvComboBox6")))
                     c->setCurrentIndex(3);
             }},
            {"TF_ReportDesign", "报表设计 - 会员消费小票（76毫米小票）", "TF_S_Print", Via::Button, "Label6", Qt::Key_unknown,
             [](QWidget *w) {
                 // The sale receipt on the 76 mm roll: its template opens in the designer.
                 if (auto *c = w->findChild<QAbstractButton *>(QStringLiteral("CheckBox6")))
                     c->setChecked(true);
                 if (auto *c = w->findChild<QComboBox *>(QStringLiteral("AdvComboBox6")))
                     c->setCurrentIndex(0);
             },
             true, designerKeys()},
            {"TF_Log", "查看日志", "TF_System", Via::Button, "AdvShapeButton7", Qt::Key_unknown, {}, true,
             {{KeyRule::AsksFirst, "", Qt::Key_F2, ""}}},
            {"TF_Set_Initialization", "系统初始化", "TF_System", Via::Button, "AdvShapeButton8"},

            // The basic-settings panel.
            {"TF_B_Product", "产品信息设置", "TF_Basic_Settings", Via::Button, "AdvShapeButton1", Qt::Key_unknown, {}, true,
             {{KeyRule::AsksFirst, "", Qt::Key_F4, ""}, {KeyRule::Prints, "", Qt::Key_F5, ""}, {KeyRule::Exports, "", Qt::Key_F6, ""},
              {KeyRule::Queries, "AdvEdit1", Qt::Key_Return, "DBGridEh1"}}},
            {"TF_B_Product_Add", "添加产品信息", "TF_B_Product", Via::Key, "", Qt::Key_F2, {}, true,
             {{KeyRule::Saves, "", Qt::Key_F5, ""}, {KeyRule::FocusTo, "AdvEdit1", Qt::Key_Return, "AdvEdit2"},
              {KeyRule::FocusTo, "AdvEdit2", Qt::Key_Return, "AdvEdit3"}, {KeyRule::FocusTo, "AdvEdit3", Qt::Key_Return, "AdvComboBox2"},
              {KeyRule::FocusTo, "AdvComboBox2", Qt::Key_Return, "AdvComboBox3"},
              {KeyRule::FocusTo, "AdvComboBox3", Qt::Key_Return, "AdvEdit4"}, {KeyRule::FocusTo, "AdvEdit4", Qt::Key_Return, "AdvEdit5"},
              {KeyRule::FocusTo, "AdvEdit5", Qt::Key_Return, "AdvEdit6"}, {KeyRule::FocusTo, "AdvEdit6", Qt::Key_Return, "Button1"}}},
            {"TF_B_Product_Add", "修改产品信息", "TF_B_Product", Via::Key, "", Qt::Key_F3},
            {"TF_M_Input_new", "导入产品信息", "TF_B_Product", Via::Key, "", Qt::Key_F7},
            {"TF_SeTtitle", "设置显示列", "TF_B_Product", Via::Context, "设置显示列"},
            {"TF_B_Services", "服务项目设置", "TF_Basic_Settings", Via::Button, "AdvShapeButton2", Qt::Key_unknown, {}, true,
             {{KeyRule::AsksFirst, "", Qt::Key_F4, ""}, {KeyRule::Prints, "", Qt::Key_F5, ""}, {KeyRule::Exports, "", Qt::Key_F6, ""},
              {KeyRule::Queries, "AdvEdit1", Qt::Key_Return, "DBGridEh1"}}},
            {"TF_B_Services_Add", "服务项目添加", "TF_B_Services", Via::Key, "", Qt::Key_F2, {}, true,
             {{KeyRule::Saves, "", Qt::Key_F5, ""}, {KeyRule::FocusTo, "AdvEdit1", Qt::Key_Return, "AdvEdit2"},
              {KeyRule::FocusTo, "AdvEdit2", Qt::Key_Return, "AdvEditBtn1"}, {KeyRule::FocusTo, "AdvEditBtn1", Qt::Key_Return, "AdvEdit3"},
              {KeyRule::FocusTo, "AdvEdit3", Qt::Key_Return, "AdvEdit4"}, {KeyRule::FocusTo, "AdvEdit4", Qt::Key_Return, "AdvEdit5"},
              {KeyRule::FocusTo, "AdvEdit5", Qt::Key_Return, "Button1"}}},
            {"TF_B_Services_Add", "修改服务项目", "TF_B_Services", Via::Key, "", Qt::Key_F3},
            {"TF_B_Package", "套餐信息", "TF_Basic_Settings", Via::Button, "AdvShapeButton3", Qt::Key_unknown, {}, true,
             {{KeyRule::AsksFirst, "", Qt::Key_F4, ""}, {KeyRule::Queries, "AdvEdit1", Qt::Key_Return, "DBGridEh1"}}},
            {"TF_B_Package_Add", "添加套餐", "TF_B_Package", Via::Key, "", Qt::Key_F2, {}, true,
             {{KeyRule::Saves, "", Qt::Key_F5, ""}, {KeyRule::FocusTo, "AdvEdit1", Qt::Key_Return, "AdvEdit2"},
              {KeyRule::FocusTo, "AdvEdit2", Qt::Key_Return, "AdvEdit3"}, {KeyRule::FocusTo, "AdvEdit3", Qt::Key_Return, "AdvEdit4"},
              {KeyRule::FocusTo, "AdvEdit4", Qt::Key_Return, "AdvEdit5"}, {KeyRule::FocusTo, "AdvEdit5", Qt::Key_Return, "AdvEdit6"},
              {KeyRule::Saves, "AdvEdit6", Qt::Key_Return, ""}}},
            {"TF_B_Package_Add", "修改套餐信息", "TF_B_Package", Via::Key, "", Qt::Key_F3},
            {"TFtcfwAdd", "添加套餐包含服务项目或产品", "TF_B_Package_Add", Via::Button, "Button3", Qt::Key_unknown, {}, true,
             {{KeyRule::Does, "Edit1", Qt::Key_Return, "", "", {}, picksItem(ServicePage, "DL", "00002")},
              {KeyRule::Does, "Edit1", Qt::Key_Down, "", "", {}, pickerMoves(ServicePage, 1)},
              {KeyRule::Does, "Edit1", Qt::Key_Up, "", "", {}, pickerMoves(ServicePage, -1)},
              {KeyRule::Does, "Edit1", Qt::Key_Return, "", "", {}, picksItem(ServicePage, "DL", "", 0)},
              {KeyRule::Does, "AdvEdit2", Qt::Key_Return, "", "", {}, picksItem(ProductPage, "CL", "00002")},
              {KeyRule::Does, "AdvEdit2", Qt::Key_Down, "", "", {}, pickerMoves(ProductPage, 1)},
              {KeyRule::Does, "AdvEdit2", Qt::Key_Up, "", "", {}, pickerMoves(ProductPage, -1)},
              {KeyRule::Does, "AdvEdit2", Qt::Key_Return, "", "", {}, picksItem(ProductPage, "CL", "", 0)},
              // Enter in the open list takes its current row.
              {KeyRule::Does, "DBGridEh2", Qt::Key_Return, "", "", {}, picksItem(ProductPage, "", "", 1)}}},
            {"TF_B_Member_Type", "会员卡类型", "TF_Basic_Settings", Via::Button, "AdvShapeButton4", Qt::Key_unknown, {}, true,
             {{KeyRule::AsksFirst, "", Qt::Key_F4, ""}, {KeyRule::Queries, "AdvEdit1", Qt::Key_Return, "DBGridEh1"}}},
            {"TF_B_Member_Type_Add", "添加会员卡类型", "TF_B_Member_Type", Via::Key, "", Qt::Key_F2, {}, true,
             {{KeyRule::Saves, "", Qt::Key_F5, ""}, {KeyRule::FocusTo, "AdvEdit7", Qt::Key_Return, "AdvEdit1"},
              {KeyRule::FocusTo, "AdvEdit1", Qt::Key_Return, "AdvEdit2"}, {KeyRule::FocusTo, "AdvEdit2", Qt::Key_Return, "AdvEdit3"},
              {KeyRule::FocusTo, "AdvEdit3", Qt::Key_Return, "AdvEdit4"}, {KeyRule::FocusTo, "AdvEdit4", Qt::Key_Return, "AdvEdit5"},
              {KeyRule::FocusTo, "AdvEdit5", Qt::Key_Return, "AdvEdit6"}, {KeyRule::Saves, "AdvEdit6", Qt::Key_Return, ""}}},
            {"TF_B_Member_Type_Add", "修改会员卡类型", "TF_B_Member_Type", Via::Key, "", Qt::Key_F3},
            {"TF_B_Staff", "员工信息", "TF_Basic_Settings", Via::Button, "AdvShapeButton5", Qt::Key_unknown, {}, true,
             {{KeyRule::AsksFirst, "", Qt::Key_F4, ""}, {KeyRule::Prints, "", Qt::Key_F5, ""}, {KeyRule::Exports, "", Qt::Key_F6, ""},
              {KeyRule::Queries, "AdvEdit1", Qt::Key_Return, "DBGridEh1"}}},
            {"TF_B_Staff_Add", "添加员工信息", "TF_B_Staff", Via::Key, "", Qt::Key_F2, {}, true,
             {{KeyRule::Saves, "", Qt::Key_F5, ""}, {KeyRule::FocusTo, "AdvEdit1", Qt::Key_Return, "AdvEdit2"},
              {KeyRule::FocusTo, "AdvEdit2", Qt::Key_Return, "AdvComboBox1"},
              {KeyRule::FocusTo, "AdvComboBox1", Qt::Key_Return, "AdvEdit3"},
              {KeyRule::Saves, "AdvEdit3", Qt::Key_Return, ""}}},
            {"TF_B_Staff_Add", "修改员工信息", "TF_B_Staff", Via::Key, "", Qt::Key_F3},
            {"TF_B_Staff_lb", "员工类别设置", "TF_B_Staff_Add", Via::Button, "SpeedButton1"},
            {"TF_User", "操作员设置", "TF_Basic_Settings", Via::Button, "AdvShapeButton6"},
            {"TF_U_User", "增加操作员", "TF_User", Via::Button, "SpeedButton1", Qt::Key_unknown, {}, true,
             {{KeyRule::FocusTo, "Edit1", Qt::Key_Return, "Edit2"}, {KeyRule::FocusTo, "Edit2", Qt::Key_Return, "Edit3"},
              {KeyRule::Saves, "Edit3", Qt::Key_Return, ""}}},
            {"TF_B_Bed", "品牌车型", "TF_Basic_Settings", Via::Button, "AdvShapeButton7", Qt::Key_unknown, {}, true,
             {{KeyRule::AsksFirst, "", Qt::Key_F4, ""}}},
            {"TF_B_Bed_Add", "添加品牌车型", "TF_B_Bed", Via::Key, "", Qt::Key_F2, {}, true,
             {{KeyRule::Saves, "", Qt::Key_F5, ""}, {KeyRule::Saves, "AdvEdit2", Qt::Key_Return, ""}}},
            {"TF_B_Bed_Add", "修改品牌车型", "TF_B_Bed", Via::Key, "", Qt::Key_F3},
            {"TF_B_Deduct_Program", "提成方案", "TF_Basic_Settings", Via::Button, "AdvShapeButton9"},
            {"TF_B_Deduct_Program_Add", "提成方案设置", "TF_B_Deduct_Program", Via::Key, "", Qt::Key_F2,
             [](QWidget *w) { pickFirstRow(w, "DBGridEh1"); }, true,
             {{KeyRule::Saves, "Edit4", Qt::Key_Return, ""}, {KeyRule::Saves, "", Qt::Key_F5, ""}}},
            {"TF_tcsz", "提成设置", "TF_B_Deduct_Program_Add", Via::Button, "Button3",  Qt::Key_unknown,
             [](QWidget *w) {
                 // RadioButton2 is clicked rather than checked, so its click handlers run. The
                 // grid's first row is picked before Button3 is pressed.
                 w->findChild<QAbstractButton *>(QStringLiteral("RadioButton2"))->click();
                 pickFirstRow(w, "DBGridEh1");
             },
             true, {{KeyRule::Does, "Edit1", Qt::Key_Return, "", "", {}, savesWith([](QWidget *w) { pickIndex(w, "ComboBox1", 1); })},
                    {KeyRule::Saves, "", Qt::Key_F5, ""}}},
            {"TF_B_Promotions", "促销方案", "TF_Basic_Settings", Via::Button, "AdvShapeButton10"},
            {"TF_B_Promotions_Add", "促销方案设置", "TF_B_Promotions", Via::Key, "", Qt::Key_F2,
             [](QWidget *w) { pickFirstRow(w, "DBGridEh1"); }, true,
             {{KeyRule::Saves, "Edit4", Qt::Key_Return, ""}, {KeyRule::Saves, "", Qt::Key_F5, ""}}},
            {"TF_yhsz", "优惠设置", "TF_B_Promotions_Add", Via::Button, "Button3",  Qt::Key_unknown,
             [](QWidget *w) {
                 // The same steps as for the commission setting: RadioButton2 is clicked and the
                 // first row picked before Button3.
                 w->findChild<QAbstractButton *>(QStringLiteral("RadioButton2"))->click();
                 pickFirstRow(w, "DBGridEh1");
             },
             true, {{KeyRule::Does, "Edit1", Qt::Key_Return, "", "", {}, savesWith([](QWidget *w) { pickIndex(w, "ComboBox1", 1); })},
                    {KeyRule::Saves, "", Qt::Key_F5, ""}}},

            // The stock panel.
            {"TF_Set_Provide", "供货商设置", "TF_Stock", Via::Button, "AdvShapeButton1", Qt::Key_unknown, {}, true,
             {{KeyRule::AsksFirst, "", Qt::Key_F4, ""}, {KeyRule::Exports, "", Qt::Key_F5, ""}, {KeyRule::Prints, "", Qt::Key_F6, ""}}},
            {"TF_Set_ProvideAdd", "添加供货商", "TF_Set_Provide", Via::Key, "", Qt::Key_F2, {}, true,
             {{KeyRule::Saves, "", Qt::Key_F5, ""}, {KeyRule::FocusTo, "AdvEdit1", Qt::Key_Return, "AdvEdit2"},
              {KeyRule::FocusTo, "AdvEdit2", Qt::Key_Return, "AdvEdit3"},
              {KeyRule::FocusTo, "AdvEdit3", Qt::Key_Return, "AdvEdit4"},
              {KeyRule::FocusTo, "AdvEdit4", Qt::Key_Return, "AdvEdit5"},
              {KeyRule::FocusTo, "AdvEdit5", Qt::Key_Return, "AdvEdit7"},
              {KeyRule::Saves, "AdvEdit7", Qt::Key_Return, ""}}},
            {"TF_Set_ProvideAdd", "修改供货商", "TF_Set_Provide", Via::Key, "", Qt::Key_F3},
            {"TF_Stock_Beginning", "期初建账", "TF_Stock", Via::Button, "AdvShapeButton2", Qt::Key_unknown, {}, true,
             {{KeyRule::Prints, "", Qt::Key_F3, ""}, {KeyRule::Exports, "", Qt::Key_F4, ""},
              {KeyRule::Queries, "AdvEdit2", Qt::Key_Return, "DBGridEh1"}}},
            {"TF_PartBeginAdd", "期初库存录入", "TF_Stock_Beginning", Via::Key, "", Qt::Key_F2,
             [](QWidget *w) {
                 // The product without movements: the last of the list.
                 auto *g = w->findChild<widgets::DataGrid *>(QStringLiteral("DBGridEh1"));
                 // The last row is made current, in column 0; an empty list is left without a
                 // current row. Unlike pickRow, this does not give the grid's table the focus.
                 QTableView *v = g ? g->findChild<QTableView *>() : nullptr;
                 if (v && v->model() && v->model()->rowCount() > 0)
                     v->setCurrentIndex(v->model()->index(v->model()->rowCount() - 1, 0));
             },
             true,
             {{KeyRule::FocusTo, "AdvEdit3", Qt::Key_Return, "Button1"}, {KeyRule::Accepts, "Button1", Qt::Key_Return, "Button1"}}},
            {"TFjh", "产品进货", "TF_Stock", Via::Button, "AdvShapeButton3", Qt::Key_unknown, {}, true,
             {{KeyRule::FocusTo, "Edit1", Qt::Key_Return, "DBGridEh1"},
              {KeyRule::Does, "Edit1", Qt::Key_Down, "", "", {}, movesRow("DBGridEh1", 1)},
              {KeyRule::Does, "Edit1", Qt::Key_Up, "", "", {}, movesRow("DBGridEh1", -1)}}},
            {"TFjhsl", "输入价格及数量", "TFjh", Via::Button, "Button1", Qt::Key_unknown, {}, true,
             {{KeyRule::FocusTo, "dxCurrencyEdit1", Qt::Key_Return, "dxCurrencyEdit2"},
              {KeyRule::Accepts, "dxCurrencyEdit2", Qt::Key_Return, "Button1"}}},
            // Enter in the product list adds its line.
            {"TFjhsl", "输入价格及数量", "TFjh", Via::Key, "", Qt::Key_Return,
             [](QWidget *w) { pickFirstRow(w, "DBGridEh1"); }},
            {"TFjh", "产品退货", "TF_Stock", Via::Button, "AdvShapeButton4"},
            {"TFspChange", "产品变动查询", "TF_Stock", Via::Button, "AdvShapeButton5", Qt::Key_unknown, {}, true,
             {{KeyRule::Prints, "", Qt::Key_F5, ""}, {KeyRule::Exports, "", Qt::Key_F6, ""},
              {KeyRule::FocusTo, "ComboBox1", Qt::Key_Return, "Edit1"}, {KeyRule::Queries, "Edit1", Qt::Key_Return, "DBGridEh1"}}},
            {"TF_Stock_Select", "库存查询", "TF_Stock", Via::Button, "AdvShapeButton6", Qt::Key_unknown, {}, true,
             {{KeyRule::Prints, "", Qt::Key_F5, ""}, {KeyRule::Exports, "", Qt::Key_F6, ""},
              {KeyRule::Queries, "AdvEdit2", Qt::Key_Return, "DBGridEh1"}}},
            {"TFspChange", "产品变动查询", "TF_Stock_Select", Via::Key, "", Qt::Key_F4,
             [](QWidget *w) { pickFirstRow(w, "DBGridEh1"); }},
            {"TF_ChangeCB", "调整均价", "TF_Stock_Select", Via::Context, "修改成本价",  Qt::Key_unknown,
             [](QWidget *w) { pickFirstRow(w, "DBGridEh1"); }, true,
             {{KeyRule::Accepts, "AdvEdit1", Qt::Key_Return, "Button1"}}},
            {"TF_cgjhtj", "采购进货统计", "TF_Stock", Via::Button, "AdvShapeButton9", Qt::Key_unknown, {}, true,
             {{KeyRule::Queries, "ComboBox1", Qt::Key_Return, "DBGridEh1"}, {KeyRule::Queries, "Edit1", Qt::Key_Return, "DBGridEh2"}}},

            // The member panel.
            {"TF_Member_Basic", "会员信息", "TF_Member", Via::Button, "AdvShapeButton1", Qt::Key_unknown, {}, true,
             {{KeyRule::AsksFirst, "", Qt::Key_F4, ""}, {KeyRule::Prints, "", Qt::Key_F5, ""}, {KeyRule::Exports, "", Qt::Key_F6, ""},
              {KeyRule::Queries, "AdvEdit2", Qt::Key_Return, "DBGridEh1"},
              {KeyRule::Does, "", Qt::Key_F12, "", "", {}, readsCard("AdvEdit2", nullptr)}}},
            {"TF_Member_Basic_Add", "添加会员", "TF_Member_Basic", Via::Key, "", Qt::Key_F2, {}, true,
             {{KeyRule::Saves, "", Qt::Key_F5, ""}, {KeyRule::Does, "AdvEdit5", Qt::Key_F12, "", "", {}, readsCard("AdvEdit1", "AdvEdit2")},
              {KeyRule::FocusTo, "AdvEdit1", Qt::Key_Return, "AdvEdit2"},
              {KeyRule::Does, "AdvEdit2", Qt::Key_Return, "", "", {}, focusToOpen("AdvEdit10", "AdvEdit5")},
              {KeyRule::FocusTo, "AdvEdit3", Qt::Key_Return, "AdvEdit4"}, {KeyRule::FocusTo, "AdvEdit16", Qt::Key_Return, "AdvEdit5"},
              {KeyRule::FocusTo, "AdvEdit5", Qt::Key_Return, "AdvEdit13"}, {KeyRule::FocusTo, "AdvEdit13", Qt::Key_Return, "AdvEdit6"},
              {KeyRule::FocusTo, "AdvEdit6", Qt::Key_Return, "AdvEdit7"}, {KeyRule::FocusTo, "AdvEdit7", Qt::Key_Return, "AdvEdit14"},
              {KeyRule::FocusTo, "AdvEdit15", Qt::Key_Return, "AdvEdit16"}, {KeyRule::FocusTo, "AdvEdit9", Qt::Key_Return, "AdvEdit8"},
              {KeyRule::Does, "AdvEdit14", Qt::Key_Down, "", "", {}, introducerMoves(1)},
              {KeyRule::Does, "AdvEdit14", Qt::Key_Up, "", "", {}, introducerMoves(-1)},
              {KeyRule::Does, "AdvEdit14", Qt::Key_Return, "", "", {}, introducerEnter("查无此人", "AdvEdit14")},
              {KeyRule::Does, "AdvEdit14", Qt::Key_Return, "", "", {}, introducerEnter("张", "DBGridEh2")},
              {KeyRule::Does, "DBGridEh2", Qt::Key_Return, "", "", {},
               [](QWidget *w) {
                   // Enter in the candidates' list picks its current row.
                   w->findChild<QLineEdit *>(QStringLiteral("AdvEdit14"))->setText(QStringLiteral("张"));
                   // Row 1 of the two 张 matches is made current and its name read, so the check
                   // expects whichever member the list shows second, whatever its sort.
                   loadedRows(w, "DBGridEh2", 2);
                   pickRow(w, "DBGridEh2", 1);
                   auto *g = w->findChild<widgets::DataGrid *>(QStringLiteral("DBGridEh2"));
                   const QString name = g->currentText(QStringLiteral("Member_Name"));
                   // The focus goes into the grid's table after the row is picked, so the Enter
                   // lands in the list.
                   g->view()->setFocus();
                   return std::function<QString()>([w, name] {
                       const QString now = w->findChild<QLineEdit *>(QStringLiteral("AdvEdit14"))->text();
                       QWidget *focus = QApplication::focusWidget();
                       if (now != name)
                           return QStringLiteral("the introducer field reads \"%1\", not %2").arg(now, name);
                       // After Enter, the name must be in the field and the focus on AdvEdit15.
                       return focus && focus->objectName() == QStringLiteral("AdvEdit15")
                                  ? QString()
                                  : QStringLiteral("the focus is in %1").arg(focus ? focus->objectName() : QString());
                   });
               }},
              {KeyRule::Does, "AdvEdit14", Qt::Key_Return, "", "", {}, introducerEnter("王五", "AdvEdit15", "王五")}}},
            {"TF_Member_Basic_Add", "修改会员", "TF_Member_Basic", Via::Key, "", Qt::Key_F3},
            {"TF_M_Change", "会员换卡", "TF_Member_Basic", Via::Context, "会员换卡", Qt::Key_unknown, {}, true,
             {{KeyRule::FocusTo, "Edit2", Qt::Key_Return, "Edit1"}, {KeyRule::Saves, "Edit1", Qt::Key_Return, ""}}},
            {"TF_Member_Type", "修改会员卡类型", "TF_Member_Basic", Via::Context, "修改会员卡类型"},
            {"TF_M_InputMerber_New", "导入会员信息", "TF_Member_Basic", Via::Key, "", Qt::Key_F7},
            {"TF_M_Query", "高级查询", "TF_Member_Basic", Via::Button, "Label3"},
            {"TF_Member_Money", "会员交费", "TF_Member", Via::Button, "AdvShapeButton2", Qt::Key_unknown, {}, true,
             {{KeyRule::Queries, "AdvEdit2", Qt::Key_Return, "DBGridEh1"}, {KeyRule::Queries, "AdvEdit1", Qt::Key_Return, "DBGridEh3"}}},
            {"TF_Member_Money_HK", "会员还款", "TF_Member_Money", Via::Button, "SpeedButton3",  Qt::Key_unknown,
             [](QWidget *w) { pickFirstRow(w, "DBGridEh1"); }},
            {"TF_xfsf", "收费窗口", "TF_Member_Money_HK", Via::Key, "", Qt::Key_F5,
             [](QWidget *w) {
                 // CheckBox1 is clicked only when unchecked, so it ends checked. A click, unlike
                 // setChecked, emits clicked and runs the box's handlers.
                 if (auto *c = w->findChild<QAbstractButton *>(QStringLiteral("CheckBox1")); c && !c->isChecked())
                     c->click();
             },
             true,
             {{KeyRule::FocusTo, "AdvEdit10", Qt::Key_F3, "AdvEdit9"}, {KeyRule::FocusTo, "AdvEdit9", Qt::Key_F4, "AdvEdit1"},
              {KeyRule::FocusTo, "AdvEdit1", Qt::Key_F5, "AdvEdit2"}, {KeyRule::FocusTo, "AdvEdit2", Qt::Key_F2, "AdvEdit10"},
              {KeyRule::FocusTo, "AdvEdit7", Qt::Key_Return, "Button1"},
              {KeyRule::EntersTo, "AdvEdit3", Qt::Key_unknown, "AdvEdit10", "AdvEdit7"},
              {KeyRule::EntersTo, "AdvEdit4", Qt::Key_unknown, "AdvEdit10", "AdvEdit7"},
              {KeyRule::EntersTo, "AdvEdit5", Qt::Key_unknown, "AdvEdit10", "AdvEdit7"},
              {KeyRule::EntersTo, "AdvEdit6", Qt::Key_unknown, "AdvEdit10", "AdvEdit7"},
              {KeyRule::EntersTo, "AdvEdit8", Qt::Key_unknown, "AdvEdit10", "AdvEdit7"},
              {KeyRule::Accepts, "AdvEdit10", Qt::Key_Equal, "Button1"}}},
            {"TF_Member_Card_Money", "会员储值交费", "TF_Member_Money", Via::Button, "SpeedButton6"},
            {"TF_sf", "收费窗口", "TF_Member_Card_Money", Via::Key, "", Qt::Key_F5,
             [](QWidget *w) {
                 // Both amounts are set to 100 before F5 opens the payment window.
                 if (auto *e = w->findChild<QLineEdit *>(QStringLiteral("AdvEdit1")))
                     e->setText(QStringLiteral("100"));
                 if (auto *e = w->findChild<QLineEdit *>(QStringLiteral("AdvEdit2")))
                     e->setText(QStringLiteral("100"));
             },
             true,
             {{KeyRule::FocusTo, "AdvEdit10", Qt::Key_F3, "AdvEdit1"}, {KeyRule::FocusTo, "AdvEdit1", Qt::Key_F4, "AdvEdit2"},
              {KeyRule::FocusTo, "AdvEdit2", Qt::Key_F2, "AdvEdit10"}, {KeyRule::FocusTo, "AdvEdit10", Qt::Key_Return, "AdvEdit1"},
              {KeyRule::FocusTo, "AdvEdit1", Qt::Key_Return, "AdvEdit2"}, {KeyRule::FocusTo, "AdvEdit2", Qt::Key_Return, "AdvEdit7"},
              {KeyRule::EntersTo, "AdvEdit8", Qt::Key_unknown, "AdvEdit10", "AdvEdit7"},
              {KeyRule::EntersTo, "AdvEdit3", Qt::Key_unknown, "AdvEdit10", "AdvEdit7"},
              {KeyRule::EntersTo, "AdvEdit4", Qt::Key_unknown, "AdvEdit10", "AdvEdit7"},
              {KeyRule::EntersTo, "AdvEdit5", Qt::Key_unknown, "AdvEdit10", "AdvEdit7"},
              {KeyRule::EntersTo, "AdvEdit6", Qt::Key_unknown, "AdvEdit10", "AdvEdit7"},
              {KeyRule::Accepts, "AdvEdit7", Qt::Key_Return, "Button1"}, {KeyRule::Accepts, "AdvEdit10", Qt::Key_F5, "Button1"}}},
            {"TF_Member_Card_Money_TF", "会员储值退费", "TF_Member_Money", Via::Button, "SpeedButton7", Qt::Key_unknown, {},
             true, {{KeyRule::Saves, "AdvEdit3", Qt::Key_Return, ""}, {KeyRule::Saves, "AdvEdit3", Qt::Key_F5, ""}}},
            {"TF_Member_Package_Money", "会员套餐交费", "TF_Member_Money", Via::Button, "SpeedButton8", Qt::Key_unknown, {},
             true, {{KeyRule::Saves, "", Qt::Key_F5, ""}}},
            {"TF_Member_Package_MoneyTF", "会员套餐退费", "TF_Member_Money", Via::Button, "SpeedButton9", Qt::Key_unknown, {},
             true, {{KeyRule::Saves, "", Qt::Key_F5, ""}}},
            {"TF_Member_Package_MoneyTFCS", "输入退回次数", "TF_Member_Package_MoneyTF", Via::Tick, "DBGridEh1", Qt::Key_unknown,
             {}, true, {{KeyRule::Accepts, "AdvEdit12", Qt::Key_F5, "Button1"}}},
            {"TF_Member_Remind", "会员提醒", "TF_Member", Via::Button, "AdvShapeButton3",  Qt::Key_unknown, {}, true,
             {{KeyRule::FocusTo, "AdvEdit1", Qt::Key_Return, "Button1"},
              {KeyRule::Does, "Button1", Qt::Key_Space, "", "", {},
               [](QWidget *w) {
                   // The custom reminders hold today's oil change (and print and export below).
                   showTab(w, "PageControl1", 0);
                   // RadioButton5 is clicked on page 0 and the focus put on Button1, so the Space
                   // that checkKeys presses goes to that button.
                   w->findChild<QAbstractButton *>(QStringLiteral("RadioButton5"))->click();
                   w->findChild<QAbstractButton *>(QStringLiteral("Button1"))->setFocus();
                   return std::function<QString()>([w] {
                       // Passes when DBGridEh5 is shown within the window and holds rows; the
                       // seeded reminder for today gives it one.
                       auto *g = w->findChild<widgets::DataGrid *>(QStringLiteral("DBGridEh5"));
                       return g->isVisibleTo(w) && !g->isEmpty() ? QString() : QStringLiteral("the custom reminders list nothing");
                   });
               }},
              {KeyRule::Prints, "", Qt::Key_F5, ""},
              {KeyRule::Exports, "", Qt::Key_F6, ""}, {KeyRule::Queries, "AdvEdit7", Qt::Key_Return, "DBGridEh8"}}},
            {"TF_M_RemindSet", "提醒设置", "TF_Member_Remind", Via::Button, "Button6",  Qt::Key_unknown,
             [](QWidget *w) {
                 // The last page of the reminder window's tabs is brought forward and Button5
                 // clicked before Button6 opens the setting.
                 if (auto *tw = w->findChild<QTabWidget *>())
                     tw->setCurrentIndex(tw->count() - 1);
                 if (auto *b = w->findChild<QAbstractButton *>(QStringLiteral("Button5")))
                     b->click();
             }},
            {"TF_Member_Temp", "意向会员管理", "TF_Member", Via::Button, "AdvShapeButton4", Qt::Key_unknown, {}, true,
             {{KeyRule::Queries, "AdvEdit2", Qt::Key_Return, "DBGridEh1"}}},
            {"TF_Member_Temp_Add", "意向会员添加", "TF_Member_Temp", Via::Key, "", Qt::Key_F2, {}, true,
             {{KeyRule::Saves, "", Qt::Key_F5, ""}, {KeyRule::FocusTo, "AdvComboBox4", Qt::Key_Return, "AdvEdit4"}}},

            {"TF_Member_Temp_Add", "修改意向会员", "TF_Member_Temp", Via::Key, "", Qt::Key_F3},
            // The consumption panel with its member.
            {"TF_Consumption_Hyxf", "会员消费", "TF_Consumption", Via::Button, "Button1", Qt::Key_unknown, {}, true,
             {{KeyRule::FocusTo, "AdvEdit10", Qt::Key_Return, "Button1"}, {KeyRule::OpensDrawer, "Button2", Qt::Key_Home, ""},
              {KeyRule::OpensDrawer, "AdvEdit1", Qt::Key_Home, ""}, {KeyRule::Queries, "AdvEdit1", Qt::Key_Return, "DBGridEh3"},
              {KeyRule::Queries, "AdvEdit2", Qt::Key_Return, "DBGridEh5"}}},
            {"TF_Consumption_xfhl", "添加服务消费", "TF_Consumption_Hyxf", Via::Button, "Button5",  Qt::Key_unknown,
             [](QWidget *w) {
                 // An empty search with Enter fills the services list, and its first row is picked
                 // for the entry.
                 showTab(w, "PageControl1", 0);
                 typeEnter(w, "AdvEdit1", "");
                 pickFirstRow(w, "DBGridEh3");
             },
             true, {{KeyRule::Saves, "AdvEdit4", Qt::Key_Return, ""},
                    {KeyRule::Does, "AdvEditBtn1", Qt::Key_Down, "", "", {}, staffMoves(1)},
                    {KeyRule::Does, "AdvEditBtn1", Qt::Key_Up, "", "", {}, staffMoves(-1)},
                    {KeyRule::Does, "AdvEditBtn1", Qt::Key_Return, "", "", {},
                     [](QWidget *w) {
                         // Enter picks the staff member listed: the name in the edit, the focus on the value.
                         typeStaff(w, "XW", 1);
                         // Passes when the edit reads 小王 and the focus has gone on to AdvEdit4.
                         return std::function<QString()>([w] {
                             const QString name = w->findChild<QLineEdit *>(QStringLiteral("AdvEditBtn1"))->text();
                             QWidget *now = QApplication::focusWidget();
                             if (name != QStringLiteral("小王"))
                                 return QStringLiteral("the staff edit reads \"%1\"").arg(name);
                             return now && now->objectName() == QStringLiteral("AdvEdit4")
                                        ? QString()
                                        : QStringLiteral("the focus is in %1").arg(now ? now->objectName() : QString());
                         });
                     }},
                    {KeyRule::Does, "DBGridEh2", Qt::Key_Delete, "", "", {}, asksBeforeCommissionGoes()}}},
            // Enter in a picker chooses its row.
            {"TF_Consumption_xfhl", "添加服务消费", "TF_Consumption_Hyxf", Via::Key, "", Qt::Key_Return,
             [](QWidget *w) {
                 // The services are listed and the first picked. pickFirstRow leaves the focus in
                 // the table, where trigger presses Enter.
                 showTab(w, "PageControl1", 0);
                 typeEnter(w, "AdvEdit1", "");
                 pickFirstRow(w, "DBGridEh3");
             }},
            {"TF_Consumption_xfcp", "添加消费产品", "TF_Consumption_Hyxf", Via::Key, "", Qt::Key_Return,
             [](QWidget *w) {
                 // The products page: an empty search fills the list, and its first row takes the
                 // focus, where trigger then presses Enter.
                 showTab(w, "PageControl1", 1);
                 typeEnter(w, "AdvEdit2", "");
                 pickFirstRow(w, "DBGridEh5");
             }},
            {"TF_Consumption_xfcp", "添加消费产品", "TF_Consumption_Hyxf", Via::Button, "Button9",  Qt::Key_unknown,
             [](QWidget *w) {
                 // The products page as above, with Button9 as the entry instead of the key.
                 showTab(w, "PageControl1", 1);
                 typeEnter(w, "AdvEdit2", "");
                 pickFirstRow(w, "DBGridEh5");
             },
             true, {{KeyRule::Saves, "AdvEdit4", Qt::Key_Return, ""}, {KeyRule::Saves, "", Qt::Key_F5, ""}}},
            {"TF_xjsf", "现金收费窗口", "TF_Consumption_Hyxf", Via::Key, "", Qt::Key_F5,
             [this](QWidget *w) {
                 // A service line is saved first, then RadioButton1 is checked, so F5 meets a bill
                 // with a line and that tender.
                 addServiceLine(w);
                 tender(w, "RadioButton1");
             },
             true,
             {{KeyRule::EntersTo, "AdvEdit3", Qt::Key_unknown, "AdvEdit10", "AdvEdit1"},
              {KeyRule::EntersTo, "AdvEdit8", Qt::Key_unknown, "AdvEdit10", "AdvEdit1"},
              {KeyRule::Accepts, "AdvEdit10", Qt::Key_Return, "Button1"}, {KeyRule::Accepts, "AdvEdit1", Qt::Key_Return, "Button1"},
              {KeyRule::Accepts, "AdvEdit10", Qt::Key_F5, "Button1"}}},
            {"TF_xfsf", "收费窗口", "TF_Consumption_Hyxf", Via::Key, "", Qt::Key_F5,
             [](QWidget *w) { tender(w, "RadioButton5"); }},
            {"TF_gz", "会员挂帐", "TF_Consumption_Hyxf", Via::Key, "", Qt::Key_F5,
             [](QWidget *w) { tender(w, "RadioButton6"); }, true, {{KeyRule::Accepts, "RadioButton1", Qt::Key_F5, "Button1"}}},
            {"TF_Consumption_Hyxf", "散客消费", "TF_Consumption", Via::Button, "Button18", Qt::Key_unknown,
             [](QWidget *w) { showTab(w, "PageControl1", 1); }},
            {"TF_Member_Basic_Add", "修改会员", "TF_Consumption", Via::Button, "SpeedButton4"},
            {"TF_Select_Member", "选择会员", "TF_Consumption", Via::Button, "SpeedButton2",  Qt::Key_unknown,
             [](QWidget *w) {
                 // "张" in the search gives the member selection two seeded matches to list and
                 // move through.
                 if (auto *e = w->findChild<QLineEdit *>(QStringLiteral("AdvEdit1")))
                     e->setText(QStringLiteral("张"));
             },
             true,
             {{KeyRule::FocusTo, "Button3", Qt::Key_F2, "AdvEdit3"},
              {KeyRule::Does, "AdvEdit3", Qt::Key_Down, "", "", {}, movesRow("DBGridEh1", 1)},
              {KeyRule::Does, "AdvEdit3", Qt::Key_Up, "", "", {}, movesRow("DBGridEh1", -1)},
              {KeyRule::FocusTo, "AdvEdit3", Qt::Key_Return, "DBGridEh1"},
              {KeyRule::Accepts, "DBGridEh1", Qt::Key_Return, "Button3"}}},
            {"TF_Member_Basic_Add", "添加会员", "TF_Consumption", Via::Button, "SpeedButton3"},
            {"TF_Integral", "会员积分增加", "TF_Consumption", Via::Button, "Button12",  Qt::Key_unknown,
             [member](QWidget *w) {
                 // The member is typed first, then page 4 is brought forward for Button12.
                 member(w);
                 showTab(w, "PageControl1", 4);
             },
             true, {{KeyRule::FocusTo, "AdvEdit1", Qt::Key_Return, "AdvComboBox1"}}},
            {"TF_Integral", "会员积分减少", "TF_Consumption", Via::Button, "Button13",  Qt::Key_unknown,
             [](QWidget *w) { showTab(w, "PageControl1", 4); }},
            {"TF_Member_Card_Money", "会员储值交费", "TF_Consumption", Via::Button, "Button8",  Qt::Key_unknown,
             [](QWidget *w) { showTab(w, "PageControl1", 3); }},
            // A top-up saved, and its SMS offered before it goes.
            {"TF_Send_SMS", "发送短信", "TF_Member_Card_Money@TF_Consumption", Via::Key, "", Qt::Key_F5,
             [this](QWidget *w) {
                 // Both amounts are set to 100. F5 then passes through TF_sf, whose Button1 the
                 // drive presses, and the SMS window that follows is the one this row checks.
                 w->findChild<QLineEdit *>(QStringLiteral("AdvEdit1"))->setText(QStringLiteral("100"));
                 w->findChild<QLineEdit *>(QStringLiteral("AdvEdit2"))->setText(QStringLiteral("100"));
                 // visitModal takes this drive when a dialog of form TF_sf arrives, and hands its
                 // result back as that dialog's.
                 m_drives = {{QStringLiteral("TF_sf"), [this](QDialog *d) {
                                  d->show();
                                  settle();
                                  findButton(d, QStringLiteral("Button1"))->click();
                                  settle();
                                  return d->result();
                              }}};
             },
             true, {{KeyRule::FocusTo, "AdvEdit1", Qt::Key_Return, "Memo1"}, {KeyRule::Saves, "Memo1", Qt::Key_F5, ""}}, true},
            {"TF_M_RemindSet", "提醒设置", "TF_Consumption", Via::Button, "Button14",  Qt::Key_unknown,
             [](QWidget *w) { showTab(w, "PageControl1", 5); }},
            {"TF_Consumption_xftc", "添加套餐消费", "TF_Consumption", Via::Button, "Button3",  Qt::Key_unknown,
             [member](QWidget *w) {
                 // The member is chosen, the packages page shown and the first package line
                 // picked.
                 member(w);
                 showTab(w, "PageControl1", 2);
                 pickFirstRow(w, "DBGridEh4");
             }},
            {"TF_Consumption_tccp", "消费套餐产品", "TF_Consumption", Via::Button, "Button3",  Qt::Key_unknown,
             [](QWidget *w) {
                 // Row 1 is picked where the row above picks row 0; the member is not typed again
                 // here.
                 showTab(w, "PageControl1", 2);
                 pickRow(w, "DBGridEh4", 1);
             }},
            {"TF_M_Pass", "请输入会员密码", "TF_Consumption", Via::Button, "Button1",  Qt::Key_unknown,
             [](QWidget *w) {
                 // 0000003 is the seeded member with a password, 8888, and the row expects Button1
                 // to ask for it once he is chosen.
                 typeEnter(w, "AdvEdit1", "0000003");
                 showTab(w, "PageControl1", 0);
             },
             true, {{KeyRule::Saves, "Edit1", Qt::Key_Return, ""}}},

            // An operator without rights is refused.
            {"TF_Popedom", "提示", "", Via::Button, "F_Basic_Settings1/AdvShapeButton1", Qt::Key_unknown,
             [this](QWidget *) {
                 // After the handover, bob is logged in with every right held as a string of forty
                 // zeros. The basic-settings navigation button is clicked, and the entry then
                 // presses AdvShapeButton1 inside F_Basic_Settings1.
                 handOverTo(QStringLiteral("bob"));
                 m_main->findChild<QAbstractButton *>(QStringLiteral("AdvShapeButton8"))->click();
             }},

            // The end of the day: Esc, Yes to the question, and the backup offered at exit.
            {"TF_AutoBf", "备份数据", "", Via::Key, "", Qt::Key_Escape,
             [](QWidget *) {
                 // The exit backup is turned on and Yes is given to the seam for the exit
                 // question. Esc in the main window then reaches TF_AutoBf, and the exit code goes
                 // to exitProcess.
                 settings::write(settings::F_Bf_OnExit, true);
                 seam::answer(true);
             }},
        };
    }

    // Values of the shop's own rows, which the screen shows as they are.
    static QStringList dataValues()
    {
        // checkTexts passes a text equal to one of these only as a whole. The message check in
        // walk passes them as single words.
        return {QStringLiteral("粤A12345"), QStringLiteral("admin"), QStringLiteral("bob"), QStringLiteral("shop")};
    }

    // The designer shows a template's tokens ("{1.zje|0.00}") and the field codes of its
    // choices ("（zje）") as the files hold them.
    static QString withoutTemplateTokens(QString text)
    {
        // Removes braces with anything but a closing brace inside, and full-width parentheses
        // around ASCII letters, digits and underscores: "合计{1.zje|0.00}（zje）" leaves "合计".
        static const QRegularExpression tokens(QStringLiteral("\\{[^}]*\\}|（[A-Za-z_0-9]+）"));
        return text.remove(tokens);
    }

    // Names the machine gives (its fonts and printers), shown as they are.
    static const QSet<QString> &machineNames()
    {
        // Built at the first call from the fonts and printers the machine offers then, and kept
        // for the rest of the process.
        static const QSet<QString> names = [] {
            QSet<QString> n;
            for (const QString &f : QFontDatabase::families())
                n.insert(f);
            for (const QString &p : QPrinterInfo::availablePrinterNames())
                n.insert(p);
            return n;
        }();
        return names;
    }

    void settle(int ms = 10)
    {
        // Queued events are handled first; the wait then lets timers due within ms fire before the
        // caller looks.
        QCoreApplication::processEvents();
        QTest::qWait(ms);
    }

    // -----------------------------------------------------------------------------------
    // The walk.

    void fail(const Row &row, const QString &what)
    {
        // The line joins form, caption and finding, and it is also the key by which repeats are
        // dropped.
        const QString line = QStringLiteral("%1 \"%2\": %3").arg(t(row.form), row.caption ? t(row.caption) : QString(), what);
        if (m_failures.contains(line))
            return; // the same fault seen again, on another page of the window
        // Also kept for the summary that walk prints at its end.
        m_failures << line;
        ADD_FAILURE() << line.toStdString();
    }

    static QString formOf(const QMetaObject *m)
    {
        // Drops any namespace: "kv::app::TForm1" gives "TForm1".
        const QString name = QString::fromLatin1(m->className());
        return name.mid(name.lastIndexOf(u':') + 1);
    }
    static QString formOf(const QObject *o) { return formOf(o->metaObject()); }

    // The object is of the form's class, or of a class built on it (the twin windows).
    static bool ofForm(const QObject *o, const QString &form)
    {
        // Walks the class and its bases, so a window whose class derives from the form's counts as
        // that form.
        for (const QMetaObject *m = o->metaObject(); m; m = m->superClass())
            if (formOf(m) == form)
                return true;
        return false;
    }

    // The window (or one of its parts) is of the row's form.
    static bool isForm(QWidget *w, const QString &form)
    {
        // The purchase return is the purchase form under a class of its own.
        if (form == QStringLiteral("TFjh") && ofForm(w, QStringLiteral("TFth")))
            return true;
        // Also matches by object name, and for a dialog by the top widget name in the form's .ui
        // file, since two windows may share one class.
        if (ofForm(w, form) || w->objectName() == form || (qobject_cast<QDialog *>(w) && w->objectName() == topWidget(form)))
            return true;
        // Last of all, any child of the form's class makes the window count as that form.
        for (QWidget *c : w->findChildren<QWidget *>())
            if (ofForm(c, form))
                return true;
        return false;
    }

    QAbstractButton *findButton(QWidget *root, const QString &what)
    {
        // By object name first, then by visible text with mnemonics stripped, so a row may name a
        // button either way. A hidden button with the text is passed over.
        if (auto *b = root->findChild<QAbstractButton *>(what))
            return b;
        for (QAbstractButton *b : root->findChildren<QAbstractButton *>())
            if (plain(b->text()) == what && b->isVisible())
                return b;
        return nullptr;
    }

    // The operator first picks the tab that holds the widget.
    void reveal(QWidget *w, QWidget *top)
    {
        // A tab's page is a child of its stack, whose parent is the QTabWidget, hence the
        // grandparent. Every tab between the widget and top is turned to the page that holds it.
        for (QWidget *p = w; p && p != top; p = p->parentWidget())
            if (auto *tw = qobject_cast<QTabWidget *>(p->parentWidget() ? p->parentWidget()->parentWidget() : nullptr))
                if (tw->indexOf(p) >= 0)
                    tw->setCurrentWidget(p);
        settle();
    }

    // While f runs, the seam's complaints that start with what are allowed: a key whose
    // answer the walk cannot script (a refusal's own words, a question's default). Then the
    // seam is strict again.
    template <class F>
    static void allowing(const QString &what, F f)
    {
        // While f runs, complaints that start with `what` are let through, and every other
        // complaint still fails.
        seam::setStrict([what](const QString &complaint) {
            if (!complaint.startsWith(what))
                ADD_FAILURE() << complaint.toStdString();
        });
        f();
        // After f, a handler that fails every complaint is set, whatever was set before the call.
        seam::setStrict([](const QString &complaint) { ADD_FAILURE() << complaint.toStdString(); });
    }

    // One handler stays queued: every window the program opens comes to visitModal.
    void armSeam()
    {
        // Only one handler is queued at a time: a second call returns at once while one is armed.
        if (m_armed)
            return;
        m_armed = true;
        // The handler re-arms before it visits, so windows opened from inside the visit also reach
        // visitModal. TearDown expects exactly this one handler still queued.
        seam::modal([this](QDialog *d) {
            m_armed = false;
            armSeam();
            return visitModal(d);
        });
    }

    // Decides what a window reaching the seam is, in this order: a window to drive, a print
    // preview under a Prints key, the designer's preview, the row's own window, or one nobody
    // asked for. The int it returns goes back as the dialog's result.
    int visitModal(QDialog *d)
    {
        // Windows the walk passes through on its way are driven, not checked.
        if (!m_drives.isEmpty() && isForm(d, m_drives.first().form))
            return m_drives.takeFirst().run(d);
        // Under a Prints key the preview is only noted and rejected; checkKeys waits on m_printed.
        if (m_printing && d->objectName() == QStringLiteral("PrintPreview")) {
            m_printed = true;
            return QDialog::Rejected;
        }
        // Reached through openPreview: the preview is checked, then rejected, and m_previewOf is
        // cleared to tell openPreview that it came.
        if (m_previewOf && d->objectName() == QStringLiteral("PrintPreview")) {
            checkPreview(*m_previewOf, d);
            m_previewOf = nullptr;
            return QDialog::Rejected;
        }
        // m_expected is cleared at its first use, so a second window opened by the same entry
        // counts as unasked and is rejected unseen.
        const Row *row = m_expected;
        m_expected = nullptr;
        if (!row) {
            m_unasked << QStringLiteral("%1 \"%2\"").arg(formOf(d), d->windowTitle());
            return QDialog::Rejected;
        }
        // Recorded before the form check, so a wrong window fails only as wrong, and not also as
        // "did not open".
        m_openedRows.insert(row);
        if (!isForm(d, t(row->form))) {
            fail(*row, QStringLiteral("the entry opened %1 \"%2\"").arg(formOf(d), d->windowTitle()));
            return QDialog::Rejected;
        }
        visit(*row, d);
        // Whatever visit left as the dialog's result is handed back to the seam.
        return d->result();
    }

    void trigger(const Row &row, QWidget *in)
    {
        switch (row.via) {
        case Via::Menu: {
            // The main window finds the entry by its text. A missing, disabled or hidden entry
            // fails the row.
            QAction *a = m_main->menuAction(t(row.what));
            if (!a || !a->isEnabled() || !a->isVisible())
                return fail(row, QStringLiteral("menu entry \"%1\" missing or disabled").arg(t(row.what)));
            a->trigger();
            return;
        }
        case Via::Nav:
        case Via::Button: {
            // "part/button" descends into the named part and triggers there. inner.what points
            // into rest, which lives until the inner call returns.
            if (const int slash = t(row.what).indexOf(u'/'); slash > 0) { // a button of a named part
                QWidget *part = in->findChild<QWidget *>(t(row.what).left(slash));
                if (!part)
                    return fail(row, QStringLiteral("no %1").arg(t(row.what).left(slash)));
                Row inner = row;
                const QByteArray rest = t(row.what).mid(slash + 1).toUtf8();
                inner.what = rest.constData();
                return trigger(inner, part);
            }
            // A label of that name is clicked at its centre, since some entries are labels acting
            // as links.
            if (QLabel *l = in->findChild<QLabel *>(t(row.what))) { // a label that acts as a link
                QTest::mouseClick(l, Qt::LeftButton, {}, l->rect().center());
                return;
            }
            QAbstractButton *b = findButton(in, t(row.what));
            if (!b)
                return fail(row, QStringLiteral("no button %1").arg(t(row.what)));
            // The tab holding the button is turned first, because a button on a hidden page reads
            // as not visible.
            reveal(b, in);
            if (!b->isEnabled())
                return fail(row, QStringLiteral("button %1 \"%2\" is disabled").arg(b->objectName(), plain(b->text())));
            if (!b->isVisible())
                return fail(row, QStringLiteral("button %1 \"%2\" is hidden").arg(b->objectName(), plain(b->text())));
            b->click();
            return;
        }
        case Via::Key: {
            // The window is activated first so its shortcuts answer. The key goes to its focus
            // widget, or to the window when no widget has the focus.
            makeActive(in);
            QWidget *target = in->focusWidget() ? in->focusWidget() : in;
            QTest::keyClick(target, row.key);
            return;
        }
        case Via::Context: {
            // Every QMenu child of the window is searched, and the first action whose plain text
            // matches is triggered without the menu being shown.
            for (QMenu *m : in->findChildren<QMenu *>())
                for (QAction *a : m->actions())
                    if (plain(a->text()) == t(row.what)) {
                        if (!a->isEnabled())
                            return fail(row, QStringLiteral("context item \"%1\" is disabled").arg(t(row.what)));
                        a->trigger();
                        return;
                    }
            return fail(row, QStringLiteral("no context-menu item \"%1\"").arg(t(row.what)));
        }
        case Via::Tick: {
            auto *g = in->findChild<widgets::DataGrid *>(t(row.what));
            QTableView *v = g ? g->findChild<QTableView *>() : nullptr;
            if (!v || !v->model() || v->model()->rowCount() == 0)
                return fail(row, QStringLiteral("no row to tick in %1").arg(t(row.what)));
            // The tick box is the grid's first column.
            const QModelIndex i = v->model()->index(0, v->horizontalHeader()->logicalIndex(0));
            v->scrollTo(i);
            QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, v->visualRect(i).center());
            return;
        }
        case Via::Auto:
            return;
        }
    }

    // Opens the row's window from its parent (the main window or an open window).
    void open(const Row &row, QWidget *in)
    {
        // Marks where this entry's messages begin, so they can be listed if no window opens.
        const qsizetype shownBefore = seam::shown().size();
        // A panel opens inside the main window. No dialog is awaited, the current frame must be of
        // the form, and prepare runs on the panel itself.
        if (row.via == Via::Nav) {
            trigger(row, in);
            settle();
            QWidget *frame = m_main->currentFrame();
            if (!frame || !isForm(frame, t(row.form)))
                return fail(row, QStringLiteral("the panel did not come forward"));
            if (row.prepare)
                row.prepare(frame);
            settle();
            visit(row, frame);
            checkMainSize(row);
            return;
        }
        // For other rows, prepare runs on the parent before the seam is armed and m_expected is
        // set. A window that prepare opens is therefore driven or counted as unasked, and not
        // taken for the row.
        if (row.prepare)
            row.prepare(in);
        settle();
        armSeam();
        // Set only around the trigger. visitModal, called while the entry's dialog runs, takes it.
        m_expected = &row;
        trigger(row, in);
        settle();
        m_expected = nullptr;
        // visitModal fills m_openedRows. Without the row there, every message shown since the
        // trigger is listed in the failure.
        if (!m_openedRows.contains(&row)) {
            QStringList said;
            for (qsizetype i = shownBefore; i < seam::shown().size(); ++i)
                said << (seam::shown()[i].kind == ui::Shown::Modal ? QStringLiteral("window ") : QString())
                            + seam::shown()[i].caption + QStringLiteral(": ") + seam::shown()[i].text;
            fail(row, QStringLiteral("did not open (%1)").arg(said.join(QStringLiteral("; "))));
        }
        // The size is checked after every entry, including entries that failed to open.
        checkMainSize(row);
    }

    // The main window keeps the size it was maximised to, whatever the row showed in it.
    void checkMainSize(const Row &row)
    {
        // Settled first, as a layout change may resize the main window a little later.
        settle();
        if (m_main->size() == m_mainSize)
            return;
        fail(row, QStringLiteral("the main window changed its size from %1x%2 to %3x%4")
                      .arg(m_mainSize.width()).arg(m_mainSize.height()).arg(m_main->width()).arg(m_main->height()));
        m_mainSize = m_main->size(); // each change told once
    }

    void visit(const Row &row, QWidget *w)
    {
        // Noted for walk's check that every form was reached.
        m_reached.insert(t(row.form));
        const bool panel = row.via == Via::Nav;
        // A panel's window is the main window; a dialog is its own.
        QWidget *window = panel ? static_cast<QWidget *>(m_main) : w;
        // The dialog is shown and activated here, so sizes, placement and focus are those the
        // operator sees.
        if (!panel) {
            w->show();
            makeActive(w);
        }
        settle(30);
        // A panel's expected caption is the main window's, read once the program has started.
        const QString caption = row.caption ? t(row.caption) : m_mainCaption;
        if (window->windowTitle() != caption)
            fail(row, QStringLiteral("caption \"%1\"").arg(window->windowTitle()));
        checkTitleBar(row, window, caption);
        // The designer's preview is checked before its pages and keys.
        if (t(row.form) == QStringLiteral("TF_ReportDesign"))
            openPreview(row, w);
        // A report window is looked at with the day's figures in it.
        static const QSet<QString> reports = {"TF_R_Hyxftj", "TF_R_Ygtc", "TF_jbjl", "TF_R_Zhtj", "TF_jb", "TF_Tel", "TFspChange"};
        // The period is set before the query button is clicked, so the figures cover the shop day.
        // A report without a figure is still queried but not summed.
        if (reports.contains(t(row.form))) {
            const auto figure = m_figures.find(t(row.form));
            if (figure != m_figures.end())
                figure->second.period(w);
            if (QAbstractButton *query = findButton(w, QStringLiteral("查询")); query && query->isEnabled()) {
                query->click();
                settle(30);
            }
            if (figure != m_figures.end())
                checkFigure(row, w, figure->second);
        }
        // Every page of the window's tabs, as the operator turns them.
        forEachPage(w, [&] {
            checkPlacement(row, window, w);
            checkEdits(row, w);
            checkGrid(row, panel ? w : window, w);
            checkTexts(row, w);
        });

        // A form seen twice keeps its first picture and adds "-2"; a third visit writes over the
        // "-2" picture.
        QString png = m_pngDir + u'/' + t(row.form);
        if (QFile::exists(png + QStringLiteral(".png")))
            png += QStringLiteral("-2");
        window->grab().save(png + QStringLiteral(".png"));

        // Children open in table order, each once. Rows of the form "form@parent" open only under
        // that parent.
        for (const Row &child : m_rows)
            if ((t(child.parent) == t(row.form) || t(child.parent) == t(row.form) + u'@' + t(row.parent))
                && !m_done.contains(&child)) {
                m_done.insert(&child);
                open(child, w);
                // A child that ends its parent returns with the parent closed. Any other child
                // that closes the parent fails the row and ends its visit.
                if (!panel && !w->isVisible() && child.endsParent)
                    return;
                if (!panel && !w->isVisible())
                    return fail(row, QStringLiteral("closed while %1 was open").arg(t(child.form)));
            }
        // Keys are checked by the offscreen walks: under a window manager the focus moves
        // when the manager gets to it, so a key may reach the window before it is focused.
        if (!underWindowManager())
            checkKeys(row, w);
        // Panels stay in the main window for the rows after them.
        if (panel)
            return;
        if (row.escCloses && !underWindowManager()) {
            // Esc goes to the focus widget, as the operator's would. A window still up after the
            // patience fails and is rejected, so the walk goes on.
            QWidget *focus = w->focusWidget() ? w->focusWidget() : w;
            QTest::keyClick(focus, Qt::Key_Escape);
            if (!test::waitUntilServing([&] { return !w->isVisible(); })) {
                fail(row, QStringLiteral("Esc does not close the window"));
                static_cast<QDialog *>(w)->reject();
            }
        } else if (auto *d = qobject_cast<QDialog *>(w)) {
            // Without Esc, a dialog is rejected; a window that is not a QDialog is left as it is.
            d->reject();
        }
    }

    // Under a window manager: the title bar reads the caption alone (the manager shows what
    // the window gives it as its name).
    void checkTitleBar(const Row &row, QWidget *window, const QString &caption)
    {
        // Offscreen runs have no window manager and so no title bar to read.
        if (!underWindowManager())
            return;
        QString shown;
        // Polls for up to ten seconds for the manager to publish a name. No name by then, or a
        // name other than the caption, fails the row.
        const bool named = QTest::qWaitFor([&] {
            shown = windowManagerName(window);
            return !shown.isEmpty();
        }, 10000);
        if (!named || shown != caption)
            fail(row, QStringLiteral("title bar \"%1\"").arg(shown));
    }

    // The xcb platform means an X server, where the walk expects a window manager; the offscreen
    // walks run on another platform.
    static bool underWindowManager() { return QGuiApplication::platformName() == QStringLiteral("xcb"); }

    // The name the window manager shows for the window: its visible name where it set one.
    static QString windowManagerName(QWidget *window)
    {
        // The visible name is tried first, then the name. The value is the text in quotes after "=
        // " in xprop's output, with escaped quotes inside it restored.
        for (const char *property : {"_NET_WM_VISIBLE_NAME", "_NET_WM_NAME"}) {
            QProcess xprop;
            xprop.start(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(window->winId()),
                                                  QString::fromLatin1(property)});
            // A run that does not finish within 30 s gives an empty name, and checkTitleBar keeps
            // polling.
            if (!xprop.waitForFinished(30000))
                return QString();
            const QString out = QString::fromUtf8(xprop.readAllStandardOutput());
            static const QRegularExpression value(QStringLiteral("= \"(.*)\"\\s*$"));
            const auto m = value.match(out);
            if (m.hasMatch())
                return m.captured(1).replace(QStringLiteral("\\\""), QStringLiteral("\""));
        }
        return QString();
    }

    // The designer's "预览" opens at most of the screen with the page's width fitting.
    void openPreview(const Row &row, QWidget *designer)
    {
        // The preview button is found by object name, then by text.
        QAbstractButton *b = findButton(designer, QStringLiteral("PreviewButton"));
        if (!b)
            return fail(row, QStringLiteral("no preview button"));
        armSeam();
        // visitModal clears m_previewOf once it has checked the preview, so a value still set
        // after the click means no preview reached the seam.
        m_previewOf = &row;
        b->click();
        settle();
        if (m_previewOf) {
            m_previewOf = nullptr;
            fail(row, QStringLiteral("\"预览\" does not open the print preview"));
        }
    }

    void checkPreview(const Row &row, QDialog *d)
    {
        // The preview must take at least 80 % of the available screen each way: with 1000x700 of
        // room it needs 800x560.
        const QRect room = d->screen()->availableGeometry();
        if (d->width() * 10 < room.width() * 8 || d->height() * 10 < room.height() * 8)
            fail(row, QStringLiteral("the preview opens at %1x%2").arg(d->width()).arg(d->height()));
        auto *view = d->findChild<QPrintPreviewWidget *>();
        if (!view || view->zoomMode() != QPrintPreviewWidget::FitToWidth)
            fail(row, QStringLiteral("the preview does not fit the page's width"));
        // Only under a window manager is the preview shown, pictured and its title bar read. It is
        // hidden before visitModal rejects it.
        if (underWindowManager()) {
            d->show();
            if (!QTest::qWaitForWindowExposed(d))
                fail(row, QStringLiteral("the preview is not shown"));
            settle(30);
            d->grab().save(m_pngDir + QStringLiteral("/PrintPreview.png"));
            checkTitleBar(row, d, d->windowTitle());
            d->hide();
        }
    }

    static QString keyName(Qt::Key key, Qt::KeyboardModifiers mods = {})
    {
        // Return reads as Enter, and function keys by number, so Key_F5 gives "F5". Other keys
        // take QKeySequence's text with modifiers, so Ctrl with Plus gives "Ctrl++".
        if (key == Qt::Key_Return)
            return QStringLiteral("Enter");
        if (key >= Qt::Key_F1 && key <= Qt::Key_F12)
            return QStringLiteral("F%1").arg(key - Qt::Key_F1 + 1);
        return QKeySequence(QKeyCombination(mods, key)).toString();
    }

    static QTableView *gridView(QWidget *w)
    {
        // The widget itself when it is a table, otherwise the first table inside it; null for a
        // null widget.
        if (auto *v = qobject_cast<QTableView *>(w))
            return v;
        return w ? w->findChild<QTableView *>() : nullptr;
    }

    // The key reruns the list: a search for nothing empties the grid, and the search that
    // lists rows fills it again.
    void checkQueryKey(const Row &row, const KeyRule &k, QWidget *in, QWidget *grid)
    {
        // An editable combo's line edit takes the text. A widget with no edit only gets the key,
        // and only the half that fills the grid is checked.
        QLineEdit *edit = qobject_cast<QLineEdit *>(in);
        if (auto *combo = qobject_cast<QComboBox *>(in); combo && combo->isEditable())
            edit = combo->lineEdit();
        QTableView *view = gridView(grid);
        const auto rows = [view] { return view && view->model() ? view->model()->rowCount() : -1; };
        const QString kept = edit ? edit->text() : QString();
        if (edit) {
            // A text that no row matches must empty the grid, which shows the key reruns the query
            // rather than leaving the list as it was.
            edit->setText(QStringLiteral("查无此项"));
            QTest::keyClick(in, k.key, k.mods);
            test::waitUntilServing([&] { return rows() == 0; });
            if (rows() != 0)
                fail(row, QStringLiteral("%1 in %2 does not query %3: a search for nothing lists %4 rows")
                              .arg(keyName(k.key, k.mods), t(k.in), t(k.target)).arg(rows()));
            // The rule's text, empty by default, must then list rows with the same key.
            edit->setText(t(k.text));
        }
        QTest::keyClick(in, k.key, k.mods);
        test::waitUntilServing([&] { return rows() > 0; });
        if (rows() <= 0)
            fail(row, QStringLiteral("%1 in %2 does not query %3: \"%4\" lists no row")
                          .arg(keyName(k.key, k.mods), t(k.in), t(k.target), t(k.text)));
        // The edit's first text is put back and the query run again, so later rules and the
        // picture see the list as it was.
        if (edit && edit->text() != kept) {
            edit->setText(kept);
            QTest::keyClick(in, k.key, k.mods);
            test::waitUntilServing([&] { return rows() > 0; });
        }
    }

    // Runs the checks once per combination of tab pages the window shows (each tab widget's
    // pages in turn, the others on their current page), then puts every tab back.
    void forEachPage(QWidget *w, const std::function<void()> &check)
    {
        // The checks run first on the current pages, then once for each other enabled, visible
        // page of each tab widget visible in the window, with the rest on their current pages. Tab
        // widgets of 3 and 2 pages give 1 + 2 + 1 = 4 runs.
        check();
        for (QTabWidget *tw : w->findChildren<QTabWidget *>()) {
            if (!tw->isVisibleTo(w))
                continue;
            const int current = tw->currentIndex();
            for (int i = 0; i < tw->count(); ++i) {
                if (i == current || !tw->isTabEnabled(i) || !tw->isTabVisible(i))
                    continue;
                tw->setCurrentIndex(i);
                settle();
                check();
            }
            // Each tab widget is put back before the next one is turned.
            tw->setCurrentIndex(current);
            settle();
        }
    }

    void checkPlacement(const Row &row, QWidget *window, QWidget *part)
    {
        // Measured against the screen's available area, not its full size.
        const QRect screen = window->screen()->availableGeometry();
        if (window->width() > screen.width() || window->height() > screen.height())
            fail(row, QStringLiteral("%1x%2 does not fit the screen").arg(window->width()).arg(window->height()));
        // Under a window manager the frame takes its part of the screen.
        if (row.screenHigh && window->frameGeometry().height() * 10 < screen.height() * 9)
            fail(row, QStringLiteral("%1 px high of the screen's %2 px").arg(window->frameGeometry().height()).arg(screen.height()));
        // The window's rect is widened by a pixel each way, so a child reaching 805 px across an
        // 800 px window is listed.
        const QRect inside = window->rect().adjusted(-1, -1, 1, 1);
        QStringList outside;
        for (QWidget *c : part->findChildren<QWidget *>()) {
            // Hidden widgets, separate windows and the contents of scroll areas are not measured.
            if (!c->isVisibleTo(window) || c->isWindow() || insideScrolled(c, window))
                continue;
            const QRect r(c->mapTo(window, QPoint(0, 0)), c->size());
            if (!inside.contains(r))
                outside << QStringLiteral("%1(%2,%3 %4x%5)").arg(c->objectName().isEmpty() ? formOf(c) : c->objectName())
                               .arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
        }
        // At most eight offenders are named.
        if (!outside.isEmpty())
            fail(row, QStringLiteral("outside the window %1x%2: %3").arg(window->width()).arg(window->height())
                          .arg(outside.mid(0, 8).join(QStringLiteral(", "))));
    }

    // Contents of a scroll area lie partly out of view by design.
    static bool insideScrolled(QWidget *c, QWidget *top)
    {
        // Any ancestor between the widget and top that is a scroll area's viewport makes the
        // widget scrolled content.
        for (QWidget *p = c->parentWidget(); p && p != top; p = p->parentWidget())
            if (auto *area = qobject_cast<QAbstractScrollArea *>(p->parentWidget()))
                if (area->viewport() == p)
                    return true;
        return false;
    }

    // The width a combo needs to show its longest item.
    static int longestItemWidth(QComboBox *combo)
    {
        // The widest item text, plus what the style adds for the frame and arrow at that width. An
        // empty combo gives 0 and asks for nothing beyond its hint.
        int longest = 0;
        for (int i = 0; i < combo->count(); ++i)
            longest = qMax(longest, combo->fontMetrics().boundingRect(combo->itemText(i)).width());
        if (longest == 0)
            return 0;
        QStyleOptionComboBox opt;
        opt.initFrom(combo);
        opt.editable = combo->isEditable();
        return combo->style()->sizeFromContents(QStyle::CT_ComboBox, &opt, QSize(longest, combo->height()), combo).width();
    }

    // Every field is at least as wide as it asks, a list at least its longest item, and a
    // button with a menu holds its text and its arrow.
    void checkEdits(const Row &row, QWidget *w)
    {
        QStringList narrow;
        for (QWidget *c : w->findChildren<QWidget *>()) {
            if (!c->isVisibleTo(w))
                continue;
            auto *edit = qobject_cast<QLineEdit *>(c);
            auto *combo = qobject_cast<QComboBox *>(c);
            auto *spin = qobject_cast<QAbstractSpinBox *>(c);
            auto *tool = qobject_cast<QToolButton *>(c);
            // Line edits inside spin boxes and combos are skipped; their owner is measured
            // instead.
            if (edit && (qobject_cast<QAbstractSpinBox *>(c->parentWidget()) || qobject_cast<QComboBox *>(c->parentWidget())))
                continue;
            int need = 0;
            // Edits, combos and spin boxes ask for their size hint's width.
            if (edit || combo || spin)
                need = c->sizeHint().width();
            if (combo)
                need = qMax(need, longestItemWidth(combo));
            // An instant-popup tool button with a menu and text needs its hint plus the width of
            // the menu indicator.
            if (tool && tool->menu() && tool->popupMode() == QToolButton::InstantPopup && !tool->text().isEmpty())
                need = tool->sizeHint().width() + tool->style()->pixelMetric(QStyle::PM_MenuButtonIndicator, nullptr, tool);
            // A field 80 px wide with a hint of 120 is listed as "name 80<120".
            if (need > 0 && c->width() < need)
                narrow << QStringLiteral("%1 %2<%3").arg(c->objectName()).arg(c->width()).arg(need);
        }
        if (!narrow.isEmpty())
            fail(row, QStringLiteral("narrower than their size hint: %1").arg(narrow.join(QStringLiteral(", "))));
    }

    // The widest grid takes at least 90 % of what the widgets beside it leave, and down its
    // window (or panel) no blank stretch is left that it could take.
    void checkGrid(const Row &row, QWidget *window, QWidget *part)
    {
        QWidget *grid = nullptr;
        for (QWidget *c : part->findChildren<QWidget *>()) {
            // A grid is a DataGrid, or a QTableView not directly inside one, so a DataGrid's own
            // table is not taken as a second grid.
            const bool isGrid = qobject_cast<widgets::DataGrid *>(c)
                                || (qobject_cast<QTableView *>(c) && !qobject_cast<widgets::DataGrid *>(c->parentWidget()));
            // Only the widest visible grid is kept.
            if (isGrid && c->isVisibleTo(window) && (!grid || c->width() > grid->width()))
                grid = c;
        }
        if (!grid)
            return;
        const QRect g(grid->mapTo(window, QPoint(0, 0)), grid->size());
        // Widgets left or right of the grid, beside some of its height.
        QList<QPair<int, int>> spans;
        // Widgets sharing part of the grid's height but none of its width count as beside it. The
        // grid's ancestors and descendants are skipped.
        for (QWidget *c : part->findChildren<QWidget *>()) {
            if (!c->isVisibleTo(window) || c == grid || grid->isAncestorOf(c) || c->isAncestorOf(grid))
                continue;
            const QRect r(c->mapTo(window, QPoint(0, 0)), c->size());
            const int overlap = qMin(r.bottom(), g.bottom()) - qMax(r.top(), g.top());
            if (overlap <= 0 || (r.left() < g.right() && r.right() > g.left()))
                continue;
            spans << qMakePair(r.left(), r.right() + 1);
        }
        // Spans are merged by their start: (0,100), (50,150) and (300,400) cover 150 + 100 = 250
        // px.
        std::sort(spans.begin(), spans.end());
        int beside = 0, end = -1;
        for (auto [a, b] : spans) {
            if (a >= end) {
                beside += b - a;
                end = b;
            } else if (b > end) {
                beside += b - end;
                end = b;
            }
        }
        // Frames and layout margins around the grid are not room it could take.
        int margins = 0;
        // Each ancestor with a layout, up to the window, adds its width less its layout's contents
        // width.
        for (QWidget *a = grid->parentWidget(); a; a = a == window ? nullptr : a->parentWidget())
            if (a->layout())
                margins += a->width() - a->layout()->contentsRect().width();
        // The grid must take 90 % of the room. A 1000 px window with 200 px beside the grid and 20
        // px of margins leaves 780 px, so the grid needs at least 702 px.
        const int room = window->width() - beside - margins;
        if (g.width() * 10 < room * 9)
            fail(row, QStringLiteral("grid %1 is %2 px wide of %3 px left beside its panels")
                          .arg(grid->objectName()).arg(g.width()).arg(room));
        // The blank stretches may be at most a tenth of the grid's height, so a 400 px grid allows
        // 40 px.
        if (const int blank = blankBelowAndAbove(part, grid); blank * 10 > grid->height())
            fail(row, QStringLiteral("grid %1 is %2 px high with %3 px left blank above and below it")
                          .arg(grid->objectName()).arg(grid->height()).arg(blank));
    }

    // Down the grid's window (or panel), across the grid's width: the stretches no widget
    // covers. The gaps that layouts leave between rows (up to 24 px each), and the frames,
    // titles and margins of the boxes the grid is in, are no room the grid could take.
    static int blankBelowAndAbove(QWidget *part, QWidget *grid)
    {
        // The grid in part's coordinates; its own height is covered from the start.
        const QRect g(grid->mapTo(part, QPoint(0, 0)), grid->size());
        QList<QPair<int, int>> covered {{g.top(), g.bottom() + 1}};
        for (QWidget *c : part->findChildren<QWidget *>()) {
            if (!c->isVisibleTo(part) || grid->isAncestorOf(c))
                continue;
            // An ancestor with a layout covers only the bands between its edge and its layout's
            // contents, above and below.
            if (c->isAncestorOf(grid)) {
                if (c->layout()) {
                    const QRect r(c->mapTo(part, QPoint(0, 0)), c->size());
                    const QRect inner = c->layout()->contentsRect().translated(r.topLeft());
                    covered << qMakePair(r.top(), inner.top()) << qMakePair(inner.bottom() + 1, r.bottom() + 1);
                }
                continue;
            }
            const QRect r(c->mapTo(part, QPoint(0, 0)), c->size());
            // Other widgets across some of the grid's width cover their whole height.
            if (qMin(r.right(), g.right()) > qMax(r.left(), g.left()))
                covered << qMakePair(r.top(), r.bottom() + 1);
        }
        // A zero-length mark at part's bottom closes the last gap.
        covered << qMakePair(part->height(), part->height());
        std::sort(covered.begin(), covered.end());
        int blank = 0, end = 0;
        for (auto [a, b] : covered) {
            // Gaps over 24 px count in full, smaller ones not at all: covered 0–100 and 130–400 in
            // a 400 px part leave one gap of 30 px.
            if (a - end > 24)
                blank += a - end;
            end = qMax(end, b);
        }
        return blank;
    }

    QStringList visibleTexts(QWidget *w)
    {
        QStringList out;
        for (QWidget *c : w->findChildren<QWidget *>()) {
            if (!c->isVisibleTo(w))
                continue;
            // Each widget gives its label, button or group text, or, for an empty edit, its
            // placeholder. An edit's own text is not read.
            if (auto *l = qobject_cast<QLabel *>(c))
                out << plain(l->text());
            else if (auto *b = qobject_cast<QAbstractButton *>(c))
                out << plain(b->text());
            else if (auto *g = qobject_cast<QGroupBox *>(c))
                out << plain(g->title());
            else if (auto *e = qobject_cast<QLineEdit *>(c); e && e->text().isEmpty())
                out << e->placeholderText();
            // Tooltips count too, since the operator reads them on hover.
            if (!c->toolTip().isEmpty())
                out << plain(c->toolTip());
            if (auto *combo = qobject_cast<QComboBox *>(c))
                for (int i = 0; i < combo->count(); ++i)
                    out << combo->itemText(i);
            // A combo's popup list is skipped, since its items were already read from the combo.
            if (auto *list = qobject_cast<QListView *>(c); list && list->model() && !qobject_cast<QComboBox *>(c->parentWidget()))
                for (int i = 0; i < list->model()->rowCount(); ++i)
                    out << list->model()->index(i, list->modelColumn()).data().toString();
            if (auto *bar = qobject_cast<QStatusBar *>(c))
                out << bar->currentMessage();
            if (auto *tw = qobject_cast<QTabWidget *>(c))
                for (int i = 0; i < tw->count(); ++i)
                    out << plain(tw->tabText(i));
            // Only the shown columns of a shown header count.
            if (auto *v = qobject_cast<QTableView *>(c); v && v->model() && !v->horizontalHeader()->isHidden())
                for (int i = 0; i < v->model()->columnCount(); ++i)
                    if (!v->isColumnHidden(i))
                        out << v->model()->headerData(i, Qt::Horizontal).toString();
            if (auto *v = qobject_cast<QTreeView *>(c); v && v->model() && !v->isHeaderHidden())
                for (int i = 0; i < v->model()->columnCount(); ++i)
                    if (!v->isColumnHidden(i))
                        out << v->model()->headerData(i, Qt::Horizontal).toString();
        }
        // The visible actions of every child menu count as well, context menus included, whether
        // or not they are open.
        for (QMenu *m : w->findChildren<QMenu *>())
            for (QAction *a : m->actions())
                if (a->isVisible())
                    out << plain(a->text());
        return out;
    }

    void checkTexts(const Row &row, QWidget *w)
    {
        QStringList bad;
        for (const QString &text : visibleTexts(w)) {
            // A value of the shop's data is left alone only where it is the whole text.
            if (dataValues().contains(text.trimmed()) || machineNames().contains(text.trimmed()))
                continue;
            // Tokens and field codes are removed before the words are split out, and each foreign
            // word is listed once.
            for (const QString &word : foreignWords(withoutTemplateTokens(text)))
                if (!bad.contains(word))
                    bad << word;
        }
        if (!bad.isEmpty())
            fail(row, QStringLiteral("words not in Chinese: %1").arg(bad.join(QStringLiteral(" "))));
    }

    void checkKeys(const Row &row, QWidget *w)
    {
        for (const KeyRule &k : row.rules) {
            // An empty name means the window itself. A DataGrid with no focus proxy is replaced by
            // its table.
            QWidget *in = *k.in ? w->findChild<QWidget *>(t(k.in)) : w;
            if (auto *g = qobject_cast<widgets::DataGrid *>(in); g && !g->focusProxy())
                in = g->findChild<QTableView *>();
            // An empty target likewise means the window.
            QWidget *target = *k.target ? w->findChild<QWidget *>(t(k.target)) : w;
            if (!in || !target) {
                fail(row, QStringLiteral("no %1 or %2").arg(t(k.in), t(k.target)));
                continue;
            }
            // Each rule starts with the window active, since an earlier rule may have closed and
            // reshown it, or a message may have taken the activation.
            makeActive(w);
            if (k.effect == KeyRule::EntersTo) {
                // The widget focused before the click comes from the rule's text. It must take the
                // focus, or the click would prove nothing.
                QWidget *from = w->findChild<QWidget *>(t(k.text));
                if (!from) {
                    fail(row, QStringLiteral("no %1").arg(t(k.text)));
                    continue;
                }
                from->setFocus();
                settle();
                if (QApplication::focusWidget() != from) {
                    fail(row, QStringLiteral("%1 does not take the focus").arg(t(k.text)));
                    continue;
                }
                // The click lands at the widget's centre, and the focus must then end in the
                // target.
                QTest::mouseClick(in, Qt::LeftButton, {}, in->rect().center());
                test::waitUntilServing([&] { return QApplication::focusWidget() == target; });
                QWidget *now = QApplication::focusWidget();
                if (now != target)
                    fail(row, QStringLiteral("a click in %1 leaves the focus in %2, not %3")
                                  .arg(t(k.in), now ? now->objectName() : QString(), t(k.target)));
                continue;
            }
            // The focus goes in and events settle before the key, as the operator clicks into the
            // field before typing.
            in->setFocus();
            settle();
            if (k.effect == KeyRule::Does) {
                // arm runs after the focus is set, so its setup may move the focus itself. The
                // check is polled until it returns empty or the patience ends, and its last words
                // are reported.
                const std::function<QString()> check = k.arm(w);
                QTest::keyClick(in, k.key, k.mods);
                // A button's shortcut presses it with a short animation: wait for what it does.
                QString wrong;
                if (!QTest::qWaitFor([&] { return (wrong = check()).isEmpty(); }, test::PatienceMs))
                    fail(row, QStringLiteral("%1 in %2: %3").arg(keyName(k.key, k.mods), t(k.in), wrong));
                continue;
            }
            if (k.effect == KeyRule::Queries) {
                checkQueryKey(row, k, in, target);
                continue;
            }
            if (k.effect == KeyRule::FocusTo) {
                // The messages shown while the focus moved are kept, to be named in the failure.
                const qsizetype before = seam::shown().size();
                QTest::keyClick(in, k.key, k.mods);
                const auto reached = [&] {
                    QWidget *now = w->focusWidget();
                    // The target counts when it holds the application's focus or the window's
                    // focus, or contains the window's focus widget.
                    return QApplication::focusWidget() == target || now == target || (now && target->isAncestorOf(now));
                };
                test::waitUntilServing(reached);
                QStringList said;
                for (qsizetype i = before; i < seam::shown().size(); ++i)
                    said << seam::shown()[i].text;
                QWidget *now = w->focusWidget();
                if (!reached())
                    fail(row, QStringLiteral("%1 in %2 does not move to %3 but to %4 (%5)")
                                  .arg(keyName(k.key),
                                       t(k.in), t(k.target), now ? now->objectName() : QString(), said.join(u';')));
                continue;
            }
            if (k.effect == KeyRule::Prints || k.effect == KeyRule::Exports) {
                const qsizetype before = seam::shown().size();
                // An export is given an empty file name, as when the operator cancels. A print is
                // seen through visitModal setting m_printed.
                m_printing = k.effect == KeyRule::Prints;
                m_printed = false;
                if (k.effect == KeyRule::Exports)
                    seam::file(QString()); // the operator cancels the file dialog
                QTest::keyClick(in, k.key, k.mods);
                bool asked = false;
                test::waitUntilServing([&] {
                    for (qsizetype i = before; i < seam::shown().size(); ++i)
                        asked = asked || (seam::shown()[i].kind == ui::Shown::File && seam::shown()[i].caption == QStringLiteral("导出"));
                    // A File entry with the caption 导出 after the key counts as the export having
                    // asked. The wait ends on that, or on m_printed for a print.
                    return k.effect == KeyRule::Prints ? m_printed : asked;
                });
                if (k.effect == KeyRule::Prints && !m_printed)
                    fail(row, QStringLiteral("F%1 does not show the print preview").arg(k.key - Qt::Key_F1 + 1));
                if (k.effect == KeyRule::Exports && !asked)
                    fail(row, QStringLiteral("F%1 does not export").arg(k.key - Qt::Key_F1 + 1));
                // Reset, so a later preview outside a print rule goes on to its other handling.
                m_printing = false;
                continue;
            }
            if (k.effect == KeyRule::OpensDrawer) {
                // Pulses in the printer file are counted before and after the key.
                const int before = drawerPulses();
                QTest::keyClick(in, k.key, k.mods);
                test::waitUntilServing([&] { return drawerPulses() != before; });
                if (drawerPulses() == before)
                    fail(row, QStringLiteral("%1 in %2 does not open the cash drawer").arg(keyName(k.key), t(k.in)));
                continue;
            }
            if (k.effect == KeyRule::AsksFirst) {
                // A delete asks first; the question's own default (No) keeps the row.
                const qsizetype before = seam::shown().size();
                // The question's unscripted default is let through; any other complaint still
                // fails.
                allowing(QStringLiteral("unscripted question"), [&] {
                    QTest::keyClick(in, k.key, k.mods);
                    settle();
                });
                bool asked = false;
                // Any question shown after the key counts.
                for (qsizetype i = before; i < seam::shown().size(); ++i)
                    asked = asked || seam::shown()[i].kind == ui::Shown::Question;
                if (!asked)
                    fail(row, QStringLiteral("%1 does not ask before it deletes").arg(keyName(k.key)));
                continue;
            }
            if (k.effect == KeyRule::Saves) {
                // On an empty form the save answers with its refusal (or saves and closes),
                // whose words are the window's own.
                const qsizetype before = seam::shown().size();
                // A refusal's message is let through as expected. The key passes when a message
                // shows or the window closes.
                allowing(QStringLiteral("unexpected message"), [&] {
                    QTest::keyClick(in, k.key, k.mods);
                    test::waitUntilServing([&] { return seam::shown().size() > before || !w->isVisible(); });
                });
                if (seam::shown().size() == before && w->isVisible())
                    fail(row, QStringLiteral("%1 in %2 does not run its save").arg(keyName(k.key), t(k.in)));
                // A closed window is shown again for the next rule.
                if (!w->isVisible())
                    showAgain(w);
                settle();
                continue;
            }
            // The key does what the button does: the window closes with its OK.
            auto *d = qobject_cast<QDialog *>(w);
            QTest::keyClick(in, k.key, k.mods);
            test::waitUntilServing([&] { return !d || !d->isVisible(); });
            if (!d || d->isVisible() || d->result() != QDialog::Accepted)
                fail(row, QStringLiteral("%1 in %2 does not do what %3 does").arg(keyName(k.key, k.mods), t(k.in), t(k.target)));
            // The result is set back to Rejected and the dialog shown again, so the next rule
            // finds it open.
            if (d && !d->isVisible()) {
                d->setResult(QDialog::Rejected);
                showAgain(d);
                settle();
            }
        }
    }

    // The name of the form's top widget, which its window carries (two windows may share a form).
    static QString topWidget(const QString &form)
    {
        // Read once per process from every .ui file under the sources: the first widget element's
        // name, keyed by the file's base name.
        static QMap<QString, QString> names;
        if (names.isEmpty()) {
            QDirIterator it(QStringLiteral(KV_SOURCE_DIR "/src"), {QStringLiteral("*.ui")}, QDir::Files,
                            QDirIterator::Subdirectories);
            while (it.hasNext()) {
                QFile f(it.next());
                if (!f.open(QIODevice::ReadOnly))
                    continue;
                // The first widget element of a .ui file is its top widget.
                static const QRegularExpression top(QStringLiteral("<widget class=\"[^\"]*\" name=\"([^\"]*)\""));
                const auto m = top.match(QString::fromUtf8(f.readAll()));
                if (m.hasMatch())
                    names.insert(QFileInfo(f.fileName()).completeBaseName(), m.captured(1));
            }
        }
        // A form without a .ui file gives "-".
        return names.value(form, QStringLiteral("-"));
    }

    // Every window form of the program, found in the sources.
    static QStringList windowForms()
    {
        // Windows shown before the login, left out because the walk starts past them.
        const QSet<QString> beforeLogin = {"TF_Login", "TF_DataServer", "TF_SelectSQL", "TF_LinkData"};
        QStringList forms;
        QDirIterator it(QStringLiteral(KV_SOURCE_DIR "/src"), {QStringLiteral("TF*.ui")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QFileInfo f(it.next());
            // The upload folder's forms are left out as well.
            if (f.path().endsWith(QStringLiteral("/upload")) || beforeLogin.contains(f.completeBaseName()))
                continue;
            forms << f.completeBaseName();
        }
        forms.sort();
        return forms;
    }

    void walk()
    {
        m_rows = table();
        // exitProcess is replaced so that the program's exit records its code instead of ending
        // the test; the code stays -1 until it is called.
        m_main = new TForm1;
        m_main->exitProcess = [this](int code) { m_exitCode = code; };
        // The first window to reach the seam is taken as the login and answered as admin.
        seam::modal([](QDialog *login) {
            auto *who = login->findChild<QComboBox *>(QStringLiteral("AdvComboBox1"));
            who->setCurrentIndex(who->findText(QStringLiteral("admin")));
            login->findChild<QAbstractButton *>(QStringLiteral("RzBmpButton1"))->click();
            return login->result();
        });
        // FormCreate runs the program's start, login included.
        m_main->FormCreate();
        // A start that ended the process stops the test, listing the messages shown.
        ASSERT_EQ(m_exitCode, -1) << "the start ended the process: "
                                  << seam::messages().join(QStringLiteral("; ")).toStdString();
        // The window is maximised, then settled before the caption and sizes are read.
        m_main->showMaximized();
        settle(100);
        m_mainCaption = m_main->windowTitle();
        if (underWindowManager()) {
            // The manager maximises the window with its frame around it.
            EXPECT_TRUE(QTest::qWaitFor([&] {
                // Under a window manager, the frame, not the client area, must fill the available
                // area; up to 30 s is allowed.
                return m_main->frameGeometry().size() == m_main->screen()->availableGeometry().size();
            }, 30000)) << m_main->frameGeometry().width() << "x" << m_main->frameGeometry().height();
            settle(100);
        } else {
            // Offscreen, the window itself fills the available area.
            EXPECT_EQ(m_main->size(), m_main->screen()->availableGeometry().size());
        }
        // The size that every later entry must leave unchanged.
        m_mainSize = m_main->size();
        // A row for the main window itself, used only to name its findings.
        const Row mainRow{"TForm1", nullptr, "", Via::Auto};
        {
            QStringList menus;
            // Menu titles and their visible entries.
            for (QAction *a : m_main->menuBar()->actions()) {
                menus << plain(a->text());
                if (a->menu())
                    for (QAction *e : a->menu()->actions())
                        if (e->isVisible())
                            menus << plain(e->text());
            }
            QStringList bad;
            for (const QString &m : menus)
                bad << foreignWords(m);
            if (!bad.isEmpty())
                fail(mainRow, QStringLiteral("menu words not in Chinese: %1").arg(bad.join(u' ')));
            // The main window's texts and placement are checked as for any window.
            checkTexts(mainRow, m_main);
            checkPlacement(mainRow, m_main, m_main);
            m_main->grab().save(m_pngDir + QStringLiteral("/TForm1.png"));
        }
        // The main window's own keys are checked before any entry.
        mainKeys(mainRow);
        // Rows of the main window open in table order; their children open from visit.
        for (const Row &row : m_rows)
            if (!*row.parent && !m_done.contains(&row)) {
                m_done.insert(&row);
                // Entries of the main window are taken with the consumption panel in front.
                open(row, m_main);
            }
        // A row never reached means no visited window was its parent.
        for (const Row &row : m_rows)
            if (!m_done.contains(&row))
                fail(row, QStringLiteral("its parent %1 was never opened").arg(t(row.parent)));
        // Every window form is in the table, and was reached.
        for (const QString &form : windowForms()) {
            const bool main = form == QStringLiteral("TForm1"); // the main window itself, walked first
            bool listed = main;
            for (const Row &row : m_rows)
                listed = listed || t(row.form) == form;
            if (!listed)
                fail(Row{"", nullptr, "", Via::Auto}, QStringLiteral("the form %1 is in no row of the walk").arg(form));
            else if (!main && !m_reached.contains(form))
                fail(Row{"", nullptr, "", Via::Auto}, QStringLiteral("no entry reaches the form %1").arg(form));
        }
        // Every box the walk met speaks Chinese too.
        {
            QStringList bad;
            // Every message, question and file dialog the seam recorded is checked here. Modal
            // windows are skipped, since their words were checked on their visit.
            for (const ui::Shown &shown : seam::shown()) {
                if (shown.kind == ui::Shown::Modal)
                    continue;
                for (const QString &text : {shown.text, shown.caption})
                    for (const QString &word : foreignWords(text))
                        if (!dataValues().contains(word) && !bad.contains(word))
                            bad << word;
            }
            if (!bad.isEmpty())
                fail(mainRow, QStringLiteral("message words not in Chinese: %1").arg(bad.join(u' ')));
        }
        // Windows that no entry asked for are reported together.
        if (!m_unasked.isEmpty())
            ADD_FAILURE() << "windows opened that no entry asked for: " << m_unasked.join(QStringLiteral(", ")).toStdString();
        // The exit code that the final Esc led to.
        EXPECT_EQ(m_exitCode, 0) << "Esc in the main window does not end the program";
        // The picture folder and every finding, for the person who looks at the screens.
        std::cout << "screens: " << m_pngDir.toStdString() << "\n";
        for (const QString &f : m_failures)
            std::cout << "  " << f.toStdString() << "\n";
    }

    // The main window previews its keys: F12 and Home work wherever the focus is.
    void mainKeys(const Row &mainRow)
    {
        // The consumption panel is brought forward so its member search exists. The focus then
        // goes to another navigation button, so F12 has to move it.
        m_main->findChild<QAbstractButton *>(QStringLiteral("AdvShapeButton4"))->click();
        settle();
        QWidget *panel = m_main->currentFrame();
        auto *search = panel->findChild<QLineEdit *>(QStringLiteral("AdvEdit1"));
        ASSERT_TRUE(search);
        QWidget *button = m_main->findChild<QWidget *>(QStringLiteral("AdvShapeButton5"));
        button->setFocus();
        QTest::keyClick(button, Qt::Key_F12);
        settle();
        if (QApplication::focusWidget() != search && m_main->focusWidget() != search)
            fail(mainRow, QStringLiteral("F12 does not put the focus into the member search"));
        // Home is pressed with the focus on the button, then in the search; each press must add a
        // drawer pulse.
        for (QWidget *in : {button, static_cast<QWidget *>(search)}) {
            in->setFocus();
            const int before = drawerPulses();
            QTest::keyClick(in, Qt::Key_Home);
            settle();
            if (drawerPulses() == before)
                fail(mainRow, QStringLiteral("Home does not open the cash drawer with the focus in %1").arg(in->objectName()));
        }
    }

    // The receipt printer is a file of the program folder; the drawer's pulse is ESC p 0 60 255.
    QString printerFile() const { return programDir() + QStringLiteral("/printer.out"); }
    int drawerPulses() const
    {
        // Counts the five-byte pulse in the printer file; a missing file counts as 0.
        QFile f(printerFile());
        return f.open(QIODevice::ReadOnly) ? int(f.readAll().count(QByteArray("\x1b\x70\x00\x3c\xff", 5))) : 0;
    }

    // A service line on the bill, saved through its editor as the operator does.
    void addServiceLine(QWidget *sale)
    {
        // The first service is picked, as the row entries for the service editor do.
        showTab(sale, "PageControl1", 0);
        typeEnter(sale, "AdvEdit1", "");
        pickFirstRow(sale, "DBGridEh3");
        // The editor that Button5 opens is driven: Button1 is pressed and its result returned, so
        // the line is saved without checking that window.
        m_drives = {{QStringLiteral("TF_Consumption_xfhl"), [this](QDialog *d) {
            d->show();
            settle();
            if (auto *b = d->findChild<QAbstractButton *>(QStringLiteral("Button1")))
                b->click();
            settle();
            return d->result();
        }}};
        armSeam();
        if (QAbstractButton *b = findButton(sale, QStringLiteral("Button5")))
            b->click();
        settle();
        // Drives are cleared whether used or not, so none is left for the next entry.
        m_drives.clear();
    }

    // The handover to the next operator, through the shift window and the login.
    void handOverTo(const QString &name)
    {
        // Two drives in order: the shift window, saved with Button3, then the login, answered with
        // name. visitModal takes them from the front, so the login must come after the shift
        // window.
        m_drives = {{QStringLiteral("TF_jb"), [this](QDialog *jb) {
                        jb->show();
                        settle();
                        if (QAbstractButton *b = findButton(jb, QStringLiteral("Button3")))
                            b->click();
                        settle();
                        return jb->result();
                    }},
                    {QStringLiteral("TF_Login"), [name](QDialog *login) {
                        auto *who = login->findChild<QComboBox *>(QStringLiteral("AdvComboBox1"));
                        who->setCurrentIndex(who->findText(name));
                        login->findChild<QAbstractButton *>(QStringLiteral("RzBmpButton1"))->click();
                        return login->result();
                    }}};
        armSeam();
        // AdvShapeButton2 is the main window's button that TF_jb's row opens.
        m_main->findChild<QAbstractButton *>(QStringLiteral("AdvShapeButton2"))->click();
        settle();
        // Drives left over mean the handover stopped before the login.
        if (!m_drives.isEmpty())
            ADD_FAILURE() << "the handover to " << name.toStdString() << " did not reach the login";
        m_drives.clear();
    }

    // A window passed through, not checked. visitModal runs it when a dialog of its form arrives
    // and returns run's result as the dialog's.
    struct Drive {
        QString form;
        std::function<int(QDialog *)> run;
    };

    // One figure a report window shows for the shop day, against the sum of the rows
    // the walk's shop was given.
    struct Figure {
        std::function<void(QWidget *)> period; // sets the window's period before its query
        QString label;                         // the label that shows it, or the grid whose footer does
        std::function<QString()> expected;     // as shown
        // A non-empty caption switches checkFigure from the label to the footer, where
        // "caption：value" is looked for among the parts split at four spaces.
        QString caption = {};                  // in a footer: the caption before the figure
    };
    // The shift starts at the operator's login, which comes after the morning's bills: the
    // walk moves its start back to the start of the shop day.
    std::map<QString, Figure> m_figures = {
        {QStringLiteral("TF_R_Zhtj"),
         {[this](QWidget *w) {
              // Both date pickers are set to the shop day, so the query covers its rows.
              for (const char *name : {"DateTimePicker1", "DateTimePicker2"})
                  w->findChild<QDateEdit *>(QLatin1String(name))->setDate(m_shopDay.date());
          },
          QStringLiteral("实收金额"), [this] { return m_received.toString(2); }}},
        {QStringLiteral("TF_jb"),
         {[this](QWidget *w) {
              // Only the start is moved; the end is left as the window sets it.
              w->findChild<QDateTimeEdit *>(QStringLiteral("DateTimePicker1"))->setDateTime(m_shopDay.date().startOfDay());
          },
          QStringLiteral("实收金额"), [this] { return m_received.toString(2); }}},
        {QStringLiteral("TF_R_Hyxftj"),
         {[](QWidget *) {}, QStringLiteral("DBGridEh1"), [this] { return m_due.toString(2); }, QStringLiteral("消费金额")}},
        {QStringLiteral("TF_R_Ygtc"),
         {[](QWidget *) {}, QStringLiteral("DBGridEh1"), [this] { return m_commission.toString(2); }, QStringLiteral("提成金额")}},
        // The morning's handover covers the wash alone.
        {QStringLiteral("TF_jbjl"),
         {[](QWidget *) {}, QStringLiteral("DBGridEh1"), [this] { return m_handedOverCash.toString(2); }, QStringLiteral("现金收入")}},
        {QStringLiteral("TF_Tel"), {[](QWidget *) {}, QStringLiteral("DBGridEh1"), [] { return QStringLiteral("1"); }, QStringLiteral("记录数")}},
    };

    void checkFigure(const Row &row, QWidget *w, const Figure &figure)
    {
        // The expected text is formatted when the check runs.
        const QString want = figure.expected();
        if (!figure.caption.isEmpty()) {
            auto *grid = w->findChild<widgets::DataGrid *>(figure.label);
            const QString footer = grid ? grid->footer()->text() : QString();
            // The footer is split at four spaces, and one part must be the caption, a full-width
            // colon and the figure. For TF_R_Hyxftj that is 消费金额 with m_due, the 142076.88 of the
            // three bills, as toString(2) writes it.
            if (!footer.split(QStringLiteral("    ")).contains(figure.caption + QStringLiteral("：") + want))
                fail(row, QStringLiteral("%1's footer reads \"%2\" where the shop day's rows sum to %3").arg(figure.label, footer, want));
            return;
        }
        // Otherwise, a label of that name must read the figure exactly.
        auto *label = w->findChild<QLabel *>(figure.label);
        if (!label)
            fail(row, QStringLiteral("no figure %1").arg(figure.label));
        else if (label->text() != want)
            fail(row, QStringLiteral("%1 shows \"%2\" where the shop day's rows sum to %3").arg(figure.label, label->text(), want));
    }
    // Windows to drive through, taken from the front by visitModal.
    QList<Drive> m_drives;
    // Removed with its contents when the fixture goes.
    QTemporaryDir m_runtime;
    // Stamps and report periods count from this moment.
    QDateTime m_shopDay; // when the walk's shop was made
    Money m_received;    // the sales' payment records' sum
    Money m_due;         // the sales' bills' sum
    Money m_commission;  // the washer's commission on the wash
    Money m_handedOverCash; // the cash of the morning's handover: the wash's
    // Row addresses are keys in m_done and m_openedRows and the value of m_expected, so the vector
    // is filled once in walk and not resized after.
    std::vector<Row> m_rows;
    // Owned by the fixture and deleted in TearDown.
    TForm1 *m_main = nullptr;
    // The expected caption of every panel.
    QString m_mainCaption;
    // Updated after each reported change.
    QSize m_mainSize;
    QString m_pngDir;
    // -1 until the program's exit is called.
    int m_exitCode = -1;
    // Whether the walk's handler is queued at the seam.
    bool m_armed = false;
    // Rows whose window reached visitModal.
    QSet<const Row *> m_openedRows;
    // Set by a Prints rule while its key runs.
    bool m_printing = false;
    // Set by visitModal when the preview came.
    bool m_printed = false;
    // The row whose entry is being triggered.
    const Row *m_expected = nullptr;
    // The designer row whose preview is awaited.
    const Row *m_previewOf = nullptr;
    // Rows already opened, or being opened, each once.
    QSet<const Row *> m_done;
    // Forms visited, for the coverage check.
    QSet<QString> m_reached;
    // Windows that arrived with no entry expecting them.
    QStringList m_unasked;
    // Distinct findings, in the order they were seen.
    QStringList m_failures;
};

} // namespace

// The whole walk is one test, since each window is reached through those opened before it.
TEST_F(ScreenWalk, EveryWindowOpensFromItsEntryFitsItsScreenAndSpeaksChinese)
{
    walk();
}
