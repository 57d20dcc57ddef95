#include "widgets/EditorDialog.h"
#include <QAbstractButton>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include "data/DbError.h"
#include "util/Dialogs.h"

namespace kv::widgets {

bool focusField(QWidget *window, const QString &name)
{
    QWidget *w = window ? window->findChild<QWidget *>(name) : nullptr;
    if (!w)
        return false;
    w->setFocus(Qt::OtherFocusReason);
    QWidget *target = w->focusProxy() ? w->focusProxy() : w;
    if (auto *e = qobject_cast<QLineEdit *>(target))
        e->selectAll();
    else if (auto *c = qobject_cast<QComboBox *>(target); c && c->lineEdit())
        c->lineEdit()->selectAll();
    return true;
}

bool EditorDialog::prepare()
{
    try {
        load();
        return true;
    } catch (const data::DbError &e) {
        ui::message(e.message(), ui::InfoCaption, ui::Icon::Warning, parentWidget() ? parentWidget() : this);
        return false;
    }
}

EditorDialog::EditorDialog(QWidget *parent) : QDialog(parent) {}

void EditorDialog::setFieldOrder(const QList<QWidget *> &fields, QAbstractButton *saveButton)
{
    for (QWidget *w : fields) {
        m_fields << w;
        w->installEventFilter(this);
        if (auto *combo = qobject_cast<QComboBox *>(w); combo && combo->lineEdit())
            combo->lineEdit()->installEventFilter(this);
    }
    m_save = saveButton;
    connect(saveButton, &QAbstractButton::clicked, this, &EditorDialog::save);
}

void EditorDialog::focusNext(QWidget *from)
{
    int i = -1;
    for (int k = 0; k < m_fields.size(); ++k)
        if (m_fields[k] == from)
            i = k;
    for (int k = i + 1; k < m_fields.size(); ++k) {
        QWidget *w = m_fields[k];
        if (w && w->isEnabled() && w->isVisibleTo(this)) {
            w->setFocus(Qt::TabFocusReason);
            if (auto *e = qobject_cast<QLineEdit *>(w))
                e->selectAll();
            return;
        }
    }
    if (m_save)
        m_save->setFocus(Qt::TabFocusReason);
}

bool EditorDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto *k = static_cast<QKeyEvent *>(event);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            QWidget *w = qobject_cast<QWidget *>(watched);
            // An editable drop-down's own editor stands for the drop-down.
            if (w && qobject_cast<QComboBox *>(w->parentWidget()) && !m_fields.contains(w))
                w = w->parentWidget();
            if (w && m_fields.contains(w)) {
                focusNext(w);
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

void EditorDialog::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_F5 && e->modifiers() == Qt::NoModifier) {
        save();
        return;
    }
    QDialog::keyPressEvent(e);
}

} // namespace kv::widgets
