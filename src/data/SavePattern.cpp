#include "data/SavePattern.h"
#include "data/DbError.h"
#include "data/TRmoHelper.h"
#include "util/Captions.h"
#include "util/Dialogs.h"
#include <QRandomGenerator>
#include <QThread>
#include <optional>

namespace kv::data {

namespace {
int g_retries = 3;

SaveOutcome failed(const QString &text, const QString &statement = {})
{
    return {SaveOutcome::Failed, text, ui::SaveFailedCaption, {}, statement};
}

// Failures whose remedy is the shop's own read as our sentence first: the server's words
// alone tell a cashier nothing.
bool shopCanAct(const QString &c)
{
    return c == u"53100" || c.startsWith(u"08") || c == u"57P01" || c == u"57P02" || c == u"57P03" || c == u"55P03"
           || c.startsWith(u"23");
}

SaveOutcome failed(const DbError &e)
{
    SaveOutcome o = failed(e.message(), e.statement());
    // A lost connection already reads as our sentence; nothing to put in front of it.
    if (shopCanAct(e.sqlState()) && e.userText() != e.message()) {
        e.log();
        o.lead = e.userText();
    }
    return o;
}
} // namespace

SaveOutcome saveInTransaction(const SaveBody &body)
{
    Q_ASSERT(TRmoHelper::global());
    return saveInTransaction(*TRmoHelper::global(), body);
}

bool inTransaction()
{
    return TransactionGuard::openOnThisThread() > 0;
}

bool isConflict(const QString &sqlState)
{
    return sqlState == u"40P01" || sqlState == u"40001";
}

int conflictRetries()
{
    return g_retries;
}

void setConflictRetries(int times)
{
    g_retries = std::max(0, times);
}

namespace {
// One attempt: begins, runs the body, commits. A conflict comes back as a DbError so that
// the caller can run the save again.
SaveOutcome attempt(TRmoHelper &helper, const SaveBody &body, std::optional<DbError> &conflict)
{
    std::optional<TransactionGuard> tx;
    try {
        tx.emplace(helper);
    } catch (const NestedTransaction &) {
        throw; // the outer save owns the failure
    } catch (const DbError &e) {
        return failed(e);
    }
    // The outcome is built before the guard rolls back, but read only after it has.
    try {
        body(tx->tx());
        tx->commit();
        return {};
    } catch (const SaveRefused &r) {
        return {SaveOutcome::Refused, r.text(), r.caption(), r.field(), {}, r.icon(), r.reason()};
    } catch (const DbError &e) {
        if (isConflict(e.sqlState()))
            conflict.emplace(e);
        return failed(e);
    } catch (const std::exception &e) {
        return failed(QString::fromUtf8(e.what()));
    }
}
} // namespace

SaveOutcome saveInTransaction(TRmoHelper &helper, const SaveBody &body)
{
    for (int tries = 0;; ++tries) {
        std::optional<DbError> conflict;
        const quint64 shown = ui::shownCount();
        SaveOutcome o = attempt(helper, body, conflict);
        if (!conflict)
            return o;
        conflict->log();
        if (tries >= g_retries || ui::shownCount() != shown)
            return failed(ConflictText, conflict->statement());
        // The other desk goes on; a short, uneven pause keeps the two from meeting again.
        QThread::msleep(10 + QRandomGenerator::global()->bounded(40) * (tries + 1));
    }
}

} // namespace kv::data
