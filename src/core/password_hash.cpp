/*
 * Hashes passwords into libsodium's Argon2id string form and checks a typed password against such
 * a hash or a plain stored value.
 */
#include "password_hash.h"

#include <sodium.h>

#include <stdexcept>

namespace hy::password {

namespace {

void ensureInit()
{
    // The static is set once on first call; sodium_init returns negative only on failure, which is
    // then thrown on every later call.
    static const bool ok = sodium_init() >= 0;
    if (!ok)
        throw std::runtime_error("libsodium could not be initialised");
}

} // namespace

QString hash(const QString &plain)
{
    ensureInit();
    const QByteArray p = plain.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, p.constData(), static_cast<unsigned long long>(p.size()),
                          crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        throw std::runtime_error("out of memory while hashing a password");
    return QString::fromLatin1(out);
}

bool isHash(const QString &stored)
{
    return stored.startsWith(QLatin1String("$argon2id$"));
}

bool verify(const QString &plain, const QString &stored, bool *needsRehash)
{
    if (needsRehash)
        *needsRehash = false;
    if (!isHash(stored)) {
        // A plain stored value matches only by exact text, and a match asks the caller to store
        // its hash instead.
        const bool same = plain == stored;
        if (same && needsRehash)
            *needsRehash = true;
        return same;
    }
    ensureInit();
    const QByteArray s = stored.toLatin1();
    const QByteArray p = plain.toUtf8();
    return crypto_pwhash_str_verify(s.constData(), p.constData(), static_cast<unsigned long long>(p.size())) == 0;
}

} // namespace hy::password
