/*
 * Reads and writes cashier documents as groups of YsMoney rows, keeping their journal rows, review
 * marks and voucher links in step. Queries start in BuildWhere, which produces the condition text
 * and the matching list of bound values. ReadRows turns the result into records, and the record it
 * is called on takes the first row. Saving checks rights, opens a transaction, inserts the lines,
 * tests the number for uniqueness and writes the journal entry; a change first deletes the old
 * document by the same rules as a plain delete. The closing functions bring the table layout up to
 * date and change the width of stored numbers.
 */
#include "YsMoneyRecord.h"

#include "CwDataType.h"
#include "KxContext.h"
#include "KxDatabase.h"
#include "KxNumber.h"
#include "KxPrompt.h"
#include "KxRights.h"
#include "KxSqlText.h"
#include "KxText.h"
#include "KxTransaction.h"
#include "KxUnitServices.h"
#include "OperatingEnvironment.h"
#include "SlipKind.h"
#include "VoucherBook.h"

#include <QSqlQuery>

#include <cmath>
#include <functional>

namespace {

// ReadRows picks columns by position, so a column added or moved here must move in kSummaryColumns
// and in the ReadRows assignments too. The six numeric fields come first, then the twenty texts.
const char kDetailColumns[] =
    "Select RN,PR,typ,My,Rtrim(LB),Rtrim(Fs),Rtrim(DH),Rtrim(T),Rtrim(TT),Rtrim(Mry),Rtrim(PSD),Rtrim(NT),Rtrim(DSH),"
    "Rtrim(KNO),Rtrim(K0),Rtrim(K1),Rtrim(K2),Rtrim(K3),Rtrim(K4),Rtrim(MNO0),Rtrim(MNO1),Rtrim(MNA1),Rtrim(OPNO0),"
    "Rtrim(OPNO1),Rtrim(KTT),Rtrim(Cer) From YsMoney";
// Same order as kDetailColumns, with one row per group. My is summed, while max() lifts the header
// texts, which repeat on the rows of a document, through the grouping.
const char kSummaryColumns[] =
    "Select max(RN),max(PR),max(typ),sum(MY),max(LB),max(Fs),Rtrim(DH),Max(T),Max(TT),Max(Mry),max(PSD),max(NT),"
    "max(DSH),max(KNO),max(K0),max(K1),max(K2),max(K3),max(K4),Max(MNO0),Max(MNO1),Max(MNA1),max(OPNO0),max(OPNO1),"
    "max(KTT),max(Cer) From YsMoney";
constexpr int kColumnCount = 26;

// The column a period text of that length compares.
QString PeriodColumn(const QString& period)
{
    // The length of the text alone selects the column: "2024" gives Left(TT,4) and "202403" gives
    // Left(TT,6). Seven characters switch from TT to T. An empty text gives no column, so callers
    // test for it first.
    const int n = int(period.size());
    if (n == 0)
        return QString();
    if (n <= 6)
        return QStringLiteral("Left(TT,") + QString::number(n) + u')';
    if (n == 7)
        return QStringLiteral("Left(T,7)");
    return QStringLiteral("T");
}

// Each condition arrives with a leading " And ", and mid(5) cuts exactly those five characters.
// With mode 1, " And LB=? And DH=?" becomes " Where LB=? And DH=?". An empty condition stays
// empty, so no lone Where is produced.
QString Join(const QString& where, int mode)
{
    if (where.isEmpty() || mode == 2)
        return where;
    return (mode == 0 ? QString() : QStringLiteral(" Where ")) + where.mid(5);
}

// A caller that passes `message` receives the text and nothing goes to KxError. Without it the
// text goes to KxError, unless it is empty.
void Refuse(QString* message, const QString& text)
{
    if (message)
        *message = text;
    else if (!text.isEmpty())
        KxError(text);
}

// Both rights are needed: the general "50" and the one of the kind, for example "58" for kind 4.
// For kind 0 the two are the same. The second is asked only when the first is held, so the reason
// belongs to the first one missing.
bool CheckSlipRights(int kind, QString* message)
{
    QString reason;
    if (RequireRight(kCashierModule, QStringLiteral("50"), &reason)
        && RequireRight(kCashierModule, QString::number(50 + 2 * kind), &reason))
        return true;
    Refuse(message, reason);
    return false;
}

// The way a document's journal number carries.
int JournalWay(int kind, int way)
{
    // The ways of kind 0 share one number series, so a change of way must not change the journal
    // number.
    return kind == 0 ? 0 : way;
}

// Steps the trailing digits by one keeping the width; a run of nines stays as it is.
QString StepNumber(const QString& number)
{
    // Works from the right, turning nines into zeros until a digit can be raised: "00129" becomes
    // "00130". If the digits run out, the untouched input is returned, so "99999" and "A99" stay
    // as they are and a text without trailing digits does too.
    QString text = number;
    int i = int(text.size()) - 1;
    while (i >= 0 && text[i].isDigit()) {
        if (text[i] != u'9') {
            text[i] = QChar(text[i].unicode() + 1);
            return text;
        }
        text[i] = u'0';
        --i;
    }
    return number;
}

} // namespace

// Assigning a fresh record resets every field to its default, including typ, which starts at -1
// and not 0.
void CYsMoneyRecord::Clear()
{
    *this = CYsMoneyRecord();
}

// Compares all fields, RN and the print count included, so two lines of one document are not
// equal. Amounts may differ by less than 1e-6, which absorbs floating-point noise.
bool CYsMoneyRecord::operator==(const CYsMoneyRecord& o) const
{
    for (int i = 0; i < 5; ++i) {
        if (K[i] != o.K[i])
            return false;
    }
    return RN == o.RN && LB == o.LB && Fs == o.Fs && T == o.T && TT == o.TT && Mry == o.Mry && NT == o.NT
           && typ == o.typ && KNO == o.KNO && MNO[0] == o.MNO[0] && MNO[1] == o.MNO[1] && MNA1 == o.MNA1
           && OPNO[0] == o.OPNO[0] && OPNO[1] == o.OPNO[1] && KTT == o.KTT && Cer == o.Cer && PR == o.PR
           && std::fabs(My - o.My) < 1e-6 && PSD == o.PSD && DH == o.DH && DSH == o.DSH;
}

// ===== Where clauses =============================================================================

QString CYsMoneyRecord::BuildWhere(int kind, int way, const QString* unit, const QString& period,
                                   const QString* range, const QString& number, const QString& account1,
                                   const QString& account2, const QString& party, int mode, QVariantList& params)
{
    QString w;
    // Adds text and value together. The placeholders are positional, so `params` must grow in the
    // same order as the question marks; values already in the list belong to placeholders that
    // stand before this condition.
    const auto add = [&](const char* condition, const QVariant& value) {
        w += QString::fromLatin1(condition);
        params.append(value);
    };
    if (kind >= 0)
        add(" And LB=?", QString::number(kind));
    if (way >= 0)
        add(" And Fs=?", QString::number(way));
    // The unit condition goes in as finished text and adds nothing to `params`. When kind and way
    // are both -1 it is the first condition, so it too has to begin with " And " for Join to cut
    // correctly.
    w += AppendUnitTreeCondition(2, unit);
    if (!period.isEmpty()) {
        w += QStringLiteral(" And ") + PeriodColumn(period) + QStringLiteral("=?");
        params.append(period);
    }
    // Each end chooses its column by its own length, and either may be empty for an open range.
    // From "2024" to "202406" gives Left(TT,4)>=? And Left(TT,6)<=?.
    if (range) {
        if (!range[0].isEmpty()) {
            w += QStringLiteral(" And ") + PeriodColumn(range[0]) + QStringLiteral(">=?");
            params.append(range[0]);
        }
        if (!range[1].isEmpty()) {
            w += QStringLiteral(" And ") + PeriodColumn(range[1]) + QStringLiteral("<=?");
            params.append(range[1]);
        }
    }
    if (!number.isEmpty())
        add(" And DH=?", number);
    if (!account1.isEmpty())
        add(" And MNO0=?", account1);
    if (!account2.isEmpty())
        add(" And MNO1=?", account2);
    if (!party.isEmpty())
        add(" And MNA1=?", party);
    return Join(w, mode);
}

QString CYsMoneyRecord::DocumentWhere(int kind, int way, const QString* unit, const QString& period,
                                      const QString& number, QVariantList& params)
{
    // Only the year of the period counts, so "202403" and "2024" name the same document. An empty
    // period or number adds no condition at all; statements that update or delete one document
    // need both filled.
    return BuildWhere(kind, way, unit, period.left(4), nullptr, number, QString(), QString(), QString(), 1, params);
}

// ===== Queries ===================================================================================

int CYsMoneyRecord::ReadRows(const QString& sql, const QVariantList& params, QList<CYsMoneyRecord>* rows,
                             CKxDatabase* db)
{
    // The result comes column by column: c[3][i] is the amount of row i.
    QStringList c[kColumnCount];
    bool ok = false;
    const int n = db->QueryStringColumns(sql, QString(), BoundValues(params), c, kColumnCount, &ok);
    // A failed query leaves both the record and `rows` as they were. An empty result clears `rows`
    // but also leaves the record alone, so callers must look at the count before using its fields.
    if (!ok)
        return -1;
    if (rows)
        rows->clear();
    for (int i = 0; i < n; ++i) {
        CYsMoneyRecord r;
        r.RN = c[0][i].toInt();
        r.PR = c[1][i].toInt();
        r.typ = c[2][i].toInt();
        r.My = c[3][i].toDouble();
        r.LB = c[4][i].trimmed().toInt();
        r.Fs = c[5][i].trimmed().toInt();
        // The order must match columns 6 to 25 of the select lists, because the loop below pairs
        // them by index.
        QString* texts[] = {&r.DH,   &r.T,    &r.TT,   &r.Mry,    &r.PSD,    &r.NT,      &r.DSH,     &r.KNO,
                            &r.K[0], &r.K[1], &r.K[2], &r.K[3],   &r.K[4],   &r.MNO[0],  &r.MNO[1],  &r.MNA1,
                            &r.OPNO[0], &r.OPNO[1], &r.KTT, &r.Cer};
        // Only the blanks of fixed-width columns go: PSD and NT begin and end with line feeds
        // that are part of their lines.
        for (int k = 0; k < 20; ++k) {
            QString text = c[6 + k][i];
            while (!text.isEmpty() && text.back() == u' ')
                text.chop(1);
            *texts[k] = text;
        }
        // The record takes over the first row, so the sort order of the query decides which one it
        // holds.
        if (i == 0)
            *this = r;
        if (rows)
            rows->append(r);
    }
    return n;
}

int CYsMoneyRecord::LoadRows(const QString& where, const QVariantList& params, const QString& order,
                             QList<CYsMoneyRecord>* rows, CKxDatabase* db)
{
    // `where` has to bring its own Where keyword, as BuildWhere returns it in mode 1.
    return ReadRows(QString::fromLatin1(kDetailColumns) + u' ' + where + u' ' + order, params, rows, db);
}

int CYsMoneyRecord::LoadSlipLines(const QString* unit, int kind, int way, const QString& period,
                                  const QString& number, QList<CYsMoneyRecord>* rows, CKxDatabase* db)
{
    // Sorting by RN puts the first line of the document into the record; its header fields stand
    // for the whole document.
    QVariantList params;
    const QString where = DocumentWhere(kind, way, unit, period, number, params);
    return LoadRows(where, params, QStringLiteral("Order By RN"), rows, db);
}

int CYsMoneyRecord::LoadSlipTotal(const QString* unit, int kind, int way, const QString& period,
                                  const QString& number, QList<CYsMoneyRecord>* rows, CKxDatabase* db)
{
    QList<CYsMoneyRecord> lines;
    const int n = LoadSlipLines(unit, kind, way, period, number, &lines, db);
    if (n > 0) {
        // Only the record gets the total; the entries handed out in `rows` keep their own amounts.
        // With no lines or a failed query My is not touched.
        double total = 0;
        for (const CYsMoneyRecord& l : lines)
            total += l.My;
        My = total;
    }
    // Unlike the other loaders, this one also empties `rows` when the query failed.
    if (rows)
        *rows = lines;
    return n;
}

int CYsMoneyRecord::LoadSlipSummaries(const QString& where, const QVariantList& params,
                                      QList<CYsMoneyRecord>* rows, CKxDatabase* db)
{
    // The year is part of the group because the same number may occur in two years. The max() on
    // the reviewer and voucher columns makes them non-empty as soon as one row of the document
    // carries a value.
    return ReadRows(QString::fromLatin1(kSummaryColumns) + u' ' + where
                        + QStringLiteral(" Group By LB,Fs,Left(TT,4),DH Order By Max(TT),Rtrim(DH)"),
                    params, rows, db);
}

int CYsMoneyRecord::LoadSlipSummary(const QString* unit, int kind, int way, const QString& period,
                                    const QString& number, CKxDatabase* db)
{
    // The period is passed in full here, not cut to its year as in DocumentWhere, so six
    // characters narrow the search to one month. Review and CancelReview cut it themselves.
    QVariantList params;
    const QString where =
        BuildWhere(kind, way, unit, period, nullptr, number, QString(), QString(), QString(), 1, params);
    return LoadSlipSummaries(where, params, nullptr, db);
}

int CYsMoneyRecord::NumberLength(int kind, CKxDatabase* db)
{
    // The stored parameter counts from 3: a value of 2 means five digits and 17 means twenty.
    // Results outside 3 to 20 fall back to 5.
    const int length = GetLedgerParam(kCashierModule, kind + 4, db) + 3;
    return length < 3 || length > 20 ? 5 : length;
}

QString CYsMoneyRecord::NextNumber(const QString* unit, int kind, int way, const QString& date, CKxDatabase* db)
{
    // Kind 0 numbers its four ways in one series per unit tree; the others per way over all
    // units, as their numbers are unique there.
    const QString all;
    // The scope has to agree with CountKey, otherwise a proposed number could be refused on
    // saving. An empty `date` drops the year and continues from the largest number of all years.
    QVariantList params;
    const QString where = BuildWhere(kind, kind == 0 ? -1 : way, kind == 0 ? unit : &all, date.left(4), nullptr,
                                     QString(), QString(), QString(), QString(), 1, params);
    // The maximum alone: the engines read it from the top of the (LB,Fs,DH) index, where a
    // count beside it would read every row of the year.
    // Quiet as before: the empty answer tells the caller the number could not be read.
    QSqlQuery q;
    if (!db->OpenQuery(q, db->TranslateSql(QStringLiteral("Select Max(DH) From YsMoney") + where), BoundValues(params),
                       false))
        return QString();
    // Max(DH) compares texts, which equals numeric order only while the numbers have one width:
    // "99" would sort after "100". With no rows the maximum is null and becomes an empty text.
    const QString top = q.next() ? q.value(0).toString().trimmed() : QString();
    // The first number of a series is stepped from zeros, so length 5 gives "00001". After that
    // the width of the largest stored number is carried on, whatever length is configured.
    const QString start = top.isEmpty() ? QString(NumberLength(kind, db), u'0') : top;
    return StepNumber(start);
}

// ===== Writing ===================================================================================

bool CYsMoneyRecord::InsertRow(const QString& unit, int rn, CKxDatabase* db, int options) const
{
    // The maker is the operator at work, not the record's OPNO[0]. Amounts are rounded to two
    // decimals, so 12.346 is stored as 12.35. LB and Fs are bound as text because their columns
    // are CHAR(1).
    return db->Execute(
        QStringLiteral("Insert Into YsMoney(HDO,DH,T,TT,OPNO0,OPNO1,KTT,Cer,PR,RN,My,Mry,PSD,NT,DSH,LB,Fs,typ,KNO,K0,K1,"
                       "K2,K3,K4,MNO0,MNO1,MNA1) Values(?,?,?,?,?,'','','',0,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"),
        QString(),
        BoundValues({unit, DH, T, TT, KxContext().GetOperatorCode(), rn, std::round(My * 100) / 100, Mry, PSD, NT, DSH,
                     QString::number(LB), QString::number(Fs), typ, KNO, K[0], K[1], K[2], K[3], K[4], MNO[0], MNO[1],
                     MNA1}),
        options, true);
}

int CYsMoneyRecord::CountKey(const QString& unit, CKxDatabase* db) const
{
    // An empty unit means every unit. Kind 0 is counted over all its ways inside the unit's tree,
    // the other kinds per way over all units, just as NextNumber searches. It counts rows and not
    // documents, so a saved document of three lines gives 3.
    const QString all;
    QVariantList params;
    const QString where = BuildWhere(LB, LB == 0 ? -1 : Fs, LB == 0 ? &unit : &all, TT.left(4), nullptr, DH,
                                     QString(), QString(), QString(), 1, params);
    bool ok = false;
    const int n = db->QueryInt(QStringLiteral("Select Count(*) From YsMoney") + where, QString(), BoundValues(params), &ok);
    return ok ? n : -1;
}

bool CYsMoneyRecord::WriteLines(const QString& unit, const QList<CYsMoneyRecord>& lines, CKxDatabase* db,
                                QString* message, CVoucherBook* journal)
{
    // Counts the rows actually written, so skipped lines leave no gap in RN. Callers must hold a
    // transaction: a false return can come after some rows are already in, and they then leave
    // without committing.
    int rn = 0;
    for (const CYsMoneyRecord& line : lines) {
        if (std::fabs(line.My) < 0.0001)
            continue;
        // The header comes from this record. Of each line only My and the five K codes are used;
        // other fields set on a line are ignored.
        CYsMoneyRecord row = *this;
        row.My = line.My;
        for (int i = 0; i < 5; ++i)
            row.K[i] = line.K[i];
        if (!row.InsertRow(unit, rn, db, 1))
            return false;
        // The test runs once, right after the first insert, when the document's own row is the
        // only one that may carry the key. A count of 1 is therefore good, 2 or more means the
        // number is taken, and -1 means it could not be read.
        if (rn++ == 0) {
            const int n = CountKey(unit, db);
            if (n != 1) {
                Refuse(message, n < 0 ? db->LastError() : QStringLiteral("该单号已被使用！"));
                return false;
            }
        }
    }
    // FillJournalEntry must have filled the book beforehand. Journal rows already stored under
    // this document go first, so that it is not entered twice. The last four characters of the
    // number are passed on as an integer: "00123" gives 123. If all lines were zero, the journal
    // is left alone and the result is still true.
    if (journal && rn > 0) {
        if (!journal->DeleteDocumentVouchers(unit, TT, LB, JournalWay(LB, Fs), DH)
            || !journal->InsertLine(TextToInt(DH.right(4)), 1, 1, false, 128))
            return false;
    }
    return true;
}

bool CYsMoneyRecord::SaveNewSlip(const QString& unit, const QList<CYsMoneyRecord>& lines, CKxDatabase* db,
                                 QString* message, CVoucherBook* journal)
{
    if (!CheckSlipRights(LB, message))
        return false;
    // WriteLines leaves the commit to this method, so the lines and the journal entry take effect
    // together.
    CKxTransaction tx(db);
    if (!tx.IsActive() || !WriteLines(unit, lines, db, message, journal))
        return false;
    return tx.Commit();
}

bool CYsMoneyRecord::SaveChangedSlip(const QString& unit, const CYsMoneyRecord& old,
                                     const QList<CYsMoneyRecord>& lines, CKxDatabase* db, QString* message,
                                     CVoucherBook* journal)
{
    // A change can move a document from one kind to another, so the operator needs the rights for
    // both.
    if (!CheckSlipRights(LB, message) || !CheckSlipRights(old.LB, message))
        return false;
    // Numbers are unique per way for every kind but 0.
    const bool keyChanged = LB != old.LB || (LB != 0 && Fs != old.Fs) || TT.left(4) != old.TT.left(4) || DH != old.DH;
    CKxTransaction tx(db);
    if (!tx.IsActive())
        return false;
    if (keyChanged) {
        // Here the new rows do not exist yet, so the count must be 0, not 1 as in WriteLines. With
        // an unchanged key the old document would count itself, which is why the test is skipped
        // then. Moving a kind 0 document to another way leaves the key unchanged.
        const int n = CountKey(unit, db);
        if (n != 0) {
            Refuse(message, n < 0 ? db->LastError() : QStringLiteral("该单号已被使用！"));
            return false;
        }
    }
    // The old rows have to go first, or the uniqueness test in WriteLines would count them when
    // the number is kept. DeleteSlip also applies its own conditions, so a document that is
    // reviewed, linked to a voucher or made by someone else cannot be changed either.
    if (!DeleteSlip(unit, old.LB, old.Fs, old.TT.left(4), old.DH, db, message) || !WriteLines(unit, lines, db, message, journal))
        return false;
    return tx.Commit();
}

bool CYsMoneyRecord::DeleteSlip(const QString& unit, int kind, int way, const QString& year, const QString& number,
                                CKxDatabase* db, QString* message)
{
    if (!CheckSlipRights(kind, message))
        return false;
    CKxTransaction tx(db);
    if (!tx.IsActive())
        return false;
    CYsMoneyRecord slip;
    // One row is enough for the checks below, because the header repeats on each line; the record
    // receives the one with the lowest RN.
    const int n = slip.LoadSlipLines(&unit, kind, way, year, number, nullptr, db);
    const auto refuse = [&](const char* format) {
        Refuse(message, FormatString(format, number));
        return false;
    };
    if (n < 0) {
        Refuse(message, db->LastError());
        return false;
    }
    if (n == 0)
        return refuse("单据(%s)已不存在！");
    if (!slip.Cer.isEmpty())
        return refuse("单据(%s)已生成记账凭证！");
    if (!slip.OPNO[1].isEmpty())
        return refuse("单据(%s)已经复核！");
    if (slip.OPNO[0] != KxContext().GetOperatorCode())
        return refuse("单据(%s)制作员不是当前操作员！");
    QVariantList params;
    // Built from the same arguments as the load above, so the rows deleted are those of the
    // document just checked.
    const QString where = DocumentWhere(kind, way, &unit, year, number, params);
    CVoucherBook journal(db, 2);
    // The document and its journal rows disappear together: if either delete fails, the method
    // returns before the commit.
    if (!db->Execute(QStringLiteral("Delete From YsMoney") + where, QString(), BoundValues(params), 1, true)
        || !journal.DeleteDocumentVouchers(unit, year, kind, JournalWay(kind, way), number))
        return false;
    return tx.Commit();
}

bool CYsMoneyRecord::SetVoucherLink(const QString* unit, int kind, int way, const QString& period,
                                    const QString& number, const QString& voucherPeriod, const QString& voucherNumber,
                                    CKxDatabase* db)
{
    // The two Set values must be in the list before DocumentWhere appends its own, since their
    // placeholders come first in the statement. No rights are checked here; that is left to the
    // caller.
    QVariantList params{voucherPeriod, voucherNumber};
    const QString where = DocumentWhere(kind, way, unit, period, number, params);
    return db->Execute(QStringLiteral("Update YsMoney Set KTT=?,Cer=?") + where, QString(), BoundValues(params), 1, true);
}

bool CYsMoneyRecord::Review(const QString* unit, int kind, int way, const QString& period, const QString& number,
                            CKxDatabase* db)
{
    // Takes up the reason for a refusal, which would otherwise go to KxError.
    QString quiet;
    if (!CheckSlipRights(kind, &quiet))
        return false;
    CKxTransaction tx(db);
    if (!tx.IsActive())
        return false;
    CYsMoneyRecord slip;
    // The summary shows a reviewer if one line has one, so a partly marked document counts as
    // reviewed.
    const int n = slip.LoadSlipSummary(unit, kind, way, period.left(4), number, db);
    if (n < 0)
        return false;
    if (n == 0)
        return true;
    if (!slip.OPNO[1].isEmpty())
        return false;
    // The operator's code comes first because the Set placeholder stands before those of the
    // condition.
    QVariantList params{KxContext().GetOperatorCode()};
    const QString where = DocumentWhere(kind, way, unit, period, number, params);
    return db->Execute(QStringLiteral("Update YsMoney Set Opno1=?") + where, QString(), BoundValues(params), 1, true)
           && tx.Commit();
}

bool CYsMoneyRecord::CancelReview(const QString* unit, int kind, int way, const QString& period,
                                  const QString& number, CKxDatabase* db)
{
    QString quiet;
    if (!CheckSlipRights(kind, &quiet))
        return false;
    CKxTransaction tx(db);
    if (!tx.IsActive())
        return false;
    CYsMoneyRecord slip;
    const int n = slip.LoadSlipSummary(unit, kind, way, period.left(4), number, db);
    if (n < 0)
        return false;
    if (n == 0)
        return true;
    // Only the operator who reviewed the document may take the review back, and only while no
    // voucher period is linked to it.
    if (slip.OPNO[1] != KxContext().GetOperatorCode() || !slip.KTT.isEmpty())
        return false;
    // The month is compared only for documents of the year in m_nPY. With TT "202403" the month is
    // 3, so an MM of 3 or more refuses and 2 allows it. An MM that cannot be read refuses as well.
    if (slip.TT.left(4).toInt() == GetAppEnvironment().m_nPY) {
        bool ok = false;
        const int closed = db->QueryInt(QStringLiteral("Select MM From SysTab"), QString(), QVariantList(), &ok);
        if (!ok || slip.TT.mid(4, 2).toInt() <= closed)
            return false;
    }
    QVariantList params;
    const QString where = DocumentWhere(kind, way, unit, period, number, params);
    return db->Execute(QStringLiteral("Update YsMoney Set Opno1=''") + where, QString(), BoundValues(params), 1, true)
           && tx.Commit();
}

// ===== Transfer deposit slips ====================================================================

bool CYsMoneyRecord::MakeTransferDepositSlip(CKxDatabase* db, const QString& unit)
{
    // Kept aside because DH is overwritten below, while the cheque's number has to go into PSD.
    const QString cheque = DH;
    // Read before any field changes, so a failure leaves the cheque in the record intact. The
    // empty date makes the number follow the largest one of all years. Nothing is saved here; the
    // caller writes the slip.
    const QString next = NextNumber(&unit, 4, 0, QString(), db);
    if (next.isEmpty())
        return false;
    LB = 4;
    Fs = 0;
    std::swap(MNO[0], MNO[1]);
    // The leading line feed makes field 0 empty, which puts the cheque number in field 3 and the
    // closing "1" in field 4. FindTransferDepositSlip reads exactly these two positions.
    PSD = QStringLiteral("\n转账支票\n1\n") + cheque + QStringLiteral("\n1");
    DH = next;
    return true;
}

bool CYsMoneyRecord::FindTransferDepositSlip(CKxDatabase* db, const QString& unit)
{
    QVariantList params;
    // The accounts are passed in reverse because the slip stores them exchanged. The full T of the
    // cheque serves as the period, so only slips with a matching date are considered.
    const QString where =
        BuildWhere(4, 0, &unit, T, nullptr, QString(), MNO[1], MNO[0], QString(), 1, params);
    QList<CYsMoneyRecord> rows;
    // A separate record does the reading: loading into this one would overwrite the cheque number
    // and accounts still to be compared.
    CYsMoneyRecord reader;
    if (reader.LoadRows(where, params, QString(), &rows, db) <= 0)
        return false;
    const QChar lf(u'\n');
    for (const CYsMoneyRecord& row : rows) {
        const QString number = GetDelimitedField(row.PSD, 3, lf).trimmed();
        if (GetDelimitedField(row.PSD, 4, lf).trimmed() != QStringLiteral("1"))
            continue;
        // The numeric comparison lets "123" match "00123", so slips are still found after the
        // number length has changed. An empty field is excluded because it would convert to 0.
        if (number == DH || (!number.isEmpty() && number.toLongLong() == DH.toLongLong())) {
            *this = row;
            return true;
        }
    }
    return false;
}

// ===== Other =====================================================================================

int CYsMoneyRecord::GetDirection() const
{
    // FillJournalEntry stores the result as the line's F. Kind 2 is the only one where the way
    // matters: way 0 gives 1, its other ways give -1.
    if ((LB == 2 && Fs == 0) || LB == 3 || LB == 4 || LB == 6)
        return 1;
    return -1;
}

QString CYsMoneyRecord::JournalNumber() const
{
    // Kind 4, way 0 and number "00012" give "4000012". SetYsMoneyNumberLength relies on kind and
    // way taking exactly the first two characters.
    return QString::number(LB) + QString::number(JournalWay(LB, Fs)) + DH;
}

bool CYsMoneyRecord::FillJournalEntry(const QString& unit, const QString& account, CVoucherBook& book) const
{
    // Tested before anything is cleared, so a refused call leaves the book as it was.
    if (account.isEmpty())
        return false;
    // Header, line and both lists are emptied so that nothing of an entry held earlier gets into
    // this one.
    book.m_header.Clear();
    book.m_line.Clear();
    book.m_headers.clear();
    book.m_lines.clear();
    CVoucherHeader& h = book.m_header;
    h.HDO = unit;
    h.T = T;
    h.TT = TT;
    h.CER.clear();
    // A loaded document keeps its maker; a new one, which has none yet, gets the current operator.
    h.OPP = OPNO[0].isEmpty() ? KxContext().GetOperatorCode() : OPNO[0];
    h.OPN = OPNO[1];
    h.OPC = h.OPP;
    h.DH = JournalNumber();
    h.PN = 0;
    // The marks by which the journal finds the rows of cashier documents again.
    h.LY = 1;
    h.MK = 4;
    h.bz = 1;
    CVoucherLine& l = book.m_line;
    l.KNO = account;
    l.MRY = Mry;
    l.F = GetDirection();
    // A document has a single journal line, so My must hold its total and not the amount of one
    // line. LoadSlipTotal leaves the record in that state.
    l.MY = My;
    l.OPNO = h.OPP;
    l.DZ = 3;
    l.YE = 1;
    l.JC = 0;
    return true;
}

QString CYsMoneyRecord::GetDisplayNumber() const
{
    // Only kinds 1 and 2 show their way, as the first character of its name in front of the
    // number; without a name the plain number is shown.
    if (LB == 0 || LB >= 3)
        return DH;
    const QString name = GetWayName(LB, Fs);
    return name.isEmpty() ? DH : name.left(1) + DH;
}

bool CYsMoneyRecord::ParseDisplayNumber(int kind, int* way, QString& text)
{
    // Overwrites the record's kind and way to find out whether numbers of this kind carry a way
    // character. If the display form equals DH they do not, and the text is accepted unchanged
    // with way 0.
    LB = kind;
    Fs = 0;
    if (way)
        *way = 0;
    if (GetDisplayNumber() == DH)
        return true;
    QList<int> codes;
    QStringList names;
    GetWayList(kind, &codes, &names);
    for (int i = 0; i < names.size(); ++i) {
        // The first character selects the way and is then removed, leaving the stored form of the
        // number in `text`. The way found goes out through `way` alone; the record's Fs stays 0.
        if (!text.isEmpty() && text.at(0) == names[i].at(0)) {
            text.remove(0, 1);
            if (way)
                *way = codes[i];
            return true;
        }
    }
    // An unknown first character, or an empty text, clears the input and reports way -1.
    text.clear();
    if (way)
        *way = -1;
    return false;
}

// ===== Table and number length ===================================================================

bool UpgradeYsMoneyTable(CKxDatabase* db, const QString& table)
{
    bool ok = false;
    const bool exists = db->TableExists(table, &ok);
    if (!ok)
        return false;
    // Both index statements name YsMoney itself, so a table under another name is created and
    // upgraded without them.
    const bool isSlips = table.compare(QStringLiteral("YsMoney"), Qt::CaseInsensitive) == 0;
    // Numbers are unique per kind and way over every unit: the number check and the next
    // number read them without a unit, which the first index cannot serve.
    const QString numberIndex = QStringLiteral("CREATE INDEX YsMoney1 ON YsMoney(LB,Fs,DH)");
    if (!exists) {
        const QString columns =
            QStringLiteral("(HDO CHAR(14),LB CHAR(1),Fs CHAR(1),DH CHAR(20),T CHAR(8),TT CHAR(6),RN Long,Mry CHAR(100),"
                           "PSD CHAR(40),NT CHAR(255),DSH CHAR(255),typ Long,KNO CHAR(30),K0 CHAR(30),K1 CHAR(30),"
                           "K2 CHAR(30),K3 CHAR(30),K4 CHAR(30),My Double,MNO0 CHAR(10),MNO1 CHAR(10),MNA1 CHAR(100),"
                           "OPNO0 CHAR(3),OPNO1 CHAR(3),KTT CHAR(6),CER CHAR(11),PR Long)");
        QString server = columns;
        // The plain text replacement works because no column name contains "Long" or "Double"; a
        // new column must keep to that.
        server.replace(QStringLiteral("Long"), QStringLiteral("INT")).replace(QStringLiteral("Double"),
                                                                              QStringLiteral("Numeric(18,2)"));
        CKxTransaction tx(db);
        if (!tx.IsActive() || !db->Execute(QStringLiteral("Create Table ") + table + columns,
                                           QStringLiteral("Create Table ") + table + server))
            return false;
        if (isSlips
            && (!db->Execute(QStringLiteral("CREATE INDEX YsMoney ON YsMoney(HDO,LB,Fs,DH)")) || !db->Execute(numberIndex)))
            return false;
        return tx.Commit();
    }
    const auto has = [&](const char* column) { return db->ColumnExists(table, QString::fromLatin1(column)); };
    // Adding a column and filling it belong in one step. The column's presence is what marks a
    // step as done, so if it were committed without its values, the next run would skip the
    // filling. Steps already committed are kept when a later one fails.
    const auto step = [&](const std::function<bool()>& body) {
        CKxTransaction tx(db);
        return tx.IsActive() && body() && tx.Commit();
    };
    const auto run = [&](const QString& sql) { return db->Execute(sql); };
    const QString alter = QStringLiteral("Alter Table ") + table + QStringLiteral(" Add ");
    const QString update = QStringLiteral("Update ") + table + QStringLiteral(" Set ");
    if (!has("HDO") && !step([&] { return run(alter + QStringLiteral("HDO CHAR(14)")) && run(update + QStringLiteral("HDO=''")); }))
        return false;
    // Moves KNO0 to KNO4 into K0 to K4 by adding, copying and dropping. This has to come before
    // the `added` list below, which would otherwise create empty K columns and make the Add here
    // fail.
    for (int i = 0; i < 5; ++i) {
        const QString old = QStringLiteral("KNO") + QString::number(i);
        const QString k = QStringLiteral("K") + QString::number(i);
        if (db->ColumnExists(table, old)
            && !step([&] {
                   return run(alter + k + QStringLiteral(" CHAR(30)")) && run(update + k + u'=' + old)
                          && run(QStringLiteral("Alter Table ") + table + QStringLiteral(" Drop Column ") + old);
               }))
            return false;
    }
    int count = 0;
    bool read = false;
    const QString maxTT = db->QueryStringAndCount(QStringLiteral("max(TT) From ") + table, QString(),
                                                  QVariantList(), &count, 255, &read)
                              .trimmed();
    if (!read)
        return false;
    // A two-character period holds the month alone. The columns are widened first, then the year
    // is put in front: with 2024, "03" becomes "202403". Afterwards the length is 6, so the step
    // does not run twice. Empty KTT values stay empty, as they mean that no voucher is linked.
    if (maxTT.size() == 2) {
        const QString year = KxSqlLiteral(QString::number(GetAppEnvironment().m_nPY), db);
        if (!step([&] {
                return db->ChangeColumnWidth(table, QStringLiteral("TT"), 6)
                       && db->ChangeColumnWidth(table, QStringLiteral("KTT"), 6)
                       && run(update + QStringLiteral("TT=") + year + QStringLiteral("+TT"))
                       && run(update + QStringLiteral("KTT=") + year + QStringLiteral("+KTT Where KTT<>''"));
            }))
            return false;
    }
    if (!has("typ") && !step([&] { return run(alter + QStringLiteral("typ Long")) && run(update + QStringLiteral("typ=1")); }))
        return false;
    // LB stands for the whole group: MNA1, NT and the wider DH come in the same step, so one test
    // covers them all.
    if (!has("LB")
        && !step([&] {
               return run(alter + QStringLiteral("LB Char(1)")) && run(alter + QStringLiteral("MNA1 CHAR(100)"))
                      && run(alter + QStringLiteral("NT CHAR(255)"))
                      && run(update + QStringLiteral("LB='0',MNA1='',NT=''"))
                      && db->ChangeColumnWidth(table, QStringLiteral("DH"), 20);
           }))
        return false;
    if (!has("PSD") && !step([&] { return run(alter + QStringLiteral("PSD Char(20)")) && run(update + QStringLiteral("PSD=''")); }))
        return false;
    if (!has("DSH") && !step([&] { return run(alter + QStringLiteral("DSH Char(255)")) && run(update + QStringLiteral("DSH=''")); }))
        return false;
    // Also catches the PSD column just added above with 20 characters.
    int width = 0;
    if (db->ColumnExists(table, QStringLiteral("PSD"), &width) && width > 0 && width < 40
        && !step([&] { return db->ChangeColumnWidth(table, QStringLiteral("PSD"), 40); }))
        return false;
    // Columns a save writes that the oldest layout lacks: the way (its slips were all of the
    // first way) and the account codes it did not carry.
    const struct
    {
        const char* column;
        const char* type;
        // Inserted into the Update as SQL text, so the quotes are part of the value.
        const char* value;
    } added[] = {{"Fs", " CHAR(1)", "'0'"},  {"KNO", " CHAR(30)", "''"}, {"K0", " CHAR(30)", "''"},
                 {"K1", " CHAR(30)", "''"},  {"K2", " CHAR(30)", "''"},  {"K3", " CHAR(30)", "''"},
                 {"K4", " CHAR(30)", "''"}};
    for (const auto& a : added) {
        const QString column = QString::fromLatin1(a.column);
        if (!has(a.column)
            && !step([&] {
                   return run(alter + column + QString::fromLatin1(a.type))
                          && run(update + column + u'=' + QString::fromLatin1(a.value));
               }))
            return false;
    }
    if (!isSlips)
        return true;
    // Looked up first: the statement would lock the table against writers at every opening.
    bool listed = false;
    const bool indexed = db->IndexExists(table, QStringLiteral("YsMoney1"), &listed);
    // If the index lookup itself fails, the result is false and no index is created.
    return listed && (indexed || step([&] { return run(numberIndex); }));
}

bool SetYsMoneyNumberLength(CKxDatabase* db, int kind, int digits, QString* message)
{
    const QString caption = GetSlipTypeName(kind, -1) + QStringLiteral("票据号长度");
    const auto refuse = [&](const QString& text) {
        if (message)
            *message = text;
        return false;
    };
    if (digits < 3 || digits > 20)
        return refuse(caption + QStringLiteral("长度应设置在3～20位之间！"));
    if (kind < 0 || kind >= kSlipKindCount)
        return refuse(QStringLiteral("单据类型不正确！"));
    if (!RequireRight(kCashierModule, QStringLiteral("05"), message))
        return false;
    const QVariantList kindParam{QString::number(kind)};
    bool ok = false;
    int count = 0;
    // The largest text over all ways, years and units of the kind. It serves as the sample for the
    // present width, and an empty result means there are no numbers to convert.
    const QString max = db->QueryStringAndCount(QStringLiteral("Max(DH) From YsMoney Where LB=?"), QString(),
                                                kindParam, &count, 255, &ok)
                            .trimmed();
    if (!ok)
        return refuse(db->LastError());
    const bool rows = !max.isEmpty();
    const int current = rows ? int(max.size()) : CYsMoneyRecord::NumberLength(kind, db);
    if (rows) {
        // Counts the digits left after the leading zeros: "00123" has 3, so a length of 3 is
        // accepted and 2 is refused. Shortening thus removes zeros only.
        int significant = int(max.size());
        for (QChar c : max) {
            if (c != u'0')
                break;
            --significant;
        }
        if (digits < significant)
            return refuse(FormatString("根据目前已有的%s，长度至少也要设置成%d位！", GetSlipTypeName(kind, -1),
                                       significant));
    }
    // Equal lengths need no rewriting, so the call succeeds without opening a transaction.
    if (digits == current)
        return true;
    CVoucherBook book(db, 2);
    QString slips;
    QString journal;
    if (digits > current) {
        // Going from 5 to 7 digits puts "00" in front of the slip number. In the journal number
        // the zeros go in behind the two characters of kind and way: "4000012" becomes
        // "400000012".
        const QString zeros = KxSqlLiteral(QString(digits - current, u'0'), db);
        slips = zeros + QStringLiteral("+DH");
        journal = QStringLiteral("Left(DH,2)+") + zeros + QStringLiteral("+Mid(DH,3,20)");
    } else {
        // Going from 5 to 3 digits keeps the slip number from character 3, so "00123" becomes
        // "123". The journal number keeps its first two characters and continues from character 5,
        // so "4000123" becomes "40123".
        slips = QStringLiteral("Mid(DH,") + QString::number(current - digits + 1) + QStringLiteral(",20)");
        journal = QStringLiteral("Left(DH,2)+Mid(DH,") + QString::number(current - digits + 3) + QStringLiteral(",20)");
    }
    CKxTransaction tx(db);
    if (!tx.IsActive())
        return refuse(db->LastError());
    // Slips and journal must change together, since the journal rows are found by a number built
    // from the slip's. LY 1 and MK 4 are the marks set by FillJournalEntry, and the leading kind
    // digit limits the update to this kind.
    if (!db->Execute(QStringLiteral("Update YsMoney Set DH=") + slips + QStringLiteral(" Where LB=? And DH<>''"),
                     QString(), kindParam, 1, true)
        || !db->Execute(QStringLiteral("Update ") + book.GetLineTable(false) + QStringLiteral(" Set DH=") + journal
                            + QStringLiteral(" Where LY='1' And MK='4' And DH<>'' And DH Like ")
                            + KxLikePrefix(QString::number(kind), db),
                        QString(), QVariantList(), 1, true))
        return refuse(db->LastError());
    // The parameter read by NumberLength is not written here. Later numbers still follow the new
    // width, because NextNumber continues from the largest stored one.
    return tx.Commit() || refuse(db->LastError());
}
