#include "util/PasswordHash.h"
#include <sodium.h>
#include <stdexcept>

namespace kv::password {

namespace {
const char HashPrefix[] = "$argon2id$";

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
    // Interactive limits: a login stays well under a second on a desk machine.
    if (crypto_pwhash_str_alg(out, pw.constData(), static_cast<unsigned long long>(pw.size()),
                              crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE,
                              crypto_pwhash_ALG_ARGON2ID13) != 0)
        throw std::runtime_error("password hash failed");
    return QString::fromLatin1(out);
}

bool isHash(const QString &stored)
{
    return stored.startsWith(QLatin1String(HashPrefix));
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
