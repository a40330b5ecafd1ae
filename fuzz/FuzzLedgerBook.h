#pragma once
// The scratch year that the ledger's fuzz targets write into: the charts, currencies,
// operators, periods, voucher tables and SysTab of one year on the file back end, and a
// text of everything a writer may change, to tell whether a refused write left it alone.

#include "AccountingPeriods.h"
#include "CwPrj.h"
#include "KxDatabase.h"
#include "KxOperaters.h"
#include "VoucherBook.h"
#include "Wbt.h"

#include <QStringList>

inline bool MakeFuzzLedgerBook(CKxDatabase& book, const QString& path, int year)
{
    CLedgerBookContext context(&book, 1);
    return book.CreateDatabase(path) && book.CreateLockTable() && CCwPrj(1).CreateTable(&book, 1)
           && CCwPrj(-1).CreateTable(&book, -1) && CWbt().CreateTable(&book, 0)
           && CKxOperaters().CreateTable(&book, 0) && CAccountingPeriods(&book, 1).CreateTable()
           && context.CreateVoucherTables()
           && book.Execute(QStringLiteral("Create Table SysTab(PY Long,MM Long,NA Char(60))"))
           && book.Execute(QStringLiteral("Insert Into SysTab(PY,MM,NA) Values(?,0,'')"), QString(), {year});
}

inline QString FuzzLedgerBookSnapshot(CKxDatabase& db)
{
    QString all;
    for (const char* sql : {"Select KNO,NA,CK From CWPRG10 Order By KNO", "Select KNO,NA From CWPRG11 Order By KNO",
                            "Select KNO,K0,K1,F,MY,TT,CER From CWBOOK1 Order By KNO,TT,CER,RN",
                            "Select TT,CER From CWDIR1 Order By TT,CER", "Select KNO From WBT Order By KNO",
                            "Select NA,MM From SysTab", "Select OPNO From OPR Order By OPNO",
                            "Select CNO From CERCLS Order By CNO"}) {
        QStringList c[7];
        db.QueryStringColumns(QString::fromLatin1(sql), QString(), QVariantList(), c, 7);
        for (const QStringList& l : c)
            all += l.join(u',') + u'\n';
    }
    return all;
}
