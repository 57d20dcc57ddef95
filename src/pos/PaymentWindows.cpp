/*
 * Picks the payment window for a request, fills in what is due, and returns the settlement only
 * when the operator accepts; a cancelled window yields no value.
 */
#include "pos/PaymentWindows.h"
#include "pos/TF_sf.h"
#include "pos/TF_xfsf.h"
#include "util/Dialogs.h"

namespace kv::pos {

namespace {
template <class W> std::optional<data::Settlement> run(W &w)
{
    if (ui::execModal(&w) != QDialog::Accepted)
        return std::nullopt;
    return w.settlement();
}
} // namespace

std::optional<data::Settlement> OpenPayment(const data::PaymentRequest &request, QWidget *parent)
{
    if (request.window == data::PaymentWindow::Combined) {
        TF_xfsf w(parent);
        w.fillDue(request.due, request.cardBalance);
        return run(w);
    }
    TF_sf w(parent);
    w.fillDue(request.due);
    return run(w);
}

} // namespace kv::pos
