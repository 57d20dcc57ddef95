#include "util/OpenerSlot.h"
#include <mutex>
#include <vector>

namespace kv {

namespace {
struct Registry {
    std::mutex lock;
    std::vector<std::function<void()>> clears;
};
Registry &registry()
{
    static Registry r;
    return r;
}
} // namespace

void detail::listOpenerSlot(std::function<void()> clear)
{
    Registry &s = registry();
    const std::lock_guard<std::mutex> guard(s.lock);
    s.clears.push_back(std::move(clear));
}

void clearOpenerSlots()
{
    // Run outside the lock: letting an opener go may end an object that makes a slot.
    std::vector<std::function<void()>> clears;
    {
        Registry &s = registry();
        const std::lock_guard<std::mutex> guard(s.lock);
        clears = s.clears;
    }
    for (const auto &clear : clears)
        clear();
}

} // namespace kv
