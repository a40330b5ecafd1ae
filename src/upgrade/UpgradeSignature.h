#pragma once
// Detached Ed25519 signatures (libsodium, the pre-hashed form, so a large archive is read in
// pieces) of what the upgrade server hands out. A signature covers a header naming what is
// signed (the version list, or the archive of one program title and version name) and then the
// bytes, so an archive's signature does not pass for another program or version.

#include <QByteArray>
#include <QString>

#include <sodium.h>

class CUpgradeSignature
{
public:
    static constexpr int PublicKeyBytes = 32;
    static constexpr int SecretKeyBytes = 64;
    static constexpr int SignatureBytes = 64;

    // The header of the version list, and of the archive of `title` (any letter case) and
    // `versionName`.
    static QByteArray ListHeader();
    static QByteArray ArchiveHeader(const QString& title, const QString& versionName);

    // A key pair made at random; FALSE when the library cannot start.
    [[nodiscard]] static bool MakeKeyPair(QByteArray* publicKey, QByteArray* secretKey);
    // 64 hex digits to 32 bytes; empty when malformed.
    static QByteArray KeyFromHex(const QString& hex);

    // The signature of `header` followed by the bytes of `data`.
    static QByteArray Sign(const QByteArray& header, const QByteArray& data, const QByteArray& secretKey);
    // The same for a file read in pieces; empty when it cannot be read.
    static QByteArray SignFile(const QByteArray& header, const QString& path, const QByteArray& secretKey);
    // TRUE only for a well-formed key and signature that match.
    [[nodiscard]] static bool Verify(const QByteArray& header, const QByteArray& data, const QByteArray& signature,
                                     const QByteArray& publicKey);
    [[nodiscard]] static bool VerifyFile(const QByteArray& header, const QString& path, const QByteArray& signature,
                                         const QByteArray& publicKey);

private:
    static bool Init();
    static bool Absorb(crypto_sign_ed25519ph_state* state, const QString& path);
};
