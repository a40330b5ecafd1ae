#pragma once
// The voucher document's tests: the 2008 ledger data file of the voucher engine's tests with an
// auxiliary chart deep enough for leaf checks, two operators, a work session for the log, and
// the document opened as its template opens it.

#include "CwpzDoc.h"
#include "KxLogTask.h"
#include "KxNumber.h"
#include "KxOperaters.h"
#include "KxTabState.h"
#include "LedgerSeams.h"
#include "SystemTables.h"
#include "VoucherRowsFixture.h"

#include <QDate>

namespace vdoctest {

// Cash-flow items that give every voucher one row of item "01" for its first line, or refuse.
class PzTestCashFlow final : public ICashFlowItems
{
public:
    bool CreateTable(CKxDatabase*) override { return true; }
    bool InsertDefaultItems(CKxDatabase*) override { return true; }
    QString ChooseItem(const QString& current) override { return current; }
    int BuildVoucherCashFlow(CKxDatabase*, bool, QList<CVoucherLine>& lines, const QList<CVoucherLine>*,
                             QString* message) override
    {
        ++calls;
        if (!refusal.isEmpty()) {
            *message = refusal;
            return 0;
        }
        CVoucherLine row = lines.value(0);
        row.KNO = QStringLiteral("01");
        lines = {row};
        return 1;
    }
    QString refusal;
    int calls = 0;
};

} // namespace vdoctest

class VoucherDocTest : public VoucherRowsTest
{
protected:
    void SetUp() override
    {
        VoucherRowsTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The save reads the whole system table again.
        ASSERT_TRUE(Db()->DropTables(QStringLiteral("SysTab")));
        ASSERT_TRUE(CSystemTables::CreateTables(Db()));
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into SysTab(NA,KJ,AN,PY,MM,JT,T1,T13) "
                                                 "Values('','','',2008,0,'','','')")));
        ASSERT_TRUE(BeginWorkSession(Db()));
        // As a voucher window of this run left them: class 记, date 15 March 2008.
        QStringList& params = VoucherOpenParams();
        params = QStringList();
        for (int i = 0; i < 20; ++i)
            params.append(QString());
        for (int i = 0; i < 3; ++i)
            params[CCwpzDoc::OP_PANE + i] = QStringLiteral("1");
        params[CCwpzDoc::OP_LAST_DATE] = QStringLiteral("20080315");
        params[CCwpzDoc::OP_LAST_CLASS] = QStringLiteral("记");
        Store(Account(1, "1403", "原材料", "0000001"));
        Store(Account(-1, "301", "甲"), "3");
        Store(Account(-1, "30101", "甲一"), "301");
        Store(Account(-1, "30102", "甲二"), "301");
        CKxOperaters op;
        op.CodeValue() = QStringLiteral("101");
        op.NameValue() = QStringLiteral("管理员");
        ASSERT_TRUE(op.InsertRecord(Db(), 0));
        op.CodeValue() = QStringLiteral("102");
        op.NameValue() = QStringLiteral("出纳");
        ASSERT_TRUE(op.InsertRecord(Db(), 0));
        KxTabState().Operators().RemoveAll();
        CKxOperaters().SelectRecords(Db(), 0, QString(), QString(), &KxTabState().Operators());
        // No test meets the real directory unless it says what the directory answers.
        m_previousDirectory = CCwpzDoc::SetDirectoryRunner([](int, QStringList&, int, bool, QString*, bool*) {
            ADD_FAILURE() << "the voucher directory was opened";
            return false;
        });
        m_previousChooser = CCwpzDoc::SetUnitChooser([](CVrkDoc*) { return true; });
    }
    void TearDown() override
    {
        doc.reset();
        SetCashFlowItems(m_previousCashFlow);
        CCwpzDoc::SetDirectoryRunner(m_previousDirectory);
        CCwpzDoc::SetUnitChooser(m_previousChooser);
        (void)EndWorkSession();
        VoucherRowsTest::TearDown();
    }

    // The document as its template opens it: set-up, the choice, the format and the data.
    bool Open(int mode, const QStringList& keys = QStringList())
    {
        doc = std::make_unique<CCwpzDoc>();
        doc->m_nTemplate = 101;
        doc->m_nModule = 1;
        doc->m_nOpenMode = keys.isEmpty() ? mode : 1;
        doc->ResetDocument();
        doc->m_pDb = Db();
        const bool opened = keys.isEmpty() ? doc->CanOpen(mode) : doc->OpenWithParameters(keys);
        if (!opened)
            return false;
        doc->LoadFormat();
        if (doc->m_nOpenMode == 1)
            doc->LoadData();
        else
            doc->PrepareNew();
        doc->Rebuild();
        doc->RefreshReadOnly();
        return true;
    }
    // A voucher of 200803 as a stored book holds it, made by `maker`.
    void StoredVoucher(const char* number, std::initializer_list<RowSpec> rows, const char* maker = "101",
                       const char* reviewer = "")
    {
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into CWDIR1(T,HDO,TT,CER,OPP,OPN,OPC,PN,LY,MK,bz) "
                                                 "Values('20080315','','200803',?,?,?,'',0,'0','0','0')"),
                                  QString(),
                                  BoundValues({QString::fromUtf8(number), QString::fromLatin1(maker),
                                               QString::fromLatin1(reviewer)})));
        int rn = 0;
        for (RowSpec r : rows) {
            r.cer = number;
            Row(1, r, ++rn);
        }
    }
    // Grid row `r` (appended as needed): summary, account, debit, credit.
    void SetRow(int r, const QString& summary, const QString& account, const QString& debit,
                const QString& credit = QString())
    {
        for (int id : {int(CCwDoc::COL_SUMMARY), int(CCwDoc::COL_CODE), int(CCwpzDoc::COL_DEBIT), int(CCwpzDoc::COL_CREDIT)})
            ASSERT_GE(doc->Column(id), 0) << "column " << id;
        while (doc->m_rows.size() <= r)
            doc->AppendEmptyRow();
        QStringList& row = doc->m_rows[r];
        row[doc->Column(CCwDoc::COL_SUMMARY)] = summary;
        row[doc->Column(CCwDoc::COL_CODE)] = account;
        row[doc->Column(CCwpzDoc::COL_DEBIT)] = debit;
        row[doc->Column(CCwpzDoc::COL_CREDIT)] = credit;
    }
    int Count(const QString& sql) { return Db()->QueryInt(sql); }
    QString Logged() { return Column(QStringLiteral("Select sNote From KxLog Where nTaskID=110 Order By sT")); }
    // Stored lines of a voucher as "KNO F MY" in line order.
    QString Lines(const char* number)
    {
        QStringList lists[4];
        Db()->QueryStringColumns(QStringLiteral("Select rtrim(KNO),F,MY,rtrim(K0) From CWBOOK1 Where CER=? Order By RN"),
                                 QString(), {QString::fromUtf8(number)}, lists, 4);
        QStringList out;
        for (int i = 0; i < lists[0].size(); ++i) {
            out << lists[0][i] + (lists[3][i].isEmpty() ? QString() : QLatin1Char('/') + lists[3][i]) + QLatin1Char(' ')
                       + QString::number(lists[1][i].toInt()) + QLatin1Char(' ')
                       + QString::number(lists[2][i].toDouble());
        }
        return out.join(QStringLiteral(", "));
    }

    std::unique_ptr<CCwpzDoc> doc;
    vdoctest::PzTestCashFlow cashFlow;
    const QString kTextArea = QStringLiteral("TEXT");
    ICashFlowItems* m_previousCashFlow = CashFlowItems();
    CCwpzDoc::DirectoryRunner m_previousDirectory;
    CCwpzDoc::UnitChooser m_previousChooser;
};

