#pragma once
#include <cstdint>

// Generated data of LunarCalendarTables.cpp (scripts/gen_lunar.py).
namespace kv::lunar_detail {

constexpr int kFirstYear = 1901;
constexpr int kLastYear = 2050;
extern const std::uint16_t kMonthWords[kLastYear - kFirstYear + 1];
extern const std::uint8_t kLeapMonths[(kLastYear - kFirstYear + 2) / 2];

} // namespace kv::lunar_detail
