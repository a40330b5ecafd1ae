#pragma once
// Stock document tests: the six tables, the operator holding every right of the module's
// document types, the year 2005 open with no month closed, builders of documents and lines,
// and the document window's save sequence (checks, then save).

#include "InventoryFixture.h"
#include "OperatingEnvironment.h"
#include "StockDocEngine.h"

class StockDocTest : public InventoryTest
{
protected:
    void PrepareDatabase() override
    {
        for (int c = 0; c < 3; ++c)
            for (bool d : {false, true})
                ASSERT_TRUE(CreateStockDocTable(Db(), c, d));
    }
    void SetUp() override
    {
        InventoryTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        GrantStockRights();
        OpenYear(2005, 0);
    }
    // Every right of the stock documents this fixture's tests use.
    void GrantStockRights()
    {
        GrantRights({"0702", "0710", "0711", "0712", "0713", "0714", "0715", "0716", "0717", "0720", "0721", "0740",
                     "0741", "0742", "0743", "0744", "0745", "0746", "0750", "0751", "0739"});
    }
    // Stores a parameter in place of the value it had.
    void ChangeParam(int index, int value)
    {
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Delete From SysCsTab Where Cs=4070 And CsN=10 And CsNa=?"), QString(),
                                  {QString::number(index)}));
        StoreParam(index, value);
    }
    // A header of this operator in warehouse 01.
    static CStockDocEngine Doc(int kind, int sign, const char* dh, const char* date = "20050305")
    {
        CStockDocEngine r;
        r.YW = kind;
        r.F = sign;
        r.T = QString::fromLatin1(date);
        r.TT = r.T.left(6);
        r.DH = QString::fromLatin1(dh);
        r.LNO = QStringLiteral("01");
        r.OPR[0] = QStringLiteral("101");
        return r;
    }
    static CStockDocEngine Line(const char* item, double nu, double my, double mys = 0)
    {
        CStockDocEngine r;
        r.KNO = QString::fromLatin1(item);
        r.NU = nu;
        r.MY = my;
        r.MYS = mys;
        return r;
    }
    // The key of a document as a window hands it over (as source, or to load it).
    static CStockDocEngine KeyOf(const CStockDocEngine& doc)
    {
        CStockDocEngine key;
        key.YW = doc.YW;
        key.F = doc.F;
        key.TT = doc.TT;
        key.DH = doc.DH;
        key.LNO = doc.LNO;
        key.FNO = doc.FNO;
        key.FNO2 = doc.FNO2;
        key.HDO = doc.HDO;
        return key;
    }
    // The window's sequence: checks, then the save; the message of the first that refuses.
    int Save(int docClass, CStockDocEngine& head, CStockDocEngineArray lines, CStockDocEngine source = CStockDocEngine(),
             bool isNew = true, const CStockDocEngine& old = CStockDocEngine(), QString* message = nullptr)
    {
        QString local;
        QString& m = message ? *message : local;
        m.clear();
        if (head.ValidateBeforeSave(Db(), docClass, &source, isNew, old, &m) == 0)
            return 0;
        m.clear();
        return head.SaveDocument(Db(), docClass, lines, source, isNew, old, &m);
    }
    // Stores a document of its own lines or fails the test.
    CStockDocEngine Stored(int docClass, CStockDocEngine head, CStockDocEngineArray lines,
                           CStockDocEngine source = CStockDocEngine())
    {
        QString m;
        EXPECT_EQ(Save(docClass, head, lines, source, true, CStockDocEngine(), &m), 1) << qPrintable(m);
        return head;
    }
    // A row of `table` as "DH:DOCASE:fDH", rows in number order.
    QString States(const char* table)
    {
        return Column(QStringLiteral("Select rtrim(DH)") + QStringLiteral(" || ':' || rtrim(DOCASE) || ':' || rtrim(fDH) From ")
                      + QString::fromLatin1(table) + QStringLiteral(" Order By DH,RN"));
    }


};
