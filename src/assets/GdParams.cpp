/*
 * Holds the five settings of the fixed-asset module: their captions, choices and defaults, and how
 * they are read and changed. Reading starts from the defaults and lays the stored rows of group
 * 4210 over them, so a setting never saved still has a value. Changing one passes a chain of
 * checks, then stores the value together with its side effects in one transaction.
 */
#include "GdParams.h"

#include "GdLink.h"
#include "KxOperationBackup.h"
#include "KxLogTask.h"
#include "KxRights.h"
#include "KxText.h"
#include "KxTransaction.h"

#include "KxContext.h"
#include "KxDatabase.h"
#include "KxNumber.h"
#include "SysCsParam.h"

// Setting i has its caption at 2*i and its choices at 2*i+1. The stored value is the position in
// the choice list, so reordering choices would change the meaning of saved data: default 3 of the
// last setting is 100KB以内.
void DefineFixedAssetParams(QString captions[10], QString defaults[5])
{
    static const char* const texts[10] = {
        "是否计提固定资产折旧", "不计提;计提",
        "是否使用固定资产国家标准分类（国标分类）", "不使用;使用",
        "年度结转时是否保留历年固定资产业务记录", "不保留;保留",
        "固定资产模块与复式账模块是否连接", "不连接;连接",
        "固定资产图片大小控制", "原图;10KB以内;50KB以内;100KB以内;500KB以内;1MB以内",
    };
    static const char* const values[5] = {"1", "0", "1", "1", "3"};
    for (int i = 0; i < 10; ++i)
        captions[i] = QString::fromUtf8(texts[i]);
    for (int i = 0; i < 5; ++i)
        defaults[i] = QString::fromLatin1(values[i]);
}

QString GetFixedAssetParam(int index, CKxDatabase* db)
{
    if (index < 0 || index > 4)
        return QString();
    if (!db)
        db = KxContext().GetDatabase();
    if (!db || !db->IsOpen())
        return QString();
    QString captions[10], values[5];
    DefineFixedAssetParams(captions, values);
    CSysCsParam param(db);
    QList<CSysCsParam> rows;
    if (param.LoadGroup(4210, &rows) > 0) {
        // Rows come ordered by CsN, CsNa, CsVal: the last of one number wins.
        for (const CSysCsParam& r : rows)
            if (r.CsN >= 0 && r.CsN <= 4)
                values[r.CsN] = r.CsVal;
    }
    return values[index];
}

int GetFixedAssetParamInt(int index, CKxDatabase* db) { return TextToInt(GetFixedAssetParam(index, db)); }

QString FixedAssetParamChoiceText(int index, int value)
{
    if (index < 0 || index > 4 || value < 0)
        return QString();
    QString captions[10], defaults[5];
    DefineFixedAssetParams(captions, defaults);
    // A value past the last choice gives an empty text, which SetFixedAssetParam uses to reject
    // it.
    return captions[2 * index + 1].split(u';').value(value);
}

namespace {

bool Refuse(QString* message, const QString& text)
{
    if (message)
        *message = text;
    return false;
}

} // namespace

bool SetFixedAssetParam(CKxDatabase* db, int index, int value, QString* message)
{
    if (message)
        message->clear();
    if (!RequireRight(21, QStringLiteral("80"), message))
        return false;
    if (index < 0 || index > 4 || FixedAssetParamChoiceText(index, value).isEmpty())
        return Refuse(message, QStringLiteral("核算参数无效！"));
    // An unchanged value ends here with success, before any backup or exclusive access. An unsaved
    // setting compares by its default.
    const int before = GetFixedAssetParamInt(index, db);
    if (before == value)
        return true;
    if (!KxBackupBeforeOperation())
        return false;
    if (!db->CheckExclusive(true))
        return false;
    // The inner block makes the transaction object end before the file is reopened below.
    bool stored = false;
    {
        CKxTransaction tx(db);
        stored = tx.IsActive();
        if (stored && index == 0) {
            // Depreciation made under one setting cannot be undone by changing it.
            bool ok = true;
            const int n = db->CountRecords(QStringLiteral("GdBk0"), QString(), QStringLiteral("Where YW='3'"), &ok);
            if (!ok)
                stored = Refuse(message, db->LastError());
            else if (n > 0)
                stored = Refuse(message, QStringLiteral("已发生折旧业务，不能再更改折旧计提状态！"));
        }
        // Links and voucher references are cleared whenever the connection setting changes, in
        // either direction, and in the same transaction, so the setting and the links cannot part.
        if (stored && index == 3)
            stored = ClearGdLedgerLinks(db);
        CSysCsParam row(db);
        // The old row is deleted before the insert because reading lets the last value win: a new
        // 0 beside a leftover 1 would still read as 1.
        stored = stored && row.DeleteWhere(QStringLiteral("Where Cs=? And CsN=?"), QString(), {4210, index});
        if (stored) {
            row.Set(4210, index, QString(), QString::number(value));
            stored = row.Insert();
        }
        if (stored) {
            QString captions[10], defaults[5];
            DefineFixedAssetParams(captions, defaults);
            CKxLogTask(21, 80, FormatString("设置核算参数(%s)：%s->%s", captions[2 * index],
                                            FixedAssetParamChoiceText(index, before),
                                            FixedAssetParamChoiceText(index, value)));
            stored = tx.Commit();
        }
        // A refusal has already written its reason, so the database error only fills an empty
        // message.
        if (!stored && message && message->isEmpty())
            *message = db->LastError();
    }
    // The exclusive check took the data file for this connection alone; give it back.
    if (!db->IsServer() && !db->Reopen() && stored && message)
        *message = db->LastError();
    return stored;
}
