/*
 * Gives the payment windows two tables that subclasses fill: window keys mapped to actions, and
 * fields that hand their focus on to a target. keyPressEvent and the shared event filter consult
 * both tables. settle turns a Verdict into a message or a question and decides whether the window
 * may close.
 */
#include "pos/PayDialog.h"
#include "data/Session.h"
#include "util/Dialogs.h"
#include "widgets/EditorDialog.h"
#include "widgets/MoneyEdit.h"
#include <QKeyEvent>

namespace kv::pos {

PayDialog::PayDialog(QWidget *parent) : QDialog(parent) {}

void PayDialog::onKey(int key, std::function<void()> run)
{
    // A second call for the same key replaces the earlier action.
    m_keys.insert(key, std::move(run));
}

void PayDialog::redirectFocus(const QList<QWidget *> &from, QWidget *target)
{
    for (QWidget *w : from) {
        m_redirect.insert(w, target);
        // One filter serves both redirects and window keys, so a widget listed in both gets both
        // behaviours.
        w->installEventFilter(this);
    }
}

void PayDialog::windowKeysIn(const QList<QWidget *> &edits)
{
    for (QWidget *w : edits)
        w->installEventFilter(this);
}

bool PayDialog::settle(const Verdict &v)
{
    switch (v.kind) {
    case Verdict::Accept:
        return true;
    case Verdict::Refuse:
        ui::message(v.text, ui::HintCaption, ui::Icon::Information, this);
        widgets::focusField(this, v.field);
        return false;
    case Verdict::AskArrears:
        // Only a confirmed answer lets the window close; a declined one sends the operator back to
        // the verdict's field.
        if (ui::ask(v.text, ui::HintCaption, false, this))
            return true;
        widgets::focusField(this, v.field);
        return false;
    }
    return false;
}

void PayDialog::normalise(const QList<widgets::MoneyEdit *> &edits)
{
    for (widgets::MoneyEdit *e : edits)
        e->normalise();
}

void PayDialog::guardDiscount(widgets::MoneyEdit *discount)
{
    if (!data::RightAllowed(data::session().ConsumeRights, data::rights::ConsumeDiscount))
        discount->setReadOnly(true);
}

void PayDialog::showSplit(const Tenders &t, const Summary &to)
{
    const Split s = split(t);
    to.change->setValue(s.change);
    to.received->setValue(s.received);
    to.discount->setValue(t.discount);
    to.arrears->setValue(s.arrears);
}

void PayDialog::keyPressEvent(QKeyEvent *e)
{
    // Presses the dialog receives directly count only without modifiers, so Ctrl or Shift with the
    // key falls through to QDialog.
    if (auto it = m_keys.constFind(e->key()); it != m_keys.constEnd() && e->modifiers() == Qt::NoModifier) {
        (*it)();
        return;
    }
    QDialog::keyPressEvent(e);
}

bool PayDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn) {
        if (QWidget *target = m_redirect.value(watched)) {
            target->setFocus(Qt::OtherFocusReason);
            // The focus event still reaches the watched field, and the target then takes the focus
            // from it.
            return false;
        }
    }
    if (event->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(event);
        // Keys of the window win over an edit's own use of them ("=" in TF_xfsf).
        if (auto it = m_keys.constFind(k->key()); it != m_keys.constEnd() && !k->text().isEmpty()) {
            (*it)();
            // Returning true stops the edit from also inserting the character. Unlike
            // keyPressEvent, this path ignores modifiers and only checks that the key produces
            // text.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace kv::pos
