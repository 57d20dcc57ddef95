#include "widgets/QuietTabs.h"
#include <QEvent>
#include <QTabBar>
#include <QTabWidget>

namespace kv::widgets {

namespace {

class QuietTabsFilter : public QObject {
public:
    explicit QuietTabsFilter(QTabWidget *tabs) : QObject(tabs), m_tabs(tabs) { tabs->installEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *e) override
    {
        if (watched != m_tabs || e->type() != QEvent::LayoutRequest)
            return false;
        // What the tab widget places itself: its tab bar and corner widgets, in its size.
        QList<QSize> placed{m_tabs->size(), m_tabs->tabBar()->sizeHint()};
        for (Qt::Corner c : {Qt::TopLeftCorner, Qt::TopRightCorner, Qt::BottomLeftCorner, Qt::BottomRightCorner})
            if (const QWidget *w = m_tabs->cornerWidget(c); w && w->isVisibleTo(m_tabs))
                placed << w->sizeHint();
        if (m_laidOut && placed == m_placed) {
            m_tabs->updateGeometry();
            return true;
        }
        // Laid out as the tab widget lays itself out.
        m_laidOut = true;
        m_placed = placed;
        return false;
    }

private:
    QTabWidget *m_tabs;
    bool m_laidOut = false;
    QList<QSize> m_placed;
};

} // namespace

void quietTabs(QTabWidget *tabs)
{
    new QuietTabsFilter(tabs);
}

} // namespace kv::widgets
