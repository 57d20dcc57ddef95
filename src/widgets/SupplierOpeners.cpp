/*
 * Holds the two supplier openers in function-local statics. The setters replace them, and
 * addSupplier() and makeSupplierList() call them, returning nothing or null while none is set.
 */
#include "widgets/SupplierOpeners.h"
#include "util/OpenerSlot.h"
#include <QDialog>

namespace kv::widgets {

namespace {
SupplierAdder &adder()
{
    static OpenerSlot<SupplierAdder> a;
    return a.fn;
}
SupplierListFactory &listFactory()
{
    static OpenerSlot<SupplierListFactory> f;
    return f.fn;
}
} // namespace

void setSupplierAdder(SupplierAdder add) { adder() = std::move(add); }

std::optional<NewSupplier> addSupplier(QWidget *parent)
{
    return adder() ? adder()(parent) : std::nullopt;
}

void setSupplierListFactory(SupplierListFactory make) { listFactory() = std::move(make); }

std::unique_ptr<QDialog> makeSupplierList(QWidget *parent)
{
    return listFactory() ? listFactory()(parent) : nullptr;
}

} // namespace kv::widgets
