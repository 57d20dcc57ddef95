/*
 * Lifts a panel out of its parent's layout and keeps it laid over the top of another widget. A
 * Placer owned by the panel filters both widgets. It recomputes the panel's geometry whenever the
 * widget below moves or resizes, or the panel is shown.
 */
#include "widgets/FloatingPanel.h"
#include <QEvent>
#include <QLayout>
#include <QPointer>
#include <QWidget>
#include <algorithm>

namespace kv::widgets {

namespace {

bool takeOut(QLayout *layout, QWidget *w)
{
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        if (item->widget() == w) {
            // Deletes only the layout item; the widget itself stays a child of the parent.
            delete layout->takeAt(i);
            return true;
        }
        if (item->layout() && takeOut(item->layout(), w))
            return true;
    }
    return false;
}

class Placer : public QObject {
public:
    Placer(QWidget *panel, QWidget *below, int percent) : QObject(panel), m_panel(panel), m_below(below), m_percent(percent)
    {
        below->installEventFilter(this);
        panel->installEventFilter(this);
    }

    void place()
    {
        if (!m_panel || !m_below || !m_panel->parentWidget())
            return;
        // mapTo needs the panel's parent to be an ancestor of the widget below.
        const QRect r(m_below->mapTo(m_panel->parentWidget(), QPoint(0, 0)), m_below->size());
        // The share of the height, raised to the panel's minimum but never taller than the list. A
        // 400 px list at 50% gives 200; a 250 px minimum gives 250; a 200 px list caps it at 200.
        const int height = std::min(r.height(), std::max(m_panel->minimumSizeHint().height(), r.height() * m_percent / 100));
        m_panel->setGeometry(r.left(), r.top(), r.width(), height);
        m_panel->raise();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *e) override
    {
        const bool moved = e->type() == QEvent::Move || e->type() == QEvent::Resize;
        if ((watched == m_below && moved) || (watched == m_panel && e->type() == QEvent::Show))
            place();
        return false;
    }

private:
    QPointer<QWidget> m_panel;
    QPointer<QWidget> m_below;
    int m_percent;
};

} // namespace

void floatOver(QWidget *panel, QWidget *below, int percentOfHeight)
{
    if (QWidget *parent = panel->parentWidget(); parent && parent->layout())
        takeOut(parent->layout(), panel);
    // Opaque, so that the list under it is neither seen through it nor painted under it.
    panel->setAutoFillBackground(true);
    (new Placer(panel, below, percentOfHeight))->place();
}

} // namespace kv::widgets
