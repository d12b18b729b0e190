#pragma once

#include <QString>

namespace hy::password {

// Argon2id hash in libsodium's string form ("$argon2id$...").
QString hash(const QString &plain);
// True when `stored` is a hash this module made.
bool isHash(const QString &stored);
// Checks `plain` against `stored`. A stored value that is not a hash (a
// database brought from elsewhere) is compared as text; `needsRehash` is then
// set so the caller can replace it by its hash.
bool verify(const QString &plain, const QString &stored, bool *needsRehash = nullptr);

} // namespace hy::password
