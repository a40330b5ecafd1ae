// The merge of a unit's data file into the open summary set: its chart, auxiliary chart,
// currencies, flags, categories and record rows. Every check runs before the first write;
// the caller holds one transaction of the summary set over the whole merge, so a FALSE here
// (a conflict or a failed statement) lets it roll everything back. The unit's file is only
// read. Record rows get the target unit code as they are copied, so no summary row has to be
// parked under another code while they come in.

#include "LedgerExchange.h"

#include "CopyDatabaseTable.h"
#include "CwPrj.h"
#include "KxContext.h"
#include "KxDataType.h"
#include "KxDatabase.h"
#include "KxDatabaseState.h"
#include "VoucherCategory.h"

#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>

namespace {

// The rows of one table, all columns, texts without the blanks a server pads them with.
struct CMergeRows
{
    // Position i here names value i of a row in `rows`; the two must stay in step, as the lookups
    // below go through this index.
    QStringList columns;
    QList<QVariantList> rows;

    // Case is ignored so that two databases reporting a column's name differently still match; -1
    // when the table has no such column.
    int Column(const QString& name) const
    {
        for (int i = 0; i < columns.size(); ++i) {
            if (columns[i].compare(name, Qt::CaseInsensitive) == 0)
                return i;
        }
        return -1;
    }
    // A missing column reads as an empty text, not as an error; `row` must be a valid index.
    QString Text(int row, const QString& name) const
    {
        const int c = Column(name);
        return c < 0 ? QString() : rows[row].value(c).toString();
    }
    // Changes the copy in memory; the database sees the value when InsertMergeRows writes the row.
    // Without the column the call does nothing.
    void SetText(int row, const QString& name, const QString& value)
    {
        const int c = Column(name);
        if (c >= 0)
            rows[row][c] = value;
    }
    // Sorted by the text of `column` (the engines order codes differently).
    void SortBy(const QString& column)
    {
        const int c = Column(column);
        if (c < 0)
            return;
        // Comparing by character value puts a code directly before the codes that begin with it:
        // 1001, 100101, 1002. The leaf test of the account merge relies on that order.
        std::stable_sort(rows.begin(), rows.end(), [c](const QVariantList& a, const QVariantList& b) {
            return a.value(c).toString() < b.value(c).toString();
        });
    }
};

// Leading blanks stay, because characters of texts such as CK are read by position.
QString MergeTrimRight(const QString& text)
{
    qsizetype n = text.size();
    while (n > 0 && text.at(n - 1).isSpace())
        --n;
    return text.left(n);
}

// `where` carries its own " Where"; FALSE when the table could not be read.
bool ReadMergeRows(CKxDatabase* db, const QString& table, const QString& where, const QVariantList& params,
              CMergeRows* out)
{
    bool ok = false;
    const QList<KxColumnInfo> columns = KxReadColumns(*db, table, &ok);
    // A table without columns counts as unreadable, since the select list below is built from
    // them.
    if (!ok || columns.isEmpty())
        return false;
    out->columns.clear();
    out->rows.clear();
    for (const KxColumnInfo& c : columns)
        out->columns.append(c.name);
    QSqlQuery query;
    if (!db->OpenQuery(query, db->TranslateSql(QStringLiteral("Select ") + out->columns.join(u',') + QStringLiteral(" From ")
                                                   + table + where),
                       params, false))
        return false;
    while (query.next()) {
        QVariantList row;
        row.reserve(out->columns.size());
        for (int i = 0; i < out->columns.size(); ++i) {
            QVariant v = query.value(i);
            // Values of other types pass unchanged, so numbers and dates go into the insert as
            // they were read.
            if (v.typeId() == QMetaType::QString)
                v = MergeTrimRight(v.toString());
            row.append(v);
        }
        out->rows.append(row);
    }
    // next() also ends the loop when fetching fails; without this test a partly read table would
    // pass for a complete one and the checks would run on too few rows.
    return query.lastError().type() == QSqlError::NoError;
}

// Inserts the rows into the same table of `target`, the columns both have; FALSE at the first
// failed row.
bool InsertMergeRows(CKxDatabase* target, const QString& table, const CMergeRows& rows, const QList<int>& which)
{
    // Nothing to insert is a success and the target is not touched, as when public accounts stand
    // for the whole source chart.
    if (which.isEmpty())
        return true;
    bool ok = false;
    const QList<KxColumnInfo> to = KxReadColumns(*target, table, &ok);
    if (!ok)
        return false;
    QStringList names, marks;
    QList<int> from;
    // `names`, `marks` and `from` grow together, so value i of the insert belongs to column i. A
    // column known to one side alone is left out: the target's gets its default, the source's is
    // dropped.
    for (const KxColumnInfo& t : to) {
        const int c = rows.Column(t.name);
        if (c < 0)
            continue;
        names.append(t.name);
        marks.append(QStringLiteral("?"));
        from.append(c);
    }
    if (names.isEmpty())
        return false;
    const QString sql = QStringLiteral("Insert Into ") + table + u'(' + names.join(u',') + QStringLiteral(") Values(")
                        + marks.join(u',') + u')';
    for (int r : which) {
        QVariantList values;
        values.reserve(from.size());
        for (int c : from)
            values.append(rows.rows[r].value(c));
        // Rows inserted before the failure stay in the open transaction until the caller rolls it
        // back.
        if (!target->Execute(sql, QString(), values))
            return false;
    }
    return true;
}

QList<int> AllMergeRows(const CMergeRows& rows)
{
    QList<int> all;
    for (int i = 0; i < rows.rows.size(); ++i)
        all.append(i);
    return all;
}

// `text` with `c` at `position`, padded with '0' to reach it.
QString MergeWithChar(QString text, int position, QChar c)
{
    // "01" with '1' at position 4 first grows to "01000" and then becomes "01001".
    while (text.size() <= position)
        text.append(u'0');
    text[position] = c;
    return text;
}

// A text too short for `position` reads as `none`: '0' suits the property text LB, while the group
// text CK is read with a blank. `position` must not be negative.
QChar MergeCharAt(const QString& text, int position, QChar none = u'0')
{
    return position < text.size() ? text.at(position) : none;
}

// Sets the message and returns FALSE in one step, so a check can refuse with a single return;
// `message` must not be null, which the callers ensure with a local string.
bool MergeFailed(QString* message, const QString& text)
{
    *message = text;
    return false;
}

const QString kMergeNoRead = QStringLiteral("读取数据出错！\n");

} // namespace

// With `report` set this is a trial run: the same checks, the refusal's text in `report`, nothing
// written. With a null `report` the checked accounts are inserted and the text is dropped. Three
// passes narrow the unit's chart to the rows in `kept`, adjusting them in memory, and one insert
// at the end writes them.
bool CLedgerExchange::MergeAccountsIntoSummarySet(int book, const QString& unit2, CKxDatabase* summary,
                                                  const QString& unit, CKxDatabase* unitDb, QString* report)
{
    QString local;
    QString* message = report ? report : &local;
    if (!summary || !unitDb)
        return false;
    const QString table = CCwPrj(book).GetTableName(book);
    const QString kno = QStringLiteral("KNO");
    CMergeRows source, publics, all;
    if (!ReadMergeRows(unitDb, table, QStringLiteral(" Where (HDO=? Or HDO='' Or HDO Is Null)"), {unit}, &source))
        return MergeFailed(message, kMergeNoRead + unitDb->LastError());
    // `publics` are the accounts without a unit, which a source account may match or hang below;
    // `all` also holds the private accounts of other units, needed for the count and the level
    // lengths.
    if (!ReadMergeRows(summary, table, QStringLiteral(" Where (HDO='' Or HDO Is Null)"), {}, &publics)
        || !ReadMergeRows(summary, table, QString(), {}, &all))
        return MergeFailed(message, kMergeNoRead + summary->LastError());
    source.SortBy(kno);
    publics.SortBy(kno);
    all.SortBy(kno);
    // Every account of every unit; the group heads of the auxiliary chart do not count.
    int targetCount = 0;
    // In book -1 codes of one character are skipped, so a chart holding nothing but those still
    // counts as empty and takes the source accounts as public ones.
    for (int i = 0; i < all.rows.size(); ++i) {
        if (book != -1 || all.Text(i, kno).size() > 1)
            ++targetCount;
    }

    // First pass: the public accounts the source accounts meet.
    QList<int> kept;
    for (int i = 0; i < source.rows.size(); ++i) {
        const QString code = source.Text(i, kno);
        const QString head = QStringLiteral("源科目“") + code + u'_' + source.Text(i, QStringLiteral("NA")) + QStringLiteral("”，");
        // Sorting places sub-accounts right behind their parent, so the next row decides. Of 1001,
        // 100101, 1002 the first is no leaf and the other two are.
        const bool leaf = i + 1 == source.rows.size() || !source.Text(i + 1, kno).startsWith(code);
        if (leaf) {
            for (int p = 0; p < publics.rows.size(); ++p) {
                const QString pc = publics.Text(p, kno);
                // The unit's leaf would meet an account that has sub-accounts in the summary set,
                // so its records would end on a level that is not the last.
                if (pc.size() > code.size() && pc.startsWith(code))
                    return MergeFailed(message, QStringLiteral("末级") + head + QStringLiteral("在目标科目库中有公用子目！"));
            }
        }
        // Without public accounts there is nothing to match or inherit from; the later passes
        // still compare the account with private ones.
        if (publics.rows.isEmpty()) {
            kept.append(i);
            continue;
        }
        int ancestor = -1;
        // The first hit in sorted order is the shortest public code the source code begins with,
        // or the equal one. With 1001 and 100101 public, 10010102 finds 1001.
        for (int p = 0; p < publics.rows.size() && ancestor < 0; ++p) {
            if (code.startsWith(publics.Text(p, kno)))
                ancestor = p;
        }
        if (ancestor < 0)
            return MergeFailed(message, head + QStringLiteral("在目标公用科目库中找不到父目或与之相同的科目！"));
        const QString theirs = publics.Text(ancestor, QStringLiteral("LB"));
        QString lb = source.Text(i, QStringLiteral("LB"));
        // Two positions of LB are taken from the public ancestor so that the branch stays uniform;
        // the other positions keep the unit's values. The change reaches the summary set if the
        // row is kept.
        lb = MergeWithChar(lb, CCwPrj::P_CATEGORY, MergeCharAt(theirs, CCwPrj::P_CATEGORY));
        lb = MergeWithChar(lb, CCwPrj::P_KEEP_YEARS, MergeCharAt(theirs, CCwPrj::P_KEEP_YEARS));
        source.SetText(i, QStringLiteral("LB"), lb);

        int same = -1;
        for (int p = 0; p < publics.rows.size() && same < 0; ++p) {
            if (publics.Text(p, kno) == code)
                same = p;
        }
        if (same >= 0) {
            const QString theirGroups = publics.Text(same, QStringLiteral("CK"));
            const QString groups = source.Text(i, QStringLiteral("CK"));
            // Each of the five positions is tested from the public side: a group set there must be
            // the same in the source, one set in the source alone passes. Public "AB" refuses
            // source "A", public "A" accepts source "AB".
            for (int g = 0; g < 5; ++g) {
                const QChar c = MergeCharAt(theirGroups, g, u' ');
                if (!c.isSpace() && MergeCharAt(groups, g, u' ') != c)
                    return MergeFailed(message, head + QStringLiteral("与目标科目辅助核算模式不一致！"));
            }
            const QString name = publics.Text(same, QStringLiteral("NA"));
            if (name != source.Text(i, QStringLiteral("NA")))
                return MergeFailed(message, head + QStringLiteral("目标科目名称为“") + name + QStringLiteral("”，与源科目不一致！"));
            continue; // the public account stands for it
        }
        // A level that already has public accounts takes no private ones beside them. If 100101 is
        // public below 1001, a source account 100102 that is not public there is refused.
        const QString parent = source.Text(i, QStringLiteral("FNO"));
        for (int p = 0; p < publics.rows.size(); ++p) {
            if (publics.Text(p, QStringLiteral("FNO")) == parent)
                return MergeFailed(message, head + QStringLiteral("在目标科目库中，此级科目已有公用科目，")
                                         + QStringLiteral("而源科目又不是一个已存在的公用科目！\n")
                                         + QStringLiteral("解决方法：将源科目改成目标科目库中此位置下的一个已存在的公用科目，")
                                         + QStringLiteral("或在目标科目库中增加源科目为公用科目！"));
        }
        // Here the account has a public ancestor but no public account of its own code or directly
        // under the same parent.
        kept.append(i);
    }

    // Second pass: the level length below the parent, as any unit's accounts there have it.
    for (int i : kept) {
        const QString code = source.Text(i, kno);
        const QString parent = source.Text(i, QStringLiteral("FNO"));
        QString first;
        // `all` is sorted, so this finds the lowest code below the parent, whichever unit owns it.
        // An empty parent, at the top level, matches the first code of the chart.
        for (int r = 0; r < all.rows.size() && first.isEmpty(); ++r) {
            const QString c = all.Text(r, kno);
            if (c.size() > parent.size() && c.startsWith(parent))
                first = c;
        }
        // With 10010001 present below 1001, a source account 100101 is refused: 4 characters
        // against 2. When nothing lies below the parent yet, the length is free.
        if (!first.isEmpty() && first.size() != code.size())
            return MergeFailed(message, QStringLiteral("源科目“") + code + u'_' + source.Text(i, QStringLiteral("NA"))
                                     + QStringLiteral("”的目标位置已有其他单位的私有科目，代码级长为：")
                                     + QString::number(first.size() - parent.size()) + QStringLiteral("，而源科目的代码级长为：")
                                     + QString::number(code.size() - parent.size()) + QStringLiteral("，两者不一致！"));
    }

    // Third pass: private accounts may not carry auxiliary groups or a special property.
    if (targetCount > 0) {
        for (int i : kept) {
            QString reason;
            if (!source.Text(i, QStringLiteral("CK")).trimmed().isEmpty())
                reason += QStringLiteral("辅助核算模式");
            // A blank or missing character counts like '0', no special property.
            const QChar current = MergeCharAt(source.Text(i, QStringLiteral("LB")), CCwPrj::P_CURRENT);
            if (current != u'0' && !current.isSpace())
                reason += QStringLiteral("特定科目属性");
            if (!reason.isEmpty())
                return MergeFailed(message, QStringLiteral("源科目“") + source.Text(i, kno) + u'_' + source.Text(i, QStringLiteral("NA"))
                                         + QStringLiteral("”，是作为私有科目导入目标位置的，但它具有") + reason);
        }
    }
    // The trial run ends here, after the last check and before the first write.
    if (report)
        return true;
    // Into an empty chart every account comes in public.
    const QString owner = targetCount > 0 ? unit2 : QString();
    // Rows were read with the unit's code or none at all in HDO; both kinds get the new owner, so
    // an account public in the unit's file turns private under `unit2` when the target chart has
    // accounts.
    for (int i : kept)
        source.SetText(i, QStringLiteral("HDO"), owner);
    if (!InsertMergeRows(summary, table, source, kept))
        return MergeFailed(message, summary->LastError());
    return true;
}

// Writes only when the summary set has no currency rows at all; otherwise it checks that the
// target knows each code and currency pair of the unit and adds nothing, so a missing pair has to
// be set up there first.
bool CLedgerExchange::CheckMergeCurrencyAccounts(CKxDatabase* summary, CKxDatabase* unitDb, QString* report)
{
    QString local;
    QString* message = report ? report : &local;
    if (!summary || !unitDb)
        return false;
    const QString table = QStringLiteral("WBT");
    CMergeRows source, target;
    if (!ReadMergeRows(unitDb, table, QString(), {}, &source))
        return MergeFailed(message, kMergeNoRead + unitDb->LastError());
    if (!ReadMergeRows(summary, table, QString(), {}, &target))
        return MergeFailed(message, kMergeNoRead + summary->LastError());
    // Sorting makes the refusal name the lowest missing code, independent of the order the engine
    // returned.
    source.SortBy(QStringLiteral("KNO"));
    if (target.rows.isEmpty()) {
        // A summary set without currencies takes the unit's.
        if (report)
            return true;
        if (!InsertMergeRows(summary, table, source, AllMergeRows(source)))
            return MergeFailed(message, summary->LastError());
        return true;
    }
    QSet<QString> known;
    // The line break keeps the two parts apart: "12" with "3" and "1" with "23" would otherwise
    // give the same key.
    for (int r = 0; r < target.rows.size(); ++r)
        known.insert(target.Text(r, QStringLiteral("KNO")) + u'\n' + target.Text(r, QStringLiteral("NU")));
    for (int r = 0; r < source.rows.size(); ++r) {
        const QString code = source.Text(r, QStringLiteral("KNO"));
        const QString unitOfValue = source.Text(r, QStringLiteral("NU"));
        if (!known.contains(code + u'\n' + unitOfValue))
            return MergeFailed(message, QStringLiteral("外币源科目“") + code + u'_' + unitOfValue
                                     + QStringLiteral("”，在目标科目库中未被设置！"));
    }
    return true;
}

// Book 1 first brings in flags and voucher categories; then the record tables of the book are
// copied one by one. A trial run, `report` set, covers the category check of book 1 and returns
// TRUE for other books once the databases are given. The accounts the records refer to are not
// checked here.
bool CLedgerExchange::MergeUnitRecords(CKxDatabase* summary, int book, const QString& unit, const QString& unit2,
                                       CKxDatabase* unitDb, QString* report)
{
    QString local;
    QString* message = report ? report : &local;
    if (!summary || !unitDb)
        return false;
    if (book == 1) {
        // Categories are checked before anything of this step is written.
        const QString categories = QStringLiteral("CERCLS");
        CMergeRows sourceCategories, targetCategories;
        if (!ReadMergeRows(unitDb, categories, QString(), {}, &sourceCategories))
            return MergeFailed(message, kMergeNoRead + unitDb->LastError());
        if (!ReadMergeRows(summary, categories, QString(), {}, &targetCategories))
            return MergeFailed(message, kMergeNoRead + summary->LastError());
        const qsizetype s = sourceCategories.rows.size();
        const qsizetype t = targetCategories.rows.size();
        // Both sides must have categories or neither. A target with categories refuses a unit
        // without; a target without them accepts a unit's as long as it holds no vouchers, since
        // those would be left without a category.
        bool conflict = t > 0 && s == 0;
        bool resetForms = false;
        if (t == 0 && s > 0) {
            bool counted = false;
            const int vouchers = summary->QueryInt(QStringLiteral("Select Count(*) From CWDIR1"), QString(), {}, &counted);
            // A failed count must not pass for zero vouchers, which would let the categories in
            // and reset the forms.
            if (!counted)
                return MergeFailed(message, kMergeNoRead + summary->LastError());
            conflict = vouchers > 0;
            resetForms = vouchers == 0;
        }
        if (conflict)
            return MergeFailed(message, QStringLiteral("源、目标账套中“凭证分类”不是同时有或无！"));
        if (report)
            return true;
        // Stands behind the trial run's return because it is the first write of this step; it is
        // needed when categories come into a set that had none.
        if (resetForms && !ResetVoucherFormLayouts(summary))
            return MergeFailed(message, summary->LastError());
        // Categories are matched by CNO alone: a code the target has keeps the target's row, even
        // if the unit's other columns differ.
        QSet<QString> knownCategories;
        for (int r = 0; r < targetCategories.rows.size(); ++r)
            knownCategories.insert(targetCategories.Text(r, QStringLiteral("CNO")));
        QList<int> newCategories;
        for (int r = 0; r < sourceCategories.rows.size(); ++r) {
            if (!knownCategories.contains(sourceCategories.Text(r, QStringLiteral("CNO"))))
                newCategories.append(r);
        }

        // Carry-over flags the summary set lacks, with their names and notes.
        const QString flags = QStringLiteral("CWBZ");
        CMergeRows sourceFlags, targetFlags;
        if (!ReadMergeRows(unitDb, flags, QString(), {}, &sourceFlags))
            return MergeFailed(message, kMergeNoRead + unitDb->LastError());
        if (!ReadMergeRows(summary, flags, QString(), {}, &targetFlags))
            return MergeFailed(message, kMergeNoRead + summary->LastError());
        // RN is compared as a number, so it does not matter whether a driver delivers it as text
        // or as an integer. A flag already in the target keeps its name and note there.
        QSet<int> knownFlags;
        for (int r = 0; r < targetFlags.rows.size(); ++r)
            knownFlags.insert(targetFlags.rows[r].value(targetFlags.Column(QStringLiteral("RN"))).toInt());
        QList<int> newFlags;
        for (int r = 0; r < sourceFlags.rows.size(); ++r) {
            if (!knownFlags.contains(sourceFlags.rows[r].value(sourceFlags.Column(QStringLiteral("RN"))).toInt()))
                newFlags.append(r);
        }
        if (!InsertMergeRows(summary, flags, sourceFlags, newFlags)
            || !InsertMergeRows(summary, categories, sourceCategories, newCategories))
            return MergeFailed(message, summary->LastError());
    } else if (report) {
        return true;
    }

    // Null entries in the module list are skipped; one module of type 1 is enough.
    bool ledgerRegistered = false;
    for (CKxDataType* module : KxContext().GetModules())
        ledgerRegistered = ledgerRegistered || (module && module->m_nType == 1);
    // Book 1 gives CWDIR1, CWBOOK1, BookCard1_, BookCard1 and CwBookc. Book 2 gives CWDIR2,
    // CWBOOK2 and BookCard2, with BookCard1_ before the last when no module of type 1 is
    // registered.
    QStringList tables{QStringLiteral("CWDIR") + QString::number(book), QStringLiteral("CWBOOK") + QString::number(book)};
    if (book == 1 || !ledgerRegistered)
        tables.append(QStringLiteral("BookCard1_"));
    tables.append(QStringLiteral("BookCard") + QString::number(book));
    if (book == 1)
        tables.append(QStringLiteral("CwBookc"));
    // The condition is passed on as plain text without parameters, so the unit code has to be
    // quoted into it.
    const QString where = QStringLiteral("Where HDO='") + unitDb->QuoteText(unit) + u'\'';
    for (const QString& table : tables) {
        bool sourceOk = false, targetOk = false;
        const bool inSource = unitDb->TableExists(table, &sourceOk);
        const bool inTarget = summary->TableExists(table, &targetOk);
        // A failed lookup also answers "not there"; the separate flags keep it from being skipped
        // like an absent table, which would lose records silently.
        if (!sourceOk || !targetOk)
            return MergeFailed(message, kMergeNoRead + table);
        // A table that one side lacks is passed over without a message, and the merge can still
        // succeed.
        if (!inSource || !inTarget)
            continue;
        QString failures;
        if (!CopyDatabaseTable(unitDb, summary, table, where, QString(), &failures, QStringLiteral("HDO"), unit2))
            return MergeFailed(message, failures.isEmpty() ? summary->LastError() : failures);
    }
    // Runs after the last table is copied. An unset hook is ignored; one returning false makes the
    // finished step fail, so the caller's rollback can be exercised with the rows already written.
    if (MergeFaultHook() && !MergeFaultHook()(unit2))
        return MergeFailed(message, QStringLiteral("写入数据失败！"));
    return true;
}

std::function<bool(const QString&)>& MergeFaultHook()
{
    // Created at the first call and shared by the whole process; the returned reference lets a
    // caller assign a hook, which stays until it is replaced.
    static std::function<bool(const QString&)> hook;
    return hook;
}
