// The change statement on every back end, offscreen with a screenshot: its figure columns by
// form and parameters, the bands of its heading, the rows by internal category with 明细到资产
// (01, 0101 and its assets, 0102 and its asset), a retirement shown positive, and the totals
// of the asset rows only.

#include "GdReportsFixture.h"

#include "GdFseDoc.h"
#include "KxNumber.h"

class GdFseDocTest : public GdReportsTest
{
protected:
    // Assets 1 and 3 of category 0101 held at the start of the year, asset 2 of 0102 bought in
    // March; asset 1 depreciated in March, asset 3 retired in May. The period: March to
    // December, rows by internal category with their assets.
    void Book()
    {
        ASSERT_TRUE(Db()->Execute(QStringLiteral("Insert Into GDLB(KNO,NA,FNO,NT,MATD) Values('0102','厂房','01','','0')")));
        Card("1", "一号楼", "", "0101");
        Card("2", "二号厂房", "", "0102");
        Card("3", "三号楼", "", "0101");
        Reviewed(Business("01", "1", gdOpening, "20040101", "", 1000));
        Reviewed(Business("01", "3", gdOpening, "20040101", "", 200));
        Reviewed(Business("01", "2", gdAcquisition, "20040310", "0001", 500), {}, {}, "0102");
        CGdBusinessRecord dep = Business("01", "1", gdDepreciation, "20040331", "0002", 0);
        dep.MY1 = 10;
        dep.UY1 = 1;
        Reviewed(dep, {Line("01", 0, 10)});
        CGdBusinessRecord retire = Business("01", "3", gdRetirement, "20040520", "0003", -200);
        retire.NU = -1;
        Reviewed(retire);
        modes = QStringList(19, QString());
        modes[0] = QStringLiteral("20040301");
        modes[1] = QStringLiteral("20041231");
        modes[15] = QStringLiteral("1");
        modes[16] = QStringLiteral("0");
    }
    // The blocks of heading row 1 that span one row: the bands.
    QStringList Bands() const
    {
        QStringList bands;
        for (const CFormItem& block : doc->m_def.aBlocks) {
            if (block.nFact == 1 && block.nMore == 1)
                bands.append(block.sFormula);
        }
        bands.sort();
        return bands;
    }
};

TEST_P(GdFseDocTest, FigureColumnsAndBandsByFormAndParameters)
{
    modes = QStringList(19, QString());
    Make<CGdFseDoc>(303);
    Load();
    EXPECT_EQ(doc->m_nKind, 2);
    EXPECT_EQ(doc->m_nExtraCells, 2);
    EXPECT_EQ(ColumnIdsShown(), QList<int>({101, 102, 160, 162, 163, 164, 165, 167, 168, 169, 170, 172, 173, 174, 178,
                                            180, 182, 183, 184, 185, 187, 188, 189}));
    EXPECT_TRUE(ColumnIds().contains(61)) << "the periods are offered, hidden";
    EXPECT_EQ(Bands(), QStringList({"期初", "期末", "本期变动"}));
    QStringList second;
    for (const CFormItem& block : doc->m_def.aBlocks) {
        if (block.nFact == 2 && block.nMore == 2)
            second.append(block.sFormula);
    }
    EXPECT_EQ(second, QStringList({"新置", "变更", "退役"}));
    bool depreciation = false;
    for (const CFormItem& block : doc->m_def.aBlocks)
        depreciation = depreciation || (block.sFormula == QStringLiteral("折旧") && block.nFact == 2);
    EXPECT_TRUE(depreciation) << "the depreciation group's one column reads 折旧 under the band";

    // Form 23: the depreciation group with 期初 and 期末.
    Make<CGdFseDoc>(303);
    doc->m_entry.nForm = 23;
    Load();
    EXPECT_EQ(ColumnIdsShown(), QList<int>({101, 102, 160, 162, 163, 164, 178, 185, 187, 188, 189}));

    // Depreciation off: quantities and values only, no depreciation group.
    Param(0, "0");
    Make<CGdFseDoc>(303);
    Load();
    EXPECT_EQ(ColumnIdsShown(), QList<int>({101, 102, 160, 162, 165, 167, 170, 172, 180, 182, 185, 187}));
    EXPECT_EQ(Bands(), QStringList({"期初", "期末", "本期变动"}));
}

TEST_P(GdFseDocTest, RowsByCategoryWithTheirAssets)
{
    Book();
    Make<CGdFseDoc>(303);
    Load();
    QStringList keys;
    for (int r = 0; r < doc->m_rows.size(); ++r)
        keys.append(doc->AssetCode(r) + u'/' + doc->HiddenCell(r, 1));
    EXPECT_EQ(keys, QStringList({"/01", "/0101", "1/0101", "3/0101", "/0102", "2/0102"}));
    // 01 sums both sub-categories; the retirement stands positive; 期末 is net of it.
    EXPECT_EQ(TextToDouble(Cell(0, 62)), 1200) << "期初原值";
    EXPECT_EQ(TextToDouble(Cell(0, 67)), 500) << "新置原值";
    EXPECT_EQ(TextToDouble(Cell(0, 78)), 10) << "本期折旧";
    EXPECT_EQ(TextToDouble(Cell(3, 80)), 1) << "退役数量";
    EXPECT_EQ(TextToDouble(Cell(3, 82)), 200) << "退役原值";
    EXPECT_EQ(TextToDouble(Cell(3, 87)), 0) << "期末原值";
    EXPECT_EQ(TextToDouble(Cell(0, 87)), 1500);
    EXPECT_EQ(TextToDouble(Cell(2, 89)), 990) << "期末净值";
    // Names and indents: a sub-category under its parent, the assets under both.
    EXPECT_EQ(Cell(0, 1), QStringLiteral("01"));
    EXPECT_EQ(Cell(1, 2), QStringLiteral("  办公楼"));
    EXPECT_EQ(Cell(2, 1), QStringLiteral("    1"));
    EXPECT_EQ(Cell(2, 2), QStringLiteral("    一号楼"));

    // The totals count the asset rows only.
    QList<double> sums(doc->m_nShownColumns, 0.0);
    for (const QStringList& row : doc->m_rows)
        doc->AddRowToTotals(row, sums);
    EXPECT_DOUBLE_EQ(sums[doc->FindValueColumn(62)], 1200);
    EXPECT_DOUBLE_EQ(sums[doc->FindValueColumn(87)], 1500);
    Show<CGdFseView>("GdFseView_by_category", 1200);

    // The same period without the unreviewed retirement's review: it counts only when asked.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Update GdBk0 Set OPR1='' Where DH='0003'")));
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Update GdBk1 Set OPR1='' Where DH='0003'")));
    Make<CGdFseDoc>(303);
    Load();
    EXPECT_EQ(TextToDouble(Cell(3, 87)), 200);
    modes[3] = QStringLiteral("1");
    Make<CGdFseDoc>(303);
    Load();
    EXPECT_EQ(TextToDouble(Cell(3, 87)), 0);
}

KX_INSTANTIATE_BACKENDS(GdFseDocTest);
