#include "util/PinyinCode.h"
#include "util/Gbk.h"
#include "QtPrint.h"
#include <QByteArray>
#include <gtest/gtest.h>

using kv::GetNameCode;
using kv::GetNameCodeStr;

namespace {

QByteArray bytes(std::initializer_list<int> list)
{
    QByteArray b;
    for (int v : list)
        b.append(static_cast<char>(v));
    return b;
}

QByteArray codeOf(const QByteArray &gbk, int flags = 0, int maxLen = 50)
{
    return GetNameCode(gbk.constData(), flags, maxLen);
}

} // namespace

TEST(PinyinCode, NameCodesOfText)
{
    const struct { const char16_t *text; int flags; int maxLen; const char *code; } cases[] = {
        {u"张三 abc", 0, 50, "ZSABC"},
        {u"张三 abc", 4, 50, "ZS ABC"},
        {u"ａＢ１", 0, 50, "aB1"},        // full-width keeps its case
        {u"ａ！Ｂ", 0, 50, "aB"},
        {u"ａ！Ｂ", 4, 50, "a!B"},
        {u"①②", 0, 50, "12"},
        {u"⑩⒇⑽Ⅻ", 0, 50, "10201012"},
        {u"αΩ", 0, 50, "AO"},
        {u"θψ", 0, 50, "THPS"},
        {u"θψ", 1, 50, "THPS"},
        {u"中国", 0, 50, "ZG"},
        {u"中国", 1, 50, "ZHONGGUO"},
        {u"美车", 3, 50, "MEICHE"},
        {u"吕略女", 1, 50, "LVLUENV"},
        {u"Car-Wash 2号", 0, 50, "CARWASH2H"},
        {u"Car-Wash 2号", 4, 50, "CAR-WASH 2H"},
        {u"张三李四王五", 0, 3, "ZSL"},
        {u"张三李四", 1, 4, "ZHAN"},        // the cut falls inside a syllable
        {u"张三", 0, 0, ""},
        {u"张三", -1, 50, ""},
        {u"", 0, 50, ""},
        {u"あ张", 0, 50, "Z"},             // kana have no reading
        {u"あ张", 2, 50, "?Z"},
        {u"张😀三", 0, 50, "ZS"},          // GBK lacks it: a '?' byte, dropped
        {u"张😀三", 4, 50, "Z?S"},
        {u"𠀀", 0, 50, ""},
        {u"𠀀", 2, 50, ""},                // a single-byte '?', not a character without reading
    };
    for (const auto &c : cases) {
        const QString text = QString::fromUtf16(c.text);
        EXPECT_EQ(GetNameCodeStr(text, c.flags, c.maxLen), QString::fromLatin1(c.code))
            << text.toStdString() << " flags " << c.flags << " max " << c.maxLen;
    }
    // The usual call of the forms.
    EXPECT_EQ(GetNameCodeStr(QStringLiteral("张三 abc")), "ZSABC");
}

TEST(PinyinCode, FixedReadings)
{
    const struct { int code; const char *initial; const char *syllable; const char16_t *ch; } rows[] = {
        {0x8140, "Y", "YU", u"丂"},
        {0xB0A1, "A", "A", u"啊"},
        {0xD6D0, "Z", "ZHONG", u"中"},
        {0xB3B5, "C", "CHE", u"车"},
        {0xC3C0, "M", "MEI", u"美"},
    };
    for (const auto &r : rows) {
        const QByteArray gbk = bytes({r.code >> 8, r.code & 0xFF});
        EXPECT_EQ(kv::gbk::encode(QString::fromUtf16(r.ch)), gbk) << std::hex << r.code;
        EXPECT_EQ(codeOf(gbk), QByteArray(r.initial)) << std::hex << r.code;
        EXPECT_EQ(codeOf(gbk, 1), QByteArray(r.syllable)) << std::hex << r.code;
        EXPECT_EQ(GetNameCodeStr(QString::fromUtf16(r.ch), 1, 50), QString::fromLatin1(r.syllable));
    }
}

TEST(PinyinCode, NumberedSymbolsRow)
{
    const struct { int trail; const char *code; } cases[] = {
        {0xA1, "1"},  {0xAA, "10"}, {0xAB, ""},   {0xB0, ""},   {0xB1, "1"},  {0xC4, "20"},
        {0xC5, "1"},  {0xD8, "20"}, {0xD9, "1"},  {0xE2, "10"}, {0xE3, ""},   {0xE4, ""},
        {0xE5, "1"},  {0xEE, "10"}, {0xEF, ""},   {0xF0, ""},   {0xF1, "1"},  {0xFC, "12"},
        {0xFD, ""},   {0xFE, ""},   {0xFF, ""},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(codeOf(bytes({0xA2, c.trail})), QByteArray(c.code)) << std::hex << c.trail;
        EXPECT_EQ(codeOf(bytes({0xA2, c.trail}), 2), QByteArray(c.code)) << std::hex << c.trail;
    }
    // Below the numbered symbols: nothing, or "?" when asked for.
    EXPECT_EQ(codeOf(bytes({0xA2, 0x40})), "");
    EXPECT_EQ(codeOf(bytes({0xA2, 0xA0}), 2), "?");
}

TEST(PinyinCode, GreekRow)
{
    const char *const names = "a b g d e z e th i k l m n x o p r s t u ph kh ps o";
    const QList<QByteArray> letters = QByteArray(names).toUpper().split(' ');
    ASSERT_EQ(letters.size(), 24);
    for (int i = 0; i < 24; ++i) {
        EXPECT_EQ(codeOf(bytes({0xA6, 0xA1 + i})), letters[i]) << i;
        EXPECT_EQ(codeOf(bytes({0xA6, 0xC1 + i})), letters[i]) << i;
    }
    for (int trail : {0x40, 0xA0, 0xB9, 0xC0, 0xD9, 0xFE})
        EXPECT_EQ(codeOf(bytes({0xA6, trail}), 2), "") << std::hex << trail;
}

TEST(PinyinCode, FullWidthRow)
{
    EXPECT_EQ(codeOf(bytes({0xA3, 0xC1, 0xA3, 0xE2, 0xA3, 0xB0})), "Ab0");
    EXPECT_EQ(codeOf(bytes({0xA3, 0xA1, 0xA3, 0xC1})), "A");
    EXPECT_EQ(codeOf(bytes({0xA3, 0xA1, 0xA3, 0xC1}), 4), "!A");
    // Trails without an ASCII twin give nothing, and never a NUL in the text.
    for (int flags : {0, 2, 4}) {
        const QByteArray code = codeOf(bytes({0xA3, 0x80, 'x', 0xA3, 0x41, 'y', 0xA3, 0xFF}), flags);
        EXPECT_EQ(code, "XY") << flags;
        EXPECT_FALSE(code.contains('\0'));
    }
}

TEST(PinyinCode, SingleBytes)
{
    // A lead byte at the end, or before a byte below 0x40, stands alone.
    EXPECT_EQ(codeOf(bytes({'a', 0xD6})), "A");
    EXPECT_EQ(codeOf(bytes({'a', 0xD6}), 4), bytes({'A', 0xD6}));
    EXPECT_EQ(codeOf(bytes({0xD6, '1', 0xD6, 0xD0})), "1Z");
    EXPECT_EQ(codeOf(bytes({0x80, 'q', 0x7F, '_'})), "Q");
    EXPECT_EQ(codeOf(bytes({0x80, 'q', '_'}), 4), bytes({0x80, 'Q', '_'}));
    // Pairs outside the table's rows and columns.
    EXPECT_EQ(codeOf(bytes({0xFF, 0x40})), "");
    EXPECT_EQ(codeOf(bytes({0xFF, 0x40}), 2), "?");
    EXPECT_EQ(codeOf(bytes({0xD6, 0xFF}), 2), "?");
    EXPECT_EQ(GetNameCode(nullptr, 0, 50), "");
    EXPECT_EQ(codeOf("abc", 0, 2), "AB");
}

TEST(PinyinCode, EveryCommonCharacterHasItsInitial)
{
    // The common characters of GBK (B0A1..D7F9) are sorted by reading, so every one of
    // them lies in the range of its initial; only characters with several readings may
    // stray, and those are few.
    const struct { int from; char letter; } ranges[] = {
        {0xB0A1, 'A'}, {0xB0C5, 'B'}, {0xB2C1, 'C'}, {0xB4EE, 'D'}, {0xB6EA, 'E'},
        {0xB7A2, 'F'}, {0xB8C1, 'G'}, {0xB9FE, 'H'}, {0xBBF7, 'J'}, {0xBFA6, 'K'},
        {0xC0AC, 'L'}, {0xC2E8, 'M'}, {0xC4C3, 'N'}, {0xC5B6, 'O'}, {0xC5BE, 'P'},
        {0xC6DA, 'Q'}, {0xC8BB, 'R'}, {0xC8F6, 'S'}, {0xCBFA, 'T'}, {0xCDDA, 'W'},
        {0xCEF4, 'X'}, {0xD1B9, 'Y'}, {0xD4D1, 'Z'}, {0xD7FA, 0},
    };
    int total = 0, strays = 0;
    for (size_t r = 0; ranges[r].letter; ++r) {
        for (int code = ranges[r].from; code < ranges[r + 1].from; ++code) {
            if ((code & 0xFF) < 0xA1 || (code & 0xFF) > 0xFE)
                continue;
            const QByteArray code1 = codeOf(bytes({code >> 8, code & 0xFF}), 2);
            ASSERT_EQ(code1.size(), 1) << std::hex << code;
            ASSERT_TRUE(code1[0] >= 'A' && code1[0] <= 'Z') << std::hex << code;
            ++total;
            strays += code1[0] != ranges[r].letter;
        }
    }
    EXPECT_EQ(total, 3755);
    EXPECT_LT(strays, 40) << strays << " of " << total;
}

TEST(PinyinCode, EveryGbkIdeographHasAReading)
{
    // Rows 0x81..0xA0 and 0xAA..0xFE outside the symbol areas hold ideographs; decode
    // each code and check that an ideograph gets exactly one letter.
    int ideographs = 0, withReading = 0;
    for (int lead = 0x81; lead <= 0xFE; ++lead) {
        for (int trail = 0x40; trail <= 0xFE; ++trail) {
            const QByteArray gbk = bytes({lead, trail});
            const QString ch = kv::gbk::decode(gbk);
            if (ch.size() != 1 || ch[0].unicode() < 0x4E00 || ch[0].unicode() > 0x9FFF)
                continue;
            ++ideographs;
            const QByteArray code = codeOf(gbk, 2);
            withReading += code.size() == 1 && code[0] >= 'A' && code[0] <= 'Z';
        }
    }
    EXPECT_GT(ideographs, 20800);
    // Only a handful of compound measure characters (兙, 瓧, 甅 …) have no Mandarin reading.
    EXPECT_LE(ideographs - withReading, 10);
    EXPECT_EQ(GetNameCodeStr(QStringLiteral("兙瓧甅"), 2, 50), "???");
}
