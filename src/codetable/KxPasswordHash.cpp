/*
 * Makes and checks password hashes with libsodium. Both directions first go through one shared
 * initialisation and report failure, as an empty text or false, when it did not succeed.
 */
#include "KxPasswordHash.h"

#include <sodium.h>

namespace {

bool SodiumReady()
{
    // sodium_init returns 1 when the library was already initialised, so only a negative result is
    // a failure.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

} // namespace

QString KxHashPassword(const QString& password)
{
    if (!SodiumReady())
        return QString();
    const QByteArray plain = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, plain.constData(), (unsigned long long)plain.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE)
        != 0)
        return QString();
    return QString::fromLatin1(out);
}

bool KxVerifyPasswordHash(const QString& hash, const QString& password)
{
    if (!SodiumReady() || !KxIsPasswordHash(hash))
        return false;
    // Salt and cost limits are read from the stored text, so hashes made with other limits still
    // verify.
    const QByteArray stored = hash.toLatin1();
    const QByteArray plain = password.toUtf8();
    return crypto_pwhash_str_verify(stored.constData(), plain.constData(), (unsigned long long)plain.size()) == 0;
}

bool KxIsPasswordHash(const QString& stored)
{
    return stored.startsWith(QLatin1String("$argon2"));
}

int KxPasswordHashWidth()
{
    return crypto_pwhash_STRBYTES;
}
