// The payroll calculator as a table of cases: item variables and ranges, text items, the
// generated totals per item type and the income tax over the brackets.

#include "PayrollFixture.h"

#include "GzCaculate.h"

namespace {

// Checks payroll formulas at two levels. CGzCaculate evaluates one formula against the items of a
// single row, each of which carries its cell value in the name field. CGzSheetCalc takes its items
// from the database, derives formulas for totals and tax from the item types and recalculates the
// cells of a sheet. The items must therefore be stored before Sheet or Load is called.
CGzXm RowItem(const char* code, const char* value, int text = 0)
{
    CGzXm item;
    item.CodeValue() = QString::fromLatin1(code);
    item.NameValue() = QString::fromUtf8(value);
    item.IsText() = text;
    return item;
}

} // namespace

TEST(GzCaculateTest, ItemVariables)
{
    CGzCaculate calc;
    calc.m_items.Add(RowItem("01", "3"));
    calc.m_items.Add(RowItem("11", "5"));
    calc.m_items.Add(RowItem("15", "2.5"));
    calc.m_items.Add(RowItem("19", "1"));
    calc.m_items.Add(RowItem("20", "4"));
    // A range adds up the items that exist between its bounds, given in either order: 11, 15 and
    // 19 make 5+2.5+1=8.5. A range without items is empty and counts as 0 in a sum. The second
    // bound takes no letter, so #c01_c10 is an error; when it is missing, the first item is used
    // alone.
    const struct
    {
        const char* formula;
        bool ok;
        const char* value;
    } cases[] = {
        {"#c11_19", true, "8.5"},      {"#c19_11", true, "8.5"},  {"#C01", true, "3"},
        {"#c1", true, "3"},            {"#c01_c10", false, ""},   {"#c20-#c01", true, "1"},
        {"0.2*(#c01_19-#c20)", true, "1.5"}, {"#c30_40", true, ""}, {"#c30_40+1", true, "1"},
        {"#c11_", true, "5"},          {"#x01", false, ""},
    };
    for (const auto& c : cases) {
        QString value;
        int type = 0;
        EXPECT_EQ(calc.Calculate(QString::fromLatin1(c.formula), value, type), c.ok) << c.formula;
        if (c.ok)
            EXPECT_EQ(value, QString::fromLatin1(c.value)) << c.formula;
        else
            EXPECT_EQ(calc.GetError(), KXCALC_BAD_VARIABLE) << c.formula;
    }
}

TEST(GzCaculateTest, ATextItemJoinsTheRange)
{
    CGzCaculate calc;
    calc.m_items.Add(RowItem("11", "5"));
    calc.m_items.Add(RowItem("12", "A", 1));
    calc.m_items.Add(RowItem("15", "7"));
    QString value;
    int type = 0;
    // One text item turns the whole range into text, so the values are joined in code order. As
    // numbers, 5 and 7 would have given 12.
    ASSERT_TRUE(calc.Calculate(QStringLiteral("#c11_19"), value, type));
    EXPECT_EQ(value, QStringLiteral("5A7"));
    EXPECT_EQ(type, KX_TYPE_TEXT);
    // A nested evaluation sees the same row.
    ASSERT_TRUE(calc.Calculate(QStringLiteral("iif(1>0,#c11,0)"), value, type));
    EXPECT_EQ(value, QStringLiteral("5"));
}

class GzSheetCalcTest : public PayrollTest
{
protected:
    // One row: the items' columns in code order, cells as given.
    CGzSheetCalc Sheet(std::initializer_list<std::pair<const char*, const char*>> cells)
    {
        CGzSheetCalc sheet;
        sheet.Load(Db());
        QStringList row;
        // Cells belong to columns by position, so code and value are appended in step.
        for (const auto& [code, value] : cells) {
            sheet.m_columns.append(QString::fromLatin1(code));
            row.append(QString::fromUtf8(value));
        }
        sheet.m_cells.append(row);
        sheet.m_employees.append(QStringLiteral("001"));
        return sheet;
    }
};

TEST_P(GzSheetCalcTest, GeneratedFormulasFollowTheItemTypes)
{
    StoreItem(Item("01", "基本工资", 10, 0, 1));
    StoreItem(Item("02", "扣款", 20, 0, 1));
    StoreItem(Item("03", "代付", 40));
    StoreItem(Item("04", "代扣", 50, 0, 1));
    StoreItem(Item("05", "所得税", 51));
    StoreItem(Item("06", "应发小计", 19));
    StoreItem(Item("07", "应扣小计", 29));
    StoreItem(Item("08", "应发合计", 30));
    StoreItem(Item("09", "代付小计", 49));
    StoreItem(Item("10", "代扣小计", 59));
    StoreItem(Item("11", "代付代扣合计", 60));
    StoreItem(Item("12", "实发合计", 70));
    StoreItem(Item("13", "备注", 90, 1));
    CGzSheetCalc sheet;
    ASSERT_TRUE(sheet.Load(Db()));
    // The key is the item type, not the item code. Totals list the single items and not the
    // subtotals: type 30 is #c01-#c02, although 06 and 07 hold the same two amounts.
    const QHash<int, QString> f = sheet.GeneratedFormulas();
    EXPECT_EQ(f.value(19), QStringLiteral("#c01"));
    EXPECT_EQ(f.value(29), QStringLiteral("#c02"));
    EXPECT_EQ(f.value(30), QStringLiteral("#c01-#c02"));
    EXPECT_EQ(f.value(49), QStringLiteral("#c03"));
    EXPECT_EQ(f.value(59), QStringLiteral("#c04+#c05"));
    EXPECT_EQ(f.value(60), QStringLiteral("#c03-#c04-#c05"));
    EXPECT_EQ(f.value(70), QStringLiteral("#c01-#c02+#c03-#c04-#c05"));
    // The tax base takes the items with the last flag set, each with its sign: 01 adds, 02 and 04
    // subtract. 03 has no flag and is left out.
    EXPECT_TRUE(f.value(51).startsWith(QStringLiteral("caseif(#c01-#c02-#c04,-10000000,3500,5000,")))
        << f.value(51).toStdString();
    EXPECT_TRUE(f.value(51).endsWith(QStringLiteral(",0,0.03,0.1,0.2,0.25,0.3,0.35,0.45)"))) << f.value(51).toStdString();
}

TEST_P(GzSheetCalcTest, TotalsOfDeductionsOnlyStartWithAMinus)
{
    StoreItem(Item("01", "扣款", 20));
    StoreItem(Item("02", "应发合计", 30));
    StoreItem(Item("03", "实发合计", 70));
    CGzSheetCalc sheet = Sheet({{"01", "40"}, {"02", ""}, {"03", ""}});
    // With nothing to add, the leading minus must stay, or the total would come out as 40.
    EXPECT_EQ(sheet.GeneratedFormulas().value(30), QStringLiteral("-#c01"));
    EXPECT_TRUE(sheet.RecalculateAll().isEmpty());
    EXPECT_EQ(sheet.m_cells[0], (QStringList{QStringLiteral("40"), QStringLiteral("-40"), QStringLiteral("-40")}));
}

TEST_P(GzSheetCalcTest, IncomeTaxOverTheBrackets)
{
    StoreItem(Item("01", "工资", 10, 0, 1));
    StoreItem(Item("02", "所得税", 51));
    CKxTabArray brackets;
    // ComputeTax works from the same stored brackets, so the generated formula and the direct
    // calculation are held against each other.
    CKxIncomTax().SelectRecords(Db(), 0, QString(), QString(), &brackets);
    for (const double base : {3000.0, 6000.0, 10000.0, 100000.0}) {
        CGzSheetCalc sheet = Sheet({{"01", ""}, {"02", ""}});
        // QString::number writes six significant digits by default, which is enough for 100000;
        // 1000000 would become 1e+06.
        sheet.m_cells[0][0] = QString::number(base);
        EXPECT_TRUE(sheet.RecalculateAll().isEmpty());
        EXPECT_NEAR(sheet.m_cells[0][1].toDouble(), CKxIncomTax::ComputeTax(base, brackets), 1e-6) << base;
    }
    CGzSheetCalc sheet = Sheet({{"01", "6000"}, {"02", ""}});
    sheet.RecalculateAll();
    // Each bracket taxes only its own part: (5000-3500)*0.03 + (6000-5000)*0.1 = 45+100.
    EXPECT_EQ(sheet.m_cells[0][1], QStringLiteral("145"));
    // Without brackets the tax is 0.
    ASSERT_TRUE(Db()->Execute(QStringLiteral("Delete From KxIncomTax")));
    CGzSheetCalc none = Sheet({{"01", "100000"}, {"02", "9"}});
    none.RecalculateAll();
    EXPECT_EQ(none.m_cells[0][1], QStringLiteral("0"));
}

TEST_P(GzSheetCalcTest, CellsAreComputedLeftToRightAndFailuresNamed)
{
    StoreItem(Item("01", "基本", 10, 0, 0, 1, "100"));
    StoreItem(Item("02", "加班", 10, 0, 0, 1, "#c01_c10"));
    StoreItem(Item("03", "合计", 10, 0, 0, 1, "#c01+#c04"));
    StoreItem(Item("04", "补贴", 10, 0, 0, 1, "#c01*0.1"));
    StoreItem(Item("05", "备注", 90, 1, 0, 1, "#c01+\"元\""));
    StoreItem(Item("06", "自身", 10, 0, 0, 1, "#c06+1"));
    // The last argument of Item is its formula. The cells start with values that differ from the
    // results, so each recalculation shows: 01 goes from 1 to 100, and 107 in 03 is that new 100
    // plus the old 7.
    CGzSheetCalc sheet = Sheet({{"01", "1"}, {"02", "9"}, {"03", ""}, {"04", "7"}, {"05", ""}, {"06", "5"}});
    // The bad formula of 02 is reported and its cell becomes 0, but the cells after it are still
    // computed.
    const QList<KxGzCellFailure> failures = sheet.RecalculateAll();
    ASSERT_EQ(failures.size(), 1);
    EXPECT_EQ(failures[0].item, QStringLiteral("02"));
    EXPECT_EQ(failures[0].employee, QStringLiteral("001"));
    EXPECT_TRUE(failures[0].message.contains(QStringLiteral("变量名出错"))) << failures[0].message.toStdString();
    // 03 sees 04 before 04 is computed; the text item joins; an item reads itself as empty.
    EXPECT_EQ(sheet.m_cells[0], (QStringList{QStringLiteral("100"), QStringLiteral("0"), QStringLiteral("107"),
                                             QStringLiteral("10"), QStringLiteral("100元"), QStringLiteral("1")}));
    // A row without an employee is left as it is.
    sheet.m_employees[0].clear();
    // The formula of 01 would write 100 here, so an x that remains shows that the row was skipped.
    sheet.m_cells[0][0] = QStringLiteral("x");
    EXPECT_TRUE(sheet.RecalculateAll().isEmpty());
    EXPECT_EQ(sheet.m_cells[0][0], QStringLiteral("x"));
}

KX_INSTANTIATE_BACKENDS(GzSheetCalcTest);
