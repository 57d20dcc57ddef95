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
        const QSize bar = m_tabs->tabBar()->sizeHint();
        if (m_laidOut && bar == m_bar && m_tabs->size() == m_size) {
            m_tabs->updateGeometry();
            return true;
        }
        // Laid out as the tab widget lays itself out.
        m_laidOut = true;
        m_bar = bar;
        m_size = m_tabs->size();
        return false;
    }

private:
    QTabWidget *m_tabs;
    bool m_laidOut = false;
    QSize m_bar;
    QSize m_size;
};

} // namespace

void quietTabs(QTabWidget *tabs)
{
    new QuietTabsFilter(tabs);
}

} // namespace kv::widgets
