#pragma once

namespace kv::data {

// Proof that a save's transaction is open: only the TransactionGuard that holds it makes
// one (saveInTransaction hands it to the body), so a store write, which takes it as its
// first parameter, cannot be called outside a save. It lives as long as the guard and
// cannot be copied, moved or kept.
class Tx {
public:
    Tx(const Tx &) = delete;
    Tx &operator=(const Tx &) = delete;

private:
    Tx() = default;
    friend class TransactionGuard;
};

} // namespace kv::data
