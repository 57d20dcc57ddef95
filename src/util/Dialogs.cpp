#include "util/Dialogs.h"
#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QFile>
#include <QQueue>

namespace kv::ui {

namespace {
struct SeamState {
    bool on = false;
    QQueue<bool> answers;
    QQueue<QString> files;
    QQueue<std::function<int(QDialog *)>> modals;
    QList<Shown> shown;
    QString logPath;
};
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
        QFile f(s.logPath);
        if (f.open(QIODevice::Append))
            f.write((item.caption + u'\t' + item.text + u'\n').toUtf8());
    }
}
QString takeFile(const QString &caption)
{
    auto &s = state();
    record({Shown::File, QString(), caption, Icon::Information});
    return s.files.isEmpty() ? QString() : s.files.dequeue();
}
} // namespace

void message(const QString &text, const QString &caption, Icon icon, QWidget *parent)
{
    auto &s = state();
    if (s.on) {
        record({Shown::Message, text, caption, icon});
        return;
    }
    QMessageBox box(toQt(icon), caption, text, QMessageBox::Ok, parent ? parent : QApplication::activeWindow());
    box.exec();
}

bool ask(const QString &text, const QString &caption, bool defaultYes, QWidget *parent)
{
    auto &s = state();
    if (s.on) {
        record({Shown::Question, text, caption, Icon::Question});
        return s.answers.isEmpty() ? defaultYes : s.answers.dequeue();
    }
    QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::Yes | QMessageBox::No,
                    parent ? parent : QApplication::activeWindow());
    box.setDefaultButton(defaultYes ? QMessageBox::Yes : QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

QString openFileName(QWidget *parent, const QString &caption, const QString &dir, const QString &filter)
{
    if (state().on)
        return takeFile(caption);
    return QFileDialog::getOpenFileName(parent, caption, dir, filter);
}

QString saveFileName(QWidget *parent, const QString &caption, const QString &dir, const QString &filter)
{
    if (state().on)
        return takeFile(caption);
    return QFileDialog::getSaveFileName(parent, caption, dir, filter);
}

QString existingDirectory(QWidget *parent, const QString &caption, const QString &dir)
{
    if (state().on)
        return takeFile(caption);
    return QFileDialog::getExistingDirectory(parent, caption, dir);
}

int execModal(QDialog *dialog)
{
    auto &s = state();
    if (s.on) {
        record({Shown::Modal, dialog->objectName(), dialog->windowTitle(), Icon::Information});
        if (s.modals.isEmpty())
            return QDialog::Rejected;
        return s.modals.dequeue()(dialog);
    }
    return dialog->exec();
}

void installFromEnvironment()
{
    const QByteArray path = qgetenv("KV_UI_LOG");
    if (path.isEmpty())
        return;
    seam::install();
    state().logPath = QFile::decodeName(path);
}

namespace seam {
void install() { state() = SeamState{}; state().on = true; }
void uninstall() { state() = SeamState{}; }
bool installed() { return state().on; }
void answer(bool yes) { state().answers.enqueue(yes); }
void file(const QString &name) { state().files.enqueue(name); }
void modal(std::function<int(QDialog *)> handler) { state().modals.enqueue(std::move(handler)); }
const QList<Shown> &shown() { return state().shown; }
QStringList messages()
{
    QStringList out;
    for (const Shown &s : state().shown)
        if (s.kind == Shown::Message || s.kind == Shown::Question)
            out << s.text;
    return out;
}
void clear() { state().shown.clear(); }
} // namespace seam

} // namespace kv::ui
