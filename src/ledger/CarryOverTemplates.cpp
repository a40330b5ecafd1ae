// Transfer templates and carry-over flags: the records, their texts and the engine's reads and
// writes of AUTDIR, AUTCER and CWBZ. Every write holds the data file's write lock (unless the
// caller holds it) and runs in one transaction with what it implies: a renumbered template
// takes its lines along, a renumbered flag moves the flag of templates and vouchers, and a
// key that turns out twice after the write undoes it.

#include "CarryOver.h"
#include "VoucherBook.h"

#include "KxDatabase.h"
#include "KxNumber.h"
#include "KxPrompt.h"
#include "KxRecordset.h"
#include "CwPrj.h"
#include "KxRights.h"
#include "KxSqlText.h"
#include "KxUnitServices.h"
#include "KxText.h"
#include "KxTransaction.h"

namespace {

// The code fields bz, lb, usetime and ph and the flag numbers are bound as text, so every write
// and every comparison goes through this one unpadded form: 7 becomes "7", not "07".
QString Digit(int v) { return QString::number(v); }

// Applied to a template line's F both when it is read and when it is written, so a stored 5 comes
// back as 1 and a -3 is saved as -1; 0 stays 0.
int Sign(int v) { return v > 0 ? 1 : (v < 0 ? -1 : 0); }

// Holds the write lock for the scope unless the caller already holds it.
class CWriteLockScope
{
public:
    CWriteLockScope(CKxDatabase* db, const QString& table, const QString& operation)
        : m_db(db), m_taken(!db->HoldsWriteLock())
    {
        // A lock the caller already holds skips the call and counts as success. A refused lock
        // resets m_taken, or the destructor would release a lock this scope never got.
        m_ok = !m_taken || db->LockExclusiveWrite(table, operation);
        if (!m_ok)
            m_taken = false;
    }
    // The write methods declare this scope before their transaction, so on every return the
    // transaction object is destroyed first and the lock is released after it.
    ~CWriteLockScope()
    {
        if (m_taken)
            m_db->UnlockExclusiveWrite();
    }
    // Also true when the lock belongs to the caller, so it answers whether writing may go on, not
    // who must unlock.
    bool IsHeld() const { return m_ok; }

private:
    CKxDatabase* m_db;
    bool m_taken;
    bool m_ok;
};

// The text goes either to the caller's string or, with a null pointer, to a message box, never to
// both. The result is always false.
bool Report(const QString& text, QString* message)
{
    if (message)
        *message = text;
    else
        KxMessageBox(text, MB_OK | MB_ICONHAND);
    return false;
}

constexpr int kLedgerModule = 1;

} // namespace

void CTransferTemplate::Clear()
{
    N = 1;
    NA.clear();
    cls.clear();
    bz = lb = usetime = ph = 0;
}

// F starts at 1, a direction that Sign leaves as it is, so a line nobody touched is still stored
// with a definite side.
void CTransferTemplateLine::Clear()
{
    RN = 1;
    F = 1;
    MRY.clear();
    KNO.clear();
    MNO.clear();
    for (QString& f : FML)
        f.clear();
}

void CCarryOverFlag::Clear()
{
    RN = 0;
    NA.clear();
    NT.clear();
}

// A value outside 0 to 2 gives a null string, so a row with an unknown code shows blank instead of
// a wrong kind. The two functions below keep the same rule.
QString GetTemplateKindText(int kind)
{
    switch (kind) {
    case 0: return QStringLiteral("余额结转");
    case 1: return QStringLiteral("固定模式分录");
    case 2: return QStringLiteral("公式取数分录");
    default: return QString();
    }
}

QString GetTemplateTimeText(int timing)
{
    switch (timing) {
    case 0: return QStringLiteral("平时");
    case 1: return QStringLiteral("月末");
    case 2: return QStringLiteral("年末");
    default: return QString();
    }
}

QString GetTemplateBasisText(int basis)
{
    switch (basis) {
    case 0: return QStringLiteral("不需要");
    case 1: return QStringLiteral("以借方数为准");
    case 2: return QStringLiteral("以贷方数为准");
    default: return QString();
    }
}

// ----- Templates -------------------------------------------------------------------------------

int CLedgerBookContext::LoadTransferTemplatesWhere(const QString& where, const QString& order,
                                                   QList<CTransferTemplate>& templates, const QVariantList& params,
                                                   bool* ok)
{
    templates.clear();
    // The three counts are the integer, double and text columns of the select list, and each
    // getter counts from 0 within its own type. N is therefore GetInt(0) while NA is GetString(0);
    // a new column means a new count and shifts the indexes after it.
    CKxRecordset rs(1, 0, 6, m_db);
    // The condition and order texts become part of the statement itself; only the values travel in
    // params, in the order of their markers.
    const bool opened = rs.Open(QStringLiteral("Select N,RTrim(NA),RTrim(bz),RTrim(lb),RTrim(usetime),RTrim(ph),"
                                               "RTrim(cls) From AutDir ")
                                    + where + u' ' + order,
                                QString(), BoundValues(params));
    // Zero is returned both for a failed query and for no matching rows, so a caller that must
    // tell them apart has to pass ok.
    if (ok)
        *ok = opened;
    if (!opened)
        return 0;
    for (; !rs.IsEOF(); rs.MoveNext()) {
        CTransferTemplate t;
        t.N = rs.GetInt(0);
        t.NA = rs.GetString(0);
        t.bz = TextToInt(rs.GetString(1).trimmed());
        t.lb = TextToInt(rs.GetString(2).trimmed());
        t.usetime = TextToInt(rs.GetString(3).trimmed());
        t.ph = TextToInt(rs.GetString(4).trimmed());
        t.cls = rs.GetString(5);
        templates.append(t);
    }
    return int(templates.size());
}

int CLedgerBookContext::LoadTransferTemplates(QList<CTransferTemplate>& templates)
{
    return LoadTransferTemplatesWhere(QString(), QStringLiteral("Order By N"), templates);
}

int CLedgerBookContext::LoadTransferTemplate(int n, CTransferTemplate& record)
{
    // Clearing first means an unknown number leaves the defaults behind, including N = 1, so the
    // return value has to be tested before the record is used.
    record.Clear();
    QList<CTransferTemplate> found;
    if (LoadTransferTemplatesWhere(QStringLiteral("Where N=?"), QString(), found, {n}) == 0)
        return 0;
    record = found.first();
    return 1;
}

// Gives the highest number in use, not the count: templates 1, 2 and 7 give 7.
int CLedgerBookContext::GetLastTemplateNumber(bool* ok)
{
    return m_db->QueryInt(QStringLiteral("Select Max(N) From AutDir"), QString(), QVariantList(), ok);
}

// Insert and update share one sequence: right, lock, transaction, row, duplicate check, lines,
// commit. Each early return leaves the transaction uncommitted, which is what undoes a half-done
// write, so a new step belongs before Commit.
bool CLedgerBookContext::WriteTransferTemplate(bool isNew, int oldNumber, const CTransferTemplate& t, QString* message)
{
    if (!RequireRight(kLedgerModule, QStringLiteral("15"), message))
        return false;
    CWriteLockScope lock(m_db, QStringLiteral("AUTDIR"),
                         isNew ? QStringLiteral("新置分录模板") : QStringLiteral("修改分录模板"));
    if (!lock.IsHeld())
        return false;
    CKxTransaction tx(m_db);
    if (!tx.IsActive())
        return false;
    // The order matches the column lists of both statements below; the update only adds the old
    // number for its closing condition.
    const QVariantList values{t.N, t.NA, Digit(t.bz), Digit(t.lb), Digit(t.usetime), Digit(t.ph), t.cls};
    bool written;
    if (isNew) {
        written = m_db->Execute(QStringLiteral("Insert Into AutDir(N,NA,bz,lb,usetime,ph,cls) Values(?,?,?,?,?,?,?)"),
                                QString(), BoundValues(values), 1);
    } else {
        QVariantList p = values;
        p.append(oldNumber);
        written = m_db->Execute(QStringLiteral("Update AutDir Set N=?,NA=?,bz=?,lb=?,usetime=?,ph=?,cls=? Where N=?"),
                                QString(), BoundValues(p), 1);
    }
    if (!written)
        return false;
    bool ok = true;
    // Counted after the write, inside the transaction. With templates 3 and 5, renumbering 3 to 5
    // makes the count 2, and the method leaves without committing, before any line has been moved.
    const int count = m_db->QueryInt(QStringLiteral("Select Count(*) From AutDir Where N=?"), QString(), QVariantList{t.N}, &ok);
    if (!ok || count > 1)
        return false;
    // Lines belong to their template through N alone, so without this step a renumbered template
    // would lose them. An unchanged number needs no second statement.
    if (!isNew && oldNumber != t.N
        && !m_db->Execute(QStringLiteral("Update AutCer Set N=? Where N=?"), QString(), QVariantList{t.N, oldNumber}, 128))
        return false;
    return tx.Commit();
}

bool CLedgerBookContext::InsertTransferTemplate(const CTransferTemplate& record, QString* message)
{
    return WriteTransferTemplate(true, record.N, record, message);
}

bool CLedgerBookContext::UpdateTransferTemplate(int oldNumber, const CTransferTemplate& record, QString* message)
{
    return WriteTransferTemplate(false, oldNumber, record, message);
}

bool CLedgerBookContext::DeleteTransferTemplate(int n, QString* message)
{
    if (!RequireRight(kLedgerModule, QStringLiteral("15"), message))
        return false;
    CWriteLockScope lock(m_db, QStringLiteral("AUTDIR"), QStringLiteral("删除分录模板"));
    if (!lock.IsHeld())
        return false;
    CKxTransaction tx(m_db);
    // The chain stops at the first failure and so never reaches Commit. The lines go along with
    // the template because a later template given the same number would otherwise take them over.
    return tx.IsActive() && m_db->Execute(QStringLiteral("Delete From AutDir Where N=?"), QString(), QVariantList{n}, 128)
           && m_db->Execute(QStringLiteral("Delete From AutCer Where N=?"), QString(), QVariantList{n}, 128) && tx.Commit();
}

int CLedgerBookContext::LoadTransferLinesWhere(const QString& where, const QString& order,
                                               QList<CTransferTemplateLine>& lines, const QVariantList& params,
                                               bool* ok)
{
    lines.clear();
    CKxRecordset rs(2, 0, 6, m_db);
    const bool opened = rs.Open(QStringLiteral("Select RN,F,rtrim(MRY),rtrim(KNO),rtrim(MNO),rtrim(FML),"
                                               "rtrim(FMLNU),rtrim(FMLWB) From AutCer ")
                                    + where + u' ' + order,
                                QString(), BoundValues(params));
    if (ok)
        *ok = opened;
    if (!opened)
        return 0;
    for (; !rs.IsEOF(); rs.MoveNext()) {
        CTransferTemplateLine l;
        l.RN = rs.GetInt(0);
        // Only the sign of F matters to the engine, so any other stored size is reduced here
        // before a caller sees it.
        l.F = Sign(rs.GetInt(1));
        l.MRY = rs.GetString(0);
        l.KNO = rs.GetString(1);
        l.MNO = rs.GetString(2);
        // Texts 3, 4 and 5 of the select list are FML, FMLNU and FMLWB; they fill FML[0] to FML[2]
        // in the same order in which WriteTransferLine stores them.
        for (int i = 0; i < 3; ++i)
            l.FML[i] = rs.GetString(3 + i);
        lines.append(l);
    }
    return int(lines.size());
}

int CLedgerBookContext::LoadTransferLines(int n, QList<CTransferTemplateLine>& lines, bool* ok)
{
    return LoadTransferLinesWhere(QStringLiteral("Where N=?"), QStringLiteral("Order By RN"), lines, {n}, ok);
}

int CLedgerBookContext::LoadTransferLine(int n, int rn, CTransferTemplateLine& line)
{
    line.Clear();
    QList<CTransferTemplateLine> found;
    if (LoadTransferLinesWhere(QStringLiteral("Where N=? And RN=?"), QString(), found, {n, rn}) == 0)
        return 0;
    line = found.first();
    return 1;
}

int CLedgerBookContext::GetLastTemplateLine(int n, bool* ok)
{
    return m_db->QueryInt(QStringLiteral("Select Max(RN) From AutCer Where N=?"), QString(), QVariantList{n}, ok);
}

// A line is identified by template number and RN together. An update writes the same n it searches
// by, so it can change the RN of a line but not move it to another template.
bool CLedgerBookContext::WriteTransferLine(bool isNew, int n, int oldLine, const CTransferTemplateLine& l,
                                           QString* message)
{
    if (!RequireRight(kLedgerModule, QStringLiteral("15"), message))
        return false;
    // The lock is requested under AUTDIR although the row lies in AUTCER, the same table name the
    // template writes use.
    CWriteLockScope lock(m_db, QStringLiteral("AUTDIR"), QStringLiteral("修改分录模板"));
    if (!lock.IsHeld())
        return false;
    CKxTransaction tx(m_db);
    if (!tx.IsActive())
        return false;
    // F stands after MNO here, whereas the load selects it second; the order has to follow the two
    // statements below.
    const QVariantList values{n, l.RN, l.MRY, l.KNO, l.MNO, Sign(l.F), l.FML[0], l.FML[1], l.FML[2]};
    bool written;
    if (isNew) {
        written = m_db->Execute(
            QStringLiteral("Insert Into AutCer(N,RN,MRY,KNO,MNO,F,FML,FMLNU,FMLWB) Values(?,?,?,?,?,?,?,?,?)"),
            QString(), BoundValues(values), 1);
    } else {
        QVariantList p = values;
        p << n << oldLine;
        written = m_db->Execute(QStringLiteral("Update AutCer Set N=?,RN=?,MRY=?,KNO=?,MNO=?,F=?,FML=?,FMLNU=?,FMLWB=? "
                                               "Where N=? And RN=?"),
                                QString(), BoundValues(p), 1);
    }
    if (!written)
        return false;
    bool ok = true;
    const int count =
        m_db->QueryInt(QStringLiteral("Select Count(*) From AutCer Where N=? And RN=?"), QString(), QVariantList{n, l.RN}, &ok);
    return ok && count <= 1 && tx.Commit();
}

bool CLedgerBookContext::InsertTransferLine(int n, const CTransferTemplateLine& line, QString* message)
{
    return WriteTransferLine(true, n, line.RN, line, message);
}

bool CLedgerBookContext::UpdateTransferLine(int n, int oldLine, const CTransferTemplateLine& line, QString* message)
{
    return WriteTransferLine(false, n, oldLine, line, message);
}

bool CLedgerBookContext::DeleteTransferLine(int n, int rn, QString* message)
{
    if (!RequireRight(kLedgerModule, QStringLiteral("15"), message))
        return false;
    CWriteLockScope lock(m_db, QStringLiteral("AUTDIR"), QStringLiteral("修改分录模板"));
    return lock.IsHeld()
           && m_db->Execute(QStringLiteral("Delete From AutCer Where N=? And RN=?"), QString(), QVariantList{n, rn}, 128);
}

int CLedgerBookContext::SaveVoucherLinesAsTemplate(int n, QList<CVoucherLine> a, const QList<CVoucherLine>& b)
{
    // Runs from the end so that a removal only shifts lines already looked at.
    for (int i = int(a.size()) - 1; i >= 0; --i) {
        for (const CVoucherLine& d : b) {
            if (a.at(i).KNO == d.KNO) {
                a.removeAt(i);
                // After the removal, index i names another line or lies past the end, so the inner
                // loop must not compare it again.
                break;
            }
        }
    }
    a += b;
    for (int j = 0; j < a.size(); ++j) {
        // Only summary, direction and key are taken over; amounts are not. Each insert does its
        // own duplicate check, so a number already stored under n is refused rather than replaced.
        CTransferTemplateLine t;
        t.RN = j + 1;
        t.MRY = a.at(j).MRY;
        t.F = a.at(j).F;
        t.KNO = a.at(j).GetKeyText();
        // A refused line leaves the others written, as the window expects of this save.
        (void)InsertTransferLine(n, t, nullptr);
    }
    return 1;
}

// Builds one line for every combination of auxiliary values the account can take, narrowed by
// those the template line names. Returns the number of lines, or 0 when a query fails or a group
// in use has no value.
int CLedgerBookContext::ListAuxColumnValues(const CCwPrj& account, const CTransferTemplateLine& templateLine,
                                            QList<CVoucherLine>& lines)
{
    lines.clear();
    CVoucherLine line;
    line.KNO = account.CodeValue();
    // F serves as a set of bits here, not as a direction: with properties of 0 or 1, quantity
    // alone gives 1, foreign currency alone 2 and both 3.
    line.F = account.GetProperty(CCwPrj::P_QUANTITY) + 2 * account.GetProperty(CCwPrj::P_FOREIGN);
    if (account.GetAuxGroupCount() == 0) {
        lines.append(line);
        return 1;
    }
    // Field 0 is skipped and fields 1 to 5 belong to K0 to K4. Missing trailing fields read as
    // empty through value(), which means no narrowing.
    const QStringList fields = templateLine.KNO.split(u'\\');
    QStringList values[5];
    for (int i = 0; i < 5; ++i) {
        const int group = account.GetAuxGroup(i);
        if (group < 0) {
            // An unused column still needs one empty entry, since an empty list would leave no
            // combinations at all.
            values[i].append(QString());
            continue;
        }
        const QString column = QStringLiteral("K") + QString::number(i);
        // Values are found by the group number they begin with, and a value named by the template
        // must match as a prefix too. The account is not part of the condition.
        QString where = column + QStringLiteral(" Like ") + KxLikePrefix(QString::number(group), m_db);
        const QString own = fields.value(i + 1).trimmed();
        if (!own.isEmpty())
            where += QStringLiteral(" And ") + column + QStringLiteral(" Like ") + KxLikePrefix(own, m_db);
        where += AppendUnitCondition(2, nullptr) + QStringLiteral(" Order By 1");
        QStringList lists[1];
        bool ok = true;
        m_db->QueryStringColumns(QStringLiteral("Select distinct rtrim(") + column + QStringLiteral(") From CwBook1 Where ")
                                     + where,
                                 QString(), QVariantList(), lists, 1, &ok);
        if (!ok)
            return 0;
        values[i] = lists[0];
        // With nothing found in the book, the template's own value stands in if its first digit is
        // the group: for group 2, "2001" is accepted and "3001" is not. Only the first character
        // is compared.
        if (values[i].isEmpty() && TextToInt(own.left(1)) == group)
            values[i].append(own);
    }
    int idx[5] = {0, 0, 0, 0, 0};
    // One empty list means no combinations, and at(0) below would read past its end.
    for (int i = 0; i < 5; ++i) {
        if (values[i].isEmpty())
            return 0;
    }
    for (;;) {
        CVoucherLine l = line;
        for (int i = 0; i < 5; ++i)
            l.K[i] = values[i].at(idx[i]);
        lines.append(l);
        // Counts up like an odometer with the last column fastest. For list sizes 2, 1, 3, 1, 1
        // the third index runs 0, 1, 2 before the first one steps, giving 6 lines; once every
        // column has wrapped, p reaches -1 and the loop ends.
        int p = 4;
        while (p >= 0 && ++idx[p] >= values[p].size()) {
            idx[p] = 0;
            --p;
        }
        if (p < 0)
            break;
    }
    return int(lines.size());
}

// ----- Carry-over flags ------------------------------------------------------------------------

int CLedgerBookContext::LoadCarryOverFlags(const QString& where, QList<CCarryOverFlag>& flags,
                                           const QVariantList& params)
{
    flags.clear();
    CKxRecordset rs(0, 0, 3, m_db);
    if (!rs.Open(QStringLiteral("Select RTrim(RN),RTrim(NA),RTrim(NT) From CWBZ ") + where + QStringLiteral(" Order by RN"),
                 QString(), BoundValues(params)))
        return 0;
    for (; !rs.IsEOF(); rs.MoveNext()) {
        CCarryOverFlag f;
        f.RN = TextToInt(rs.GetString(0).trimmed());
        f.NA = rs.GetString(1);
        f.NT = rs.GetString(2);
        flags.append(f);
    }
    return int(flags.size());
}

int CLedgerBookContext::LoadCarryOverFlagTable(CCarryOverFlag table[10])
{
    // Each slot gets its own number beforehand, so a flag that is not stored, or a failed load,
    // still leaves a usable entry with empty texts. The result is therefore always 10.
    for (int i = 0; i < 10; ++i) {
        table[i].Clear();
        table[i].RN = i;
    }
    QList<CCarryOverFlag> flags;
    LoadCarryOverFlags(QString(), flags);
    for (const CCarryOverFlag& f : std::as_const(flags)) {
        // The number comes from stored text and indexes a fixed array, so anything outside 0 to 9
        // has to be passed over.
        if (f.RN >= 0 && f.RN <= 9)
            table[f.RN] = f;
    }
    return 10;
}

// Unlike LoadTransferTemplate, this leaves the record untouched when the flag is not found.
int CLedgerBookContext::LoadCarryOverFlag(int flag, CCarryOverFlag& record)
{
    QList<CCarryOverFlag> flags;
    if (LoadCarryOverFlags(QStringLiteral("Where RN=?"), flags, {Digit(flag)}) == 0)
        return 0;
    record = flags.first();
    return 1;
}

// Kind is 0 for insert, 1 for update and 2 for delete, and also picks the operation name, so no
// other value may be passed. Returns 1 only after a successful commit.
int CLedgerBookContext::WriteCarryOverFlag(int kind, int oldNumber, const CCarryOverFlag& f, QString* message)
{
    static const char16_t* const operations[3] = {u"新置凭证结转标志", u"修改凭证结转标志", u"删除凭证结转标志"};
    if (!RequireRight(kLedgerModule, QStringLiteral("16"), message))
        return 0;
    CWriteLockScope lock(m_db, QStringLiteral("CWBZ"), QString::fromUtf16(operations[kind]));
    if (!lock.IsHeld())
        return 0;
    CKxTransaction tx(m_db);
    if (!tx.IsActive())
        return 0;
    // Database failures hand over the engine's error text only when the caller gave a string;
    // unlike Report, this opens no message box.
    const auto failed = [&]() {
        if (message)
            *message = m_db->LastError();
        return 0;
    };
    if (kind == 2) {
        // The row is deleted before its use is checked; a use found afterwards rolls the deletion
        // back.
        if (!m_db->Execute(QStringLiteral("Delete From CWBZ Where RN=?"), QString(), QVariantList{Digit(oldNumber)}, 1))
            return failed();
        bool ok = true;
        QString place;
        // The second count runs only if the first succeeded, so it cannot overwrite a false ok. A
        // failed count may still have set place, which is why ok is tested before place.
        if (m_db->QueryInt(QStringLiteral("Select Count(*) From AutDir Where bz=?"), QString(), QVariantList{Digit(oldNumber)}, &ok)
            != 0)
            place = QStringLiteral("分录模板");
        else if (ok
                 && m_db->QueryInt(QStringLiteral("Select Count(*) From CWDIR1 Where bz=?"), QString(),
                                   {Digit(oldNumber)}, &ok)
                        != 0)
            place = QStringLiteral("记账凭证");
        if (!ok)
            return failed();
        if (!place.isEmpty()) {
            // Rolled back before reporting, because Report may open a message box and the
            // transaction would otherwise stay open until the user closes it.
            tx.Rollback();
            Report(FormatString("此结转标志数已经在＜%s＞中被使用，不能删除！", place), message);
            return 0;
        }
        return tx.Commit() ? 1 : failed();
    }
    const bool written =
        kind == 0 ? m_db->Execute(QStringLiteral("Insert Into CWBZ(RN,NA,NT) Values(?,?,?)"), QString(),
                                  BoundValues({Digit(f.RN), f.NA, f.NT}), 1)
                  : m_db->Execute(QStringLiteral("Update CWBZ Set RN=?,NA=?,NT=? Where RN=?"), QString(),
                                  BoundValues({Digit(f.RN), f.NA, f.NT, Digit(oldNumber)}), 1);
    if (!written)
        return failed();
    bool ok = true;
    const int count = m_db->QueryInt(QStringLiteral("Select Count(*) From CWBZ Where RN=?"), QString(), QVariantList{Digit(f.RN)}, &ok);
    if (!ok)
        return failed();
    // Renumbering flag 3 to an existing 4 gives a count of 2. This must be caught before the
    // references move, since afterwards the vouchers of both flags could not be told apart.
    if (count > 1) {
        tx.Rollback();
        Report(QStringLiteral("结转标志序号重复！"), message);
        return 0;
    }
    if (kind == 1 && oldNumber != f.RN) {
        // Templates and vouchers refer to a flag by its number, so all three tables follow the
        // change in the same transaction: from 3 to 7, every bz of "3" becomes "7". The table name
        // is inserted as text because a marker can only stand for a value.
        for (const char* table : {"AutDir", "CWBOOK1", "CWDIR1"}) {
            if (!m_db->Execute(QStringLiteral("Update %1 Set bz=? Where bz=?").arg(QLatin1String(table)), QString(),
                               {Digit(f.RN), Digit(oldNumber)}, 128))
                return failed();
        }
    }
    return tx.Commit() ? 1 : failed();
}

int CLedgerBookContext::AddCarryOverFlag(const CCarryOverFlag& record, QString* message)
{
    // The old number is not used by an insert; the record's own number merely fills the parameter.
    return WriteCarryOverFlag(0, record.RN, record, message);
}

int CLedgerBookContext::UpdateCarryOverFlag(int oldNumber, const CCarryOverFlag& record, QString* message)
{
    return WriteCarryOverFlag(1, oldNumber, record, message);
}

int CLedgerBookContext::DeleteCarryOverFlag(int number, QString* message)
{
    // The empty record is a filler: the delete branch returns before the record is read.
    return WriteCarryOverFlag(2, number, CCarryOverFlag(), message);
}
