/*
 * Fetches the version list and the archives from the download server. CheckVersions turns a signed
 * list into offers, and DownloadArchive stores one archive and hands back its signature. Both pass
 * their addresses to Fetch, which runs one request to its end in a local event loop and enforces
 * the size limit. The list is parsed only after its signature has verified, while the archive goes
 * to the caller unchecked.
 */
#include "UpgradeServer.h"

#include "ProgramCatalogue.h"
#include "RegistryKey.h"
#include "UpgradeBuildSettings.h"
#include "UpgradeSignature.h"

#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

CUpgradeServer::CUpgradeServer(const QString& address, const QByteArray& publicKey)
    : m_address(address), m_publicKey(publicKey)
{
    while (m_address.endsWith(QLatin1Char('/')))
        m_address.chop(1);
}

QString CUpgradeServer::ConfiguredAddress()
{
    QString value;
    if (CRegistryKey::GetString(HKEY_CURRENT_USER, QStringLiteral("Software\\zuzedad\\VrkUp"), QStringLiteral("Server"), value) &&
        !value.trimmed().isEmpty())
        return value.trimmed();
    return UpgradeDefaultServer();
}

QUrl CUpgradeServer::ListUrl() const
{
    return QUrl(m_address + QStringLiteral("/VRKPrg/stt/PrgVer.txt"));
}

QUrl CUpgradeServer::ArchiveUrl(const QString& versionName, const QString& title) const
{
    QUrl url(m_address);
    // setPath takes plain text and leaves the encoding of 版 to QUrl: version "A6.5" and title
    // "App" give "/VRKPrg/A6.5版/App.rar". It replaces a path in the address, so the address should
    // hold only scheme, host and port.
    url.setPath(QStringLiteral("/VRKPrg/") + versionName + QStringLiteral("版/") + title + QStringLiteral(".rar"));
    return url;
}

// With file empty the data goes to bytes, which must then not be null; with a file name it goes to
// that file and bytes may be null.
bool CUpgradeServer::Fetch(const QUrl& url, qint64 maxBytes, QByteArray* bytes, const QString& file, QString* reason) const
{
    auto fail = [&](const QString& why) {
        if (reason)
            *reason = why;
        return false;
    };
    if (!url.isValid() || (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http")))
        return fail(QStringLiteral("升级服务器的地址无效"));
    QFile out(file);
    // NewOnly fails when the file exists, so nothing is overwritten and the cleanup below removes
    // only a file created here.
    if (!file.isEmpty() && !out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return fail(QStringLiteral("无法写入文件：") + file);
    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    request.setTransferTimeout(TimeoutMs);
    // This policy follows redirects but refuses one that leads from https to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(3);
    QNetworkReply* reply = manager.get(request);
    qint64 got = 0;
    bool tooBig = false;
    bool writeFailed = false;
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::metaDataChanged, &loop, [&]() {
        // A declared length above the limit ends the transfer before the body is stored. The
        // header may be absent, so the received bytes are counted as well.
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > maxBytes) {
            tooBig = true;
            reply->abort();
        }
    });
    QObject::connect(reply, &QNetworkReply::readyRead, &loop, [&]() {
        const QByteArray chunk = reply->readAll();
        got += chunk.size();
        // The total is tested before the chunk is stored, so no more than maxBytes of an answer is
        // kept.
        if (got > maxBytes) {
            tooBig = true;
            reply->abort();
            return;
        }
        if (file.isEmpty())
            bytes->append(chunk);
        else if (out.write(chunk) != chunk.size()) {
            writeFailed = true;
            reply->abort();
        }
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // If the reply had already finished, the quit signal would be past and the loop would not end.
    // Excluding user input lets windows repaint while clicks are held back during the transfer.
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    // Picks up data left in the reply after the last readyRead. After an abort the remainder is of
    // no use and is not read.
    const QByteArray rest = tooBig || writeFailed || !reply->isOpen() ? QByteArray() : reply->readAll();
    if (!rest.isEmpty()) {
        got += rest.size();
        if (got > maxBytes)
            tooBig = true;
        else if (file.isEmpty())
            bytes->append(rest);
        else if (out.write(rest) != rest.size())
            writeFailed = true;
    }
    const QNetworkReply::NetworkError error = reply->error();
    const QString errorText = reply->errorString();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    reply->deleteLater();
    // Only status 200 counts: an answer such as 204 or 206 is refused even though Qt reports no
    // error for it.
    bool ok = !tooBig && !writeFailed && error == QNetworkReply::NoError && status == 200;
    // Buffered data may fail to reach the disk only now, so the flush takes part in the result.
    if (!file.isEmpty())
        ok = out.flush() && ok;
    if (!ok) {
        if (!file.isEmpty()) {
            out.close();
            out.remove();
        }
        if (bytes)
            bytes->clear();
        // abort() sets a network error of its own, so the two flags are tested first to report the
        // real cause.
        if (tooBig)
            return fail(QStringLiteral("下载的文件超过大小限制"));
        if (writeFailed)
            return fail(QStringLiteral("无法写入文件：") + file);
        return fail(error != QNetworkReply::NoError ? errorText : QStringLiteral("服务器回答 %1").arg(status));
    }
    return true;
}

bool CUpgradeServer::CheckVersions(const CUpgradeArguments& args, CUpgradeOffers* offers, QString* reason) const
{
    *offers = CUpgradeOffers();
    auto fail = [&](const QString& why) {
        if (reason)
            *reason = why;
        return false;
    };
    if (m_publicKey.size() != CUpgradeSignature::PublicKeyBytes)
        return fail(QStringLiteral("程序没有升级服务器的公钥"));
    if (args.Permissions == 0)
        return fail(QStringLiteral("没有升级权限"));
    QByteArray list, signature;
    const QUrl url = ListUrl();
    if (!Fetch(url, MaxListBytes, &list, QString(), reason))
        return false;
    QUrl sigUrl = url;
    sigUrl.setPath(url.path() + QStringLiteral(".sig"));
    // The limit is the exact signature size of 64 bytes: a longer answer fails in Fetch, a shorter
    // one in Verify.
    if (!Fetch(sigUrl, CUpgradeSignature::SignatureBytes, &signature, QString(), reason))
        return false;
    if (!CUpgradeSignature::Verify(CUpgradeSignature::ListHeader(), list, signature, m_publicKey))
        return fail(QStringLiteral("版本清单的签名不对"));
    CProgramCatalogue catalogue(QStringLiteral("/"));
    if (!catalogue.ParseText(list))
        return fail(QStringLiteral("版本清单无效"));
    *offers = CUpgradeOffers::Compute(args, catalogue.Versions());
    // fail returns false, so a valid list without an offer also gives FALSE, with its own reason.
    return offers->Any() || fail(QStringLiteral("没有更新的版本"));
}

bool CUpgradeServer::DownloadArchive(const QString& versionName, const QString& title, const QString& path,
                                     QByteArray* signature, QString* reason) const
{
    if (m_publicKey.size() != CUpgradeSignature::PublicKeyBytes) {
        if (reason)
            *reason = QStringLiteral("程序没有升级服务器的公钥");
        return false;
    }
    const QUrl url = ArchiveUrl(versionName, title);
    QUrl sigUrl = url;
    sigUrl.setPath(url.path() + QStringLiteral(".sig"));
    signature->clear();
    // The small signature comes first, so when it is missing the && ends the call before the large
    // archive is requested.
    return Fetch(sigUrl, CUpgradeSignature::SignatureBytes, signature, QString(), reason) &&
           Fetch(url, MaxArchiveBytes, nullptr, path, reason);
}
