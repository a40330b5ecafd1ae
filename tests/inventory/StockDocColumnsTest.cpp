// The header columns of stock documents: which types have a warehouse, counterpart, second
// counterpart or counterpart unit, the check of the codes entered there and the code table
// a column's pick list opens.

#include "ChCodeTables.h"
#include "ChDataType.h"
#include "StockDocFixture.h"

#include <memory>

// Runs the stock document column functions against small case tables and records that exist only
// in memory. A class, kind and sign select the labels, and those labels decide what the later
// tests expect: a code is checked only in a column the type has, and a label picks the code table
// to open. The override does not call the base version, so the stock document tables are not
// created here.
class StockDocColumnsTest : public StockDocTest
{
protected:
    void PrepareDatabase() override
    {
        CChDataType module;
        ASSERT_TRUE(module.CreateTables(Db()));
        ASSERT_TRUE(Db()->Execute(QStringLiteral("CREATE TABLE TABOPR(HDO Char(14),TNA Char(20),KNO Char(30),OPR Char(3))")));
    }
};

TEST_P(StockDocColumnsTest, LabelsFollowTheDocumentType)
{
    struct Case
    {
        int docClass, kind, sign;
        // An empty string means the type has no such column. For example class 0, kind 3, sign -1
        // has two warehouses and no second counterpart.
        const char *warehouse, *counterpart, *second;
    } cases[] = {
        {1, 0, -1, "", "客户", "销售部门"},
        {1, 0, 1, "", "供货", ""},
        {2, 0, 1, "", "", ""},
        {1, 6, 1, "仓库", "", ""},
        {0, 3, -1, "调出仓库", "调入仓库", ""},
        {0, 5, -1, "仓库", "部门", "用途"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GetWarehouseLabel(c.docClass, c.kind, c.sign), QString::fromUtf8(c.warehouse));
        EXPECT_EQ(GetCounterpartLabel(c.docClass, c.kind, c.sign), QString::fromUtf8(c.counterpart));
        EXPECT_EQ(GetSecondCounterpartLabel(c.docClass, c.kind, c.sign), QString::fromUtf8(c.second));
    }
    EXPECT_EQ(GetTransferUnitLabel(3, 1), QString()) << "a book of one unit";
}

TEST_P(StockDocColumnsTest, CodesAreCheckedAgainstTheirTables)
{
    GrantRights({"0703"});
    // The label depends on the warehouse table's content: empty here, then 仓库 once 01 and 02
    // exist.
    EXPECT_EQ(GetWarehouseLabelIfUsed(Db(), 0, 0, 1), QString()) << "no warehouse yet";
    AddWarehouse("01", "主仓");
    AddWarehouse("02", "分仓");
    EXPECT_EQ(GetWarehouseLabelIfUsed(Db(), 0, 0, 1), QString::fromUtf8("仓库"));

    CStockDocEngine out = Doc(3, -1, "0001");
    struct Case
    {
        const char* what;
        const char *lno, *fno, *fdo;
        bool passes;
        const char* text; // the name or the message
    } cases[] = {
        {"the other warehouse", "01", "02", "", true, "分仓"},
        {"the same warehouse", "01", "01", "", false, "出、入仓库应该不同！"},
    };
    for (const Case& c : cases) {
        out.LNO = QString::fromLatin1(c.lno);
        out.FNO = QString::fromLatin1(c.fno);
        out.FDO = QString::fromLatin1(c.fdo);
        QString name, message;
        // For a transfer-out the counterpart is itself a warehouse, so FNO 02 passes against LNO
        // 01 and yields the name 分仓, while 01 against 01 is refused.
        EXPECT_EQ(out.CheckCounterpart(Db(), 0, 3, -1, &name, &message), c.passes) << c.what;
        EXPECT_EQ(c.passes ? name : message, QString::fromUtf8(c.text)) << c.what;
    }
    QString name, message;
    // LNO is still 01 from the last loop case, hence the name 主仓; 09 below was never added.
    EXPECT_TRUE(out.CheckWarehouse(Db(), 0, 3, -1, &name, &message));
    EXPECT_EQ(name, QString::fromUtf8("主仓"));
    out.LNO = QStringLiteral("09");
    EXPECT_FALSE(out.CheckWarehouse(Db(), 0, 3, -1, &name, &message));
    EXPECT_FALSE(message.isEmpty());

    // Columns a type does not have pass only empty.
    CStockDocEngine plan = Doc(0, 1, "0001");
    // Doc fills in warehouse 01, but class 2, kind 0, sign 1 has neither a warehouse nor a
    // counterpart column.
    plan.LNO.clear();
    EXPECT_TRUE(plan.CheckCounterpart(Db(), 2, 0, 1, nullptr, nullptr));
    plan.FNO = QStringLiteral("S1");
    EXPECT_FALSE(plan.CheckCounterpart(Db(), 2, 0, 1, nullptr, nullptr));
    EXPECT_TRUE(out.CheckAccountingUnit(0, 3, -1, nullptr, nullptr));
    out.FDO = QStringLiteral("02");
    EXPECT_FALSE(out.CheckAccountingUnit(0, 3, -1, nullptr, nullptr)) << "no unit column in a book of one unit";
}

TEST_P(StockDocColumnsTest, AColumnOpensItsCodeTable)
{
    // Starts at a value other than the expected 1, so the first comparison shows that the call
    // stored a kind.
    int kind = -1;
    // The returned pointer is owned by the caller, hence the unique_ptr.
    std::unique_ptr<CKxTab> customers(
        CStockDocEngine::CreateCodeTableForColumn(QString::fromUtf8("客户"), 0, 0, -1, &kind));
    ASSERT_TRUE(customers);
    EXPECT_TRUE(dynamic_cast<CChKh*>(customers.get()));
    EXPECT_EQ(kind, 1);
    std::unique_ptr<CKxTab> departments(
        CStockDocEngine::CreateCodeTableForColumn(QString::fromUtf8("销售部门"), 0, 0, -1, &kind));
    ASSERT_TRUE(departments);
    EXPECT_EQ(kind, 1);
    std::unique_ptr<CKxTab> purposes(CStockDocEngine::CreateCodeTableForColumn(QString::fromUtf8("用途"), 0, 5, -1, &kind));
    EXPECT_TRUE(dynamic_cast<CChFun*>(purposes.get()));
    // Returns null when the label is not a column of the given type, so there is nothing to free.
    EXPECT_FALSE(CStockDocEngine::CreateCodeTableForColumn(QString::fromUtf8("用途"), 0, 0, -1, &kind))
        << "a sale has no purpose column";
    std::unique_ptr<CKxTab> first(CStockDocEngine::CreateCodeTableForColumn(QString(), 0, 5, -1, &kind, true));
    EXPECT_TRUE(dynamic_cast<CChLb*>(first.get())) << "any column: the warehouse comes first";
}

KX_INSTANTIATE_BACKENDS(StockDocColumnsTest);
