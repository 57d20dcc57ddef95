#pragma once
#include <QWidget>

class QLabel;
class QPropertyAnimation;
class QTimer;

namespace kv::ui {

// A small frameless notice that slides up into the bottom right corner of the screen,
// above every window, and closes itself after a while. Showing it again while it is up
// changes its text and starts its time again.
class MSNPopUp : public QWidget {
    Q_OBJECT
public:
    explicit MSNPopUp(QWidget *parent = nullptr);

    void setTitle(const QString &title);
    QString title() const;
    void setText(const QString &text);
    QString text() const;
    // How long it stays up once in place.
    void setShowTime(int ms);
    int showTime() const { return m_showTime; }

    // Slides in (or stays, when it is up already) and closes itself after showTime().
    void ShowPopUp();
    // Where it comes to rest: the bottom right corner of the screen's free area.
    QPoint restingPlace() const;

protected:
    void mousePressEvent(QMouseEvent *e) override;

private:
    QLabel *m_title;
    QLabel *m_text;
    QTimer *m_close;
    QPropertyAnimation *m_slide;
    int m_showTime = 8000;
};

} // namespace kv::ui
