// Voucher categories: the writes of CERCLS and everything they imply. A new first word goes
// in front of every stored voucher number, a renamed word is replaced in the numbers and in
// the templates, and the last word removed is stripped from them again; all of it with the
// row itself, its duplicate check and its log entry in one transaction under the write lock
// "CerCls", so that a failure anywhere leaves the numbers as they were.

#include "VoucherCategory.h"

#include "FormDefinition.h"
#include "KxCodeList.h"
#include "KxContext.h"
#include "KxDataType.h"
#include "KxDatabase.h"
#include "KxLogTask.h"
#include "KxPrompt.h"
#include "KxRights.h"
#include "KxSqlText.h"
#include "KxText.h"
#include "KxTransaction.h"
#include "KxUnitServices.h"
#include "OperatingEnvironment.h"

namespace {

constexpr int kCategoryLedgerModule = 1;
// Each stored number is read as a word plus exactly this many trailing characters. The rename
// keeps only that tail, and the match tests the total length against it.
constexpr int kCategorySequenceWidth = 4;

// Holds the write lock for the scope unless the caller already holds it.
class CCategoryLockScope
{
public:
    // m_taken starts true only if the connection does not hold the write lock yet. A scope nested
    // in a caller's lock therefore counts as held but leaves the unlocking to that caller.
    CCategoryLockScope(CKxDatabase* db, const QString& operation) : m_db(db), m_taken(!db->HoldsWriteLock())
    {
        m_ok = !m_taken || db->LockExclusiveWrite(QStringLiteral("CerCls"), operation);
        // Cleared so that the destructor does not release a lock that was never obtained.
        if (!m_ok)
            m_taken = false;
    }
    ~CCategoryLockScope()
    {
        if (m_taken)
            m_db->UnlockExclusiveWrite();
    }
    bool IsHeld() const { return m_ok; }

private:
    CKxDatabase* m_db;
    bool m_taken;
    bool m_ok;
};

// The result is always false, so a caller can report and fail in one return statement. With a
// message pointer the text goes there and no box is shown.
bool CategoryReport(const QString& text, QString* message, int icon = MB_ICONHAND)
{
    if (message)
        *message = text;
    else
        KxMessageBox(text, MB_OK | icon);
    return false;
}

void CategoryNotice(const QString& text, QString* notice)
{
    if (notice)
        *notice = text;
    else
        KxMessageBox(text, MB_OK | MB_ICONINFORMATION);
}

// Right "14" of the ledger and the data of every unit.
bool CategoryMayWrite(QString* message)
{
    QString reason;
    if (!RequireRight(kCategoryLedgerModule, QStringLiteral("14"), &reason))
        return CategoryReport(reason, message);
    // Adding, renaming or removing a word can rewrite numbers across whole tables with no filter
    // by unit, so access to a single unit is not enough.
    if (!CheckUnitAccess(QString(), false))
        return CategoryReport(QStringLiteral("没有全部单位的数据权限，不能修改凭证类别！"), message);
    return true;
}

// Maps the flat index 0 to 5 onto the column names: 0 gives XNO00, 3 gives XNO11, 5 gives XNO21.
// The tens digit is the side; the units digit is 0 for the forbidden list and 1 for the required
// one.
QString CategoryListColumn(int i)
{
    return QStringLiteral("XNO%1%2").arg(i / 2).arg(i % 2);
}

// The condition of the numbers of `word` (whole: the word and the sequence), values appended.
QString CategoryNumberCondition(const QString& column, const QString& word, QVariantList& params)
{
    // An empty word matches every non-empty number and adds no parameter. Otherwise both prefix
    // and length must fit: word "A" takes "A0012" (length 5) but not "AB0012" (length 6), which
    // also begins with "A".
    QString where = column + QStringLiteral("<>''");
    if (word.isEmpty())
        return where;
    where += QStringLiteral(" And Left(rtrim(") + column + QStringLiteral("),") + QString::number(word.size())
             + QStringLiteral(")=? And Len(rtrim(") + column + QStringLiteral("))=")
             + QString::number(word.size() + kCategorySequenceWidth);
    // The value goes to the end of the list, so a caller must append the values of earlier
    // placeholders before this call and those of later ones after it.
    params.append(word);
    return where;
}

// A reason already in the message is kept; the database's last error only fills an empty one.
// Always returns false, like CategoryReport.
bool CategoryFailed(CKxDatabase* db, QString* message)
{
    if (message && message->isEmpty())
        *message = db->LastError();
    return false;
}

} // namespace

// ===== The record ===============================================================================

void CVoucherCategory::Clear()
{
    CNO.clear();
    NA.clear();
    for (QString& list : XNO)
        list.clear();
    BK = kVoucherCategoryWhite;
}

int CVoucherCategory::LoadVoucherCategories(CKxDatabase* db, QList<CVoucherCategory>* categories, bool fill)
{
    const int n = LoadVoucherCategories(db, categories);
    // With fill set, an empty table still yields one blank entry, and the returned count includes
    // it.
    if (n == 0 && fill) {
        categories->append(CVoucherCategory());
        return 1;
    }
    return n;
}

// The comparison is exact, including case. A hit overwrites this whole record with the copy from
// the list; a miss leaves it untouched and returns 0.
int CVoucherCategory::FindInArray(const QString& code, const QList<CVoucherCategory>& categories)
{
    for (const CVoucherCategory& c : categories) {
        if (c.CNO == code) {
            *this = c;
            return 1;
        }
    }
    return 0;
}

// Does not look for duplicates itself; Add counts the code afterwards in the same transaction. The
// upper-cased CNO stays in the object, so that count uses the code as stored.
bool CVoucherCategory::Insert(CKxDatabase* db, bool showError)
{
    CNO = CNO.toUpper();
    QString sql = QStringLiteral("Insert Into CerCls(CNO,NA,BK");
    QString values = QStringLiteral(") Values(?,?,?");
    QVariantList params{CNO, NA, BK};
    // Column, placeholder and value grow together, which keeps all three at nine entries in the
    // same order.
    for (int i = 0; i < 6; ++i) {
        sql += u',' + CategoryListColumn(i);
        values += QStringLiteral(",?");
        params.append(XNO[i]);
    }
    return db->Execute(sql + values + u')', QString(), BoundValues(params), 128, showError);
}

bool CVoucherCategory::CheckListOverlap(CKxDatabase* db, QString* message) const
{
    static const char16_t* const sides[3] = {u"借方", u"贷方", u"凭证"};
    if (message)
        message->clear();
    const int mode = db ? db->GetType() : 0;
    QStringList labels;
    // Each side owns a pair of lists: 0 and 1 for debit, 2 and 3 for credit, 4 and 5 for the
    // voucher as a whole. An empty list cannot conflict, so its pair is skipped.
    for (int side = 0; side < 3; ++side) {
        const QString& forbidden = XNO[side * 2];
        const QString& required = XNO[side * 2 + 1];
        if (!forbidden.isEmpty() && !required.isEmpty() && PatternListsOverlap(forbidden, required, mode))
            labels.append(QString::fromUtf16(sides[side]));
    }
    if (labels.isEmpty())
        return true;
    if (message)
        *message = FormatString("%s必有必无科目之间存在交集！", labels.join(QStringLiteral("、")));
    return false;
}

bool CVoucherCategory::Add(CKxDatabase* db, QString* message, QString* notice)
{
    if (!CategoryMayWrite(message))
        return false;
    // Declared before the transaction and so destroyed after it: the transaction object is gone
    // before the lock is released.
    CCategoryLockScope lock(db, QStringLiteral("新增凭证分类字"));
    if (!lock.IsHeld())
        return false;
    CKxTransaction tx(db);
    if (!tx.IsActive() || !Insert(db, true))
        return CategoryFailed(db, message);
    const int same = CountVoucherCategories(db, CNO);
    if (same < 0)
        return CategoryFailed(db, message);
    // The new row is already in the table, so 1 means it is alone and 2 means the code existed
    // before.
    if (same != 1) {
        // Rolled back before reporting, because the report may wait on a message box.
        tx.Rollback();
        return CategoryReport(QStringLiteral("新增分类字和已有分类字重复！"), message);
    }
    const int all = CountVoucherCategories(db);
    if (all < 0)
        return CategoryFailed(db, message);
    // A total of 1 means this is the first word. The empty old word selects every non-empty
    // number, so with "A" the number "0012" becomes "A0012".
    if (all == 1 && !RenameVoucherCategoryWord(QString(), CNO, db))
        return CategoryFailed(db, message);
    CKxLogTask(1, 11, FormatString("新增分类字：%s(%s)", CNO, NA));
    if (!tx.Commit())
        return CategoryFailed(db, message);
    if (all == 1)
        CategoryNotice(QStringLiteral("这是第一个分类字，设置后，现有凭证的凭证号前将冠上此分类字！"), notice);
    return true;
}

bool CVoucherCategory::Modify(const QString& oldCode, CKxDatabase* db, QString* message)
{
    if (!CategoryMayWrite(message))
        return false;
    CCategoryLockScope lock(db, QStringLiteral("修改凭证分类字"));
    if (!lock.IsHeld())
        return false;
    CNO = CNO.toUpper();
    QString sql = QStringLiteral("Update CerCls Set BK=?,CNO=?,NA=?");
    QVariantList params{BK, CNO, NA};
    for (int i = 0; i < 6; ++i) {
        sql += u',' + CategoryListColumn(i) + QStringLiteral("=?");
        params.append(XNO[i]);
    }
    // The old code finds the row because CNO itself may change in this statement; its value must
    // come last, after the nine Set values.
    sql += QStringLiteral(" Where CNO=?");
    params.append(oldCode);
    CKxTransaction tx(db);
    if (!tx.IsActive() || !db->Execute(sql, QString(), BoundValues(params), 1, true))
        return CategoryFailed(db, message);
    // Counted after the update, so renaming onto another category's code gives 2 and is refused.
    const int same = CountVoucherCategories(db, CNO);
    if (same < 0)
        return CategoryFailed(db, message);
    if (same != 1) {
        tx.Rollback();
        return CategoryReport(QStringLiteral("改后的分类字和已有分类字重复！"), message);
    }
    QString note = FormatString("修改分类字：%s", oldCode);
    // The numbers and AUTDIR are touched only if the word changed. CNO is upper-cased by now, so
    // "a" to "A" counts as a change.
    if (CNO != oldCode) {
        if (!db->Execute(QStringLiteral("Update AUTDIR Set cls=? Where cls=?"), QString(), BoundValues({CNO, oldCode}),
                         128, true)
            || !RenameVoucherCategoryWord(oldCode, CNO, db))
            return CategoryFailed(db, message);
        note += FormatString(" --> %s", CNO);
    }
    CKxLogTask(1, 11, note);
    // CategoryFailed returns false, so a failed commit fills the message and fails the call.
    return tx.Commit() || CategoryFailed(db, message);
}

bool CVoucherCategory::Delete(const QString& code, CKxDatabase* db, QString* message, QString* notice)
{
    if (!CategoryMayWrite(message))
        return false;
    CCategoryLockScope lock(db, QStringLiteral("删除凭证分类字"));
    if (!lock.IsHeld())
        return false;
    CKxTransaction tx(db);
    if (!tx.IsActive()
        || !db->Execute(QStringLiteral("Delete From CerCls Where CNO=?"), QString(), BoundValues({code}), 1, true))
        return CategoryFailed(db, message);
    QVariantList params;
    const QString where = CategoryNumberCondition(QStringLiteral("CER"), code, params);
    // The TT bound follows the word because its placeholder comes last. Numbers with a TT below
    // m_nPY do not block the deletion.
    params.append(QString::number(GetAppEnvironment().m_nPY));
    bool ok = true;
    const int vouchers = db->QueryInt(QStringLiteral("Select Count(*) From CwDir1 Where ") + where
                                          + QStringLiteral(" And TT>=?"),
                                      QString(), BoundValues(params), &ok);
    if (!ok)
        return CategoryFailed(db, message);
    bool last = false;
    if (vouchers > 0) {
        // The row is already deleted here, so 0 means it was the last category. While others
        // remain, a word in use is refused.
        const int left = CountVoucherCategories(db);
        if (left < 0)
            return CategoryFailed(db, message);
        if (left > 0) {
            tx.Rollback();
            return CategoryReport(FormatString("分类字“%s”已有凭证，不能删除！", code), message);
        }
        // Two empty words cut every non-empty number to its last four characters, so "A0012"
        // becomes "0012". This runs only if matching vouchers were found, and so does the closing
        // notice.
        if (!RenameVoucherCategoryWord(QString(), QString(), db))
            return CategoryFailed(db, message);
        last = true;
    }
    if (!db->Execute(QStringLiteral("Update AUTDIR Set cls='' Where cls=?"), QString(), BoundValues({code}), 128, true))
        return CategoryFailed(db, message);
    CKxLogTask(1, 11, FormatString("删除分类字：%s", code));
    if (!tx.Commit())
        return CategoryFailed(db, message);
    if (last)
        CategoryNotice(QStringLiteral("这是最后一个分类字，删除后，所有凭证号前将没有分类字！"), notice);
    return true;
}

// ===== The whole table ==========================================================================

int CountVoucherCategories(CKxDatabase* db, const QString& code)
{
    // An empty code counts the whole table. A failed query gives -1, so callers can tell it from a
    // true 0.
    bool ok = true;
    const int n = code.isEmpty()
                      ? db->QueryInt(QStringLiteral("Select Count(*) From CerCls"), QString(), QVariantList(), &ok)
                      : db->QueryInt(QStringLiteral("Select Count(*) From CerCls Where CNO=?"), QString(),
                                     BoundValues({code}), &ok);
    return ok ? n : -1;
}

int GetVoucherCategoryCodeWidth(CKxDatabase* db)
{
    bool ok = true;
    const int n = db->QueryInt(QStringLiteral("Select max(Len(rtrim(CNO))) From CerCls"), QString(), QVariantList(), &ok);
    return ok ? n : 0;
}

bool RenameVoucherCategoryWord(const QString& oldWord, const QString& newWord, CKxDatabase* db)
{
    // Parallel lists sharing one index per table: 0 holds the table, 1 its columns, 3 and 4 the
    // texts for the two SQL dialects. List 2 is filled but not read here.
    QStringList lists[5];
    for (CKxDataType* module : KxContext().GetModules())
        module->AddCodeReferences(QStringLiteral("CERDIR_UPDATE_CER_1"), lists[0], lists[1], lists[2], lists[3], lists[4]);
    const QStringList own{QStringLiteral("CWBOOK1"), QStringLiteral("CWDIR1"), QStringLiteral("CWBOOKC")};
    // Prepending from the last name to the first leaves the ledger's tables at 0 to 2 in their
    // listed order. Every list gets three entries, so the modules' rows shift equally.
    for (int i = 0; i < 5; ++i) {
        const QString text = i == 1 ? QStringLiteral("TT,CER") : QString();
        for (int k = int(own.size()) - 1; k >= 0; --k)
            lists[i].prepend(i == 0 ? own.at(k) : text);
    }
    for (int r = 0; r < lists[0].size(); ++r) {
        // The number column is the second name, as in "TT,CER". A missing or single-column entry
        // splits into fewer than two parts and is skipped.
        const QStringList columns = lists[1].value(r).split(u',');
        if (columns.size() < 2)
            continue;
        const QString table = lists[0].at(r);
        const QString number = columns.at(1).trimmed();
        // The same table may be registered by the ledger and again by a module; once is enough.
        if (r >= own.size() && own.contains(table, Qt::CaseInsensitive))
            continue;
        // The new word comes first because its placeholder stands in the Set part; the condition
        // then appends the old word. Renaming "A" to "BC" turns "A0012" into "BC0012".
        QVariantList params{newWord};
        QString sql = QStringLiteral("Update ") + table + QStringLiteral(" Set ") + number + QStringLiteral("=?+Right(rtrim(")
                      + number + QStringLiteral("),") + QString::number(kCategorySequenceWidth)
                      + QStringLiteral(") Where ") + CategoryNumberCondition(number, oldWord, params);
        QString fileSql;
        QString serverSql;
        MakeDialectPair(sql, lists[3].value(r), lists[4].value(r), &fileSql, &serverSql);
        // Stops at the first failure with earlier tables already updated, so the caller must run
        // this in a transaction and not commit on false.
        if (!db->Execute(fileSql, serverSql, BoundValues(params), 128, true))
            return false;
    }
    return true;
}

bool ResetVoucherFormLayouts(CKxDatabase* db)
{
    bool ok = true;
    // The delete stands before "&& ok", so one failure does not keep the remaining modules from
    // being reset; the result is still false.
    for (int module : {101, 121, 122, 104, 124})
        ok = DeleteFormDefinition(module, -1, db) && ok;
    return ok;
}
