#pragma once
// The double-entry ledger as the sub-ledgers' voucher tests need it: its tables, periods and
// voucher books, and accounts to post to. Only for test suites that link the ledger.

#include "AccountingPeriods.h"
#include "CwDataType.h"
#include "CwPrj.h"
#include "VoucherBook.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>

namespace KxTest {

// The ledger's tables and periods, its voucher tables, templates, book cards and carry-over
// flags of book 1.
inline ::testing::AssertionResult CreateLedgerVoucherBook(CKxDatabase* db)
{
    CZwDataType ledger;
    if (!ledger.CreateTables(db) || !CAccountingPeriods(db).CreateTable())
        return ::testing::AssertionFailure() << "ledger tables";
    CLedgerBookContext book(db, 1);
    if (!book.CreateVoucherTables() || !book.CreateTemplateTables() || !book.CreateBookCardTable() ||
        !book.InitCarryOverFlags())
        return ::testing::AssertionFailure() << "voucher book";
    return ::testing::AssertionSuccess();
}

// The chart of the double-entry ledger with accounts (code, name) of direction 1.
inline ::testing::AssertionResult AddLedgerAccounts(CKxDatabase* db,
                                                    std::initializer_list<std::pair<const char*, const char*>> accounts)
{
    CXmDataType chart;
    if (!chart.CreateTables(db))
        return ::testing::AssertionFailure() << "chart tables";
    for (const auto& [code, name] : accounts) {
        CCwPrj a(1);
        a.CodeValue() = QString::fromUtf8(code);
        a.NameValue() = QString::fromUtf8(name);
        a.Direction() = 1;
        if (!a.InsertRecord(db, 1))
            return ::testing::AssertionFailure() << "account " << code;
    }
    return ::testing::AssertionSuccess();
}

} // namespace KxTest
