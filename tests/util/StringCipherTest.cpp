/*
 * Tests the kv string cipher and the brand-file reader. Enciphered text is a string of lowercase
 * hex pairs that deciphers back to its bytes or its UTF-8 text. DecipherOrPlain, PlainReading and
 * ReadingOfForm decide how a stored value that may or may not be enciphered is read. ReadBrandText
 * is tried on a missing file, a file WriteBrandFile wrote, and a file of junk.
 */
#include "util/StringCipher.h"
#include "util/ReadOEM.h"
#include <QRegularExpression>
#include <QTemporaryDir>
#include "QtPrint.h"
#include <gtest/gtest.h>

TEST(StringCipher, RoundTripsEveryByteButTheLast)
{
    const QByteArray key("qumbit");
    // The seeds include both ends, 0 and 255, and decipherBytes is never given the seed.
    for (int seed : {0, 1, 77, 254, 255}) {
        QByteArray plain;
        for (int b = 0; b <= 254; ++b)
            plain.append(static_cast<char>(b));
        const QString c = kv::encipherBytes(plain, key, seed);
        EXPECT_EQ(kv::decipherBytes(c, key), plain) << "seed " << seed;
    }
}

TEST(StringCipher, TextsAndForms)
{
    const QString a = kv::EncipherText(QStringLiteral("密码ab12"), "qumbit");
    const QString b = kv::EncipherText(QStringLiteral("密码ab12"), "qumbit");
    // The whole result must be two-character lowercase hex groups and nothing else.
    EXPECT_TRUE(QRegularExpression("^([0-9a-f]{2})+$").match(a).hasMatch());
    EXPECT_EQ(kv::DecipherText(a, "qumbit"), QStringLiteral("密码ab12"));
    EXPECT_EQ(kv::DecipherText(b, "qumbit"), QStringLiteral("密码ab12"));
    const QString empty = kv::EncipherText("", "qumbit");
    // Empty text still gives two characters, so "a" gives four, as in the known value below.
    EXPECT_EQ(empty.size(), 2);
    EXPECT_EQ(kv::DecipherText(empty, "qumbit"), "");
    EXPECT_EQ(kv::DecipherText("", "qumbit"), "");
    // Known value of the stored format: seed 0x10, "a" with key "qumbit".
    EXPECT_EQ(kv::encipherBytes("a", "qumbit", 0x10), "1000");
    // A plain value left by an older installation is taken as it stands.
    EXPECT_FALSE(kv::IsEnciphered("sa-Pass!", "qumbit"));
    EXPECT_EQ(kv::DecipherOrPlain("sa-Pass!", "qumbit"), "sa-Pass!");
    EXPECT_EQ(kv::DecipherOrPlain(a, "qumbit"), QStringLiteral("密码ab12"));
}

TEST(StringCipher, AValueOfHexDigitsReadsBothWays)
{
    // Plain "888888" has the cipher's form: it deciphers to "qu".
    EXPECT_EQ(kv::DecipherOrPlain("888888", "qumbit"), "qu");
    const auto isSix = [](const QString &t) { return t.size() == 6; };
    struct Case {
        QString stored;
        QString plainReading; // null: none
        QString ofSixCharacters;
    } cases[] = {
        {"888888", "888888", "888888"},
        {"sa-Pass!", QString(), "sa-Pass!"},
        {kv::encipherBytes("123456", "qumbit", 0x42), kv::encipherBytes("123456", "qumbit", 0x42), "123456"},
        {"", QString(), ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored.toStdString());
        EXPECT_EQ(kv::PlainReading(c.stored, "qumbit"), c.plainReading);
        // Checked on its own because a null QString and an empty one compare equal.
        EXPECT_EQ(kv::PlainReading(c.stored, "qumbit").isNull(), c.plainReading.isNull());
        // The unary plus turns the captureless lambda into a function pointer. For "888888" the
        // deciphered "qu" fails the test, so the plain reading wins; "sa-Pass!" has no
        // six-character reading but still comes back as it stands.
        EXPECT_EQ(kv::ReadingOfForm(c.stored, "qumbit", +isSix), c.ofSixCharacters);
    }
}

TEST(ReadBrandText, MissingOrInvalidFileGivesEmpty)
{
    QTemporaryDir dir;
    EXPECT_EQ(kv::ReadBrandText(dir.filePath("API_USB.DLL")), "");
    ASSERT_TRUE(kv::WriteBrandFile(dir.filePath("API_USB.DLL"), QStringLiteral("ABC洗车")));
    EXPECT_EQ(kv::ReadBrandText(dir.filePath("API_USB.DLL")), QStringLiteral("ABC洗车"));
    QFile f(dir.filePath("bad.dll"));
    f.open(QIODevice::WriteOnly);
    f.write(QByteArray(200, 'x'));
    f.close();
    // Two hundred bytes of 'x' are not a brand file, so the result is empty rather than junk.
    EXPECT_EQ(kv::ReadBrandText(f.fileName()), "");
}
