#pragma once
// Settlement tests: the stock tables with suppliers "S1", "S2" and customers "C1", "C2", fund
// accounts "J1" and "J2", number width 4 (parameter 8 = 0), the year 2005 open with no month
// closed, and builders of settlements as the entry dialog hands them over or as stored rows.

#include "StockDocFixture.h"

#include "ChCodeTables.h"

class SettlementTest : public StockDocTest
{
protected:
    void PrepareDatabase() override
    {
        StockDocTest::PrepareDatabase();
        for (int kind : {0, 1})
            ASSERT_TRUE(CChKh(kind).CreateTable(Db(), kind));
        ASSERT_TRUE(CChDesh().CreateTable(Db(), 0));
        for (const auto& [kind, code, name] : {std::tuple{0, "S1", "甲供应商"}, {0, "S2", "乙供应商"},
                                               {1, "C1", "甲客户"}, {1, "C2", "乙客户"}}) {
            CChKh k(kind);
            k.CodeValue() = QString::fromLatin1(code);
            k.NameValue() = QString::fromUtf8(name);
            ASSERT_TRUE(k.InsertRecord(Db(), kind));
        }
        for (const auto& [code, name] : {std::pair{"J1", "现金"}, std::pair{"J2", "银行"}}) {
            CChDesh d;
            d.CodeValue() = QString::fromLatin1(code);
            d.NameValue() = QString::fromUtf8(name);
            ASSERT_TRUE(d.InsertRecord(Db(), 0));
        }
    }
    // A settlement of this operator as entered: receipt (-1) from C1 or payment (+1) to S1.
    static CStockDocEngine Settlement(int sign, const char* dh, double amount, const char* date = "20050305")
    {
        CStockDocEngine r;
        r.YW = 7;
        r.F = sign;
        r.T = QString::fromLatin1(date);
        r.TT = r.T.left(6);
        r.DH = QString::fromLatin1(dh);
        r.FNO = sign > 0 ? QStringLiteral("S1") : QStringLiteral("C1");
        r.JNO = QStringLiteral("J1");
        r.MRY = QStringLiteral("收取货款");
        r.WLK = amount;
        r.RN = 1;
        r.OPR[5] = QStringLiteral("101");
        return r;
    }
    // Stored directly, as another program would have saved it.
    CStockDocEngine Stored(CStockDocEngine r)
    {
        EXPECT_TRUE(r.InsertRecord(Db(), 0, false));
        return r;
    }
    // "DH:FNO:cents:OPR5:OPR6" of the stored settlements in number order.
    QString Settlements()
    {
        return Column(QStringLiteral("Select rtrim(DH) || ':' || rtrim(FNO) || ':' || Cast(WLK*100 As Integer) || ':' "
                                     "|| rtrim(OPR5) || ':' || rtrim(OPR6) From PCH0 Where YW='7' Order By DH"));
    }
};
