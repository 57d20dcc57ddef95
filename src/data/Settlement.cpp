/*
 * Keeps one replaceable payment opener in a static slot; openPayment forwards to it and answers
 * nullopt while none is set.
 */
#include "data/Settlement.h"
#include "util/OpenerSlot.h"

namespace kv::data {

namespace {
PaymentOpener &opener()
{
    static OpenerSlot<PaymentOpener> o;
    return o.fn;
}
} // namespace

void setPaymentOpener(PaymentOpener o)
{
    opener() = std::move(o);
}

std::optional<Settlement> openPayment(const PaymentRequest &request, QWidget *parent)
{
    if (!opener())
        return std::nullopt;
    return opener()(request, parent);
}

} // namespace kv::data
