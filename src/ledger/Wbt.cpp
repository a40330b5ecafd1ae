/*
 * Describes the currency table to the CKxTab base through overrides that mostly return fixed texts
 * and numbers. The module number and the right asked for under question 1 are looked up at run
 * time, both by way of SharedLedgerModule.
 */
#include "Wbt.h"

#include "KxDataType.h"
#include "KxRights.h"

CWbt::CWbt()
{
    InitValueArrays();
}

QString CWbt::GetTableName(int) const
{
    return QStringLiteral("WBT");
}

QString CWbt::GetCaption(int) const
{
    return QStringLiteral("外币");
}

int CWbt::GetOption(QObject*, int question) const
{
    switch (question) {
    case 0:
    case 2:
        return 1;
    case 1:
        return HasModuleRight(SharedLedgerModule(), QStringLiteral("06")) ? 1 : 0;
    case 10:
        return SharedLedgerModule();
    case 11:
        return 3;
    case 12:
        return 521;
    case 13:
        return 312;
    default:
        return 0;
    }
}

QString CWbt::GetTemplateWord(int, const QString& key) const
{
    return TemplateWordOf(key, {u"代码", u"外币", u"父项", u"子项", u"外币名称", u"种", u"账务信息"});
}

// Without a list just the count is answered, so the 4 has to agree with the lines appended below.
int CWbt::DeclareTextColumns(QStringList* defs) const
{
    if (!defs)
        return 4;
    defs->append(QStringLiteral("KNO 代码 0 4 0 0 60 0 LEFT"));
    defs->append(QStringLiteral("NA 币名 0 8 0 0 160 1 LEFT"));
    defs->append(QStringLiteral("NU 币值单位 0 10 0 0 80 2 LEFT"));
    defs->append(QStringLiteral("HO 汇兑损益科目 0 30 0 0 0 3 LEFT"));
    return int(defs->size());
}

QString CWbt::GetCodeColumn(QString* widths, int* flags) const
{
    if (widths)
        *widths = QStringLiteral("2");
    if (flags)
        *flags = 0;
    return QStringLiteral("KNO");
}

int CWbt::CollectNames(CKxDatabase* db, int variant, QStringList& captions, QList<int>& ids, QList<int>& required,
                       int option)
{
    const int n = CKxTab::CollectNames(db, variant, captions, ids, required, option);
    // The base fills both lists in parallel; the entry with the id of the unit is then marked. No
    // entry is added, so the count of the base stays valid.
    for (int i = 0; i < ids.size() && i < required.size(); ++i) {
        if (ids[i] == kUnit)
            required[i] = 1;
    }
    return n;
}

int SharedLedgerModule()
{
    return FindModuleDataType(1, false) ? 1 : 2;
}
