/*
 * Checks password storage. hash() gives an argon2id string with a fresh salt on every call.
 * verify() checks against such a hash, compares a plain stored value exactly, and never matches a
 * malformed hash. needsRehash() asks for a new hash for plain values and for hashes made with
 * other limits.
 */
#include "util/PasswordHash.h"
#include "QtPrint.h"
#include <gtest/gtest.h>

using namespace kv;

TEST(PasswordHash, HashIsSaltedArgon2idAndVerifiesOnlyItsPassword)
{
    const QString a = password::hash("secret");
    const QString b = password::hash("secret");
    EXPECT_TRUE(a.startsWith("$argon2id$")) << a.toStdString();
    EXPECT_NE(a, b); // a fresh salt each time
    EXPECT_TRUE(password::isHash(a));
    EXPECT_TRUE(password::verify("secret", a));
    EXPECT_TRUE(password::verify("secret", b));
    EXPECT_FALSE(password::verify("Secret", a));
    EXPECT_FALSE(password::verify("", a));
    // The stored hash does not carry the typed password inside it.
    EXPECT_FALSE(a.contains("secret"));
}

TEST(PasswordHash, EmptyAndChinesePasswordsHashToo)
{
    const QString empty = password::hash("");
    EXPECT_TRUE(password::verify("", empty));
    // A single space does not match the hash of the empty password.
    EXPECT_FALSE(password::verify(" ", empty));
    const QString cn = password::hash("密码123");
    EXPECT_TRUE(password::verify("密码123", cn));
    EXPECT_FALSE(password::verify("密码12", cn));
}

TEST(PasswordHash, PlainStoredValuesCompareAsTheyAre)
{
    const struct {
        const char *typed;
        const char *stored;
        bool match;
    } cases[] = {
        {"", "", true},       {"abc", "abc", true}, {"abc", "ABC", false}, {"abc ", "abc", false},
        {"", "abc", false},   {"abc", "", false},   {"$argon2id$", "$argon2id$", false}, // a broken hash never matches
    };
    for (const auto &c : cases) {
        // Plain values match only when equal, including case and trailing blanks.
        EXPECT_EQ(password::verify(QString::fromUtf8(c.typed), QString::fromUtf8(c.stored)), c.match)
            << c.typed << " / " << c.stored;
    }
    EXPECT_FALSE(password::isHash("abc"));
    EXPECT_FALSE(password::isHash(""));
}

TEST(PasswordHash, PlainValuesAndHashesOfOtherLimitsNeedWritingAgain)
{
    EXPECT_FALSE(password::needsRehash(password::hash("secret")));
    EXPECT_TRUE(password::needsRehash("secret"));
    EXPECT_TRUE(password::needsRehash(""));
    // A hash made with other memory and time limits than hash() uses.
    const QString older = "$argon2id$v=19$m=65536,t=2,p=1$kPt9PBSIAAcaYVEuX0ezUg$s5rKs5Q2jJAVaXLs795SQUa/WmLDDPaW3PHjnyCw9JU";
    EXPECT_TRUE(password::verify("secret", older));
    // It still verifies, but it is flagged so it can be written again with the current limits.
    EXPECT_TRUE(password::needsRehash(older));
}
