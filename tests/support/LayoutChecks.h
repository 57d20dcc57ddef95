#pragma once
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLineEdit>
#include <QStringList>
#include <QTreeView>
#include <QWidget>

namespace kv::test {

// The width a list window leaves for its grid: the window's width right of its visible
// tree (the whole width when it has none).
inline int widthBesideTree(const QWidget *window)
{
    int left = 0;
    for (const QTreeView *t : window->findChildren<QTreeView *>())
        if (t->isVisible())
            left = std::max(left, t->mapTo(window, QPoint(t->width(), 0)).x());
    return window->width() - left;
}

// The visible line edits and combo boxes of the window (those inside grids, spin boxes
// and combo boxes excepted) that are narrower than their size hint, as "name width<hint".
inline QStringList narrowFields(const QWidget *window, const QWidget *grid = nullptr)
{
    QStringList out;
    auto inside = [grid](const QWidget *w) {
        for (const QWidget *p = w->parentWidget(); p; p = p->parentWidget())
            if (p == grid || qobject_cast<const QAbstractSpinBox *>(p) || qobject_cast<const QComboBox *>(p))
                return true;
        return false;
    };
    auto check = [&](const QWidget *w) {
        if (w->isVisible() && !inside(w) && w->width() < w->sizeHint().width())
            out << QStringLiteral("%1 %2<%3").arg(w->objectName()).arg(w->width()).arg(w->sizeHint().width());
    };
    for (const QLineEdit *e : window->findChildren<QLineEdit *>())
        check(e);
    for (const QComboBox *c : window->findChildren<QComboBox *>())
        check(c);
    return out;
}

} // namespace kv::test
