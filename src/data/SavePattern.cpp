#include "data/SavePattern.h"
#include "data/DbError.h"
#include "data/TRmoHelper.h"
#include <optional>

namespace kv::data {

namespace {
SaveOutcome failed(const QString &text, const QString &statement = {})
{
    return {SaveOutcome::Failed, text, QStringLiteral("保存失败"), {}, statement};
}
} // namespace

SaveOutcome saveInTransaction(const std::function<void()> &body)
{
    Q_ASSERT(TRmoHelper::global());
    return saveInTransaction(*TRmoHelper::global(), body);
}

SaveOutcome saveInTransaction(TRmoHelper &helper, const std::function<void()> &body)
{
    std::optional<TransactionGuard> tx;
    try {
        tx.emplace(helper);
    } catch (const NestedTransaction &) {
        throw; // the outer save owns the failure
    } catch (const DbError &e) {
        return failed(e.message(), e.statement());
    }
    // The outcome is built before the guard rolls back, but read only after it has.
    try {
        body();
        tx->commit();
        return {};
    } catch (const SaveRefused &r) {
        return {SaveOutcome::Refused, r.text(), r.caption(), r.field(), {}, r.icon()};
    } catch (const DbError &e) {
        return failed(e.message(), e.statement());
    } catch (const std::exception &e) {
        return failed(QString::fromUtf8(e.what()));
    }
}

} // namespace kv::data
