#include "GdParams.h"

#include "KxContext.h"
#include "KxDatabase.h"
#include "KxNumber.h"
#include "SysCsParam.h"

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
