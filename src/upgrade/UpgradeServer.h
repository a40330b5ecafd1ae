#pragma once
// The download server: its version list and the archives of the versions, fetched with Qt
// Network while the caller's window keeps being drawn. Every request has an inactivity timeout
// and a size limit; only http and https are fetched, and TLS certificates are always checked.
// Nothing is used unless its detached signature ("<path>.sig") verifies.

#include "UpgradeArguments.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

class CUpgradeServer
{
public:
    // `address`: "https://host[:port]"; `publicKey` empty offers nothing.
    CUpgradeServer(const QString& address, const QByteArray& publicKey);

    // The setting "Server" under Software\zuzedad\VrkUp, else the build's default.
    static QString ConfiguredAddress();

    int TimeoutMs = 30000;
    qint64 MaxListBytes = 1 << 20;
    qint64 MaxArchiveBytes = qint64(2) << 30;

    QUrl ListUrl() const;
    QUrl ArchiveUrl(const QString& versionName, const QString& title) const;

    // Fetches and checks the version list and computes the offers. FALSE (nothing offered)
    // without a key, without permissions, when a fetch fails, the signature does not verify or
    // a line of the list is not valid.
    [[nodiscard]] bool CheckVersions(const CUpgradeArguments& args, CUpgradeOffers* offers, QString* reason = nullptr) const;
    // Fetches the archive of `versionName` into `path` and its signature into `signature`.
    // The signature is not checked here: the installer checks it before unpacking.
    [[nodiscard]] bool DownloadArchive(const QString& versionName, const QString& title, const QString& path,
                                       QByteArray* signature, QString* reason = nullptr) const;

    // One request: into memory (`file` empty) or into a new file. FALSE on any failure, past
    // `maxBytes`, or after `TimeoutMs` without data.
    [[nodiscard]] bool Fetch(const QUrl& url, qint64 maxBytes, QByteArray* bytes, const QString& file, QString* reason) const;

private:
    QString m_address;
    QByteArray m_publicKey;
};
