// The report vocabulary as the inventory parameters shape it: ledger kinds kept from an
// earlier choice, tax modes and value columns of a small-scale taxpayer, value kinds by
// business kind and side, grouping labels and formula tag letters.

#include "ChCatalogue.h"
#include "ChCodeTables.h"
#include "KxOperaters.h"
#include "StockDocFixture.h"
#include "StockReportVocabulary.h"

#include <memory>

class StockReportVocabularyTest : public StockDocTest
{
};

TEST_P(StockReportVocabularyTest, LedgerKindsFollowTheParameters)
{
    // The digit before each label is the kind. Kind 3 appears with the ledger link; kind 1 needs
    // the warehouse step and the caller's permission, and the fifth and sixth cases each take one
    // of these away. A kept kind that is no longer offered falls back: 3 becomes 2, while 1 and 7
    // become 0.
    struct Case
    {
        int ledgerLink, warehouseStep;
        bool allowWarehouse;
        const char* offered;
        int kept, shown;
    } cases[] = {
        {0, 0, true, "0业务账,2核后账", 3, 2},
        {0, 0, true, "0业务账,2核后账", 1, 0},
        {1, 1, true, "0业务账,1仓库账,2核后账,3会计账", 3, 3},
        {1, 1, true, "0业务账,1仓库账,2核后账,3会计账", 1, 1},
        {1, 1, false, "0业务账,2核后账,3会计账", 1, 0},
        {1, 0, true, "0业务账,2核后账,3会计账", 1, 0},
        {1, 1, true, "0业务账,1仓库账,2核后账,3会计账", 7, 0},
    };
    for (const Case& c : cases) {
        // Both parameters are set for each case, so none inherits them from the case before.
        ChangeParam(1, c.ledgerLink);
        ChangeParam(5, c.warehouseStep);
        EXPECT_EQ(ListLedgerKinds(c.allowWarehouse, Db()).join(u','), QString::fromUtf8(c.offered));
        EXPECT_EQ(NormalizeLedgerKind(c.kept, c.allowWarehouse, Db()), c.shown) << c.kept;
    }
}

TEST_P(StockReportVocabularyTest, TaxpayerShapesTaxModesAndValueColumns)
{
    ChangeParam(0, 0);
    EXPECT_EQ(ListTaxModes(Db()).join(u','), QStringLiteral("含税"));
    // A mode kept from other parameters is no error: 2 is read as 0, the one mode still offered.
    EXPECT_EQ(NormalizeTaxMode(2, Db()), 0);
    EXPECT_EQ(GetReportValueColumnCount(Db()), 3);
    EXPECT_EQ(GetReportValueColumnTitle(2, Db()), QStringLiteral("金额"));
    ChangeParam(0, 1);
    EXPECT_EQ(ListTaxModes(Db()).join(u','), QStringLiteral("含税,不含税,税额"));
    EXPECT_EQ(NormalizeTaxMode(2, Db()), 2);
    EXPECT_EQ(GetReportValueColumnCount(Db()), 5);
    QStringList titles;
    for (int i = 0; i < 6; ++i)
        titles.append(GetReportValueColumnTitle(i, Db()));
    // The loop asks for one index past the five columns; its title is empty, hence the comma at
    // the end of the text.
    EXPECT_EQ(titles.join(u','), QStringLiteral("数量,单价,金额(含税),金额(不含税),税额,"));
}

TEST_P(StockReportVocabularyTest, ValueKindsByKindAndSide)
{
    struct Case
    {
        bool noCost;
        int kind, sign, form;
        const char* names;
        // Ids are not positions: without cost the single entry at index 0 has id 1, so a choice in
        // the list has to be translated through `ids`.
        const char* ids;
    } cases[] = {
        {false, 0, -1, 0, "成本,销售额,毛利额", "0,1,2"},
        {true, 0, -1, 0, "销售额", "1"},
        {false, 2, -1, 1, "成本价,零售价,差价", "0,1,2"},
        {false, 4, -1, 0, "成本,调拨额,调拨差额", "0,1,2"},
        {false, 0, 1, 0, "金额", "0"},
        {false, 5, -1, 1, "单价", "0"},
    };
    for (const Case& c : cases) {
        QList<int> ids;
        QStringList names;
        const int n = ListValueKinds(c.noCost, c.kind, c.sign, &ids, &names, c.form);
        EXPECT_EQ(n, ids.size());
        QStringList idTexts;
        for (int id : ids)
            idTexts.append(QString::number(id));
        EXPECT_EQ(names.join(u','), QString::fromUtf8(c.names)) << c.kind << c.sign;
        EXPECT_EQ(idTexts.join(u','), QString::fromLatin1(c.ids)) << c.kind << c.sign;
    }
}

TEST_P(StockReportVocabularyTest, GroupingAndTagLetters)
{
    // With parameter 3 at 0, dimension 6 has no label, yet its column below is still OPR1. An
    // empty label therefore does not mean that the index has no column.
    ChangeParam(3, 0);
    EXPECT_EQ(GetGroupingDimensionLabel(0, 0, -1, 6), QString());
    EXPECT_EQ(GetGroupingDimensionLabel(0, 0, -1, 4), QStringLiteral("会计分类"));
    EXPECT_FALSE(GetGroupingDimensionLabel(0, 0, -1, 7).isEmpty());
    EXPECT_EQ(GetGroupingDimensionLabel(0, 0, -1, 8), QString());
    EXPECT_EQ(GetGroupingDimensionColumn(6), QStringLiteral("OPR1"));
    EXPECT_EQ(GetGroupingDimensionColumn(-1), QString());
    EXPECT_EQ(GetFormulaTagLetter(2), QStringLiteral("C"));
    EXPECT_EQ(GetFormulaTagLetter(12), QStringLiteral("E"));
    EXPECT_EQ(GetFormulaTagLetter(13), QString());
    EXPECT_EQ(GetFormulaTagLetter(25), QStringLiteral("R"));
    EXPECT_EQ(FindFormulaTagLetter(QStringLiteral("E")), 12);
    // Letter and index are not inverse: index 25 gives R, but looking up R gives 19. Code that
    // keeps just the letter cannot recover the index it started from, although E does lead back to
    // 12.
    EXPECT_EQ(FindFormulaTagLetter(QStringLiteral("R")), 19);
    EXPECT_EQ(FindFormulaTagLetter(QStringLiteral("D")), -1);
    EXPECT_EQ(GetStockReportTitle(4), QStringLiteral("库存成本变动情况表"));
    EXPECT_EQ(GetStockReportTitle(9), QStringLiteral("存货余额及发生额表"));
}

TEST_P(StockReportVocabularyTest, TablesOfTheDimensionsAndTagLetters)
{
    // The letter, the class of its table (0 none, 1 warehouses and departments, 2 partners, 3
    // reasons and purposes, 4 the catalogue) and the table kind.
    struct TagCase
    {
        const char* letter;
        int type, kind;
    } tags[] = {{"C", 1, 0}, {"E", 1, 0}, {"Y", 1, 4}, {"B", 2, 1}, {"V", 3, 1}, {"", 4, 0}, {"P", 0, 0}, {"D", 0, 0}};
    for (const TagCase& c : tags) {
        // Starting from -1 shows that the call writes the kind even for P and D, which have no
        // table.
        int kind = -1;
        std::unique_ptr<CKxTab> table(GetFormulaTagTable(QString::fromLatin1(c.letter), &kind));
        EXPECT_EQ(kind, c.kind) << c.letter;
        // The first cast that succeeds decides. A table of none of the four classes gives -1,
        // which matches no case and so fails.
        const int type = !table ? 0
                         : dynamic_cast<CChLb*>(table.get())  ? 1
                         : dynamic_cast<CChKh*>(table.get())  ? 2
                         : dynamic_cast<CChFun*>(table.get()) ? 3
                         : dynamic_cast<CCh*>(table.get())    ? 4
                                                              : -1;
        EXPECT_EQ(type, c.type) << c.letter;
    }
    int kind = -1;
    // The caller owns the table that is returned, so each one goes straight into a unique_ptr.
    std::unique_ptr<CKxTab> classes(CreateGroupingDimensionTable(0, 0, -1, 4, &kind));
    EXPECT_NE(dynamic_cast<CChz*>(classes.get()), nullptr);
    std::unique_ptr<CKxTab> operators(CreateGroupingDimensionTable(0, 0, -1, 7, &kind));
    EXPECT_NE(dynamic_cast<CKxOperaters*>(operators.get()), nullptr);
    std::unique_ptr<CKxTab> warehouses(CreateGroupingDimensionTable(0, 0, -1, 0, &kind));
    EXPECT_NE(warehouses, nullptr);
    EXPECT_EQ(CreateGroupingDimensionTable(0, 0, -1, 8, &kind), nullptr);
    EXPECT_EQ(kind, 0);
    CStockDocEngine r;
    QString column;
    *r.GetGroupingDimensionField(7, &column) = QStringLiteral("105");
    // The pointer returned for dimension 7 leads into `r` itself, so the assignment has landed in
    // OPR[5], the field that the column name stands for.
    EXPECT_EQ(r.OPR[5], QStringLiteral("105"));
    EXPECT_EQ(column, QStringLiteral("OPR5"));
    // `column` still holds OPR5 at this point, so finding it empty afterwards shows that an index
    // past the last dimension clears it.
    EXPECT_EQ(r.GetGroupingDimensionField(8, &column), nullptr);
    EXPECT_TRUE(column.isEmpty());
}

KX_INSTANTIATE_BACKENDS(StockReportVocabularyTest);
