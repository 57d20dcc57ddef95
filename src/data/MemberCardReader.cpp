/*
 * Holds the process-wide card reader in a function-local static that starts as a NullCardReader.
 * Passing null to setCardReader restores the null reader.
 */
#include "data/MemberCardReader.h"

namespace kv::data {

namespace {
std::unique_ptr<MemberCardReader> &slot()
{
    static std::unique_ptr<MemberCardReader> r = std::make_unique<NullCardReader>();
    return r;
}
} // namespace

MemberCardReader &cardReader() { return *slot(); }

void setCardReader(std::unique_ptr<MemberCardReader> reader)
{
    slot() = reader ? std::move(reader) : std::make_unique<NullCardReader>();
}

} // namespace kv::data
