// Number series of stored documents: counting them, finding numbers out of place or out of
// date order, renumbering them and changing the number width. The documents of one class and
// side are read in one statement and grouped into series in memory; a renumbering writes its
// new numbers through a scratch table, one update per table, and runs with its prefix strip
// in one transaction under the write lock, so that a failure leaves every number as it was.

#include "StockDocEngine.h"

#include "InventoryParams.h"
#include "KxDatabase.h"
#include "KxNumber.h"
#include "KxPrompt.h"
#include "KxRecordset.h"
#include "KxSqlText.h"
#include "KxTransaction.h"
#include "KxUnitServices.h"

#include <QMap>

#include <algorithm>

namespace {

// Puts stored documents into number series and compares each number with its place in the series.
// LoadSeries reads and groups, ProcessNumberSeries walks the series in one of four modes, and the
// checks, the counts and the renumbering are built on it. RenumberSides collects changes in mode
// 3, then calls WriteNewNumbers and StripDocNumberPrefix in that order, because new numbers are
// first stored with a leading prefix. The interactive entries count, ask the user and then let
// RenumberSides read afresh. ChangeDocNumberWidth works apart from the series, on the lengths of
// the stored texts.
const char kRenumberPrefix = 'N';
// The order counts: for index t, t / 2 is the document class and an odd t a directory table.
// ChangeDocNumberWidth relies on this for its titles.
const char* const kSixTables[] = {"PCH0", "DCH0", "PCH1", "DCH1", "PCH2", "DCH2"};

// " And ..." of the unit tree and the month (that month, or every month of its year up to it).
QString SeriesRange(const CNumberSeriesRange& r, QVariantList* params)
{
    QString text = r.unit.isEmpty() ? QString() : AppendUnitTreeCondition(2, &r.unit);
    if (!r.month.isEmpty()) {
        // The parameters must be appended in the order of the question marks. With upTo, month
        // 202405 gives TT<='202405' and a year of 2024, so earlier years stay out.
        text += r.upTo ? QStringLiteral(" And TT<=? And Left(TT,4)=?") : QStringLiteral(" And TT=?");
        params->append(r.month);
        if (r.upTo)
            params->append(r.month.left(4));
    }
    return text;
}

// The key is a copy of the first document with its number cleared and TT cut to the numbering
// period, used to describe the series in messages.
struct Series
{
    CStockDocEngine key;
    CStockDocEngineArray docs;
};

// The documents of one class and side, one record per document, grouped into their series
// (in the order unit, period, counterpart) and each series in the order of date, day
// sequence and number.
bool LoadSeries(CKxDatabase* db, int layout, int docClass, int sign, const CNumberSeriesRange& range,
                QList<Series>* out)
{
    out->clear();
    // The map sorts by the composed key, which is what puts the series in order when they are
    // copied out.
    QMap<QString, Series> series;
    for (const bool directory : {true, false}) {
        // Type 7 documents are read from the line table, and just for class 0; the other types
        // come from the directory tables. The two Where texts exclude each other, so no document
        // is taken from both.
        if (!directory && docClass != 0)
            continue;
        QVariantList params;
        const QString where = QStringLiteral("Where ") + (directory ? QStringLiteral("YW<>'' And YW<>'7'")
                                                                    : QStringLiteral("YW='7'"))
                              + (sign > 0 ? QStringLiteral(" And F>0") : QStringLiteral(" And F<0"))
                              + SeriesRange(range, &params);
        CStockDocEngineArray rows;
        bool ok = true;
        CStockDocEngine().LoadRecords(db, docClass, directory, where, QStringLiteral("Order By T,RD,DH"), &rows,
                                      params, &ok);
        if (!ok)
            return false;
        QSet<QString> seen;
        for (CStockDocEngine& r : rows) {
            if (!IsValidStockDocType(docClass, r.YW, sign))
                continue;
            QString column;
            // Bit 2 of layout gives each counterpart value a series of its own; without it the
            // value stays empty and the counterparts share one.
            const QString value = (layout & 2) ? r.GetDocKeyValue(docClass, &column) : QString();
            // Bit 1 chooses monthly series. A document of 202405 belongs to period 202405 with it
            // and to 2024 without it, where numbers run on through the year.
            const QString period = (layout & 1) ? r.TT : r.TT.left(4);
            // The separator keeps neighbouring fields from running together, so that different
            // units and periods cannot give the same key.
            const QString key = r.HDO + u'\x1f' + period + u'\x1f' + QString::number(r.YW) + u'\x1f' + value;
            if (!directory) {
                // Payments and receipts: one document may have several line rows.
                const QString doc = key + u'\x1f' + r.T + u'\x1f' + QString::number(r.RD) + u'\x1f' + r.DH;
                if (seen.contains(doc))
                    continue;
                seen.insert(doc);
            }
            Series& s = series[key];
            // The first document that reaches a new series supplies its key.
            if (s.docs.isEmpty()) {
                s.key = r;
                s.key.TT = period;
                s.key.DH.clear();
            }
            s.docs.append(r);
        }
    }
    for (Series& s : series) {
        // The sort is stable, so documents that compare equal keep the order T, RD, DH of the
        // query.
        std::stable_sort(s.docs.begin(), s.docs.end(), [](const CStockDocEngine& a, const CStockDocEngine& b) {
            return a.CompareDocPosition(b, true) < 0;
        });
        // The documents are moved out of the map, which is not used again.
        out->append(std::move(s));
    }
    return true;
}

// The key columns typed as in the stock tables (fixed-width texts), so that a server compares
// them through the scratch table's index.
QString ScratchColumns(bool server)
{
    const QString integer = server ? QStringLiteral("INT") : QStringLiteral("Long");
    return QStringLiteral("(C ") + integer + QStringLiteral(",F ") + integer
           + QStringLiteral(",YW CHAR(1),TT CHAR(6),T CHAR(8),RD ") + integer
           + QStringLiteral(",DH CHAR(20),HDO CHAR(30),LNO CHAR(40),FNO CHAR(40),FNO2 CHAR(40),JNO CHAR(40),"
                            "NDH VarChar(20))");
}

// Writes `kRenumberPrefix` + the new number of every changed document (and into the source
// links that name it) through a scratch table, inside the caller's transaction.
bool WriteNewNumbers(CKxDatabase* db, const QList<QPair<int, CStockDocEngine>>& changes)
{
    if (changes.isEmpty())
        return true;
    // Execute gets two texts, the first with Long and the second with INT as the integer type. The
    // index covers TT and DH, which both the number updates and the link updates compare.
    if (!db->Execute(QStringLiteral("Create Table KxStockRenumber") + ScratchColumns(false), QStringLiteral("Create Table KxStockRenumber") + ScratchColumns(true))
        || !db->Execute(QStringLiteral("Create Index KxStockRenumberKey On KxStockRenumber(TT,DH)")))
        return false;
    // Thirteen values a row make at most 1040 parameters for one statement.
    constexpr int kRowsPerInsert = 80;
    QString values;
    QVariantList params;
    int rows = 0;
    // Called for a full batch and once more for the rest: 170 changes go out as 80, 80 and 10.
    // With nothing waiting it succeeds without a statement, as an Insert without rows would be
    // invalid.
    const auto flush = [&]() {
        if (rows == 0)
            return true;
        const bool ok = db->Execute(QStringLiteral("Insert Into KxStockRenumber Values ") + values, QString(), params);
        values.clear();
        params.clear();
        rows = 0;
        return ok;
    };
    for (const auto& [docClass, r] : changes) {
        values += rows ? QStringLiteral(",(?,?,?,?,?,?,?,?,?,?,?,?,?)") : QStringLiteral("(?,?,?,?,?,?,?,?,?,?,?,?,?)");
        // The insert names no columns, so the values must follow the order in ScratchColumns. DH
        // is still the old number, which the updates match on; the new one comes from NT[0]. The
        // prefix keeps new numbers apart from old ones: 0002 turns into N0001 and cannot clash
        // with a 0001 not yet updated.
        params << docClass << r.F << QString::number(r.YW) << r.TT << r.T << r.RD << r.DH << r.HDO << r.LNO << r.FNO
               << r.FNO2 << r.JNO << QString(QLatin1Char(kRenumberPrefix)) + r.NT[0];
        if (++rows == kRowsPerInsert && !flush())
            return false;
    }
    if (!flush())
        return false;
    // A server plans the updates by the scratch table's statistics.
    if (db->IsServer() && !db->ExecuteNative(QStringLiteral("Analyze KxStockRenumber")))
        return false;
    for (int docClass = 0; docClass < 3; ++docClass) {
        for (const bool directory : {false, true}) {
            const QString t = GetStockDocTableName(docClass, directory);
            // The whole key is compared because the same number occurs in other series, types and
            // sides. The text ends with the bracket that closes the subquery, so it can follow
            // both Select S.NDH and Select 1.
            const QString own = QStringLiteral(" From KxStockRenumber S Where S.C=") + QString::number(docClass)
                                + QStringLiteral(" And S.F=") + t + QStringLiteral(".F And S.YW=") + t
                                + QStringLiteral(".YW And S.TT=") + t + QStringLiteral(".TT And S.T=") + t
                                + QStringLiteral(".T And S.RD=") + t + QStringLiteral(".RD And S.DH=") + t
                                + QStringLiteral(".DH And S.HDO=") + t + QStringLiteral(".HDO And S.LNO=") + t
                                + QStringLiteral(".LNO And S.FNO=") + t + QStringLiteral(".FNO And S.FNO2=") + t
                                + QStringLiteral(".FNO2 And S.JNO=") + t + QStringLiteral(".JNO)");
            // The Exists test limits the update to rows in the scratch table; without it the
            // others would get NULL as their number.
            if (!db->Execute(QStringLiteral("Update ") + t + QStringLiteral(" Set DH=(Select S.NDH") + own
                             + QStringLiteral(" Where Exists(Select 1") + own))
                return false;
            // The documents drawn from a renumbered one (orders and stocktaking orders into
            // documents, transfer-outs into transfer-ins) follow its number.
            QString source;
            // Class-0 rows of types 0 and 6 name a class-1 source on the same side and in the same
            // unit. Types 3 and 4 name a class-0 source on the opposite side, hence the negative
            // F, whose unit stands in FDO. Class-1 rows of types 0 and 6 name a class-0 source,
            // and class 2 has no links to follow.
            if (docClass == 0)
                source = QStringLiteral("((") + t + QStringLiteral(".YW='0' Or ") + t + QStringLiteral(".YW='6') And S.C=1 And S.F=")
                         + t + QStringLiteral(".F And S.HDO=") + t + QStringLiteral(".HDO Or (") + t
                         + QStringLiteral(".YW='3' Or ") + t + QStringLiteral(".YW='4') And S.C=0 And S.F=-") + t
                         + QStringLiteral(".F And S.HDO=") + t + QStringLiteral(".FDO)");
            else if (docClass == 1)
                source = QStringLiteral("(") + t + QStringLiteral(".YW='0' Or ") + t + QStringLiteral(".YW='6') And S.C=0 And S.F=")
                         + t + QStringLiteral(".F And S.HDO=") + t + QStringLiteral(".HDO");
            else
                continue;
            // The links are matched with the old numbers kept in the scratch table, so it does not
            // matter whether the source row itself has been updated yet.
            const QString link = QStringLiteral(" From KxStockRenumber S Where ") + source + QStringLiteral(" And S.YW=") + t
                                 + QStringLiteral(".YW And S.DH=") + t + QStringLiteral(".fDH And S.TT=") + t
                                 + QStringLiteral(".fTT And S.LNO=") + t + QStringLiteral(".fLNO And S.FNO=") + t
                                 + QStringLiteral(".fFNO And S.FNO2=") + t + QStringLiteral(".fFNO2)");
            if (!db->Execute(QStringLiteral("Update ") + t + QStringLiteral(" Set fDH=(Select S.NDH") + link
                             + QStringLiteral(" Where fDH<>'' And Exists(Select 1") + link))
                return false;
        }
    }
    // Reached only when every update succeeded. The earlier returns leave the table in the
    // caller's transaction, which is then not committed.
    return db->Execute(QStringLiteral("Drop Table KxStockRenumber"));
}

} // namespace

// Mode 0 counts documents, 1 finds numbers that break date order, 2 finds numbers that differ from
// their place, and 3 does as 2 and records the changes. Nothing is written to the database. The
// result is added to and not cleared, so a caller can run several classes and sides into one.
bool CStockDocEngine::ProcessNumberSeries(CKxDatabase* db, int layout, int docClass, int sign,
                                          const CNumberSeriesRange& range, int mode, CNumberSeriesResult* result)
{
    // A negative layout stands for the stored one: parameter 6 for the positive side, 7 for the
    // other. A caller trying out a new layout passes it in.
    if (layout < 0)
        layout = GetInventoryParamInt(sign > 0 ? 6 : 7, db);
    QList<Series> series;
    if (!LoadSeries(db, layout, docClass, sign, range, &series)) {
        result->error = db->LastError();
        return false;
    }
    const int width = 4 + GetInventoryParamInt(8, db);
    qint64 capacity = 1;
    for (int i = 0; i < width; ++i)
        capacity *= 10;
    for (Series& s : series) {
        const int m = int(s.docs.size());
        result->total += m;
        if (mode == 0) {
            result->lines.append(s.key.DescribeDocWithFlags(layout, docClass) + QStringLiteral("：")
                                 + QString::number(m) + QStringLiteral("张"));
            continue;
        }
        // Numbers start at 1, so width 4 has a capacity of 10000 but holds at most 9999 documents.
        // Mode 0 has moved on before this test and can count a series of any size.
        if (m >= capacity) {
            result->error = QStringLiteral("修改单号编排方式后，") + s.key.DescribeDocWithFlags(layout, docClass)
                            + QStringLiteral("容量不够！");
            return false;
        }
        int counted = 0;
        for (int j = 0; j < m; ++j) {
            CStockDocEngine& d = s.docs[j];
            // The place is padded to the length of the document's present number: the third
            // document with a four-character number should have 0003.
            const QString expected = ZeroPadInt(j + 1, int(d.DH.size()));
            if (expected == d.DH)
                continue;
            // For date order a number need only exceed the one before it, so gaps pass and the
            // first document is not counted. In 0001, 0003, 0002 only the last counts, while mode
            // 2 counts the last two.
            if (mode == 1 && (j == 0 || d.DH > s.docs[j - 1].DH))
                continue;
            ++counted;
            if (mode == 3) {
                // The new number goes to NT[0] because DH must keep the old one, the key by which
                // WriteNewNumbers finds the rows.
                d.NT[0] = expected;
                result->changes.append({docClass, d});
            }
        }
        result->changed += counted;
        // A series is listed once, however many of its numbers are out of place.
        if (counted)
            result->lines.append(s.key.DescribeDocWithFlags(layout, docClass));
    }
    return true;
}

// Runs the three classes into one result and stops at the first failure, with what earlier classes
// added still in it. The changes carry their class, so one list serves for writing.
bool CStockDocEngine::ProcessAllNumberSeries(CKxDatabase* db, int layout, int sign, const CNumberSeriesRange& range,
                                             int mode, CNumberSeriesResult* result)
{
    for (int docClass = 0; docClass < 3; ++docClass) {
        if (!ProcessNumberSeries(db, layout, docClass, sign, range, mode, result))
            return false;
    }
    return true;
}

// Undoes the prefix in the numbers and in the source links: N0001 becomes 0001. It belongs after
// WriteNewNumbers in the same transaction, since the prefixed numbers are not meant to be seen
// outside it.
bool CStockDocEngine::StripDocNumberPrefix(CKxDatabase* db, char prefix)
{
    for (const char* table : kSixTables) {
        for (const char* column : {"DH", "fDH"}) {
            const QString c = QLatin1String(column);
            if (!db->Execute(QStringLiteral("Update ") + QLatin1String(table) + QStringLiteral(" Set ") + c
                             + QStringLiteral("=Right(") + c + QStringLiteral(",Len(") + c + QStringLiteral(")-1) Where ")
                             + c + QStringLiteral(" Like ") + KxLikePrefix(QString(QLatin1Char(prefix)), db)))
                return false;
        }
    }
    return true;
}

bool CStockDocEngine::RenumberSides(CKxDatabase* db, const int layouts[2], int sides, QString* message)
{
    QString local;
    QString& m = message ? *message : local;
    // A caller that already holds the write lock keeps it; the lock is released below only if it
    // was taken here.
    const bool locked = db->HoldsWriteLock();
    if (!locked && !db->LockExclusiveWrite(QStringLiteral("DCH0"), QStringLiteral("单据号重排"))) {
        m = QStringLiteral("不能锁定数据文件，单据号未重排！");
        return false;
    }
    bool done = false;
    {
        // The inner block ends the transaction before the write lock is given up, so that no other
        // writer gets in while it is open.
        CKxTransaction tx(db);
        // The numbers are read again under the locks: a document saved meanwhile is counted.
        if (tx.IsActive() && LockStockBookForSave(db)) {
            CNumberSeriesResult result;
            bool ok = true;
            // Index 0 is the positive side and bit 1 of sides, index 1 the negative side and bit
            // 2, so sides 3 means both. They share one result because a transfer-in names a
            // transfer-out of the other side.
            for (int i = 0; i < 2 && ok; ++i) {
                if (sides & (1 << i))
                    ok = ProcessAllNumberSeries(db, layouts[i], i == 0 ? 1 : -1, CNumberSeriesRange(), 3, &result);
            }
            // The order is fixed: write the prefixed numbers, strip the prefix, commit. The first
            // failure skips the rest, including the commit.
            done = ok && WriteNewNumbers(db, result.changes) && StripDocNumberPrefix(db, kRenumberPrefix) && tx.Commit();
            // A series that exceeds its capacity is not a database error, so the text in result
            // takes precedence over LastError.
            if (!done)
                m = result.error.isEmpty() ? db->LastError() : result.error;
        } else {
            m = db->LastError();
        }
    }
    if (!locked)
        db->UnlockExclusiveWrite();
    return done;
}

namespace {

// Counts the documents whose number the renumbering would change (`mode` 1: those out of date
// order); -1 when that could not be read (the reason shown).
int CountToRenumber(CKxDatabase* db, const int layouts[2], int sides, int mode)
{
    CNumberSeriesResult result;
    // Uses the same side bits as RenumberSides, but outside its transaction, so the count is a
    // forecast for the question put to the user.
    for (int i = 0; i < 2; ++i) {
        if ((sides & (1 << i))
            && !CStockDocEngine::ProcessAllNumberSeries(db, layouts[i], i == 0 ? 1 : -1, CNumberSeriesRange(), mode,
                                                        &result)) {
            KxError(result.error.isEmpty() ? db->LastError() : result.error);
            return -1;
        }
    }
    return result.changed;
}

// False means either that the user did not answer yes or that the renumbering failed; the second
// case has been shown by then. RenumberSides reads the documents again after the answer, so the
// count is not handed on to it.
bool AskAndRenumber(CKxDatabase* db, const int layouts[2], int sides, int count, const QString& lead,
                    const QString& question)
{
    if (KxMessageBox(lead + QStringLiteral("总共将有") + QString::number(count) + QStringLiteral("张单据的单据号被修改。\n")
                         + question,
                     MB_YESNOCANCEL | MB_ICONQUESTION)
        != IDYES)
        return false;
    QString message;
    if (!CStockDocEngine::RenumberSides(db, layouts, sides, &message)) {
        KxError(message);
        return false;
    }
    return true;
}

} // namespace

bool CStockDocEngine::ChangeNumberingLayout(CKxDatabase* db, int sign, int layout)
{
    // Both entries hold the new layout, but sides selects just one of them, so the other side
    // keeps its numbers.
    const int layouts[2] = {layout, layout};
    const int sides = sign > 0 ? 1 : 2;
    const int count = CountToRenumber(db, layouts, sides, 2);
    // With no number to change the new layout is accepted without a question; -1 is a failed count
    // and gives false.
    if (count <= 0)
        return count == 0;
    return AskAndRenumber(db, layouts, sides, count, QStringLiteral("修改编排方式时，会重新编排了单据号，若如此，"),
                          QStringLiteral("还要坚持修改吗？"));
}

// Mode 1 decides whether to start, so gaps alone do not lead to a renumbering. Once it runs,
// RenumberSides works in mode 3, which closes the gaps as well. The layouts of -1 take the stored
// parameters of each side.
bool CStockDocEngine::RenumberOutOfDateOrder(CKxDatabase* db)
{
    const int layouts[2] = {-1, -1};
    const int count = CountToRenumber(db, layouts, 3, 1);
    if (count <= 0)
        return count == 0;
    return AskAndRenumber(db, layouts, 3, count, QStringLiteral("修改编排方式时，会重新编排了单据号，若如此，"),
                          QStringLiteral("还要坚持修改吗？"));
}

bool CStockDocEngine::RenumberAllDocuments(CKxDatabase* db)
{
    const int layouts[2] = {-1, -1};
    // Mode 2 also counts gaps, so this entry can find work where RenumberOutOfDateOrder finds
    // none.
    const int count = CountToRenumber(db, layouts, 3, 2);
    if (count < 0)
        return false;
    if (count == 0) {
        KxMessageBox(QStringLiteral("不需要重排！"), MB_OK | MB_ICONINFORMATION);
        return true;
    }
    return AskAndRenumber(db, layouts, 3, count, QStringLiteral("重新编排了单据号后，"),
                          QStringLiteral("还要坚持重新吗？"));
}

// The argument is what is added to the basic four digits, so 0 to 4 are accepted and 2 means width
// 6. The first pass reads the twelve table columns and may refuse, the second rewrites them; a
// width that is too small is thus found before anything is changed. The width parameter itself is
// not stored here.
bool CStockDocEngine::ChangeDocNumberWidth(CKxDatabase* db, int extraDigits, QString* message)
{
    QString local;
    QString& m = message ? *message : local;
    const int width = extraDigits + 4;
    if (width < 4 || width > 8) {
        m = QStringLiteral("单号长度应设置在4～8位之间！");
        if (!message)
            KxError(m);
        return false;
    }
    const bool locked = db->HoldsWriteLock();
    if (!locked && !db->LockExclusiveWrite(QStringLiteral("DCH0"), QStringLiteral("修改单号长度"))) {
        m = QStringLiteral("不能锁定数据文件，单号长度未修改！");
        return false;
    }
    bool done = false;
    {
        CKxTransaction tx(db);
        // The stock book is locked before the lengths are read, so that the check still holds when
        // the numbers are rewritten.
        done = tx.IsActive() && LockStockBookForSave(db);
        // Per table and column the lengths in use, with the largest number of each length: the
        // digits a narrower width would drop must all be zeros.
        QList<QPair<QString, QList<int>>> work;
        for (int t = 0; t < 6 && done; ++t) {
            const QString table = QLatin1String(kSixTables[t]);
            for (const char* column : {"DH", "fDH"}) {
                const QString c = QLatin1String(column);
                QStringList lists[2];
                bool ok = true;
                // Grouping by length makes the text maximum the largest number too: among equal
                // lengths text order and number order agree, while across lengths 9 would sort
                // after 0010.
                db->QueryStringColumns(QStringLiteral("Select Len(") + c + QStringLiteral("),Max(") + c
                                           + QStringLiteral(") From ") + table + QStringLiteral(" Where ") + c
                                           + QStringLiteral("<>'' Group By Len(") + c + u')',
                                       QString(), QVariantList(), lists, 2, &ok);
                if (!ok) {
                    m = db->LastError();
                    done = false;
                    break;
                }
                int minimum = 0;
                QList<int> lengths;
                for (int i = 0; i < lists[0].size(); ++i) {
                    const QString number = lists[1][i];
                    int zeros = 0;
                    // What follows the leading zeros must survive: 0123 needs three digits and
                    // 00012345 needs five, so a column holding the latter refuses width 4.
                    while (zeros < number.size() && number[zeros] == u'0')
                        ++zeros;
                    minimum = std::max(minimum, int(number.size()) - zeros);
                    lengths.append(lists[0][i].toInt());
                }
                if (width < minimum) {
                    m = QStringLiteral("根据目前已有单号，") + GetDocTableTitle(t / 2, t % 2 == 1)
                        + QStringLiteral("的单号长度至少也要设置成") + QString::number(minimum) + QStringLiteral("位！");
                    done = false;
                    break;
                }
                // Table and column travel as one text such as PCH0.DH and are split at the dot in
                // the second pass.
                work.append({table + u'.' + c, lengths});
            }
        }
        for (int i = 0; i < work.size() && done; ++i) {
            const QString table = work[i].first.section(u'.', 0, 0), c = work[i].first.section(u'.', 1);
            for (const int length : work[i].second) {
                // Rewritten rows have the target length, which is skipped here, so no row is
                // changed twice even when a column holds several lengths.
                if (length == width)
                    continue;
                // From 4 to 6 digits 0012 gets '00' in front and becomes 000012; from 6 to 4 Right
                // keeps 0012. DH and fDH are treated alike, so links still match their sources.
                const QString value = length < width ? u'\'' + QString(width - length, u'0') + QStringLiteral("'+") + c
                                                     : QStringLiteral("Right(") + c + u',' + QString::number(width) + u')';
                if (!db->Execute(QStringLiteral("Update ") + table + QStringLiteral(" Set ") + c + u'=' + value
                                 + QStringLiteral(" Where Len(") + c + QStringLiteral(")=") + QString::number(length))) {
                    m = db->LastError();
                    done = false;
                    break;
                }
            }
        }
        done = done && tx.Commit();
        // An empty message means that the transaction, the lock or the commit failed, so the
        // reason is taken from the database.
        if (!done && m.isEmpty())
            m = db->LastError();
    }
    if (!locked)
        db->UnlockExclusiveWrite();
    if (!done && !message)
        KxError(m);
    return done;
}

// ----- The parameters' side actions --------------------------------------------------------------

int CStockDocEngine::RenumberForScheme(CKxDatabase* db, int sign, int value)
{
    return ChangeNumberingLayout(db, sign, value) ? 1 : 0;
}

int CStockDocEngine::ChangeDocNumberLength(CKxDatabase* db, int value)
{
    return ChangeDocNumberWidth(db, value) ? 1 : 0;
}

int CStockDocEngine::RenumberInTimeOrder(CKxDatabase* db)
{
    return RenumberOutOfDateOrder(db) ? 1 : 0;
}

// Ties parameter changes to the work that must go with them; the handler returns true when that
// work succeeded or none was needed.
void CStockDocEngine::InstallParamSideActions()
{
    SetInventoryParamSideAction([](CKxDatabase* db, int index, int, int value) {
        // Indexes 6 and 7 are the layouts of the two sides and 8 the extra digits, the same
        // parameters that ProcessNumberSeries reads. For these three the new value is passed on
        // instead of being read from the parameters.
        switch (index) {
        case 1:
            return UnlinkFromLedger(db) == 1;
        case 6:
            return RenumberForScheme(db, 1, value) == 1;
        case 7:
            return RenumberForScheme(db, -1, value) == 1;
        case 8:
            return ChangeDocNumberLength(db, value) == 1;
        case 9:
            // Only a change to 1 renumbers; other values are accepted as they are.
            return value != 1 || RenumberInTimeOrder(db) == 1;
        default:
            return true;
        }
    });
}

// ----- Checks of the stored documents ------------------------------------------------------------

bool CStockDocEngine::CountDocuments(CKxDatabase* db, const CNumberSeriesRange& range, QString* status,
                                     QString* report)
{
    CNumberSeriesResult result;
    // Both sides go into one result, so the total and the list cover incoming and outgoing
    // documents together.
    for (const int sign : {1, -1}) {
        if (!ProcessAllNumberSeries(db, -1, sign, range, 0, &result))
            return false;
    }
    if (report)
        *report = result.lines.join(QStringLiteral("\r\n"));
    if (status)
        *status = result.total ? QStringLiteral("共") + QString::number(result.total) + QStringLiteral("张单据")
                               : QStringLiteral("无单据");
    return true;
}

// True means that nothing is out of place, which includes having no documents. False covers both a
// failed read and a bad sequence; on a failed read status is left untouched.
bool CStockDocEngine::CheckNumberSequence(CKxDatabase* db, const CNumberSeriesRange& range, bool dateOrder,
                                          QString* status, QString* report)
{
    CNumberSeriesResult result;
    for (const int sign : {1, -1}) {
        if (!ProcessAllNumberSeries(db, -1, sign, range, dateOrder ? 1 : 2, &result)) {
            if (!report)
                KxError(result.error.isEmpty() ? db->LastError() : result.error);
            else
                *report = result.error.isEmpty() ? db->LastError() : result.error;
            return false;
        }
    }
    const QString bad = dateOrder ? QStringLiteral("不序时") : QStringLiteral("不连续");
    if (status)
        *status = result.total == 0 ? QStringLiteral("无单据")
                  : result.changed  ? bad
                                    : (dateOrder ? QStringLiteral("序时") : QStringLiteral("连续"));
    if (result.changed == 0)
        return true;
    const QString text = QStringLiteral("下列单据") + bad + QStringLiteral("：\r\n") + result.lines.join(QStringLiteral("\r\n"));
    // Without a report a broken continuity is shown on the screen, but a broken date order is
    // signalled by the return value alone.
    if (report)
        *report = text;
    else if (!dateOrder)
        KxError(text);
    return false;
}

bool CStockDocEngine::CheckNumberContinuity(CKxDatabase* db, const CNumberSeriesRange& range, QString* status,
                                            QString* report)
{
    return CheckNumberSequence(db, range, false, status, report);
}

bool CStockDocEngine::CheckNumberDateOrder(CKxDatabase* db, const CNumberSeriesRange& range, QString* status,
                                           QString* report)
{
    return CheckNumberSequence(db, range, true, status, report);
}

bool CStockDocEngine::CheckPendingDocuments(CKxDatabase* db, int checkKind, const CNumberSeriesRange& range,
                                            QString* status, QString* report)
{
    // Kind 4 looks for documents without a mark in OPR6. Other kinds look for outgoing documents
    // of types 3 and 4 whose fDH is still empty. Both leave out DOCASE 4, though the totals
    // include it.
    const bool review = checkKind == 4;
    QVariantList rangeParams;
    const QString r = SeriesRange(range, &rangeParams);
    const QString pending = (review ? QStringLiteral("(OPR6='' Or OPR6 Is NULL)")
                                    : QStringLiteral("(fDH='' Or fDH Is NULL) And (YW='3' Or YW='4') And F<0"))
                            + QStringLiteral(" And DOCASE<>'4'");
    // The range text begins with " And", and cutting four characters leaves the space: " And TT=?"
    // becomes "Where TT=?". An empty range gives no Where at all.
    const QString all = r.isEmpty() ? QString() : QStringLiteral("Where") + r.mid(4);
    // Every count in one statement: the documents of the three directory tables and, for the
    // receipt check, the payments and receipts of the line table.
    QString sql = QStringLiteral("Select ");
    QVariantList params;
    QStringList parts;
    for (int c = 0; c < 3; ++c) {
        const QString table = GetStockDocTableName(c, true);
        parts << QStringLiteral("(Select Count(*) From ") + table + u' ' + all + u')'
              << QStringLiteral("(Select Count(*) From ") + table + QStringLiteral(" Where ") + pending + r + u')';
        // Both subqueries repeat the range with its question marks, so its parameters are added
        // twice, in the order of the parts.
        params << rangeParams << rangeParams;
    }
    if (!review) {
        parts << QStringLiteral("(Select Count(*) From PCH0 Where YW='7'") + r + u')'
              << QStringLiteral("(Select Count(*) From PCH0 Where ") + pending + r + QStringLiteral(" And YW='7')");
        params << rangeParams << rangeParams;
    }
    // The number of result columns follows the parts: six for the review check, eight for the
    // receipt check.
    CKxRecordset rs(int(parts.size()), 0, 0, db);
    if (!rs.Open(sql + parts.join(u','), QString(), params) || rs.IsEOF()) {
        const QString error = db->LastError();
        if (report)
            *report = error;
        return false;
    }
    int total = 0, open = 0;
    // The parts come in pairs, so even columns add to the total and odd ones to the pending count.
    for (int i = 0; i < parts.size(); ++i)
        (i % 2 ? open : total) += rs.GetInt(i);
    if (status) {
        if (total == 0)
            *status = QStringLiteral("无单据");
        else if (review)
            *status = open ? QStringLiteral("未核：") + QString::number(open) + QStringLiteral("张") : QStringLiteral("全部已复核");
        else
            *status = open ? QStringLiteral("未入库：") + QString::number(open) + QStringLiteral("张")
                           : QStringLiteral("对方全已入库");
    }
    // No pending documents, or no documents at all, pass the check.
    if (open == 0)
        return true;
    // The first pending document names the list.
    QString label;
    // The classes are tried in order until one yields a label, so the example is the earliest
    // pending document of the first class that has one.
    for (int c = 0; c < 3 && label.isEmpty(); ++c) {
        CStockDocEngine first;
        bool ok = true;
        // With no array passed, the record is read into first itself, which then describes the
        // document.
        if (first.LoadRecords(db, c, true, QStringLiteral("Where ") + pending + r, QStringLiteral("Order By T,YW,RD,DH"),
                              nullptr, rangeParams, &ok)
            > 0)
            label = first.DescribeDoc(c);
    }
    const QString text = (review ? QStringLiteral("一共有%1张单据未复核。如：\r\n")
                                 : QStringLiteral("一共有%1张单据对方还未作入库处理。如：\r\n"))
                             .arg(open)
                         + label;
    if (report)
        *report = text;
    else
        KxError(text);
    return false;
}
