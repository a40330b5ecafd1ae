// Typed item codes made into catalogue items: an exact lookup by code, bar code or identity
// number, the drop-down search by any part of code, name, mnemonic, bar code or location, and
// the batch, expiry and identity numbers used so far. Typed texts reach SQL quoted by the
// database layer's helpers; a failed read is a failure, never "nothing found".

#include "StockDocEngine.h"

#include "ChCatalogue.h"
#include "InventoryParams.h"
#include "KxDatabase.h"
#include "KxSqlText.h"
#include "KxTabArray.h"

// Finds catalogue items and used numbers for texts typed by the user. LookupItem wants an exact
// match and, when told to, falls back from item codes to the identity numbers in the stock lines,
// loading the matching line into the engine object itself to get its KNO. SearchItems instead
// matches parts of several columns and returns display texts, narrowed by
// BuildProductionClassCondition. QueryDistinctDocColumnValues reads numbers straight from PCH0.
// The last two return a count, with -1 for failure.
unsigned CStockDocEngine::LookupItem(CKxDatabase* db, const QString& code, unsigned flags, CCh& items,
                                     QString* message)
{
    QString local;
    QString& m = message ? *message : local;
    items.ClearValues();
    // The typed code stays in items when nothing is found; a hit replaces the values with those of
    // the first record read.
    items.CodeValue() = code;
    if (code.isEmpty()) {
        m = items.ExpandTemplateText(0, QStringLiteral("此##rds@为空！"));
        return kLookupEmpty;
    }
    QString where = QStringLiteral("Where KNO=") + KxSqlLiteral(code, db);
    if (flags & kLookupBarCode)
        where += QStringLiteral(" Or TXM=") + KxSqlLiteral(code, db);
    CKxTabArray found;
    QList<QList<int>> extras;
    m = QStringLiteral("代码为“") + code + QStringLiteral("”的存货");
    if (!items.SelectRecordsWith(db, 0, where, QString(), QStringList(), found, extras)) {
        m += QStringLiteral("不能读出！");
        return kLookupFailed;
    }
    if (!found.IsEmpty()) {
        items.CopyValuesFrom(found[0]);
        m.clear();
        // An item whose code and bar code both equal the typed text is reported as found by bar
        // code.
        return items.TextValue(CCh::kBarCode) == code ? kLookupByBarCode : kLookupByCode;
    }
    m += QStringLiteral("不存在！");
    if (!(flags & kLookupIdentity))
        return kLookupNone;
    bool ok = true;
    // A result of 0 or less covers both no row and a failed read, so ok decides which of the two
    // is returned.
    if (LoadRecords(db, 0, false, QStringLiteral("Where MNO=?"), QString(), nullptr, {code}, &ok) <= 0)
        return ok ? kLookupNone : kLookupFailed;
    if (!items.SelectRecordsWith(db, 0, QStringLiteral("Where KNO=") + KxSqlLiteral(KNO, db), QString(), QStringList(),
                                 found, extras))
        return kLookupFailed;
    if (found.IsEmpty())
        return kLookupNone;
    items.CopyValuesFrom(found[0]);
    m.clear();
    return kLookupByIdentity;
}

// Class 2 is allowed on both sides, joined by class 1 for sign 0 or below and class 3 above 0.
// Kind 1, sign -1 and form 2 give " And (CHZ='2' Or CHZ='1')". Form 1 opens with Where instead,
// and form 0, another kind or none gives an empty text.
QString BuildProductionClassCondition(bool none, int kind, int sign, int form)
{
    if (none || kind != 1 || form == 0)
        return QString();
    const QString c = QStringLiteral("(CHZ='2' Or CHZ='") + (sign <= 0 ? u'1' : u'3') + QStringLiteral("')");
    return (form == 1 ? QStringLiteral(" Where ") : QStringLiteral(" And ")) + c;
}

int SearchItems(CKxDatabase* db, const QString& typed, bool noClassLimit, int kind, int sign, QStringList* out)
{
    out->clear();
    // The typed text is raised to upper case here and the columns by upper() in the SQL, so case
    // does not matter.
    const QString text = typed.toUpper();
    // One letter is too little to search by; one Chinese character (two bytes) is enough.
    int bytes = 0;
    for (const QChar c : text)
        bytes += c.unicode() < 0x80 ? 1 : 2;
    if (bytes < 2)
        return 0;
    const bool barCodes = GetInventoryParamInt(2, db) != 0;
    QStringList columns{QStringLiteral("KNO"), QStringLiteral("NA"), QStringLiteral("ZJM")};
    if (barCodes)
        columns.append(QStringLiteral("TXM"));
    if (GetInventoryParamInt(13, db) != 0)
        columns.append(QStringLiteral("POS"));
    QStringList parts;
    for (const QString& c : columns)
        parts.append(QStringLiteral("upper(") + c + QStringLiteral(") Like ") + KxLikeContains(text, QString(), db));
    CCh items;
    CKxTabArray found;
    QList<QList<int>> extras;
    // The brackets around the Or parts are needed because And binds tighter; without them the
    // class condition would limit just the last column.
    if (!items.SelectRecordsWith(db, 0,
                                 QStringLiteral("Where (") + parts.join(QStringLiteral(" Or ")) + u')'
                                     + BuildProductionClassCondition(noClassLimit, kind, sign, 2),
                                 QString(), QStringList(), found, extras))
        return -1;
    for (int i = 0; i < found.GetSize(); ++i) {
        const auto& item = static_cast<const CCh&>(found[i]);
        QString entry = item.CodeValue();
        // An empty bar code still adds its space, so the name then follows two spaces.
        if (barCodes)
            entry += u' ' + item.TextValue(CCh::kBarCode);
        out->append(entry + u' ' + item.GetNameWithOrigin());
    }
    return int(out->size());
}

int QueryDistinctDocColumnValues(CKxDatabase* db, const QString& itemPrefix, int column, QStringList* out,
                                 const QString& batchPrefix, const QString& part)
{
    out->clear();
    static const char* const columns[] = {"PNO", "QNO", "MNO"};
    // The index picks a column name that is put into the SQL as text, so it must be 0, 1 or 2
    // before the array is read.
    if (column < 0 || column > 2)
        return -1;
    const QString c = QLatin1String(columns[column]);
    QString sql = QStringLiteral("Select distinct rtrim(") + c + QStringLiteral(") From PCH0 Where ") + c
                  + QStringLiteral("<>''");
    if (!itemPrefix.isEmpty())
        sql += QStringLiteral(" And KNO Like ") + KxLikePrefix(itemPrefix, db);
    if (!batchPrefix.isEmpty())
        sql += QStringLiteral(" And PNO Like ") + KxLikePrefix(batchPrefix, db);
    if (!part.isEmpty())
        sql += QStringLiteral(" And ") + c + QStringLiteral(" Like ") + KxLikeContains(part, QString(), db);
    // Distinct and the sort use the same rtrim expression, since servers commonly demand that a
    // distinct query sorts by what it selects.
    sql += QStringLiteral(" Order By rtrim(") + c + u')';
    bool ok = true;
    QStringList lists[1];
    db->QueryStringColumns(sql, QString(), QVariantList(), lists, 1, &ok);
    if (!ok)
        return -1;
    *out = lists[0];
    return int(out->size());
}
