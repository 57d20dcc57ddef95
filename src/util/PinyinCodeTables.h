/*
 * Declares the syllable list and one syllable index for each GBK lead and trail pair, row-major by
 * lead; index 0 means no reading.
 */
#pragma once
#include <cstdint>

// Generated data of PinyinCodeTables.cpp (scripts/gen_pinyin.py).
namespace kv::pinyin_detail {

constexpr int kSyllableCount = 406;
constexpr int kFirstLead = 0x81, kLastLead = 0xFE;
constexpr int kFirstTrail = 0x40, kLastTrail = 0xFE;
constexpr int kTrails = kLastTrail - kFirstTrail + 1;
constexpr int kLeads = kLastLead - kFirstLead + 1;

extern const char kSyllables[kSyllableCount][7];
extern const std::uint16_t kCharSyllables[kLeads * kTrails];

} // namespace kv::pinyin_detail
