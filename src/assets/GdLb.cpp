/*
 * Keeps the depreciation method consistent over the category tree in GDLB. Before a save a record
 * takes its parent's method, a change of method is refused once depreciation businesses use the
 * category, and an accepted change is written to the codes below it. Changes and deletions end
 * with a recheck of the account links. While fixed-asset parameter 0 is zero the stored methods
 * stay, but the effective method reads as 0 and the workload queries answer false.
 */
#include "GdLb.h"

#include "Gd.h"
#include "GdBusinessRecord.h"
#include "GdDepreciation.h"
#include "GdParams.h"

#include "KxDatabase.h"
#include "KxPrompt.h"
#include "KxRights.h"
#include "KxSqlText.h"

CGdLb::CGdLb()
{
    InitValueArrays();
}

QString CGdLb::GetTableName(int) const { return QStringLiteral("GDLB"); }

QString CGdLb::GetCaption(int) const { return QStringLiteral("固定资产内部类别"); }

int CGdLb::GetOption(QObject*, int question) const
{
    switch (question) {
    case 0:
    case 2:
    case 11:
        return 1;
    case 1:
        return int(HasModuleRight(21, QStringLiteral("02")));
    case 10:
        return 21;
    case 12:
        return 552;
    case 13:
        return 315;
    default:
        return 0;
    }
}

QString CGdLb::GetTemplateWord(int variant, const QString& key) const
{
    static const char* const keys[] = {"##code@", "##rds@", "##father@", "##sub@", "##name@"};
    static const char16_t* const words[] = {u"代码", u"类别", u"父类", u"子类", u"类别名称"};
    for (int i = 0; i < 5; ++i)
        if (key == QLatin1String(keys[i]))
            return QString::fromUtf16(words[i]);
    return CKxTab::GetTemplateWord(variant, key);
}

int CGdLb::DeclareTextColumns(QStringList* defs) const
{
    if (defs)
        *defs << QStringLiteral("KNO 代码 0 20 0 0 80 0") << QStringLiteral("NA 名称 0 100 0 0 200 1")
              << QStringLiteral("FNO 父科目 0 20 0 1 0") << QStringLiteral("NT 备注 0 255 0 1 200 7");
    return 4;
}

// Turning depreciation off only changes the width from 80 to 0. The column is still declared and
// counted, so kMethod remains usable.
int CGdLb::DeclareGroup3Columns(QStringList* defs) const
{
    // Not listed while depreciation is off.
    if (defs)
        defs->append(QStringLiteral("MATD 折旧方法 0 1 0 1 %1 4").arg(GetFixedAssetParamInt(0) ? 80 : 0));
    return 1;
}

bool CGdLb::BeforeSave(CKxDatabase* db, int variant, int flag, const CKxTab* other, QString* message)
{
    if (!CKxTab::BeforeSave(db, variant, flag, other, message))
        return false;
    // A category without a parent code is a root and keeps the method typed for it.
    const QString parentCode = TextValue(kParent);
    if (parentCode.isEmpty())
        return true;
    CGdLb parent;
    if (parent.LoadByKey(db, variant, parentCode, nullptr, MATCH_KEY, nullptr, 0) < 1) {
        if (message)
            *message = QStringLiteral("父类别“") + parentCode + QStringLiteral("”不存在！");
        return false;
    }
    // Zero is a real method and is inherited; a negative value means that the parent has none, and
    // the record then keeps its own.
    if (parent.Method() >= 0)
        Method() = parent.Method();
    return true;
}

bool CGdLb::CheckBeforeModify(CKxDatabase* db, int variant, const CKxTab& stored, bool skip, CKxTab* record,
                              QString* message)
{
    if (!CKxTab::CheckBeforeModify(db, variant, stored, skip, record, message))
        return false;
    if (skip || !record || record->Group3Value(kMethod) == Method())
        return true;
    bool ok = false;
    // The prefix match takes in the sub-categories, so a business on 0102 also blocks a change on
    // 01.
    const int used = db->QueryInt(QStringLiteral("Select Count(*) From GdBk0 Where YW='3' And LB Like ") +
                                      KxLikePrefix(record->CodeValue(), db),
                                  QString(), QVariantList(), &ok);
    // "Could not count" is not "not used".
    if (!ok || used > 0) {
        if (message)
            *message = ok ? QStringLiteral("该类固定资产已提折旧，不能再修改折旧方法！") : db->LastError();
        return false;
    }
    return true;
}

bool CGdLb::AfterModify(CKxDatabase* db, int variant, const CKxTab& other)
{
    if (!CKxTab::AfterModify(db, variant, other))
        return false;
    // Changing 01 to method 2 also sets 0101 and 0102 to 2. A method that was cleared is not
    // passed down, because only values from 0 up are written.
    if (other.Group3Value(kMethod) != Method() && Method() >= 0 &&
        !db->Execute(QStringLiteral("Update GDLB Set MATD=? Where KNO Like ") + KxLikePrefix(CodeValue(), db),
                     QString(), {QString::number(Method())}))
        return false;
    // This runs even when the method is unchanged, as other edits of a category also reach here.
    return CGd::RecheckAccountLinks(db);
}

bool CGdLb::AfterDelete(CKxDatabase* db, int variant)
{
    return CKxTab::AfterDelete(db, variant) && CGd::RecheckAccountLinks(db);
}

void CGdLb::GetValueText(QString& text, CKxDatabase* db, int variant, int id, bool separators, int reserved1,
                         int reserved2) const
{
    if (id == kMethod)
        text = GetMethodName();
    else
        CKxTab::GetValueText(text, db, variant, id, separators, reserved1, reserved2);
}

bool CGdLb::SetColumnText(CKxDatabase* db, int variant, int row, const QString& caption, int id, const QString& text,
                          void* extra)
{
    if (id != kMethod)
        return CKxTab::SetColumnText(db, variant, row, caption, id, text, extra);
    // Empty text clears the method to -1, which is distinct from method 0.
    if (text.isEmpty()) {
        Method() = -1;
        return true;
    }
    // Either the number or the name is accepted, so "1" and the name of method 1 give the same
    // value. The loop ends at the first number without a name.
    for (int n = 0; !GetDepreciationMethodName(n).isEmpty(); ++n)
        if (text == QString::number(n) || text == GetDepreciationMethodName(n)) {
            Method() = n;
            return true;
        }
    // An invalid text is reported on screen and the method keeps its former value.
    KxMessageBox(caption + QStringLiteral("中“") + text + QStringLiteral("”无效！"), MB_OK | MB_ICONHAND);
    return false;
}

int CGdLb::GetDepreciationMethod(int method) const
{
    // A negative argument stands for the current record's method. If that is negative too, the
    // answer is 0.
    if (method < 0)
        method = Method();
    if (method < 0 || GetFixedAssetParamInt(0) == 0)
        return 0;
    return method;
}

QString CGdLb::GetMethodName(int method) const
{
    // Only -1 selects the current record here; other negative numbers are passed on as they are.
    return GetDepreciationMethodName(method == -1 ? Method() : method);
}

bool CGdLb::HasWorkloadCategories(CKxDatabase* db)
{
    if (GetFixedAssetParamInt(0, db) == 0)
        return false;
    return db->CountRecords(QStringLiteral("GDLB"), QString(), QStringLiteral("Where MATD='1'")) > 0;
}

bool CGdLb::HasWorkloadAssets(CKxDatabase* db, const QString& unit)
{
    if (GetFixedAssetParamInt(0, db) == 0)
        return false;
    // Counts workload categories that assets refer to. With a unit given, assets of that unit's
    // tree count, and so do assets with an empty HDO; with no unit, all assets do.
    QString where = QStringLiteral("Where MATD='1' And KNO In (Select LB From Gd");
    if (!unit.isEmpty())
        where += QStringLiteral(" Where (HDO Like ") + KxLikePrefix(unit, db) + QStringLiteral(" Or HDO='')");
    where += u')';
    return db->CountRecords(QStringLiteral("GDLB"), QString(), where) > 0;
}

QString GetLifeCaption(bool workload, int kind)
{
    // Kinds outside 0 to 2 are treated as 2, so -1 and 5 give the same caption.
    return GetLifeFieldLabel(workload, kind < 0 || kind > 2 ? 2 : kind);
}

QString GetLifeCaptionWithUnit(bool hasWorkload, int kind)
{
    // The base caption is that of the time methods; the suffix names the workload reading beside
    // it.
    QString caption = GetLifeCaption(false, kind);
    if (hasWorkload)
        caption += kind == 0 ? QStringLiteral("(总工作量)") : kind == 1 ? QStringLiteral("(量)") : QStringLiteral("(工作量)");
    return caption;
}
