/*
 * Puts a Google Test fixture on top of the database fixture and gives the ledger code a controlled
 * surrounding to run in. Set-up saves the process-wide tab state, operator, unit, modules and
 * voucher context factory, puts the fixture's own in their place and only then creates tables;
 * tear-down gives the saved ones back. Contexts made by the installed factory write to the test
 * database and share one state object, through which a test chooses their answers and reads what
 * they were asked. Tests put accounts in either raw or through the framework's rules, then read
 * them back as records or as joined column text. A test that needs the voucher engine itself
 * switches to full line tables first and writes its lines through that engine.
 */
#pragma once
// The ledger tests' set-up: both ledger descriptors registered in their order, a data file
// with the system tables, the charts and the currencies, the operator "101" holding the rights
// a test gives, and a voucher engine stand-in that keeps minimal voucher tables.

#include "AccountingPeriods.h"
#include "CwDataType.h"
#include "CwPrj.h"
#include "DbFixture.h"
#include "FormDefinition.h"
#include "KxContext.h"
#include "KxDatabase.h"
#include "KxDocTemplate.h"
#include "KxDw.h"
#include "KxLogTask.h"
#include "KxOperaters.h"
#include "KxSqlText.h"
#include "KxTabState.h"
#include "LedgerSeams.h"
#include "LedgerSums.h"
#include "OperatingEnvironment.h"
#include "ScriptedPrompt.h"
#include "SysCsParam.h"
#include "VoucherBook.h"
#include "Wbt.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>

// What the stand-in of the voucher engine answers and what it was asked.
struct FakeBookState
{
    QString unreviewed;     // a finding of the unreviewed-voucher check, empty when it passes
    QString unbalanced;
    QStringList continuityPeriods;
    // One book number per carry-forward call, in call order; carrying book 1 and then book 2
    // leaves "1","2".
    QStringList carried;
    // Makes a year-begin save return false before it has written a row.
    bool failYearBegin = false;
};

// Borrows both the database and the state, so it must not outlive either. What it records lasts
// after the context is gone, because the state belongs to the fixture.
class FakeBookContext final : public ILedgerBookContext
{
public:
    FakeBookContext(CKxDatabase* db, int book, FakeBookState& state) : m_db(db), m_book(book), m_state(state) {}

    // A table that already exists is kept with the columns it has, and the chain stops at the
    // first one that cannot be created. CWBOOKC is made for book 1 alone.
    bool CreateVoucherTables() override
    {
        const QString n = QString::number(m_book);
        return Ensure(QStringLiteral("CWBOOK") + n,
                      QStringLiteral("(HDO Char(14),T Char(8),TT Char(6),CER Char(4),KNO Char(30),K0 Char(30),K1 Char(30),"
                                     "K2 Char(30),K3 Char(30),K4 Char(30),YE Char(1),F Long,MY Double,SL Double,WM Double)"))
            && Ensure(QStringLiteral("CWDIR") + n, QStringLiteral("(HDO Char(14),T Char(8),TT Char(6),CER Char(4))"))
            && (m_book != 1 || Ensure(QStringLiteral("CWBOOKC"), QStringLiteral("(HDO Char(14),KNO Char(30))")));
    }
    bool CreateTemplateTables() override { return true; }
    bool CreateBookCardTable() override { return true; }
    bool InitCarryOverFlags() override { return true; }
    // The clause starts with a space so that it can be appended straight to a statement. Code 1001
    // with auxiliary codes {"", "301"} and unit 01 asks for KNO 1001, K1 301 and HDO 01.
    QString BuildAccountWhere(const QString& code, const QStringList& aux, const QString& unit) override
    {
        QString where = QStringLiteral(" Where KNO=") + KxSqlLiteral(code, m_db);
        // The line tables have K0 to K4 only, so codes past the fifth are ignored.
        for (int i = 0; i < aux.size() && i < 5; ++i) {
            // An empty code sets no condition: rows match whatever that column holds, not just
            // rows where it is blank.
            if (!aux[i].isEmpty())
                where += QStringLiteral(" And K%1=").arg(i) + KxSqlLiteral(aux[i], m_db);
        }
        if (!unit.isEmpty())
            where += QStringLiteral(" And HDO=") + KxSqlLiteral(unit, m_db);
        return where;
    }
    // Adds a row on every call and replaces none, so saving the same account twice leaves two
    // rows. The auxiliary codes are not stored; the K columns of these rows stay null.
    bool SaveYearBeginBalance(const QString& unit, const QString& code, const QStringList&, int direction,
                              double amount, double quantity, double foreignAmount) override
    {
        if (m_state.failYearBegin)
            return false;
        return m_db->Execute(QStringLiteral("Insert Into CWBOOK%1(HDO,T,KNO,YE,F,MY,SL,WM) Values(?,'',?,'0',?,?,?,?)")
                                 .arg(m_book),
                             QString(), {unit, code, direction, amount, quantity, foreignAmount});
    }
    bool FixAccountingModes() override { return true; }
    bool ReportUnreviewed(const QString&, QString* message) override { return Finding(m_state.unreviewed, message); }
    bool CheckNumberContinuity(const QString& period, QString*) override
    {
        // Only notes the period asked about; the check itself passes for any period.
        m_state.continuityPeriods.append(period);
        return true;
    }
    bool FindUnbalancedUnits(const QString&, bool, QString* message) override
    {
        return Finding(m_state.unbalanced, message);
    }
    bool CheckCarryOverTemplates(QString*) override { return true; }
    bool CarryForwardToNewYear(CKxDatabase*, QString*) override
    {
        m_state.carried.append(QString::number(m_book));
        return true;
    }

private:
    bool Ensure(const QString& table, const QString& columns)
    {
        return m_db->TableExists(table) || m_db->Execute(QStringLiteral("Create Table ") + table + columns);
    }
    // An empty text means the check passed, and the message is then left untouched. Otherwise the
    // text is the refusal, copied only when the caller gave somewhere to put it.
    static bool Finding(const QString& text, QString* message)
    {
        if (text.isEmpty())
            return true;
        if (message)
            *message = text;
        return false;
    }

    CKxDatabase* m_db;
    int m_book;
    FakeBookState& m_state;
};

class LedgerTest : public KxDbTest
{
protected:
    void SetUp() override
    {
        KxDbTest::SetUp();
        // A skip or a fatal failure in the base set-up only returns from that function, so it has
        // to be tested here before any global is replaced.
        if (IsSkipped() || HasFatalFailure())
            return;
        m_previousState = SetKxTabState(&m_state);
        m_previousOperator = KxContext().GetOperatorCode();
        m_previousUnit = KxContext().GetUnitCode();
        m_savedModules = KxContext().GetModules();
        // Walks the saved copy, so removing modules does not disturb the loop; tear-down adds them
        // back from the same list.
        for (CKxDataType* m : m_savedModules)
            KxContext().RemoveModule(m);
        KxContext().SetOperator(QStringLiteral("101"), QStringLiteral("管理员"));
        KxContext().SetUnitCode(QString());
        GrantRights({"0101", "0102", "0103", "0105", "0106", "0201", "0202", "0203", "0205"});
        // The lambda holds this fixture and its state, so the previous factory must be back before
        // the fixture is destroyed. A null database means the test's own.
        m_previousFactory = SetLedgerBookContextFactory([this](CKxDatabase* db, int book) {
            return std::make_unique<FakeBookContext>(db ? db : Db(), book, m_book);
        });
        m_prompt = std::make_unique<CScriptedPrompt>();
        KxClearDocTemplates();
        m_zw = std::make_unique<CZwDataType>();
        m_xm = std::make_unique<CXmDataType>();
        m_zw->Register();
        m_xm->Register();
        ASSERT_TRUE(CSysCsParam::EnsureTables(Db()));
        ASSERT_TRUE(CreateLogTables(Db()));
        ASSERT_TRUE(CreateFormTables(Db()));
        // Every data file has its accounting periods (the year-begin rows take their dates).
        ASSERT_TRUE(CAccountingPeriods(Db()).CreateTable());
        ASSERT_TRUE(CKxDw().CreateTable(Db(), 0));
        ASSERT_TRUE(CKxOperaters().CreateTable(Db(), 0));
        ASSERT_TRUE(m_zw->CreateTables(Db()));
        ASSERT_TRUE(m_xm->CreateTables(Db()));
    }
    void TearDown() override
    {
        // Stands outside the block below because only tests that started a summed book have
        // changed the year.
        if (m_restoreYear)
            GetAppEnvironment().m_nPY = m_savedYear;
        if (m_prompt)
            m_prompt->Verify();
        m_prompt.reset();
        // A non-null descriptor shows that set-up got past the base check. Nothing between that
        // check and its creation can return early, so the saved values are all valid here.
        if (m_zw) {
            m_zw.reset();
            m_xm.reset();
            for (CKxDataType* m : KxContext().GetModules())
                KxContext().RemoveModule(m);
            for (CKxDataType* m : m_savedModules)
                KxContext().AddModule(m);
            SetLedgerBookContextFactory(m_previousFactory);
            // The global pointer refers to a member of this fixture and would dangle if it were
            // left in place.
            SetKxTabState(m_previousState);
            // Only the operator's code was saved, so the name is set empty.
            KxContext().SetOperator(m_previousOperator, QString());
            KxContext().SetUnitCode(m_previousUnit);
        }
        KxDbTest::TearDown();
    }

    // Hands over one text with the codes parted by spaces, such as "0101 0102". Call it again with
    // the complete list a test needs, not with additions.
    void GrantRights(std::initializer_list<const char*> codes)
    {
        QStringList list;
        for (const char* c : codes)
            list.append(QString::fromLatin1(c));
        m_state.SetRightsText(list.join(u' '));
    }

    // An assertion that fails in this or another void helper ends the helper only; the calling
    // test runs on unless it checks for the failure.
    void AddUnits(std::initializer_list<std::pair<const char*, const char*>> units)
    {
        for (const auto& [code, name] : units) {
            CKxDw unit;
            unit.CodeValue() = QString::fromUtf8(code);
            const QString c = unit.CodeValue();
            // The parent is the code without its last two characters: 0102 goes under 01, while 01
            // has none.
            unit.ParentValue() = c.size() > 2 ? c.left(c.size() - 2) : QString();
            unit.NameValue() = QString::fromUtf8(name);
            ASSERT_TRUE(unit.InsertRecord(Db(), 0));
        }
        // Read after the last insert, so that the state's unit list comes from the stored table.
        CKxDw().SelectRecords(Db(), 0, QString(), QString(), &m_state.Units());
    }

    // An account: code, name, LB, CK and unit; the parent is the longest stored code that
    // begins it, as the dialogs give it.
    // A book of `year` kept with its period sums: empty line tables of both books, a SysTab row
    // of the year and the environment's year (given back at the end).
    void StartSummedBook(int year)
    {
        InstallLedgerSums();
        for (const char* t : {"CWBOOK1", "CWDIR1", "CWBOOKC", "CWBOOK2", "CWDIR2", "CERCLS"}) {
            if (Db()->TableExists(QString::fromLatin1(t))) {
                ASSERT_TRUE(Db()->DropTables(QString::fromLatin1(t)));
            }
        }
        // A plain create fails if the table exists, so a test can start a summed book only once.
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Create Table SysTab(NA Char(40),AN Char(10),PY Long,MM Long)")));
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into SysTab(NA,AN,PY,MM) Values('','',?,0)"), QString(), {year}));
        COperatingEnvironment& env = GetAppEnvironment();
        m_savedYear = env.m_nPY;
        env.m_nPY = year;
        m_restoreYear = true;
        for (int book : {1, 2}) {
            CLedgerBookContext ctx(Db(), book);
            ASSERT_TRUE(ctx.CreateVoucherTables());
        }
    }
    // One line of voucher "记0001" written through the engine: period (empty for a year-begin
    // row, `ye` 0), account, direction, amount, the first and the fifth auxiliary codes.
    static bool PutLine(CLedgerBookContext& book, int rn, const char* tt, const char* kno, int f, double my, int ye,
                        const char* k0, int jc = 0, const char* k4 = "")
    {
        book.m_header.Clear();
        book.m_header.TT = QString::fromLatin1(tt);
        // The date is the tenth of the period, so "03" gives "0310"; a year-begin row has neither
        // period nor date.
        book.m_header.T = book.m_header.TT.isEmpty() ? QString() : book.m_header.TT + QStringLiteral("10");
        book.m_header.CER = QStringLiteral("记0001");
        book.m_header.MK = 4;
        book.m_line.Clear();
        book.m_line.KNO = QString::fromLatin1(kno);
        book.m_line.K[0] = QString::fromLatin1(k0);
        book.m_line.K[4] = QString::fromLatin1(k4);
        book.m_line.F = f;
        book.m_line.MY = my;
        return book.InsertLine(rn, ye, jc, false);
    }
    // Builds the record in memory only. The parent is not set here, since storing or adding the
    // account writes the one passed there, empty by default.
    static CCwPrj Account(int book, const char* code, const char* name, const char* lb = "", const char* ck = "",
                          const char* unit = "")
    {
        CCwPrj a(book);
        a.CodeValue() = QString::fromUtf8(code);
        a.NameValue() = QString::fromUtf8(name);
        a.Text(CCwPrj::kProperties) = QString::fromUtf8(lb);
        a.Text(CCwPrj::kGroups) = QString::fromUtf8(ck);
        a.UnitValue() = QString::fromUtf8(unit);
        a.Direction() = 1;
        return a;
    }
    // Stored as given, without the chart's rules (a data file's existing state).
    void Store(CCwPrj a, const char* parent = "")
    {
        a.ParentValue() = QString::fromUtf8(parent);
        ASSERT_TRUE(a.InsertRecord(Db(), a.m_nBook)) << a.CodeValue().toStdString();
    }
    // Added through the framework with every rule; the message of a refusal.
    // `firstOfLevel`: the framework asks whether the new level's code length will do.
    QString Add(CCwPrj a, const char* parent = "", bool firstOfLevel = false)
    {
        // Queued before the insert because the question comes up while the insert runs.
        if (firstOfLevel)
            Prompt().ExpectMessage(QStringLiteral("这是本级第一个"), IDYES);
        a.ParentValue() = QString::fromUtf8(parent);
        QString message;
        const int done = a.DoInsert(Db(), a.m_nBook, &message);
        // An empty result means success, so a refusal without words still has to return some text.
        return done ? QString() : (message.isEmpty() ? QStringLiteral("(refused)") : message);
    }
    // `oldCode`: the stored code when the change renumbers the account.
    QString Modify(const CCwPrj& changed, bool firstOfLevel = false, const QString& oldCode = QString())
    {
        if (firstOfLevel)
            Prompt().ExpectMessage(QStringLiteral("这是本级第一个"), IDYES);
        // The old record must be read under the code still in the table. When 100101 becomes
        // 100102, the changed record already holds the new code and the caller passes 100101.
        CCwPrj old = Load(changed.m_nBook, oldCode.isEmpty() ? changed.CodeValue() : oldCode, changed.UnitValue());
        CCwPrj record = changed;
        QString message;
        const int done = record.DoModify(Db(), changed.m_nBook, old, false, &message);
        return done ? QString() : (message.isEmpty() ? QStringLiteral("(refused)") : message);
    }
    // Gives no sign of whether a row was found, so a test should check a field other than the code
    // and unit set here.
    CCwPrj Load(int book, const QString& code, const QString& unit = QString())
    {
        CCwPrj a(book);
        a.CodeValue() = code;
        a.UnitValue() = unit;
        a.SelectWhere(Db(), book, nullptr, false, CKxTab::MATCH_KEY, &unit, 0);
        return a;
    }
    // Takes a query of one column and joins its rows with commas, as in "1001,1002". Without an
    // Order By the order is up to the back end. No rows and a single empty value both give an
    // empty string.
    QString Column(const QString& sql)
    {
        QStringList lists[1];
        Db()->QueryStringColumns(sql, QString(), QVariantList(), lists, 1);
        return lists[0].join(u',');
    }

    CScriptedPrompt& Prompt() { return *m_prompt; }
    CKxTabState& State() { return m_state; }

    FakeBookState m_book;
    std::unique_ptr<CZwDataType> m_zw;
    std::unique_ptr<CXmDataType> m_xm;

private:
    int m_savedYear = 0;
    // Tells tear-down that the saved year is real, as its initial 0 is not a year to restore.
    bool m_restoreYear = false;
    CKxTabState m_state;
    CKxTabState* m_previousState = nullptr;
    QString m_previousOperator;
    QString m_previousUnit;
    QList<CKxDataType*> m_savedModules;
    KxLedgerBookContextFactory m_previousFactory;
    std::unique_ptr<CScriptedPrompt> m_prompt;
};
