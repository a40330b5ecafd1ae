// The inventory's link kinds as the parameters offer them, what some of them link, and taking
// every link off while the ledger's vouchers and the marks that still name one stay.

#include "StockDocFixture.h"

#include "CwPrj.h"
#include "ToZwLink.h"
#include "VoucherBook.h"

// Checks how the link kinds follow the inventory parameters and what is left behind when every
// link is removed. The first test changes parameters, then fetches the kind list and single link
// sets again, so each expectation shows the parameter values of that moment. The second fills the
// link table, one voucher and two marked documents, removes all links in one call and reads the
// tables back.
class StockLinksTest : public StockDocTest
{
};

TEST_P(StockLinksTest, KindsByParameters)
{
    // ledgerLink goes to parameter 1 and taxpayer to parameter 0. With applicableOnly the list is
    // empty while the ledger link is off, and taxpayer 1 adds kind 701 to the other 16. Without
    // applicableOnly all 17 come back even with both parameters at 0.
    struct Case
    {
        int ledgerLink, taxpayer;
        bool applicableOnly;
        int count;
        bool with701;
    } cases[] = {
        {0, 1, true, 0, false}, {1, 0, true, 16, false}, {1, 1, true, 17, true}, {0, 0, false, 17, true},
    };
    for (const Case& c : cases) {
        ChangeParam(1, c.ledgerLink);
        ChangeParam(0, c.taxpayer);
        const QList<int> kinds = CStockDocEngine::ListLinkKinds(c.applicableOnly, Db());
        EXPECT_EQ(kinds.size(), c.count) << c.ledgerLink << c.taxpayer;
        EXPECT_EQ(kinds.contains(701), c.with701) << c.ledgerLink << c.taxpayer;
    }
    ChangeParam(0, 0);
    EXPECT_EQ(CStockDocEngine::BuildLinkSet(700, Db()).amountExpression, QStringLiteral("F*MY"));
    ChangeParam(0, 1);
    EXPECT_EQ(CStockDocEngine::BuildLinkSet(700, Db()).amountExpression, QStringLiteral("F*(MY-TAX)"));
    // 701 and 704 put the tax rate third, 702 and 703 the accounting class.
    EXPECT_EQ(CStockDocEngine::BuildLinkSet(701).elements[2].name, QStringLiteral("存货税率"));
    EXPECT_EQ(CStockDocEngine::BuildLinkSet(702).elements[2].name, QStringLiteral("存货会计分类"));
    const CToZwLinkSet internal = CStockDocEngine::BuildLinkSet(712);
    EXPECT_EQ(internal.elements[2].master, 1);
    EXPECT_EQ(internal.elements[2].masterColumn, 2006);
    EXPECT_EQ(CStockDocEngine::BuildLinkSet(706).documentFilter,
              QStringLiteral("DOCASE<>'4' And FNO<>'' And F<0 And (YW='' Or YW='0' Or YW='7')"));
    // A number that is no link kind gives a set with an empty name.
    EXPECT_TRUE(CStockDocEngine::BuildLinkSet(799).name.isEmpty());
}

TEST_P(StockLinksTest, SwitchingTheLinkOffKeepsTheLedgerAndTheMarksOfItsVouchers)
{
    ASSERT_TRUE(CreateToZwTable(Db()));
    ASSERT_TRUE(CCwPrj(1).CreateTable(Db(), 1));
    CLedgerBookContext book(Db(), 1);
    ASSERT_TRUE(book.CreateVoucherTables());
    // Kinds 700 and 706 must go while 2100 stays, so the removal has to select by LB and may not
    // simply empty ToZw.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into ToZw(LB,HDO,KNO0,KNO1,KNO2,KNO3,ZNO) Values "
                                             "(700,'','01','','','','1243'),(706,'','C1','','','','1131'),"
                                             "(2100,'','01','','','','1601')")));
    // Voucher 0001 is the only one in CWDIR1; the numbers 0002 and 0009 used below name no
    // voucher.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into CWDIR1(HDO,T,TT,CER) Values ('','20050310','200503','0001')")));
    CStockDocEngineArray lines;
    for (const char* cer : {"0001", "0002"}) {
        // The last digit of cer picks the document number, so document 0001 names voucher 0001 and
        // document 0002 names 0002.
        CStockDocEngine l = Doc(0, -1, cer[3] == '1' ? "0001" : "0002");
        l.KNO = QStringLiteral("A");
        l.RN = 1;
        l.TT0 = QStringLiteral("200503");
        l.CER0 = QString::fromLatin1(cer);
        l.OPR[7] = QStringLiteral("101");
        l.TT1 = QStringLiteral("200503");
        l.CER1 = QStringLiteral("0009");
        l.OPR[8] = QStringLiteral("101");
        lines.append(l);
    }
    ASSERT_TRUE(CStockDocEngine::InsertRecords(Db(), 0, false, lines));
    ASSERT_TRUE(CStockDocEngine::InsertRecords(Db(), 0, true, lines));
    QString message;
    ASSERT_TRUE(CStockDocEngine::RemoveAllLedgerLinks(Db(), &message)) << qPrintable(message);
    EXPECT_EQ(Column(QStringLiteral("Select LB From ToZw")), QStringLiteral("2100"));
    EXPECT_EQ(Column(QStringLiteral("Select Count(*) From CWDIR1")), QStringLiteral("1"));
    // Document 0001 keeps CER0 and OPR7 because voucher 0001 still exists, but loses CER1 and OPR8
    // because 0009 does not. Document 0002 loses both pairs, which leaves "0002::".
    for (const char* t : {"PCH0", "DCH0"})
        EXPECT_EQ(Column(QStringLiteral("Select rtrim(DH) || ':' || rtrim(CER0) || rtrim(OPR7) || ':' || rtrim(CER1) || "
                                        "rtrim(OPR8) From ")
                         + QString::fromLatin1(t) + QStringLiteral(" Order By DH")),
                  QStringLiteral("0001:0001101:,0002::"))
            << t;
}

KX_INSTANTIATE_BACKENDS(StockLinksTest);
