#include "util/PasswordHash.h"
#include <sodium.h>
#include <stdexcept>

namespace kv::password {

namespace {
const char HashPrefix[] = "$argon2id$";

// Argon2id at 19 MiB and two passes (the widely recommended minimum): the check at every
// login stays a few tens of milliseconds, where libsodium's interactive limits (64 MiB)
// cost a desk a noticeable part of its start.
constexpr unsigned long long Passes = 2;
constexpr size_t MemoryBytes = 19u * 1024u * 1024u;

void ensureInit()
{
    static const int rc = sodium_init(); // thread-safe, idempotent
    if (rc < 0)
        throw std::runtime_error("libsodium could not be initialised");
}
} // namespace

QString hash(const QString &plain)
{
    ensureInit();
    const QByteArray pw = plain.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str_alg(out, pw.constData(), static_cast<unsigned long long>(pw.size()), Passes, MemoryBytes,
                              crypto_pwhash_ALG_ARGON2ID13) != 0)
        throw std::runtime_error("password hash failed");
    return QString::fromLatin1(out);
}

bool isHash(const QString &stored)
{
    return stored.startsWith(QLatin1String(HashPrefix));
}

bool needsRehash(const QString &stored)
{
    if (!isHash(stored))
        return true;
    ensureInit();
    const QByteArray h = stored.toLatin1();
    // 0: written with today's limits; 1 other limits; -1 not a hash libsodium reads.
    return crypto_pwhash_str_needs_rehash(h.constData(), Passes, MemoryBytes) != 0;
}

bool verify(const QString &typed, const QString &stored)
{
    if (!isHash(stored))
        return typed == stored;
    ensureInit();
    const QByteArray h = stored.toLatin1();
    if (h.size() >= static_cast<qsizetype>(crypto_pwhash_STRBYTES))
        return false;
    const QByteArray pw = typed.toUtf8();
    return crypto_pwhash_str_verify(h.constData(), pw.constData(), static_cast<unsigned long long>(pw.size())) == 0;
}

} // namespace kv::password
