/*
 * Checks signatures made over a header together with the data, and the reading of a public key
 * from hex text. The header names the program and version or marks a version list, which ties a
 * signature to one use. One good signature is tried against a table of changed inputs in memory,
 * and then the file functions must agree with it on the same bytes.
 */
#include "KxTestEnv.h"
#include "UpgradeSignature.h"

#include <gtest/gtest.h>

#include <QFile>

TEST(UpgradeSignature, ArchiveSignatureBindsKeyTitleVersionAndBytes)
{
    QByteArray pub, sec, otherPub, otherSec;
    ASSERT_TRUE(CUpgradeSignature::MakeKeyPair(&pub, &sec));
    ASSERT_TRUE(CUpgradeSignature::MakeKeyPair(&otherPub, &otherSec));
    const QByteArray bytes = QByteArray("archive bytes ").repeated(1000);
    const QByteArray header = CUpgradeSignature::ArchiveHeader(QStringLiteral("Tavq"), QStringLiteral("6.5"));
    const QByteArray sig = CUpgradeSignature::Sign(header, bytes, sec);
    ASSERT_EQ(sig.size(), CUpgradeSignature::SignatureBytes);

    // The data is 14 bytes repeated 1000 times; position 500 is the 't' of "bytes", so the 'X' is
    // a real change.
    QByteArray tampered = bytes;
    tampered[500] = 'X';
    QByteArray badSig = sig;
    // Flipping one bit changes the byte whatever its value, which a fixed replacement could not
    // promise for a random key.
    badSig[0] = char(badSig[0] ^ 1);
    struct Case { const char* what; QByteArray header; QByteArray data; QByteArray sig; QByteArray key; bool ok; };
    // The title matches in any case, but the version must be exact. Missing or shortened
    // signatures and keys give a plain false.
    const Case cases[] = {
        {"as signed", header, bytes, sig, pub, true},
        {"title in another case", CUpgradeSignature::ArchiveHeader(QStringLiteral("TAVQ"), QStringLiteral("6.5")), bytes, sig, pub, true},
        {"another program", CUpgradeSignature::ArchiveHeader(QStringLiteral("Setup"), QStringLiteral("6.5")), bytes, sig, pub, false},
        {"another version", CUpgradeSignature::ArchiveHeader(QStringLiteral("Tavq"), QStringLiteral("7.0")), bytes, sig, pub, false},
        {"the list's header", CUpgradeSignature::ListHeader(), bytes, sig, pub, false},
        {"one byte changed", header, tampered, sig, pub, false},
        {"bytes cut short", header, bytes.left(bytes.size() - 1), sig, pub, false},
        {"signature changed", header, bytes, badSig, pub, false},
        {"signature cut short", header, bytes, sig.left(63), pub, false},
        {"no signature", header, bytes, QByteArray(), pub, false},
        {"another key", header, bytes, sig, otherPub, false},
        {"no key", header, bytes, sig, QByteArray(), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CUpgradeSignature::Verify(c.header, c.data, c.sig, c.key), c.ok) << c.what;

    // Read from a file in pieces, the same signature.
    const QString path = KxTest::TempPath(QStringLiteral("Tavq.rar"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
    // Closing writes out buffered bytes before VerifyFile opens the path on its own.
    f.close();
    EXPECT_TRUE(CUpgradeSignature::VerifyFile(header, path, sig, pub));
    EXPECT_EQ(CUpgradeSignature::SignFile(header, path, sec).size(), CUpgradeSignature::SignatureBytes);
    EXPECT_TRUE(CUpgradeSignature::VerifyFile(header, path, CUpgradeSignature::SignFile(header, path, sec), pub));
    EXPECT_FALSE(CUpgradeSignature::VerifyFile(header, KxTest::TempPath(QStringLiteral("missing")), sig, pub));
}

TEST(UpgradeSignature, PublicKeyFromHex)
{
    QByteArray pub, sec;
    ASSERT_TRUE(CUpgradeSignature::MakeKeyPair(&pub, &sec));
    EXPECT_EQ(CUpgradeSignature::KeyFromHex(QString::fromLatin1(pub.toHex())), pub);
    EXPECT_EQ(CUpgradeSignature::KeyFromHex(QString::fromLatin1(pub.toHex().toUpper())), pub);
    EXPECT_TRUE(CUpgradeSignature::KeyFromHex(QString()).isEmpty());
    // 62 digits decode cleanly to 31 bytes, so this one is refused for its length.
    EXPECT_TRUE(CUpgradeSignature::KeyFromHex(QString::fromLatin1(pub.toHex()).left(62)).isEmpty());
    QString bad = QString::fromLatin1(pub.toHex());
    // The length stays right here. QByteArray::fromHex alone would skip the 'g' without an error,
    // so the digits need a check of their own.
    bad[3] = QChar('g');
    EXPECT_TRUE(CUpgradeSignature::KeyFromHex(bad).isEmpty());
}
