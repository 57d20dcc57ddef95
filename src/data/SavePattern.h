#pragma once
#include "data/Tx.h"
#include "util/Captions.h"
#include <QString>
#include <functional>
#include <stdexcept>

namespace kv::data {

class TRmoHelper;

// How an editor opened: a new row, or an existing one.
enum class SaveMode { Add, Modify };

// Thrown by a store when a save's check refuses it: the text the operator reads, its
// caption, the store's key of the field that takes the focus (empty: none; each window maps
// the keys of its stores to its own widgets), whether the box is a warning or a notice, and
// the reason, for a window that does more than show the text.
class SaveRefused : public std::runtime_error {
public:
    enum Icon { Warning, Information };
    // Check: the input or the data fails a check of the save (every refusal unless said).
    // AlreadyDone: another desk or an earlier save has done it already; the window reloads.
    enum class Reason { Check, AlreadyDone };
    explicit SaveRefused(const QString &text, const QString &caption = ui::InfoCaption,
                         const QString &field = QString(), Icon icon = Warning)
        : SaveRefused(Reason::Check, text, caption, field, icon)
    {
    }
    SaveRefused(Reason reason, const QString &text, const QString &caption = ui::InfoCaption,
                const QString &field = QString(), Icon icon = Warning)
        : std::runtime_error(text.toStdString()), m_text(text), m_caption(caption), m_field(field), m_icon(icon),
          m_reason(reason)
    {
    }
    const QString &text() const { return m_text; }
    const QString &caption() const { return m_caption; }
    const QString &field() const { return m_field; }
    Icon icon() const { return m_icon; }
    Reason reason() const { return m_reason; }

private:
    QString m_text;
    QString m_caption;
    QString m_field;
    Icon m_icon;
    Reason m_reason;
};

// How a save ended. A refusal keeps the store's text, caption, field key and reason; a
// failure the error text (caption "保存失败") and, for a database error, its statement.
struct SaveOutcome {
    enum Status { Saved, Refused, Failed };
    Status status = Saved;
    QString text;
    QString caption;
    QString field;
    QString statement;
    SaveRefused::Icon icon = SaveRefused::Warning; // of a refusal
    SaveRefused::Reason reason = SaveRefused::Reason::Check; // of a refusal
    // Of a failure the shop can act on (a full disk, a lost connection, a lock another
    // desk holds, a constraint): the Chinese sentence that leads the box, with the
    // server's text behind it; empty: the box shows the text alone.
    QString lead = {};
    bool saved() const { return status == Saved; }
    bool refusedFor(SaveRefused::Reason r) const { return status == Refused && reason == r; }
};

// The transaction of every save: begins on a TransactionGuard, runs the body (a store's
// checks and writes) with the guard's Tx, commits. A refusal or any error rolls everything
// back and comes back as the outcome; nothing is shown here. A save begun inside another
// save throws NestedTransaction to the outer one, which then fails whole.
//
// A deadlock or a serialization failure (SQLSTATE 40P01, 40001) means another desk's save
// met this one: the server rolled this one back, so the whole save runs again, up to
// conflictRetries() more times, unless its body showed the operator something (a box of
// its own would come twice). When it still fails the operator reads ConflictText, never
// the server's text, which goes to the kv.sql log.
using SaveBody = std::function<void(Tx &)>;
SaveOutcome saveInTransaction(const SaveBody &body);
SaveOutcome saveInTransaction(TRmoHelper &helper, const SaveBody &body);

// True while a save's transaction is open on this thread: from the moment a
// TransactionGuard (every saveInTransaction, local or remote, holds one) has begun it
// until the guard goes.
bool inTransaction();

inline const QString ConflictText = QStringLiteral("数据正被其它操作员使用，请稍后再试！");
// True for the SQLSTATEs of a deadlock and of a serialization failure.
bool isConflict(const QString &sqlState);
// How many more times a save meeting another desk's runs again (3 unless set; 0 switches
// the retry off).
int conflictRetries();
void setConflictRetries(int times);

} // namespace kv::data
