/*
 * Shows a frameless, always-on-top tool window with a bold title over wrapped text. It slides up
 * from under the bottom right corner of the screen's free area. ShowPopUp takes its target from
 * restingPlace and runs the slide only while the window is hidden. It always restarts the
 * single-shot close timer, and a click closes the window at once.
 */
#include "util/MSNPopUp.h"
#include <QGuiApplication>
#include <QLabel>
#include <QPropertyAnimation>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace kv::ui {

MSNPopUp::MSNPopUp(QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus),
      m_title(new QLabel(this)), m_text(new QLabel(this)), m_close(new QTimer(this)),
      m_slide(new QPropertyAnimation(this, "pos", this))
{
    setObjectName(QStringLiteral("MSNPopUp1"));
    // The notice never takes the focus from the desk's work.
    setAttribute(Qt::WA_ShowWithoutActivating);
    m_title->setObjectName(QStringLiteral("Title"));
    m_text->setObjectName(QStringLiteral("Text"));
    QFont bold = m_title->font();
    bold.setBold(true);
    m_title->setFont(bold);
    m_text->setWordWrap(true);
    m_text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_title);
    layout->addWidget(m_text, 1);
    setFixedSize(260, 130);
    setStyleSheet(QStringLiteral("kv--ui--MSNPopUp { background: #fffbe6; border: 1px solid #c8a200; }"));
    setAttribute(Qt::WA_StyledBackground);
    m_close->setSingleShot(true);
    connect(m_close, &QTimer::timeout, this, &QWidget::close);
    m_slide->setDuration(400);
    m_slide->setEasingCurve(QEasingCurve::OutCubic);
}

void MSNPopUp::setTitle(const QString &title)
{
    m_title->setText(title);
    setWindowTitle(title);
}

QString MSNPopUp::title() const { return m_title->text(); }
void MSNPopUp::setText(const QString &text) { m_text->setText(text); }
QString MSNPopUp::text() const { return m_text->text(); }
void MSNPopUp::setShowTime(int ms) { m_showTime = qMax(ms, 0); }

QPoint MSNPopUp::restingPlace() const
{
    const QScreen *s = screen() ? screen() : QGuiApplication::primaryScreen();
    const QRect free = s ? s->availableGeometry() : QRect(0, 0, 1024, 768);
    // An 8 px margin: on a free area of 1920x1040 at the origin, right() is 1919 and bottom() is
    // 1039, which gives (1651, 901).
    return {free.right() - width() - 8, free.bottom() - height() - 8};
}

void MSNPopUp::ShowPopUp()
{
    const QPoint rest = restingPlace();
    if (!isVisible()) {
        // The window starts fully hidden under the corner: a resting y of 901 starts the slide at
        // 901 + 130 + 16 = 1047.
        const QPoint below(rest.x(), rest.y() + height() + 16);
        move(below);
        show();
        m_slide->stop();
        m_slide->setStartValue(below);
        m_slide->setEndValue(rest);
        m_slide->start();
    }
    raise();
    // The time counts from this call, so the slide is included: the default 8000 closes it 8400 ms
    // later. A second call while the window is up only restarts this count.
    m_close->start(m_showTime + m_slide->duration());
}

void MSNPopUp::mousePressEvent(QMouseEvent *e)
{
    QWidget::mousePressEvent(e);
    close();
}

} // namespace kv::ui
