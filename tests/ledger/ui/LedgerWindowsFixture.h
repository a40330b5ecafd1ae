/*
 * Prepares a database on which ledger windows can run against the real voucher engine. Set-up
 * drops the voucher tables the base fixture may have left, makes the test database the
 * application's current one, installs the engine and lets it create the tables for books 1 and 2.
 * Tests then insert rows through the two helpers, and tear-down puts the previous database back
 * before the base fixture cleans up.
 */
#pragma once
// The ledger window tests' set-up: the ledger fixture with the real voucher engine and its
// tables in place of the stand-in, and helpers that write voucher rows directly.

#include "LedgerFixture.h"
#include "VoucherBook.h"

class LedgerWindowsTest : public LedgerTest
{
protected:
    void SetUp() override
    {
        LedgerTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        for (const char* t : {"CWBOOK1", "CWBOOK2", "CWDIR1", "CWDIR2", "CWBOOKC"}) {
            // Dropping a table that is not there would fail the assertion, so each one is looked
            // up first.
            if (Db()->TableExists(QString::fromLatin1(t))) {
                ASSERT_TRUE(Db()->Execute(QStringLiteral("Drop Table ") + QString::fromLatin1(t)));
            }
        }
        m_previousDb = KxContext().GetDatabase();
        KxContext().SetDatabase(Db());
        InstallVoucherEngine();
        for (int book : {1, 2}) {
            CLedgerBookContext context(Db(), book);
            ASSERT_TRUE(context.CreateVoucherTables());
        }
    }

    void TearDown() override
    {
        // The -1 pointer means SetUp never got as far as replacing the database. Null cannot serve
        // as that mark, because it may be the genuine previous value.
        if (m_previousDb != reinterpret_cast<CKxDatabase*>(-1))
            KxContext().SetDatabase(m_previousDb);
        LedgerTest::TearDown();
    }

    // One voucher line row: period, number, account, direction, amount; `ye` 0 for a
    // year-begin row.
    void Line(int book, const char* unit, const char* period, const char* number, const char* code, int f, double my,
              int ye = 1, int jc = 0, const QStringList& aux = QStringList(), double nu = 0, double wb = 0)
    {
        // The date is the 15th of the period: 200803 gives 20080315. A year-begin row has an empty
        // period and so gets no date.
        const QString date = period[0] ? QString::fromLatin1(period) + QStringLiteral("15") : QString();
        ASSERT_TRUE(Db()->Execute(
            QStringLiteral("Insert Into CWBOOK%1(T,HDO,TT,CER,KNO,K0,K1,K2,K3,K4,ye,jc,bz,F,MY,NU,WB) "
                           "Values(?,?,?,?,?,?,?,?,?,?,?,?,'0',?,?,?,?)")
                .arg(book),
            QString(),
            BoundValues({date, QString::fromUtf8(unit), QString::fromLatin1(period), QString::fromLatin1(number),
                         QString::fromUtf8(code), aux.value(0), aux.value(1), aux.value(2), aux.value(3), aux.value(4),
                         QString::number(ye), QString::number(jc), f, my, nu, wb})));
    }
    void Voucher(int book, const char* unit, const char* period, const char* number, const char* reviewer = "101")
    {
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into CWDIR%1(T,HDO,TT,CER,OPP,OPN,OPC,PN,LY,MK,bz) "
                                                 "Values(?,?,?,?,'101',?,'',0,'0','0','0')")
                                      .arg(book),
                                  QString(),
                                  BoundValues({QString::fromLatin1(period) + QStringLiteral("15"),
                                               QString::fromUtf8(unit), QString::fromLatin1(period),
                                               QString::fromLatin1(number), QString::fromLatin1(reviewer)})));
    }

private:
    CKxDatabase* m_previousDb = reinterpret_cast<CKxDatabase*>(-1);
};
