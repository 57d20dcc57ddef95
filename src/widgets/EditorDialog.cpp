/*
 * Maps field keys to widgets so that a refused field can take the focus, and gives every editor
 * dialog its keyboard flow. An event filter on each listed field turns Enter into a move to the
 * next enabled, visible field or to the save button, and F5 saves. Enter does nothing special
 * until setFieldOrder has run, since only the fields it lists are filtered. prepare() runs load()
 * before the dialog is shown.
 */
#include "widgets/EditorDialog.h"
#include <QAbstractButton>
#include <QComboBox>
#include <QHash>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include "data/DbError.h"
#include "util/Dialogs.h"

namespace kv::widgets {

namespace {
// The table of a widget: a child of it, so that it goes with the widget.
class FieldKeyTable : public QObject {
public:
    // Parented to the widget, so the table is deleted with it; its QPointer entries become null
    // once a mapped widget is gone.
    explicit FieldKeyTable(QWidget *owner) : QObject(owner) {}
    QHash<QString, QPointer<QWidget>> keys;
};

FieldKeyTable *tableOf(const QWidget *w)
{
    for (QObject *c : w->children())
        if (auto *t = dynamic_cast<FieldKeyTable *>(c))
            return t;
    return nullptr;
}
} // namespace

void setFieldKeys(QWidget *widget, const FieldKeys &keys)
{
    FieldKeyTable *t = tableOf(widget);
    if (!t)
        t = new FieldKeyTable(widget);
    t->keys.clear();
    for (const auto &[key, w] : keys)
        t->keys.insert(key, w);
}

QWidget *fieldWidget(const QWidget *from, const QString &key)
{
    if (!from || key.isEmpty())
        return nullptr;
    for (const QWidget *w = from; w; w = w->parentWidget()) {
        // A key found in a table wins even when its widget has been deleted: the result is then
        // null, and the object-name fallback is not tried.
        if (const FieldKeyTable *t = tableOf(w); t && t->keys.contains(key))
            return t->keys.value(key);
        if (w->isWindow())
            break;
    }
    return from->window()->findChild<QWidget *>(key);
}

bool focusField(QWidget *from, const QString &key)
{
    QWidget *w = fieldWidget(from, key);
    if (!w)
        return false;
    w->setFocus(Qt::OtherFocusReason);
    // The selection goes to the focus proxy, where the focus actually lands.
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
        // The dialog is not shown yet, so the warning appears over its parent when it has one.
        ui::message(e.message(), ui::InfoCaption, ui::Icon::Warning, parentWidget() ? parentWidget() : this);
        return false;
    }
}

EditorDialog::EditorDialog(QWidget *parent) : QDialog(parent) {}

void EditorDialog::setFieldOrder(const QList<QWidget *> &fields, QAbstractButton *saveButton, LastField last)
{
    m_last = last;
    for (QWidget *w : fields) {
        // Each call appends to the existing order and adds another connection to save.
        m_fields << w;
        w->installEventFilter(this);
        // An editable drop-down's keys reach its inner line edit, so that editor is filtered too.
        if (auto *combo = qobject_cast<QComboBox *>(w); combo && combo->lineEdit())
            combo->lineEdit()->installEventFilter(this);
    }
    m_save = saveButton;
    connect(saveButton, &QAbstractButton::clicked, this, &EditorDialog::save);
}

void EditorDialog::focusNext(QWidget *from)
{
    int i = -1;
    // The last matching index is kept; a widget not in the list leaves i at -1, so the search
    // starts at the first field.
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
                if (m_last == LastField::LastSaves && w == m_fields.last())
                    save();
                else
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
