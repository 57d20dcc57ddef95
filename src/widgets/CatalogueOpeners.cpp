/*
 * Holds one replaceable callback per catalogue dialog, each in a function-local static made on
 * first use. A setter replaces its callback and the matching caller runs it. While a slot holds no
 * callable, the caller answers nothing or false.
 */
#include "widgets/CatalogueOpeners.h"
#include "util/OpenerSlot.h"

namespace kv::widgets {

namespace {
CardTypeAdder &cardTypeAdder()
{
    static OpenerSlot<CardTypeAdder> a;
    return a.fn;
}
StaffAdder &staffAdder()
{
    static OpenerSlot<StaffAdder> a;
    return a.fn;
}
PackageLinePicker &linePicker()
{
    static OpenerSlot<PackageLinePicker> p;
    return p.fn;
}
} // namespace

void setCardTypeAdder(CardTypeAdder add) { cardTypeAdder() = std::move(add); }
std::optional<NewCatalogueEntry> addCardType(QWidget *parent)
{
    // The emptiness test comes first because calling an empty std::function throws
    // std::bad_function_call.
    return cardTypeAdder() ? cardTypeAdder()(parent) : std::nullopt;
}

void setStaffAdder(StaffAdder add) { staffAdder() = std::move(add); }
std::optional<NewCatalogueEntry> addStaff(QWidget *parent)
{
    return staffAdder() ? staffAdder()(parent) : std::nullopt;
}

void setPackageLinePicker(PackageLinePicker pick) { linePicker() = std::move(pick); }
bool pickPackageLine(QWidget *parent, int lineId)
{
    return linePicker() ? linePicker()(parent, lineId) : false;
}

} // namespace kv::widgets
