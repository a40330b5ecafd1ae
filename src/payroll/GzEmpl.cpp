/*
 * Describes the employee table to the CKxTab framework and keeps an employee's photos in step with
 * the row. An editor saves through SaveWithPhotos, which checks the fields, makes sure the photo
 * table exists and lends the photos through m_pPhotos to DoInsert or DoModify; AfterInsert and
 * AfterModify find them there and rewrite the stored set. With m_pPhotos null, both leave the
 * photos alone. CheckEmployeeFields and PaidInMonthClause must agree on how TT0 and TT1 bound the
 * paid months.
 */
#include "GzEmpl.h"

#include "ImageStore.h"
#include "KxDatabase.h"
#include "KxDate.h"
#include "KxRights.h"
#include "KxSqlText.h"
#include "KxTransaction.h"
#include "KxTypedValue.h"

#include <memory>

CGzEmpl::CGzEmpl()
{
    InitValueArrays();
}

QString CGzEmpl::GetTableName(int) const
{
    return QStringLiteral("GzEmpl");
}

QString CGzEmpl::GetCaption(int) const
{
    return QStringLiteral("员工名单");
}

int CGzEmpl::GetOption(QObject*, int question) const
{
    switch (question) {
    case 0:
    case 2:
        return 1;
    case 1:
        return int(HasModuleRight(6, QStringLiteral("03")));
    case 10:
        return 6;
    case 11:
        return 2;
    case 12:
        return 534;
    case 13:
        return 551;
    default:
        return 0;
    }
}

QString CGzEmpl::GetTemplateWord(int variant, const QString& key) const
{
    if (key == QLatin1String("##code@"))
        return QStringLiteral("代码");
    if (key == QLatin1String("##rds@"))
        return QStringLiteral("姓名");
    if (key == QLatin1String("##father@"))
        return QStringLiteral("父项");
    if (key == QLatin1String("##sub@"))
        return QStringLiteral("子项");
    if (key == QLatin1String("##name@"))
        return QStringLiteral("员工姓名");
    return CKxTab::GetTemplateWord(variant, key);
}

// The lines stand in the order of kKNO (2000) to kADR (2010), so TT0, the fifth, goes with 2004. A
// column added or moved needs the constants changed with it, and the 11 returned for null defs
// must equal the number of lines.
int CGzEmpl::DeclareTextColumns(QStringList* defs) const
{
    if (!defs)
        return 11;
    defs->append(QStringLiteral("KNO 代码 0 10 0 0 60 0"));
    defs->append(QStringLiteral("NA 姓名 0 20 0 0 70 1"));
    defs->append(QStringLiteral("SEX 性别 0 2 0 1 50 2 CENTER"));
    defs->append(QStringLiteral("TEL 电话 0 40 0 1 110 3"));
    defs->append(QStringLiteral("TT0 起薪月 0 6 0 1 60 4"));
    defs->append(QStringLiteral("TT1 止薪月 0 6 0 1 60 5"));
    defs->append(QStringLiteral("PID 身份证号 0 18 0 1 160 6"));
    defs->append(QStringLiteral("MZ 民族 0 16 0 1 50 7"));
    defs->append(QStringLiteral("XL 学历 0 20 0 1 120 8"));
    defs->append(QStringLiteral("NTV 籍贯 0 20 0 1 120 9"));
    defs->append(QStringLiteral("ADR 住址 0 255 0 1 200 10"));
    return int(defs->size());
}

int CGzEmpl::GetReferenceAction(int, const QString& table) const
{
    return table.compare(QLatin1String("GzImage"), Qt::CaseInsensitive) == 0 ? 3 : 2;
}

bool CGzEmpl::AfterDelete(CKxDatabase* db, int)
{
    return CImageStore::DeleteImages(db, 6, CodeValue());
}

bool CGzEmpl::OnCodeChanged(CKxDatabase* db, int, const CKxTab& old)
{
    // The photos follow a renumbered employee.
    if (!db->TableExists(CImageStore::GetTableName(6)))
        return true;
    return db->Execute(QStringLiteral("Update GzImage Set KNO=? Where KNO=?"), QString(), {CodeValue(), old.CodeValue()});
}

bool CGzEmpl::CheckEmployeeFields(QString* message, int* control) const
{
    const auto refuse = [&](const char16_t* text, int id) {
        if (message)
            *message = QString::fromUtf16(text);
        if (control)
            *control = id;
        return false;
    };
    const QString sex = TextValue(kSEX);
    if (sex.isEmpty())
        return refuse(u"未选择性别!", 1041);
    // Adding "01" makes a full day for the date check: "202402" is tested as "20240201". An empty
    // month means no limit and passes.
    const auto validMonth = [](const QString& month) {
        if (month.isEmpty())
            return true;
        QString day = month + QStringLiteral("01");
        return month.size() == 6 && ValidateDateText(day) == 0;
    };
    if (!validMonth(TextValue(kTT0)))
        return refuse(u"起薪月不正确！", 1410);
    if (!validMonth(TextValue(kTT1)))
        return refuse(u"止薪月不正确！", 1411);
    // Both texts are six characters long or empty by now, so text order is date order. Equal
    // months are refused too: "202405" in both would leave no paid month. With TT0 empty, a valid
    // stop month passes.
    if (!TextValue(kTT1).isEmpty() && TextValue(kTT1) <= TextValue(kTT0))
        return refuse(u"止薪月应该在起薪月之后！", 1411);
    const QString mz = TextValue(kMZ);
    if (mz.contains(u'|') || mz.contains(u'[') || mz.contains(u']') || mz.contains(u'\''))
        return refuse(u"民族中含有禁用字符！", 1042);
    if (control)
        *control = 0;
    return true;
}

bool CGzEmpl::SaveWithPhotos(CKxDatabase* db, const CKxTab* stored, const CImageDataArray& photos, QString* message)
{
    int control = 0;
    if (!CheckEmployeeFields(message, &control))
        return false;
    if (!CImageStore::CreateTable(db, 6)) {
        if (message)
            *message = db->LastError();
        return false;
    }
    QString reason;
    // Borrows the caller's array for this one call and is cleared below on success and failure
    // alike. Left set, a later plain save of this object would rewrite the photos from an array
    // that may be gone.
    m_pPhotos = &photos;
    int done = 0;
    if (stored) {
        const std::unique_ptr<CKxTab> old(stored->Clone());
        done = DoModify(db, 0, *old, false, &reason);
    } else {
        done = DoInsert(db, 0, &reason);
    }
    m_pPhotos = nullptr;
    // A reason given by the save wins; the database's last error fills in when the save failed
    // without one.
    if (message)
        *message = reason.isEmpty() && !done ? db->LastError() : reason;
    return done != 0;
}

// Photos left under the same code are cleared before writing, so a new employee does not inherit
// them.
bool CGzEmpl::AfterInsert(CKxDatabase* db, int variant)
{
    return CKxTab::AfterInsert(db, variant)
           && (!m_pPhotos
               || (CImageStore::DeleteImages(db, 6, CodeValue()) && CImageStore::WriteItemImages(db, 6, *m_pPhotos, CodeValue())));
}

// Both codes are cleared because the change may have renumbered the employee, and OnCodeChanged
// moves photos from the old code to the new one. With an unchanged code the second delete finds
// nothing left.
bool CGzEmpl::AfterModify(CKxDatabase* db, int variant, const CKxTab& other)
{
    return CKxTab::AfterModify(db, variant, other)
           && (!m_pPhotos
               || (CImageStore::DeleteImages(db, 6, other.CodeValue()) && CImageStore::DeleteImages(db, 6, CodeValue())
                   && CImageStore::WriteItemImages(db, 6, *m_pPhotos, CodeValue())));
}

int CGzEmpl::LoadPhotos(CKxDatabase* db, const QString& code, CImageDataArray& photos)
{
    return CImageStore::ReadItemImages(db, 6, photos, code);
}

// The month is written into the text as a literal, so the caller has nothing to bind. For
// "202405", TT0 "202405" is included and TT1 "202405" is not.
QString CGzEmpl::PaidInMonthClause(CKxDatabase* db, const QString& month)
{
    const QString m = KxSqlLiteral(month, db);
    return QStringLiteral("Where (TT0='' Or TT0<=") + m + QStringLiteral(") And (TT1='' Or TT1>") + m + u')';
}
