#pragma once
#include "util/Captions.h"
#include <QList>
#include <QString>
#include <functional>

class QDialog;
class QWidget;

// The one place that speaks to the operator through modal boxes and file dialogs, and
// that opens modal windows. Tests install the seam: nothing then blocks, what would have
// been shown is recorded, and scripted answers come back.
namespace kv::ui {

enum class Icon { Information, Warning, Critical, Question };

void message(const QString &text, const QString &caption, Icon icon = Icon::Information,
             QWidget *parent = nullptr);
// A message whose detail (the server's own text) sits behind the box's details button.
void message(const QString &text, const QString &detail, const QString &caption, Icon icon, QWidget *parent);
// A message to be told from any thread: it is shown on the GUI thread when that is free,
// over parent while parent lives.
std::function<void(const QString &text)> laterMessage(QWidget *parent, const QString &caption, Icon icon);
// Yes/No question; the default button is No unless defaultYes.
bool ask(const QString &text, const QString &caption, bool defaultYes = false, QWidget *parent = nullptr);
QString openFileName(QWidget *parent, const QString &caption, const QString &dir, const QString &filter);
QString saveFileName(QWidget *parent, const QString &caption, const QString &dir, const QString &filter);
QString existingDirectory(QWidget *parent, const QString &caption, const QString &dir);
// Shows a modal window and gives its result. Every window shown so keeps the Enter rule
// below.
int execModal(QDialog *dialog);
// Enter on a focused button presses it; Enter typed in a field presses no button unless
// the window's own handlers do so (no button is a default or auto-default one).
void applyEnterRule(QDialog *dialog);
// How many boxes, questions, file dialogs and modal windows have been shown so far, seam
// or not: a save that showed the operator something is never run a second time.
quint64 shownCount();

struct Shown {
    enum Kind { Message, Question, File, Modal } kind;
    QString text;     // message text, or the dialog's objectName for Modal
    QString caption;
    Icon icon = Icon::Information;
    QString detail;
};

// Test seam. With it installed: messages are recorded; questions take the next scripted
// answer or their default button; file dialogs the next scripted name or ""; modal
// windows the next scripted handler (which may drive the window, even exec() it) or a
// rejection.
// Strict (window tests): a message must have been expected, with its text, and a
// question, file dialog or modal window must have a scripted answer; anything else is
// handed to the failure handler (and then answered as above).
// For whole-program tests: with KV_UI_LOG set, the seam is on and every box shown is
// appended to that file as "caption<TAB>text".
void installFromEnvironment();

namespace seam {
void install();
void uninstall();
bool installed();
void answer(bool yes);
void file(const QString &name);
void modal(std::function<int(QDialog *)> handler);
// The next message shown reads this text (strict mode checks it).
void expectMessage(const QString &text);
// The next message shown holds this text, among words the test cannot know (a server's).
void expectMessageContaining(const QString &part);
// messagesToo false: questions and file dialogs stay strict; messages and modal windows
// are only recorded for the test to read back (seam::shown, seam::messages).
void setStrict(std::function<void(const QString &complaint)> onFailure, bool messagesToo = true);
// Scripted answers and expected messages nobody has used yet.
int pending();
const QList<Shown> &shown();
QStringList messages(); // texts of the messages and questions, in order
void clear();
} // namespace seam

} // namespace kv::ui
