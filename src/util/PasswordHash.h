#pragma once
#include <QString>

// Stored passwords (operators, members): salted argon2id hashes in libsodium's text
// form. A stored value without that form is a password kept in plain text by an older
// installation; it still matches, and the caller replaces it with hash() afterwards.
namespace kv::password {

// The stored form of a password; a fresh random salt each call. Throws
// std::runtime_error when the hash cannot be computed (out of memory).
QString hash(const QString &plain);
// True when the stored value is a hash written by hash().
bool isHash(const QString &stored);
// True when the stored value should be written again with hash() once its password is
// known: a plain value, or a hash made with other limits than hash() uses today.
bool needsRehash(const QString &stored);
// True when the typed text is the password the stored value holds. A plain stored
// value is compared as it is (an empty one means an empty password).
bool verify(const QString &typed, const QString &stored);

} // namespace kv::password
