/*
 * Signs and verifies a header followed by data with libsodium's Ed25519ph functions. The header
 * builders join a fixed tag and length-prefixed fields. Sign and Verify feed header and data to
 * the hash state in that order, and the file versions do the same through Absorb, so a signature
 * made from memory also verifies a file with the same bytes. Failures come back as an empty array
 * or FALSE.
 */
#include "UpgradeSignature.h"

#include <QFile>

namespace {

// Writes the length as four bytes, highest first, and then the field: "list" becomes 00 00 00 04
// and its four letters. The lengths keep field borders distinct, so title "ab" with version "c"
// differs from "a" with "bc".
void AppendField(QByteArray& out, const QByteArray& field)
{
    const quint32 n = quint32(field.size());
    for (int shift = 24; shift >= 0; shift -= 8)
        out.append(char((n >> shift) & 0xff));
    out.append(field);
}

} // namespace

bool CUpgradeSignature::Init()
{
    // sodium_init returns 0 the first time, 1 when already initialised and -1 on failure, so
    // calling this before each operation is harmless.
    return sodium_init() >= 0;
}

QByteArray CUpgradeSignature::ListHeader()
{
    // Signer and verifier must build identical bytes; changing the tag or a field makes existing
    // signatures fail.
    QByteArray h("KxUpgrade-1");
    AppendField(h, QByteArray("list"));
    return h;
}

QByteArray CUpgradeSignature::ArchiveHeader(const QString& title, const QString& versionName)
{
    QByteArray h("KxUpgrade-1");
    AppendField(h, QByteArray("archive"));
    // Only the title is lowercased: "App" and "app" share a header, while versions "A6.5" and
    // "a6.5" do not.
    AppendField(h, title.toLower().toUtf8());
    AppendField(h, versionName.toUtf8());
    return h;
}

bool CUpgradeSignature::MakeKeyPair(QByteArray* publicKey, QByteArray* secretKey)
{
    if (!Init())
        return false;
    // libsodium writes 32 and 64 bytes through bare pointers, so both arrays need their full size
    // beforehand.
    publicKey->resize(PublicKeyBytes);
    secretKey->resize(SecretKeyBytes);
    return crypto_sign_ed25519_keypair(reinterpret_cast<unsigned char*>(publicKey->data()),
                                       reinterpret_cast<unsigned char*>(secretKey->data())) == 0;
}

QByteArray CUpgradeSignature::KeyFromHex(const QString& hex)
{
    const QString t = hex.trimmed();
    // Measured after trimming, so blanks around the 64 digits do no harm.
    if (t.size() != 2 * PublicKeyBytes)
        return QByteArray();
    // fromHex skips characters it does not know, so a stray letter such as "g" would give a
    // shorter key instead of an error; it is refused here.
    for (QChar c : t) {
        if (!c.isDigit() && !(c.toLower() >= QChar('a') && c.toLower() <= QChar('f')))
            return QByteArray();
    }
    return QByteArray::fromHex(t.toLatin1());
}

QByteArray CUpgradeSignature::Sign(const QByteArray& header, const QByteArray& data, const QByteArray& secretKey)
{
    if (!Init() || secretKey.size() != SecretKeyBytes)
        return QByteArray();
    crypto_sign_ed25519ph_state state;
    crypto_sign_ed25519ph_init(&state);
    // The updates act as one continuous stream: where the bytes are split does not matter, but the
    // header must come before the data, as in Verify.
    crypto_sign_ed25519ph_update(&state, reinterpret_cast<const unsigned char*>(header.constData()), size_t(header.size()));
    crypto_sign_ed25519ph_update(&state, reinterpret_cast<const unsigned char*>(data.constData()), size_t(data.size()));
    QByteArray sig(SignatureBytes, '\0');
    // The null argument is the optional output for the signature length, which is fixed at 64
    // bytes.
    if (crypto_sign_ed25519ph_final_create(&state, reinterpret_cast<unsigned char*>(sig.data()), nullptr,
                                           reinterpret_cast<const unsigned char*>(secretKey.constData())) != 0)
        return QByteArray();
    return sig;
}

// Reads in pieces of 64 KiB, so memory use does not grow with the file. On FALSE some pieces may
// already be in the state, and the caller must abandon it.
bool CUpgradeSignature::Absorb(crypto_sign_ed25519ph_state* state, const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    QByteArray chunk(1 << 16, '\0');
    for (;;) {
        const qint64 n = f.read(chunk.data(), chunk.size());
        if (n < 0)
            return false;
        // Zero means end of file; an empty file succeeds and leaves only the header in the hash.
        if (n == 0)
            return true;
        crypto_sign_ed25519ph_update(state, reinterpret_cast<const unsigned char*>(chunk.constData()), size_t(n));
    }
}

QByteArray CUpgradeSignature::SignFile(const QByteArray& header, const QString& path, const QByteArray& secretKey)
{
    if (!Init() || secretKey.size() != SecretKeyBytes)
        return QByteArray();
    crypto_sign_ed25519ph_state state;
    crypto_sign_ed25519ph_init(&state);
    crypto_sign_ed25519ph_update(&state, reinterpret_cast<const unsigned char*>(header.constData()), size_t(header.size()));
    if (!Absorb(&state, path))
        return QByteArray();
    QByteArray sig(SignatureBytes, '\0');
    if (crypto_sign_ed25519ph_final_create(&state, reinterpret_cast<unsigned char*>(sig.data()), nullptr,
                                           reinterpret_cast<const unsigned char*>(secretKey.constData())) != 0)
        return QByteArray();
    return sig;
}

bool CUpgradeSignature::Verify(const QByteArray& header, const QByteArray& data, const QByteArray& signature,
                               const QByteArray& publicKey)
{
    // The library reads exactly 32 key bytes and 64 signature bytes, so shorter arrays would be
    // read past their end. An empty key is refused here too.
    if (!Init() || publicKey.size() != PublicKeyBytes || signature.size() != SignatureBytes)
        return false;
    crypto_sign_ed25519ph_state state;
    crypto_sign_ed25519ph_init(&state);
    crypto_sign_ed25519ph_update(&state, reinterpret_cast<const unsigned char*>(header.constData()), size_t(header.size()));
    crypto_sign_ed25519ph_update(&state, reinterpret_cast<const unsigned char*>(data.constData()), size_t(data.size()));
    // The parameter is const, so the writable pointer passed below has to come from a copy.
    QByteArray sig = signature;
    return crypto_sign_ed25519ph_final_verify(&state, reinterpret_cast<unsigned char*>(sig.data()),
                                              reinterpret_cast<const unsigned char*>(publicKey.constData())) == 0;
}

bool CUpgradeSignature::VerifyFile(const QByteArray& header, const QString& path, const QByteArray& signature,
                                   const QByteArray& publicKey)
{
    if (!Init() || publicKey.size() != PublicKeyBytes || signature.size() != SignatureBytes)
        return false;
    crypto_sign_ed25519ph_state state;
    crypto_sign_ed25519ph_init(&state);
    crypto_sign_ed25519ph_update(&state, reinterpret_cast<const unsigned char*>(header.constData()), size_t(header.size()));
    // An unreadable file gives the same FALSE as a wrong signature, and callers cannot tell the
    // two apart.
    if (!Absorb(&state, path))
        return false;
    QByteArray sig = signature;
    return crypto_sign_ed25519ph_final_verify(&state, reinterpret_cast<unsigned char*>(sig.data()),
                                              reinterpret_cast<const unsigned char*>(publicKey.constData())) == 0;
}
