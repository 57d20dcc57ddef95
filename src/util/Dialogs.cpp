/*
 * Every message box, question, file dialog and modal window passes through here, and each call
 * adds one to a shared count. While the scripted mode is on, nothing is shown. Each call is
 * recorded, and appended to the log file when one is set, then answered from the queue the seam
 * functions filled. The strict handler gets a complaint when a queue is empty or a message differs
 * from the one expected. Modal windows are also sized to their contents and given the Enter rule.
 */
#include "util/Dialogs.h"
#include "util/SaveQuestion.h"
#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QKeyEvent>
#include <QPushButton>
#include <QToolButton>
#include <QScreen>
#include <QMessageBox>
#include <QFile>
#include <QPointer>
#include <QQueue>

namespace kv::ui {

namespace {
// Scripted mode's state: one queue of prepared answers per kind of dialog, the messages expected
// in order, the record of what was asked and the optional log file.
struct SeamState {
    bool on = false;
    QQueue<bool> answers;
    QQueue<SaveChoice> choices;
    QQueue<QString> files;
    QQueue<std::function<int(QDialog *)>> modals;
    struct Expected {
        QString text;
        bool part = false; // the message holds text somewhere (a server's words around it)
    };
    QQueue<Expected> expected;
    std::function<void(const QString &)> strict;
    bool strictMessages = true;
    QList<Shown> shown;
    QString logPath;
};
// Counts every dialog request, shown or scripted; shownCount() reports it.
quint64 g_shown = 0;
SeamState &state()
{
    static SeamState s;
    return s;
}
QMessageBox::Icon toQt(Icon i)
{
    switch (i) {
    case Icon::Information: return QMessageBox::Information;
    case Icon::Warning: return QMessageBox::Warning;
    case Icon::Critical: return QMessageBox::Critical;
    case Icon::Question: return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}
void record(const Shown &item)
{
    auto &s = state();
    s.shown.append(item);
    if (!s.logPath.isEmpty()) {
        // The log is opened afresh for each entry, one line per entry: the caption, a tab, then
        // the text.
        QFile f(s.logPath);
        if (f.open(QIODevice::Append))
            f.write((item.caption + u'\t' + item.text + u'\n').toUtf8());
    }
}
void complain(const QString &what)
{
    // Without a strict handler, unscripted or unexpected dialogs pass silently.
    if (state().strict)
        state().strict(what);
}
QString takeFile(const QString &caption)
{
    auto &s = state();
    record({Shown::File, QString(), caption, Icon::Information, {}});
    // An empty queue answers an empty path, as a cancelled dialog would.
    if (s.files.isEmpty()) {
        complain(QStringLiteral("unscripted file dialog \"%1\"").arg(caption));
        return QString();
    }
    return s.files.dequeue();
}
} // namespace

void message(const QString &text, const QString &caption, Icon icon, QWidget *parent)
{
    message(text, QString(), caption, icon, parent);
}

void message(const QString &text, const QString &detail, const QString &caption, Icon icon, QWidget *parent)
{
    ++g_shown;
    auto &s = state();
    if (s.on) {
        record({Shown::Message, text, caption, icon, detail});
        if (s.strict && s.strictMessages) {
            // Expected messages are checked in order. An exact entry must equal the text, while a
            // partial one need only occur in it, so expecting "失败" accepts "连接失败：超时". A message
            // that arrives with nothing expected is a complaint too.
            if (s.expected.isEmpty())
                complain(QStringLiteral("unexpected message \"%1\" (%2)").arg(text, caption));
            else if (const SeamState::Expected want = s.expected.dequeue();
                     want.part ? !text.contains(want.text) : want.text != text)
                complain(QStringLiteral("message \"%1\" where \"%2%3\" was expected")
                             .arg(text, want.part ? QStringLiteral("…") : QString(), want.text));
        }
        return;
    }
    // Without a parent, the box sits over the active window, if there is one.
    QMessageBox box(toQt(icon), caption, text, QMessageBox::Ok, parent ? parent : QApplication::activeWindow());
    if (!detail.isEmpty())
        box.setDetailedText(detail);
    box.exec();
}

std::function<void(const QString &)> laterMessage(QWidget *parent, const QString &caption, Icon icon)
{
    // The QPointer turns null if the parent is destroyed before the queued call runs, and the
    // message then falls back to the active window.
    QPointer<QWidget> owner(parent);
    return [owner, caption, icon](const QString &text) {
        // Queued on the application object, so the box opens in its thread on a later pass of the
        // event loop, even when the function is called from a worker thread.
        QMetaObject::invokeMethod(qApp, [owner, caption, icon, text] { message(text, caption, icon, owner.data()); },
                                  Qt::QueuedConnection);
    };
}

bool ask(const QString &text, const QString &caption, bool defaultYes, QWidget *parent)
{
    ++g_shown;
    auto &s = state();
    if (s.on) {
        record({Shown::Question, text, caption, Icon::Question, {}});
        if (s.answers.isEmpty()) {
            complain(QStringLiteral("unscripted question \"%1\"").arg(text));
            // An unscripted question takes the caller's default answer.
            return defaultYes;
        }
        return s.answers.dequeue();
    }
    QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::Yes | QMessageBox::No,
                    parent ? parent : QApplication::activeWindow());
    box.setDefaultButton(defaultYes ? QMessageBox::Yes : QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

SaveChoice askSave(const QString &text, const QString &caption, QWidget *parent)
{
    ++g_shown;
    auto &s = state();
    if (s.on) {
        record({Shown::Question, text, caption, Icon::Question, {}});
        if (s.choices.isEmpty()) {
            complain(QStringLiteral("unscripted question \"%1\"").arg(text));
            return SaveChoice::Cancel;
        }
        return s.choices.dequeue();
    }
    QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::NoButton,
                    parent ? parent : QApplication::activeWindow());
    QPushButton *save = box.addButton(QStringLiteral("保存"), QMessageBox::AcceptRole);
    QPushButton *discard = box.addButton(QStringLiteral("不保存"), QMessageBox::DestructiveRole);
    QPushButton *cancel = box.addButton(QStringLiteral("取消"), QMessageBox::RejectRole);
    // Enter and Escape both pick Cancel, and anything other than the two named buttons also ends
    // as Cancel.
    box.setDefaultButton(cancel);
    box.setEscapeButton(cancel);
    box.exec();
    if (box.clickedButton() == save)
        return SaveChoice::Save;
    if (box.clickedButton() == discard)
        return SaveChoice::Discard;
    return SaveChoice::Cancel;
}

QString openFileName(QWidget *parent, const QString &caption, const QString &dir, const QString &filter)
{
    ++g_shown;
    if (state().on)
        return takeFile(caption);
    return QFileDialog::getOpenFileName(parent, caption, dir, filter);
}

QString saveFileName(QWidget *parent, const QString &caption, const QString &dir, const QString &filter)
{
    ++g_shown;
    if (state().on)
        return takeFile(caption);
    return QFileDialog::getSaveFileName(parent, caption, dir, filter);
}

QString existingDirectory(QWidget *parent, const QString &caption, const QString &dir)
{
    ++g_shown;
    if (state().on)
        return takeFile(caption);
    return QFileDialog::getExistingDirectory(parent, caption, dir);
}

namespace {
// Enter on a focused push or tool button presses it. It watches the buttons themselves:
// an Enter typed in a field that moves the focus to a button reaches the window, not the
// button, and so only moves the focus.
class EnterRule : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto *k = static_cast<QKeyEvent *>(event);
        // Return or keypad Enter is accepted only with no modifier other than the keypad flag.
        if ((k->key() != Qt::Key_Return && k->key() != Qt::Key_Enter) ||
            (k->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        // Only buttons get this filter, installed by applyEnterRule.
        auto *b = static_cast<QAbstractButton *>(watched);
        if (!b->isEnabled())
            return false;
        // A held key clicks once; its repeats are still swallowed.
        if (!k->isAutoRepeat())
            b->click();
        // Consumed, so the button's own key handling does not act on the key as well.
        return true;
    }
};

// A window opens at least as large as its contents ask, within the screen it opens on and
// the room its frame takes there: left to the platform, a first size stops at two thirds of
// the screen and a form drawn smaller than its contents squeezes its fields.
void fitToContents(QDialog *dialog)
{
    dialog->ensurePolished();
    const QWidget *parent = dialog->parentWidget();
    QScreen *screen = parent ? parent->screen() : dialog->screen();
    if (!screen)
        return;
    // Room leaves 16 by 48 pixels for the frame: an available area of 1920 by 1040 gives 1904 by
    // 992.
    const QSize room = screen->availableGeometry().size() - QSize(16, 48);
    // A size set before (WA_Resized) is kept as a floor; otherwise the size hint alone decides.
    // For example, a hint of 800 by 1200 on that screen opens at 800 by 992.
    const QSize start = dialog->testAttribute(Qt::WA_Resized) ? dialog->size() : QSize(0, 0);
    dialog->resize(start.expandedTo(dialog->sizeHint()).boundedTo(room));
}
} // namespace

void applyEnterRule(QDialog *dialog)
{
    static const char *const kApplied = "kvEnterRule";
    // The property marks a dialog that is already done, so a window that is run again gets no
    // second filter.
    if (dialog->property(kApplied).toBool())
        return;
    dialog->setProperty(kApplied, true);
    // Parented to the dialog, the filter is deleted with it; only buttons that exist now are
    // watched.
    auto *rule = new EnterRule(dialog);
    // No button presses itself for an Enter typed elsewhere: none is a default button.
    for (QPushButton *b : dialog->findChildren<QPushButton *>()) {
        b->setAutoDefault(false);
        b->setDefault(false);
        b->installEventFilter(rule);
    }
    for (QToolButton *b : dialog->findChildren<QToolButton *>())
        b->installEventFilter(rule);
}

int execModal(QDialog *dialog)
{
    ++g_shown;
    fitToContents(dialog);
    applyEnterRule(dialog);
    auto &s = state();
    if (s.on) {
        record({Shown::Modal, dialog->objectName(), dialog->windowTitle(), Icon::Information, {}});
        if (s.modals.isEmpty()) {
            // An unscripted window is always rejected; it counts as a complaint only when messages
            // are strict too.
            if (s.strictMessages)
                complain(QStringLiteral("unscripted window %1 \"%2\"").arg(dialog->objectName(), dialog->windowTitle()));
            return QDialog::Rejected;
        }
        // The handler gets the dialog itself, and its return is the result, as exec() would give.
        return s.modals.dequeue()(dialog);
    }
    return dialog->exec();
}

quint64 shownCount()
{
    return g_shown;
}

void installFromEnvironment()
{
    // A non-empty KV_UI_LOG turns the scripted mode on for the whole run and names the log file.
    const QByteArray path = qgetenv("KV_UI_LOG");
    if (path.isEmpty())
        return;
    seam::install();
    state().logPath = QFile::decodeName(path);
}

namespace seam {
// Each install starts from empty queues and an empty record; uninstall leaves everything empty and
// the mode off.
void install() { state() = SeamState{}; state().on = true; }
void uninstall() { state() = SeamState{}; }
bool installed() { return state().on; }
void answer(bool yes) { state().answers.enqueue(yes); }
void choose(SaveChoice choice) { state().choices.enqueue(choice); }
void file(const QString &name) { state().files.enqueue(name); }
void modal(std::function<int(QDialog *)> handler) { state().modals.enqueue(std::move(handler)); }
void expectMessage(const QString &text) { state().expected.enqueue({text, false}); }
void expectMessageContaining(const QString &part) { state().expected.enqueue({part, true}); }
void setStrict(std::function<void(const QString &)> onFailure, bool messagesToo)
{
    state().strict = std::move(onFailure);
    state().strictMessages = messagesToo;
}
int pending()
{
    const auto &s = state();
    // Counts prepared items not yet used; the record of shown items is not counted.
    return int(s.answers.size() + s.choices.size() + s.files.size() + s.modals.size() + s.expected.size());
}
const QList<Shown> &shown() { return state().shown; }
QStringList messages()
{
    QStringList out;
    // Only messages and questions are listed; file dialogs and modal windows are left out.
    for (const Shown &s : state().shown)
        if (s.kind == Shown::Message || s.kind == Shown::Question)
            out << s.text;
    return out;
}
// Empties the record alone; queued answers stay.
void clear() { state().shown.clear(); }
} // namespace seam

} // namespace kv::ui
