#include "FormDefinition.h"

#include "FormSql.h"
#include "KxContext.h"
#include "KxDatabase.h"
#include "KxNumber.h"
#include "KxRecordset.h"
#include "KxText.h"
#include "KxTransaction.h"
#include "PrintSettings.h"

#include <QSet>

namespace {

constexpr int kNameWidth = 200;
constexpr int kFormulaWidth = 200;
constexpr int kBlockWordsWidth = 100;
constexpr int kNoteNameWidth = 20;
constexpr int kNoteWordsWidth = 200;

const QStringList& FormTables()
{
    static const QStringList tables = {QStringLiteral("KxFormList"), QStringLiteral("KxFormFormula"),
                                       QStringLiteral("KxFormTopWord"), QStringLiteral("KxFormHeadNote")};
    return tables;
}

// "Delete From <table> WHERE nFlag=?" with " And nForm=?" for one form.
bool DeleteFormRows(CKxDatabase* db, const QString& table, int flag, int form)
{
    QString sql = QStringLiteral("Delete From ") + table + QStringLiteral(" WHERE nFlag=?");
    QVariantList params{flag};
    if (form >= 0) {
        sql += QStringLiteral(" And nForm=?");
        params << form;
    }
    return FormExec(db, sql, params);
}

} // namespace

// ===== Record ================================================================================

void CFormDefinition::Clear()
{
    m_pDb = nullptr;
    nFlag = nForm = 0;
    sName.clear();
    nOpen = nTopNum = nPrintFlags = 0;
    aColumns.clear();
    aBlocks.clear();
    aNotes.clear();
}

void CFormDefinition::Bind(CKxDatabase* db, int flag, int form)
{
    m_pDb = db;
    nFlag = flag;
    nForm = form;
}

bool CFormDefinition::operator==(const CFormDefinition& other) const
{
    return nFlag == other.nFlag && nForm == other.nForm && sName == other.sName && nOpen == other.nOpen
           && nTopNum == other.nTopNum && nPrintFlags == other.nPrintFlags && aColumns == other.aColumns
           && aBlocks == other.aBlocks && aNotes == other.aNotes;
}

int CFormDefinition::AddColumn(int type, int fact, int less, int more, const QString& spec)
{
    aColumns.append(CFormItem(type, fact, less, more, spec));
    return int(aColumns.size());
}

int CFormDefinition::AddHeadNote(int tail, int row, int colPecent, int use, int system, const QString& note,
                                 const QString& words)
{
    aNotes.append(CFormHeadNote(tail, row, colPecent, use, system, note, words));
    return int(aNotes.size());
}

QString CFormDefinition::GetStoredName() const
{
    if (nPrintFlags != 0)
        return QString::number(nPrintFlags) + QLatin1Char('\t') + sName;
    return sName;
}

void CFormDefinition::SetStoredName(const QString& stored)
{
    const int tab = stored.indexOf(QLatin1Char('\t'));
    if (tab < 0) {
        nPrintFlags = 0;
        sName = stored;
    } else {
        nPrintFlags = tab == 0 ? 1 : TextToInt(stored.left(tab));
        sName = stored.mid(tab + 1);
    }
    sName = TrimTrailingChars(sName, QStringLiteral(" "));
}

CKxDatabase* CFormDefinition::Database() const
{
    return m_pDb ? m_pDb : KxContext().GetDatabase();
}

// ===== Reading ===============================================================================

int CFormDefinition::QueryFormList(CKxDatabase* db, const QString& where, const QString& order,
                                   const QVariantList& params, QList<int>* flags, QList<int>* forms,
                                   QStringList* names, QList<int>* opens, QList<int>* topNums,
                                   QList<int>* printFlags, bool* ok)
{
    if (!db)
        db = Database();
    sName.clear();
    nOpen = nTopNum = nPrintFlags = 0;
    if (ok)
        *ok = false;
    if (!db)
        return 0;
    CKxRecordset rs(4, 0, 1, db);
    if (!rs.Open(QStringLiteral("SELECT nFlag,nForm,nOpen,nTopNum,RTrim(sFna) FROM KxFormList ") + where
                     + QLatin1Char(' ') + order,
                 QString(), params))
        return 0;
    if (ok)
        *ok = true;
    int count = 0;
    for (; !rs.IsEOF(); rs.MoveNext()) {
        SetStoredName(rs.GetString(0));
        nOpen = rs.GetInt(2);
        nTopNum = rs.GetInt(3);
        if (flags)
            flags->append(rs.GetInt(0));
        if (forms)
            forms->append(rs.GetInt(1));
        if (names)
            names->append(sName);
        if (opens)
            opens->append(nOpen);
        if (topNums)
            topNums->append(nTopNum);
        if (printFlags)
            printFlags->append(nPrintFlags);
        ++count;
    }
    return count;
}

int CFormDefinition::LoadListRow(bool* ok)
{
    return QueryFormList(Database(), QStringLiteral("WHERE nFlag=? AND nForm=?"), QString(), {nFlag, nForm},
                         nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, ok);
}

int CFormDefinition::LoadFormulas(int form, bool* ok)
{
    aColumns.clear();
    if (ok)
        *ok = false;
    CKxRecordset rs(4, 0, 1, Database());
    if (!rs.Open(QStringLiteral("Select nType,nFact,nLess,nMore,Rtrim(sFormula) From KxFormFormula "
                                "Where nFlag=? And nForm=? Order By nCol"),
                 QString(), {nFlag, form >= 0 ? form : nForm}))
        return 0;
    if (ok)
        *ok = true;
    for (; !rs.IsEOF(); rs.MoveNext())
        AddColumn(rs.GetInt(0), rs.GetInt(1), rs.GetInt(2), rs.GetInt(3), rs.GetString(0));
    return int(aColumns.size());
}

int CFormDefinition::LoadHeadingBlocks(int form, bool* ok)
{
    aBlocks.clear();
    if (ok)
        *ok = false;
    CKxRecordset rs(4, 0, 1, Database());
    if (!rs.Open(QStringLiteral("Select nCol1,nRow1,nCol2,nRow2,rtrim(sWords) From KxFormTopWord "
                                "Where nFlag=? And nForm=? Order By nCol1,nRow1"),
                 QString(), {nFlag, form >= 0 ? form : nForm}))
        return 0;
    if (ok)
        *ok = true;
    for (; !rs.IsEOF(); rs.MoveNext())
        aBlocks.append(CFormItem(rs.GetInt(0), rs.GetInt(1), rs.GetInt(2), rs.GetInt(3), rs.GetString(0)));
    return int(aBlocks.size());
}

int CFormDefinition::LoadHeadNotes(bool* ok)
{
    aNotes.clear();
    if (ok)
        *ok = false;
    CKxRecordset rs(5, 0, 2, Database());
    // Header before footer, by line, then by the position digits of nColPecent.
    const QString select = QStringLiteral("Select bIsTail,nRow,nColPecent,bIsUse,bIsSystem,Rtrim(sNote),"
                                          "Rtrim(sWords) From KxFormHeadNote Where nFlag=? And nForm=? Order By "
                                          "bIsTail,nRow,");
    // The server has no Right() of a number: the same two digits by arithmetic.
    if (!rs.Open(select + QStringLiteral("Right(100+nColPecent,2)"), select + QStringLiteral("(100+nColPecent)%100"),
                 {nFlag, nForm}))
        return 0;
    if (ok)
        *ok = true;
    for (; !rs.IsEOF(); rs.MoveNext())
        AddHeadNote(rs.GetInt(0), rs.GetInt(1), rs.GetInt(2), rs.GetInt(3), rs.GetInt(4), rs.GetString(0),
                    rs.GetString(1));
    return int(aNotes.size());
}

bool CFormDefinition::LoadFromDatabase(CKxDatabase* db, int flag, int form, CPrintSettings* settings)
{
    Bind(db, flag, form);
    if (LoadListRow() <= 0) {
        sName.clear();
        nOpen = nTopNum = nPrintFlags = 0;
        return false;
    }
    LoadFormulas();
    LoadHeadingBlocks();
    LoadHeadNotes();
    if (settings) {
        settings->FieldMode = QString::number(form);
        settings->Load(Database(), flag, settings->FieldMode);
    }
    return true;
}

// ===== Writing ===============================================================================

bool CFormDefinition::WriteListRow(CKxDatabase* db)
{
    return DeleteFormRows(db, QStringLiteral("KxFormList"), nFlag, nForm)
           && FormExec(db, QStringLiteral("Insert into KxFormList(nFlag,nForm,sFna,nOpen,nTopNum) Values(?,?,?,?,?)"),
                  {nFlag, nForm, FormText(GetStoredName(), kNameWidth), nOpen, nTopNum});
}

bool CFormDefinition::WriteFormulas(CKxDatabase* db, int form)
{
    if (!DeleteFormRows(db, QStringLiteral("KxFormFormula"), nFlag, form))
        return false;
    for (int i = 0; i < aColumns.size(); ++i) {
        const CFormItem& c = aColumns[i];
        if (!FormExec(db,
                 QStringLiteral("Insert into KxFormFormula(nFlag,nForm,nCol,nType,nFact,nLess,nMore,sFormula) "
                                "Values(?,?,?,?,?,?,?,?)"),
                 {nFlag, form, i, c.nType, c.nFact, c.nLess, c.nMore, FormText(c.sFormula, kFormulaWidth)}))
            return false;
    }
    return true;
}

bool CFormDefinition::WriteHeadingBlocks(CKxDatabase* db, int form)
{
    if (!DeleteFormRows(db, QStringLiteral("KxFormTopWord"), nFlag, form))
        return false;
    for (const CFormItem& b : aBlocks) {
        if (!FormExec(db,
                 QStringLiteral("Insert into KxFormTopWord(nFlag,nForm,nCol1,nRow1,nCol2,nRow2,sWords) "
                                "Values(?,?,?,?,?,?,?)"),
                 {nFlag, form, b.nType, b.nFact, b.nLess, b.nMore, FormText(b.sFormula, kBlockWordsWidth)}))
            return false;
    }
    return true;
}

bool CFormDefinition::WriteHeadNotes(CKxDatabase* db)
{
    if (!DeleteFormRows(db, QStringLiteral("KxFormHeadNote"), nFlag, nForm))
        return false;
    for (const CFormHeadNote& n : aNotes) {
        if (!FormExec(db,
                 QStringLiteral("Insert into KxFormHeadNote(nFlag,nForm,bIsTail,nRow,nColPecent,bIsUse,bIsSystem,"
                                "sNote,sWords) Values(?,?,?,?,?,?,?,?,?)"),
                 {nFlag, nForm, n.bIsTail, n.nRow, n.nColPecent, n.bIsUse, n.bIsSystem,
                  FormText(n.sNote, kNoteNameWidth), FormText(n.sWords, kNoteWordsWidth)}))
            return false;
    }
    return true;
}

bool CFormDefinition::SaveListRow()
{
    CKxDatabase* db = Database();
    CKxTransaction tx(db);
    return tx.IsActive() && WriteListRow(db) && tx.Commit();
}

bool CFormDefinition::SaveFormulas(int form)
{
    CKxDatabase* db = Database();
    CKxTransaction tx(db);
    return tx.IsActive() && WriteFormulas(db, form >= 0 ? form : nForm) && tx.Commit();
}

bool CFormDefinition::SaveHeadingBlocks(int form)
{
    CKxDatabase* db = Database();
    CKxTransaction tx(db);
    return tx.IsActive() && WriteHeadingBlocks(db, form >= 0 ? form : nForm) && tx.Commit();
}

bool CFormDefinition::SaveHeadNotes()
{
    CKxDatabase* db = Database();
    CKxTransaction tx(db);
    return tx.IsActive() && WriteHeadNotes(db) && tx.Commit();
}

bool CFormDefinition::SaveToDatabase(CKxDatabase* db, int flag, int form, bool full, CPrintSettings* settings)
{
    Bind(db, flag, form);
    db = Database();
    CKxTransaction tx(db);
    if (!tx.IsActive())
        return false;
    // The form's rows of the four tables are replaced; the settings of other printers and
    // its parameter rows stay until the form itself is deleted.
    for (const QString& table : FormTables()) {
        if (!DeleteFormRows(db, table, flag, form))
            return false;
    }
    if (!WriteListRow(db))
        return false;
    if (full && !(WriteFormulas(db, form) && WriteHeadingBlocks(db, form) && WriteHeadNotes(db)))
        return false;
    if (settings) {
        settings->FieldMode = QString::number(form);
        if (!settings->Save(db, flag, settings->FieldMode))
            return false;
    }
    return tx.Commit();
}

// ===== Checks ================================================================================

int CFormDefinition::CountNoteRows(int side, bool all) const
{
    int rows = 0;
    for (const CFormHeadNote& n : aNotes) {
        if (n.bIsTail == side && (all || n.bIsUse) && n.nRow + 1 > rows)
            rows = n.nRow + 1;
    }
    return rows;
}

int CFormDefinition::CountShownColumns() const
{
    int count = 0;
    for (const CFormItem& c : aColumns) {
        if (c.nType >= 100)
            ++count;
    }
    return count;
}

bool CFormDefinition::ValidateHeadingBlocks(QString& message) const
{
    message.clear();
    QSet<qint64> cells;
    qint64 total = 0;
    bool duplicate = false;
    for (const CFormItem& b : aBlocks) {
        if (b.Col2() < b.Col1() || b.Row2() < b.Row1()) {
            message = FormatString("栏头单元格定义存在不合适的矩形块\n左上角(%d,%d)，右下角(%d,%d)！", b.Col1(), b.Row1(),
                                   b.Col2(), b.Row2());
            return false;
        }
        for (qint64 c = b.Col1(); c <= b.Col2(); ++c) {
            for (qint64 r = b.Row1(); r <= b.Row2(); ++r) {
                ++total;
                if (!duplicate) {
                    const qint64 key = (c << 32) ^ (r & 0xffffffff);
                    if (cells.contains(key))
                        duplicate = true;
                    else
                        cells.insert(key);
                }
            }
        }
    }
    if (duplicate) {
        message = QStringLiteral("栏头单元格定义存在重复矩形块！");
        return false;
    }
    if (total != qint64(nTopNum) * CountShownColumns()) {
        message = QStringLiteral("栏头单元块未定义完备！");
        return false;
    }
    return true;
}

bool CFormDefinition::HasSameColumns(const CFormDefinition& other) const
{
    for (const CFormItem& c : aColumns) {
        if (!other.aColumns.contains(c))
            return false;
    }
    for (const CFormItem& c : other.aColumns) {
        if (!aColumns.contains(c))
            return false;
    }
    return true;
}

// ===== Stored-form maintenance =================================================================

bool DeleteFormDefinition(int flag, int form, CKxDatabase* db)
{
    if (!db)
        db = KxContext().GetDatabase();
    CKxTransaction tx(db);
    if (!tx.IsActive())
        return false;
    for (const QString& table : FormTables()) {
        if (!DeleteFormRows(db, table, flag, form))
            return false;
    }
    // Print settings of every printer; the widths are stored under the form number too.
    for (const char* table : {"FIELDWIDTH", "KXPAGESET", "KXFONT"}) {
        const QString name = QLatin1String(table);
        if (!db->TableExists(name))
            continue;
        QString sql = QStringLiteral("DELETE FROM ") + name + QStringLiteral(" WHERE nFlag=?");
        QVariantList params{flag};
        if (form >= 0) {
            sql += QStringLiteral(" AND SFIELDMODE=?");
            params << QString::number(form);
        }
        if (!FormExec(db, sql, params))
            return false;
    }
    QString sql = QStringLiteral("Delete From SysCsTab Where Cs=9000 And CsN=?");
    QVariantList params{flag};
    if (form >= 0) {
        sql += QStringLiteral(" And CsNa=?");
        params << QString::number(form);
    }
    if (db->TableExists(QStringLiteral("SysCsTab")) && !FormExec(db, sql, params))
        return false;
    return tx.Commit();
}

bool MoveFormDefinitions(int oldFlag, int newFlag, CKxDatabase* db)
{
    if (!db)
        db = KxContext().GetDatabase();
    CKxTransaction tx(db);
    if (!tx.IsActive())
        return false;
    QStringList tables = FormTables();
    tables << QStringLiteral("FIELDWIDTH") << QStringLiteral("KXPAGESET") << QStringLiteral("KXFONT");
    for (const QString& table : tables) {
        if (!db->TableExists(table))
            continue;
        if (!FormExec(db, QStringLiteral("Update ") + table + QStringLiteral(" Set nFlag=? WHERE nFlag=?"),
                 {newFlag, oldFlag}))
            return false;
    }
    if (db->TableExists(QStringLiteral("SysCsTab"))
        && !FormExec(db, QStringLiteral("Update SysCsTab Set CsN=? Where Cs=9000 And CsN=?"), {newFlag, oldFlag}))
        return false;
    return tx.Commit();
}

bool CreateFormTables(CKxDatabase* db)
{
    static const char* const statements[][2] = {
        {"KxFormList", "CREATE TABLE KxFormList(nFlag Long,nForm Long,sFna Char(200),nOpen Long,nTopNum Long)"},
        {"KxFormFormula", "CREATE TABLE KxFormFormula(nFlag Long,nForm Long,nCol Long,"
                          "nType Long,nFact Long,nLess Long,nMore Long,sFormula Char(200))"},
        {"KxFormTopWord", "CREATE TABLE KxFormTopWord(nFlag Long,nForm Long,"
                          "nCol1 Long,nRow1 Long,nCol2 Long,nRow2 Long,sWords Char(100))"},
        {"KxFormHeadNote", "CREATE TABLE KxFormHeadNote(nFlag Long,nForm Long,bIsTail Long,nRow Long,"
                           "nColPecent Long,bIsUse Long,bIsSystem Long,sNote Char(20),sWords Char(200))"},
    };
    if (!db)
        db = KxContext().GetDatabase();
    bool ok = db != nullptr;
    for (const auto& s : statements) {
        if (!ok)
            break;
        if (db->TableExists(QLatin1String(s[0])))
            continue;
        const QString sql = QLatin1String(s[1]);
        ok = db->Execute(sql, ReplaceAll(sql, QStringLiteral("Long"), QStringLiteral("INT")));
    }
    return ok;
}
