// The inventory module descriptor: its tables, rights, operation names, code references and
// its branch of the function tree as the parameters and warehouses shape it.

#include "ChDataType.h"
#include "InventoryFixture.h"
#include "StockDocEngine.h"

#include <QRegularExpression>

namespace {

// Checks the module descriptor by flattening what it reports into text lines that can be compared
// whole. TestChDataType opens up the protected function tree and prints it through Tree and Key,
// while the fixture's References joins the parallel lists of code references into rows. The tests
// then change parameters, the open database or the warehouse rows and ask the same module object
// again, so an answer has to follow the current state and not an earlier one. Expected lists are
// compared in order, which makes the sequence of entries part of what is checked.
class TestChDataType : public CChDataType
{
public:
    TestChDataType() { m_nType = kModule; }
    // The tree as "key<parent:caption[/template/parameter/right]" lines.
    QStringList Tree()
    {
        // Cleared because the tree test calls this several times on one object, and entries of an
        // earlier state must not show up in the next.
        m_entries.clear();
        AddEntries();
        QStringList lines;
        for (const CFormEntry& e : std::as_const(m_entries)) {
            QString line = Key(e.nKey) + u'<' + Key(e.nParentKey) + u':' + e.sName;
            // Only document entries get the tail, and an empty right still leaves its slash, as in
            // "155<B+0:会计连接/155/0/".
            if (e.bIsDocument)
                line += QStringLiteral("/%1/%2/%3").arg(e.nTemplate).arg(e.nForm).arg(e.sRightCode);
            lines.append(line);
        }
        return lines;
    }
    // Keys from kBase up print as an offset, kBase+96 as "B+96", so expectations do not depend on
    // the value of kBase; smaller keys, such as the root 0 or 155, print as they are.
    static QString Key(int key) { return key >= kBase ? QStringLiteral("B+%1").arg(key - kBase) : QString::number(key); }
};

} // namespace

class ChDataTypeTest : public InventoryTest
{
protected:
    // Joins the entries at one index into "table|column|caption|condition". The lists must run
    // parallel; server is checked for its length only.
    QStringList References(const QString& table)
    {
        QStringList tables, columns, captions, conditions, server;
        m_module.AddCodeReferences(table, tables, columns, captions, conditions, server);
        EXPECT_EQ(server.size(), tables.size());
        QStringList rows;
        for (int i = 0; i < tables.size(); ++i)
            rows.append(tables[i] + u'|' + columns[i] + u'|' + captions[i] + u'|' + conditions[i]);
        return rows;
    }
    TestChDataType m_module;
};

TEST_P(ChDataTypeTest, TablesAreMadeOnceAndTheirRowsKept)
{
    ASSERT_TRUE(m_module.CreateTables(Db()));
    for (const char* t : {"PCH0", "DCH0", "PCH1", "DCH1", "PCH2", "DCH2", "ChImage", "BookCardTop7", "CHD", "ChTaxRate",
                          "ChLb", "ChDep", "ChCj", "ChLs", "ChBm", "CHRSN", "CHFUN", "Chx"})
        EXPECT_TRUE(Db()->TableExists(QString::fromLatin1(t))) << t;
    CStockDocEngine r;
    r.DH = QStringLiteral("0001");
    // Class 2 with true writes to DCH2, as the count below confirms, and the second CreateTables
    // must keep this row.
    ASSERT_TRUE(r.InsertRecord(Db(), 2, true));
    ASSERT_TRUE(m_module.CreateTables(Db())) << "an up-to-date file changes nothing";
    EXPECT_EQ(Db()->CountRecords(QStringLiteral("DCH2")), 1);
    EXPECT_EQ(m_module.GetDataTables(), QStringLiteral("CH ChLb ChDep ChCj ChLs ChBm CHKH0 CHKH1 ChDesh CHRSN CHFUN "
                                                       "PCH0 DCH0 PCH1 DCH1 PCH2 DCH2"));
}

TEST_P(ChDataTypeTest, RightsAndOperationsFollowTheParameters)
{
    QStringList codes, names;
    m_module.GetFunctionRights(codes, names);
    EXPECT_EQ(codes.size(), 56) << "parameters 1, 4 and 5 off";
    EXPECT_FALSE(codes.contains(QStringLiteral("41")));
    // A code may stand in the list twice, so the sizes count entries and not distinct codes.
    EXPECT_EQ(codes.count(QStringLiteral("20")), 2);
    const int first = int(codes.indexOf(QStringLiteral("38")));
    EXPECT_EQ(codes.mid(first, 6), QStringList({"38", "39", "40", "44", "45", "46"}));
    EXPECT_EQ(names.mid(30, 3), QStringList({"商品购销计划", "商品购销订单", "存货盘存单据"}));
    QList<int> numbers;
    QStringList operations;
    m_module.GetLogOperations(numbers, operations);
    EXPECT_FALSE(numbers.contains(37));

    for (int p : {1, 4, 5})
        StoreParam(p, 1);
    // Emptied so that 59 counts the second call alone: the 56 from before plus three that the
    // parameters add.
    codes.clear();
    names.clear();
    m_module.GetFunctionRights(codes, names);
    EXPECT_EQ(codes.size(), 59);
    // Names run parallel to codes, so a name is looked up at the index of its code.
    EXPECT_EQ(names[codes.indexOf(QStringLiteral("42"))], QStringLiteral("出库流程操作"));
    EXPECT_EQ(names[codes.indexOf(QStringLiteral("47"))], QStringLiteral("会计凭证流程操作"));
    numbers.clear();
    operations.clear();
    m_module.GetLogOperations(numbers, operations);
    EXPECT_EQ(operations[numbers.indexOf(37)], QStringLiteral("会计凭证"));
    EXPECT_EQ(numbers.last(), 70);
    QString month;
    EXPECT_EQ(m_module.GetMonthSetting(&month) % 100, 1);
    EXPECT_EQ(month, QStringLiteral("业务月"));
}

TEST_P(ChDataTypeTest, CodeReferences)
{
    const QStringList opr = References(QStringLiteral("OPR"));
    EXPECT_EQ(opr.size(), 56);
    EXPECT_EQ(opr.filter(QStringLiteral("Chxj|")).size(), 2);
    EXPECT_EQ(opr.first(), QStringLiteral("PCH0|OPR0|存货单据表|"));
    EXPECT_EQ(opr[9], QStringLiteral("DCH0|OPR0|存货单据目录表|"));

    // The lower-case name must find the same references as ChDep. Twelve of the rows are two for
    // each of the six tables PCH0 to DCH2.
    const QStringList dep = References(QStringLiteral("chdep"));
    EXPECT_EQ(dep.size(), 1 + 12) << "the operators' rows, then two rows on every document table";
    EXPECT_TRUE(dep.contains(QStringLiteral("DCH2|FDO:fFNO2|存货计划目录表|yw='0' And F<0 And fDH<>''")));
    // "CH2|" matches both PCH2 and DCH2, so neither may refer to CHKH0.
    EXPECT_EQ(References(QStringLiteral("CHKH0")).filter(QStringLiteral("CH2|")).size(), 0);
    EXPECT_EQ(References(QStringLiteral("ChLb")).size(), 1 + 6) << "three rows on each class-0 table";
    EXPECT_EQ(References(QStringLiteral("CH")).mid(6),
              QStringList({"ChImage|KNO|存货图片|", "Chxj|KNO|销售价格表|", "Chnum|KNO|计划储量表|"}));
    EXPECT_EQ(References(QStringLiteral("KXDW")).size(), 8 + 12);
    // This name is no table but a key of its own, answered with two column sets for PCH0 and DCH0
    // only.
    EXPECT_EQ(References(QStringLiteral("CERDIR_UPDATE_CER_1")),
              QStringList({"PCH0|TT0,Cer0,,OPR7|存货单据表|", "PCH0|TT1,Cer1,,OPR8|存货单据表|",
                           "DCH0|TT0,Cer0,,OPR7|存货单据目录表|", "DCH0|TT1,Cer1,,OPR8|存货单据目录表|"}));
    // An unknown table yields empty lists and not an error.
    EXPECT_TRUE(References(QStringLiteral("XYZ")).isEmpty());
}

TEST_P(ChDataTypeTest, TheFunctionTree)
{
    // Start-up: no data file, the ledger link offered, no transfers.
    KxContext().SetDatabase(nullptr);
    const QStringList startup = m_module.Tree();
    // The open file goes back at once, because the steps further down create and fill ChLb in it;
    // the checks in between use the captured list.
    KxContext().SetDatabase(Db());
    EXPECT_TRUE(startup.contains(QStringLiteral("155<B+0:会计连接/155/0/")));
    EXPECT_TRUE(startup.filter(QStringLiteral("调拨入库")).isEmpty());
    // Keeps only entries directly under the root whose key is an offset from kBase, which drops
    // documents and nested groups such as "B+5<B+96".
    const QStringList groups = startup.filter(QRegularExpression(QStringLiteral("^B\\+\\d+<0:")));
    EXPECT_EQ(groups, QStringList({"B+0<0:设置", "B+99<0:商品采购计划", "B+97<0:商品采购订单", "B+81<0:商品采购",
                                   "B+95<0:付款", "B+98<0:商品销售计划", "B+96<0:商品销售订单", "B+21<0:销价管理",
                                   "B+80<0:商品销售", "B+94<0:收款", "B+83<0:产品入库", "B+82<0:原材料领用",
                                   "B+84<0:批发调拨零售", "B+91<0:其它入库", "B+90<0:其它出库（领用）",
                                   "B+109<0:存货盘存", "B+93<0:存货损溢", "B+20<0:储量管理", "B+18<0:库存账表"}));
    // Items under the sales order group, then the payment group's ledgers and rights.
    const int order = int(startup.indexOf(QStringLiteral("B+96<0:商品销售订单")));
    // Children directly follow their group in the list, so the three entries after its index are
    // its first items.
    EXPECT_EQ(startup.mid(order + 1, 3),
              QStringList({"B+5<B+96:销售部门", "B+10<B+96:应收客户", "150<B+96:订单操作/150/10/"}));
    EXPECT_TRUE(startup.contains(QStringLiteral("152<B+95:应付货款明细账/152/152/0772")));
    // Template and parameter are separate numbers: here template 164 carries parameter 165.
    EXPECT_TRUE(startup.contains(QStringLiteral("164<B+94:实收货款汇总表/164/165/0778")));
    EXPECT_TRUE(startup.contains(QStringLiteral("169<B+21:销售价格表/169/0/0780")));
    EXPECT_TRUE(startup.contains(QStringLiteral("159<B+18:%s库汇总表/159/6/0776").replace(QStringLiteral("%s"), QStringLiteral("出"))));

    // An open file with the link off drops 会计连接; two warehouses bring the transfers.
    EXPECT_FALSE(m_module.Tree().contains(QStringLiteral("155<B+0:会计连接/155/0/")));
    // Up to here the file has no ChLb, and Tree had to cope with that. One row is still too few
    // for transfers; the second brings in all four groups.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Create Table ChLb(KNO CHAR(4))")));
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into ChLb(KNO) Values('01')")));
    EXPECT_TRUE(m_module.Tree().filter(QStringLiteral("调拨入库")).isEmpty()) << "one warehouse";
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into ChLb(KNO) Values('02')")));
    // Picks groups 84 to 89 and 91, which shows the transfers sitting between 84 and 91 in tree
    // order, 87 before 86, and not sorted by key.
    const QStringList two = m_module.Tree().filter(QRegularExpression(QStringLiteral("^B\\+8[4-9]<0:|^B\\+91<0:")));
    EXPECT_EQ(two, QStringList({"B+84<0:批发调拨零售", "B+87<0:同价调拨入库", "B+86<0:同价调拨出库",
                                "B+89<0:变价调拨入库", "B+88<0:变价调拨出库", "B+91<0:其它入库"}));
}

KX_INSTANTIATE_BACKENDS(ChDataTypeTest);
