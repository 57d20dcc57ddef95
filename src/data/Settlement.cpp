#include "data/Settlement.h"

namespace kv::data {

namespace {
PaymentOpener &opener()
{
    static PaymentOpener o;
    return o;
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
