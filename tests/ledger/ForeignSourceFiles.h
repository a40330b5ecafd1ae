#pragma once
// Stand-in data files of the desktop product that keeps one auxiliary category per account,
// written in the file form the desktop reader makes: the tables and columns the finder and the
// converter read, with rows that show the conversion's rules.

#include "KxDatabase.h"

#include <QDir>
#include <QFileInfo>
#include <QString>
#include <QStringList>

struct KisSource
{
    QString unit = QStringLiteral("甲公司");
    int year = 2005;
    bool vouchers = true;
    bool accounts = true;
};

// A desktop set of the product that keeps one category per account.
inline bool MakeKisFile(const QString& path, const KisSource& k)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    CKxDatabase db(0);
    if (!db.CreateDatabase(path))
        return false;
    QStringList sql = {
        "Create Table GLPref(FCompany Text(80),FCurrYear Long)",
        "Create Table SysUsers(FUser Text(40))",
        "Insert Into SysUsers Values('张三')",
        "Insert Into SysUsers Values('李四')",
        "Insert Into SysUsers Values('张三')",
        "Create Table GLCls(FClsID Long,FClsName Text(40))",
        "Insert Into GLCls Values(0,'无')",
        "Insert Into GLCls Values(1,'客户')",
        "Insert Into GLCls Values(12,'超出')",
        "Create Table GLObj(FClsID Long,FObjID Text(20),FObjName Text(40),FLevel Long)",
        "Insert Into GLObj Values(1,'01','甲客户',1)",
        "Insert Into GLObj Values(1,'02','乙客户',1)",
        "Insert Into GLObj Values(1,'9','汇总',0)",
        "Create Table GLAcct(FQtyAux Long,FClsID Long,FAcctID Text(20),FAcctName Text(40),FDC Text(1),FUnit Text(10))",
        "Create Table GLBal(FClsID Long,FBegBal Double,FAcctID Text(20),FObjID Text(20),FCyID Text(3),FPeriod Long)",
        "Insert Into GLBal Values(0,500,'1001','','RMB',1)",
        "Insert Into GLBal Values(1,300,'1131','01','RMB',1)",
        "Insert Into GLBal Values(0,999,'1131','','RMB',1)",
        "Insert Into GLBal Values(0,200,'1243','','RMB',1)",
        "Insert Into GLBal Values(0,-1000,'2121','','RMB',1)",
        "Insert Into GLBal Values(0,77,'1001','','USD',1)",
        "Insert Into GLBal Values(0,88,'9999','','RMB',1)",
        "Create Table GLQtyBal(FBegQty Double,FPeriod Long,FAcctID Text(20),FClsID Long,FObjID Text(20))",
        "Insert Into GLQtyBal Values(10,1,'1243',0,'')",
        "Insert Into GLQtyBal Values(5,1,'1243',0,'')",
        "Insert Into GLQtyBal Values(7,2,'1243',0,'')",
        "Create Table GLVchGroup(FGroup Text(10))",
        "Insert Into GLVchGroup Values('记')",
    };
    if (k.accounts) {
        sql += {"Insert Into GLAcct Values(0,NULL,'1001','现金','D','')",
                "Insert Into GLAcct Values(0,NULL,'100101','零钱','D','')",
                "Insert Into GLAcct Values(0,1,'1131','应收账款','D','')",
                "Insert Into GLAcct Values(1,NULL,'1243','库存商品','D','件')",
                "Insert Into GLAcct Values(0,NULL,'2121','应付账款','C','')",
                "Insert Into GLAcct Values(0,NULL,'5101','','D','')"};
    }
    if (k.vouchers) {
        sql += {"Create Table GlVch(FPeriod Long,FNum Long,FAttachment Long,FDate Double,FGroup Text(10),"
                "FPreparer Text(40),FPoster Text(40),FExp Text(80),FClsID Long,FQty Double,FFcyAmt Double,"
                "FDebit Double,FCredit Double,FAcctID Text(20),FObjID Text(20),FEntryID Long)",
                // 38353.75 is the first of January 2005 at six in the evening.
                "Insert Into GlVch Values(1,1,2,38353.75,'记','张三','李四','收''款',0,NULL,0,100,0,'1001','',0)",
                "Insert Into GlVch Values(1,1,NULL,38353.75,'记','张三','李四','收''款',1,NULL,0,0,100,'1131','01',1)",
                "Insert Into GlVch Values(2,1,0,38384,'记','王五','','付款',0,0,0,0,50,'2121','',1)",
                "Insert Into GlVch Values(2,1,0,38384,'记','王五','','',0,0,0,50,0,'1001','',0)",
                // The same period, category and number on another date: a second header, passed over.
                "Insert Into GlVch Values(2,1,0,38385,'记','王五','','重号',0,0,0,9,0,'1001','',2)"};
    }
    for (const QString& s : sql) {
        if (!db.Execute(s))
            return false;
    }
    return db.Execute(QStringLiteral("Insert Into GLPref Values(?,?)"), QString(), {k.unit, k.year});
}

// The tables of the server product that names everything by identities that hold its
// operators, chart and vouchers, in the server's dialect.
inline constexpr const char* kK3UserTable =
    "Create Table t_User(FUserID Int,Fname Varchar(20))";
inline constexpr const char* kK3AccountTable =
    "Create Table t_Account(FDC Int,FAccountID Int,FDetailID Int,FNumber Varchar(20),FName Varchar(40))";
inline constexpr const char* kK3GroupTable =
    "Create Table t_VoucherGroup(FGroupID Int,FName Varchar(10))";
inline constexpr const char* kK3VoucherTable =
    "Create Table t_Voucher(FYear Int,FPeriod Int,FGroupID Int,FNumber Int,FPreparerID Int,FPosterID Int,"
    "FCashierID Int,FAttachments Int,FVoucherID Int,FDate Timestamp,FExplanation Varchar(60))";
inline constexpr const char* kK3EntryTable =
    "Create Table t_VoucherEntry(FVoucherID Int,FEntryID Int,FAccountID Int,FCurrencyID Int,FDC Int,FDetailID Int,"
    "FQuantity Numeric(18,4),FAmountFor Numeric(18,2),FAmount Numeric(18,2),FExplanation Varchar(60))";
