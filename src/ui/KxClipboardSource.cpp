#include "KxClipboardSource.h"

#include "KxPrompt.h"

#include "KxDatabase.h"

void KxDatabaseDeleter::operator()(CKxDatabase* db) const
{
    delete db;
}

KxClipboardOrigin KxClipboardOriginOf(const CKxDatabase* db)
{
    KxClipboardOrigin origin;
    if (!db || !db->IsOpen())
        return origin;
    origin.kind = db->GetType();
    origin.database = db->GetDatabaseName();
    if (db->IsServer()) {
        origin.server = db->GetConnectInfo().server;
        origin.user = db->GetConnectInfo().user;
    }
    return origin;
}

KxDatabasePtr KxOpenClipboardSource(const KxClipboardOrigin& origin, const CKxDatabase* current,
                                                   bool& sameFile)
{
    sameFile = origin.IsSameFileAs(KxClipboardOriginOf(current));
    if (sameFile || origin.kind < 0)
        return nullptr;
    KxDatabasePtr db(new CKxDatabase(origin.kind));
    CKxConnectInfo info(origin.kind);
    info.server = origin.server;
    info.user = origin.user;
    if (db->Open(origin.database, info))
        return db;
    if (origin.kind == 0) {
        KxError(QString::fromUtf8("打开数据文件“%1”失败！").arg(origin.database));
        return nullptr;
    }
    QString password;
    if (!KxPrompt().AskText(QString::fromUtf8("连接数据库"),
                            QString::fromUtf8("用户“%1”连接“%2”的口令：").arg(origin.user, origin.database), password,
                            true))
        return nullptr;
    info.password = password;
    if (db->Open(origin.database, info))
        return db;
    KxError(QString::fromUtf8("打开数据库“%1”失败！").arg(origin.database));
    return nullptr;
}

bool KxReadClipboardRows(QWidget* owner, int format, const CKxDatabase* current, QStringList& rows, bool& cut,
                         bool& sameFile, KxDatabasePtr& source)
{
    KxClipboardOrigin origin;
    sameFile = false;
    if (!ReadClipboardLines(owner, format, rows, cut, origin))
        return false;
    source = KxOpenClipboardSource(origin, current, sameFile);
    return sameFile || source || origin.kind < 0;
}
