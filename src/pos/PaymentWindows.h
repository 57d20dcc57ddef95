#pragma once
#include "data/Settlement.h"

namespace kv::pos {

// Opens TF_sf or TF_xfsf as the member money windows need them and reads the split
// after mrOk; the application installs it as the data module's payment opener.
std::optional<data::Settlement> OpenPayment(const data::PaymentRequest &request, QWidget *parent);

} // namespace kv::pos
