#pragma once
// The fixed-asset tests' set-up: a data file of 2004 with the business tables, the parameter
// table and operator "101", and a helper that writes a business with its share rows.

#include "DbFixture.h"
#include "Gd.h"
#include "GdBis.h"
#include "GdFun.h"
#include "GdGb.h"
#include "GdLb.h"
#include "GdUs.h"
#include "GdBusinessRecord.h"
#include "GdDepreciation.h"
#include "KxContext.h"
#include "KxDatabase.h"
#include "KxDep.h"
#include "KxTabState.h"
#include "OperatingEnvironment.h"
#include "SysCsParam.h"

#include <gtest/gtest.h>

class AssetsTest : public KxDbTest
{
protected:
    void SetUp() override
    {
        KxDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_previousOperator = KxContext().GetOperatorCode();
        m_previousUnit = KxContext().GetUnitCode();
        m_previousYear = GetAppEnvironment().m_nPY;
        m_previousMonth = GetAppEnvironment().m_nMM;
        GetAppEnvironment().m_nPY = 2004;
        GetAppEnvironment().m_nMM = 0;
        KxContext().SetOperator(QStringLiteral("101"), QStringLiteral("管理员"));
        KxContext().SetUnitCode(QString());
        m_previousState = SetKxTabState(&m_state);
        m_state.SetRightsText(QStringLiteral("2109 2110 2112"));
        m_ready = true;
        ASSERT_TRUE(CSysCsParam::EnsureTables(Db()));
        ASSERT_TRUE(CreateGdBkTable(Db(), 0));
        ASSERT_TRUE(CreateGdBkTable(Db(), 1));
        ASSERT_TRUE(Db()->CreateLockTable());
        // The card, category and usage-state tables as their coded tables create them.
        ASSERT_TRUE(Db()->Execute(QStringLiteral(
            "Create Table Gd(HDO Char(14),KNO Char(20),NA Char(100),LB Char(20),GB Char(20),BT Char(8))")));
        ASSERT_TRUE(Db()->Execute(QStringLiteral(
            "Create Table GDLB(KNO Char(20),NA Char(100),FNO Char(20),NT Char(255),MATD Char(1))")));
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Create Table GDUS(KNO Char(2),NA Char(100),ZJ Char(1))")));
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into GDUS(KNO,NA,ZJ) Values('01','使用中','1')")));
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into GDUS(KNO,NA,ZJ) Values('02','闲置','0')")));
        for (int m = 0; m < 4; ++m)
            ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into GDLB(KNO,NA,MATD) Values(?,?,?)"), QString(),
                                      {QStringLiteral("0%1").arg(m + 1), GetDepreciationMethodName(m),
                                       QString::number(m)}));
    }
    // A card of `asset` in category "0<method + 1>" started on `start`.
    void Card(const char* unit, const char* asset, int method, const char* start)
    {
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into Gd(HDO,KNO,LB,BT) Values(?,?,?,?)"), QString(),
                                  {QString::fromLatin1(unit), QString::fromLatin1(asset),
                                   QStringLiteral("0%1").arg(method + 1), QString::fromLatin1(start)}));
    }
    // A card and its acquisition on the start date.
    void Asset(const char* unit, const char* asset, int method, const char* start, const char* number, double cost,
               int life, double rate = 0, CGdBusinessArray deps = {})
    {
        Card(unit, asset, method, start);
        CGdBusinessRecord b = Business(unit, asset, gdAcquisition, start, number, cost, life, rate);
        b.LB = QStringLiteral("0%1").arg(method + 1);
        Save(b, {}, deps);
    }
    void TearDown() override
    {
        if (m_ready) {
            SetKxTabState(m_previousState);
            SetGdInsertFaultAt(0);
            KxContext().SetOperator(m_previousOperator, QString());
            KxContext().SetUnitCode(m_previousUnit);
            GetAppEnvironment().m_nPY = m_previousYear;
            GetAppEnvironment().m_nMM = m_previousMonth;
        }
        KxDbTest::TearDown();
    }

    // A business of `asset` with one acquisition way "01" and one department "D1" in state
    // "01" at 100 %, or the lines given.
    static CGdBusinessRecord Business(const char* unit, const char* asset, int kind, const char* date,
                                      const char* number, double cost, int life = 120, double rate = 0)
    {
        CGdBusinessRecord r;
        r.HDO = QString::fromLatin1(unit);
        r.KNO = QString::fromLatin1(asset);
        r.LB = QStringLiteral("01");
        r.yw = kind;
        r.T = QString::fromLatin1(date);
        r.DH = QString::fromLatin1(number);
        r.OPR0 = QStringLiteral("101");
        r.NU = kind == gdOpening || kind == gdAcquisition ? 1 : 0;
        r.UY0 = kind == gdOpening || kind == gdAcquisition ? life : 0;
        r.CZ = rate;
        r.MY0 = cost;
        r.USEP = 100;
        return r;
    }
    static CGdBusinessRecord Line(const char* build, double cost, double depreciation = 0)
    {
        CGdBusinessRecord r;
        r.BULD = QString::fromLatin1(build);
        r.MY0 = cost;
        r.MY1 = depreciation;
        return r;
    }
    static CGdBusinessRecord Dep(const char* dep, double share, const char* state = "01", const char* use = "1")
    {
        CGdBusinessRecord r;
        r.DEP = QString::fromLatin1(dep);
        r.US = QString::fromLatin1(state);
        r.FUN = QString::fromLatin1(use);
        r.USEP = share;
        return r;
    }
    // Writes `business` with share rows made from its lines (default: one way, one department).
    void Save(CGdBusinessRecord business, CGdBusinessArray ways = {}, CGdBusinessArray deps = {})
    {
        if (ways.isEmpty())
            ways = {Line("01", business.MY0, business.MY1)};
        if (deps.isEmpty())
            deps = {Dep("D1", 100)};
        const CGdBusinessArray shares[2] = {ways, deps};
        CGdBusinessArray rows;
        CGdBusinessRecord work;
        work.ExpandShares(business, shares, rows);
        ASSERT_TRUE(business.InsertWithShares(Db(), rows));
    }
    // The book year (SysTab) and the parameters (SysCsTab, group 4210) that the checks read.
    void BookYear(int year = 2004)
    {
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Create Table SysTab(PY Long,MM Long)")));
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into SysTab(PY,MM) Values(?,0)"), QString(), {year}));
    }
    void Param(int number, const char* value)
    {
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Delete From SysCsTab Where Cs=4210 And CsN=?"), QString(), {number}));
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into SysCsTab(Cs,CsN,CsNa,LPO,CsVal) Values(4210,?,'','',?)"),
                                  QString(), {number, QString::fromLatin1(value)}));
    }
    // The card table and the item tables as their coded tables create them (replacing the
    // plain card, category and usage-state tables of the set-up).
    void CreateItemTables()
    {
        for (const char* table : {"Gd", "GDLB", "GDUS"})
            ASSERT_TRUE(Db()->Execute(QStringLiteral("Drop Table ") + QLatin1String(table)));
        ASSERT_TRUE(CGd().CreateTable(Db(), 0));
        ASSERT_TRUE(CGdLb().CreateTable(Db(), 0));
        ASSERT_TRUE(CGdUs().CreateTable(Db(), 0));
        ASSERT_TRUE(CGdBis(0).CreateTable(Db(), 0));
        ASSERT_TRUE(CGdBis(1).CreateTable(Db(), 1));
        ASSERT_TRUE(CGdFun().CreateTable(Db(), 0));
        ASSERT_TRUE(CGdGb().CreateTable(Db(), 0));
    }
    // Unit 01's workload-method assets (category 02), bought on 10 January and reviewed: 1
    // with 1,000 units, 300 of them depreciated in January (3,600.00), and 2 with 400; March's
    // workload business 0004 holds both at zero, unreviewed. The cards are the caller's.
    void WorkloadBusinesses()
    {
        const struct
        {
            const char* asset;
            const char* number;
            double cost;
            int life;
        } assets[] = {{"1", "0001", 12000, 1000}, {"2", "0002", 5000, 400}};
        for (const auto& a : assets) {
            CGdBusinessRecord b = Business("01", a.asset, gdAcquisition, "20040110", a.number, a.cost, a.life);
            b.LB = QStringLiteral("02");
            b.OPR1 = QStringLiteral("101");
            Save(b);
        }
        CGdBusinessRecord done = Business("01", "1", gdDepreciation, "20040131", "0003", 0);
        done.LB = QStringLiteral("02");
        done.OPR1 = QStringLiteral("101");
        done.UY1 = 300;
        done.MY1 = 3600;
        done.MRY = QStringLiteral("计提本月折旧");
        Save(done, {Line("01", 0, 3600)});
        for (const auto& a : assets) {
            CGdBusinessRecord line = Business("01", a.asset, gdWorkload, "20040301", "0004", 0);
            line.LB = QStringLiteral("02");
            line.NU = 0;
            line.UY0 = 0;
            line.MRY = QStringLiteral("2004年03月工作量");
            ASSERT_TRUE(line.Insert(Db(), 0));
        }
    }
    // The stored workload of each asset of business 0004, "asset:UY2".
    QStringList StoredWorkload()
    {
        QStringList lines[2];
        Db()->QueryStringColumns(QStringLiteral("Select rtrim(KNO),UY2 From GdBk0 Where DH='0004' Order By KNO"),
                                 QString(), QVariantList(), lines, 2);
        QStringList out;
        for (int i = 0; i < lines[0].size(); ++i)
            out.append(lines[0][i] + u':' + QString::number(lines[1][i].toInt()));
        return out;
    }
    // The item tables of the asset-card dialog with a few categories, ways, reasons, uses
    // and departments 01-03.
    void CardDialogItems()
    {
        CreateItemTables();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(CKxDep().CreateTable(Db(), 21));
        for (const char* sql : {"Insert Into GDLB(KNO,NA,FNO,NT,MATD) Values('01','房屋','','','0')",
                                "Insert Into GDLB(KNO,NA,FNO,NT,MATD) Values('03','车辆','','','1')",
                                "Insert Into GDUS(KNO,NA,NT,ZJ) Values('01','使用中','','1')",
                                "Insert Into GDBIS(KNO,NA,NT) Values('01','购入','')",
                                "Insert Into GDBIS(KNO,NA,NT) Values('02','自建','')",
                                "Insert Into GDOUT(KNO,NA,NT) Values('1','报废','')",
                                "Insert Into GDFUN(KNO,NA,NT) Values('1','生产','')",
                                "Insert Into GdDep(KNO,NA,FNO) Values('01','一车间','')",
                                "Insert Into GdDep(KNO,NA,FNO) Values('02','二车间','')",
                                "Insert Into GdDep(KNO,NA,FNO) Values('03','三车间','')"})
            ASSERT_TRUE(Db()->Execute(QString::fromUtf8(sql)));
    }
    // An asset card "1" with its opening balance of 1000 in department 01, and card "2".
    void OpeningCard()
    {
        ASSERT_TRUE(Db()->Execute(QString::fromUtf8(
            "Insert Into Gd(HDO,KNO,NA,SPF,POS,OWNER,MAKER,LB,GB,BT,DW,UDW,NT) "
            "Values('','1','车床','','','','','01','','20030115','台','年','')")));
        // A second card, so that the code rules know the code length.
        ASSERT_TRUE(Db()->Execute(QString::fromUtf8(
            "Insert Into Gd(HDO,KNO,NA,SPF,POS,OWNER,MAKER,LB,GB,BT,DW,UDW,NT) "
            "Values('','2','钻床','','','','','01','','20030115','台','年','')")));
        CGdBusinessRecord opening = Business("", "1", gdOpening, "20040101", "", 1000);
        Save(opening, {Line("01", 1000)}, {Dep("01", 100)});
    }
    int Count(const char* table, const QString& where = QString())
    {
        return Db()->QueryInt(QStringLiteral("Select Count(*) From ") + QLatin1String(table) + u' ' + where);
    }

private:
    bool m_ready = false;
    CKxTabState m_state;
    CKxTabState* m_previousState = nullptr;
    QString m_previousOperator;
    QString m_previousUnit;
    int m_previousYear = 0;
    int m_previousMonth = 0;
};
