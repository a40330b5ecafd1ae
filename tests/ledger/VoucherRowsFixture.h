/*
 * Gives the ledger tests a prepared database and a known process-wide environment. SetUp runs
 * first: it rebuilds the tables, points the global year, month and book folder at the test's own
 * values and fills the chart. Tests then write stored rows with Row, Dir and Voucher, which go
 * round the voucher engine's checks, or build unsaved lines with MakeLine and hand them to the
 * engine. TearDown puts the globals back and unregisters the reference module, so a derived
 * fixture that overrides it has to call it.
 */
#pragma once
// A ledger data file of 2008 with the real voucher engine's tables, a small chart (levels
// 4-2-2, an account with auxiliary groups 3 and 5), two voucher categories and rows written
// straight into the line and directory tables as a stored book holds them.

#include "AccountingPeriods.h"
#include "KxDw.h"
#include "KxTabArray.h"
#include "LedgerFixture.h"
#include "OperatingEnvironment.h"
#include "VoucherRows.h"

#include <QTemporaryDir>

#include <initializer_list>

// A module that keeps voucher numbers in a table of its own (XREF: period P, number N).
class VoucherReferenceModule final : public CKxDataType
{
public:
    VoucherReferenceModule() { m_nType = 9; }
    void RegisterTemplates() override { m_nType = 9; }
    // The lists run in parallel, one entry in each per table, so the empty caption and conditions
    // are appended too; leaving one out would shift the entries of modules asked later.
    void AddCodeReferences(const QString& key, QStringList& tables, QStringList& columns, QStringList& captions,
                           QStringList& fileConditions, QStringList& serverConditions) override
    {
        // Any other key leaves the lists untouched, which keeps XREF out of unrelated lookups.
        if (key != QStringLiteral("CERDIR_UPDATE_CER_1"))
            return;
        tables.append(QStringLiteral("XREF"));
        columns.append(QStringLiteral("P,N"));
        captions.append(QString());
        fileConditions.append(QString());
        serverConditions.append(QString());
    }
};

// One line-table row as the tests write it.
struct RowSpec
{
    const char* tt;
    const char* t;
    const char* cer;
    const char* kno;
    int f;
    double my;
    // From here on the members have defaults, so a spec may stop after the amount. The tests
    // initialise by position, so a new member belongs at the end.
    const char* mry = "摘要";
    const char* mk = "4";
    const char* ye = "1";
    const char* k0 = "";
    const char* hdo = "";
    const char* dz = "3";
    const char* ly = "0";
    const char* dh = "";
    const char* bz = "0";
};

class VoucherRowsTest : public LedgerTest
{
protected:
    void SetUp() override
    {
        LedgerTest::SetUp();
        // Returning before the globals are saved leaves m_savedKind at -1, which tells TearDown
        // that there is nothing to restore.
        if (IsSkipped() || HasFatalFailure())
            return;
        GrantRights({"0101", "0103", "0105", "0112", "0113", "0138", "0205", "0212", "0213", "0238"});
        for (const char* t : {"CWBOOK1", "CWDIR1", "CWBOOKC", "CWBOOK2", "CWDIR2", "CERCLS", "CWBZ", "AUTDIR", "AUTCER"}) {
            if (Db()->TableExists(QString::fromLatin1(t))) {
                ASSERT_TRUE(Db()->DropTables(QString::fromLatin1(t)));
            }
        }
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Create Table SysTab(PY Long,MM Long)")));
        // With MM at 0 no month is closed; the refusal test sets it to 3 to close March.
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into SysTab(PY,MM) Values(2008,0)")));
        COperatingEnvironment& env = GetAppEnvironment();
        m_savedYear = env.m_nPY;
        m_savedKind = env.m_nKind;
        m_savedMonth = env.m_nMM;
        m_savedBookDir = env.m_strBookDir;
        env.m_nPY = 2008;
        env.m_nMM = 3;
        env.m_nKind = 0;
        // A temporary folder, so a test decides which yearly data files exist beside the book.
        env.m_strBookDir = m_bookDir.path();
        ASSERT_TRUE(CAccountingPeriods(Db(), 1).CreateTable());
        for (int book : {1, 2}) {
            CLedgerBookContext ctx(Db(), book);
            ASSERT_TRUE(ctx.CreateVoucherTables());
            ASSERT_TRUE(ctx.CreateTemplateTables());
            ASSERT_TRUE(ctx.InitCarryOverFlags());
        }
        // 收 is also the beginning of 收款, so a match on the bare prefix would take vouchers of both
        // categories; the renumbering tests depend on this pair.
        for (const char* w : {"记", "收", "收款"})
            ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into CERCLS(CNO,NA) Values(?,?)"), QString(),
                                      {QString::fromUtf8(w), QString::fromUtf8(w)}));
        // Parents are stored before their children, whose second argument names the parent: 1002,
        // then 100201, then 10020101.
        Store(Account(1, "1001", "现金"));
        Store(Account(1, "1002", "银行存款"));
        Store(Account(1, "100201", "工行"), "1002");
        Store(Account(1, "10020101", "工行一户"), "100201");
        Store(Account(1, "10020102", "工行二户"), "100201");
        Store(Account(1, "100202", "农行"), "1002");
        // Items of group 3 go into K[0] of a line and items of group 5 into K[2], so a full
        // combination is written {"301", "", "501"}.
        Store(Account(1, "1131", "应收账款", "", "3 5"));
        Store(Account(1, "5101", "收入"));
        Store(Account(2, "101", "现金"));
        Store(Account(2, "102", "银行"));
        Store(Account(2, "10201", "工行"), "102");
        Store(Account(2, "103", "应收", "", "3"));
        Store(Account(-1, "3", "客户"));
        Store(Account(-1, "301", "甲"), "3");
        Store(Account(-1, "302", "乙"), "3");
        Store(Account(-1, "5", "项目"));
        Store(Account(-1, "501", "一号"), "5");
    }
    void TearDown() override
    {
        if (m_savedKind >= 0) {
            COperatingEnvironment& env = GetAppEnvironment();
            env.m_nPY = m_savedYear;
            env.m_nKind = m_savedKind;
            env.m_nMM = m_savedMonth;
            env.m_strBookDir = m_savedBookDir;
        }
        if (m_references) {
            // The context was given a raw pointer, so the module is unregistered before it is
            // destroyed.
            KxContext().RemoveModule(m_references.get());
            m_references.reset();
        }
        LedgerTest::TearDown();
    }

    void Row(int book, const RowSpec& r, int rn = 0)
    {
        // A failed ASSERT leaves this helper but not the calling test, which goes on with the
        // failure recorded.
        ASSERT_TRUE(Db()->Execute(
            QStringLiteral("Insert Into CWBOOK%1(HDO,T,TT,CER,DZ,DH,MRY,KNO,K0,K1,K2,K3,K4,OPNO,MK,LY,bz,jc,ye,RN,F,MY,NU,WB) "
                           "Values(?,?,?,?,?,?,?,?,?,'','','','','101',?,?,?,'0',?,?,?,?,0,0)")
                .arg(book),
            QString(),
            BoundValues({QString::fromUtf8(r.hdo), QString::fromUtf8(r.t), QString::fromUtf8(r.tt),
                         QString::fromUtf8(r.cer), QString::fromUtf8(r.dz), QString::fromUtf8(r.dh),
                         QString::fromUtf8(r.mry), QString::fromUtf8(r.kno), QString::fromUtf8(r.k0),
                         QString::fromUtf8(r.mk), QString::fromUtf8(r.ly), QString::fromUtf8(r.bz),
                         QString::fromUtf8(r.ye), rn, r.f, r.my})));
    }
    void Dir(int book, const char* tt, const char* cer, const char* t, const char* hdo = "", int pn = 0)
    {
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into CWDIR%1(HDO,T,TT,CER,OPP,OPN,OPC,PN,LY,MK,bz) "
                                                 "Values(?,?,?,?,'101','','',?,'0','0',?)")
                                      .arg(book),
                                  QString(),
                                  BoundValues({QString::fromUtf8(hdo), QString::fromUtf8(t), QString::fromUtf8(tt),
                                               QString::fromUtf8(cer), pn, book == 2 ? QStringLiteral("2") : QStringLiteral("0")})));
    }
    // A voucher of two lines (debit `kno`, credit 5101) with its directory row.
    void Voucher(const char* tt, const char* t, const char* cer, const char* kno, double my, const char* hdo = "")
    {
        // One directory row and two lines of equal amount: a test counts two CWBOOK1 rows per
        // voucher and filters on F=1 to sum the debit side alone.
        Dir(1, tt, cer, t, hdo);
        RowSpec d{tt, t, cer, kno, 1, my};
        d.hdo = hdo;
        RowSpec c{tt, t, cer, "5101", -1, my};
        c.hdo = hdo;
        Row(1, d, 0);
        Row(1, c, 1);
    }
    void RegisterReferences()
    {
        m_references = std::make_unique<VoucherReferenceModule>();
        KxContext().AddModule(m_references.get());
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Create Table XREF(P Char(6),N Char(11))")));
    }

    QTemporaryDir m_bookDir;
    int m_savedYear = 0;
    // Stays -1 until SetUp has saved the environment.
    int m_savedKind = -1;
    int m_savedMonth = 0;
    QString m_savedBookDir;
    std::unique_ptr<VoucherReferenceModule> m_references;
};

inline CVoucherLine MakeLine(const char* kno, int f, double my, const char* mry = "摘要",
                             std::initializer_list<const char*> aux = {})
{
    CVoucherLine l;
    l.KNO = QString::fromUtf8(kno);
    l.F = f;
    l.MY = my;
    l.MRY = QString::fromUtf8(mry);
    // aux fills K from index 0, an empty string skipping a group; it must not be longer than K.
    int i = 0;
    for (const char* a : aux)
        l.K[i++] = QString::fromUtf8(a);
    return l;
}
