#pragma once
// The slip tests' set-up: the ledger with the real voucher engine, the real cashier in the
// ledger's seam, its tables and default banks, book year 2005 and the slip rights.

#include "Bk.h"
#include "KxContext.h"
#include "KxLogTask.h"
#include "LedgerCashier.h"
#include "LedgerWindowsFixture.h"
#include "OperatingEnvironment.h"
#include "SlipKind.h"
#include "XmBank.h"
#include "YsMoneyRecord.h"
#include "YsSlipSave.h"

class SlipTest : public LedgerWindowsTest
{
protected:
    void SetUp() override
    {
        LedgerWindowsTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_previousCashier = InstallLedgerCashier();
        m_installed = true;
        m_previousYear = GetAppEnvironment().m_nPY;
        GetAppEnvironment().m_nPY = 2005;
        GrantRights({"0101", "0102", "0103", "0105", "0106", "0112", "0201", "0202", "0203", "0205", "0245", "0246",
                     "0250", "0252", "0254", "0256", "0258", "0260", "0262", "0264", "0270", "0271"});
        if (!Db()->TableExists(QStringLiteral("SysTab"))) {
            ASSERT_TRUE(Db()->Execute(QStringLiteral("Create Table SysTab(PY Long,MM Long)")));
            ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into SysTab(PY,MM) Values(2005,0)")));
        }
        ASSERT_TRUE(LedgerCashier()->CreateTables(Db()));
        ASSERT_TRUE(LedgerCashier()->InsertDefaultBanks(Db()));
    }
    void TearDown() override
    {
        if (m_session) {
            EXPECT_TRUE(EndWorkSession());
        }
        if (m_installed) {
            SetLedgerCashier(m_previousCashier);
            GetAppEnvironment().m_nPY = m_previousYear;
        }
        LedgerWindowsTest::TearDown();
    }

    // Log entries are written within a work session; TearDown ends it.
    void StartWorkSession()
    {
        if (GetWorkSession().nTask == 0) {
            ASSERT_TRUE(BeginWorkSession(Db()));
            m_session = true;
        }
    }
    // Fund accounts open to every unit, each "'code','name','category','way','bank kind','single account'".
    void AddFunds(std::initializer_list<const char*> rows)
    {
        for (const char* r : rows)
            ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into YsBank(HDO,KNO,NA,jb,Fs,HB,KDO) Values('',")
                                      + QString::fromUtf8(r) + u')'));
    }
    // An appropriation slip of 500.00 as the slip form types it: from own account 0001 to
    // payee 0002, without a receiving account.
    static CYsSlipEdit TypedSlip(const char* number = "12", const char* date = "20050315")
    {
        CYsSlipEdit e;
        e.doc.T = QString::fromLatin1(date);
        e.doc.DH = QString::fromLatin1(number);
        e.doc.My = 500;
        e.doc.Mry = QStringLiteral("拨付经费");
        e.doc.typ = -1;
        e.doc.MNO[0] = QStringLiteral("0001");
        e.doc.MNO[1] = QStringLiteral("0002");
        e.doc.OPNO[0] = KxContext().GetOperatorCode();
        return e;
    }
    // A document's header: kind, way, date, number; the period is the date's month.
    static CYsMoneyRecord Slip(int kind, int way, const char* date, const char* number, double amount = 100)
    {
        CYsMoneyRecord r;
        r.LB = kind;
        r.Fs = way;
        r.T = QString::fromLatin1(date);
        r.TT = r.T.left(6);
        r.DH = QString::fromLatin1(number);
        r.Mry = QStringLiteral("办公费");
        r.MNO[0] = QStringLiteral("0001");
        r.My = amount;
        return r;
    }
    // Saved as a one-line document in `unit`; the refusal, empty when saved.
    QString Save(CYsMoneyRecord r, const QString& unit = QString(), CVoucherBook* journal = nullptr)
    {
        QString message;
        return r.SaveNewSlip(unit, {r}, Db(), &message, journal) ? QString() : message;
    }
    void MustSave(const CYsMoneyRecord& r, const QString& unit = QString())
    {
        const QString refusal = Save(r, unit);
        ASSERT_TRUE(refusal.isEmpty()) << refusal.toStdString();
    }
    // Saves the document with its journal row on account "101".
    void SaveWithJournal(const CYsMoneyRecord& r, const QString& unit = QString())
    {
        CVoucherBook journal(Db(), 2);
        ASSERT_TRUE(r.FillJournalEntry(unit, QStringLiteral("101"), journal));
        const QString refusal = Save(r, unit, &journal);
        ASSERT_TRUE(refusal.isEmpty()) << refusal.toStdString();
    }
    QString JournalNumbers()
    {
        return Column(QStringLiteral("Select Rtrim(DH) From CWBOOK2 Where LY='1' Order By DH"));
    }
    QString Numbers(int kind)
    {
        return Column(QStringLiteral("Select Rtrim(DH) From YsMoney Where LB='") + QString::number(kind)
                      + QStringLiteral("' Order By TT,DH,RN"));
    }

private:
    ILedgerCashier* m_previousCashier = nullptr;
    int m_previousYear = 0;
    bool m_installed = false;
    bool m_session = false;
};
