#pragma once
#include <QHash>
#include <QObject>
#include <QPointer>
#include <functional>

class QWidget;

namespace kv::widgets {

// Keys a window takes before whichever of its widgets has the focus, so that its own
// keys (Home opens the cash drawer) work also while a field that would use the key
// itself (Home moves a line edit's cursor) has the focus. It watches the whole
// application and acts only on key presses meant for a widget of its window; it lives
// as long as the window.
class KeyPreview : public QObject {
public:
    explicit KeyPreview(QWidget *window);
    // The action of a key typed without modifiers (the keypad's own keys count too).
    void add(int key, std::function<void()> action);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWidget> m_window;
    QHash<int, std::function<void()>> m_actions;
};

} // namespace kv::widgets
