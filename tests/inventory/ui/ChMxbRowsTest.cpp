// The detail list's columns, query and rows: the default columns of each type and which of
// them show, the lines the conditions choose, the cells and hidden cells of each row, and the
// rows read back and laid out again.

#include "ChMxbFixture.h"
#include "InventoryParams.h"
#include "KxNumber.h"
#include "MakeDateCondition.h"

namespace {

// The ids (100 added when shown) and titles of a definition's columns from `first` to `last`.
QStringList Columns(const CFormDefinition& d, int first, int last)
{
    QStringList out;
    for (const CFormItem& c : d.aColumns) {
        const int id = c.nType % 100;
        if (id >= first && id <= last)
            out.append(QString::number(c.nType) + u' ' + c.sFormula.section(u'/', 0, 0));
    }
    return out;
}

// A list whose header holds the number note of an entry form.
class CNumberNoteList : public CChMxbDoc
{
public:
    void MakeDefaultHeadNotes(CFormDefinition& definition) override
    {
        CChMxbDoc::MakeDefaultHeadNotes(definition);
        definition.AddHeadNote(0, 1, 30, 1, 1, QStringLiteral("单据号"), QString());
    }
};

} // namespace

class ChMxbRowsTest : public ChMxbTest
{
};

TEST_P(ChMxbRowsTest, EachTypeGetsItsColumnsAndTheSwitchesDecideWhichShow)
{
    struct Case
    {
        int docClass, kind, sign, listMode;
        QStringList money;   // ids 20-61 after the switches of a first open
        QString summary;     // the summary column
    } cases[] = {
        // A sale: cost and sales columns, cost hidden by its first-open switch.
        {0, 0, -1, 0,
         {"120 数量", "21 成本单价", "22 成本金额", "23 进项税额", "124 单价", "25 毛额", "26 扣率", "127 金额", "28 税额"},
         "19 摘  要"},
        {0, 0, 1, 0, {"120 数量", "121 单价", "122 金额", "23 税额"}, "19 摘  要"},
        // A stocktaking order: counted and book quantities beside the difference.
        // (no cost columns: they do not apply to it).
        {1, 6, 1, 0, {"40 盘点数量", "41 账面数量", "120 损溢数量", "21 单价", "22 金额"}, "19 摘  要"},
        {1, 6, 1, 1, {"140 盘点数量", "141 账面数量", "120 损溢数量", "21 单价", "22 金额"}, "19 摘  要"},
        {0, 6, 1, 0, {"120 数量", "121 单价", "122 金额", "23 税额"}, "119 摘  要"},
        {1, 0, -1, 2, {"120 数量", "124 单价", "127 金额"}, "19 摘  要"},
    };
    for (const Case& c : cases) {
        CChMxbDoc doc;
        docTemplate.m_openModes.clear();
        Open(doc, c.docClass, c.kind, c.sign, c.listMode);
        CStockDocEngine::NormalizeDisplayOptions(c.docClass, c.kind, c.sign, doc.m_bSwitches);
        CFormDefinition d;
        doc.MakeDefaultColumns(d);
        const QString label = QString::asprintf("%d/%d/%d mode %d", c.docClass, c.kind, c.sign, c.listMode);
        EXPECT_EQ(Columns(d, 20, 61), c.money) << qPrintable(label);
        EXPECT_EQ(Columns(d, 19, 19).value(0), c.summary) << qPrintable(label);
        EXPECT_EQ(Columns(d, 9, 11).size(), c.listMode == 2 ? 0 : 3) << qPrintable(label);
        for (const CFormItem& column : d.aColumns) {
            if (column.nType % 100 >= 20 && column.nType % 100 < 30) {
                EXPECT_EQ(column.sFormula.endsWith(QStringLiteral("本期数")), c.listMode == 2) << qPrintable(label);
            }
        }
    }

    // Location and bar code only when their parameters are set; tracked columns by the
    // switches, always shown in the entry document.
    CChMxbDoc sale;
    Open(sale, 0, 0, -1);
    CFormDefinition d;
    sale.MakeDefaultColumns(d);
    EXPECT_EQ(Columns(d, 1, 11), QStringList({"101 代码", "2 品名及规格", "3 名称", "4 规格", "6 产地", "8 条码",
                                              "7 货位号", "105 单位", "9 批号", "10 效期", "11 身份号"}));
    ChangeParam(13, 1);
    ChangeParam(2, 1);
    sale.m_bSwitches[CChMxbDoc::HasBatch] = 1;
    sale.m_nListMode = 1;
    d.aColumns.clear();
    sale.MakeDefaultColumns(d);
    const QStringList entry = Columns(d, 7, 9);
    EXPECT_EQ(entry, QStringList({"8 条码", "7 货位号", "109 批号"})) << "2 leaves them to the layout";

    // Without any name column the code column is headed 品名及规格.
    for (CFormItem& c : d.aColumns)
        if (c.nType % 100 >= 2 && c.nType % 100 <= 4)
            c.nType %= 100;
    sale.MakeDefaultHeadingBlocks(d);
    ASSERT_FALSE(d.aBlocks.isEmpty());
    QStringList headings;
    for (const CFormItem& b : d.aBlocks)
        headings.append(b.sFormula);
    EXPECT_TRUE(headings.contains(QStringLiteral("品名及规格"))) << qPrintable(headings.join(u'|'));
    EXPECT_FALSE(headings.contains(QStringLiteral("代码")));
}

TEST_P(ChMxbRowsTest, TheNumberNoteWidensWithTheNumberLength)
{
    for (const int digits : {4, 6}) {
        ChangeParam(8, digits);
        CNumberNoteList doc;
        Open(doc, 0, 0, 1);
        doc.LoadFormat();
        int percent = -1;
        for (const CFormHeadNote& note : doc.m_def.aNotes)
            if (note.sNote == QStringLiteral("单据号"))
                percent = note.nColPecent;
        EXPECT_EQ(percent, (digits + 4) * 100 + 30) << digits;
    }
}

TEST_P(ChMxbRowsTest, TheConditionsChooseTheLines)
{
    AddItems();
    AddSales();
    struct Case
    {
        const char* from;
        const char* to;
        const char* item;
        bool ok;
        const char* numbers;
    } cases[] = {
        {"2005", "", "", true, "0001,0001,0002,0002,0002"},
        {"2004", "200406", "", true, "0003"},
        {"20050306", "20050306", "", true, "0002,0002,0002"},
        {"", "", "A0", true, "0001"},
        {"", "", "", true, "0003,0001,0001,0002,0002,0002"},
        {"200413", "", "", false, ""},
        {"2005'", "", "", false, ""},
    };
    for (const Case& c : cases) {
        CChMxbDoc doc;
        Open(doc, 0, 0, -1);
        doc.m_condRecord.LNO.clear();
        doc.m_dateRange[0] = QString::fromLatin1(c.from);
        doc.m_dateRange[1] = QString::fromLatin1(c.to);
        doc.m_sItemCode = QString::fromLatin1(c.item);
        if (!c.ok)
            Prompt().ExpectMessage(QStringLiteral("日期不正确！"));
        EXPECT_EQ(doc.FetchRecords(), c.ok) << c.from;
        QStringList numbers;
        for (const CStockDocEngine& r : doc.m_records)
            numbers.append(r.DH);
        EXPECT_EQ(numbers.join(u',').toStdString(), c.numbers) << c.from << c.to << c.item;
    }
    CChMxbDoc doc;
    Open(doc, 0, 0, -1);
    doc.m_dateRange[0] = QStringLiteral("2004");
    doc.m_dateRange[1] = QStringLiteral("200406");
    const QString where = doc.BuildQueryCondition();
    EXPECT_TRUE(where.contains(MakeDateCondition(QStringLiteral(">="), QStringLiteral("2004")))) << qPrintable(where);
    EXPECT_TRUE(where.contains(MakeDateCondition(QStringLiteral("<="), QStringLiteral("200406")))) << qPrintable(where);
}

TEST_P(ChMxbRowsTest, RowsShowTheLinesWithTheirItems)
{
    AddItems();
    AddSales();
    CShownList doc;
    LoadSales(doc);
    ASSERT_EQ(doc.m_rows.size(), 5);
    EXPECT_EQ(doc.m_bSwitches[CChMxbDoc::HasIdentity], 1) << "a line with an identity number";
    EXPECT_EQ(doc.m_bSwitches[CChMxbDoc::HasBatch], 0);
    const QString shortName = GetBusinessTypeShortName(0, 0, -1);
    struct Case
    {
        int row, id;
        QString text;
    } cases[] = {
        // 24 stored in boxes of 12: two boxes, the document's cells on its first line only.
        {0, 1, "A01"}, {0, 3, "苹果"}, {0, 2, "苹果(大)"}, {0, 105, "箱"}, {0, 20, "2"}, {0, 90, "2005"},
        {0, 91, "03"}, {0, 92, "05"}, {0, 93, shortName + "0001"}, {0, 82, "C1"},
        // A zero quantity: no price, the amount shown.
        {1, 90, ""}, {1, 93, ""}, {1, 124, ""}, {1, 127, "60"}, {1, 105, "斤"},
        {2, 93, shortName + "0002"}, {2, 124, "90"}, {2, 111, "SN1"},
        // An item no longer in the catalogue keeps its code and has no name.
        {3, 1, "Z99"}, {3, 3, ""}, {3, 20, "3"},
        // A big unit without a factor: the quantity as stored.
        {4, 20, "5"}, {4, 105, "盒"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Cell(doc, c.row, c.id % 100), c.text) << c.row << " " << c.id;
    const int code = doc.FindValueColumn(1);
    EXPECT_EQ(doc.m_rowFlags[3].at(code), u'1');
    EXPECT_EQ(doc.m_rowFlags[0].at(code), u'0');
    // Hidden cells: method 2 + 10 × 1 + 100 × 3 + 1000 × 3; tracking 3 + 4; gross 90 / 0.9.
    EXPECT_EQ(doc.HiddenCell(2, 2), QStringLiteral("3312"));
    EXPECT_EQ(doc.HiddenCell(2, 10), QStringLiteral("7"));
    EXPECT_DOUBLE_EQ(TextToDouble(doc.HiddenCell(2, 8)), 100.0);
    EXPECT_EQ(doc.HiddenCell(0, 0), QStringLiteral("苹果\n大\n\n") + doc.HiddenCell(0, 0).section(u'\n', 3, 3)
                                        + QStringLiteral("\n\n\n"));
    EXPECT_EQ(doc.HiddenCell(0, 1), QStringLiteral("个\n箱\n12.000000"));
    EXPECT_EQ(doc.HiddenCell(0, 4), QString::number(CStockDocEngine::kLookupByCode));
    EXPECT_EQ(doc.UpdateTrackingFlagsFromRows(), 7);
}

// The sale's additional line fields (set "D0000" of the inventory parameters) become columns
// of their own, filled from the line's NT value of the field's number; header fields of the
// type are the header set's.
TEST_P(ChMxbRowsTest, AdditionalLineFieldsAreColumnsOfTheirNumbers)
{
    AddItems();
    AddSales();
    AddCardField("D0000", 2, "产地说明");
    AddCardField("D0001", 0, "车号");
    AddCardField("D0010", 1, "不属于");
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Update PCH0 Set NT2='山东' Where DH='0001' And RN=1")));
    // The user has shown the field's column.
    class CWithField : public CShownList
    {
    public:
        void MakeDefaultColumns(CFormDefinition& definition) override
        {
            CShownList::MakeDefaultColumns(definition);
            for (CFormItem& c : definition.aColumns)
                if (c.nType == 72)
                    c.nType += 100;
        }
    } doc;
    LoadSales(doc);
    ASSERT_EQ(doc.GetLineFieldDefs().size(), 1);
    EXPECT_EQ(doc.GetLineFieldDefs().first().NA, QStringLiteral("产地说明"));
    ASSERT_EQ(doc.GetHeaderFieldDefs().size(), 1);
    EXPECT_EQ(doc.GetHeaderFieldDefs().first().NA, QStringLiteral("车号"));
    EXPECT_EQ(Cell(doc, 0, 72), QStringLiteral("山东"));
    EXPECT_EQ(Cell(doc, 1, 72), QString());
    EXPECT_EQ(doc.FindValueColumn(71), -1) << "the purchase's field is not the sale's";
}

TEST_P(ChMxbRowsTest, RowsReadBackAndSurviveAColumnSwitch)
{
    AddItems();
    AddSales();
    CShownList doc;
    LoadSales(doc);
    const QList<QStringList> before = doc.m_rows;
    for (int i = 0; i < doc.m_rows.size(); ++i) {
        CCh item;
        CStockDocEngine line;
        unsigned flags = 0;
        doc.ReadRow(i, item, line, flags);
        line.CopyHeader(doc.m_records[i]);
        doc.FillRow(item, line, flags, i);
        EXPECT_EQ(doc.m_rows[i], before[i]) << i;
    }
    EXPECT_EQ(doc.m_rows, before);

    CKxTabArray items;
    CStockDocEngineArray lines;
    QList<unsigned> flags;
    doc.SaveRows(items, lines, flags);
    ASSERT_EQ(lines.size(), 5);
    EXPECT_DOUBLE_EQ(lines[2].MYPERCENT, 10) << "from the gross kept in a hidden cell";
    EXPECT_EQ(lines[0].DW, 1);
    doc.m_bSwitches[CChMxbDoc::ShowDiscount] = 1;
    doc.m_bSwitches[CChMxbDoc::SalesInclTax] = 0;
    doc.LoadFormat();
    doc.RestoreRows(items, lines, flags);
    EXPECT_EQ(Cell(doc, 2, 26), QStringLiteral("10"));
    CKxTabArray items2;
    CStockDocEngineArray again;
    QList<unsigned> flags2;
    doc.SaveRows(items2, again, flags2);
    ASSERT_EQ(again.size(), lines.size());
    for (int i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(again[i].KNO, lines[i].KNO) << i;
        EXPECT_DOUBLE_EQ(again[i].NU, lines[i].NU) << i;
        EXPECT_NEAR(again[i].MYS, lines[i].MYS, 0.005) << i;
        EXPECT_NEAR(again[i].MYPERCENT, lines[i].MYPERCENT, 1e-6) << i;
        EXPECT_EQ(again[i].MNO, lines[i].MNO) << i;
        EXPECT_EQ(flags2[i], flags[i]) << i;
    }

    // An item valued by identity takes a quantity of 1 in single documents.
    CCh tv;
    tv.Group3Value(CCh::kCostMethod) = 2;
    struct Case
    {
        double nu;
        bool codeColumn;
        double expected;
    } cases[] = {{3, false, 1}, {0, false, 0}, {0, true, 1}, {-1, false, -1}};
    for (const Case& c : cases) {
        CStockDocEngine l;
        l.NU = c.nu;
        doc.ForceIdentityQuantity(tv, l, c.codeColumn ? doc.FindValueColumn(1) : -5);
        EXPECT_DOUBLE_EQ(l.NU, c.expected) << c.nu;
    }
}

TEST_P(ChMxbRowsTest, TheSalesPriceFollowsTheNearerAmount)
{
    struct Case
    {
        std::vector<int> ids;   // shown columns in order
        bool fromNet;
    } cases[] = {
        {{24, 27}, true},        // no gross column
        {{24, 25}, false},       // no net column
        {{27, 25}, true},        // no price: gross at or after net
        {{25, 27}, false},
        {{25, 24, 27}, true},    // between: the one on its right
        {{27, 24, 25}, false},
        {{24, 25, 27}, false},   // the nearer one
        {{24, 27, 25}, true},
        {{25, 27, 24}, true},
        {{27, 25, 24}, false},
    };
    for (const Case& c : cases) {
        CChMxbDoc doc;
        for (int id : c.ids)
            doc.m_def.AddColumn(100 + id, 1014, 0, 0, QStringLiteral("x/NUMBER"));
        EXPECT_EQ(doc.PriceFromNetAmount(20), c.fromNet) << c.ids[0] << " " << c.ids[1];
    }
}

TEST_P(ChMxbRowsTest, TheTotalInCapitalsFollowsTheAmountColumn)
{
    CChMxbDoc sale;
    Open(sale, 0, 0, -1);
    sale.m_def.AddColumn(120, 1014, 0, 0, QStringLiteral("数量/NUMBER"));
    sale.m_def.AddColumn(127, 1414, 2, 2, QStringLiteral("金额/NUMBER"));
    QString align;
    EXPECT_EQ(sale.GetTotalsSuffix({"3", "100"}, &align), QStringLiteral("：") + GetAmountInWords(100));
    EXPECT_EQ(align, QStringLiteral("LEFT"));
    EXPECT_EQ(sale.GetTotalsSuffix({"3", "0"}), QString()) << "nothing after 合计 for a nil total";
    sale.m_bTotalInWords = 0;
    EXPECT_EQ(sale.GetTotalsSuffix({"3", "100"}), QString());
}

KX_INSTANTIATE_BACKENDS(ChMxbRowsTest);
