#pragma once
#include <functional>

namespace kv {

namespace detail {
void listOpenerSlot(std::function<void()> clear);
} // namespace detail

// Where a module keeps a function another module installs: app wires the real window,
// a test its stand-in. Every slot is listed as it is made, so that clearOpenerSlots()
// empties all of them and no test inherits an opener installed by one before it.
template <class Fn>
class OpenerSlot {
public:
    OpenerSlot()
    {
        detail::listOpenerSlot([this] { fn = nullptr; });
    }
    OpenerSlot(const OpenerSlot &) = delete;
    OpenerSlot &operator=(const OpenerSlot &) = delete;

    Fn fn;
};

// Empties every opener slot made so far.
void clearOpenerSlots();

} // namespace kv
