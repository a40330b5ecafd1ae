/*
 * Defines the table of usage states as a CKxTab: its columns, two-digit level codes, captions and
 * the flag that says whether assets in a state are depreciated. The overrides run the base check
 * first and then add their rule about that flag, which depends on the module's depreciation
 * parameter and on the businesses already in GdBk1. The flag travels as text through GetValueText
 * and SetColumnText, which agree on its spellings.
 */
#include "GdUs.h"

#include "GdParams.h"

#include "KxDatabase.h"
#include "KxPrompt.h"
#include "KxRights.h"
#include "KxSqlText.h"

CGdUs::CGdUs()
{
    InitValueArrays();
}

QString CGdUs::GetTableName(int) const { return QStringLiteral("GDUS"); }

QString CGdUs::GetCaption(int) const { return QStringLiteral("固定资产使用状态"); }

int CGdUs::GetOption(QObject*, int question) const
{
    switch (question) {
    case 0:
    case 2:
        return 1;
    case 1:
        return int(HasModuleRight(21, QStringLiteral("06")));
    case 10:
        return 21;
    case 11:
        return 5;
    case 12:
        return 556;
    case 13:
        return 318;
    default:
        return 0;
    }
}

QString CGdUs::GetTemplateWord(int, const QString& key) const
{
    // The two arrays pair by position, so a new key needs its word at the same index and a larger
    // loop bound; an unknown key gives a null string.
    static const char* const keys[] = {"##code@", "##rds@", "##father@", "##sub@", "##name@", "##numna@", "##imf@"};
    static const char16_t* const words[] = {u"代码", u"固定资产使用状态", u"父项", u"子项", u"状态名", u"种", u"账务信息"};
    for (int i = 0; i < 7; ++i)
        if (key == QLatin1String(keys[i]))
            return QString::fromUtf16(words[i]);
    return QString();
}

int CGdUs::DeclareTextColumns(QStringList* defs) const
{
    if (defs)
        *defs << QStringLiteral("KNO 代码 0 3 0 0 60 0 LEFT") << QStringLiteral("NA 状态名 0 60 0 0 160 1 LEFT")
              << QStringLiteral("NT 备注 0 255 0 0 200 3 LEFT");
    return 3;
}

int CGdUs::DeclareGroup3Columns(QStringList* defs) const
{
    // With depreciation off the column is declared with width 0 instead of being left out, so the
    // count returned stays 1 and the flag keeps its place.
    if (defs)
        defs->append(QStringLiteral("ZJ 是否提折旧 0 1 0 1 %1 2 LEFT").arg(GetFixedAssetParamInt(0) ? 120 : 0));
    return 1;
}

QString CGdUs::GetCodeColumn(QString* widths, int* flags) const
{
    if (widths)
        *widths = QStringLiteral("2");
    if (flags)
        *flags = CODE_DIGITS | CODE_LEVELS;
    return QStringLiteral("KNO");
}

bool CGdUs::BeforeSave(CKxDatabase* db, int variant, int flag, const CKxTab* other, QString* message)
{
    if (!CKxTab::BeforeSave(db, variant, flag, other, message))
        return false;
    if (flag == 1 && GetFixedAssetParamInt(0, db) == 0)
        Depreciated() = 0;
    return true;
}

bool CGdUs::CheckBeforeModify(CKxDatabase* db, int variant, const CKxTab& stored, bool skip, CKxTab* record,
                              QString* message)
{
    if (!CKxTab::CheckBeforeModify(db, variant, stored, skip, record, message))
        return false;
    // The two queries run only when the flag differs between this object and `record`; other edits
    // of a state pass.
    if (skip || !record || record->Group3Value(kDepreciated) == Depreciated())
        return true;
    bool ok = false;
    const int depreciation = db->QueryInt(QStringLiteral("Select Count(*) From GdBk1 Where YW='3'"), QString(),
                                          QVariantList(), &ok);
    int used = 0;
    // Without a depreciation business `used` stays 0 and the change is allowed. The prefix pattern
    // also counts rows filed under codes below this one, such as 0101 for 01.
    if (ok && depreciation > 0)
        used = db->QueryInt(QStringLiteral("Select Count(*) From GdBk1 Where US Like ") +
                                KxLikePrefix(record->CodeValue(), db),
                            QString(), QVariantList(), &ok);
    // A failed query refuses the change as well, with the database's error as the message.
    if (!ok || used > 0) {
        if (message)
            *message = ok ? QStringLiteral("该状态已经被使用，而且本年已有提折旧业务，不能再修改“是否折旧”！")
                          : db->LastError();
        return false;
    }
    return true;
}

void CGdUs::GetValueText(QString& text, CKxDatabase* db, int variant, int id, bool separators, int reserved1,
                         int reserved2) const
{
    if (id == kDepreciated)
        text = Depreciated() != 0 ? QStringLiteral("√") : QStringLiteral("　");
    else
        CKxTab::GetValueText(text, db, variant, id, separators, reserved1, reserved2);
}

bool CGdUs::SetColumnText(CKxDatabase* db, int variant, int row, const QString& caption, int id, const QString& text,
                          void* extra)
{
    if (id != kDepreciated)
        return CKxTab::SetColumnText(db, variant, row, caption, id, text, extra);
    // Matching is exact, without trimming. Both texts that GetValueText shows, the tick and the
    // full-width space, are in these lists, so a displayed value can be read back.
    static const char* const yes[] = {"1", "提", "是", "√", "要提"};
    static const char* const no[] = {"", " ", "　", "0", "×", "不提", "不", "否"};
    for (const char* y : yes)
        if (text == QString::fromUtf8(y)) {
            Depreciated() = 1;
            return true;
        }
    for (const char* n : no)
        if (text == QString::fromUtf8(n)) {
            Depreciated() = 0;
            return true;
        }
    // An unknown word leaves the flag as it was.
    KxMessageBox(caption + QStringLiteral("中“") + text + QStringLiteral("”无效！"), MB_OK | MB_ICONHAND);
    return false;
}
