#include "util/PinyinCode.h"
#include "util/Gbk.h"
#include "util/PinyinCodeTables.h"
#include <iterator>

namespace kv {

using namespace pinyin_detail;

namespace {

// Row A2: the numbered symbols (1. … 20., (1) … (20), ①…⑩, ㈠…㈩, Ⅰ…Ⅻ), by trail 0xA1..0xFE.
const char *const kRowA2[] = {
    "1", "2", "3", "4", "5", "6", "7", "8", "9", "10",                      // A1..AA
    "", "", "", "", "", "",                                                  // AB..B0
    "1", "2", "3", "4", "5", "6", "7", "8", "9", "10",                      // B1..
    "11", "12", "13", "14", "15", "16", "17", "18", "19", "20",             // ..C4
    "1", "2", "3", "4", "5", "6", "7", "8", "9", "10",                      // C5..
    "11", "12", "13", "14", "15", "16", "17", "18", "19", "20",             // ..D8
    "1", "2", "3", "4", "5", "6", "7", "8", "9", "10",                      // D9..E2
    "", "",                                                                  // E3, E4
    "1", "2", "3", "4", "5", "6", "7", "8", "9", "10",                      // E5..EE
    "", "",                                                                  // EF, F0
    "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12",          // F1..FC
    "", "",                                                                  // FD, FE
};
static_assert(std::size(kRowA2) == 0xFE - 0xA1 + 1);

// Greek letters in alphabet order (row A6: capitals A1..B8, small letters C1..D8).
const char *const kGreek[] = {"a", "b", "g", "d", "e", "z", "e", "th", "i", "k", "l", "m",
                              "n", "x", "o", "p", "r", "s", "t", "u", "ph", "kh", "ps", "o"};
static_assert(std::size(kGreek) == 24);

bool isAsciiAlnum(unsigned char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

char upper(unsigned char c)
{
    return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : char(c);
}

void appendUpper(QByteArray &out, const char *s)
{
    for (; *s; ++s)
        out.append(upper(static_cast<unsigned char>(*s)));
}

} // namespace

QByteArray GetNameCode(const char *text, int flags, int maxLen)
{
    QByteArray out;
    if (flags < 0 || maxLen <= 0 || text == nullptr)
        return out;
    const bool whole = flags & NameCodeWholeSyllable;
    const bool mark = flags & NameCodeMarkUnknown;
    const bool keep = flags & NameCodeKeepOthers;
    const auto *p = reinterpret_cast<const unsigned char *>(text);
    // Nothing past the cut matters, so the walk stops there.
    while (*p && out.size() < maxLen) {
        const unsigned char lead = p[0];
        const unsigned char trail = p[1]; // the terminating NUL when lead is the last byte
        if (lead < 0x81 || trail < 0x40) {
            if (isAsciiAlnum(lead) || keep)
                out.append(upper(lead));
            ++p;
            continue;
        }
        p += 2;
        if (lead == 0xA2) {
            if (trail >= 0xA1 && trail <= 0xFE)
                out.append(kRowA2[trail - 0xA1]);
            else if (trail < 0xA1 && mark)
                out.append('?');
        } else if (lead == 0xA3) {
            // Full-width ASCII. Trails below 0xA1 have no ASCII twin (and 0xA380 would
            // put a NUL into the text), so they give nothing.
            const int c = trail - 0x80;
            if (c > 0x20 && c < 0x7F && (keep || isAsciiAlnum(static_cast<unsigned char>(c))))
                out.append(char(c));
            else if (c == 0x20 && keep)
                out.append(' ');
        } else if (lead == 0xA6) {
            if (trail >= 0xA1 && trail <= 0xB8)
                appendUpper(out, kGreek[trail - 0xA1]);
            else if (trail >= 0xC1 && trail <= 0xD8)
                appendUpper(out, kGreek[trail - 0xC1]);
        } else {
            int index = 0;
            if (lead <= kLastLead && trail <= kLastTrail)
                index = kCharSyllables[(lead - kFirstLead) * kTrails + (trail - kFirstTrail)];
            if (index == 0) {
                if (mark)
                    out.append('?');
            } else if (whole) {
                appendUpper(out, kSyllables[index]);
            } else {
                out.append(upper(static_cast<unsigned char>(kSyllables[index][0])));
            }
        }
    }
    if (out.size() > maxLen)
        out.truncate(maxLen);
    return out;
}

QString GetNameCodeStr(const QString &text, int flags, int maxLen)
{
    if (flags < 0 || maxLen <= 0 || text.isEmpty())
        return {};
    const QByteArray code = GetNameCode(gbk::encode(text).constData(), flags, maxLen);
    for (char c : code)
        if (static_cast<unsigned char>(c) >= 0x80)
            return gbk::decode(code); // only bytes kept with flag 4 can be non-ASCII
    return QString::fromLatin1(code);
}

} // namespace kv
