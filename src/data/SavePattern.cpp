#include "data/SavePattern.h"
#include "data/DbError.h"
#include "util/Dialogs.h"
#include "data/TRmoHelper.h"

namespace kv::data {

bool runSave(const std::function<void()> &body, QWidget *parent)
{
    Q_ASSERT(TRmoHelper::global());
    return runSave(*TRmoHelper::global(), body, parent);
}

bool runSave(TRmoHelper &helper, const std::function<void()> &body, QWidget *parent)
{
    try {
        helper.BeginTrans();
        body();
        helper.CommitTrans();
        return true;
    } catch (const SaveRefused &r) {
        helper.RollbackTrans();
        ui::message(r.text(), r.caption(), ui::Icon::Information, parent);
    } catch (const DbError &e) {
        helper.RollbackTrans();
        ui::message(e.message(), QStringLiteral("保存失败"), ui::Icon::Information, parent);
    } catch (const std::exception &e) {
        helper.RollbackTrans();
        ui::message(QString::fromUtf8(e.what()), QStringLiteral("保存失败"), ui::Icon::Information, parent);
    }
    return false;
}

} // namespace kv::data
